// The grid's near-plane cut and its lines on the pixels.
#include "display/gl/gl_grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "display/gl/gl_testutil.h"
#include "foundation/hx3d.h"

namespace torvane::display_gl::test {
namespace {

// A camera at (2, -3, 5) turned 90 degrees about z (its -z axis still looks
// down), as camera-to-world and world-to-camera.
struct TCamera {
    _ZK_MAT4X4_F32 CameraToWorld, WorldToCamera;
    TCamera() {
        CameraToWorld = {};
        CameraToWorld.m[0][1] = 1;
        CameraToWorld.m[1][0] = -1;
        CameraToWorld.m[2][2] = 1;
        CameraToWorld.m[3][0] = 2;
        CameraToWorld.m[3][1] = -3;
        CameraToWorld.m[3][2] = 5;
        CameraToWorld.m[3][3] = 1;
        float det = 0;
        HX3DMatrix4x4Inverse_f32(&WorldToCamera, &det, &CameraToWorld);
    }
};

TEST(GridClip, SegmentsAreCutAtTheCameraPlane) {
    const TCamera cam;
    struct TCase {
        const char* Name;
        float Z0, Z1;    // world heights of the two ends (camera at 5)
        bool Cut0, Cut1; // which end moves to camera depth -0.001
    };
    const TCase cases[] = {
        {"both in front", 1.0f, -2.0f, false, false},
        {"both behind", 7.0f, 9.0f, false, false},
        {"first behind", 8.0f, 1.0f, true, false},
        {"second behind", 0.0f, 6.0f, false, true},
        {"first on the plane itself", 4.999f, 1.0f, false, false},
    };
    for (const TCase& c : cases) {
        const _ZK_VEC3D_F32 a = {1.0f, 2.0f, c.Z0}, b = {-3.0f, 0.5f, c.Z1};
        _ZK_VEC3D_F32 p[2] = {a, b};
        __dx_grid3d_clip_line(p, cam.CameraToWorld, cam.WorldToCamera);
        for (int k = 0; k < 2; ++k) {
            const bool cut = k == 0 ? c.Cut0 : c.Cut1;
            const _ZK_VEC3D_F32& original = k == 0 ? a : b;
            _ZK_VEC3D_F32 inCamera;
            HX3DVec3TransformCoord4x4_f32(&inCamera, &p[k], &cam.WorldToCamera);
            if (cut) {
                EXPECT_NEAR(inCamera.z, -0.001f, 1e-5f) << c.Name << " end " << k;
                // Still on the segment: the same fraction along x, y and z.
                const float t = (p[k].z - a.z) / (b.z - a.z);
                EXPECT_NEAR(p[k].x, a.x + t * (b.x - a.x), 1e-4f) << c.Name;
                EXPECT_NEAR(p[k].y, a.y + t * (b.y - a.y), 1e-4f) << c.Name;
            } else {
                EXPECT_NEAR(p[k].x, original.x, 1e-5f) << c.Name << " end " << k;
                EXPECT_NEAR(p[k].y, original.y, 1e-5f) << c.Name << " end " << k;
                EXPECT_NEAR(p[k].z, original.z, 1e-5f) << c.Name << " end " << k;
            }
        }
    }
}

// Looking straight down with a transform that maps x, y in -60 ... 60 onto
// the target: the axes are 2 pixels wide and black, major lines opaque grey,
// minor ones the same grey blended at alpha 0x60 over the background.
TEST(GridLines, AxesMajorAndMinorLinesOnThePixels) {
    constexpr int w = 240, h = 240;
    TORVANE_GL_TARGET_OR_SKIP(target, w, h, 0);
    std::string error;
    auto device = TGLDevice::Create(&error);
    ASSERT_NE(device, nullptr) << error;
    auto lines = TGLGridLines::Create(*device, &error);
    ASSERT_NE(lines, nullptr) << error;
    TGLFunctions& gl = device->Gl();
    gl.glClearColor(1, 1, 1, 1);
    gl.glClearDepth(1.0);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // World (x, y) -> client clip (x / 60, y / 60), depth 0.5; the camera
    // 10 above the ground looking down.
    _ZK_MAT4X4_F32 transform = {};
    transform.m[0][0] = 1.0f / 60;
    transform.m[1][1] = 1.0f / 60;
    transform.m[3][2] = 0.5f;
    transform.m[3][3] = 1;
    _ZK_MAT4X4_F32 worldToCamera;
    HX3DMatrix4x4Translation_f32(&worldToCamera, 0, 0, -10);
    // Half a pixel right and down, as the displayer places everything.
    lines->SetTarget({1, 1, 1.0f / w, -1.0f / h}, w, h, 1.0f);
    DX_Grid3D_Draw(*lines, transform, worldToCamera, 5, 5, 10.0f);
    EXPECT_EQ(lines->Count(), 102u);
    const QImage image = target->Image();

    // Window x of world x: (x / 60 + 1) / 2 * 240 = 120 + 2x; a line at
    // world x sits on pixel column 120 + 2x.
    const int row = 58; // window y = 120 - 2y: world y = 31, between lines
    auto column = [&](int x) { return Rgb(image, 120 + 2 * x, row); };
    EXPECT_EQ(column(0), 0x000000u);            // the y axis
    EXPECT_EQ(Rgb(image, 118, row), 0xFFFFFFu); // 2 px: 119.5 ... 121.5
    EXPECT_EQ(Rgb(image, 122, row), 0xFFFFFFu);
    EXPECT_EQ(column(10), 0x606060u);                     // major
    EXPECT_EQ(column(-50), 0x606060u);                    // the outermost major
    EXPECT_LE(ChannelDistance(column(4), 0xC3C3C3u), 1);  // minor: 0x60 over white at 0x60/255
    EXPECT_LE(ChannelDistance(column(-8), 0xC3C3C3u), 1); // minor on the other side
    EXPECT_EQ(column(5), 0xFFFFFFu);                      // between lines
    EXPECT_EQ(Rgb(image, 120 + 2 * 55, row), 0xFFFFFFu);  // beyond the grid
}

} // namespace
} // namespace torvane::display_gl::test

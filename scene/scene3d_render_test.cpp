// End to end: a scene turned into a render scene, the collision space built
// over it and the image shaded block by block through the block shading,
// then judged the way a person looks at it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_shading.h"
#include "render/renderer.h"
#include "render/renderer_internal.h"
#include "render/zk_cspace.h"
#include "render/zk_cspace_bvh.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/light_plane.h"
#include "scene/scene3d.h"
#include "testing/render_fakes.h"
#include "testing/shading_world.h"

namespace {

constexpr uint32_t kWidth = 128, kHeight = 64;
// A 40-unit box on a 400 x 400 plane; a 60 x 60 light plane above and to one
// side of it, so the shadow falls on the plane in view.
constexpr float kBoxSize = 40.0f;
constexpr float kLightX = 70, kLightY = 50, kLightZ = 160, kLightHalf = 30;

// What the camera ray of a pixel meets first.
enum class TSeen { Sky, PlaneOpen, PlaneShadow, PlanePartial, BoxTop, BoxSide };

double Luminance(const _ZK_VEC4D_F32& c) {
    return 0.2126 * c.x + 0.7152 * c.y + 0.0722 * c.z;
}

class SceneRender : public ::testing::Test {
protected:
    void SetUp() override {
        auto* light = new TLightPlane(2 * kLightHalf, 2 * kLightHalf);
        const _ZK_VEC3D_F32 lightPos = {kLightX, kLightY, kLightZ};
        light->SetPos(&lightPos);
        light->SetMultiplier(2.0);
        scene_.PushBackObject3D(new TGeomPlane(400, 400));
        scene_.PushBackObject3D(new TGeomBox(kBoxSize, kBoxSize, kBoxSize, kBoxSize, kBoxSize));
        scene_.PushBackObject3D(light);
        scene_.SetSkyLightQuality(16);
        scene_.SetEnvironmentColor(&env_);
        TViewport3D* vp = scene_.VP3D_GetViewport(0);
        vp->View_SetWH(kWidth, kHeight, kWidth, kHeight);
        vp->Camera_Orbit(0.0, -0.12); // a little lower, so the horizon shows
    }

    // Renders the scene block by block; fills pixels_ and what each pixel's
    // ray meets.
    void Render() {
        _RENDER_SETTINGS_PARAM settings;
        RenderSettings_SetDefault(&settings);
        settings.Width = kWidth;
        settings.Height = kHeight;
        settings.EnvironmentColor = env_;
        TRenderer_01 renderer(&settings);
        ASSERT_TRUE(renderer.IsComplete());
        renderer.GetSettings(&settings);

        _RENDER_SCENE rs;
        ASSERT_EQ(scene_.CreateRenderScene(&rs), 0);
        ASSERT_EQ(rs.NumMeshes, 2u);
        std::vector<_ZK_MESH_RAW_F32> raw(rs.NumMeshes);
        for (uint32_t i = 0; i < rs.NumMeshes; ++i) {
            Get_PosMeshRaw_From_ZKMesh(&raw[i], rs.Meshes[i].Mesh);
        }
        // The renderer's structure shades; the octree classifies, apart.
        HZK_CSPACE_BVH__* bvh = nullptr;
        ASSERT_EQ(ZK_CSpaceBVH_Create_f64(&bvh, raw.data(), rs.NumMeshes, 0), 0);
        _ZK_CSPACE_F64 space;
        ASSERT_NE(ZK_CSpace_Create_f64(&space, raw.data(), rs.NumMeshes, 15), nullptr);
        _RENDER_CONTEXT context = {bvh, &rs, &settings};

        ASSERT_EQ(shading_test::ShadeAllBlocks(renderer, &context, &manager_), 0);
        pixels_.resize(kWidth * kHeight);
        seen_.resize(kWidth * kHeight);
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                ASSERT_NE(renderer.GetPixelF(&pixels_[y * kWidth + x], x, y), nullptr);
                seen_[y * kWidth + x] = Classify(space, *rs.Camera, x, y);
            }
        }
        ZK_CSpace_Release_f64(&space);
        ZK_CSpaceBVH_Release_f64(bvh);
        scene_.ReleaseRenderScene(&rs);
    }

    // The ray the pixel's sample was shaded with goes through the pixel's
    // centre (x + 0.5, y + 0.5) (one sample per pixel).
    TSeen Classify(const _ZK_CSPACE_F64& space, const _I_CAMERA& camera, uint32_t x, uint32_t y) {
        _ZK_RAY3D_F64 ray;
        camera.ViewXY_To_WorldRay3D_f64(&ray, x + 0.5, y + 0.5, kWidth, kHeight);
        _ZK_VEC3D_F64 p;
        double d;
        const _ZK_FACE_INDEX f =
            ZK_CSpace_GetDepthByRay3D_FaceIndex_f64(&space, &p, &d, &ray, -1, 0, 0, 0);
        if (f < 0) return TSeen::Sky;
        const uint32_t mesh = static_cast<uint32_t>(f);
        if (mesh == 1) return p.z > kBoxSize - 1e-3 ? TSeen::BoxTop : TSeen::BoxSide;
        // On the plane: in full shadow when the box hides the light's four
        // corners and its centre, open when it hides none of them.
        const double targets[5][2] = {{kLightX - kLightHalf, kLightY - kLightHalf},
                                      {kLightX + kLightHalf, kLightY - kLightHalf},
                                      {kLightX - kLightHalf, kLightY + kLightHalf},
                                      {kLightX + kLightHalf, kLightY + kLightHalf},
                                      {kLightX, kLightY}};
        int hidden = 0;
        for (const auto& t : targets) {
            const _ZK_RAY3D_F64 toLight = {p, {t[0] - p.x, t[1] - p.y, kLightZ - p.z}};
            _ZK_VEC3D_F64 q;
            double e;
            hidden +=
                ZK_CSpace_GetDepthByRay3D_FaceIndex_f64(&space, &q, &e, &toLight, f, 15, 0, 1) >= 0;
        }
        if (hidden == 5) return TSeen::PlaneShadow;
        return hidden == 0 ? TSeen::PlaneOpen : TSeen::PlanePartial;
    }

    // Mean luminance and count of the pixels that saw what.
    std::pair<double, int> Mean(TSeen what) const {
        double sum = 0;
        int n = 0;
        for (size_t i = 0; i < pixels_.size(); ++i) {
            if (seen_[i] != what) continue;
            sum += Luminance(pixels_[i]);
            ++n;
        }
        return {n > 0 ? sum / n : 0.0, n};
    }

    TScene3D scene_;
    _ZK_VEC4D_F32 env_ = {0.25f, 0.35f, 0.6f, 1.0f};
    render_test::TRecordingManager manager_;
    std::vector<_ZK_VEC4D_F32> pixels_;
    std::vector<TSeen> seen_;
};

TEST_F(SceneRender, BoxOnAPlaneUnderALightAndTheSky) {
    Render();
    const auto [open, nOpen] = Mean(TSeen::PlaneOpen);
    const auto [shadow, nShadow] = Mean(TSeen::PlaneShadow);
    const auto [top, nTop] = Mean(TSeen::BoxTop);
    const auto [side, nSide] = Mean(TSeen::BoxSide);
    // The view shows every part.
    ASSERT_GT(nOpen, 1000);
    ASSERT_GT(nShadow, 20);
    ASSERT_GT(nTop, 20);
    ASSERT_GT(nSide, 100);

    EXPECT_LT(shadow, 0.5 * open) << "the shadow under the box is darker than the open plane";
    EXPECT_GT(top, 1.5 * side) << "the lit top is brighter than the sides";

    // The sky shows the environment colour times its intensity, transparent;
    // everything else is opaque.
    int sky = 0;
    for (size_t i = 0; i < pixels_.size(); ++i) {
        const _ZK_VEC4D_F32& c = pixels_[i];
        const uint32_t x = uint32_t(i % kWidth), y = uint32_t(i / kWidth);
        if (seen_[i] != TSeen::Sky) {
            EXPECT_EQ(c.w, 1.0f) << "pixel " << x << "," << y;
            continue;
        }
        ++sky;
        EXPECT_NEAR(c.x, env_.x * env_.w, 1e-6) << "pixel " << x << "," << y;
        EXPECT_NEAR(c.y, env_.y * env_.w, 1e-6) << "pixel " << x << "," << y;
        EXPECT_NEAR(c.z, env_.z * env_.w, 1e-6) << "pixel " << x << "," << y;
        EXPECT_EQ(c.w, 0.0f) << "pixel " << x << "," << y;
    }
    EXPECT_GT(sky, 500);
    // Every block was marked and drawn.
    EXPECT_EQ(manager_.Before.size(), manager_.After.size());
    EXPECT_FALSE(manager_.After.empty());
}

} // namespace

/*
 * Checks the world rays that both cameras produce for given image positions. The render camera
 * tests put a viewport into a known state, build the camera from it and take the viewport's own
 * matrix and world-to-screen mapping as the reference. The look-at camera tests compare with
 * angles, shifts and frames worked out by formula instead. Results are compared in double
 * precision, single-precision values being widened first, and bytes are compared where two results
 * have to be identical.
 */
#include "scene/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/hx3d.h"
#include "viewport/viewport3d.h"

namespace torvane::scene::test {

namespace {

constexpr double kPi = std::numbers::pi;

// Compares each component by itself with an absolute tolerance; a tolerance of 0 demands equal
// values.
void ExpectNear(const _ZK_VEC3D_F64& a, const _ZK_VEC3D_F64& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Rows 0 to 2 of a camera-to-world matrix are its axes and row 3 the eye, so the same helper reads
// both.
_ZK_VEC3D_F64 Row(const _ZK_MAT4X4_F64& m, int r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2]};
}

_ZK_VEC3D_F64 Widen(const _ZK_VEC3D_F32& v) {
    return {v.x, v.y, v.z};
}

// The lengths are divided out, so neither vector has to be normalized, but neither may be zero.
// The clamp is needed because rounding can push the cosine of parallel vectors just past 1, where
// acos returns NaN.
double AngleBetween(const _ZK_VEC3D_F64& a, const _ZK_VEC3D_F64& b) {
    return std::acos(std::clamp(
        HX3DVec3Dot_f64(&a, &b) / (HX3DVec3Length_f64(&a) * HX3DVec3Length_f64(&b)), -1.0, 1.0));
}

// Distance from point p to the line of ray r (unit direction).
double DistanceToRay(const _ZK_RAY3D_F64& r, const _ZK_VEC3D_F64& p) {
    // The dot product is the distance along the ray to the foot of the perpendicular, which holds
    // only for a unit direction. It may be negative, so points behind the origin are measured
    // against the full line too.
    _ZK_VEC3D_F64 d, closest;
    HX3DVec3Subtract_f64(&d, &p, &r.Pos);
    HX3DVec3MoveDir_f64(&closest, &r.Pos, &r.Dir, HX3DVec3Dot_f64(&d, &r.Dir));
    return HX3DVec3Distance_f64(&closest, &p);
}

// Viewports in a few states: the render camera must show what each showed.
struct ViewportCase {
    const char* name;
    _VIEW3D_TYPE type;
    unsigned int w, h, safeFrame;
    double orbitX, orbitY, panX, panY;
};
// Some tests pick entries by index: the parallel-view test needs a parallel projection at 3, and
// the threading test takes 1. Add new cases at the end.
const ViewportCase kViewports[] = {
    {"default", VIEW3D_PERSPECTIVE, 1024, 512, 1, 0, 0, 0, 0},
    {"tall window", VIEW3D_PERSPECTIVE, 800, 900, 1, 40, -15, 12, 30},
    {"no safe frame", VIEW3D_PERSPECTIVE, 640, 480, 0, -70, 20, -5, 0},
    {"orthographic", VIEW3D_ORTHOGRAPHIC, 1200, 500, 1, 25, 10, 8, -6},
    {"top", VIEW3D_TOP, 700, 700, 1, 0, 0, 20, 20},
};

// Window and view type are set before orbit and pan, so the navigation acts on the view the case
// asks for.
TViewport3D MakeViewport(const ViewportCase& c) {
    TViewport3D vp;
    vp.View_SetShowSafeFrame(c.safeFrame);
    vp.View_SetWH(1024, 512, c.w, c.h);
    vp.View_SetType(c.type);
    vp.Camera_Orbit(c.orbitX, c.orbitY);
    vp.Camera_Pan(c.panX, c.panY);
    return vp;
}

} // namespace

TEST(RenderCamera, CentreRayIsTheViewingAxis) {
    for (const ViewportCase& c : kViewports) {
        // Parallel views are left out because their rays do not start at Z_Min in front of the
        // eye; ParallelViewRaysShareTheAxis covers them.
        if (c.type != VIEW3D_PERSPECTIVE) continue;
        SCOPED_TRACE(c.name);
        const TViewport3D vp = MakeViewport(c);
        const TViewport3DRenderCamera cam(&vp);
        _ZK_MAT4X4_F64 m;
        vp.GetTM_Cam_f64(&m);
        _ZK_RAY3D_F64 ray;
        // The middle of the image is device (0, 0) whatever the window's shape, so one position
        // serves all cases. The mapping also has to return the pointer it was given.
        ASSERT_EQ(cam.ViewXY_To_WorldRay3D_f64(&ray, 512, 256, 1024, 512), &ray);
        const _ZK_VEC3D_F64 axis = Row(m, 2);
        ExpectNear(ray.Dir, {-axis.x, -axis.y, -axis.z}, 1e-12);
        // It starts on the near plane, Z_Min in front of the eye.
        _ZK_VEC3D_F64 nearPoint;
        const _ZK_VEC3D_F64 eye = Row(m, 3);
        // Stepping Z_Min along the ray reaches the near plane only because this ray is the axis; a
        // slanted ray would have to go further.
        HX3DVec3MoveDir_f64(&nearPoint, &eye, &ray.Dir, vp.View_GetZ_Min());
        ExpectNear(ray.Pos, nearPoint, 1e-9);
    }
}

TEST(RenderCamera, ImageCoversTheClientRectangle) {
    for (const ViewportCase& c : kViewports) {
        SCOPED_TRACE(c.name);
        const TViewport3D vp = MakeViewport(c);
        const TViewport3DRenderCamera cam(&vp);
        const double L = vp.View_GetClientLeft(), T = vp.View_GetClientTop();
        const double cw = vp.View_GetClientWidth(), ch = vp.View_GetClientHeight();
        const double W = 1024, H = 512; // the image need not match the window
        // Image corners land on the client corners: top-left is device (-1, 1).
        struct Corner {
            double x, y, wx, wy;
        } corners[] = {{0, 0, L, T}, {W, H, L + cw, T + ch}, {W, 0, L + cw, T}, {0, H, L, T + ch}};
        // The ray's origin goes back through the viewport's own mapping. For x = W the device x is
        // 1, which has to come out as the right client edge, L + cw.
        for (const Corner& k : corners) {
            _ZK_RAY3D_F64 ray;
            cam.ViewXY_To_WorldRay3D_f64(&ray, k.x, k.y, W, H);
            _ZK_VEC3D_F64 s;
            vp.Math_WorldVec3D_To_ScreenVec3D(&s, &ray.Pos);
            EXPECT_NEAR(s.x, k.wx, 1e-6);
            EXPECT_NEAR(s.y, k.wy, 1e-6);
            EXPECT_NEAR(s.z, 0, 1e-9); // rays start at depth 0
        }
        // Any scene point lies on the ray of its place in the client rectangle.
        const _ZK_VEC3D_F64 points[] = {{0, 0, 0}, {30, -20, 10}, {-15, 40, -5}};
        for (const _ZK_VEC3D_F64& p : points) {
            _ZK_VEC3D_F64 s;
            vp.Math_WorldVec3D_To_ScreenVec3D(&s, &p);
            _ZK_RAY3D_F64 ray;
            // Turns a window position into an image position by proportion: a point a quarter of
            // the way across the client rectangle lands at x = 256 of 1024.
            cam.ViewXY_To_WorldRay3D_f64(&ray, (s.x - L) / cw * W, (s.y - T) / ch * H, W, H);
            EXPECT_NEAR(HX3DVec3Length_f64(&ray.Dir), 1, 1e-12);
            EXPECT_LT(DistanceToRay(ray, p), 1e-6);
            _ZK_VEC3D_F64 toP;
            // DistanceToRay accepts points on either side of the origin, so the sign of this dot
            // product is what shows that the ray runs towards p.
            HX3DVec3Subtract_f64(&toP, &p, &ray.Pos);
            EXPECT_GT(HX3DVec3Dot_f64(&toP, &ray.Dir), 0); // in front of the origin
        }
    }
}

TEST(RenderCamera, ParallelViewRaysShareTheAxis) {
    const TViewport3D vp = MakeViewport(kViewports[3]);
    const TViewport3DRenderCamera cam(&vp);
    _ZK_MAT4X4_F64 m;
    vp.GetTM_Cam_f64(&m);
    const _ZK_VEC3D_F64 axis = Row(m, 2), eye = Row(m, 3);
    // Both edges and a fractional position: the direction must not change with the place in the
    // image.
    for (double x : {0.0, 300.5, 1024.0}) {
        for (double y : {0.0, 99.0, 512.0}) {
            _ZK_RAY3D_F64 ray;
            cam.ViewXY_To_WorldRay3D_f64(&ray, x, y, 1024, 512);
            ExpectNear(ray.Dir, {-axis.x, -axis.y, -axis.z}, 1e-9);
            // Origins on the depth-0 plane, Z_Max behind the eye.
            _ZK_VEC3D_F64 fromEye;
            HX3DVec3Subtract_f64(&fromEye, &ray.Pos, &eye);
            // The camera's z axis points backwards, so a positive component along it means behind
            // the eye.
            EXPECT_NEAR(HX3DVec3Dot_f64(&fromEye, &axis), vp.View_GetZ_Max(), 1e-6);
        }
    }
}

TEST(RenderCamera, NullViewportIsTheDefaultPerspectiveView) {
    const TViewport3DRenderCamera fromNull(nullptr);
    TViewport3D vp;
    // This viewport reaches the perspective view by way of the orthographic one, while the null
    // case sets it directly. The matrices still have to agree byte for byte.
    vp.View_SetType(VIEW3D_ORTHOGRAPHIC);
    vp.View_SetType(VIEW3D_PERSPECTIVE);
    const TViewport3DRenderCamera fromDefault(&vp);
    EXPECT_EQ(std::memcmp(&fromNull.Get_TM_Unproject(), &fromDefault.Get_TM_Unproject(),
                          sizeof(_ZK_MAT4X4_F64)),
              0);
    EXPECT_EQ(
        std::memcmp(&fromNull.Get_TM_Cam(), &fromDefault.Get_TM_Cam(), sizeof(_ZK_MAT4X4_F64)), 0);
    // Eye 150 from the origin; every ray extended backwards passes through it.
    const _ZK_VEC3D_F64 eye = Row(fromNull.Get_TM_Cam(), 3);
    EXPECT_NEAR(HX3DVec3Length_f64(&eye), 150, 1e-9);
    _ZK_RAY3D_F64 centre, left, top;
    fromNull.ViewXY_To_WorldRay3D_f64(&centre, 512, 256, 1024, 512);
    fromNull.ViewXY_To_WorldRay3D_f64(&left, 0, 256, 1024, 512);
    fromNull.ViewXY_To_WorldRay3D_f64(&top, 512, 0, 1024, 512);
    // The origins lie on the near plane, in front of the eye, so this relies on DistanceToRay
    // measuring the line backwards as well.
    for (const _ZK_RAY3D_F64* r : {&centre, &left, &top}) EXPECT_LT(DistanceToRay(*r, eye), 1e-9);
    // 90 degrees across the width; the 2:1 image is atan(1/2) high each way.
    EXPECT_NEAR(AngleBetween(centre.Dir, left.Dir), kPi / 4, 1e-12);
    // The tangent is 1 at half the width, 512 pixels, so half the height, 256 pixels, has a
    // tangent of 256 / 512.
    EXPECT_NEAR(AngleBetween(centre.Dir, top.Dir), std::atan(0.5), 1e-12);
}

TEST(RenderCamera, SnapshotIgnoresLaterNavigation) {
    TViewport3D vp;
    const TViewport3DRenderCamera cam(&vp);
    _ZK_RAY3D_F64 before, after;
    cam.ViewXY_To_WorldRay3D_f64(&before, 100, 400, 1024, 512);
    // Changes the viewing direction, the distance and the window shape after the camera was built.
    // A camera that still read the viewport would give a different second ray.
    vp.Camera_Orbit(50, 50);
    vp.Camera_Dolly(20);
    vp.View_SetWH(1024, 512, 300, 900);
    cam.ViewXY_To_WorldRay3D_f64(&after, 100, 400, 1024, 512);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST(RenderCamera, SinglePrecisionMirrorsDouble) {
    for (const ViewportCase& c : kViewports) {
        SCOPED_TRACE(c.name);
        const TViewport3D vp = MakeViewport(c);
        const TViewport3DRenderCamera cam(&vp);
        // These positions are exact in single precision, so the casts below add no error and the
        // differences come from the mapping itself.
        for (double x : {0.0, 333.25, 1024.0}) {
            for (double y : {0.0, 256.0, 511.5}) {
                _ZK_RAY3D_F64 d;
                _ZK_RAY3D_F32 f;
                cam.ViewXY_To_WorldRay3D_f64(&d, x, y, 1024, 512);
                ASSERT_EQ(cam.ViewXY_To_WorldRay3D_f32(&f, float(x), float(y), 1024, 512), &f);
                ExpectNear(Widen(f.Dir), d.Dir, 1e-3);
                // Parallel views start 100000 behind the eye: relative error.
                const double scale = 1 + HX3DVec3Length_f64(&d.Pos);
                // With an origin about 100000 away the allowance is about 1 unit; at a distance of
                // 150 it is about 0.0015.
                ExpectNear(Widen(f.Pos), d.Pos, 1e-5 * scale);
            }
        }
    }
}

TEST(RenderCamera, ConcurrentCallsGiveTheSerialRays) {
    const TViewport3D vp = MakeViewport(kViewports[1]);
    const TViewport3DRenderCamera cam(&vp);
    constexpr int kW = 64, kH = 32, kThreads = 4;
    std::vector<_ZK_RAY3D_F64> serial(kW * kH);
    // i counts row by row: i = 65 is column 1, row 1, and samples (1.25, 1.75).
    for (int i = 0; i < kW * kH; ++i)
        cam.ViewXY_To_WorldRay3D_f64(&serial[i], i % kW + 0.25, i / kW + 0.75, kW, kH);
    std::vector<std::vector<_ZK_RAY3D_F64>> results(kThreads, serial);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread gets a reference to its own buffer, bound when the lambda is made, so the
        // loop variable is not shared. results has its full size already, so these references stay
        // valid.
        threads.emplace_back([&cam, &out = results[t]] {
            for (int i = 0; i < kW * kH; ++i)
                cam.ViewXY_To_WorldRay3D_f64(&out[i], i % kW + 0.25, i / kW + 0.75, kW, kH);
        });
    }
    // The buffers may be read only after all threads have finished.
    for (std::thread& t : threads) t.join();
    for (const auto& r : results)
        EXPECT_EQ(std::memcmp(r.data(), serial.data(), serial.size() * sizeof serial[0]), 0);
}

TEST(Camera, DefaultsAndLookAtFrame) {
    TCamera cam;
    EXPECT_EQ(cam.Get_ViewType(), CAMERA_VIEW_ANGULAR);
    EXPECT_FLOAT_EQ(cam.Get_FOV01(), 0.5f);
    EXPECT_EQ(cam.Get_FOV_By_X(), 1u);
    _ZK_VEC3D_F32 pos, target;
    cam.Get_CameraPos(&pos);
    cam.Get_TargetPos(&target);
    ExpectNear(Widen(pos), {100, 100, 100}, 0);
    ExpectNear(Widen(target), {0, 0, 0}, 0);

    // Orthographic half extent: eye-to-target distance times tan(45 degrees).
    TCamera ortho;
    // Only the type changes; the half extent was already computed by the constructor.
    ortho.Set_ViewType(CAMERA_VIEW_ORTHOGRAPHIC);
    _ZK_RAY3D_F64 r;
    ortho.ViewXY_To_WorldRay3D_f64(&r, 1, 0.5, 1, 1); // u = 0.5, v = 0
    _ZK_MAT4X4_F32 mf;
    ortho.Get_TransMatrix(&mf);
    const _ZK_VEC3D_F64 x = {mf.m[0][0], mf.m[0][1], mf.m[0][2]};
    const _ZK_VEC3D_F64 y = {mf.m[1][0], mf.m[1][1], mf.m[1][2]};
    const _ZK_VEC3D_F64 z = {mf.m[2][0], mf.m[2][1], mf.m[2][2]};
    _ZK_VEC3D_F64 shift;
    const _ZK_VEC3D_F64 pos64 = Widen(pos);
    HX3DVec3Subtract_f64(&shift, &r.Pos, &pos64);
    // The distance is sqrt(30000), about 173.2, and u = 0.5 takes half of it: about 86.6 along the
    // camera's x axis.
    EXPECT_NEAR(HX3DVec3Dot_f64(&shift, &x), 0.5 * std::sqrt(30000.0), 1e-3);

    // A right-handed orthonormal frame, x horizontal, z pointing from the
    // target to the eye, the eye in row 3.
    _ZK_VEC3D_F64 cross;
    // x cross y equals +z only in a right-handed frame; a mirrored one would give -z.
    HX3DVec3Cross_f64(&cross, &x, &y);
    ExpectNear(cross, z, 1e-6);
    EXPECT_NEAR(x.z, 0, 1e-7);
    // Keeps the picture upright: the camera's y axis has to lean towards world +z.
    EXPECT_GT(y.z, 0);
    const double s = 1 / std::sqrt(3.0);
    ExpectNear(z, {s, s, s}, 1e-6);
    ExpectNear({mf.m[3][0], mf.m[3][1], mf.m[3][2]}, {100, 100, 100}, 0);
    EXPECT_EQ(mf.m[3][3], 1);
}

TEST(Camera, StraightUpOrDown) {
    struct Case {
        _ZK_VEC3D_F32 pos;
        float rows[3][3];
    } cases[] = {
        {{5, 6, 50}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},    // above: translation only
        {{5, 6, -50}, {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, // below: turned over
    };
    for (const Case& c : cases) {
        TCamera cam;
        const _ZK_VEC3D_F32 target = {5, 6, 0};
        // Each setter rebuilds the matrix, so the target move passes through a slanted view first.
        // The result depends only on the final pair of points.
        cam.Set_TargetPos(&target);
        cam.Set_CameraPos(&c.pos);
        _ZK_MAT4X4_F32 m;
        cam.Get_TransMatrix(&m);
        for (int r = 0; r < 3; ++r) {
            // Exact comparison works because the vertical branches write constants instead of
            // computed axes.
            for (int k = 0; k < 3; ++k) EXPECT_EQ(m.m[r][k], c.rows[r][k]) << r << "," << k;
            EXPECT_EQ(m.m[r][3], 0);
        }
        EXPECT_EQ(m.m[3][0], c.pos.x);
        EXPECT_EQ(m.m[3][2], c.pos.z);
        // The centre ray looks at the target.
        cam.Set_ViewType(CAMERA_VIEW_PERSPECTIVE);
        _ZK_RAY3D_F64 ray;
        cam.ViewXY_To_WorldRay3D_f64(&ray, 50, 50, 100, 100);
        // The centre gives camera direction (0, 0, -1), which is world down from above and,
        // through the turned z axis, world up from below.
        ExpectNear(ray.Dir, {0, 0, c.pos.z > 0 ? -1.0 : 1.0}, 1e-12);
        ExpectNear(ray.Pos, Widen(c.pos), 0);
    }
}

TEST(Camera, ProjectionsMapImagePositionsToAngles) {
    // 200 x 100 image, field of view 90 degrees along the width.
    struct Case {
        _CAMERA_VIEW_TYPE type;
        unsigned int byX;
        double x, y;
        // Angular cases expect r times half the field of view: r = 0.5 gives 22.5 degrees.
        // Perspective cases expect the arc tangent of the offset, since tan(45 degrees) is 1: 0.5
        // gives about 26.6 degrees. With the height as reference, y = 0 is 50 / 100 = 0.5 from the
        // centre instead of 0.25.
        double angle; // from the viewing axis
    } cases[] = {
        {CAMERA_VIEW_ANGULAR, 1, 100, 50, 0},
        {CAMERA_VIEW_ANGULAR, 1, 200, 50, kPi / 2 * 0.5 / 2}, // r = 0.5
        {CAMERA_VIEW_ANGULAR, 1, 100, 0, kPi / 2 * 0.25 / 2}, // r = 0.25
        {CAMERA_VIEW_ANGULAR, 1, 0, 0, kPi / 2 * std::hypot(0.5, 0.25) / 2},
        {CAMERA_VIEW_ANGULAR, 0, 100, 0, kPi / 2 * 0.5 / 2}, // height as reference
        {CAMERA_VIEW_PERSPECTIVE, 1, 200, 50, std::atan(0.5)},
        {CAMERA_VIEW_PERSPECTIVE, 1, 100, 100, std::atan(0.25)},
        {CAMERA_VIEW_PERSPECTIVE, 0, 100, 100, std::atan(0.5)},
        {CAMERA_VIEW_PERSPECTIVE, 1, 100, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.byX << " " << c.x << "," << c.y);
        TCamera cam;
        cam.Set_ViewType(c.type);
        cam.Set_FOV_By_X(c.byX);
        _ZK_VEC3D_F32 viewDir, pos;
        cam.Get_CameraPos(&pos);
        // The target is the origin, so the negated eye position is the viewing direction;
        // AngleBetween takes care of its length.
        HX3DVec3Scale_f32(&viewDir, &pos, -1); // towards the origin
        _ZK_RAY3D_F64 ray;
        ASSERT_EQ(cam.ViewXY_To_WorldRay3D_f64(&ray, c.x, c.y, 200, 100), &ray);
        EXPECT_NEAR(HX3DVec3Length_f64(&ray.Dir), 1, 1e-12);
        // The tolerance allows for single-precision axes and for acos near 1, where a cosine error
        // of 1e-16 already means an angle of about 1e-8.
        EXPECT_NEAR(AngleBetween(ray.Dir, Widen(viewDir)), c.angle, 1e-6);
        ExpectNear(ray.Pos, Widen(pos), 0);
        _ZK_RAY3D_F32 f;
        cam.ViewXY_To_WorldRay3D_f32(&f, float(c.x), float(c.y), 200, 100);
        ExpectNear(Widen(f.Dir), ray.Dir, 1e-6);
    }
    // Image right is camera +x, image up is camera +y.
    TCamera cam;
    _ZK_MAT4X4_F32 m;
    cam.Get_TransMatrix(&m);
    const _ZK_VEC3D_F64 x = {m.m[0][0], m.m[0][1], m.m[0][2]},
                        y = {m.m[1][0], m.m[1][1], m.m[1][2]};
    // The angles above have no sign, so a mirrored image would pass them. Here u = 0.25 gives
    // about 0.195 along x, and v = 0.2 about 0.156 along y, both above the 0.1 limit.
    _ZK_RAY3D_F64 right, up;
    cam.ViewXY_To_WorldRay3D_f64(&right, 150, 50, 200, 100);
    cam.ViewXY_To_WorldRay3D_f64(&up, 100, 10, 200, 100);
    EXPECT_GT(HX3DVec3Dot_f64(&right.Dir, &x), 0.1);
    EXPECT_GT(HX3DVec3Dot_f64(&up.Dir, &y), 0.1);
}

TEST(Camera, OrthographicRaysAreParallel) {
    TCamera cam;
    cam.Set_ViewType(CAMERA_VIEW_ORTHOGRAPHIC);
    cam.Set_FOV01(0.25f); // half extent: distance * tan(22.5 degrees)
    // About 173.2 * 0.414 = 71.7, so the case with u = 0.5 moves the origin by about 35.9.
    const double extent = std::sqrt(30000.0) * std::tan(kPi / 8);
    _ZK_MAT4X4_F32 m;
    cam.Get_TransMatrix(&m);
    const _ZK_VEC3D_F64 x = {m.m[0][0], m.m[0][1], m.m[0][2]},
                        y = {m.m[1][0], m.m[1][1], m.m[1][2]};
    struct Case {
        // Offsets are divided by the width, 100: the top edge is 25 / 100 = 0.25 up, and the
        // bottom left corner is negative in both.
        double px, py, u, v;
    } cases[] = {{50, 25, 0, 0}, {100, 25, 0.5, 0}, {50, 0, 0, 0.25}, {0, 50, -0.5, -0.25}};
    for (const Case& c : cases) {
        _ZK_RAY3D_F64 d;
        _ZK_RAY3D_F32 f;
        cam.ViewXY_To_WorldRay3D_f64(&d, c.px, c.py, 100, 50);
        cam.ViewXY_To_WorldRay3D_f32(&f, float(c.px), float(c.py), 100, 50);
        const double s = -1 / std::sqrt(3.0);
        ExpectNear(d.Dir, {s, s, s}, 1e-6);
        _ZK_VEC3D_F64 shift;
        const _ZK_VEC3D_F64 pos = {100, 100, 100};
        HX3DVec3Subtract_f64(&shift, &d.Pos, &pos);
        EXPECT_NEAR(HX3DVec3Dot_f64(&shift, &x), extent * c.u, 1e-4);
        EXPECT_NEAR(HX3DVec3Dot_f64(&shift, &y), extent * c.v, 1e-4);
        // Both precisions use the same scaling.
        ExpectNear(Widen(f.Pos), d.Pos, 1e-4);
    }
    // Moving the eye keeps the extent tied to the distance.
    const _ZK_VEC3D_F32 near = {10, 10, 10};
    // The distance falls from about 173.2 to 17.3 with the field of view untouched, so the setter
    // has to rescale the extent by itself.
    cam.Set_CameraPos(&near);
    _ZK_RAY3D_F64 edge;
    cam.ViewXY_To_WorldRay3D_f64(&edge, 100, 25, 100, 50);
    _ZK_VEC3D_F64 shift;
    const _ZK_VEC3D_F64 pos = {10, 10, 10};
    HX3DVec3Subtract_f64(&shift, &edge.Pos, &pos);
    // With v = 0 the shift is along x alone, so its length is enough: about 0.5 * 17.3 * 0.414 =
    // 3.59.
    EXPECT_NEAR(HX3DVec3Length_f64(&shift), 0.5 * std::sqrt(300.0) * std::tan(kPi / 8), 1e-4);
}

TEST(Camera, RollIsStoredOnly) {
    TCamera cam;
    _ZK_MAT4X4_F32 before, after;
    cam.Get_TransMatrix(&before);
    EXPECT_EQ(cam.Set_Roll01(0.3f), 0.3f);
    EXPECT_EQ(cam.Get_Roll01(), 0.3f);
    cam.Get_TransMatrix(&after);
    // Set_Roll01 rebuilds the matrix, and the rebuild has to end in the same bytes.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST(Camera, PerspectiveCorrectionPoint) {
    struct Case {
        double x, y, angle;
    } cases[] = {{0, 0, kPi / 2}, {0.5, 0, kPi / 2}, {0.3, -0.4, kPi}, {-1, 1, 2.0}};
    for (const Case& c : cases) {
        // The odd z shows that the mapping ignores it; the single-precision input below uses 0 and
        // must still match.
        const _ZK_VEC3D_F64 in = {c.x, c.y, 123};
        _ZK_VEC3D_F64 out;
        ASSERT_EQ(View_PerspectiveCorrectionPoint_f64(&out, &in, c.angle), &out);
        EXPECT_NEAR(HX3DVec3Length_f64(&out), 1, 1e-12);
        const double r = std::hypot(c.x, c.y);
        // acos(-z) recovers the angle off the -z axis. For (0.3, -0.4) and pi, r is 0.5 and the
        // angle pi / 4.
        EXPECT_NEAR(std::acos(-out.z), 0.5 * c.angle * r, 1e-9);
        // At the centre x and y are both zero and there is no bearing to compare.
        if (r > 0) {
            EXPECT_NEAR(std::atan2(out.y, out.x), std::atan2(c.y, c.x), 1e-12);
        }
        const _ZK_VEC3D_F32 inF = {float(c.x), float(c.y), 0};
        _ZK_VEC3D_F32 outF;
        View_PerspectiveCorrectionPoint_f32(&outF, &inF, float(c.angle));
        ExpectNear(Widen(outF), out, 1e-6);
    }
}

} // namespace torvane::scene::test

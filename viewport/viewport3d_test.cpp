/*
 * Exercises the viewport's public interface with GoogleTest, comparing what it reports with values
 * worked out by hand. The helpers in the unnamed namespace turn the matrices into window
 * positions, eye positions and world points, so that most expectations can be written in pixels or
 * camera-space units. The tests share no state: each builds its own viewport, sets its size and
 * type, applies gestures and then reads back matrices or the camera record. Cases that could leave
 * a degenerate view also go through a check that the forward and inverse matrices are finite.
 */
#include "viewport/viewport3d.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include <gtest/gtest.h>

#include "foundation/hx3d.h"

namespace torvane::viewport::test {

namespace {

constexpr double kPi = std::numbers::pi;

// Rejects infinities as well as NaN, the two results that a division by a zero size, distance or
// field of view leaves in a matrix.
bool AllFinite(const _ZK_MAT4X4_F64& m) {
    for (const auto& row : m.m)
        for (double v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

// Every matrix the viewport hands out is finite.
void ExpectFiniteMatrices(const TViewport3D& vp) {
    using Getter = _ZK_MAT4X4_F64* (TViewport3D::*)(_ZK_MAT4X4_F64*) const;
    // The inverses are listed beside the forward matrices because a scale of zero is still a
    // finite number there and can show up as a bad value in the inverse alone.
    const Getter getters[] = {&TViewport3D::GetTM_Cam_f64,  &TViewport3D::GetTM_invCam_f64,
                              &TViewport3D::GetTM_View_f64, &TViewport3D::GetTM_invView_f64,
                              &TViewport3D::GetTM_Proj_f64, &TViewport3D::GetTM_invProj_f64,
                              &TViewport3D::GetTM_CPV_f64,  &TViewport3D::GetTM_invCPV_f64};
    for (Getter g : getters) {
        _ZK_MAT4X4_F64 m;
        // A getter returns the pointer it was given, so its result can be dereferenced at once; m
        // outlives the call.
        EXPECT_TRUE(AllFinite(*(vp.*g)(&m)));
    }
}

// Takes the world point by value so that callers can pass a braced literal. The result holds
// window pixels in x and y and the depth in z.
_ZK_VEC3D_F64 ToScreen(const TViewport3D& vp, _ZK_VEC3D_F64 world) {
    _ZK_VEC3D_F64 s;
    vp.Math_WorldVec3D_To_ScreenVec3D(&s, &world);
    return s;
}

// With row vectors the translation sits in row 3, so that row of the camera-to-world matrix is the
// image of the camera-space origin, which is the eye.
_ZK_VEC3D_F64 Eye(const TViewport3D& vp) {
    _ZK_MAT4X4_F64 cam;
    vp.GetTM_Cam_f64(&cam);
    return {cam.m[3][0], cam.m[3][1], cam.m[3][2]};
}

// A world point at camera-space position c.
_ZK_VEC3D_F64 FromCamera(const TViewport3D& vp, _ZK_VEC3D_F64 c) {
    // The camera looks along its own negative z axis with y up, so points in front of the eye have
    // a negative c.z, and c.z = -Offset.z lies at the pivot's depth.
    _ZK_MAT4X4_F64 cam;
    vp.GetTM_Cam_f64(&cam);
    _ZK_VEC3D_F64 w;
    HX3DVec3TransformCoord4x4_f64(&w, &c, &cam);
    return w;
}

// The tolerance is absolute and applies to each component separately; 0 asks for equal values.
void ExpectNear(const _ZK_VEC3D_F64& a, const _ZK_VEC3D_F64& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A viewport of the given type in a window of w x h (reference 1024 x 512).
TViewport3D MakeView(_VIEW3D_TYPE type, unsigned int w, unsigned int h) {
    // The reference size keeps its 2:1 ratio and the safe frame is on, so the client is usually
    // smaller than the window: 900 x 700 gives a client of 900 x 450 with its top at 125.
    TViewport3D vp;
    vp.View_SetWH(1024, 512, w, h);
    vp.View_SetType(type);
    return vp;
}

} // namespace

TEST(Viewport, InitialState) {
    TViewport3D vp;
    EXPECT_EQ(vp.View_GetType(), VIEW3D_PERSPECTIVE);
    EXPECT_EQ(vp.View_IsPerspective(), 1u);
    EXPECT_EQ(vp.ShadeStyle_Get(), SHADE_SMOOTH);
    // 6 is DRAWOPT_SOLID (2) plus the bit of value 4, so faces are drawn and edges are not.
    EXPECT_EQ(vp.DrawOptions_Get(), 6u);
    EXPECT_EQ(vp.View_GetShowSafeFrame(), 1u);
    EXPECT_EQ(vp.View_GetWindowWidth(), 1024u);
    EXPECT_EQ(vp.View_GetWindowHeight(), 512u);
    EXPECT_EQ(vp.View_GetClientWidth(), 1024u);
    EXPECT_EQ(vp.View_GetClientHeight(), 512u);
    EXPECT_EQ(vp.View_GetZ_Min(), 1.0);
    EXPECT_EQ(vp.View_GetZ_Max(), 100000.0);
    EXPECT_EQ(vp.MenuUI_GetSelectedMenuIndex(), -1);
    const C3DTM_TransData& td = vp.Camera_GetTransData();
    // Exact comparison is right here, since these are stored starting values and not results of
    // arithmetic. The angles and the field of view are in units of pi.
    EXPECT_EQ(td.Offset.z, 150);
    EXPECT_EQ(td.AngleX, 0.35);
    EXPECT_EQ(td.AngleZ2, 0.25);
    EXPECT_EQ(td.FOV01, 0.5);
    // The pivot (origin) is in the middle of the window, the eye 150 away.
    const _ZK_VEC3D_F64 eye = Eye(vp);
    EXPECT_NEAR(HX3DVec3Length_f64(&eye), 150, 1e-9);
    const _ZK_VEC3D_F64 s = ToScreen(vp, {0, 0, 0});
    EXPECT_NEAR(s.x, 512, 1e-9);
    EXPECT_NEAR(s.y, 256, 1e-9);
}

// The client takes the full window extent on one axis and derives the other by truncating
// division. For 999 x 700 the height is 999 * 512 / 1024 = 499.5, cut to 499, and the top is (700
// - 499) / 2 = 100.5, cut to 100. For 1 x 100 the height would be 0 and is raised to 1 before the
// margin is taken, giving a top of 49. In the last case 90000 * 50000 = 4.5e9 is already beyond 32
// bits.
TEST(Viewport, ClientRectangle) {
    struct Case {
        unsigned int refW, refH, w, h, safe;
        unsigned int left, top, cw, ch;
    } cases[] = {
        {1024, 512, 1000, 800, 1, 0, 150, 1000, 500}, // taller than the reference
        {1024, 512, 1000, 800, 0, 0, 0, 1000, 800},   // no safe frame
        {1024, 512, 600, 100, 1, 200, 0, 200, 100},   // wider than the reference
        {1024, 512, 1024, 512, 1, 0, 0, 1024, 512},   // exactly the reference ratio
        {1000, 512, 1001, 301, 1, 207, 0, 587, 301},  // 1000*301/512 = 587.9 truncates
        {1024, 512, 999, 700, 1, 0, 100, 999, 499},   // odd margins truncate
        // Too narrow or too flat for the ratio: at least 1 x 1 pixels.
        {1024, 512, 1, 100, 1, 0, 49, 1, 1},
        {1024, 512, 3000, 1, 1, 1499, 0, 2, 1},
        {1, 5000, 4000, 1, 1, 1999, 0, 1, 1},
        // Large sizes do not wrap in the products.
        {100000, 50000, 90000, 90000, 1, 0, 22500, 90000, 45000},
    };
    for (const Case& c : cases) {
        TViewport3D vp;
        vp.View_SetShowSafeFrame(c.safe);
        vp.View_SetWH(c.refW, c.refH, c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.refW << "x" << c.refH << " in " << c.w << "x" << c.h);
        EXPECT_EQ(vp.View_GetClientLeft(), c.left);
        EXPECT_EQ(vp.View_GetClientTop(), c.top);
        EXPECT_EQ(vp.View_GetClientWidth(), c.cw);
        EXPECT_EQ(vp.View_GetClientHeight(), c.ch);
        ExpectFiniteMatrices(vp);
        // The two projections are built differently, so the one-pixel clients have to give finite
        // matrices in the parallel view as well.
        vp.View_SetType(VIEW3D_ORTHOGRAPHIC);
        ExpectFiniteMatrices(vp);
    }
}

TEST(Viewport, SetWHZeroKeepsOldValues) {
    TViewport3D vp;
    vp.View_SetWH(0, 0, 800, 600);
    EXPECT_EQ(vp.View_GetWindowWidth(), 800u);
    EXPECT_EQ(vp.View_GetWindowHeight(), 600u);
    // The reference 1024 x 512 is kept: 800 x 400 at (0, 100).
    EXPECT_EQ(vp.View_GetClientWidth(), 800u);
    EXPECT_EQ(vp.View_GetClientHeight(), 400u);
    EXPECT_EQ(vp.View_GetClientTop(), 100u);
    // Only the reference width changes here, so the reference becomes 512 x 512. The height of 600
    // limits the square client, and the left margin is (800 - 600) / 2 = 100.
    vp.View_SetWH(512, 0, 0, 0);
    EXPECT_EQ(vp.View_GetWindowWidth(), 800u);
    EXPECT_EQ(vp.View_GetClientWidth(), 600u); // 512 x 512 reference in 800 x 600
    EXPECT_EQ(vp.View_GetClientLeft(), 100u);
}

// The mapping scales x by half the client width, flips y and leaves depth alone. With a client of
// 1000 x 500 at (0, 150), y = 150 + (1 - device y) / 2 * 500, so -1 gives 650, 0 gives 400 and 1
// gives 150.
TEST(Viewport, ViewMapsDeviceSquareOntoClient) {
    TViewport3D vp;
    vp.View_SetWH(1024, 512, 1000, 800);
    _ZK_MAT4X4_F64 view;
    vp.GetTM_View_f64(&view);
    struct Case {
        _ZK_VEC3D_F64 device, window;
    } cases[] = {
        {{-1, -1, 0.25}, {0, 650, 0.25}}, // bottom-left of the client
        {{1, 1, 0.75}, {1000, 150, 0.75}},
        {{0, 0, 0}, {500, 400, 0}},
    };
    for (const Case& c : cases) {
        _ZK_VEC3D_F64 w;
        HX3DVec3TransformCoord4x4_f64(&w, &c.device, &view);
        ExpectNear(w, c.window, 1e-12);
    }
}

TEST(Viewport, ZRange) {
    TViewport3D vp;
    // The arguments come in descending order on purpose: the setter has to sort them.
    vp.View_SetZ_Range(500, 2);
    EXPECT_EQ(vp.View_GetZ_Min(), 2);
    EXPECT_EQ(vp.View_GetZ_Max(), 500);
    vp.View_SetZ_Range(10, 1000);
    EXPECT_EQ(vp.View_GetZ_Min(), 10);
    EXPECT_EQ(vp.View_GetZ_Max(), 1000);
    // Perspective depth: 0 at Z_Min, 1 at Z_Max in front of the eye.
    EXPECT_NEAR(ToScreen(vp, FromCamera(vp, {0, 0, -10})).z, 0, 1e-12);
    EXPECT_NEAR(ToScreen(vp, FromCamera(vp, {0, 0, -1000})).z, 1, 1e-12);
    // Parallel depth: Z_Max behind the eye to Z_Max in front onto 0 ... 1.
    vp.View_SetType(VIEW3D_ORTHOGRAPHIC);
    // Depth runs linearly from +Z_Max to -Z_Max in camera z, so the eye's plane falls on (1000 -
    // 0) / 2000 = 0.5 and Z_Min has no influence on the result.
    EXPECT_NEAR(ToScreen(vp, FromCamera(vp, {0, 0, 1000})).z, 0, 1e-12);
    EXPECT_NEAR(ToScreen(vp, FromCamera(vp, {0, 0, 0})).z, 0.5, 1e-12);
    EXPECT_NEAR(ToScreen(vp, FromCamera(vp, {0, 0, -1000})).z, 1, 1e-12);
}

TEST(Viewport, ProjectionCoversFieldOfViewAndOrthoWidth) {
    TViewport3D vp;
    vp.View_SetWH(1024, 512, 1000, 800); // client 1000 x 500 at (0, 150)
    // Perspective: 90 degrees across the client width, square pixels.
    struct Case {
        _ZK_VEC3D_F64 camera;
        double x, y;
    } persp[] = {
        {{50, 0, -50}, 1000, 400},  // right edge
        {{-50, 0, -50}, 0, 400},    // left edge
        {{0, 25, -50}, 500, 150},   // top edge of the client
        {{20, -10, -40}, 750, 525}, // 0.5 right, 0.25 down
    };
    // At 90 degrees the visible half width equals the depth, since tan(45 degrees) = 1. For (20,
    // -10, -40) the ratios are 0.5 and -0.25; times the half width of 500 pixels they move the
    // point from the centre (500, 400) to (750, 525).
    for (const Case& c : persp) {
        const _ZK_VEC3D_F64 s = ToScreen(vp, FromCamera(vp, c.camera));
        EXPECT_NEAR(s.x, c.x, 1e-9);
        EXPECT_NEAR(s.y, c.y, 1e-9);
    }
    // Parallel: x from -d to d across the client width, d = distance 150.
    vp.View_SetType(VIEW3D_ORTHOGRAPHIC);
    // The scale is 500 / 150 pixels per unit at every depth, so x = 75 lands 250 pixels right of
    // the centre. The z values differ widely, and one is behind the eye, to show that they do not
    // affect x and y.
    Case ortho[] = {
        {{150, 0, -3000}, 1000, 400},
        {{-150, 75, 40}, 0, 150},
        {{75, -37.5, -1}, 750, 525},
    };
    for (const Case& c : ortho) {
        const _ZK_VEC3D_F64 s = ToScreen(vp, FromCamera(vp, c.camera));
        EXPECT_NEAR(s.x, c.x, 1e-9);
        EXPECT_NEAR(s.y, c.y, 1e-9);
    }
}

TEST(Viewport, InversesAreConsistent) {
    const _VIEW3D_TYPE types[] = {VIEW3D_PERSPECTIVE, VIEW3D_ORTHOGRAPHIC, VIEW3D_TOP, VIEW3D_LEFT,
                                  VIEW3D_CAMERA};
    for (_VIEW3D_TYPE t : types) {
        TViewport3D vp = MakeView(t, 777, 555);
        // Orbiting gives the perspective, orthographic and camera views an uneven orientation; the
        // top and left views reset their angles in the same update.
        vp.Camera_Orbit(13, -7);
        _ZK_MAT4X4_F64 cpv, inv;
        vp.GetTM_CPV_f64(&cpv);
        vp.GetTM_invCPV_f64(&inv);
        const _ZK_VEC3D_F64 points[] = {{0, 0, 0}, {30, -40, 12}, {-5, 7, 60}};
        // The trip back magnifies depth errors: at distance 150 with Z_Min = 1, a small error in
        // depth grows by about 150 * 150 / 1 = 22500 in world units, hence the loose tolerance.
        for (const _ZK_VEC3D_F64& p : points) {
            _ZK_VEC3D_F64 s, back;
            HX3DVec3TransformCoord4x4_f64(&s, &p, &cpv);
            HX3DVec3TransformCoord4x4_f64(&back, &s, &inv);
            ExpectNear(back, p, 1e-6);
        }
        // CPV is inverse(Cam) * Proj * View.
        _ZK_MAT4X4_F64 invCam, proj, view, prod;
        vp.GetTM_invCam_f64(&invCam);
        vp.GetTM_Proj_f64(&proj);
        vp.GetTM_View_f64(&view);
        HX3DMatrix4x4Multiply_f64(&prod, &invCam, &proj);
        // Row vectors meet the leftmost matrix first, so the product is built from left to right.
        // Here prod is both an operand and the result, which requires a multiply that allows its
        // output to alias an input.
        HX3DMatrix4x4Multiply_f64(&prod, &prod, &view);
        // The tolerance is absolute for small elements and relative for large ones, because the
        // elements of this matrix differ greatly in size.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(prod.m[r][c], cpv.m[r][c], 1e-9 * (1 + std::fabs(cpv.m[r][c])));
        // Single-precision copies are the rounded doubles.
        _ZK_MAT4X4_F32 f;
        vp.GetTM_CPV_f32(&f);
        // Each element is rounded once from the stored double, so the same cast here must give an
        // equal float.
        EXPECT_EQ(f.m[3][0], static_cast<float>(cpv.m[3][0]));
        EXPECT_EQ(f.m[1][1], static_cast<float>(cpv.m[1][1]));
    }
}

TEST(Viewport, FixedOrientations) {
    TViewport3D vp;
    vp.View_SetType(VIEW3D_TOP);
    vp.Camera_Orbit(40, 25); // every update resets the angles
    _ZK_MAT4X4_F64 cam;
    vp.GetTM_Cam_f64(&cam);
    // Row 2 of the camera matrix is the camera's z axis in world space, pointing from the scene
    // towards the eye. (0, 0, 1) therefore means an eye above the scene. Tolerance 0 works because
    // the sine and cosine of a zero angle are exact.
    ExpectNear({cam.m[2][0], cam.m[2][1], cam.m[2][2]}, {0, 0, 1}, 0); // looking straight down
    EXPECT_EQ(vp.Camera_GetTransData().AngleX, 0);
    EXPECT_EQ(vp.Camera_GetTransData().AngleZ2, 0);

    vp.View_SetType(VIEW3D_LEFT);
    vp.Camera_Orbit(40, 25);
    vp.GetTM_Cam_f64(&cam);
    // The axis points to -y, so the view looks along +y. The tolerance leaves room for cos(pi /
    // 2), which is about 6e-17 in doubles and not 0.
    ExpectNear({cam.m[2][0], cam.m[2][1], cam.m[2][2]}, {0, -1, 0}, 1e-15);

    // The other parallel views keep the orbit.
    vp.View_SetType(VIEW3D_FRONT);
    // The left view has left AngleZ2 at 0, so the expected value is the orbit's own share: 40
    // pixels at -0.005 per pixel. The rate is the same in a client 1000 pixels wide, so it does
    // not depend on the width.
    vp.Camera_Orbit(40, 0);
    EXPECT_NEAR(vp.Camera_GetTransData().AngleZ2, -0.2, 1e-15);
    EXPECT_EQ(vp.View_IsPerspective(), 0u);
}

TEST(Viewport, DrawOptionsAndStyle) {
    TViewport3D vp;
    // Each step starts from the set the previous one left: 6 | 1 = 7, 7 & ~2 = 5, 5 ^ 3 = 6.
    // Reordering these calls changes the expected values.
    EXPECT_EQ(vp.DrawOptions_SetEnable(DRAWOPT_WIREFRAME), 7u);
    EXPECT_EQ(vp.DrawOptions_SetDisable(DRAWOPT_SOLID), 5u);
    EXPECT_EQ(vp.DrawOptions_SetNotCurrent(DRAWOPT_SOLID | DRAWOPT_WIREFRAME), 6u);
    EXPECT_EQ(vp.DrawOptions_IsEnable(DRAWOPT_WIREFRAME), 0u);
    EXPECT_NE(vp.DrawOptions_IsEnable(DRAWOPT_WIREFRAME | DRAWOPT_SOLID), 0u);
    EXPECT_EQ(vp.DrawOptions_Set(1), 1u);
    EXPECT_EQ(vp.ShadeStyle_Set(SHADE_CARTOON), SHADE_CARTOON);
    EXPECT_EQ(vp.ShadeStyle_Get(), SHADE_CARTOON);
    EXPECT_EQ(vp.View_SetShowSafeFrame(0), 0u);
    EXPECT_EQ(vp.View_SetType(VIEW3D_BOTTOM), VIEW3D_BOTTOM);
}

TEST(Viewport, MenuLayoutAndHitTests) {
    TViewport3D vp;
    vp.View_SetWH(1024, 512, 1000, 600);
    // The menus are placed by the window width and not by the client rectangle, which in this
    // window starts 50 pixels down while the menus stay at the top.
    const int W = 1000;
    struct Rect {
        unsigned int index;
        _ZK_LRECT want;
    } rects[] = {
        {0, {W - 100, 0, W, 40}},
        {1, {W - 320, 0, W - 100, 40}},
        {2, {W - 420, 0, W - 320, 40}},
    };
    for (const Rect& r : rects) {
        _ZK_LRECT got;
        ASSERT_EQ(vp.MenuUI_GetMenuRect(&got, r.index), &got);
        // Compares all four edges at once, byte by byte, which relies on a rectangle type without
        // padding. The initialisers above are in the order left, top, right, bottom.
        EXPECT_EQ(std::memcmp(&got, &r.want, sizeof got), 0) << r.index;
    }
    // The -7 marks make it visible which fields an out-of-range index leaves alone.
    _ZK_LRECT other = {-7, -7, -7, -7};
    vp.MenuUI_GetMenuRect(&other, 3);
    EXPECT_EQ(other.Left, -7);
    EXPECT_EQ(other.Right, -7);
    EXPECT_EQ(other.Top, 0);
    EXPECT_EQ(other.Bottom, 40);
    _ZK_LRECT all;
    vp.MenuUI_GetAllMenuRect(&all);
    EXPECT_EQ(all.Left, W - 420);
    EXPECT_EQ(all.Right, W);
    EXPECT_EQ(all.Bottom, 40);
    EXPECT_EQ(vp.MenuUI_GetNumMenu(), 3u);
    EXPECT_EQ(vp.MenuUI_GetHeight(), 40);

    struct Hit {
        int x, y, want;
    } hits[] = {
        {W - 1, 0, 0},    {W - 100, 39, 0}, {W - 101, 10, 1}, {W - 10, 40, -1},
        {W, 5, -1},       {W - 320, 5, 1},  {W - 321, 5, 2},  {W - 420, 5, 2},
        {W - 421, 5, -1}, {W - 10, -1, -1}, {0, 0, -1},
    };
    // The points sit on both sides of each boundary. The left edge belongs to a menu and the right
    // edge does not, so x = 900 hits menu 0 and x = 899 hits menu 1, with no gap or overlap
    // between neighbours. A miss is stored as well, so it clears the previous selection.
    for (const Hit& h : hits) {
        EXPECT_EQ(vp.MenuUI_FindMenueIndexByXY(h.x, h.y), h.want) << h.x << "," << h.y;
        EXPECT_EQ(vp.MenuUI_SelectMenuByXY(h.x, h.y), h.want);
        EXPECT_EQ(vp.MenuUI_GetSelectedMenuIndex(), h.want);
    }
    vp.MenuUI_SelectMenuByXY(W - 150, 20);
    EXPECT_EQ(vp.MenuUI_GetMenuTextColor(1), 0xFF00C0FFu);
    EXPECT_EQ(vp.MenuUI_GetMenuTextColor(0), 0xFFAAAAAAu);
    vp.MenuUI_SelectMenuByXY(0, 100);
    // The index is widened to 64 bits before it is compared, so 0xFFFFFFFF stays 4294967295 and
    // differs from the -1 of an empty selection. A 32-bit unsigned comparison would make the two
    // equal.
    EXPECT_EQ(vp.MenuUI_GetMenuTextColor(0xFFFFFFFFu), 0xFFAAAAAAu); // -1 selects nothing
    EXPECT_STREQ(vp.MenuUI_GetMenuCaption(2), "پرسپکتیو_صیقلی_دایرکت ایکس");
}

TEST(Viewport, ScreenRays) {
    for (_VIEW3D_TYPE type : {VIEW3D_PERSPECTIVE, VIEW3D_ORTHOGRAPHIC}) {
        SCOPED_TRACE(type);
        TViewport3D vp = MakeView(type, 900, 700);
        const _ZK_VEC3D_F64 eye = Eye(vp);
        const _ZK_VEC3D_F64 points[] = {{0, 0, 0}, {40, -30, 10}, {-60, 20, -15}};
        for (const _ZK_VEC3D_F64& p : points) {
            const _ZK_VEC3D_F64 s = ToScreen(vp, p);
            _ZK_RAY3D_F64 ray;
            ASSERT_EQ(vp.Math_ScreenXY_To_WorldRay3D(&ray, s.x, s.y), &ray);
            EXPECT_NEAR(HX3DVec3Length_f64(&ray.Dir), 1, 1e-12);
            // The ray passes through the point under the cursor ...
            _ZK_VEC3D_F64 toP, closest;
            HX3DVec3Subtract_f64(&toP, &p, &ray.Pos);
            // Because Dir has unit length, this dot product is the distance along the ray to its
            // point closest to p. It must be positive, or the ray would point away from the scene.
            const double t = HX3DVec3Dot_f64(&toP, &ray.Dir);
            EXPECT_GT(t, 0);
            HX3DVec3MoveDir_f64(&closest, &ray.Pos, &ray.Dir, t);
            ExpectNear(closest, p, 1e-6);
            // ... and starts in the eye's plane (at the eye in perspective).
            _ZK_VEC3D_F64 fromEye;
            HX3DVec3Subtract_f64(&fromEye, &ray.Pos, &eye);
            _ZK_MAT4X4_F64 cam;
            vp.GetTM_Cam_f64(&cam);
            const _ZK_VEC3D_F64 axis = {cam.m[2][0], cam.m[2][1], cam.m[2][2]};
            // The camera's z axis is the normal of the eye's plane, so a start in that plane has
            // no component along it. This is the check that matters for the parallel view, where
            // the start moves sideways with the cursor.
            EXPECT_NEAR(HX3DVec3Dot_f64(&fromEye, &axis), 0, 1e-6);
            if (type == VIEW3D_PERSPECTIVE) ExpectNear(ray.Pos, eye, 0);
        }
    }
}

TEST(Viewport, HeadLightsFollowTheCamera) {
    TViewport3D vp;
    vp.Camera_Orbit(30, 10);
    // In camera space this is to the right of the eye, above it and behind it. All four lights
    // share the position, so one expected value serves the whole loop.
    const _ZK_VEC3D_F64 want = FromCamera(vp, {5000, 5000, 10000});
    for (unsigned int i = 0; i < 4; ++i) {
        _ZK_VEC3D_F64 p;
        ASSERT_EQ(vp.GetLightPos_f64(i, &p), &p);
        ExpectNear(p, want, 1e-9);
        _ZK_VEC3D_F32 f;
        ASSERT_EQ(vp.GetLightPos_f32(i, &f), &f);
        EXPECT_EQ(f.z, static_cast<float>(want.z));
    }
    _ZK_VEC3D_F64 untouched = {1, 2, 3};
    // An index past the last light returns null and must not write to the output, which keeps its
    // old contents.
    EXPECT_EQ(vp.GetLightPos_f64(4, &untouched), nullptr);
    EXPECT_EQ(untouched.x, 1);
    _ZK_VEC3D_F32 untouchedF = {1, 2, 3};
    EXPECT_EQ(vp.GetLightPos_f32(7, &untouchedF), nullptr);
    EXPECT_EQ(untouchedF.x, 1);
}

TEST(Viewport, FieldOfViewAccessors) {
    TViewport3D vp; // client 1024 x 512
    EXPECT_DOUBLE_EQ(vp.GetFOV01_W(), 0.5);
    // The vertical value follows from the client's ratio and is not half the angle: tan(45
    // degrees) * 512 / 1024 = 0.5, and atan(0.5) * 2 / pi is about 0.295.
    EXPECT_DOUBLE_EQ(vp.GetFOV01_H(), std::atan(0.5) * 2 / kPi);
    EXPECT_DOUBLE_EQ(vp.View_GetFOV_W(), kPi / 2);
    EXPECT_DOUBLE_EQ(__FOV01_W2H(0.5, 1024, 512), std::atan(0.5) * 2 / kPi);
    EXPECT_DOUBLE_EQ(__HalfFOVPI_W2H(kPi / 4, 512, 1024), std::atan(2.0));
    // Setting the vertical field of view stores the matching horizontal one.
    const double stored = vp.SetFOV01_H(0.25);
    EXPECT_NEAR(vp.GetFOV01_H(), 0.25, 1e-12);
    // The conversion runs the other way here: tan(0.125 pi) is about 0.414, doubled by the 2:1
    // ratio to 0.828, which gives a stored horizontal value of about 0.44.
    EXPECT_NEAR(stored, std::atan(2 * std::tan(0.125 * kPi)) * 2 / kPi, 1e-12);
    EXPECT_EQ(vp.Camera_GetTransData().FOV01, stored);
    EXPECT_EQ(vp.SetFOV01_W(5), 0.999);
    EXPECT_EQ(vp.SetFOV01_W(-1), 0.0001);
    vp.View_SetType(VIEW3D_ORTHOGRAPHIC);
    EXPECT_EQ(vp.View_GetFOV01_W(), 0.5);
    EXPECT_EQ(vp.View_GetFOV01_H(), 0.5);
    // The parallel view reports a fixed 0.5 without overwriting the stored value, which is still
    // there for a return to perspective.
    EXPECT_EQ(vp.GetFOV01_W(), 0.0001);
}

TEST(ViewportCamera, OrbitAndPanDeltas) {
    for (_VIEW3D_TYPE type : {VIEW3D_PERSPECTIVE, VIEW3D_ORTHOGRAPHIC}) {
        SCOPED_TRACE(type);
        TViewport3D vp = MakeView(type, 1000, 500);
        vp.Camera_Orbit(100, 0);
        // A copy, so that the values read below stay those from after the orbit; the getter
        // returns a reference to the live record.
        C3DTM_TransData td = vp.Camera_GetTransData();
        EXPECT_NEAR(td.AngleZ2, 0.25 - 0.5, 1e-15);
        EXPECT_EQ(td.AngleX, 0.35);
        EXPECT_EQ(td.AngleZ1, 0);
        EXPECT_EQ(td.Offset.x, 0);
        EXPECT_EQ(td.Offset.z, 150);

        // Client width 1000, distance 150, 90 degrees: 0.3 units per pixel.
        vp.Camera_Pan(10, 0);
        // The visible width at the pivot is 2 * 150 * tan(45 degrees) = 300 units over 1000
        // pixels. The offset gets the opposite sign because the camera moves left when the content
        // moves right. The parallel view has the same width, so both types share these numbers.
        EXPECT_NEAR(vp.Camera_GetTransData().Offset.x, -3, 1e-12);
        // Content at the pivot's depth follows the mouse pixel for pixel.
        const _ZK_VEC3D_F64 p = FromCamera(vp, {20, -10, -150});
        const _ZK_VEC3D_F64 before = ToScreen(vp, p);
        vp.Camera_Pan(7, -4);
        const _ZK_VEC3D_F64 after = ToScreen(vp, p);
        EXPECT_NEAR(after.x - before.x, 7, 1e-9);
        EXPECT_NEAR(after.y - before.y, -4, 1e-9);
    }
}

TEST(ViewportCamera, DollyZoomAndTheirLimits) {
    TViewport3D vp;
    vp.View_SetWH(1024, 512, 1000, 500);
    vp.Camera_Dolly(10);
    // The perspective dolly divides the distance by 1 + 10 * d / 1000, here 1.1, with d measured
    // against the client width.
    EXPECT_NEAR(vp.Camera_GetTransData().Offset.z, 150 / 1.1, 1e-12);
    vp.Camera_Zoom(10);
    // The step is sin(fov * pi) * 5 * d / 1000, which is 1 * 0.05 at a field of view of 0.5.
    EXPECT_NEAR(vp.Camera_GetTransData().FOV01, 0.55, 1e-15);

    // Dolly-zoom: an object at the pivot keeps its size on screen.
    const _ZK_VEC3D_F64 edge = FromCamera(vp, {10, 0, -vp.Camera_GetTransData().Offset.z});
    const double size = ToScreen(vp, edge).x - ToScreen(vp, {0, 0, 0}).x;
    for (double d : {30.0, -80.0}) {
        vp.Camera_ZoomDolly(d);
        EXPECT_NEAR(ToScreen(vp, edge).x - ToScreen(vp, {0, 0, 0}).x, size, 1e-9);
    }
    // Without this check, a dolly-zoom that did nothing would also keep the size and pass.
    EXPECT_NE(vp.Camera_GetTransData().FOV01, 0.55);

    // A hard zoom or dolly never leaves a degenerate view, and the view can
    // come back from it.
    TViewport3D z;
    z.View_SetWH(1024, 512, 1000, 500);
    z.Camera_Zoom(-100); // 0.5 + sin(0.5 pi) * -0.5 would be exactly 0
    EXPECT_GT(z.Camera_GetTransData().FOV01, 0);
    ExpectFiniteMatrices(z);
    // Near the lower limit sin(fov * pi) is about fov * pi, so each step multiplies the field of
    // view by roughly 1 + 0.5 pi = 2.57. It takes about ten steps to climb from 0.0001 past 0.9,
    // and twelve leave a margin.
    for (int i = 0; i < 12; ++i) z.Camera_Zoom(100);
    EXPECT_GT(z.Camera_GetTransData().FOV01, 0.9);
    EXPECT_LT(z.Camera_GetTransData().FOV01, 1);
    ExpectFiniteMatrices(z);

    z.Camera_Dolly(-100); // 1 + 10 * -100 / 1000 = 0: infinitely far
    EXPECT_TRUE(std::isfinite(z.Camera_GetTransData().Offset.z));
    ExpectFiniteMatrices(z);
    z.View_SetType(VIEW3D_ORTHOGRAPHIC);
    z.Camera_Dolly(100); // 150 * (1 - 1) = 0: a zero-width view
    EXPECT_NE(z.Camera_GetTransData().Offset.z, 0);
    ExpectFiniteMatrices(z);
    // The general gesture entry has to respect the same upper limit as the zoom wrapper, even for
    // a very large mouse delta.
    z.Camera_Change(C3DTM_FOV, 5, 5, 0, 1000);
    EXPECT_EQ(z.Camera_GetTransData().FOV01, 0.999);
}

TEST(ViewportCamera, RollFollowsTheSweepAroundThePivot) {
    struct Case {
        double x, y, dx, dy, roll;
    } cases[] = {
        {612, 256, -100, 100, 0.5},   // a quarter turn clockwise on the screen
        {612, 256, -100, -100, -0.5}, // counter-clockwise
        {312, 256, 400, 0, 0},        // through the pivot: opposite, no sweep sign
        {612, 256, 100, 0, 0},        // straight away from the pivot
        {512, 256, 50, 50, 0},        // on the pivot: no direction, no roll
        {612, 256, -100, 0, 0},       // onto the pivot
        {512.0000001, 256, 0, 80, 0}, // a ten-millionth of a pixel off it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " by " << c.dx << "," << c.dy);
        // A fresh viewport for each case keeps the rolls from adding up.
        TViewport3D vp; // pivot at window (512, 256)
        vp.Camera_Roll(c.x, c.y, c.dx, c.dy);
        const double roll = vp.Camera_GetTransData().AngleZ1;
        // From (-200, 0) to (200, 0) around the pivot is exactly half a turn, which can be
        // reported as 1 or -1, so its size is compared without the sign.
        if (c.x == 312) {
            EXPECT_NEAR(std::fabs(roll), 1, 1e-9); // half a turn either way
        } else {
            EXPECT_NEAR(roll, c.roll, 1e-9);
        }
        ExpectFiniteMatrices(vp);
    }
    // The content under the mouse at the pivot's depth moves with it.
    TViewport3D vp;
    const double k = 2 * 150.0 / 1024; // world units per pixel at the pivot
    // 100 * k puts the point 100 pixels right of the pivot, under the mouse at (612, 256). The
    // roll must carry it to where the mouse ends, (512, 356).
    const _ZK_VEC3D_F64 p = FromCamera(vp, {100 * k, 0, -150});
    vp.Camera_Roll(612, 256, -100, 100);
    const _ZK_VEC3D_F64 s = ToScreen(vp, p);
    EXPECT_NEAR(s.x, 512, 1e-6);
    EXPECT_NEAR(s.y, 356, 1e-6);
}

TEST(ViewportCamera, Dolly2XYKeepsThePointUnderTheMouse) {
    for (_VIEW3D_TYPE type : {VIEW3D_PERSPECTIVE, VIEW3D_ORTHOGRAPHIC}) {
        for (double d : {10.0, -25.0}) {
            SCOPED_TRACE(testing::Message() << type << " " << d);
            TViewport3D vp = MakeView(type, 1000, 800);
            // The client is 1000 x 500 with its top at 150, so the mouse is inside it, 200 pixels
            // right of the centre and 150 above it. At the centre, a plain dolly would pass as
            // well.
            const double mx = 700, my = 250;
            // The scene point under the mouse at the pivot's depth.
            _ZK_RAY3D_F64 ray;
            vp.Math_ScreenXY_To_WorldRay3D(&ray, mx, my);
            _ZK_VEC3D_F64 p;
            HX3DVec3MoveDir_f64(&p, &ray.Pos, &ray.Dir, 150);
            const _ZK_VEC3D_F64 other = {-20, 30, 0};
            const _ZK_VEC3D_F64 o0 = ToScreen(vp, other);
            const double dist0 = vp.Camera_GetTransData().Offset.z;

            vp.Camera_Dolly2XY(d, mx, my);
            const _ZK_VEC3D_F64 s = ToScreen(vp, p);
            EXPECT_NEAR(s.x, mx, 1e-6);
            EXPECT_NEAR(s.y, my, 1e-6);
            // It did dolly: other points move away from (or towards) the mouse.
            const _ZK_VEC3D_F64 o1 = ToScreen(vp, other);
            // Distances from the mouse in pixels. The 5 percent margins tell a real dolly from
            // rounding: in the parallel view the scale changes by 1 / 0.9 = 1.11 for d = 10 and by
            // 1 / 1.25 = 0.8 for d = -25.
            const double r0 = std::hypot(o0.x - mx, o0.y - my);
            const double r1 = std::hypot(o1.x - mx, o1.y - my);
            if (d > 0) {
                EXPECT_GT(r1, r0 * 1.05);
            } else {
                EXPECT_LT(r1, r0 * 0.95);
            }
            if (type == VIEW3D_ORTHOGRAPHIC) {
                // The parallel view multiplies the distance where the perspective view divides:
                // 150 becomes 135 for d = 10 and 187.5 for d = -25.
                EXPECT_NEAR(vp.Camera_GetTransData().Offset.z, dist0 * (1 - 10 * d / 1000), 1e-9);
            }
        }
    }
}

TEST(ViewportCamera, SwitchTargetKeepsTheView) {
    const _ZK_VEC3D_F64 pivot = {30, -12, 5};
    const _ZK_VEC3D_F64 points[] = {{0, 0, 0}, {25, 40, -3}, {-50, 10, 20}};
    for (_VIEW3D_TYPE type : {VIEW3D_PERSPECTIVE, VIEW3D_ORTHOGRAPHIC}) {
        SCOPED_TRACE(type);
        TViewport3D vp;
        vp.Camera_Orbit(35, -12);
        // The pan moves the old pivot off the centre of the window, so the switch has to preserve
        // a sideways offset as well as the direction.
        vp.Camera_Pan(15, 9);
        vp.View_SetType(type);
        _ZK_VEC3D_F64 before[3];
        for (int i = 0; i < 3; ++i) before[i] = ToScreen(vp, points[i]);
        const double dist = vp.Camera_GetTransData().Offset.z;
        vp.Camera_SwitchTarget(&pivot);
        ExpectNear(vp.Camera_GetTransData().Target, pivot, 0);
        for (int i = 0; i < 3; ++i) {
            const _ZK_VEC3D_F64 s = ToScreen(vp, points[i]);
            EXPECT_NEAR(s.x, before[i].x, 1e-6);
            EXPECT_NEAR(s.y, before[i].y, 1e-6);
        }
        // The parallel views keep their zoom.
        if (type != VIEW3D_PERSPECTIVE) {
            // In the parallel views this distance sets the visible width, so any change would
            // rescale the picture. In perspective it may change, because the new pivot lies at
            // another depth.
            EXPECT_EQ(vp.Camera_GetTransData().Offset.z, dist);
        }
    }
}

TEST(ViewportCamera, SetFocusFramesTheSphere) {
    TViewport3D vp;
    // Gives the camera a roll first, so that the zero roll expected after focusing is something
    // the call had to restore.
    vp.Camera_Roll(612, 256, -100, 100);
    const _ZK_VEC4D_F64 sphere = {10, 20, 30, 150};
    vp.Camera_SetFocus(&sphere);
    const C3DTM_TransData& td = vp.Camera_GetTransData();
    // A sphere of radius r touches the sides of a view with half angle a at distance r / sin(a).
    // The factor 1.25 adds a margin, giving 187.5 / 0.7071, or about 265.2.
    EXPECT_NEAR(td.Offset.z, 1.25 * 150 / std::sin(kPi / 4), 1e-9);
    EXPECT_EQ(td.AngleZ1, 0);
    const _ZK_VEC3D_F64 c = ToScreen(vp, {10, 20, 30});
    EXPECT_NEAR(c.x, 512, 1e-9);
    EXPECT_NEAR(c.y, 256, 1e-9);
    const _ZK_VEC3D_F64 eye = Eye(vp);
    // The eye is at distance Offset.z from the target only if Offset.x and Offset.y are zero, so
    // this also shows that focusing clears any pan.
    EXPECT_NEAR(HX3DVec3Distance_f64(&eye, &td.Target), td.Offset.z, 1e-9);
}

} // namespace torvane::viewport::test

/*
 * Exercises the orbit camera record by comparing its matrices and gesture results with values
 * worked out by hand. The double-precision functions are checked in detail: where the matrix puts
 * eye and pivot, what each gesture changes, and what must stay unchanged when the pivot moves or
 * the field of view changes. The single-precision twin is mostly checked by running the same calls
 * on both forms and comparing the results. Small helpers build records and compare them field by
 * field, and the tests share no mutable state, so they can run in any order.
 */
#include "viewport/c3dtm.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "foundation/hx3d.h"

namespace torvane::viewport::test {

namespace {

constexpr double kPi = std::numbers::pi;

// Goes through C3DTM_SetTransData_f64, so the arguments follow record order and every test record
// also exercises that setter. The setter has to fill all ten values, because td starts
// uninitialised.
C3DTM_TransData Record(double ox, double oy, double oz, double z1, double ax, double z2, double tx,
                       double ty, double tz, double fov) {
    C3DTM_TransData td;
    C3DTM_SetTransData_f64(&td, ox, oy, oz, z1, ax, z2, tx, ty, tz, fov);
    return td;
}

// The viewport's initial camera.
C3DTM_TransData Initial() {
    // Tilt 0.35 is 63 degrees, heading 0.25 is 45 degrees and the field of view 0.5 is 90 degrees.
    // As tan(45 degrees) is 1, half the view width at the pivot equals the distance, 150, which
    // gives the gesture tests round numbers.
    return Record(0, 0, 150, 0, 0.35, 0.25, 0, 0, 0, 0.5);
}

// Drops the fourth column. With row vectors, row 3 is the eye's world position and row 2 the
// camera's z axis in world space.
_ZK_VEC3D_F64 Row(const _ZK_MAT4X4_F64& m, int r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2]};
}

// A tolerance of 0 is allowed and demands equal components.
void ExpectNear(const _ZK_VEC3D_F64& a, const _ZK_VEC3D_F64& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Angles are compared as plain numbers without wrapping, so two records a full turn (2.0) apart
// count as different although they give the same view.
void ExpectRecordNear(const C3DTM_TransData& a, const C3DTM_TransData& b, double tol) {
    ExpectNear(a.Offset, b.Offset, tol);
    EXPECT_NEAR(a.AngleZ1, b.AngleZ1, tol);
    EXPECT_NEAR(a.AngleX, b.AngleX, tol);
    EXPECT_NEAR(a.AngleZ2, b.AngleZ2, tol);
    ExpectNear(a.Target, b.Target, tol);
    EXPECT_NEAR(a.FOV01, b.FOV01, tol);
}

// A few records with every field in use.
const C3DTM_TransData kRecords[] = {
    Record(0, 0, 150, 0, 0.35, 0.25, 0, 0, 0, 0.5),
    Record(12, -7, 40, 0.1, 0.8, -1.3, 5, 6, -2, 0.3),
    Record(-3, 2.5, -20, -0.7, 1.6, 0.9, -100, 40, 7, 0.8),
    Record(0, 0, 1e-3, 2.2, 0.01, 3.5, 1e4, -1e4, 1e3, 0.05),
};

} // namespace

TEST(C3DTM, MatrixPlacesEyeAboutThePivot) {
    struct Case {
        double ax, z2;
        _ZK_VEC3D_F64 eye, zAxis; // eye relative to the pivot; camera z axis (opposite the view)
    } cases[] = {
        {0, 0, {0, 0, 10}, {0, 0, 1}},     // straight down onto the pivot
        {0.5, 0, {0, -10, 0}, {0, -1, 0}}, // tilted to the horizon: looking along +y
        {0.5, 0.5, {10, 0, 0}, {1, 0, 0}}, // then turned 90 degrees: looking along -x
    };
    // The pivot (1, 2, 3) is off the origin, so a missing target translation would show. Third
    // case: the offset (0, 0, 10) is tilted to (0, -10, 0), then turned 90 degrees to (10, 0, 0),
    // which puts the eye at (11, 2, 3).
    for (const Case& c : cases) {
        const C3DTM_TransData td = Record(0, 0, 10, 0, c.ax, c.z2, 1, 2, 3, 0.5);
        _ZK_MAT4X4_F64 m;
        ASSERT_EQ(C3DTM_GetMatrixFromViewTD_f64(&m, &td), &m);
        ExpectNear(Row(m, 3), {1 + c.eye.x, 2 + c.eye.y, 3 + c.eye.z}, 1e-12);
        ExpectNear(Row(m, 2), c.zAxis, 1e-15);
        EXPECT_EQ(m.m[0][3] + m.m[1][3] + m.m[2][3], 0);
        EXPECT_EQ(m.m[3][3], 1);
    }
    // The initial view: 150 from the origin, tilted 63 degrees from the vertical.
    const C3DTM_TransData init = Initial();
    _ZK_MAT4X4_F64 m;
    C3DTM_GetMatrixFromViewTD_f64(&m, &init);
    const _ZK_VEC3D_F64 eye = Row(m, 3);
    EXPECT_NEAR(HX3DVec3Length_f64(&eye), 150, 1e-12);
    // Only the tilt affects the height: 150 * cos(63 degrees) is about 68.1. The heading turns
    // about z and leaves it alone.
    EXPECT_NEAR(eye.z, 150 * std::cos(0.35 * kPi), 1e-12);
    EXPECT_NEAR(eye.x, -eye.y, 1e-12); // turned 45 degrees about z
}

// The eye is the camera-space origin and Offset leads from the pivot to the eye, so the pivot
// mapped back through the inverse must land at -Offset whatever the angles are.
TEST(C3DTM, PivotSitsAtMinusOffsetInCameraSpace) {
    for (const C3DTM_TransData& td : kRecords) {
        _ZK_MAT4X4_F64 m, inv;
        C3DTM_GetMatrixFromViewTD_f64(&m, &td);
        HX3DMatrix4x4Inverse_f64(&inv, nullptr, &m);
        _ZK_VEC3D_F64 p;
        HX3DVec3TransformCoord4x4_f64(&p, &td.Target, &inv);
        // The tolerance grows with the pivot's distance from the origin, where rounding is
        // coarser: a pivot at (1e4, -1e4, 1e3) allows about 1.4e-5.
        const double tol = 1e-9 * (1 + HX3DVec3Length_f64(&td.Target));
        ExpectNear(p, {-td.Offset.x, -td.Offset.y, -td.Offset.z}, tol);
    }
}

TEST(C3DTM, ChangeTransDataGestures) {
    // From the initial record, client 1000 x 500.
    const double t22 = std::tan(0.125 * kPi);
    // At the start the view is 2 * 150 = 300 units wide at the pivot, so over 1000 pixels one
    // pixel is 0.3 units and a 10-pixel pan moves 3. Referred to the height of 500 it is 0.6,
    // hence 6. A dolly of 10 pixels is a step of 10 * 10 / 1000 = 0.1: the parallel view
    // multiplies the distance by 1 - 0.1 (135), the perspective view divides it by 1 + 0.1.
    struct Case {
        const char* name;
        unsigned int flags;
        double dx, dy;
        unsigned int useHeight, perspective;
        double fov; // starting field of view
        // expected changes
        double dOx, dOy, dist, dZ1, dX, dZ2, fovAfter;
    } cases[] = {
        {"orbit dx", C3DTM_ORBIT, 100, 0, 0, 1, 0.5, 0, 0, 150, 0, 0, -0.5, 0.5},
        {"orbit dy", C3DTM_ORBIT, 0, 20, 0, 1, 0.5, 0, 0, 150, 0, -0.1, 0, 0.5},
        {"roll", C3DTM_ROLL, 50, 10, 0, 1, 0.5, 0, 0, 150, 0.1, 0, 0, 0.5},
        {"pan ortho", C3DTM_PAN, 10, 0, 0, 0, 0.5, -3, 0, 150, 0, 0, 0, 0.5},
        {"pan ortho dy", C3DTM_PAN, 0, 10, 0, 0, 0.5, 0, 3, 150, 0, 0, 0, 0.5},
        {"pan ortho by height", C3DTM_PAN, 10, 0, 1, 0, 0.5, -6, 0, 150, 0, 0, 0, 0.5},
        {"pan persp 90", C3DTM_PAN, 10, -10, 0, 1, 0.5, -3, -3, 150, 0, 0, 0, 0.5},
        {"pan persp 45", C3DTM_PAN, 10, 0, 0, 1, 0.25, -3 * t22, 0, 150, 0, 0, 0, 0.25},
        {"dolly persp", C3DTM_DOLLY, 0, 10, 0, 1, 0.5, 0, 0, 150 / 1.1, 0, 0, 0, 0.5},
        {"dolly persp out", C3DTM_DOLLY, 0, -10, 0, 1, 0.5, 0, 0, 150 / 0.9, 0, 0, 0, 0.5},
        {"dolly ortho", C3DTM_DOLLY, 0, 10, 0, 0, 0.5, 0, 0, 135, 0, 0, 0, 0.5},
        {"dolly ortho by height", C3DTM_DOLLY, 0, 10, 1, 0, 0.5, 0, 0, 120, 0, 0, 0, 0.5},
        // Past the pivot: the view turns around it.
        {"dolly ortho through", C3DTM_DOLLY, 0, 200, 0, 0, 0.5, 0, 0, -150, 0, 0, 0, 0.5},
        // A step that would leave distance 0 (or infinity) keeps the old one.
        {"dolly ortho to zero", C3DTM_DOLLY, 0, 100, 0, 0, 0.5, 0, 0, 150, 0, 0, 0, 0.5},
        {"dolly persp to infinity", C3DTM_DOLLY, 0, -100, 0, 1, 0.5, 0, 0, 150, 0, 0, 0, 0.5},
        {"fov", C3DTM_FOV, 0, 10, 0, 1, 0.5, 0, 0, 150, 0, 0, 0, 0.55},
        {"fov clamped", C3DTM_FOV, 0, 1000, 0, 1, 0.5, 0, 0, 150, 0, 0, 0, 0.999},
        {"fov clamped low", C3DTM_FOV, 0, -1000, 0, 1, 0.5, 0, 0, 150, 0, 0, 0, 0.0001},
        {"zoom-dolly", C3DTM_FOV | C3DTM_DOLLY, 0, 10, 0, 1, 0.5, 0, 0, 150 / std::tan(0.275 * kPi),
         0, 0, 0, 0.55},
        {"orbit and pan", C3DTM_ORBIT | C3DTM_PAN, 10, 0, 0, 0, 0.5, -3, 0, 150, 0, 0, -0.05, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh record, so the order of the table does not matter.
        C3DTM_TransData td = Initial();
        // Must be set before the gesture, since pan and field-of-view steps depend on the starting
        // value. The call below passes the limits high first, so the clamped cases also cover the
        // reversed order.
        td.FOV01 = c.fov;
        // x and y are not used: any value gives the same result.
        ASSERT_EQ(C3DTM_ChangeTransData_f64(&td, c.flags, 123, -45, c.dx, c.dy, 1000, 500,
                                            c.useHeight, 0.999, 0.0001, c.perspective),
                  &td);
        C3DTM_TransData want = Initial();
        // Offset x and y start at 0, so dOx and dOy serve as final values; dist is the final
        // distance, not a change. The angle columns are added to the starting angles.
        want.Offset = {c.dOx, c.dOy, c.dist};
        want.AngleZ1 += c.dZ1;
        want.AngleX += c.dX;
        want.AngleZ2 += c.dZ2;
        want.FOV01 = c.fovAfter;
        ExpectRecordNear(td, want, 1e-12);
    }
}

// A client size of 0 has no pixel scale: the steps measured in pixels (pan
// and dolly) leave the record as it was instead of writing infinities and
// NaNs that no later gesture removes; the other steps still apply, and the
// size that is not referred to does not matter.
TEST(C3DTM, ZeroClientSizeLeavesPanAndDollyAlone) {
    // moves tells whether the size the gesture refers to is non-zero, so that pan and dolly may
    // change the record.
    struct Case {
        const char* name;
        double width, height;
        unsigned int useHeight;
        bool moves;
    } cases[] = {
        {"zero width", 0, 500, 0, false},
        {"zero height by height", 1000, 0, 1, false},
        {"both zero", 0, 0, 1, false},
        {"zero height by width", 1000, 0, 0, true},
    };
    for (const Case& c : cases) {
        for (unsigned int perspective = 0; perspective < 2; ++perspective) {
            // The zero delta is a case of its own: 10 / 0 gives an infinity, but 0 / 0 gives a
            // NaN.
            for (double d : {10.0, -10.0, 0.0}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", perspective " << perspective << ", delta " << d);
                C3DTM_TransData td = Initial();
                // Orbit shares the call with pan, so giving up the whole gesture on a zero size
                // would fail the AngleZ2 check below.
                C3DTM_ChangeTransData_f64(&td, C3DTM_PAN | C3DTM_ORBIT, 0, 0, d, d, c.width,
                                          c.height, c.useHeight, 0.0001, 0.999, perspective);
                C3DTM_ChangeTransData_f64(&td, C3DTM_DOLLY, 0, 0, 0, d, c.width, c.height,
                                          c.useHeight, 0.0001, 0.999, perspective);
                // The twin is only panned here, so only its x and y offsets are checked.
                C3DTM_TransData_F32 tf;
                C3DTM_SetTransData_f32(&tf, 0, 0, 150, 0, 0.35f, 0.25f, 0, 0, 0, 0.5f);
                C3DTM_ChangeTransData_f32(&tf, C3DTM_PAN, 0, 0, static_cast<float>(d),
                                          static_cast<float>(d), static_cast<float>(c.width),
                                          static_cast<float>(c.height), c.useHeight, 0.0001f,
                                          0.999f, perspective);
                const C3DTM_TransData initial = Initial();
                EXPECT_TRUE(std::isfinite(td.Offset.x) && std::isfinite(td.Offset.y) &&
                            std::isfinite(td.Offset.z));
                EXPECT_TRUE(std::isfinite(tf.Offset.x) && std::isfinite(tf.Offset.y));
                EXPECT_EQ(td.AngleZ2, initial.AngleZ2 - 0.005 * d) << "the orbit still applies";
                // The remaining checks want an untouched offset, which holds only when the
                // reference size is zero.
                if (c.moves) continue;
                EXPECT_EQ(td.Offset.x, 0);
                EXPECT_EQ(td.Offset.y, 0);
                EXPECT_EQ(td.Offset.z, 150);
                EXPECT_EQ(tf.Offset.x, 0);
                EXPECT_EQ(tf.Offset.y, 0);
            }
        }
    }
}

TEST(C3DTM, ZoomDollyKeepsViewWidthAtPivot) {
    C3DTM_TransData td = Initial();
    // Half the view width at the pivot, tan(45 degrees) * 150 = 150 at the start.
    const double width0 = std::tan(td.FOV01 * kPi / 2) * td.Offset.z;
    // The steps build on each other: the first widens the field of view from 0.5 to 0.625, the
    // second narrows it again, and the width must hold after each.
    for (double dy : {25.0, -60.0, 7.0}) {
        C3DTM_ChangeTransData_f64(&td, C3DTM_FOV | C3DTM_DOLLY, 0, 0, 0, dy, 800, 600, 0, 0.0001,
                                  0.999, 1);
        EXPECT_NEAR(std::tan(td.FOV01 * kPi / 2) * td.Offset.z, width0, 1e-9);
    }
    // tan(45 degrees) is 1, so halving the field of view from 90 to 45 degrees moves the camera
    // from 100 out to about 241.4.
    EXPECT_NEAR(C3DTM_GetDistanceFromFOV_f64(0.5, 100, 0.25), 100 / std::tan(0.125 * kPi), 1e-12);
}

TEST(C3DTM, SetFocusFramesTheSphere) {
    C3DTM_TransData td = Record(4, 5, 6, 0.3, 0.4, 0.7, 1, 1, 1, 0.5);
    const _ZK_VEC4D_F64 sphere = {10, -20, 30, 150};
    ASSERT_EQ(C3DTM_SetFocus_f64(&td, &sphere), &td);
    // The distance is 187.5 / sin(45 degrees), about 265.2. The sine fits because the edge rays of
    // the view touch a sphere tangentially; the factor 1.25 leaves a margin around it. Roll 0.3
    // and the sideways offset (4, 5) must be cleared, tilt and heading kept.
    const C3DTM_TransData want =
        Record(0, 0, 1.25 * 150 / std::sin(kPi / 4), 0, 0.4, 0.7, 10, -20, 30, 0.5);
    ExpectRecordNear(td, want, 1e-12);
}

TEST(C3DTM, SwitchTargetKeepsTheMatrix) {
    const _ZK_VEC3D_F64 pivots[] = {{0, 0, 0}, {50, -20, 3}, {-1e3, 2e3, -5e2}};
    for (const C3DTM_TransData& start : kRecords) {
        for (const _ZK_VEC3D_F64& p : pivots) {
            C3DTM_TransData td = start;
            _ZK_MAT4X4_F64 before, after;
            C3DTM_GetMatrixFromViewTD_f64(&before, &td);
            ASSERT_EQ(C3DTM_SwitchTarget_f64(&td, &p), &td);
            C3DTM_GetMatrixFromViewTD_f64(&after, &td);
            // Tolerance 0: the new pivot must be stored unchanged, not recomputed.
            ExpectNear(td.Target, p, 0);
            EXPECT_EQ(td.AngleZ1, start.AngleZ1);
            EXPECT_EQ(td.AngleX, start.AngleX);
            EXPECT_EQ(td.AngleZ2, start.AngleZ2);
            // The tolerance is relative for large elements such as the eye position and close to
            // absolute for the rotation part, whose elements are at most 1.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(after.m[r][c], before.m[r][c],
                                1e-9 * (1 + std::fabs(before.m[r][c])))
                        << r << "," << c;
        }
    }
}

TEST(C3DTM, RotatePanDolly) {
    C3DTM_TransData td = Initial();
    // The arguments run heading, tilt, roll, the reverse of record order: 0.1 goes to AngleZ2
    // (0.35), 0.2 to AngleX (0.55) and 0.3 to AngleZ1.
    C3DTM_Rotate_f64(&td, 0.1, 0.2, 0.3);
    C3DTM_Pan_f64(&td, 1, 2, 3);
    C3DTM_TransData want = Record(1, 2, 153, 0.3, 0.55, 0.35, 0, 0, 0, 0.5);
    ExpectRecordNear(td, want, 1e-15);

    // C3DTM_Dolly changes the field of view, not the distance. At 0.5 the sine factor is 1, so an
    // amount of 0.1 gives 0.6. In the last case 0.9 - 0.3 * sin(0.9 * pi) is about 0.81 and is
    // clamped to 0.3.
    struct Case {
        double fov, amount, lo, hi, want;
    } cases[] = {
        {0.5, 0.1, 0, 1, 0.6},      {0.5, 0.1, 1, 0, 0.6}, // limits in either order
        {0.5, 10, 0.2, 0.7, 0.7},                          // clamped high
        {0.5, -10, 0.7, 0.2, 0.2},                         // clamped low, reversed
        {0.5, 0.1, 0.3, 0.3, 0.3},                         // equal limits pin it
        {0.9, -0.3, 0.3, 0.3, 0.3},
    };
    for (const Case& c : cases) {
        td.FOV01 = c.fov;
        ASSERT_EQ(C3DTM_Dolly_f64(&td, c.amount, c.lo, c.hi), &td);
        EXPECT_NEAR(td.FOV01, c.want, 1e-15) << c.fov << " " << c.amount;
    }
}

TEST(C3DTM, SinglePrecisionTwinFollowsDouble) {
    C3DTM_TransData d = Record(3, -2, 80, 0.1, 0.3, 0.6, 5, 6, 7, 0.45);
    C3DTM_TransData_F32 f;
    C3DTM_SetTransData_f32(&f, 3, -2, 80, 0.1f, 0.3f, 0.6f, 5, 6, 7, 0.45f);
    const _ZK_VEC3D_F64 pd = {-4, 9, 1};
    const _ZK_VEC3D_F32 pf = {-4, 9, 1};
    const _ZK_VEC4D_F64 sd = {1, 2, 3, 40};
    const _ZK_VEC4D_F32 sf = {1, 2, 3, 40};
    const unsigned int gestures[] = {
        C3DTM_ORBIT,           C3DTM_PAN, C3DTM_DOLLY, C3DTM_FOV, C3DTM_FOV | C3DTM_DOLLY,
        C3DTM_ROLL | C3DTM_PAN};
    // persp is also passed as useHeight, so the parallel round refers to the width and the
    // perspective round to the height. The records are not reset between gestures, so differences
    // between the two forms add up.
    for (unsigned int persp = 0; persp < 2; ++persp) {
        for (unsigned int g : gestures) {
            C3DTM_ChangeTransData_f64(&d, g, 0, 0, 7, -5, 640, 480, persp, 0.0001, 0.999, persp);
            C3DTM_ChangeTransData_f32(&f, g, 0, 0, 7, -5, 640, 480, persp, 0.0001f, 0.999f, persp);
        }
    }
    C3DTM_SwitchTarget_f64(&d, &pd);
    C3DTM_SwitchTarget_f32(&f, &pf);
    C3DTM_Rotate_f64(&d, 0.1, -0.2, 0.05);
    C3DTM_Rotate_f32(&f, 0.1f, -0.2f, 0.05f);
    C3DTM_Pan_f64(&d, 1, 1, -1);
    C3DTM_Pan_f32(&f, 1, 1, -1);
    C3DTM_Dolly_f64(&d, 0.05, 0, 1);
    C3DTM_Dolly_f32(&f, 0.05f, 0, 1);
    // Widened to double so that the same record comparison serves both forms; 1e-3 leaves room for
    // the float rounding collected over all the steps.
    C3DTM_TransData back = {{f.Offset.x, f.Offset.y, f.Offset.z}, f.AngleZ1, f.AngleX, f.AngleZ2,
                            {f.Target.x, f.Target.y, f.Target.z}, f.FOV01};
    ExpectRecordNear(back, d, 1e-3);

    _ZK_MAT4X4_F64 md;
    _ZK_MAT4X4_F32 mf;
    C3DTM_GetMatrixFromViewTD_f64(&md, &d);
    C3DTM_GetMatrixFromViewTD_f32(&mf, &f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(mf.m[r][c], md.m[r][c], 1e-3);

    // Focusing replaces offset and target, so the distance depends only on the radius and the
    // field of view, and a tighter tolerance is enough.
    C3DTM_SetFocus_f64(&d, &sd);
    C3DTM_SetFocus_f32(&f, &sf);
    EXPECT_NEAR(f.Offset.z, d.Offset.z, 1e-4);
    EXPECT_NEAR(C3DTM_GetDistanceFromFOV_f32(0.5f, 100, 0.25f),
                C3DTM_GetDistanceFromFOV_f64(0.5, 100, 0.25), 1e-4);
}

} // namespace torvane::viewport::test

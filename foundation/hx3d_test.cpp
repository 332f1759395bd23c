/*
 * Tests the HX3D math routines in double and float, both as exported C functions and as inline
 * copies. Hx binds one set of routine names to each variant, and RunRoutines drives them through a
 * fixed sequence, gathering the outputs as doubles. The twin tests compare those lists by
 * position, within a tolerance across precisions and bit for bit across paths. The other tests
 * call the C functions directly with hand-worked values to pin conventions such as row vectors,
 * left matrix first, aliasing and zero-length guards. No test changes shared state, so they can
 * run in any order.
 */
#include "foundation/hx3d.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/hx3d_inline.hpp"

namespace {

// The cosine of the rounded kPi / 2 is about 6e-17 and not 0, which is why quarter-turn results
// below are compared within 1e-15 or so and not for equality.
constexpr double kPi = std::numbers::pi;

// The routines the twin-agreement test calls, bound per precision and per path
// (exported C function or inline copy) so one test body runs on all four.
// clang-format off
#define HX3D_TEST_ROUTINES(X) \
    X(_Smooth_X01) X(_Lerp_X2) X(_Bezier) X(_BezierTan) X(_InvBezier) X(Vec2Normalize) \
    X(Vec2TransformCoord3x3) X(Vec2ConvertSpace3x3) X(Vec2CrossZ) X(Vec2Hermite) X(Vec3Normalize) \
    X(Vec3SetLength) X(Vec3NormalBetween) X(Vec3Cross) X(Vec3Distance) X(Vec3Hermite) \
    X(Vec3Bezier) X(Vec3BezierTan) X(Vec3MinMax) X(Vec3TransformCoord4x4) X(Vec3TransformNormal4x4) \
    X(Vec3ConvertSpace4x4) X(Vec4Normalize) X(Vec4Transform) X(Matrix2x2Rotation) X(Matrix2x2Inverse) \
    X(Matrix3x3SclRotPos2D) X(Matrix3x3Inverse) X(Matrix3x3RotationAxis) X(Matrix4x4SclRotPos3D) \
    X(Matrix4x4RotationAxis) X(Matrix4x4Multiply) X(Matrix4x4Inverse) X(Matrix4x4Determinant) \
    X(Matrix4x4PerspectiveRH) X(Matrix4x4InvPerspectiveLH) X(Tensor4D2Lerp)
// clang-format on

template <class R, bool Inline>
struct Hx;

// X(Vec3Cross) expands to a constant Vec3Cross holding the address of HX3DVec3Cross_f64. List
// entries with a leading underscore supply the one in names such as HX3D_Lerp_X2_f64.
#define HX3D_BIND_F64(n) static constexpr auto n = HX3D##n##_f64;
#define HX3D_BIND_F32(n) static constexpr auto n = HX3D##n##_f32;
// The suffixed names are needed here: auto can deduce a function pointer from a single function
// but not from an overload set.
#define HX3D_BIND_INLINE_F64(n) static constexpr auto n = hx3d::HX3D##n##_f64;
#define HX3D_BIND_INLINE_F32(n) static constexpr auto n = hx3d::HX3D##n##_f32;
// The suffix selects the record types, so it must agree with the suffix of the bound functions;
// otherwise the calls in RunRoutines do not compile.
#define HX3D_TYPES(S)                                                                              \
    using V2 = _ZK_VEC2D_##S;                                                                      \
    using V3 = _ZK_VEC3D_##S;                                                                      \
    using V4 = _ZK_VEC4D_##S;                                                                      \
    using M2 = _ZK_MAT2X2_##S;                                                                     \
    using M3 = _ZK_MAT3X3_##S;                                                                     \
    using M4 = _ZK_MAT4X4_##S;                                                                     \
    using T4 = _ZK_TENSOR4D2_##S;

// The four specialisations expand the same routine list, so they expose identical member names.
// The primary template is only declared, which makes any other combination a compile error.
template <>
struct Hx<double, false> {
    HX3D_TYPES(F64)
    HX3D_TEST_ROUTINES(HX3D_BIND_F64)
};
template <>
struct Hx<float, false> {
    HX3D_TYPES(F32)
    HX3D_TEST_ROUTINES(HX3D_BIND_F32)
};
// The inline variant uses the same record types as the C one, so both paths receive identical
// inputs and their outputs can be compared byte by byte.
template <>
struct Hx<double, true> {
    HX3D_TYPES(F64)
    HX3D_TEST_ROUTINES(HX3D_BIND_INLINE_F64)
};
template <>
struct Hx<float, true> {
    HX3D_TYPES(F32)
    HX3D_TEST_ROUTINES(HX3D_BIND_INLINE_F32)
};

// Appends every element of a record of R values to out.
template <class R, class Rec>
void Collect(std::vector<double>& out, const Rec& rec) {
    // Rejects a record that is not a whole number of R values, such as a three-float record (12
    // bytes) read as doubles. The copy below relies on records being packed R values with no
    // padding.
    static_assert(sizeof(Rec) % sizeof(R) == 0);
    R v[sizeof(Rec) / sizeof(R)];
    // Copying the bytes reads separate members x, y, z and the matrix arrays in the same way,
    // without accessing a record through an unrelated pointer type.
    std::memcpy(v, &rec, sizeof(Rec));
    // Float to double is exact and keeps the sign of zero, so two float results that differ still
    // differ after widening.
    for (R x : v) out.push_back(x);
}

// Runs a fixed sequence of routines on the 16 inputs and gathers every output.
template <class R, bool Inline>
std::vector<double> RunRoutines(const double (&d)[16]) {
    using H = Hx<R, Inline>;
    // Inputs are converted once, before any routine runs, so the C and inline float runs start
    // from the same values. It also makes the brace initialisers below valid, since narrowing a
    // double variable to float inside braces is an error.
    R in[16];
    for (int i = 0; i < 16; ++i) in[i] = static_cast<R>(d[i]);
    std::vector<double> out;
    // The records deliberately overlap in the 16 inputs: a2, a3 and a4 all start at in[0], and b3
    // starts at in[3] while b2 starts at in[2].
    typename H::V2 a2{in[0], in[1]}, b2{in[2], in[3]}, c2{in[4], in[5]}, d2{in[6], in[7]}, r2;
    typename H::V3 a3{in[0], in[1], in[2]}, b3{in[3], in[4], in[5]}, c3{in[6], in[7], in[8]},
        d3{in[9], in[10], in[11]}, r3, s3;
    typename H::V4 a4{in[0], in[1], in[2], in[3]}, r4;
    typename H::M2 m2;
    typename H::M3 m3, n3;
    typename H::M4 m4, n4, p4;
    typename H::T4 t4;
    // The tensor takes all 16 inputs as its corner values, the last four of which also serve as
    // its weights at the end.
    std::memcpy(t4.t, in, sizeof(t4.t));
    R det = 0;

    out.push_back(H::_Smooth_X01(in[12]));
    out.push_back(H::_Lerp_X2(in[0], in[1], in[12]));
    out.push_back(H::_Bezier(in[0], in[1], in[2], in[3], in[12]));
    out.push_back(H::_BezierTan(in[0], in[1], in[2], in[3], in[12]));
    // A rising curve from 0 to 1 through inner controls 0.3 and 0.7.
    out.push_back(H::_InvBezier(in[12], 0, R(0.3), R(0.7), 1, 30));
    // These routines return their out pointer, so the result can be collected in the same
    // expression. r2, r3 and r4 are scratch records that later calls overwrite, so each must be
    // collected at once.
    Collect<R>(out, *H::Vec2Normalize(&r2, &a2));
    out.push_back(H::Vec2CrossZ(&a2, &b2));
    Collect<R>(out, *H::Vec2Hermite(&r2, &a2, &b2, &c2, &d2, in[12]));
    // In the last input row a3 is (0, 0, 0), so the zero-length guard runs in all four variants; a
    // NaN from it would fail the precision comparison.
    Collect<R>(out, *H::Vec3Normalize(&r3, &a3));
    Collect<R>(out, *H::Vec3SetLength(&r3, &a3, in[13]));
    Collect<R>(out, *H::Vec3NormalBetween(&r3, &a3, &b3));
    Collect<R>(out, *H::Vec3Cross(&r3, &a3, &b3));
    out.push_back(H::Vec3Distance(&a3, &b3));
    Collect<R>(out, *H::Vec3Hermite(&r3, &a3, &b3, &c3, &d3, in[12]));
    Collect<R>(out, *H::Vec3Bezier(&r3, &a3, &b3, &c3, &d3, in[12]));
    Collect<R>(out, *H::Vec3BezierTan(&r3, &a3, &b3, &c3, &d3, in[12]));
    // This call writes two records, so both are collected separately afterwards.
    H::Vec3MinMax(&r3, &s3, &a3, &b3);
    Collect<R>(out, r3);
    Collect<R>(out, s3);
    Collect<R>(out, *H::Vec4Normalize(&r4, &a4));

    Collect<R>(out, *H::Matrix2x2Rotation(&m2, in[13]));
    // The inverse overwrites its own input, which covers aliasing in each variant. A rotation has
    // determinant cos² + sin², so det should be close to 1.
    Collect<R>(out, *H::Matrix2x2Inverse(&m2, &det, &m2));
    out.push_back(det);
    // The first scale is at least 1 and the second is 2, so the matrix stays invertible for each
    // input row. With in[14] = 1.25 the scale is 2.5625 and the determinant 5.125.
    H::Matrix3x3SclRotPos2D(&m3, 1 + in[14] * in[14], 2, in[13], in[0], in[1]);
    Collect<R>(out, m3);
    Collect<R>(out, *H::Vec2TransformCoord3x3(&r2, &b2, &m3));
    Collect<R>(out, *H::Matrix3x3Inverse(&n3, &det, &m3));
    out.push_back(det);
    // n3 must still hold the inverse of m3 here; the next call reuses it for a rotation, so these
    // lines cannot be swapped.
    Collect<R>(out, *H::Vec2ConvertSpace3x3(&r2, &b2, &m3, &n3));
    Collect<R>(out, *H::Matrix3x3RotationAxis(&n3, &b3, in[14]));
    Collect<R>(out, *H::Matrix4x4RotationAxis(&m4, &c3, in[15]));
    H::Matrix4x4SclRotPos3D(&n4, 1 + in[13] * in[13], 2, 3, in[13], in[14], in[15], in[0], in[1],
                            in[2]);
    Collect<R>(out, n4);
    // In place again: m4 becomes the axis rotation followed by n4. The rotation leaves the
    // determinant alone, so it is 6 · (1 + in[13]²), for example 7.5 when in[13] is 0.5, and the
    // inverse below is well defined.
    Collect<R>(out, *H::Matrix4x4Multiply(&m4, &m4, &n4));
    out.push_back(H::Matrix4x4Determinant(&m4));
    Collect<R>(out, *H::Matrix4x4Inverse(&p4, &det, &m4));
    out.push_back(det);
    Collect<R>(out, *H::Vec3TransformCoord4x4(&r3, &b3, &m4));
    Collect<R>(out, *H::Vec3TransformNormal4x4(&r3, &b3, &m4));
    // Uses m4 and its inverse p4 together, so it has to come before p4 is overwritten with the
    // projection.
    Collect<R>(out, *H::Vec3ConvertSpace4x4(&r3, &b3, &m4, &p4));
    // Neither size is 0 for any input row: 2 + in[13] goes from -0.5 in the fifth row to 5 in the
    // third, and 1 + in[14]² is at least 1. A new input row should keep in[13] away from -2.
    Collect<R>(out, *H::Matrix4x4PerspectiveRH(&p4, 2 + in[13], 1 + in[14] * in[14], 1, 100));
    Collect<R>(out, *H::Vec4Transform(&r4, &a4, &p4));
    Collect<R>(out, *H::Matrix4x4InvPerspectiveLH(&p4, 2, 1, R(0.5), 50));
    out.push_back(H::Tensor4D2Lerp(&t4, in[12], in[13], in[14], in[15]));
    return out;
}

// Inputs exactly representable in single precision; in[12] is a curve
// parameter in [0, 1], in[13..15] angles.
const double kTwinInputs[][16] = {
    {1, 2, 3, -4, 0.5, 6, -7, 8, 9, 10, -11, 12, 0.25, 0.5, 1.25, -2},
    {-0.75, 0.125, 5, 3, -2, 1, 0.5, -0.25, 4, 7, 2, -3, 0.875, -1, 2.5, 0.75},
    {3, 0, 4, 1, 1, 1, -1, 2, -2, 0.5, 0.5, 0.5, 0, 3, -0.5, 1},
    {10, -20, 30, -40, 50, -60, 70, -80, 90, 1, 2, 3, 1, 0.125, 0.25, 0.375},
    {0.001, 0.002, -0.003, 4, 5, -6, 0.25, 0.75, -1.5, 2.25, -8, 16, 0.6, -2.5, 1.5, -0.25},
    {0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0.5, 0, 0, 0},
};

TEST(Hx3dTwins, SinglePrecisionAgreesWithDouble) {
    for (const auto& in : kTwinInputs) {
        const std::vector<double> d = RunRoutines<double, false>(in);
        const std::vector<double> f = RunRoutines<float, false>(in);
        // The loop indexes both lists with one counter, so a length mismatch has to stop the test
        // here.
        ASSERT_EQ(d.size(), f.size());
        for (size_t i = 0; i < d.size(); ++i) {
            // The tolerance is relative for results above 1 in magnitude and absolute below: an
            // expected 5 allows 0.001, an expected 0.001 still allows 0.0002. A NaN on either side
            // fails, because its difference compares false.
            EXPECT_NEAR(f[i], d[i], 2e-4 * std::max(1.0, std::fabs(d[i])))
                << "output " << i << " of input row " << (&in - kTwinInputs);
        }
    }
}

TEST(Hx3dTwins, InlineCopiesMatchTheCFunctionsBitForBit) {
    for (const auto& in : kTwinInputs) {
        // The four runs share one body, so any difference between a C list and its inline list
        // comes from the routines and how they were compiled, for example one side fusing a
        // multiply and an add.
        const std::vector<double> c64 = RunRoutines<double, false>(in);
        const std::vector<double> i64 = RunRoutines<double, true>(in);
        const std::vector<double> c32 = RunRoutines<float, false>(in);
        const std::vector<double> i32 = RunRoutines<float, true>(in);
        ASSERT_EQ(c64.size(), i64.size());
        // Comparing bytes is stricter than comparing values: +0 and -0 count as different. It also
        // lets identical NaNs match, which == would not.
        EXPECT_EQ(std::memcmp(c64.data(), i64.data(), c64.size() * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(c32.data(), i32.data(), c32.size() * sizeof(double)), 0);
    }
}

// ---- Scalars ----

TEST(Hx3dScalars, VersionAndNaNBits) {
    EXPECT_EQ(HX3D_Version(), int64_t{140003040030});
    const double n64 = HX3DNaN_f64();
    const float n32 = HX3DNaN_f32();
    uint64_t b64;
    uint32_t b32;
    // NaN compares unequal even to itself, so the test looks at the bits. All bits set is a NaN
    // with the sign bit on, in both widths.
    std::memcpy(&b64, &n64, 8);
    std::memcpy(&b32, &n32, 4);
    EXPECT_EQ(b64, ~uint64_t{0});
    EXPECT_EQ(b32, ~uint32_t{0});
}

TEST(Hx3dScalars, SmoothX01AndLerpX2) {
    // The expected values follow two parabolas, 2x² up to 0.5 and 1 - 2(1 - x)² above it. At 0.25
    // that is 0.125, whereas the cubic 3x² - 2x³ would give 0.15625.
    struct Case {
        double x, want;
    } cases[] = {{0, 0}, {0.25, 0.125}, {0.5, 0.5}, {0.75, 0.875}, {1, 1}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(HX3D_Smooth_X01_f64(c.x), c.want) << c.x;
        EXPECT_FLOAT_EQ(HX3D_Smooth_X01_f32(float(c.x)), float(c.want)) << c.x;
        // Lerp_X2 eases the weight before mixing: x = 0.25 gives 10 + 10 · 0.125 = 11.25, where
        // the plain Lerp checked after the loop would use 0.25 itself.
        EXPECT_DOUBLE_EQ(HX3D_Lerp_X2_f64(10, 20, c.x), 10 + 10 * c.want);
    }
    EXPECT_DOUBLE_EQ(HX3D_Lerp_f64(2, 6, 0.25), 3);
}

TEST(Hx3dScalars, IsInRangeAcceptsReversedBounds) {
    // Both bounds are inclusive and may come in either order. Equal bounds accept exactly one
    // value, NaN is outside, and -0.0 counts as 0.
    struct Case {
        double x, a, b;
        int32_t want;
    } cases[] = {
        {5, 10, 0, 1},    {5, 0, 10, 1}, {10, 0, 10, 1},    {0, 10, 0, 1},   {-1, 10, 0, 0},
        {10.5, 0, 10, 0}, {3, 3, 3, 1},  {3.0001, 3, 3, 0}, {NAN, 0, 10, 0}, {-0.0, 0, 10, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HX3D_IsInRange_f64(c.x, c.a, c.b), c.want) << c.x << " " << c.a << " " << c.b;
        EXPECT_EQ(HX3D_IsInRange_f32(float(c.x), float(c.a), float(c.b)), c.want) << c.x;
    }
}

TEST(Hx3dScalars, MinMaxTiesOnSignedZeroReturnTheSecondArgument) {
    // Scalar forms: a < b ? a : b and a > b ? a : b.
    EXPECT_TRUE(std::signbit(HX3D_Min_f64(0.0, -0.0)));
    // The two zeros compare equal, so -0.0 > 0.0 is false and b is returned. Ordinary equality
    // cannot tell the zeros apart, hence signbit.
    EXPECT_FALSE(std::signbit(HX3D_Max_f64(-0.0, 0.0)));
    EXPECT_EQ(HX3D_Min_f32(1, 2), 1);
    EXPECT_EQ(HX3D_Max_f32(1, 2), 2);
    // Vector forms: every component a tie between +0 and -0.
    const _ZK_VEC3D_F64 pz{0.0, 0.0, 0.0}, nz{-0.0, -0.0, -0.0};
    _ZK_VEC3D_F64 r;
    HX3DVec3Min_f64(&r, &pz, &nz);
    EXPECT_TRUE(std::signbit(r.x) && std::signbit(r.y) && std::signbit(r.z));
    HX3DVec3Max_f64(&r, &nz, &pz);
    EXPECT_FALSE(std::signbit(r.x) || std::signbit(r.y) || std::signbit(r.z));
    // The same Min with its operands swapped now gives +0, which shows that position decides the
    // tie and not the sign.
    HX3DVec3Min_f64(&r, &nz, &pz);
    EXPECT_FALSE(std::signbit(r.x));
    const _ZK_VEC4D_F32 pz4{0.f, 0.f, 0.f, 0.f}, nz4{-0.f, -0.f, -0.f, -0.f};
    _ZK_VEC4D_F32 r4;
    HX3DVec4Max_f32(&r4, &pz4, &nz4);
    EXPECT_TRUE(std::signbit(r4.w));
    // Mixed components, and MinMax / MaxMin in place.
    _ZK_VEC2D_F64 a{1, 5}, b{3, -2};
    HX3DVec2Min_f64(&a, &a, &b); // out aliases a
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(a.y, -2);
    _ZK_VEC3D_F64 lo{4, -1, 7}, hi{2, 3, 7};
    // Both records are input and output, so each pair must be read before either is written.
    // Storing lo.x = 2 first and then reading it back would make hi.x 2 instead of 4.
    HX3DVec3MinMax_f64(&lo, &hi, &lo, &hi);
    EXPECT_EQ(lo.x, 2);
    EXPECT_EQ(hi.x, 4);
    EXPECT_EQ(lo.y, -1);
    EXPECT_EQ(hi.y, 3);
    _ZK_VEC3D_F64 mx, mn, p{4, -1, 7}, q{2, 3, 7};
    // MaxMin takes the maximum's record first, the reverse of MinMax, and returns that first
    // pointer.
    EXPECT_EQ(HX3DVec3MaxMin_f64(&mx, &mn, &p, &q), &mx);
    EXPECT_EQ(mx.x, 4);
    EXPECT_EQ(mn.x, 2);
    EXPECT_EQ(mx.y, 3);
    EXPECT_EQ(mn.y, -1);
}

// ---- Curves ----

TEST(Hx3dCurves, BezierEndsAndTangents) {
    const double p0 = 1, p1 = 4, p2 = -2, p3 = 5;
    EXPECT_DOUBLE_EQ(HX3D_Bezier_f64(p0, p1, p2, p3, 0), p0);
    EXPECT_DOUBLE_EQ(HX3D_Bezier_f64(p0, p1, p2, p3, 1), p3);
    // One third of the derivative: p1 - p0 at the start, p3 - p2 at the end.
    EXPECT_DOUBLE_EQ(HX3D_BezierTan_f64(p0, p1, p2, p3, 0), p1 - p0);
    EXPECT_DOUBLE_EQ(HX3D_BezierTan_f64(p0, p1, p2, p3, 1), p3 - p2);
    // Matches a central difference of the curve.
    const double t = 0.3, h = 1e-6;
    // The factor 3 turns BezierTan into the full derivative. With h = 1e-6 the truncation error is
    // around 1e-12 times the third derivative and rounding adds about 1e-10, both well inside the
    // tolerance.
    EXPECT_NEAR(HX3D_BezierTan_f64(p0, p1, p2, p3, t) * 3,
                (HX3D_Bezier_f64(p0, p1, p2, p3, t + h) - HX3D_Bezier_f64(p0, p1, p2, p3, t - h)) /
                    (2 * h),
                1e-6);
    // The vector form is the scalar form per component.
    const _ZK_VEC2D_F64 a{p0, 0}, b{p1, 1}, c{p2, 2}, d{p3, 3};
    _ZK_VEC2D_F64 r;
    HX3DVec2Bezier_f64(&r, &a, &b, &c, &d, t);
    // Exact equality is intended: the vector routine must do the same arithmetic in the same order
    // as the scalar one.
    EXPECT_EQ(r.x, HX3D_Bezier_f64(p0, p1, p2, p3, t));
    EXPECT_DOUBLE_EQ(r.y, 3 * t); // evenly spaced controls: a straight line
}

TEST(Hx3dCurves, InvBezierRoundTrip) {
    struct Curve {
        double p0, p1, p2, p3;
    } curves[] = {{0, 0.3, 0.7, 1}, {0, 0, 1, 1}, {-2, 1, 2, 10}, {0, 0.9, 0.95, 1}};
    for (const Curve& c : curves) {
        // The first argument is a value on the curve and the result is its parameter. The end
        // values must give exactly 0 and 1, with no residue from the iteration.
        EXPECT_EQ(HX3D_InvBezier_f64(c.p0, c.p0, c.p1, c.p2, c.p3, 20), 0);
        EXPECT_EQ(HX3D_InvBezier_f64(c.p3, c.p0, c.p1, c.p2, c.p3, 20), 1);
        // The curves rise throughout, so each value has one parameter. The second curve is flat at
        // both ends, where a small error in x becomes a larger one in t; 0.01 and 0.99 probe that.
        for (double t : {0.01, 0.2, 0.5, 0.77, 0.99}) {
            const double x = HX3D_Bezier_f64(c.p0, c.p1, c.p2, c.p3, t);
            EXPECT_NEAR(HX3D_InvBezier_f64(x, c.p0, c.p1, c.p2, c.p3, 40), t, 1e-9)
                << c.p0 << " " << c.p1 << " " << c.p2 << " " << c.p3 << " t=" << t;
            // The point is evaluated in float as well, so the round trip includes single-precision
            // error on both legs. Twenty halvings alone narrow t to about 1e-6, leaving most of
            // the 1e-4 for rounding.
            const float xf =
                HX3D_Bezier_f32(float(c.p0), float(c.p1), float(c.p2), float(c.p3), float(t));
            EXPECT_NEAR(
                HX3D_InvBezier_f32(xf, float(c.p0), float(c.p1), float(c.p2), float(c.p3), 20), t,
                1e-4);
        }
    }
    // A single bisection step lands on 0.25 or 0.75 before the secant step.
    const double x = HX3D_Bezier_f64(0, 0.3, 0.7, 1, 0.6);
    EXPECT_NEAR(HX3D_InvBezier_f64(x, 0, 0.3, 0.7, 1, 1), 0.6, 0.05);
}

TEST(Hx3dCurves, HermiteMeetsItsEndPointsAndTangents) {
    const _ZK_VEC3D_F64 p0{1, 2, 3}, t0{1, 0, 0}, p1{4, -1, 0}, t1{0, 2, 0};
    _ZK_VEC3D_F64 r;
    // Each tangent follows its own point in the argument list. At s = 0 and s = 1 the weights are
    // exactly 0 or 1, so the end points are compared for equality.
    HX3DVec3Hermite_f64(&r, &p0, &t0, &p1, &t1, 0);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.z, 3);
    HX3DVec3Hermite_f64(&r, &p0, &t0, &p1, &t1, 1);
    EXPECT_EQ(r.x, 4);
    EXPECT_EQ(r.y, -1);
    EXPECT_EQ(r.z, 0);
    // Derivative at s = 0 is t0.
    const double h = 1e-7;
    _ZK_VEC3D_F64 q;
    // The one-sided difference is off by about h times half the second derivative. In x that
    // derivative is 14 here, giving about 7e-7, below the 1e-5 allowed.
    HX3DVec3Hermite_f64(&q, &p0, &t0, &p1, &t1, h);
    HX3DVec3Hermite_f64(&r, &p0, &t0, &p1, &t1, 0);
    EXPECT_NEAR((q.x - r.x) / h, 1, 1e-5);
    EXPECT_NEAR((q.y - r.y) / h, 0, 1e-5);
}

// ---- Vectors ----

TEST(Hx3dVectors, NormalizeGuardsZeroLength) {
    _ZK_VEC3D_F64 v{3, 0, 4}, r;
    HX3DVec3Normalize_f64(&r, &v);
    EXPECT_NEAR(r.x, 0.6, 1e-15);
    EXPECT_EQ(r.y, 0);
    EXPECT_NEAR(r.z, 0.8, 1e-15);
    const _ZK_VEC3D_F64 z3{0, 0, 0};
    HX3DVec3Normalize_f64(&r, &z3);
    EXPECT_TRUE(r.x == 0 && r.y == 0 && r.z == 0);
    const _ZK_VEC2D_F32 z2{0, 0};
    _ZK_VEC2D_F32 r2;
    HX3DVec2Normalize_f32(&r2, &z2);
    EXPECT_TRUE(r2.x == 0 && r2.y == 0);
    const _ZK_VEC4D_F64 z4{0, 0, 0, 0};
    _ZK_VEC4D_F64 r4;
    // A zero vector has no direction to stretch, so asking for length 5 still returns zero.
    HX3DVec4SetLength_f64(&r4, &z4, 5);
    EXPECT_TRUE(r4.x == 0 && r4.w == 0);
    // Coincident points have no direction between them; the test only requires that the result is
    // not NaN.
    HX3DVec3NormalBetween_f64(&r, &z3, &z3);
    EXPECT_FALSE(std::isnan(r.x));
    // In place, and SetLength / NormalBetween on ordinary input.
    HX3DVec3Normalize_f64(&v, &v);
    EXPECT_NEAR(HX3DVec3Length_f64(&v), 1, 1e-15);
    const _ZK_VEC3D_F64 a{1, 1, 1}, b{1, 4, 5};
    HX3DVec3NormalBetween_f64(&r, &a, &b);
    EXPECT_NEAR(r.y, 0.6, 1e-15);
    EXPECT_NEAR(r.z, 0.8, 1e-15);
    // Asking for twice the current length doubles each component of b, so z goes from 5 to 10
    // within rounding.
    HX3DVec3SetLength_f64(&r, &b, 2 * HX3DVec3Length_f64(&b));
    EXPECT_NEAR(r.z, 10, 1e-14);
    EXPECT_DOUBLE_EQ(HX3DVec3Distance_f64(&a, &b), 5);
    EXPECT_DOUBLE_EQ(HX3DVec3DistanceSqr_f64(&a, &b), 25);
}

TEST(Hx3dVectors, CrossProductsAndElementWiseOperations) {
    const _ZK_VEC3D_F64 x{1, 0, 0}, y{0, 1, 0};
    _ZK_VEC3D_F64 r, a{1, 2, 3};
    HX3DVec3Cross_f64(&r, &x, &y);
    EXPECT_EQ(r.z, 1);
    // In place: a = a × y must use the old a throughout.
    HX3DVec3Cross_f64(&a, &a, &y);
    // With the old a = (1, 2, 3) the result is (-3, 0, 1). Had x been overwritten before z was
    // computed, z would come out as -3 · 1 = -3.
    EXPECT_EQ(a.x, -3);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.z, 1);
    const _ZK_VEC2D_F64 u{2, 1}, v{1, 3};
    // The z component is 2 · 3 - 1 · 1 = 5; Vec2Cross returns the same number inside a 3D record
    // whose x and y are 0.
    EXPECT_EQ(HX3DVec2CrossZ_f64(&u, &v), 5);
    HX3DVec2Cross_f64(&r, &u, &v);
    EXPECT_TRUE(r.x == 0 && r.y == 0 && r.z == 5);
    _ZK_VEC4D_F64 p{1, 2, 3, 4}, d{1, -1, 2, -2}, q;
    // The step is p + 0.5 · d. The inputs are small binary fractions, so the results are exact and
    // == is justified.
    HX3DVec4MoveDir_f64(&q, &p, &d, 0.5);
    EXPECT_TRUE(q.x == 1.5 && q.y == 1.5 && q.z == 4 && q.w == 3);
    HX3DVec4Avrage_f64(&q, &p, &d);
    EXPECT_TRUE(q.x == 1 && q.y == 0.5 && q.z == 2.5 && q.w == 1);
    HX3DVec4ScaleXYZW_f64(&q, &p, 1, 2, 3, 4);
    // Scaling p by its own components gives (1, 4, 9, 16), and the dot product with d is -17.
    EXPECT_EQ(HX3DVec4Dot_f64(&q, &d), 1 - 4 + 18 - 32);
    HX3DVec4MoveXYZW_f64(&q, &p, 1, 2, 3, 4);
    EXPECT_EQ(q.w, 8);
    HX3DVec4Lerp_f64(&q, &p, &d, 0.25);
    EXPECT_EQ(q.w, 2.5);
}

// ---- Transforms ----

TEST(Hx3dTransforms, DividedTransformsGiveNaNWhenWIsZero) {
    _ZK_MAT4X4_F64 m;
    HX3DMatrix4x4Identity_f64(&m);
    m.m[3][3] = 0; // last column all zero
    const _ZK_VEC3D_F64 v{1, 2, 3};
    _ZK_VEC3D_F64 r;
    HX3DVec3TransformCoord4x4_f64(&r, &v, &m);
    EXPECT_TRUE(std::isnan(r.x) && std::isnan(r.y) && std::isnan(r.z));
    uint64_t bits;
    std::memcpy(&bits, &r.y, 8);
    // Plain division of a nonzero component by w = 0 would give infinity. The routine must instead
    // write the same all-ones NaN that HX3DNaN_f64 returns.
    EXPECT_EQ(bits, ~uint64_t{0});
    _ZK_MAT3X3_F32 m3;
    HX3DMatrix3x3Identity_f32(&m3);
    m3.m[2][2] = 0;
    const _ZK_VEC2D_F32 v2{1, 2};
    _ZK_VEC2D_F32 r2;
    HX3DVec2TransformCoord3x3_f32(&r2, &v2, &m3);
    EXPECT_TRUE(std::isnan(r2.x) && std::isnan(r2.y));
    // An ordinary w divides, and in place.
    HX3DMatrix4x4Scaling_f64(&m, 2, 4, 6, 2);
    m.m[3][0] = 10;
    _ZK_VEC3D_F64 w{1, 1, 1};
    // The undivided result is (2 + 10, 4, 6) with w = 2, so dividing gives (6, 2, 3). The
    // translation is divided along with the rest.
    HX3DVec3TransformCoord4x4_f64(&w, &w, &m);
    EXPECT_TRUE(w.x == 6 && w.y == 2 && w.z == 3);
}

TEST(Hx3dTransforms, PointsGetTheTranslationDirectionsDoNot) {
    _ZK_MAT4X4_F64 m;
    // The arguments are scales, angles, then position. The point (1, 0, 0) is scaled to (2, 0, 0),
    // turned to (0, 2, 0) and moved to (10, 22, 30); as a direction it stops at (0, 2, 0).
    HX3DMatrix4x4SclRotPos3D_f64(&m, 2, 2, 2, 0, 0, kPi / 2, 10, 20, 30);
    const _ZK_VEC3D_F64 v{1, 0, 0};
    _ZK_VEC3D_F64 p, d;
    _ZK_VEC4D_F64 h;
    HX3DVec3TransformCoord4x4_f64(&p, &v, &m);
    HX3DVec3TransformNormal4x4_f64(&d, &v, &m);
    HX3DVec3Transform4x4_f64(&h, &v, &m);
    EXPECT_NEAR(p.x, 10, 1e-14);
    EXPECT_NEAR(p.y, 22, 1e-14);
    EXPECT_NEAR(p.z, 30, 1e-14);
    EXPECT_NEAR(d.x, 0, 1e-15);
    EXPECT_NEAR(d.y, 2, 1e-15);
    EXPECT_EQ(h.w, 1);
    // The 2D forms: scale, then rotate, then translate.
    _ZK_MAT3X3_F64 m3;
    // Following the point (1, 0): scaled to (3, 0), turned to (0, 3), then moved by (5, 6) to (5,
    // 9). Another order would give a different point.
    HX3DMatrix3x3SclRotPos2D_f64(&m3, 3, 1, kPi / 2, 5, 6);
    const _ZK_VEC2D_F64 v2{1, 0};
    _ZK_VEC2D_F64 p2, d2;
    HX3DVec2TransformCoord3x3_f64(&p2, &v2, &m3);
    HX3DVec2TransformNormal3x3_f64(&d2, &v2, &m3);
    EXPECT_NEAR(p2.x, 5, 1e-15);
    EXPECT_NEAR(p2.y, 9, 1e-15);
    EXPECT_NEAR(d2.x, 0, 1e-15);
    EXPECT_NEAR(d2.y, 3, 1e-15);
    // ConvertSpace into a space and back is the identity.
    _ZK_MAT3X3_F64 inv;
    // The determinant is optional, and nullptr skips it. The matrix and its inverse are then both
    // passed to ConvertSpace, which applies the first and then the second.
    HX3DMatrix3x3Inverse_f64(&inv, nullptr, &m3);
    HX3DVec2ConvertSpace3x3_f64(&p2, &v2, &m3, &inv);
    EXPECT_NEAR(p2.x, 1, 1e-15);
    EXPECT_NEAR(p2.y, 0, 1e-15);
}

// ---- Matrices ----

// Maps a row vector through a 4×4 matrix as a direction.
_ZK_VEC3D_F64 Dir(const _ZK_MAT4X4_F64& m, double x, double y, double z) {
    const _ZK_VEC3D_F64 v{x, y, z};
    _ZK_VEC3D_F64 r;
    HX3DVec3TransformNormal4x4_f64(&r, &v, &m);
    return r;
}

void ExpectVecNear(const _ZK_VEC3D_F64& v, double x, double y, double z, const char* what) {
    EXPECT_NEAR(v.x, x, 1e-15) << what;
    EXPECT_NEAR(v.y, y, 1e-15) << what;
    EXPECT_NEAR(v.z, z, 1e-15) << what;
}

template <class M>
void ExpectMatNear(const M& a, const M& b, double tol, const char* what) {
    // The size comes from the number of rows, so one template serves the 2×2, 3×3 and 4×4 records.
    // A tolerance of 0 demands equal values but still lets +0 match -0.
    constexpr int n = sizeof(a.m) / sizeof(a.m[0]);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << what << " [" << i << "][" << j << "]";
}

TEST(Hx3dMatrices, SingleAxisRotationsTurnCounterClockwise) {
    _ZK_MAT4X4_F64 m;
    // Each turns the next axis into the one after it: x→y, y→z, z→x.
    HX3DMatrix4x4RotationZ_f64(&m, kPi / 2);
    // With row vectors the image of the x axis is row 0 of the matrix, so this also checks which
    // triangle holds the positive sine.
    ExpectVecNear(Dir(m, 1, 0, 0), 0, 1, 0, "Z");
    HX3DMatrix4x4RotationX_f64(&m, kPi / 2);
    ExpectVecNear(Dir(m, 0, 1, 0), 0, 0, 1, "X");
    HX3DMatrix4x4RotationY_f64(&m, kPi / 2);
    ExpectVecNear(Dir(m, 0, 0, 1), 1, 0, 0, "Y");
    // The axis itself stays.
    HX3DMatrix4x4RotationY_f64(&m, 0.7);
    ExpectVecNear(Dir(m, 0, 1, 0), 0, 1, 0, "Y axis");
    _ZK_MAT2X2_F64 m2;
    HX3DMatrix2x2Rotation_f64(&m2, kPi / 2);
    const _ZK_VEC2D_F64 x2{1, 0};
    _ZK_VEC2D_F64 r2;
    HX3DVec2Transform2x2_f64(&r2, &x2, &m2);
    EXPECT_NEAR(r2.x, 0, 1e-15);
    EXPECT_NEAR(r2.y, 1, 1e-15);
}

TEST(Hx3dMatrices, RotationAxisIsTheTransposedConvention) {
    struct Case {
        _ZK_VEC3D_F64 axis;
        _ZK_MAT4X4_F64* (*single)(_ZK_MAT4X4_F64*, double);
    } cases[] = {
        {{0, 0, 1}, HX3DMatrix4x4RotationZ_f64},
        {{0, 0, 5}, HX3DMatrix4x4RotationZ_f64}, // the axis is normalised
        {{1, 0, 0}, HX3DMatrix4x4RotationX_f64},
        {{0, -2, 0}, nullptr}, // -y: RotationY(+a)
    };
    for (const Case& c : cases) {
        for (double a : {kPi / 2, 0.3, -1.1}) {
            _ZK_MAT4X4_F64 axis, want;
            HX3DMatrix4x4RotationAxis_f64(&axis, &c.axis, a);
            // About a positive axis RotationAxis(a) equals the single-axis rotation by -a. The -y
            // case reverses the sense once more, so it is compared with RotationY(+a); the null
            // pointer marks it.
            if (c.single)
                c.single(&want, -a);
            else
                HX3DMatrix4x4RotationY_f64(&want, a);
            ExpectMatNear(axis, want, 1e-15, "RotationAxis");
            _ZK_MAT3X3_F64 axis3, want3;
            HX3DMatrix3x3RotationAxis_f64(&axis3, &c.axis, a);
            // Reduces the expected 4×4 rotation to its upper-left block, so both sizes of
            // RotationAxis are held to the same reference.
            HX3DMatrix4x4_To_Matrix3x3_f64(&want3, &want);
            ExpectMatNear(axis3, want3, 1e-15, "RotationAxis 3x3");
        }
    }
    _ZK_MAT4X4_F64 m;
    const _ZK_VEC3D_F64 z{0, 0, 1};
    HX3DMatrix4x4RotationAxis_f64(&m, &z, kPi / 2);
    ExpectVecNear(Dir(m, 1, 0, 0), 0, -1, 0, "axis z");
}

TEST(Hx3dMatrices, RotationXYZIsTheProductXYZ) {
    const double ax = 0.3, ay = -1.2, az = 2.1;
    _ZK_MAT4X4_F64 rx, ry, rz, prod, xyz;
    HX3DMatrix4x4RotationX_f64(&rx, ax);
    HX3DMatrix4x4RotationY_f64(&ry, ay);
    HX3DMatrix4x4RotationZ_f64(&rz, az);
    // The product is built as (X · Y) · Z, writing the second step over its own left operand. The
    // comparison below has tolerance 0, so regrouping the factors could fail by a rounding step.
    HX3DMatrix4x4Multiply_f64(&prod, &rx, &ry);
    HX3DMatrix4x4Multiply_f64(&prod, &prod, &rz);
    HX3DMatrix4x4RotationXYZ_f64(&xyz, ax, ay, az);
    ExpectMatNear(xyz, prod, 0, "RotationXYZ");
    // Applied to a vector, x acts first: rotating y by x(π/2) gives z, which
    // y(π/2) turns into x, which z(π/2) turns into y.
    HX3DMatrix4x4RotationXYZ_f64(&xyz, kPi / 2, kPi / 2, kPi / 2);
    ExpectVecNear(Dir(xyz, 0, 1, 0), 0, 1, 0, "xyz");
    // The x turn leaves x alone, the y turn takes it to -z, and the z turn leaves that in place.
    ExpectVecNear(Dir(xyz, 1, 0, 0), 0, 0, -1, "xyz x");
    // SclRotPos3D scales the rows of the same rotation.
    _ZK_MAT4X4_F64 srp;
    HX3DMatrix4x4SclRotPos3D_f64(&srp, 2, 3, 4, ax, ay, az, 7, 8, 9);
    HX3DMatrix4x4RotationXYZ_f64(&xyz, ax, ay, az);
    for (int j = 0; j < 3; ++j) {
        // With row vectors, scaling before rotating multiplies whole rows. Scaling after rotating
        // would multiply columns instead.
        EXPECT_EQ(srp.m[0][j], 2 * xyz.m[0][j]);
        EXPECT_EQ(srp.m[1][j], 3 * xyz.m[1][j]);
        EXPECT_EQ(srp.m[2][j], 4 * xyz.m[2][j]);
    }
    EXPECT_TRUE(srp.m[3][0] == 7 && srp.m[3][1] == 8 && srp.m[3][2] == 9 && srp.m[3][3] == 1);
    EXPECT_TRUE(srp.m[0][3] == 0 && srp.m[1][3] == 0 && srp.m[2][3] == 0);
}

TEST(Hx3dMatrices, MultiplyAppliesTheLeftMatrixFirst) {
    _ZK_MAT4X4_F64 t, r, tr, rt;
    HX3DMatrix4x4Translation_f64(&t, 1, 0, 0);
    HX3DMatrix4x4RotationZ_f64(&r, kPi / 2);
    HX3DMatrix4x4Multiply_f64(&tr, &t, &r);
    HX3DMatrix4x4Multiply_f64(&rt, &r, &t);
    const _ZK_VEC3D_F64 p{1, 0, 0};
    _ZK_VEC3D_F64 q;
    HX3DVec3TransformCoord4x4_f64(&q, &p, &tr); // move to (2, 0, 0), then turn
    ExpectVecNear(q, 0, 2, 0, "T*R");
    HX3DVec3TransformCoord4x4_f64(&q, &p, &rt); // turn to (0, 1, 0), then move
    ExpectVecNear(q, 1, 1, 0, "R*T");
    // In place on either operand.
    _ZK_MAT4X4_F64 a = t;
    // Each output element needs a full row of one operand and a full column of the other, so
    // writing straight into a would corrupt later elements. Both aliasing cases must match the
    // separate output exactly.
    HX3DMatrix4x4Multiply_f64(&a, &a, &r);
    ExpectMatNear(a, tr, 0, "out = A");
    a = r;
    HX3DMatrix4x4Multiply_f64(&a, &t, &a);
    ExpectMatNear(a, tr, 0, "out = B");
    // 2×2 and 3×3 products in the same order.
    _ZK_MAT3X3_F64 t3, r3, tr3;
    HX3DMatrix3x3Translation_f64(&t3, 1, 0);
    _ZK_MAT2X2_F64 r2;
    HX3DMatrix2x2Rotation_f64(&r2, kPi / 2);
    HX3DMatrix2x2_To_Matrix3x3_f64(&r3, &r2, 0, 0);
    HX3DMatrix3x3Multiply_f64(&tr3, &t3, &r3);
    const _ZK_VEC2D_F64 p2{1, 0};
    _ZK_VEC2D_F64 q2;
    HX3DVec2TransformCoord3x3_f64(&q2, &p2, &tr3);
    EXPECT_NEAR(q2.x, 0, 1e-15);
    EXPECT_NEAR(q2.y, 2, 1e-15);
    _ZK_MAT2X2_F64 s2, rr2;
    HX3DMatrix2x2Scaling_f64(&s2, 2, 3);
    // The quarter turn is [[0, 1], [-1, 0]], so scaling first by (2, 3) gives [[0, 2], [-3, 0]].
    // The reverse order would give 3 and -2.
    HX3DMatrix2x2Multiply_f64(&rr2, &s2, &r2);
    EXPECT_NEAR(rr2.m[0][1], 2, 1e-15);
    EXPECT_NEAR(rr2.m[1][0], -3, 1e-15);
}

TEST(Hx3dMatrices, InverseAndDeterminant) {
    _ZK_MAT4X4_F64 m, inv, prod, id;
    // Values are given row by row. Expanding along the first row gives 2 · (-6) - 1 · (-66) - 3 ·
    // 54 = -108; its third entry is 0 and adds nothing.
    HX3DMatrix4x4SetVal_f64(&m, 2, 1, 0, 3, 0, -1, 4, 1, 5, 0, 1, 0, 1, 2, 3, 4);
    // det by expansion along row 0, worked out separately: -108.
    EXPECT_DOUBLE_EQ(HX3DMatrix4x4Determinant_f64(&m), -108);
    double det = 0;
    HX3DMatrix4x4Inverse_f64(&inv, &det, &m);
    // Compared without tolerance: the determinant reported by Inverse must be the very number
    // Determinant returns, so callers can use either.
    EXPECT_EQ(det, HX3DMatrix4x4Determinant_f64(&m));
    HX3DMatrix4x4Multiply_f64(&prod, &m, &inv);
    HX3DMatrix4x4Identity_f64(&id);
    ExpectMatNear(prod, id, 1e-15, "M * inverse");
    HX3DMatrix4x4Multiply_f64(&prod, &inv, &m);
    ExpectMatNear(prod, id, 1e-15, "inverse * M");
    // ByInvDet with 1/det gives exactly the same; Inverse works in place.
    _ZK_MAT4X4_F64 by;
    HX3DMatrix4x4Inverse_ByInvDet_f64(&by, &m, 1 / det);
    ExpectMatNear(by, inv, 0, "ByInvDet");
    // In place and without a determinant, the result must still be identical, so the source cannot
    // be overwritten while cofactors are being read.
    HX3DMatrix4x4Inverse_f64(&m, nullptr, &m);
    ExpectMatNear(m, inv, 0, "in place");

    _ZK_MAT3X3_F64 m3, inv3, prod3, id3;
    HX3DMatrix3x3SetVal_f64(&m3, 2, -1, 0, 1, 3, 2, 0, 1, 4);
    EXPECT_DOUBLE_EQ(HX3DMatrix3x3Determinant_f64(&m3), 2 * 10 + 1 * 4);
    HX3DMatrix3x3Inverse_f64(&inv3, &det, &m3);
    EXPECT_EQ(det, 24);
    HX3DMatrix3x3Multiply_f64(&prod3, &m3, &inv3);
    HX3DMatrix3x3Identity_f64(&id3);
    ExpectMatNear(prod3, id3, 1e-15, "3x3");

    _ZK_MAT2X2_F32 m2, inv2;
    HX3DMatrix2x2SetVal_f32(&m2, 4, 7, 2, 6);
    float det2 = 0;
    // The determinant is 4 · 6 - 7 · 2 = 10 and the inverse is [[6, -7], [-2, 4]] / 10. The
    // diagonal swaps and the off-diagonal elements change sign without swapping.
    HX3DMatrix2x2Inverse_f32(&inv2, &det2, &m2);
    EXPECT_EQ(det2, 10);
    EXPECT_FLOAT_EQ(inv2.m[0][0], 0.6f);
    EXPECT_FLOAT_EQ(inv2.m[0][1], -0.7f);
    EXPECT_FLOAT_EQ(inv2.m[1][0], -0.2f);
    EXPECT_FLOAT_EQ(inv2.m[1][1], 0.4f);
}

TEST(Hx3dMatrices, SingularInverseDoesNotFail) {
    _ZK_MAT4X4_F64 m, inv;
    HX3DMatrix4x4SetVal_f64(&m, 1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 0, 2, 1); // row 1 = 2·row 0
    // The starting 99 proves that det is really written. The matrix holds small integers, so the
    // determinant comes out as exactly 0.
    double det = 99;
    HX3DMatrix4x4Inverse_f64(&inv, &det, &m);
    EXPECT_EQ(det, 0);
    bool anyNonFinite = false;
    for (auto& row : inv.m)
        for (double e : row) anyNonFinite |= !std::isfinite(e);
    // Only some non-finite element is required, not a particular pattern. The contract is that the
    // call completes and det tells the caller to discard the matrix.
    EXPECT_TRUE(anyNonFinite);
    _ZK_MAT3X3_F32 z{}, inv3;
    float det3 = 99;
    HX3DMatrix3x3Inverse_f32(&inv3, &det3, &z);
    EXPECT_EQ(det3, 0);
    EXPECT_TRUE(std::isnan(inv3.m[1][1])); // 0 · inf
}

TEST(Hx3dMatrices, PerspectiveTimesInversePerspectiveIsFTimesIdentity) {
    struct Case {
        double w, h, zn, zf;
    } cases[] = {{2, 1.5, 0.1, 100}, {4, 3, 1, 10}, {0.5, 0.5, 0.01, 1000}};
    for (const Case& c : cases) {
        for (int rh = 0; rh < 2; ++rh) {
            _ZK_MAT4X4_F64 p, ip, prod, want;
            double f;
            if (rh) {
                HX3DMatrix4x4PerspectiveRH_f64(&p, c.w, c.h, c.zn, c.zf);
                HX3DMatrix4x4InvPerspectiveRH_f64(&ip, c.w, c.h, c.zn, c.zf);
                // f is the factor by which the two matrices' product differs from the identity.
                // For near 1 and far 10 it is -10/9 here and +10/9 in the left-handed case. A
                // uniform factor cancels when a point is divided by w, but matters if w is used
                // undivided.
                f = c.zn * c.zf / (c.zn - c.zf);
            } else {
                HX3DMatrix4x4PerspectiveLH_f64(&p, c.w, c.h, c.zn, c.zf);
                HX3DMatrix4x4InvPerspectiveLH_f64(&ip, c.w, c.h, c.zn, c.zf);
                f = c.zn * c.zf / (c.zf - c.zn);
            }
            HX3DMatrix4x4Multiply_f64(&prod, &p, &ip);
            HX3DMatrix4x4Scaling_f64(&want, f, f, f, f);
            // The tolerance scales with |f| because it is the size of the diagonal elements being
            // compared.
            ExpectMatNear(prod, want, 1e-12 * std::fabs(f), rh ? "RH" : "LH");
            // The near and far planes land on depth 0 and 1 (LH: +z ahead, RH: -z).
            const double s = rh ? -1 : 1;
            const _ZK_VEC3D_F64 nearP{0, 0, s * c.zn}, farP{0, 0, s * c.zf};
            _ZK_VEC3D_F64 q;
            // TransformCoord includes the division by w, so q.z is the final depth and not the
            // clip-space value.
            HX3DVec3TransformCoord4x4_f64(&q, &nearP, &p);
            EXPECT_NEAR(q.z, 0, 1e-12);
            HX3DVec3TransformCoord4x4_f64(&q, &farP, &p);
            EXPECT_NEAR(q.z, 1, 1e-12);
        }
    }
}

TEST(Hx3dMatrices, BlocksTransposeAndConstructors) {
    _ZK_MAT3X3_F64 m3;
    HX3DMatrix3x3SetVal_f64(&m3, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    _ZK_MAT4X4_F64 m4;
    // The 3×3 block goes to the upper left and the three extra values fill the bottom row, the
    // translation row for row vectors. The rest of the last column is 0, so w stays 1.
    HX3DMatrix3x3_To_Matrix4x4_f64(&m4, &m3, 10, 11, 12);
    EXPECT_TRUE(m4.m[1][2] == 6 && m4.m[3][0] == 10 && m4.m[3][2] == 12 && m4.m[3][3] == 1);
    EXPECT_TRUE(m4.m[0][3] == 0 && m4.m[2][3] == 0);
    _ZK_MAT3X3_F64 back;
    HX3DMatrix4x4_To_Matrix3x3_f64(&back, &m4);
    ExpectMatNear(back, m3, 0, "block round trip");
    _ZK_MAT2X2_F64 m2;
    HX3DMatrix3x3_To_Matrix2x2_f64(&m2, &m3);
    EXPECT_TRUE(m2.m[0][0] == 1 && m2.m[0][1] == 2 && m2.m[1][0] == 4 && m2.m[1][1] == 5);
    // In place, each mirrored pair has to be exchanged through a temporary. Copying one way only
    // would leave 4 in both [0][1] and [1][0].
    HX3DMatrix3x3Transpos_f64(&m3, &m3);
    EXPECT_TRUE(m3.m[0][1] == 4 && m3.m[1][0] == 2 && m3.m[2][0] == 3 && m3.m[2][2] == 9);
    HX3DMatrix4x4Transpos_f64(&m4, &m4);
    EXPECT_TRUE(m4.m[0][3] == 10 && m4.m[3][0] == 0);
    HX3DMatrix4x4Scaling_f64(&m4, 2, 3, 4, 5);
    EXPECT_TRUE(m4.m[0][0] == 2 && m4.m[3][3] == 5 && m4.m[0][1] == 0);
    _ZK_MAT3X3_F64 t3;
    HX3DMatrix3x3Translation_f64(&t3, 4, 5);
    EXPECT_TRUE(t3.m[2][0] == 4 && t3.m[2][1] == 5 && t3.m[2][2] == 1 && t3.m[0][2] == 0);
}

// ---- Rays and tensors ----

TEST(Hx3dTensors, MultilinearInterpolation) {
    _ZK_TENSOR2D2_F64 t2;
    // The first weight moves between neighbouring corners, the second between pairs: halfway in x
    // gives 0.5 on the first pair and 15 on the second, and halfway between those is 7.75.
    HX3DTensor2D2SetVal_f64(&t2, 0, 1, 10, 20);
    EXPECT_DOUBLE_EQ(HX3DTensor2D2Lerp_f64(&t2, 0.5, 0), 0.5);
    EXPECT_DOUBLE_EQ(HX3DTensor2D2Lerp_f64(&t2, 0.5, 1), 15);
    EXPECT_DOUBLE_EQ(HX3DTensor2D2Lerp_f64(&t2, 0.5, 0.5), 7.75);
    _ZK_TENSOR1D2_F32 t1;
    HX3DTensor1D2SetVal_f32(&t1, 2, 6);
    EXPECT_EQ(HX3DTensor1D2Lerp_f32(&t1, 0.25f), 3);
    _ZK_TENSOR3D2_F64 t3;
    HX3DTensor3D2SetVal_f64(&t3, 0, 1, 2, 3, 4, 5, 6, 7); // value = x + 2y + 4z at corners
    EXPECT_DOUBLE_EQ(HX3DTensor3D2Lerp_f64(&t3, 0.25, 0.5, 0.75), 0.25 + 1 + 3);
    _ZK_TENSOR4D2_F64 t4;
    HX3DTensor4D2SetVal_f64(&t4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // Bit k of the corner index is the k-th weight. Corner 6 is 0110 in binary, so weights (0, 1,
    // 1, 0) must return its value 6, which fixes the storage order of all 16 corners.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(t4.t[i], i);
        EXPECT_EQ(HX3DTensor4D2Lerp_f64(&t4, i & 1, (i >> 1) & 1, (i >> 2) & 1, (i >> 3) & 1), i);
    }
    // With all weights at one half the result is the plain mean of the corners, 120 / 16 = 7.5.
    EXPECT_DOUBLE_EQ(HX3DTensor4D2Lerp_f64(&t4, 0.5, 0.5, 0.5, 0.5), 7.5);
}

TEST(Hx3dRays, SetAndCopy) {
    _ZK_RAY4D_F64 r, c;
    // Position components come first and direction components second. All the values differ, so a
    // component stored in the wrong slot among those checked would show.
    HX3DRay4SetVal_f64(&r, 1, 2, 3, 4, 5, 6, 7, 8);
    HX3DRay4_Copy_f64(&c, &r);
    EXPECT_TRUE(c.Pos.x == 1 && c.Pos.w == 4 && c.Dir.x == 5 && c.Dir.w == 8);
    _ZK_RAY3D_F32 r3;
    HX3DRay3SetVal_f32(&r3, 1, 2, 3, 4, 5, 6);
    EXPECT_TRUE(r3.Pos.z == 3 && r3.Dir.x == 4 && r3.Dir.z == 6);
    _ZK_RAY2D_F64 r2, c2;
    HX3DRay2SetVal_f64(&r2, 1, 2, 3, 4);
    HX3DRay2_Copy_f64(&c2, &r2);
    EXPECT_TRUE(c2.Pos.y == 2 && c2.Dir.x == 3);
}

} // namespace

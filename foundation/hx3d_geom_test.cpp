/*
 * Tests the geometric queries in two ways. Typed tests run tables of hand-computed cases on both
 * precisions, reaching the functions through G<R>, which binds each one under a name without its
 * precision suffix. Property tests then draw random shapes, work out the expected answer with
 * simple double-precision reference routines, drop the cases that flip when the shape is slightly
 * grown or shrunk, and compare what remains with the library. Those tests also count both
 * outcomes, so a generator that drifts to one side fails instead of passing quietly.
 */
#include "foundation/hx3d_geom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "foundation/hx3d_inline.hpp"

namespace {

// The geometric queries bound per precision, so each table runs on both twins.
// clang-format off
#define HX3D_GEOM_ROUTINES(X) \
    X(Vec2IsInTriangle) X(Vec2IsInTriangleByVerts) X(Vec2IsInNGon) X(Vec2TriangleArea) \
    X(Vec3TriangleArea) X(Vec2GetCircleRadius) X(Vec3GetCircleRadius) X(Vec2GetCircleCenter) \
    X(Vec3GetCircleCenter) X(Line2_Get_X_By_Y_PP) X(Line2_Get_Y_By_X_PP) X(Line2_Get_X_By_Y_PD) \
    X(Line2_Get_Y_By_X_PD) X(Line2IntersectionPD) X(Line2IntersectionPP) \
    X(Line2SegmentsIsIntersecting) X(Line2SegmentIntersectRectPP) X(Ray2IntersectRectanglePD) \
    X(Ray2IntersectRectLengthPD) X(Ray2EyeTarget) X(Ray3EyeTarget) X(Ray3GetPosOfDepthPD) \
    X(Ray3GetPosOfDepth) X(Line3_Get_XYZ_By_X_PP) X(Line3_Get_XYZ_By_Y_PD) \
    X(Line3_Get_XYZ_By_Z_PD) X(Vec3HeightFromPlane) X(Ray3IntersectPlaneDepth) \
    X(Ray3IntersectPlaneYZ) X(Ray3IntersectPlaneZX) X(Ray3IntersectPlaneXY) \
    X(Ray3IntersectRectYZ) X(Ray3IntersectRectZX) X(Ray3IntersectRectXY) \
    X(Ray3IntersectCubePos_Exter) X(Ray3IntersectCubePos_Inter) X(Ray3IntersectCubePos) \
    X(Ray3IntersectCube) X(Ray3IntersectSphere) X(Ray3IntersectTrianglePD) \
    X(Ray3IntersectTriangle) X(Line3IntersectTrianglePD) X(Line3IntersectTrianglePP) \
    X(Line3SegmentIntersectTriangle) X(PlaneXIntersectTriangle) X(PlaneYIntersectTriangle) \
    X(PlaneZIntersectTriangle) X(CubeIntersectTriangle) X(CubeIntersectTriangle_ByLines)
// clang-format on

template <class R>
struct G;
// Applied to each name in the list, this pastes prefix and suffix around it: Vec2TriangleArea
// becomes a constant holding HX3DVec2TriangleArea_f64. A query missing from the list cannot be
// reached as H::name.
#define HX3D_GEOM_BIND_F64(n) static constexpr auto n = HX3D##n##_f64;
#define HX3D_GEOM_BIND_F32(n) static constexpr auto n = HX3D##n##_f32;
// The vector and ray types differ per precision in their suffix alone, so one macro argument, F64
// or F32, selects the whole set.
#define HX3D_GEOM_TYPES(S)                                                                         \
    using V2 = _ZK_VEC2D_##S;                                                                      \
    using V3 = _ZK_VEC3D_##S;                                                                      \
    using Ray2 = _ZK_RAY2D_##S;                                                                    \
    using Ray3 = _ZK_RAY3D_##S;
// The primary template is declared without a body, so instantiating the tests for a type other
// than the two specialised here fails to compile.
template <>
struct G<double> {
    HX3D_GEOM_TYPES(F64)
    HX3D_GEOM_ROUTINES(HX3D_GEOM_BIND_F64)
};
template <>
struct G<float> {
    HX3D_GEOM_TYPES(F32)
    HX3D_GEOM_ROUTINES(HX3D_GEOM_BIND_F32)
};

// Test bodies take their types and functions from H and build points in double, so the same table
// of literals serves both precisions.
template <class R>
class Hx3dGeom : public ::testing::Test {
protected:
    using H = G<R>;
    using V2 = typename H::V2;
    using V3 = typename H::V3;
    // The explicit R() casts are needed: brace initialisation rejects an implicit narrowing of a
    // double variable to float.
    static V2 P2(double x, double y) { return {R(x), R(y)}; }
    static V3 P3(double x, double y, double z) { return {R(x), R(y), R(z)}; }
    // Loose enough for single precision.
    static constexpr double kTol = std::is_same_v<R, float> ? 1e-5 : 1e-12;
};
using Precisions = ::testing::Types<double, float>;
// Each TYPED_TEST below is instantiated once per listed type, with TypeParam set to double and
// then to float.
TYPED_TEST_SUITE(Hx3dGeom, Precisions);

// The do/while wrapper makes three checks one statement, which the unbraced if in the box test
// relies on. The argument v is expanded three times, so pass a plain variable. A tolerance of 0
// demands exact equality.
#define EXPECT_V3_NEAR(v, X, Y, Z, tol)                                                            \
    do {                                                                                           \
        EXPECT_NEAR((v).x, X, tol);                                                                \
        EXPECT_NEAR((v).y, Y, tol);                                                                \
        EXPECT_NEAR((v).z, Z, tol);                                                                \
    } while (0)

// ---- Points in 2D regions ----

TYPED_TEST(Hx3dGeom, PointInTriangle) {
    using H = typename TestFixture::H;
    // The fixture is a base class that depends on the type parameter, so its members are not found
    // by unqualified lookup; the local copy, a function pointer, gives the short name back.
    auto P2 = TestFixture::P2;
    const auto a = P2(0, 0), b = P2(4, 0), c = P2(0, 4);
    // The triangle is x >= 0, y >= 0, x + y <= 4, with its border counted as inside. So (2, 2),
    // whose sum is exactly 4, expects 1, while (2.01, 2) with sum 4.01 expects 0.
    struct Case {
        double x, y;
        int32_t want;
    } cases[] = {
        {0, 0, 1},    {4, 0, 1},    {2, 0, 1},    {2, 2, 1}, {1, 1, 1},
        {-0.1, 1, 0}, {2.01, 2, 0}, {1, -0.1, 0}, {5, 5, 0},
    };
    for (const Case& t : cases) {
        const auto p = P2(t.x, t.y);
        EXPECT_EQ(H::Vec2IsInTriangle(&p, &a, &b, &c), t.want) << t.x << "," << t.y;
        EXPECT_EQ(H::Vec2IsInTriangle(&p, &a, &c, &b), t.want) << "other winding";
    }
    // The three corners lie on the line y = x and p lies on it too, yet a triangle without area
    // contains nothing.
    const auto p = P2(1, 1), d0 = P2(0, 0), d1 = P2(1, 1), d2 = P2(2, 2);
    EXPECT_EQ(H::Vec2IsInTriangle(&p, &d0, &d1, &d2), 0) << "degenerate";
    // Interleaved vertices: 2D position after a 4-byte tag, 20-byte stride.
    struct Vertex {
        int32_t tag;
        typename TestFixture::V2 pos;
        float pad;
    };
    Vertex verts[3] = {{7, a, 0}, {7, b, 0}, {7, c, 0}};
    // Against x + y <= 4, the sums are 3 for the first point and 6 for the second.
    const auto in = P2(1, 2), out = P2(3, 3);
    // Both values are taken from the struct, because the size of V2 and with it the layout change
    // between float and double.
    const int32_t stride = sizeof(Vertex), offset = offsetof(Vertex, pos);
    EXPECT_EQ(H::Vec2IsInTriangleByVerts(&in, verts, stride, offset), 1);
    EXPECT_EQ(H::Vec2IsInTriangleByVerts(&out, verts, stride, offset), 0);
}

TYPED_TEST(Hx3dGeom, PointInConvexPolygon) {
    using H = typename TestFixture::H;
    using V2 = typename TestFixture::V2;
    auto P2 = TestFixture::P2;
    // A pentagon with an obtuse corner at (2, 3), counter-clockwise.
    const V2 ccw[5] = {P2(0, 0), P2(4, 0), P2(4, 2), P2(2, 3), P2(0, 2)};
    V2 cw[5];
    // Reversing the vertices gives the clockwise polygon; the expected answers are the same for
    // both directions.
    std::reverse_copy(ccw, ccw + 5, cw);
    // The top right edge runs from (4, 2) to (2, 3), so at x = 3.9 its height is 2.05 and (3.9,
    // 2.6) is outside although it lies within the bounding box. Points on an edge, such as (4, 1),
    // or on a corner count as inside.
    struct Case {
        double x, y;
        int32_t want;
    } cases[] = {
        {2, 1, 1}, {2, 2.9, 1}, {0.1, 0.1, 1}, {2, 0, 1},    {4, 1, 1},  {0, 0, 1},
        {2, 3, 1}, {2, 3.1, 0}, {5, 1, 0},     {-0.1, 1, 0}, {2, -1, 0}, {3.9, 2.6, 0},
    };
    for (const Case& t : cases) {
        const V2 p = P2(t.x, t.y);
        EXPECT_EQ(H::Vec2IsInNGon(&p, ccw, 5, sizeof(V2), 0), t.want) << t.x << "," << t.y;
        EXPECT_EQ(H::Vec2IsInNGon(&p, cw, 5, sizeof(V2), 0), t.want) << "cw " << t.x << "," << t.y;
    }
    const V2 p = P2(1, 1);
    // Fewer than three vertices enclose nothing, so the answer is 0.
    EXPECT_EQ(H::Vec2IsInNGon(&p, ccw, 2, sizeof(V2), 0), 0);
    // The first three vertices as a triangle, read with an offset.
    EXPECT_EQ(H::Vec2IsInNGon(&p, ccw, 3, sizeof(V2), 0), 0); // (1, 1) is left of (0,0)-(4,2)
    // The slanted edge from (0, 0) to (4, 2) is at height 1.5 for x = 3, so (3, 1) lies below it
    // and inside the triangle.
    const V2 q = P2(3, 1);
    EXPECT_EQ(H::Vec2IsInNGon(&q, ccw, 3, sizeof(V2), 0), 1);
    // Starting one vertex later gives (4, 0), (4, 2), (2, 3). The edge from (4, 0) to (2, 3) is at
    // height 1.5 for x = 3, and this triangle lies above it, so the same point is now outside.
    EXPECT_EQ(H::Vec2IsInNGon(&q, ccw + 1, 3, sizeof(V2), 0), 0);
}

TYPED_TEST(Hx3dGeom, AreasAndCircles) {
    using H = typename TestFixture::H;
    using R = TypeParam;
    auto P2 = TestFixture::P2;
    auto P3 = TestFixture::P3;
    const double tol = TestFixture::kTol;
    // A 3-4-5 right triangle: its area is 3·4/2 = 6 and its circumscribed circle has the
    // hypotenuse bc as diameter, hence radius 2.5 and centre (1.5, 2).
    const auto a = P2(0, 0), b = P2(3, 0), c = P2(0, 4);
    EXPECT_NEAR(H::Vec2TriangleArea(&a, &b, &c), 6, tol);
    EXPECT_NEAR(H::Vec2TriangleArea(&a, &c, &b), 6, tol); // winding does not matter
    EXPECT_NEAR(H::Vec2GetCircleRadius(&a, &b, &c), 2.5, tol);
    // The value -9 is no valid result here, so an output that was left unwritten stands out.
    typename TestFixture::V2 o = P2(-9, -9);
    R t = -9;
    // The query returns its first argument, which the pointer comparison checks.
    EXPECT_EQ(H::Vec2GetCircleCenter(&o, &t, &a, &b, &c), &o);
    EXPECT_NEAR(o.x, 1.5, tol);
    EXPECT_NEAR(o.y, 2, tol);
    // o = mid(bc) + t·perp(c - b) = (1.5, 2) + t·(-4, -3): t = 0.
    EXPECT_NEAR(t, 0, tol);
    // The centre is equally far from a and b, so its x is 1.5. Equal distance to a and (1, 3)
    // gives 2.25 + y² = 0.25 + (3 - y)², which solves to y = 7/6.
    const auto e = P2(1, 3);
    H::Vec2GetCircleCenter(&o, &t, &a, &b, &e);
    EXPECT_NEAR(o.x, 1.5, tol);
    EXPECT_NEAR(o.y, 7.0 / 6, tol);
    // Degenerate: radius 0, centre left unchanged.
    const auto d1 = P2(1, 1), d2 = P2(2, 2);
    // These three points share the line y = x. The radius query reports 0, and the centre query
    // must leave both the point and t as they were.
    EXPECT_EQ(H::Vec2GetCircleRadius(&a, &d1, &d2), 0);
    o = P2(-9, -9);
    t = -9;
    H::Vec2GetCircleCenter(&o, &t, &a, &d1, &d2);
    EXPECT_TRUE(o.x == -9 && o.y == -9 && t == -9);

    // 3D: the same triangle turned out of the xy plane about the x axis.
    const auto A = P3(0, 0, 0), B = P3(3, 0, 0), C = P3(0, 4 * 0.6, 4 * 0.8);
    // C is (0, 2.4, 3.2), still 4 away from A and at a right angle to AB. Area 6 and radius 2.5
    // therefore carry over, and the centre is the middle of BC, (1.5, 1.2, 1.6).
    EXPECT_NEAR(H::Vec3TriangleArea(&A, &B, &C), 6, 10 * tol);
    typename TestFixture::V3 O;
    R radius = 0;
    H::Vec3GetCircleCenter(&O, &radius, &A, &B, &C);
    EXPECT_NEAR(radius, 2.5, 10 * tol);
    EXPECT_V3_NEAR(O, 1.5, 2 * 0.6, 2 * 0.8, 10 * tol);
    // Obtuse at c: the centre lies on the far side of ab from c.
    const auto C2 = P3(1, -0.5, 0);
    // The radius output may be null. With the centre at (1.5, y), equal distance to A and C2 gives
    // 2.25 + y² = 0.25 + (y + 0.5)², so y = 1.75, while C2 itself has a negative y.
    H::Vec3GetCircleCenter(&O, nullptr, &A, &B, &C2);
    EXPECT_NEAR(O.x, 1.5, 10 * tol);
    EXPECT_NEAR(O.y, 1.75, 10 * tol);
    EXPECT_NEAR(O.z, 0, 10 * tol);
    // Collinear points have no circle.
    const auto L = P3(6, 0, 0);
    // Unlike the 2D centre query, which leaves its outputs alone for collinear points, this one
    // writes radius 0 and a centre of NaN in each component.
    H::Vec3GetCircleCenter(&O, &radius, &A, &B, &L);
    EXPECT_EQ(radius, 0);
    EXPECT_TRUE(std::isnan(O.x) && std::isnan(O.y) && std::isnan(O.z));
}

// When ab is a diameter, R² - |ab|²/4 is 0 and rounding often makes it a few
// ulps negative; the centre must still be the midpoint, not NaN.
TYPED_TEST(Hx3dGeom, CircleCenterOfRightAngleAtC) {
    using H = typename TestFixture::H;
    auto P3 = TestFixture::P3;
    // By Thales' theorem each point c of the unit circle sees the diameter ab under a right angle,
    // so the expected centre is the origin for each step of the loop.
    const auto a = P3(-1, 0, 0), b = P3(1, 0, 0);
    int negativeRadicands = 0;
    for (int i = 1; i <= 200; ++i) {
        // The angles run from 0.000731 to 0.1462 radians, which keeps c close to b and the
        // triangle thin, where rounding in the radius matters most.
        const double ang = i * 0.000731;
        const auto c = P3(std::cos(ang), std::sin(ang), 0);
        TypeParam R = 0;
        typename TestFixture::V3 o, ab;
        H::Vec3GetCircleCenter(&o, &R, &a, &b, &c);
        ab = {b.x - a.x, b.y - a.y, b.z - a.z};
        // Recomputes R² - |ab|²/4 from the returned radius and counts how often it comes out below
        // zero.
        negativeRadicands += R * R - (ab.x * ab.x + ab.y * ab.y + ab.z * ab.z) / 4 < 0;
        SCOPED_TRACE(ang);
        // The tolerance is wide because a square root enlarges small errors: a radicand that is
        // off by 1e-7 moves the centre by about 3e-4.
        EXPECT_V3_NEAR(o, 0, 0, 0, 1e-3);
    }
    // Without at least one negative radicand the loop would pass without exercising the case it
    // exists for.
    EXPECT_GT(negativeRadicands, 0) << "the fixture no longer reaches the rounding case";
}

// ---- Lines in 2D ----

TYPED_TEST(Hx3dGeom, LineCoordinatesAndCrossings) {
    using H = typename TestFixture::H;
    using R = TypeParam;
    auto P2 = TestFixture::P2;
    const double tol = TestFixture::kTol;
    // Both forms describe the line y = 2x - 1, since d equals p1 - p0. Setting y = 3 gives x = 2,
    // and x = 0 gives y = -1.
    const auto p0 = P2(1, 1), p1 = P2(3, 5), d = P2(2, 4);
    EXPECT_NEAR(H::Line2_Get_X_By_Y_PP(&p0, &p1, 3), 2, tol);
    EXPECT_NEAR(H::Line2_Get_Y_By_X_PP(&p0, &p1, 0), -1, tol);
    EXPECT_NEAR(H::Line2_Get_X_By_Y_PD(&p0, &d, 5), 3, tol);
    EXPECT_NEAR(H::Line2_Get_Y_By_X_PD(&p0, &d, 2), 3, tol);
    // A horizontal line: the signed-ε guard keeps the result finite.
    const auto h = P2(1, 0);
    EXPECT_TRUE(std::isfinite(H::Line2_Get_X_By_Y_PD(&p0, &h, 1)));
    // The requested y equals that of p0, so the numerator is 0 and the result is exactly p0's x,
    // whatever small divisor the guard puts in.
    EXPECT_EQ(H::Line2_Get_X_By_Y_PD(&p0, &h, 1), 1);

    typename TestFixture::V2 o;
    R t = 0;
    // The second line is (4 - 2t, 2t) and the first has equal coordinates, so 4 - 2t = 2t gives t
    // = 1 and the point (2, 2).
    const auto q0 = P2(0, 0), e0 = P2(1, 1), q1 = P2(4, 0), e1 = P2(-2, 2);
    ASSERT_EQ(H::Line2IntersectionPD(&o, &t, &q0, &e0, &q1, &e1, 0), &o);
    EXPECT_NEAR(o.x, 2, tol);
    EXPECT_NEAR(o.y, 2, tol);
    EXPECT_NEAR(t, 1, tol); // o = q1 + t·e1
    // With the last argument 1 the direction is normalised first, so t becomes a distance: |(-2,
    // 2)| = √8, about 2.83. The crossing point is unaffected.
    H::Line2IntersectionPD(&o, &t, &q0, &e0, &q1, &e1, 1);
    EXPECT_NEAR(t, std::sqrt(8.0), 10 * tol); // in units of the normalised e1
    const auto par = P2(-3, -3);
    // A direction of -3 times e0 is parallel to it, though opposite in sign, and parallel lines
    // answer null.
    EXPECT_EQ(H::Line2IntersectionPD(&o, &t, &q0, &e0, &q1, &par, 0), nullptr);
    const auto a1 = P2(4, 4), b1 = P2(2, 2);
    // The same two lines given by two points each; the pointer for t may be null.
    EXPECT_EQ(H::Line2IntersectionPP(&o, nullptr, &q0, &a1, &q1, &b1, 0), &o);
    EXPECT_NEAR(o.x, 2, tol);
}

TYPED_TEST(Hx3dGeom, SegmentsCrossing) {
    using H = typename TestFixture::H;
    auto P2 = TestFixture::P2;
    // ox and oy are compared only where want is 1, so the zeros in the other rows are fillers. End
    // points belong to the segments, and for collinear overlap the table fixes which end of b is
    // reported.
    struct Case {
        double a0x, a0y, a1x, a1y, b0x, b0y, b1x, b1y;
        int32_t want;
        double ox, oy;
    } cases[] = {
        {0, 0, 4, 4, 0, 4, 4, 0, 1, 2, 2}, // X
        {0, 0, 4, 0, 2, 0, 2, 3, 1, 2, 0}, // T: b0 on a
        {0, 0, 4, 0, 4, 0, 5, 3, 1, 4, 0}, // shared end point
        {0, 0, 4, 0, 5, 0, 5, 3, 0, 0, 0}, // short of the end
        {0, 0, 4, 0, 1, 0, 6, 0, 1, 1, 0}, // collinear overlap: b0 reported
        {0, 0, 4, 0, 6, 0, 3, 0, 1, 3, 0}, // collinear: b0 off, b1 on
        {0, 0, 4, 0, 5, 0, 6, 0, 0, 0, 0}, // collinear, disjoint
        {0, 0, 4, 0, 0, 1, 4, 1, 0, 0, 0}, // parallel
    };
    for (const Case& c : cases) {
        const auto a0 = P2(c.a0x, c.a0y), a1 = P2(c.a1x, c.a1y), b0 = P2(c.b0x, c.b0y),
                   b1 = P2(c.b1x, c.b1y);
        // The output starts at a value that matches no row, so a hit reported without writing the
        // point fails the comparison.
        typename TestFixture::V2 o = P2(-9, -9);
        EXPECT_EQ(H::Line2SegmentsIsIntersecting(&o, &a0, &a1, &b0, &b1), c.want)
            << c.b0x << "," << c.b0y;
        if (c.want) {
            EXPECT_NEAR(o.x, c.ox, 1e-6);
            EXPECT_NEAR(o.y, c.oy, 1e-6);
        }
        // Passing null for the point must not change the answer.
        EXPECT_EQ(H::Line2SegmentsIsIntersecting(nullptr, &a0, &a1, &b0, &b1), c.want);
    }
}

TYPED_TEST(Hx3dGeom, SegmentAgainstRectangle) {
    using H = typename TestFixture::H;
    auto P2 = TestFixture::P2;
    const auto c0 = P2(1, 1), c1 = P2(0, 0); // corners in either order
    // Lines near a corner settle the hard rows. From (-0.5, 0.4) to (0.5, 1.4) the height at x = 0
    // is 0.9, inside the unit square. From (-1, 0.5) to (0.5, 3) it is about 2.17, above it. From
    // (1, 2) to (2, 1) x + y stays 3, while the corner (1, 1) sums to 2. The row with x + y = 2
    // touches that corner and counts as a hit.
    struct Case {
        double ax, ay, bx, by;
        int32_t want;
    } cases[] = {
        {0.5, 0.5, 3, 3, 1},      // one end inside
        {-1, 0.5, 2, 0.5, 1},     // straight through
        {-1, -0.5, 1.5, 2, 1},    // from a corner region
        {-0.5, 0.4, 0.5, 1.4, 1}, // clips the top-left corner
        {-1, 1.5, 1.5, 1.5, 0},   // above
        {-1, 0.5, -0.5, 0.5, 0},  // short of it
        {-1, 0.5, 0.5, 3, 0},     // passes above the top-left corner
        {-1, 1, 2, 1, 1},         // along the top edge
        {1, 2, 2, 1, 0},          // misses the top-right corner
        {0.5, 1.5, 1.5, 0.5, 1},  // touches the top-right corner exactly
        {0.5, 5, 0.5, -5, 1},     // vertical, through
        {2, 5, 2, -5, 0},         // vertical, beside
    };
    for (const Case& c : cases) {
        const auto a = P2(c.ax, c.ay), b = P2(c.bx, c.by);
        EXPECT_EQ(H::Line2SegmentIntersectRectPP(&a, &b, &c0, &c1), c.want)
            << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
        // A segment has no direction, so swapping its ends must give the same answer.
        EXPECT_EQ(H::Line2SegmentIntersectRectPP(&b, &a, &c0, &c1), c.want) << "reversed";
    }
}

TYPED_TEST(Hx3dGeom, RayAgainstRectangle) {
    using H = typename TestFixture::H;
    auto P2 = TestFixture::P2;
    const auto c0 = P2(0, 0), c1 = P2(1, 1);
    // The direction decides hits from a corner region by small margins. From (-1, -1), slope 1.9
    // reaches x = 0 at y = 0.9 and hits, while slope 2.1 reaches it at 1.1 and misses. From (0.5,
    // -2), a sideways step of 0.2 per unit arrives at y = 0 with x = 0.9, and 0.3 with x = 1.1.
    struct Case {
        double px, py, dx, dy;
        int32_t want;
    } cases[] = {
        {0.5, 0.5, 0, 0, 1}, {0.5, 0.5, -3, 7, 1}, {1, 1, 1, 1, 1}, // start inside
        {-1, 0.5, 1, 0, 1},  {-1, 0.5, -1, 0, 0},  {-1, 0.5, 0, 1, 0},   {-1, -1, 1, 1, 1},
        {-1, -1, 1, 1.9, 1}, {-1, -1, 1, 2.1, 0}, // corner region
        {-1, -1, -1, -1, 0}, {0.5, -2, 0.2, 1, 1}, {0.5, -2, 0.3, 1, 0}, {2, 2, -1, -0.01, 0},
        {2, 2, -1, -0.5, 1}, {-1, 0.5, 1, 0.4, 1}, // rising, enters the left side
    };
    for (const Case& c : cases) {
        // Without normalize the direction must already be unit length.
        const double len = std::max(std::hypot(c.dx, c.dy), 1e-300);
        // Pass 0 supplies a unit direction, pass 1 the raw one for the query to normalise. The
        // lower bound on len keeps the row with a zero direction from dividing 0 by 0; that row
        // starts inside and expects 1.
        for (int norm = 0; norm < 2; ++norm) {
            const auto p = P2(c.px, c.py);
            const auto d = norm ? P2(c.dx, c.dy) : P2(c.dx / len, c.dy / len);
            EXPECT_EQ(H::Ray2IntersectRectanglePD(&p, &d, &c0, &c1, norm), c.want)
                << c.px << "," << c.py << " dir " << c.dx << "," << c.dy;
            // The rectangle may be given by its opposite corners in either order.
            EXPECT_EQ(H::Ray2IntersectRectanglePD(&p, &d, &c1, &c0, norm), c.want) << "swapped";
        }
    }
}

TYPED_TEST(Hx3dGeom, RayLineThroughRectangleLengths) {
    using H = typename TestFixture::H;
    using R = TypeParam;
    auto P2 = TestFixture::P2;
    const double tol = 10 * TestFixture::kTol;
    const auto c0 = P2(1, 0), c1 = P2(3, 2);
    R tn = -9, tf = -9;
    const auto p = P2(0, 1), d = P2(2, 0);
    // The point is at x = 2t, so the sides x = 1 and x = 3 are met at t = 0.5 and t = 1.5. With
    // normalisation the same crossings are at distances 1 and 3.
    EXPECT_EQ(H::Ray2IntersectRectLengthPD(&tn, &tf, &p, &d, &c0, &c1, 0), 1);
    EXPECT_NEAR(tn, 0.5, tol); // in units of d
    EXPECT_NEAR(tf, 1.5, tol);
    EXPECT_EQ(H::Ray2IntersectRectLengthPD(&tn, &tf, &p, &d, &c0, &c1, 1), 1);
    EXPECT_NEAR(tn, 1, tol);
    EXPECT_NEAR(tf, 3, tol);
    // Diagonal through two corners.
    const auto q = P2(0, -1), e = P2(1, 1);
    // The path (t, t - 1) passes (1, 0) at t = 1 and (3, 2) at t = 3, which are opposite corners
    // of the rectangle.
    EXPECT_EQ(H::Ray2IntersectRectLengthPD(&tn, &tf, &q, &e, &c0, &c1, 0), 1);
    EXPECT_NEAR(tn, 1, tol);
    EXPECT_NEAR(tf, 3, tol);
    // Starting inside: near negative.
    const auto in = P2(2, 1);
    // From (2, 1) the sides lie one unit behind and one unit ahead, so a negative near value is
    // still a hit as long as the far one is not behind the start.
    EXPECT_EQ(H::Ray2IntersectRectLengthPD(&tn, &tf, &in, &d, &c0, &c1, 1), 1);
    EXPECT_NEAR(tn, -1, tol);
    EXPECT_NEAR(tf, 1, tol);
    // Behind the start, and a line beside the rectangle.
    const auto back = P2(-2, 0);
    // With the direction turned round both crossings lie behind the start, which counts as no hit.
    EXPECT_EQ(H::Ray2IntersectRectLengthPD(&tn, &tf, &p, &back, &c0, &c1, 1), 0);
    const auto above = P2(0, 2.5);
    EXPECT_EQ(H::Ray2IntersectRectLengthPD(&tn, &tf, &above, &d, &c0, &c1, 1), 0);
}

// ---- Rays in 3D ----

TYPED_TEST(Hx3dGeom, RaySetupAndLinePoints) {
    using H = typename TestFixture::H;
    auto P2 = TestFixture::P2;
    auto P3 = TestFixture::P3;
    const double tol = TestFixture::kTol;
    typename H::Ray3 r;
    const auto eye = P3(1, 1, 1), target = P3(1, 4, 5);
    // target - eye is (0, 3, 4) with length 5, so the stored direction is (0, 0.6, 0.8). The
    // position must be an exact copy, hence tolerance 0 for it.
    H::Ray3EyeTarget(&r, &eye, &target);
    EXPECT_V3_NEAR(r.Pos, 1, 1, 1, 0);
    EXPECT_V3_NEAR(r.Dir, 0, 0.6, 0.8, tol);
    typename H::Ray2 r2;
    const auto e2 = P2(0, 0), t2 = P2(0, -3);
    H::Ray2EyeTarget(&r2, &e2, &t2);
    EXPECT_NEAR(r2.Dir.y, -1, tol);
    typename TestFixture::V3 o;
    const auto d = P3(0, 3, 4);
    // Without normalisation depth counts multiples of d: (1, 1, 1) + 2·(0, 3, 4) = (1, 7, 9). With
    // it, depth is a distance, and 10 units along a vector of length 5 end at the same point.
    H::Ray3GetPosOfDepthPD(&o, &eye, &d, 2, 0);
    EXPECT_V3_NEAR(o, 1, 7, 9, tol);
    H::Ray3GetPosOfDepthPD(&o, &eye, &d, 10, 1);
    EXPECT_V3_NEAR(o, 1, 7, 9, 10 * tol);
    r.Dir = d;
    // r.Dir was replaced by the unnormalised d, so this call also shows that the record form
    // normalises on request: 5 units lead to (1, 4, 5).
    H::Ray3GetPosOfDepth(&o, &r, 5, 1);
    EXPECT_V3_NEAR(o, 1, 4, 5, 10 * tol);

    const auto p0 = P3(0, 0, 0), p1 = P3(2, 4, 6);
    H::Line3_Get_XYZ_By_X_PP(&o, &p0, &p1, 0.3);
    // The expected value is rounded to the tested precision first; a float result never equals the
    // double 0.3.
    EXPECT_EQ(o.x, TypeParam(0.3)); // exactly the value
    EXPECT_NEAR(o.y, 0.6, tol);
    EXPECT_NEAR(o.z, 0.9, tol);
    // As p0 is the origin, p1 doubles as the direction of the line. y = 2 is reached at half of
    // it, and z = -3 in the next call at minus half, since a line extends both ways.
    H::Line3_Get_XYZ_By_Y_PD(&o, &p0, &p1, 2);
    EXPECT_V3_NEAR(o, 1, 2, 3, tol);
    H::Line3_Get_XYZ_By_Z_PD(&o, &p0, &p1, -3);
    EXPECT_V3_NEAR(o, -1, -2, -3, tol);
}

TYPED_TEST(Hx3dGeom, Planes) {
    using H = typename TestFixture::H;
    auto P3 = TestFixture::P3;
    const double tol = TestFixture::kTol;
    const auto q = P3(0, 0, 2), n = P3(0, 0, 2), p = P3(1, 1, 5);
    // The height is the dot product of (1, 1, 3) with n = (0, 0, 2), which is 6. Normalising n
    // turns it into the true distance, 3.
    EXPECT_NEAR(H::Vec3HeightFromPlane(&p, &q, &n, 0), 6, tol);
    EXPECT_NEAR(H::Vec3HeightFromPlane(&p, &q, &n, 1), 3, tol);
    typename TestFixture::V3 o;
    const auto d = P3(0, 0, -2);
    // The start is 3 above the plane and d is 2 long, so depth is 1.5 in units of d, and 3 once
    // normalised as in the call with a null point.
    EXPECT_NEAR(H::Ray3IntersectPlaneDepth(&o, &p, &d, &q, &n, 0), 1.5, tol);
    EXPECT_V3_NEAR(o, 1, 1, 2, tol);
    EXPECT_NEAR(H::Ray3IntersectPlaneDepth(nullptr, &p, &d, &q, &n, 1), 3, tol);
    const auto up = P3(0, 0, 1);
    EXPECT_LT(H::Ray3IntersectPlaneDepth(nullptr, &p, &up, &q, &n, 1), 0); // behind
    const auto flat = P3(1, 0, 0);
    // The direction is parallel to the plane, so the divisor is zero and the guard has to keep the
    // depth finite.
    EXPECT_TRUE(std::isfinite(H::Ray3IntersectPlaneDepth(&o, &p, &flat, &q, &n, 0)));

    // Axis planes: on it, towards it, parallel, moving away.
    const auto s = P3(1, 2, 3), toward = P3(-2, 1, 1);
    // A start already on the plane x = 1 is returned as the hit, exactly and without a step along
    // the direction.
    EXPECT_EQ(H::Ray3IntersectPlaneYZ(&o, &s, &toward, 1), &o);
    EXPECT_V3_NEAR(o, 1, 2, 3, 0);
    // Going from x = 1 to 0.2 at -2 per unit takes 0.4 units, giving y = 2.4 and z = 3.4. The
    // coordinate of the plane itself is checked for exact equality.
    ASSERT_EQ(H::Ray3IntersectPlaneYZ(&o, &s, &toward, 0.2), &o);
    EXPECT_EQ(o.x, TypeParam(0.2));
    EXPECT_NEAR(o.y, 2.4, tol);
    EXPECT_NEAR(o.z, 3.4, tol);
    // Reaching x = 2 would need a step of -0.5, so the plane lies behind the ray and the answer is
    // null. A parallel ray off the plane, tested next, also gets null.
    EXPECT_EQ(H::Ray3IntersectPlaneYZ(&o, &s, &toward, 2), nullptr);
    const auto along = P3(0, 1, 1);
    EXPECT_EQ(H::Ray3IntersectPlaneYZ(&o, &s, &along, 0), nullptr);
    ASSERT_EQ(H::Ray3IntersectPlaneZX(&o, &s, &toward, 4), &o);
    EXPECT_EQ(o.y, 4);
    EXPECT_NEAR(o.x, -3, tol);
    ASSERT_EQ(H::Ray3IntersectPlaneXY(&o, &s, &toward, 5), &o);
    EXPECT_EQ(o.z, 5);
    EXPECT_NEAR(o.y, 4, tol);
    EXPECT_EQ(H::Ray3IntersectPlaneXY(&o, &s, &toward, 0), nullptr);
}

TYPED_TEST(Hx3dGeom, AxisRectangles) {
    using H = typename TestFixture::H;
    auto P2 = TestFixture::P2;
    auto P3 = TestFixture::P3;
    const double tol = TestFixture::kTol;
    typename TestFixture::V3 o;
    // The same two corners serve all three planes, but their coordinates mean (y, z), (z, x) and
    // (x, y) in turn. The unequal extents 1 and 2 reveal a query that mixes up the axes.
    const auto r0 = P2(0, 0), r1 = P2(1, 2);
    // Plane x = 1, rectangle (y, z) in [0, 1] × [0, 2].
    const auto p = P3(3, 0.5, 1), d = P3(-1, 0, 0.25);
    // Two steps of d bring x from 3 to 1 and z from 1 to 1.5, within [0, 2]. The steeper direction
    // after this arrives at z = 3 and misses.
    EXPECT_EQ(H::Ray3IntersectRectYZ(&o, &p, &d, 1, &r0, &r1), 1);
    EXPECT_V3_NEAR(o, 1, 0.5, 1.5, tol);
    const auto steep = P3(-1, 0, 1);
    EXPECT_EQ(H::Ray3IntersectRectYZ(&o, &p, &steep, 1, &r0, &r1), 0);
    EXPECT_EQ(H::Ray3IntersectRectYZ(nullptr, &p, &d, 4, &r0, &r1), 0); // behind
    // Plane y = 1, rectangle (z, x) in [0, 1] × [0, 2]: a point with z 0.5, x 1.5.
    const auto py = P3(1.5, 3, 0.5), dy = P3(0, -1, 0);
    EXPECT_EQ(H::Ray3IntersectRectZX(&o, &py, &dy, 1, &r0, &r1), 1);
    EXPECT_V3_NEAR(o, 1.5, 1, 0.5, tol);
    const auto pyOff = P3(0.5, 3, 1.5);
    // z = 1.5 is outside [0, 1]. Read in (x, z) order the point would be (0.5, 1.5) and wrongly
    // count as inside, so this case pins the order.
    EXPECT_EQ(H::Ray3IntersectRectZX(&o, &pyOff, &dy, 1, &r0, &r1), 0);
    // Plane z = 0, rectangle (x, y).
    const auto pz = P3(0.5, 1.5, -1), dz = P3(0, 0, 3);
    EXPECT_EQ(H::Ray3IntersectRectXY(&o, &pz, &dz, 0, &r0, &r1), 1);
    EXPECT_V3_NEAR(o, 0.5, 1.5, 0, tol);
    // A ray lying in the plane x = 1: entry into the rectangle, or exit from inside.
    const auto inPlane = P3(1, -1, 1), dirIn = P3(0, 2, 0);
    // The start has y = -1 and moves along y, so the reported point is where it enters the
    // rectangle, at y = 0. From inside, the next case, it is where it leaves, at y = 1.
    EXPECT_EQ(H::Ray3IntersectRectYZ(&o, &inPlane, &dirIn, 1, &r0, &r1), 1);
    EXPECT_V3_NEAR(o, 1, 0, 1, tol);
    const auto inside = P3(1, 0.5, 1);
    EXPECT_EQ(H::Ray3IntersectRectYZ(&o, &inside, &dirIn, 1, &r0, &r1), 1);
    EXPECT_V3_NEAR(o, 1, 1, 1, tol);
    const auto away = P3(0, -2, 0);
    EXPECT_EQ(H::Ray3IntersectRectYZ(&o, &inPlane, &away, 1, &r0, &r1), 0);
    const auto still = P3(0, 0, 0);
    // With no direction at all the answer depends on whether the start is in the rectangle: 1 for
    // inside, 0 for inPlane.
    EXPECT_EQ(H::Ray3IntersectRectYZ(&o, &inside, &still, 1, &r0, &r1), 1);
    EXPECT_EQ(H::Ray3IntersectRectYZ(&o, &inPlane, &still, 1, &r0, &r1), 0);
    // Starting on the plane but leaving it: only the start point counts.
    const auto leave = P3(1, 5, 0);
    EXPECT_EQ(H::Ray3IntersectRectYZ(&o, &inside, &leave, 1, &r0, &r1), 1);
    EXPECT_V3_NEAR(o, 1, 0.5, 1, 0);
    // This start is below the rectangle, and though the direction also points up in y, its x
    // component takes the ray off the plane at once.
    EXPECT_EQ(H::Ray3IntersectRectYZ(&o, &inPlane, &leave, 1, &r0, &r1), 0);
}

TYPED_TEST(Hx3dGeom, BoxEntryAndExitPoints) {
    using H = typename TestFixture::H;
    auto P3 = TestFixture::P3;
    const double tol = TestFixture::kTol;
    // The larger corner comes first here, so the calls below also cover corners in reversed order.
    const auto c0 = P3(1, 1, 1), c1 = P3(-1, -1, -1);
    typename TestFixture::V3 o;
    // entry marks rays that start outside and hit, exit marks starts inside the box, and no row
    // sets both. As an example, from (0, 0, -4) the face z = -1 is reached after 3 steps of (0.25,
    // 0.25, 1), at (0.75, 0.75, -1).
    struct Case {
        double px, py, pz, dx, dy, dz;
        bool entry, exit;
        double ex, ey, ez; // entry point, else exit point
    } cases[] = {
        {-3, 0, 0, 1, 0, 0, true, false, -1, 0, 0},
        {0, 5, 0.5, 0, -1, 0, true, false, 0, 1, 0.5},
        {0, 0, -4, 0.25, 0.25, 1, true, false, 0.75, 0.75, -1},
        {-3, -3, 0, 1, 1.5, 0, true, false, -1, 0, 0}, // enters through y = -1? no: x first
        {-3, 3, 0, 1, 0, 0, false, false, 0, 0, 0},    // misses
        {-3, 0, 0, -1, 0, 0, false, false, 0, 0, 0},   // away
        {0, 0, 0, 1, 0, 0, false, true, 1, 0, 0},      // inside
        {0.5, 0, 0, -1, 2, 0, false, true, 0, 1, 0},   // inside, leaves through y = 1
        {0, 0, 0.5, 0.5, 0.5, 1, false, true, 0.25, 0.25, 1},
    };
    for (const Case& c : cases) {
        const auto p = P3(c.px, c.py, c.pz), d = P3(c.dx, c.dy, c.dz);
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py << "," << c.pz);
        // This variant reports entry points alone, so rows that start inside must get null from
        // it.
        const auto* ext = H::Ray3IntersectCubePos_Exter(&o, &p, &d, &c0, &c1);
        EXPECT_EQ(ext != nullptr, c.entry) << c.px << "," << c.py << "," << c.pz;
        // The combined variant answers for both kinds of row, with the entry point from outside
        // and the exit point from inside.
        const auto* any = H::Ray3IntersectCubePos(&o, &p, &d, &c0, &c1);
        EXPECT_EQ(any != nullptr, c.entry || c.exit);
        if (any) EXPECT_V3_NEAR(o, c.ex, c.ey, c.ez, 10 * tol);
        // The exit query is called only for rows that start inside the box.
        if (c.exit) {
            ASSERT_NE(H::Ray3IntersectCubePos_Inter(&o, &p, &d, &c0, &c1), nullptr);
            EXPECT_V3_NEAR(o, c.ex, c.ey, c.ez, 10 * tol);
        }
    }
    const auto centre = P3(0, 0, 0), zero = P3(0, 0, 0);
    // From inside with a zero direction the ray reaches no face, so there is no exit point.
    EXPECT_EQ(H::Ray3IntersectCubePos_Inter(&o, &centre, &zero, &c0, &c1), nullptr);
}

TYPED_TEST(Hx3dGeom, RayAgainstBox) {
    using H = typename TestFixture::H;
    auto P3 = TestFixture::P3;
    const auto c0 = P3(0, 0, 0), c1 = P3(1, 1, 1);
    // Near misses come in pairs. From (2, 2, 2) with x and y falling by 1 per step, the ray is
    // within their ranges for steps 1 to 2; z ends at 1.2 with slope -0.4 and at 0.8 with -0.6, so
    // only the second hits. The excess of 0.0001 over a face is far larger than float rounding
    // near 1.
    struct Case {
        double px, py, pz, dx, dy, dz;
        int32_t want;
    } cases[] = {
        {-1, 1, 0.5, 1, 0, 0, 1},      // along the top face: closed box
        {-1, 1.0001, 0.5, 1, 0, 0, 0}, // just above it
        {-1, 0.5, 1, 1, 0, 0, 1},       {-1, 0.5, 1.0001, 1, 0, 0, 0},
        {-1, 0.5, 0.5, -1, 0, 0, 0}, // away
        {0.5, 0.5, 0.5, 0, 0, 0, 1}, // start inside, any direction
        {2, 2, 2, -1, -1, -1, 1},       {2, 2, 2, -1, -1, -0.4, 0},
        {2, 2, 2, -1, -1, -0.6, 1},     {-2, 0.5, -2, 1, 0.1, 1, 1},
        {-2, 0.5, -2, 1, 0.1, 1.6, 0},  {0.5, -3, 0.5, 0, 1, 0, 1},
        {3, 0.5, 0.5, -1, 0.2, 0.2, 1}, {3, 0.5, 0.5, -1, 0.3, 0.2, 0},
    };
    for (const Case& c : cases) {
        const auto p = P3(c.px, c.py, c.pz), d = P3(c.dx, c.dy, c.dz);
        EXPECT_EQ(H::Ray3IntersectCube(&p, &d, &c0, &c1), c.want)
            << c.px << "," << c.py << "," << c.pz << " dir " << c.dx << "," << c.dy << "," << c.dz;
        EXPECT_EQ(H::Ray3IntersectCube(&p, &d, &c1, &c0), c.want) << "swapped corners";
    }
}

TYPED_TEST(Hx3dGeom, RayAgainstSphere) {
    using H = typename TestFixture::H;
    using R = TypeParam;
    auto P3 = TestFixture::P3;
    const double tol = 10 * TestFixture::kTol;
    const auto centre = P3(3, 0, 0);
    // The sphere has radius 1 around (3, 0, 0), and a miss sets depth to -1. For the start at y =
    // 0.6 the half chord is √(1 - 0.36) = 0.8, so the ray enters at 3 - 0.8 = 2.2. A start inside
    // yields the distance to the exit, such as 1.5 from x = 3.5 to x = 2.
    struct Case {
        double px, py, pz, dx, dy, dz;
        int32_t normalize, want;
        double depth;
    } cases[] = {
        {0, 0, 0, 1, 0, 0, 1, 1, 2},      // from outside through the centre
        {0, 0, 0, 5, 0, 0, 1, 1, 2},      // any length with normalize
        {3, 0, 0, 1, 0, 0, 1, 1, 1},      // from the centre: the exit
        {3.5, 0, 0, -1, 0, 0, 1, 1, 1.5}, // inside, heading back through the centre
        {0, 0, 0, -1, 0, 0, 1, 0, -1},    // away
        {0, 0, 0, 0, 1, 0, 1, 0, -1},     // sideways, sphere abeam
        {0, 0.6, 0, 1, 0, 0, 1, 1, 2.2},  // off-centre chord
        {0, 1.5, 0, 1, 0, 0, 1, 0, -1},   // passes beside
        {0, 0, 0, 1, 0, 0, 0, 1, 2},      // unit d without normalize
    };
    for (const Case& c : cases) {
        const auto p = P3(c.px, c.py, c.pz), d = P3(c.dx, c.dy, c.dz);
        // The start value differs from -1, so a miss that leaves depth unwritten is noticed too.
        R depth = -9;
        EXPECT_EQ(H::Ray3IntersectSphere(&depth, &p, &d, &centre, 1, c.normalize), c.want)
            << c.px << "," << c.py << " dir " << c.dx << "," << c.dy;
        EXPECT_NEAR(depth, c.depth, tol) << c.px << "," << c.py << " dir " << c.dx << "," << c.dy;
        // Starts strictly inside expect 1 from the form without a depth output, independent of the
        // table's want.
        const bool inside = std::hypot(c.px - 3, c.py, c.pz) < 1;
        EXPECT_EQ(H::Ray3IntersectSphere(nullptr, &p, &d, &centre, 1, c.normalize),
                  inside ? 1 : c.want);
    }
    // Without outDepth a start inside answers 1 whatever the direction.
    const auto in = P3(3.2, 0, 0), zero = P3(0, 0, 0);
    EXPECT_EQ(H::Ray3IntersectSphere(nullptr, &in, &zero, &centre, 1, 1), 1);
}

TYPED_TEST(Hx3dGeom, RayAndSegmentAgainstTriangle) {
    using H = typename TestFixture::H;
    auto P3 = TestFixture::P3;
    const auto a = P3(0, 0, 0), b = P3(2, 0, 0), c = P3(0, 2, 0);
    // ray and line differ where the plane is met at t <= 0: a line hits there, a ray does not. The
    // oblique row reaches (0.5, 0.5, 0) after one step. The row at (1.5, 1.5) has x + y = 3,
    // beyond the hypotenuse, where the sum is 2.
    struct Case {
        double px, py, pz, dx, dy, dz;
        int32_t ray, line;
    } cases[] = {
        {0.5, 0.5, 1, 0, 0, -1, 1, 1},   // straight down
        {0.5, 0.5, -1, 0, 0, -1, 0, 1},  // triangle behind: the line still hits
        {0.5, 0.5, 0, 0, 0, -1, 0, 1},   // start on the triangle: t = 0
        {0.5, 0.5, 1, 1, 0, 0, 0, 0},    // parallel
        {1.5, 1.5, 1, 0, 0, -1, 0, 0},   // beside the hypotenuse
        {1, 1, 1, 0, 0, -1, 1, 1},       // on the hypotenuse
        {0, 0, 1, 0, 0, -1, 1, 1},       // at a vertex
        {-1, -1, 1, 1.5, 1.5, -1, 1, 1}, // oblique
    };
    for (const Case& t : cases) {
        const auto p = P3(t.px, t.py, t.pz), d = P3(t.dx, t.dy, t.dz);
        EXPECT_EQ(H::Ray3IntersectTrianglePD(&p, &d, &a, &b, &c), t.ray)
            << t.px << "," << t.py << "," << t.pz;
        // Swapping two vertices flips the triangle's normal, so equal answers mean that both faces
        // count.
        EXPECT_EQ(H::Ray3IntersectTrianglePD(&p, &d, &a, &c, &b), t.ray) << "other winding";
        const typename H::Ray3 r{p, d};
        EXPECT_EQ(H::Ray3IntersectTriangle(&r, &a, &b, &c), t.ray);
        EXPECT_EQ(H::Line3IntersectTrianglePD(&p, &d, &a, &b, &c), t.line);
        // The two-point form needs a second point on the same line, here one step of d further on.
        const auto p1 = P3(t.px + t.dx, t.py + t.dy, t.pz + t.dz);
        EXPECT_EQ(H::Line3IntersectTrianglePP(&p, &p1, &a, &b, &c), t.line);
    }
    // Segments: strictly between their ends.
    struct Seg {
        double z0, z1;
        int32_t want;
    } segs[] = {{1, -1, 1}, {-1, 1, 1}, {1, 0.5, 0}, {0, -1, 0}, {1, 0, 0}, {2, -0.001, 1}};
    for (const Seg& s : segs) {
        const auto p0 = P3(0.5, 0.5, s.z0), p1 = P3(0.5, 0.5, s.z1);
        EXPECT_EQ(H::Line3SegmentIntersectTriangle(&p0, &p1, &a, &b, &c), s.want)
            << s.z0 << " to " << s.z1;
    }
    // A tiny triangle falls under the determinant threshold.
    const auto ta = P3(0, 0, 0), tb = P3(1e-6, 0, 0), tc = P3(0, 1e-6, 0);
    // Seen geometrically the ray passes through the triangle, but with legs of 1e-6 the
    // determinant is only about 1e-12 in size, so the query answers 0.
    const auto p = P3(1e-7, 1e-7, 1), down = P3(0, 0, -1);
    EXPECT_EQ(H::Ray3IntersectTrianglePD(&p, &down, &ta, &tb, &tc), 0);
}

TYPED_TEST(Hx3dGeom, PlaneCutsOfATriangle) {
    using H = typename TestFixture::H;
    auto P2 = TestFixture::P2;
    auto P3 = TestFixture::P3;
    // The triangle crosses x = 1 along the segment y in [0, 1], z = 0.
    const auto a = P3(0, 0, 0), b = P3(2, 0, 0), c = P3(2, 2, 0);
    // The rectangles are in (y, z). The first covers y from 0.5 and so overlaps the cut over [0.5,
    // 1]; the second begins at y = 1.5, past its end.
    const auto r0 = P2(0.5, -1), r1 = P2(2, 1), miss0 = P2(1.5, -1), miss1 = P2(2, 1);
    EXPECT_EQ(H::PlaneXIntersectTriangle(&a, &b, &c, 1, &r0, &r1), 1);
    EXPECT_EQ(H::PlaneXIntersectTriangle(&b, &c, &a, 1, &r0, &r1), 1); // any vertex order
    EXPECT_EQ(H::PlaneXIntersectTriangle(&a, &b, &c, 1, &miss0, &miss1), 0);
    EXPECT_EQ(H::PlaneXIntersectTriangle(&a, &b, &c, 3, &r0, &r1), 0); // no crossing
    // y = 1 in (z, x): the cut is x in [1, 2] at z = 0.
    const auto zx0 = P2(-0.5, 1.9), zx1 = P2(0.5, 3);
    // Here the first coordinate is z and the second x: the rectangle spans x from 1.9 to 3 and
    // meets the last tenth of the cut.
    EXPECT_EQ(H::PlaneYIntersectTriangle(&a, &b, &c, 1, &zx0, &zx1), 1);
    const auto zxMiss0 = P2(0.1, 0), zxMiss1 = P2(1, 3);
    // The x range covers the whole cut, so the miss is due to z alone, which starts at 0.1 while
    // the cut is at 0.
    EXPECT_EQ(H::PlaneYIntersectTriangle(&a, &b, &c, 1, &zxMiss0, &zxMiss1), 0);
    // z = 0.5 through a vertical triangle.
    const auto va = P3(0, 0, 0), vb = P3(0, 2, 0), vc = P3(0, 1, 1);
    const auto xy0 = P2(-1, 0.9), xy1 = P2(1, 1.1), xyMiss0 = P2(-1, 1.6), xyMiss1 = P2(1, 3);
    // At z = 0.5 the cut runs from y = 0.5 to 1.5. The first rectangle spans y 0.9 to 1.1 and
    // contains neither end of the cut, so testing end points alone would not find it. The second
    // begins at 1.6, beyond the cut.
    EXPECT_EQ(H::PlaneZIntersectTriangle(&va, &vb, &vc, 0.5, &xy0, &xy1), 1);
    EXPECT_EQ(H::PlaneZIntersectTriangle(&va, &vb, &vc, 0.5, &xyMiss0, &xyMiss1), 0);
}

TYPED_TEST(Hx3dGeom, BoxAgainstTriangle) {
    using H = typename TestFixture::H;
    auto P3 = TestFixture::P3;
    const auto c0 = P3(1, 1, 1), c1 = P3(0, 0, 0);
    // v holds three vertices as consecutive x, y, z triples. The box is closed, so contact alone
    // counts. The corner rows compare a slanted edge with the corner (1, 1): the edge x + y = 1
    // cuts the box, while x + y = 2.5 stays clear of it, as x + y is at most 2 there.
    struct Case {
        double v[9];
        int32_t want;
        const char* what;
    } cases[] = {
        {{-5, -5, 0.5, 5, -5, 0.5, 0, 10, 0.5}, 1, "large, through the middle"},
        {{0.2, 0.2, 1, 0.8, 0.2, 1, 0.5, 0.8, 1}, 1, "in the plane z = max, inside the face"},
        {{-1, -1, 1, 3, -1, 1, -1, 3, 1}, 1, "in the plane z = max, larger than the face"},
        {{0, 0, 1.2, 1, 0, 1.2, 0, 1, 1.5}, 0, "entirely above"},
        {{0.5, 0.5, 0.5, 9, 9, 9, 9, 9, 8}, 1, "one vertex inside"},
        {{2, -1, 0.5, 2, 2, 0.5, -1, 2, 0.5}, 1, "cuts a corner of the box"},
        {{3, -0.5, 0.5, 3, 3, 0.5, -0.5, 3, 0.5}, 0, "passes beside a corner"},
        {{-1, 0.5, -1, 2, 0.5, -1, 0.5, 0.5, 3}, 1, "vertical, through"},
        {{-2, -0.5, -2, 3, 4.5, 3.5, -2, -0.5, -1.9}, 0, "thin sliver beside the box"},
        {{-1, -1, 3, 3, 3, -1, 3, 3, -0.9}, 1, "slanted sliver across the box"},
    };
    for (const Case& c : cases) {
        const auto a = P3(c.v[0], c.v[1], c.v[2]), b = P3(c.v[3], c.v[4], c.v[5]),
                   d = P3(c.v[6], c.v[7], c.v[8]);
        EXPECT_EQ(H::CubeIntersectTriangle(&c0, &c1, &a, &b, &d), c.want) << c.what;
        // The repeat swaps the box corners and rotates the vertices, neither of which may affect
        // the result.
        EXPECT_EQ(H::CubeIntersectTriangle(&c1, &c0, &b, &d, &a), c.want) << c.what;
        EXPECT_EQ(H::CubeIntersectTriangle_ByLines(&c0, &c1, &a, &b, &d), c.want) << c.what;
    }
}

// ---- Property tests against straightforward references ----

// Slab test: does the ray p + t·d, t >= 0, meet the closed box [lo, hi]?
bool SlabHit(const double p[3], const double d[3], const double lo[3], const double hi[3]) {
    // [t0, t1] is the stretch of the ray inside the slabs handled so far. Starting at 0 leaves out
    // what lies behind the start.
    double t0 = 0, t1 = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to a slab is within it for its whole length or not at all. Handling this
        // apart avoids the division by zero.
        if (d[k] == 0) {
            if (p[k] < lo[k] || p[k] > hi[k]) return false;
            continue;
        }
        double a = (lo[k] - p[k]) / d[k], b = (hi[k] - p[k]) / d[k];
        // With a negative component the ray meets the high side first, so the two crossings are
        // put in order.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        // Equal values still pass, so a ray that only touches an edge or corner counts as a hit.
        if (t0 > t1) return false;
    }
    return true;
}

// Separating-axis test of a triangle against the closed box [lo, hi].
bool SatOverlap(const double lo[3], const double hi[3], const double tri[3][3]) {
    // Moving the box centre to the origin makes the box's projection on an axis symmetric, from -r
    // to r, so half extents are enough to describe it.
    double c[3], h[3], v[3][3];
    for (int k = 0; k < 3; ++k) {
        c[k] = (lo[k] + hi[k]) / 2;
        h[k] = (hi[k] - lo[k]) / 2;
    }
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) v[i][k] = tri[i][k] - c[k];
    // Projects the triangle to [mn, mx] and the box to [-r, r]. The comparisons are strict, so
    // touching is not separation. An all-zero axis, which a cross product of parallel vectors
    // gives, projects both to 0 and reports false, so it needs no special case.
    auto separated = [&](const double axis[3]) {
        double mn = 1e300, mx = -1e300, r = 0;
        for (int i = 0; i < 3; ++i) {
            const double s = v[i][0] * axis[0] + v[i][1] * axis[1] + v[i][2] * axis[2];
            mn = std::min(mn, s);
            mx = std::max(mx, s);
        }
        for (int k = 0; k < 3; ++k) r += h[k] * std::fabs(axis[k]);
        return mn > r || mx < -r;
    };
    double e[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) e[i][k] = v[(i + 1) % 3][k] - v[i][k];
    // Two convex shapes are apart exactly when one of the candidate axes separates them: 3 box
    // axes, 9 cross products of box axes with triangle edges, and the triangle normal, 13 in all.
    for (int k = 0; k < 3; ++k) {
        const double axis[3] = {double(k == 0), double(k == 1), double(k == 2)};
        if (separated(axis)) return false;
        for (int i = 0; i < 3; ++i) {
            // axis_k × e_i
            double cr[3] = {axis[1] * e[i][2] - axis[2] * e[i][1],
                            axis[2] * e[i][0] - axis[0] * e[i][2],
                            axis[0] * e[i][1] - axis[1] * e[i][0]};
            if (separated(cr)) return false;
        }
    }
    const double n[3] = {e[0][1] * e[1][2] - e[0][2] * e[1][1],
                         e[0][2] * e[1][0] - e[0][0] * e[1][2],
                         e[0][0] * e[1][1] - e[0][1] * e[1][0]};
    return !separated(n);
}

// Ray p + t·d, t > 0, through the triangle: plane crossing plus edge signs.
bool RefRayTriangle(const double p[3], const double d[3], const double tri[3][3]) {
    auto sub = [](const double* a, const double* b, double* r) {
        for (int k = 0; k < 3; ++k) r[k] = a[k] - b[k];
    };
    auto dot = [](const double* a, const double* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    auto cross = [](const double* a, const double* b, double* r) {
        r[0] = a[1] * b[2] - a[2] * b[1];
        r[1] = a[2] * b[0] - a[0] * b[2];
        r[2] = a[0] * b[1] - a[1] * b[0];
    };
    double e1[3], e2[3], n[3], w[3];
    sub(tri[1], tri[0], e1);
    sub(tri[2], tri[0], e2);
    // The normal is left unnormalised: its length cancels in t, and the edge checks below use only
    // signs.
    cross(e1, e2, n);
    const double dn = dot(d, n);
    if (dn == 0) return false;
    sub(tri[0], p, w);
    const double t = dot(w, n) / dn;
    // A start on the plane counts as a miss, in line with the rule for rays in the table test
    // above.
    if (t <= 0) return false;
    double q[3];
    for (int k = 0; k < 3; ++k) q[k] = p[k] + d[k] * t;
    // q is inside when it lies on the inner side of each edge. Since n comes from the same vertex
    // order as the edges, both windings work, and a point on an edge gives 0 and passes.
    for (int i = 0; i < 3; ++i) {
        double e[3], f[3], g[3];
        sub(tri[(i + 1) % 3], tri[i], e);
        sub(q, tri[i], f);
        cross(e, f, g);
        if (dot(g, n) < 0) return false;
    }
    return true;
}

TEST(Hx3dGeomProperty, RayBoxMatchesSlabTestOnNonGrazingRays) {
    // The fixed seed repeats the same sequence, so a ray number printed on failure leads back to
    // its case.
    std::mt19937_64 rng(20240611);
    // aim covers twice the width of the box on each axis, from half a width before it to half a
    // width past it, which yields both hits and misses.
    std::uniform_real_distribution<double> pos(-3, 3), size(0.1, 2), aim(-0.5, 1.5);
    int hits = 0, misses = 0;
    for (int n = 0; n < 20000; ++n) {
        double lo[3], hi[3], p[3], d[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = pos(rng) / 3;
            hi[k] = lo[k] + size(rng);
            p[k] = pos(rng);
        }
        // Aim at a random point of the box grown by half its size on each side.
        for (int k = 0; k < 3; ++k) d[k] = lo[k] + (hi[k] - lo[k]) * aim(rng) - p[k];
        // Non-grazing: the answer is the same for the box grown and shrunk.
        double lg[3], hg[3], ls[3], hs[3];
        for (int k = 0; k < 3; ++k) {
            // The smallest side is 0.1, so the shrunk box keeps at least 0.098 and remains a valid
            // box. The margin of 1e-3 is far above float rounding at these coordinates.
            lg[k] = lo[k] - 1e-3, hg[k] = hi[k] + 1e-3;
            ls[k] = lo[k] + 1e-3, hs[k] = hi[k] - 1e-3;
        }
        const bool want = SlabHit(p, d, lo, hi);
        // If growing or shrinking the box changes the answer, the ray runs close to its surface,
        // where a float result may rightly differ from the double reference.
        if (SlabHit(p, d, lg, hg) != SlabHit(p, d, ls, hs)) continue;
        want ? ++hits : ++misses;
        const _ZK_VEC3D_F64 P{p[0], p[1], p[2]}, D{d[0], d[1], d[2]}, L{lo[0], lo[1], lo[2]},
            H{hi[0], hi[1], hi[2]};
        // The larger corner is passed first here and last in the float call, so both corner orders
        // are exercised.
        ASSERT_EQ(HX3DRay3IntersectCube_f64(&P, &D, &H, &L), want ? 1 : 0)
            << "ray " << n << " from " << p[0] << "," << p[1] << "," << p[2] << " dir " << d[0]
            << "," << d[1] << "," << d[2];
        const _ZK_VEC3D_F32 Pf{float(p[0]), float(p[1]), float(p[2])},
            Df{float(d[0]), float(d[1]), float(d[2])}, Lf{float(lo[0]), float(lo[1]), float(lo[2])},
            Hf{float(hi[0]), float(hi[1]), float(hi[2])};
        ASSERT_EQ(HX3DRay3IntersectCube_f32(&Pf, &Df, &Lf, &Hf), want ? 1 : 0) << "f32, ray " << n;
        // The inline copies in namespace hx3d must agree with the exported functions.
        ASSERT_EQ(hx3d::HX3DRay3IntersectCube_f64(&P, &D, &H, &L), want ? 1 : 0) << "inline";
        // The entry point, when there is one, lies on the box surface.
        _ZK_VEC3D_F64 e;
        if (HX3DRay3IntersectCubePos_f64(&e, &P, &D, &L, &H) != nullptr) {
            ASSERT_TRUE(want);
            for (int k = 0; k < 3; ++k) {
                // The vector has named components, so the loop index is mapped to x, y or z.
                const double ek = k == 0 ? e.x : k == 1 ? e.y : e.z;
                ASSERT_GE(ek, lo[k] - 1e-9);
                ASSERT_LE(ek, hi[k] + 1e-9);
            }
        } else {
            ASSERT_FALSE(want) << "ray " << n;
        }
    }
    // With 20000 draws, each outcome has to occur more than 2000 times after the filter for the
    // comparison to mean something.
    EXPECT_GT(hits, 2000);
    EXPECT_GT(misses, 2000);
}

TEST(Hx3dGeomProperty, BoxTriangleMatchesSeparatingAxisTest) {
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> coord(-2, 2), size(0.2, 1.5);
    int overlaps = 0, apart = 0;
    for (int n = 0; n < 20000; ++n) {
        double lo[3], hi[3], tri[3][3];
        for (int k = 0; k < 3; ++k) {
            // Boxes start within 0.5 of the origin while vertices spread over [-2, 2], so
            // overlapping and separate pairs both turn up often.
            lo[k] = coord(rng) / 4;
            hi[k] = lo[k] + size(rng);
        }
        for (auto& v : tri)
            for (double& x : v) x = coord(rng);
        double lg[3], hg[3], ls[3], hs[3];
        for (int k = 0; k < 3; ++k) {
            lg[k] = lo[k] - 1e-3, hg[k] = hi[k] + 1e-3;
            ls[k] = lo[k] + 1e-3, hs[k] = hi[k] - 1e-3;
        }
        const bool want = SatOverlap(lo, hi, tri);
        // Contact closer than the margin is left out, as the float twin may decide it differently
        // from the reference.
        if (SatOverlap(lg, hg, tri) != SatOverlap(ls, hs, tri)) continue;
        want ? ++overlaps : ++apart;
        const _ZK_VEC3D_F64 L{lo[0], lo[1], lo[2]}, H{hi[0], hi[1], hi[2]},
            A{tri[0][0], tri[0][1], tri[0][2]}, B{tri[1][0], tri[1][1], tri[1][2]},
            C{tri[2][0], tri[2][1], tri[2][2]};
        // The exported queries, the by-lines variant, the inline copy and the float twin are all
        // held to the same reference answer.
        ASSERT_EQ(HX3DCubeIntersectTriangle_f64(&H, &L, &A, &B, &C), want ? 1 : 0)
            << "triangle " << n;
        ASSERT_EQ(HX3DCubeIntersectTriangle_ByLines_f64(&L, &H, &A, &B, &C), want ? 1 : 0)
            << "by lines, triangle " << n;
        ASSERT_EQ(hx3d::HX3DCubeIntersectTriangle_f64(&H, &L, &A, &B, &C), want ? 1 : 0);
        auto f = [](const double* v) {
            return _ZK_VEC3D_F32{float(v[0]), float(v[1]), float(v[2])};
        };
        const _ZK_VEC3D_F32 Lf = f(lo), Hf = f(hi), Af = f(tri[0]), Bf = f(tri[1]), Cf = f(tri[2]);
        ASSERT_EQ(HX3DCubeIntersectTriangle_f32(&Lf, &Hf, &Af, &Bf, &Cf), want ? 1 : 0)
            << "f32, triangle " << n;
    }
    EXPECT_GT(overlaps, 2000);
    EXPECT_GT(apart, 2000);
}

TEST(Hx3dGeomProperty, RayTriangleMatchesPlaneAndEdgeReference) {
    std::mt19937_64 rng(4242);
    std::uniform_real_distribution<double> coord(-2, 2);
    int hits = 0, misses = 0;
    for (int n = 0; n < 20000; ++n) {
        double tri[3][3], p[3], d[3], c[3] = {0, 0, 0};
        // The inner assignment stores a coordinate and adds a third of it to c in the same
        // expression, so c ends up as the centroid.
        for (auto& v : tri)
            for (int k = 0; k < 3; ++k) c[k] += (v[k] = coord(rng)) / 3;
        for (int k = 0; k < 3; ++k) {
            p[k] = 2 * coord(rng);
            // The ray reaches its target at t = 1, a point at most 1 away from the centroid on
            // each axis.
            d[k] = c[k] + coord(rng) / 2 - p[k]; // aim near the triangle
        }
        // Non-grazing: same answer for the triangle grown and shrunk about its
        // centroid, and the start well off the triangle's plane.
        double grown[3][3], shrunk[3][3], shifted[2][3];
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) {
                // Scaling about the centroid by 1 percent moves the edges out or in while the
                // plane of the triangle stays the same.
                grown[i][k] = c[k] + (tri[i][k] - c[k]) * 1.01;
                shrunk[i][k] = c[k] + (tri[i][k] - c[k]) * 0.99;
            }
        const bool want = RefRayTriangle(p, d, tri);
        if (RefRayTriangle(p, d, grown) != RefRayTriangle(p, d, shrunk)) continue;
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 3; ++k) shifted[s][k] = p[k] + d[k] * (s ? 1e-3 : -1e-3);
        // Starts moved by a thousandth of d to either side must agree. If they do not, the start
        // lies almost on the triangle's plane, and rounding could decide whether t is above 0.
        if (RefRayTriangle(shifted[0], d, tri) != RefRayTriangle(shifted[1], d, tri)) continue;
        want ? ++hits : ++misses;
        const _ZK_VEC3D_F64 P{p[0], p[1], p[2]}, D{d[0], d[1], d[2]},
            A{tri[0][0], tri[0][1], tri[0][2]}, B{tri[1][0], tri[1][1], tri[1][2]},
            C{tri[2][0], tri[2][1], tri[2][2]};
        ASSERT_EQ(HX3DRay3IntersectTrianglePD_f64(&P, &D, &A, &B, &C), want ? 1 : 0) << "ray " << n;
        const _ZK_VEC3D_F32 Pf{float(p[0]), float(p[1]), float(p[2])},
            Df{float(d[0]), float(d[1]), float(d[2])}, Af{float(A.x), float(A.y), float(A.z)},
            Bf{float(B.x), float(B.y), float(B.z)}, Cf{float(C.x), float(C.y), float(C.z)};
        ASSERT_EQ(HX3DRay3IntersectTrianglePD_f32(&Pf, &Df, &Af, &Bf, &Cf), want ? 1 : 0)
            << "f32, ray " << n;
        // The segment over the same stretch, from the start to far past the triangle.
        const _ZK_VEC3D_F64 Q{p[0] + 100 * d[0], p[1] + 100 * d[1], p[2] + 100 * d[2]};
        ASSERT_EQ(HX3DLine3SegmentIntersectTriangle_f64(&P, &Q, &A, &B, &C), want ? 1 : 0)
            << "segment " << n;
    }
    // As in the other property tests, both outcomes must stay frequent after filtering.
    EXPECT_GT(hits, 2000);
    EXPECT_GT(misses, 2000);
}

} // namespace

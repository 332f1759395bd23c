/*
 * Checks what objects share whatever their shape, with a plane as the sample object, and then the
 * polygon container used for drawing. Placement is tested in both directions: position, rotation
 * and scale are combined into a matrix whose effect on points is known, and a matrix given to
 * SetTransform must produce the same placement again. Names, creation names and wire colours
 * follow. The geometry tests hand arrays to the constructor and check which polygons remain and
 * what access past the end returns.
 */
#include "scene/object3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>

#include "foundation/hx3d.h"
#include "foundation/zk_core.h"
#include "scene/geom_plane.h"
#include "scene/object3d_names.h"
#include "scene/scene_testutil.h"

namespace torvane::scene::test {

namespace {

// Takes the point by value, so transforming it in place leaves the caller's test data alone.
_ZK_VEC3D_F32 Apply(const TObject3D& obj, _ZK_VEC3D_F32 p) {
    _ZK_MAT4X4_F32 m;
    obj.GetTransform(&m);
    HX3DVec3TransformCoord4x4_f32(&p, &p, &m);
    return p;
}

::testing::AssertionResult MatNear(const _ZK_MAT4X4_F32& a, const _ZK_MAT4X4_F32& b, float tol) {
    // A difference equal to the tolerance still passes, so a tolerance of 0 asks for exact
    // equality. The first element that differs by more is reported with its row and column.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > tol)
                return ::testing::AssertionFailure() << "element (" << r << ", " << c
                                                     << "): " << a.m[r][c] << " vs " << b.m[r][c];
    return ::testing::AssertionSuccess();
}

TEST(Object3D, NewObjectIsAtTheOriginUnnamedWithABrightWireColour) {
    TGeomPlane plane(1, 1);
    _ZK_MAT4X4_F32 m, identity;
    HX3DMatrix4x4Identity_f32(&identity);
    // Tolerance 0: with no rotation and unit scale the matrix must be the identity exactly,
    // without rounding.
    EXPECT_TRUE(MatNear(*plane.GetTransform(&m), identity, 0));
    EXPECT_TRUE(plane.GetName().empty());
    _ZK_VEC3D_F32 v;
    EXPECT_TRUE(Near(*plane.GetPos(&v), {0, 0, 0}, 0));
    EXPECT_TRUE(Near(*plane.GetRot(&v), {0, 0, 0}, 0));
    EXPECT_TRUE(Near(*plane.GetScl(&v), {1, 1, 1}, 0));

    // Every new colour has its largest channel at full scale and alpha 0;
    // the colours are drawn at random.
    std::set<unsigned int> colours;
    for (int i = 0; i < 64; ++i) {
        TGeomPlane p(1, 1);
        const unsigned int c = p.GetWireColorL();
        // Red is in the lowest byte, then green, then blue. For example 0x0040FF80 gives red 0x80,
        // green 0xFF and blue 0x40, whose largest channel is 255 as required.
        const unsigned int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        EXPECT_EQ(std::max({r, g, b}), 255u) << std::hex << c;
        EXPECT_EQ(c >> 24, 0u) << std::hex << c;
        colours.insert(c);
    }
    // Random colours may repeat, so the test asks just that more than half of the 64 differ.
    EXPECT_GT(colours.size(), 32u);
}

// Each row sends one point through the matrix. Angles are in degrees. The row with position (5, 6,
// 7) uses every step: (1, 0, 0) is scaled to (2, 0, 0), turned about z to (0, 2, 0) and moved to
// (5, 8, 7).
TEST(Object3D, ScalesThenTurnsAboutXThenYThenZThenMoves) {
    struct Case {
        _ZK_VEC3D_F32 pos, rot, scl, in, out;
    };
    const Case cases[] = {
        {{0, 0, 0}, {90, 0, 0}, {1, 1, 1}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},
        // x before y: +y goes to +z, then to +x (y first would give +z).
        {{0, 0, 0}, {90, 90, 0}, {1, 1, 1}, {0, 1, 0}, {1, 0, 0}},
        // x before z: +y goes to +z and stays (z first would give -x).
        {{0, 0, 0}, {90, 0, 90}, {1, 1, 1}, {0, 1, 0}, {0, 0, 1}},
        // Scale before turning: the x scale acts on the x axis.
        {{0, 0, 0}, {0, 0, 90}, {2, 1, 1}, {1, 0, 0}, {0, 2, 0}},
        {{5, 6, 7}, {0, 0, 90}, {2, 2, 2}, {1, 0, 0}, {5, 8, 7}},
        {{1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        TGeomPlane obj(1, 1);
        obj.SetPos(&c.pos);
        obj.SetRot(&c.rot);
        obj.SetScl(&c.scl);
        EXPECT_TRUE(Near(Apply(obj, c.in), c.out))
            << "rot (" << c.rot.x << ", " << c.rot.y << ", " << c.rot.z << ")";
    }
}

TEST(Object3D, SetTransformRecoversThePlacement) {
    struct Case {
        _ZK_VEC3D_F32 pos, rot, scl;
    };
    // The harder rows have a y angle of 90 or -90, where the x and z turns act about the same axis
    // and can't be told apart, and a negative scale, which mirrors the object.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},          {{1, -2, 3}, {10, 20, 30}, {1, 2, 3}},
        {{0, 0, 5}, {-170, 45, 100}, {4, 1, 0.5f}}, {{2, 2, 2}, {30, 90, 20}, {1, 1, 1}},
        {{0, 0, 0}, {30, -90, 0}, {2, 2, 2}},       {{1, 1, 1}, {15, 25, 35}, {-1, 2, 3}},
    };
    for (const Case& c : cases) {
        TGeomPlane a(1, 1), b(1, 1);
        a.SetPos(&c.pos);
        a.SetRot(&c.rot);
        a.SetScl(&c.scl);
        _ZK_MAT4X4_F32 ma, mb;
        a.GetTransform(&ma);
        const uint64_t id = b.GetMeshID();
        ASSERT_EQ(b.SetTransform(&ma), 1u);
        // Compares matrices, not angles or scales, because different sets of them can describe the
        // same placement. SetTransform is free to find another set as long as the result agrees.
        EXPECT_TRUE(MatNear(*b.GetTransform(&mb), ma, 2e-5f))
            << "rot (" << c.rot.x << ", " << c.rot.y << ", " << c.rot.z << ")";
        _ZK_VEC3D_F32 v;
        // The position has no such ambiguity, so it is compared directly and with a tighter
        // tolerance.
        EXPECT_TRUE(Near(*b.GetPos(&v), c.pos, 1e-6f));
        EXPECT_EQ(b.GetMeshID(), id);
    }
}

TEST(Object3D, SetTransformDividesByTheLastElementAndRefusesZero) {
    TGeomPlane obj(1, 1);
    _ZK_MAT4X4_F32 m;
    // All four diagonal elements are 2. Dividing by the last one turns the scale of 2 into 1 and
    // the offset of 4, set in the next line, into 2.
    HX3DMatrix4x4Scaling_f32(&m, 2, 2, 2, 2);
    m.m[3][0] = 4;
    ASSERT_EQ(obj.SetTransform(&m), 1u);
    _ZK_VEC3D_F32 v;
    EXPECT_TRUE(Near(*obj.GetScl(&v), {1, 1, 1}));
    EXPECT_TRUE(Near(*obj.GetPos(&v), {2, 0, 0}));

    m.m[3][3] = 0;
    const _ZK_VEC3D_F32 pos{7, 8, 9};
    // A position unlike the one in the matrix, so that a refused call which had already stored
    // part of it would be noticed.
    obj.SetPos(&pos);
    EXPECT_EQ(obj.SetTransform(&m), 0u);
    EXPECT_EQ(obj.SetTransform(nullptr), 0u);
    EXPECT_TRUE(Near(*obj.GetPos(&v), pos, 0));
}

TEST(Object3D, NamesAreUtf16AndEmptyWhenNullOrBlank) {
    TGeomPlane obj(1, 1);
    obj.SetName(kObjName_Torus);
    EXPECT_EQ(obj.GetName(), u"\u062D\u0644\u0642\u0647");
    // The name ends at the first zero, so the "b" after it is not taken in.
    const char16_t embedded[] = {u'a', 0, u'b', 0};
    obj.SetName(embedded);
    EXPECT_EQ(obj.GetName(), u"a");
    obj.SetName(u"");
    EXPECT_TRUE(obj.GetName().empty());
    // Gives the object a name again, so that the null pointer below has something to clear.
    obj.SetName(u"x");
    obj.SetName(nullptr);
    EXPECT_TRUE(obj.GetName().empty());
}

TEST(Object3D, CreationNamesAreThePersianTexts) {
    // The expected texts are written as code points, which pins the exact letters even where
    // different characters look alike on screen.
    const std::pair<const char16_t*, std::u16string> names[] = {
        {kObjName_Plane, u"\u0635\u0641\u062D\u0647"},
        {kObjName_Box, u"\u0645\u06A9\u0639\u0628"},
        {kObjName_Pyramid, u"\u0647\u0631\u0645"},
        {kObjName_Circle, u"\u062F\u0627\u06CC\u0631\u0647"},
        {kObjName_Cylinder, u"\u0627\u0633\u062A\u0648\u0627\u0646\u0647"},
        {kObjName_Cone, u"\u0645\u062E\u0631\u0648\u0637"},
        {kObjName_Sphere, u"\u06A9\u0631\u0647"},
        {kObjName_Torus, u"\u062D\u0644\u0642\u0647"},
        {kObjName_LightPlane, u"\u0646\u0648\u0631_\u0645\u0633\u062A\u0637\u06CC\u0644\u06CC"},
    };
    for (const auto& [name, expected] : names) EXPECT_EQ(std::u16string(name), expected);
}

TEST(Object3D, WireColourSetterStoresAndReturns) {
    TGeomPlane obj(1, 1);
    const uint64_t id = obj.GetMeshID();
    EXPECT_EQ(obj.SetWireColorL(0x00123456u), 0x00123456u);
    EXPECT_EQ(obj.GetWireColorL(), 0x00123456u);
    EXPECT_EQ(obj.GetMeshID(), id);
}

TEST(GDIGeometry, PolygonAccessAndOutOfRange) {
    TGDIGeometry empty;
    EXPECT_EQ(empty.GetNumPolys(), 0u);
    EXPECT_EQ(empty.GetPolyNumVerts(0), 0u);
    // Room for four positions, one for each corner of the largest polygon read in this test.
    // GetPolyVertsPos gets no buffer size, so the caller has to provide enough.
    _ZK_VEC3D_F32 out[4];
    EXPECT_EQ(empty.GetPolyVertsPos(out, 0), nullptr);

    TGeomPlane plane(2, 4);
    GeometryPtr g(plane.CreateDrawGeometry());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetNumPolys(), 1u);
    EXPECT_EQ(g->GetPolyNumVerts(0), 4u);
    EXPECT_EQ(g->GetPolyNumVerts(1), 0u);
    EXPECT_EQ(g->GetPolyVertsPos(out, 0), out);
    // Width 2 and length 4 are centred on the origin, so x runs from -1 to 1 and y from -2 to 2.
    // Vertices 0 and 2 are opposite corners.
    EXPECT_TRUE(Near(out[0], {-1, 2, 0}, 0));
    EXPECT_TRUE(Near(out[2], {1, -2, 0}, 0));
    EXPECT_EQ(g->GetPolyVertsPos(out, 1), nullptr);
    EXPECT_EQ(g->GetTwoSide(), 1u);
}

// Index arrays as the constructor takes them over (ZK_MAlloc blocks).
_GDI_GEOM_POLY Poly(std::initializer_list<uint32_t> indices) {
    auto* p = static_cast<uint32_t*>(ZK_MAlloc(indices.size() * sizeof(uint32_t)));
    std::copy(indices.begin(), indices.end(), p);
    return {static_cast<uint32_t>(indices.size()), p};
}

// A polygon that names a vertex the geometry does not have is left out, so
// reading its positions never leaves the vertex array; the others keep
// their order.
TEST(GDIGeometry, PolygonsWithIndicesOutsideTheVerticesAreDropped) {
    // Three vertices make 0 to 2 the valid indices. Each lies on its own axis at its own distance,
    // so a position read back shows which vertex it came from.
    auto* verts = static_cast<_ZK_VEC3D_F32*>(ZK_MAlloc(3 * sizeof(_ZK_VEC3D_F32)));
    verts[0] = {1, 0, 0};
    verts[1] = {0, 2, 0};
    verts[2] = {0, 0, 3};
    auto* polys = static_cast<_GDI_GEOM_POLY*>(ZK_MAlloc(6 * sizeof(_GDI_GEOM_POLY)));
    polys[0] = Poly({0, 1, 2});
    polys[1] = Poly({0, 1, 3});           // one past the last vertex
    polys[2] = Poly({2, 0xFFFFFFFFu, 1}); // far outside
    polys[3] = Poly({2, 1, 0, 1});
    polys[4] = {2, nullptr}; // a count without indices
    // A single index is enough for a polygon to be kept; the test is about valid indices, not
    // about a drawable shape.
    polys[5] = Poly({1});
    TGDIGeometry g(3, 6, verts, polys, 0);
    // Polygons 0, 3 and 5 remain and are renumbered 0, 1 and 2, so an index into the input array
    // no longer fits after construction.
    ASSERT_EQ(g.GetNumPolys(), 3u);
    EXPECT_EQ(g.GetPolyNumVerts(0), 3u);
    EXPECT_EQ(g.GetPolyNumVerts(1), 4u);
    EXPECT_EQ(g.GetPolyNumVerts(2), 1u);
    EXPECT_EQ(g.GetPolyNumVerts(3), 0u);
    _ZK_VEC3D_F32 out[4];
    ASSERT_EQ(g.GetPolyVertsPos(out, 1), out);
    // Polygon 1 is now the input {2, 1, 0, 1}: its first position is vertex 2 and its last is
    // vertex 1.
    EXPECT_TRUE(Near(out[0], {0, 0, 3}, 0));
    EXPECT_TRUE(Near(out[3], {0, 2, 0}, 0));
    EXPECT_EQ(g.GetPolyVertsPos(out, 3), nullptr);

    // Without a vertex array no polygon with an index is kept.
    auto* lonely = static_cast<_GDI_GEOM_POLY*>(ZK_MAlloc(sizeof(_GDI_GEOM_POLY)));
    // Index 0 would be valid if the vertex count of 5 passed below were believed. As the array is
    // null, the count is stored as 0 and the polygon is dropped.
    lonely[0] = Poly({0, 0, 0});
    TGDIGeometry noVerts(5, 1, nullptr, lonely, 0);
    EXPECT_EQ(noVerts.GetNumPolys(), 0u);
    EXPECT_EQ(noVerts.GetNumVerts(), 0u);
    // Without a polygon array there are no polygons.
    TGDIGeometry noPolys(0, 4, nullptr, nullptr, 1);
    EXPECT_EQ(noPolys.GetNumPolys(), 0u);
    EXPECT_EQ(noPolys.GetPolyVertsPos(out, 0), nullptr);
}

} // namespace

} // namespace torvane::scene::test

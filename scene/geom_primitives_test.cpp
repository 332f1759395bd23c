// The primitives' shapes: counts, layouts, orientation, placement and limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "foundation/hx3d.h"
#include "scene/geom_circle.h"
#include "scene/geom_cone.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"
#include "scene/light_plane.h"
#include "scene/scene_testutil.h"

namespace torvane::scene::test {

namespace {

using Maker = std::function<std::unique_ptr<TObject3D>()>;

// A fixed mesh holding a 2 x 1 grid plane with texture coordinates.
std::unique_ptr<TObject3D> MakeFixedMesh() {
    HZK_MESH__* src = nullptr;
    // Two cells by one make 3 x 2 = 6 vertices and 2 x 1 x 2 = 4 triangles, the numbers the count
    // test expects for this shape.
    EXPECT_EQ(ZK_Mesh_CreatePlane(&src, 0, 0, 2, 1, 2, 1, 0, 1), 0);
    auto obj = std::make_unique<TGeomFixedMesh>();
    EXPECT_EQ(obj->SetMesh(src), 0);
    // The source can go at once because SetMesh took its own copy; a mesh that still leaned on src
    // would show up in the tests that use this maker.
    ZK_Mesh_Release(src);
    return obj;
}

// A maker instead of a finished object gives each test a fresh one, so a test may move or scale
// its shape without touching the others.
struct Shape {
    const char* what;
    Maker make;
};

// Shapes with a volume or an area, in both orientations where that matters.
const std::vector<Shape>& Shapes() {
    // Both directions of height are listed because a negative one reverses the faces. The second
    // radius of 9 given to the cylinders must have no effect. Spheres 4 and 5 have a single ring,
    // sphere 12 has several.
    static const std::vector<Shape> shapes = {
        {"plane", [] { return std::make_unique<TGeomPlane>(2, 3); }},
        {"light plane", [] { return std::make_unique<TLightPlane>(2, 3); }},
        {"box", [] { return std::make_unique<TGeomBox>(2, 3, 0, 0, 1.5f); }},
        {"box down", [] { return std::make_unique<TGeomBox>(2, 3, 0, 0, -1.5f); }},
        {"pyramid", [] { return std::make_unique<TGeomPyramid>(2, 3, 0.5f, 1, 2); }},
        {"pyramid down", [] { return std::make_unique<TGeomPyramid>(2, 3, 0.5f, 1, -2); }},
        {"pyramid flared", [] { return std::make_unique<TGeomPyramid>(1, 1, 3, 2, 1); }},
        {"circle", [] { return std::make_unique<TGeomCircle>(1.5f, 7); }},
        {"sphere 4", [] { return std::make_unique<TGeomSphere>(2, 4); }},
        {"sphere 5", [] { return std::make_unique<TGeomSphere>(2, 5); }},
        {"sphere 12", [] { return std::make_unique<TGeomSphere>(2, 12); }},
        {"cone", [] { return std::make_unique<TGeomCone>(2, 0.5f, 3, 7); }},
        {"cone down", [] { return std::make_unique<TGeomCone>(2, 0.5f, -3, 7); }},
        {"cone flared", [] { return std::make_unique<TGeomCone>(0.5f, 2, 3, 5); }},
        {"cylinder", [] { return std::make_unique<TGeomCylinder>(1, 9, 2, 3); }},
        {"cylinder down", [] { return std::make_unique<TGeomCylinder>(1, 9, -2, 16); }},
        {"torus", [] { return std::make_unique<TGeomTorus>(3, 1, 7, 5); }},
        {"fixed mesh", MakeFixedMesh},
    };
    return shapes;
}

MeshData ObjectSpaceMesh(const TObject3D& obj) {
    // The identity is passed explicitly, since a null matrix would apply the object's own
    // transform and give world space.
    _ZK_MAT4X4_F32 identity;
    HX3DMatrix4x4Identity_f32(&identity);
    TMeshPtr mesh(obj.CreateRenderMesh(&identity));
    EXPECT_NE(mesh, nullptr);
    // EXPECT_NE does not leave the function, so a null mesh needs its own way out: the caller gets
    // empty data and the failure is already recorded.
    return mesh ? ReadMesh(mesh.get()) : MeshData{};
}

::testing::AssertionResult FacesInRange(const Channel& c, uint32_t numFaces) {
    // The position, texture and normal channels are indexed by the same face number, so each must
    // hold exactly one entry per triangle before its corners are looked at.
    if (c.Faces.size() != numFaces)
        return ::testing::AssertionFailure() << c.Faces.size() << " faces, not " << numFaces;
    for (size_t f = 0; f < c.Faces.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const int i = Corner(c.Faces[f], k);
            if (i < 0 || static_cast<size_t>(i) >= c.Verts.size())
                return ::testing::AssertionFailure()
                       << "face " << f << " names vertex " << i << " of " << c.Verts.size();
        }
    return ::testing::AssertionSuccess();
}

TEST(Primitives, CountsAtSmallSegmentCounts) {
    struct Case {
        const char* what;
        Maker make;
        uint32_t drawVerts, drawPolys, faces, pos, map, norm;
    };
    // The numbers follow from the layouts. Sphere 6 has two rings of 6 and two poles, 14
    // positions; its texture has 6 entries per pole and 7 per ring, 6 + 7 + 7 + 6 = 26. Cone 3 has
    // 2 x 3 texture entries for the caps and 2 x 4 for the side, 14, and 3 side normals plus 2 cap
    // normals, 5. The torus texture has one extra row and column: 4 x 4 = 16 and 49 x 25 = 1225.
    const Case cases[] = {
        {"plane", [] { return std::make_unique<TGeomPlane>(1, 1); }, 4, 1, 2, 4, 4, 1},
        {"light plane", [] { return std::make_unique<TLightPlane>(1, 1); }, 4, 1, 2, 4, 4, 1},
        {"box", [] { return std::make_unique<TGeomBox>(1, 1, 0, 0, 1); }, 8, 6, 12, 8, 4, 6},
        {"circle 3", [] { return std::make_unique<TGeomCircle>(1, 3); }, 3, 1, 1, 3, 3, 1},
        {"circle 2 is 3", [] { return std::make_unique<TGeomCircle>(1, 2); }, 3, 1, 1, 3, 3, 1},
        {"circle 5", [] { return std::make_unique<TGeomCircle>(1, 5); }, 5, 1, 3, 5, 5, 1},
        // Two poles and one equatorial ring of 4.
        {"sphere 4", [] { return std::make_unique<TGeomSphere>(1, 4); }, 6, 8, 8, 6, 13, 6},
        // Still one ring (at 72 degrees), now of 5.
        {"sphere 5", [] { return std::make_unique<TGeomSphere>(1, 5); }, 7, 10, 10, 7, 16, 7},
        {"sphere 6", [] { return std::make_unique<TGeomSphere>(1, 6); }, 14, 18, 24, 14, 26, 14},
        {"cone 3", [] { return std::make_unique<TGeomCone>(1, 0, 1, 3); }, 6, 5, 8, 6, 14, 5},
        {"cylinder 4", [] { return std::make_unique<TGeomCylinder>(1, 0, 1, 4); }, 8, 6, 12, 8, 18,
         6},
        {"torus 3 x 3", [] { return std::make_unique<TGeomTorus>(2, 1, 3, 3); }, 9, 9, 18, 9, 16,
         9},
        {"torus as created", [] { return std::make_unique<TGeomTorus>(0, 5, 48, 24); }, 1152, 1152,
         2304, 1152, 1225, 1152},
        {"fixed mesh", MakeFixedMesh, 6, 4, 4, 6, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TObject3D> obj = c.make();
        GeometryPtr g(obj->CreateDrawGeometry());
        // This has to stop the test, because the next lines read through the pointer.
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->GetNumVerts(), c.drawVerts);
        EXPECT_EQ(g->GetNumPolys(), c.drawPolys);
        for (uint32_t p = 0; p < g->GetNumPolys(); ++p) {
            const _GDI_GEOM_POLY* poly = g->GetPoly(p);
            EXPECT_GE(poly->NumVerts, 3u);
            for (uint32_t k = 0; k < poly->NumVerts; ++k)
                ASSERT_LT(poly->Indices[k], g->GetNumVerts()) << "polygon " << p;
        }
        const MeshData m = ObjectSpaceMesh(*obj);
        EXPECT_EQ(m.NumFaces, c.faces);
        EXPECT_EQ(m.Pos.Verts.size(), c.pos);
        EXPECT_EQ(m.Map.Verts.size(), c.map);
        EXPECT_EQ(m.Norm.Verts.size(), c.norm);
        EXPECT_TRUE(FacesInRange(m.Pos, c.faces));
        EXPECT_TRUE(FacesInRange(m.Map, c.faces));
        EXPECT_TRUE(FacesInRange(m.Norm, c.faces));
        // The other two normal channels hold one entry whatever the shape's size, so a builder
        // that filled them per vertex would be noticed here.
        EXPECT_EQ(m.NormX.Verts.size(), 1u);
        EXPECT_EQ(m.NormY.Verts.size(), 1u);
    }
}

// Every triangle winds counter-clockwise seen from the side its shading
// normals point to, for both orientations of every solid.
TEST(Primitives, TrianglesFaceTheirShadingNormals) {
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.what);
        const MeshData m = ObjectSpaceMesh(*s.make());
        int checked = 0;
        for (uint32_t f = 0; f < m.NumFaces; ++f) {
            const _ZK_LFACE& pf = m.Pos.Faces[f];
            // The cross product of the two edges leaving corner 0 follows the right-hand rule, so
            // it points to the side from which the triangle runs counter-clockwise. For the
            // plane's first triangle, +x crossed with +y gives +z.
            const _ZK_VEC3D_F32 g = Cross(Sub(m.Pos.Verts[pf.i1], m.Pos.Verts[pf.i0]),
                                          Sub(m.Pos.Verts[pf.i2], m.Pos.Verts[pf.i0]));
            if (Length(g) < 1e-6f) continue; // degenerate (a cone's point)
            // Each corner is tested by itself because the corners of a smooth side carry different
            // normals. The limit is strict, so a normal lying in the triangle's plane or a zero
            // normal fails too.
            for (int k = 0; k < 3; ++k) {
                const _ZK_VEC3D_F32& n = m.Norm.Verts[Corner(m.Norm.Faces[f], k)];
                EXPECT_GT(Dot(g, n), 0) << "face " << f << " corner " << k;
            }
            ++checked;
        }
        // Without this an empty mesh, or one made of nothing but degenerate triangles, would pass
        // without a single comparison.
        EXPECT_GT(checked, 0);
    }
}

// The outline's polygons wind counter-clockwise seen from outside: their
// Newell normal points away from the solid's middle (the tube's middle for
// the torus).
TEST(Primitives, DrawPolygonsFaceOutwards) {
    for (const Shape& s : Shapes()) {
        const std::unique_ptr<TObject3D> obj = s.make();
        GeometryPtr g(obj->CreateDrawGeometry());
        ASSERT_NE(g, nullptr);
        // A two-sided outline, such as the plane's, has no outside to test against.
        if (g->GetTwoSide() != 0) continue;
        SCOPED_TRACE(s.what);
        // The mean of the vertices lies inside the convex solids of the list, which is what makes
        // a plain sign test possible below. The torus and the fixed mesh need another reference
        // and are picked out by type.
        _ZK_VEC3D_F32 middle{0, 0, 0};
        for (uint32_t i = 0; i < g->GetNumVerts(); ++i) {
            middle.x += g->GetVerts()[i].x / static_cast<float>(g->GetNumVerts());
            middle.y += g->GetVerts()[i].y / static_cast<float>(g->GetNumVerts());
            middle.z += g->GetVerts()[i].z / static_cast<float>(g->GetNumVerts());
        }
        const auto* torus = dynamic_cast<const TGeomTorus*>(obj.get());
        const auto* fixed = dynamic_cast<const TGeomFixedMesh*>(obj.get());
        for (uint32_t p = 0; p < g->GetNumPolys(); ++p) {
            std::vector<_ZK_VEC3D_F32> v(g->GetPolyNumVerts(p));
            g->GetPolyVertsPos(v.data(), p);
            _ZK_VEC3D_F32 newell{0, 0, 0}, centre{0, 0, 0};
            // Newell's sum runs over every edge, including the one from the last corner back to
            // the first, so it works for caps with many corners. The unit square (0, 0), (1, 0),
            // (1, 1), (0, 1) adds 0, 0, 2 and 0 to z: positive for counter-clockwise, and twice
            // the area.
            for (size_t k = 0; k < v.size(); ++k) {
                const _ZK_VEC3D_F32& a = v[k];
                const _ZK_VEC3D_F32& b = v[(k + 1) % v.size()];
                newell.x += (a.y - b.y) * (a.z + b.z);
                newell.y += (a.z - b.z) * (a.x + b.x);
                newell.z += (a.x - b.x) * (a.y + b.y);
                centre.x += a.x / static_cast<float>(v.size());
                centre.y += a.y / static_cast<float>(v.size());
                centre.z += a.z / static_cast<float>(v.size());
            }
            if (Length(newell) < 1e-6f) continue;
            _ZK_VEC3D_F32 inside = middle;
            if (torus != nullptr) {
                // The middle of a torus is in its hole, so the reference is the point of the ring
                // at the same angle as the polygon. With Radius1 3, a polygon centred at (4, 0, 0)
                // is measured from (3, 0, 0) and must face +x.
                const float r = std::hypot(centre.x, centre.y);
                inside = {centre.x / r * torus->GetRadius1(), centre.y / r * torus->GetRadius1(),
                          0};
            }
            if (fixed != nullptr) {
                // The grid plane faces +z.
                EXPECT_GT(newell.z, 0) << "polygon " << p;
                continue;
            }
            // The vector from the inner point to the polygon's centre stands for outwards; only
            // the sign of the product counts, not its size.
            EXPECT_GT(Dot(newell, Sub(centre, inside)), 0) << "polygon " << p;
        }
    }
}

// With a null matrix the mesh is in world space: points moved by Transform,
// normals turned by its upper 3 x 3 block and normalised (not for a fixed
// mesh, whose normals keep their length).
TEST(Primitives, RenderMeshFollowsTheTransform) {
    // Three different scales and three different angles keep a swapped axis or a wrong order of
    // the steps from cancelling out.
    const _ZK_VEC3D_F32 pos{1, -2, 3}, rot{30, -40, 110}, scl{2, 0.5f, 1.5f};
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.what);
        const std::unique_ptr<TObject3D> obj = s.make();
        obj->SetPos(&pos);
        obj->SetRot(&rot);
        obj->SetScl(&scl);
        _ZK_MAT4X4_F32 m;
        obj->GetTransform(&m);
        // The object already has its transform here, yet the identity matrix keeps this mesh in
        // object space, which makes it the reference for the world mesh.
        const MeshData local = ObjectSpaceMesh(*obj);
        TMeshPtr world(obj->CreateRenderMesh(nullptr));
        ASSERT_NE(world, nullptr);
        const MeshData w = ReadMesh(world.get());
        ASSERT_EQ(w.Pos.Verts.size(), local.Pos.Verts.size());
        for (size_t i = 0; i < w.Pos.Verts.size(); ++i) {
            _ZK_VEC3D_F32 p;
            // The test moves each local point itself by the matrix from GetTransform, so the mesh
            // is checked against the object's reported transform and not against a second mesh.
            HX3DVec3TransformCoord4x4_f32(&p, &local.Pos.Verts[i], &m);
            EXPECT_TRUE(Near(w.Pos.Verts[i], p, 1e-4f)) << "vertex " << i;
        }
        const bool fixed = dynamic_cast<const TGeomFixedMesh*>(obj.get()) != nullptr;
        ASSERT_EQ(w.Norm.Verts.size(), local.Norm.Verts.size());
        for (size_t i = 0; i < w.Norm.Verts.size(); ++i) {
            _ZK_VEC3D_F32 n;
            HX3DVec3TransformNormal4x4_f32(&n, &local.Norm.Verts[i], &m);
            // The primitives bring their normals back to unit length after the scale; the fixed
            // mesh does not, so its expected normals must keep the stretched length.
            if (!fixed) HX3DVec3Normalize_f32(&n, &n);
            EXPECT_TRUE(Near(w.Norm.Verts[i], n, 1e-5f)) << "normal " << i;
        }
        for (size_t f = 0; f < w.Pos.Faces.size(); ++f) {
            // Placing a mesh moves vertices only. One corner of the position faces and one of the
            // texture faces are compared to see that the indices stayed put.
            EXPECT_EQ(w.Pos.Faces[f].i0, local.Pos.Faces[f].i0);
            EXPECT_EQ(w.Map.Faces[f].i2, local.Map.Faces[f].i2);
        }
    }
}

// The closed solids at several segment counts, in both orientations. seamFaces
// is the first texture face that wraps around an axis (the cone's caps come
// first and do not), wrapV whether v wraps as well (the torus).
struct TClosedShape {
    std::string what;
    std::unique_ptr<TObject3D> obj;
    uint32_t seamFaces;
    bool wrapU, wrapV;
};

// The list owns its objects through unique_ptr and is built anew for each test that asks for it,
// unlike Shapes(), which keeps makers for the whole run.
std::vector<TClosedShape> ClosedShapes() {
    std::vector<TClosedShape> shapes;
    auto add = [&shapes](std::string what, std::unique_ptr<TObject3D> obj, uint32_t seamFaces,
                         bool wrapU, bool wrapV) {
        shapes.push_back({std::move(what), std::move(obj), seamFaces, wrapU, wrapV});
    };
    for (float h : {1.5f, -1.5f}) {
        const std::string down = h < 0 ? " down" : "";
        add("box" + down, std::make_unique<TGeomBox>(2, 3, 0, 0, h), 0, false, false);
        add("pyramid" + down, std::make_unique<TGeomPyramid>(2, 3, 0.5f, 1, h), 0, false, false);
        add("pointed pyramid" + down, std::make_unique<TGeomPyramid>(2, 3, 0, 0, h), 0, false,
            false);
        for (uint32_t n : {3u, 4u, 5u, 8u, 33u}) {
            const std::string at = " " + std::to_string(n) + down;
            // Each cap of n corners is a fan of n - 2 triangles, so the side starts at face 2 * n
            // - 4: with n = 5 the caps are faces 0 to 5 and the side starts at 6.
            add("cone" + at, std::make_unique<TGeomCone>(2, 0.5f, h, n), 2 * n - 4, true, false);
            add("pointed cone" + at, std::make_unique<TGeomCone>(2, 0, h, n), 2 * n - 4, true,
                false);
            add("cylinder" + at, std::make_unique<TGeomCylinder>(1, 0, h, n), 2 * n - 4, true,
                false);
        }
    }
    // Neighbouring counts such as 4 and 5 or 6 and 7 give the same number of rings but a different
    // gap at the south pole, so both the even and the odd case are covered.
    for (uint32_t n : {4u, 5u, 6u, 7u, 12u, 33u})
        add("sphere " + std::to_string(n), std::make_unique<TGeomSphere>(2, n), 0, true, false);
    // Most pairs differ in their two counts, so an index computed with segments and sides swapped
    // does not go unnoticed.
    for (auto [segments, sides] : {std::pair{3u, 3u}, {4u, 7u}, {12u, 5u}, {33u, 16u}})
        add("torus " + std::to_string(segments) + " x " + std::to_string(sides),
            std::make_unique<TGeomTorus>(3, 1, segments, sides), 0, true, true);
    return shapes;
}

// Every edge of the faces belongs to exactly two faces that run along it in
// opposite directions: the surface is closed and consistently wound.
::testing::AssertionResult ClosedAndConsistent(const std::vector<std::vector<uint32_t>>& faces) {
    // The key is an edge with its direction. The box triangles (1, 0, 2) and (1, 2, 3) share an
    // edge that the first runs as 2 -> 1 and the second as 1 -> 2, so each direction is counted
    // once.
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (const std::vector<uint32_t>& f : faces)
        for (size_t k = 0; k < f.size(); ++k) ++directed[{f[k], f[(k + 1) % f.size()]}];
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        // A count of 2 means two faces wound against each other or a doubled face; a missing way
        // back means a hole. Vertices are told apart by index and not by position, so the
        // coinciding top corners of a pointed cone still count as separate ones.
        if (count != 1 || back == directed.end() || back->second != 1)
            return ::testing::AssertionFailure()
                   << "edge " << edge.first << " -> " << edge.second << " runs " << count
                   << " times, back " << (back == directed.end() ? 0 : back->second) << " times";
    }
    return ::testing::AssertionSuccess();
}

TEST(Primitives, ClosedSolidsHaveEveryEdgeBetweenTwoOppositeFaces) {
    for (const TClosedShape& s : ClosedShapes()) {
        SCOPED_TRACE(s.what);
        const MeshData m = ObjectSpaceMesh(*s.obj);
        std::vector<std::vector<uint32_t>> triangles;
        for (const _ZK_LFACE& f : m.Pos.Faces)
            triangles.push_back({static_cast<uint32_t>(f.i0), static_cast<uint32_t>(f.i1),
                                 static_cast<uint32_t>(f.i2)});
        // The triangles and the outline's polygons are checked separately, since they are built by
        // different methods and one can be closed while the other is not.
        EXPECT_TRUE(ClosedAndConsistent(triangles)) << "render mesh";

        GeometryPtr g(s.obj->CreateDrawGeometry());
        ASSERT_NE(g, nullptr);
        std::vector<std::vector<uint32_t>> polygons;
        for (uint32_t p = 0; p < g->GetNumPolys(); ++p) {
            const _GDI_GEOM_POLY* poly = g->GetPoly(p);
            polygons.emplace_back(poly->Indices, poly->Indices + poly->NumVerts);
        }
        EXPECT_TRUE(ClosedAndConsistent(polygons)) << "outline";
    }
}

// The texture wraps around the solid without a tear: a texture triangle
// covers at most a few steps of the grid, never the width of the picture
// back across the seam (where the coordinates run from almost 1 back to 0);
// and no texture triangle is mirrored against the others, seen from outside.
TEST(Primitives, TextureTrianglesNeverSpanTheSeam) {
    for (const TClosedShape& s : ClosedShapes()) {
        SCOPED_TRACE(s.what);
        const MeshData m = ObjectSpaceMesh(*s.obj);
        int positive = 0, negative = 0;
        for (uint32_t f = 0; f < m.NumFaces; ++f) {
            const _ZK_LFACE& t = m.Map.Faces[f];
            const _ZK_VEC3D_F32 a = m.Map.Verts[t.i0], b = m.Map.Verts[t.i1], c = m.Map.Verts[t.i2];
            // This is twice the signed area in texture space; its sign tells which way round the
            // triangle lies in the picture. Areas within 1e-9 of zero count for neither side.
            const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (area > 1e-9f) ++positive;
            if (area < -1e-9f) ++negative;
            // The caps have already been counted for orientation above. They skip only the span
            // limit, which is meant for faces that go round the axis.
            if (f < s.seamFaces) continue;
            const float spanU = std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x});
            const float spanV = std::max({a.y, b.y, c.y}) - std::min({a.y, b.y, c.y});
            // One half separates the two cases even at the smallest count. With 3 columns a proper
            // face spans 1/3, while a last face that went back to the first column instead of the
            // seam copy would run from 2/3 to 0.
            if (s.wrapU) {
                EXPECT_LT(spanU, 0.5f) << "texture face " << f;
            }
            if (s.wrapV) {
                EXPECT_LT(spanV, 0.5f) << "texture face " << f;
            }
        }
        // Either sign is accepted as long as the solid keeps to one, because the direction of v
        // decides which sign a correct face has.
        EXPECT_TRUE(positive == 0 || negative == 0)
            << positive << " texture faces one way round, " << negative << " the other";
    }
}

TEST(Plane, TwoTrianglesWithTheTextureUpright) {
    TGeomPlane plane(2, 4);
    const MeshData m = ObjectSpaceMesh(plane);
    // Halves of 2 and 4 are exact in floating point, so the corners can be compared with a
    // tolerance of 0.
    const std::vector<_ZK_VEC3D_F32> pos = {{-1, -2, 0}, {1, -2, 0}, {-1, 2, 0}, {1, 2, 0}};
    ASSERT_EQ(m.Pos.Verts.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(Near(m.Pos.Verts[i], pos[i], 0)) << i;
    EXPECT_EQ(m.Pos.Faces[0].i0, 0);
    EXPECT_EQ(m.Pos.Faces[1].i1, 3);
    EXPECT_TRUE(Near(m.Norm.Verts[0], {0, 0, 1}, 0));
    // The corner (-1, 2, 0) is vertex 2; its texture coordinate is (0, 0),
    // and u grows with x.
    EXPECT_TRUE(Near(m.Map.Verts[2], {0, 0, 0}, 0));
    EXPECT_TRUE(Near(m.Map.Verts[1], {1, 1, 0}, 0));
}

// The light plane is built from the same rectangle functions as the plane, so the two must agree
// exactly and the tolerance is 0. The sizes are compared first because the loops index both lists
// by one counter.
TEST(LightPlane, DrawsAndRendersExactlyLikeAPlane) {
    TLightPlane light(3, 5);
    TGeomPlane plane(3, 5);
    const MeshData a = ObjectSpaceMesh(light), b = ObjectSpaceMesh(plane);
    ASSERT_EQ(a.Pos.Verts.size(), b.Pos.Verts.size());
    for (size_t i = 0; i < a.Pos.Verts.size(); ++i)
        EXPECT_TRUE(Near(a.Pos.Verts[i], b.Pos.Verts[i], 0));
    GeometryPtr ga(light.CreateDrawGeometry()), gb(plane.CreateDrawGeometry());
    ASSERT_EQ(ga->GetNumVerts(), gb->GetNumVerts());
    for (uint32_t i = 0; i < ga->GetNumVerts(); ++i)
        EXPECT_TRUE(Near(ga->GetVerts()[i], gb->GetVerts()[i], 0));
    EXPECT_EQ(ga->GetTwoSide(), 1u);
}

TEST(Box, FaceLayout) {
    TGeomBox box(2, 4, 0, 0, 1);
    const MeshData m = ObjectSpaceMesh(box);
    // The corner numbers work as bits: 1 stands for +x, 2 for +y and 4 for the far end of the
    // height. Corner 5 is 4 + 1, so it lies at +x, -y and the top, which is (1, -2, 1) in this
    // box.
    const std::vector<std::vector<int>> faces = {{1, 0, 2}, {1, 2, 3}, {2, 0, 4}, {2, 4, 6},
                                                 {0, 1, 5}, {0, 5, 4}, {1, 3, 7}, {1, 7, 5},
                                                 {3, 2, 6}, {3, 6, 7}, {4, 5, 7}, {4, 7, 6}};
    const std::vector<_ZK_VEC3D_F32> normals = {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0},
                                                {1, 0, 0},  {0, 1, 0},  {0, 0, 1}};
    ASSERT_EQ(m.NumFaces, 12u);
    for (uint32_t f = 0; f < 12; ++f) {
        SCOPED_TRACE(f);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(Corner(m.Pos.Faces[f], k), faces[f][k]);
        // Two triangles in a row make one side of the box, so f / 2 picks the side: faces 2 and 3
        // both take normal 1, (-1, 0, 0).
        EXPECT_TRUE(Near(m.Norm.Verts[m.Norm.Faces[f].i1], normals[f / 2], 0));
        EXPECT_EQ(m.Map.Faces[f].i1, f % 2 ? 3 : 1);
    }
    EXPECT_TRUE(Near(m.Pos.Verts[5], {1, -2, 1}, 0));
}

TEST(Box, NegativeHeightReversesEveryFaceAndFlipsTheCapNormals) {
    TGeomBox up(2, 2, 0, 0, 1), down(2, 2, 0, 0, -1);
    const MeshData u = ObjectSpaceMesh(up), d = ObjectSpaceMesh(down);
    ASSERT_EQ(u.NumFaces, 12u);
    ASSERT_EQ(d.NumFaces, 12u);
    for (uint32_t f = 0; f < 12; ++f) {
        // Swapping the first and last corner while the middle one stays reverses the winding: (1,
        // 0, 2) becomes (2, 0, 1). The texture faces must be swapped the same way, or the picture
        // would come apart from the corners.
        EXPECT_EQ(d.Pos.Faces[f].i0, u.Pos.Faces[f].i2) << f;
        EXPECT_EQ(d.Pos.Faces[f].i1, u.Pos.Faces[f].i1) << f;
        EXPECT_EQ(d.Pos.Faces[f].i2, u.Pos.Faces[f].i0) << f;
        EXPECT_EQ(d.Map.Faces[f].i0, u.Map.Faces[f].i2) << f;
        EXPECT_EQ(d.Map.Faces[f].i2, u.Map.Faces[f].i0) << f;
    }
    // Fixed numbers are checked beside the comparison, as a mistake shared by both boxes would
    // pass the loop above.
    EXPECT_EQ(d.Map.Faces[0].i0, 3);
    EXPECT_EQ(d.Map.Faces[1].i0, 2);
    // Faces 0 and 1 lie on z = 0, now the top of the solid.
    EXPECT_TRUE(Near(d.Norm.Verts[d.Norm.Faces[0].i0], {0, 0, 1}, 0));
    // Face 10 belongs to the cap at the far end of the height, which is the underside when the box
    // hangs down.
    EXPECT_TRUE(Near(d.Norm.Verts[d.Norm.Faces[10].i0], {0, 0, -1}, 0));
    EXPECT_TRUE(Near(d.Pos.Verts[7], {1, 1, -1}, 0));
    // The outline's quads are reversed too.
    GeometryPtr gu(up.CreateDrawGeometry()), gd(down.CreateDrawGeometry());
    // A quad is reversed by reading it from the end, so corner 0 is compared with corner 3 and
    // corner 1 with corner 2.
    for (uint32_t p = 0; p < 6; ++p)
        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ(gd->GetPoly(p)->Indices[k], gu->GetPoly(p)->Indices[3 - k]);
}

TEST(Pyramid, SideNormalsLeanByTheFullWidthDifference) {
    TGeomPyramid pyramid(2, 2, 0, 2, 1);
    const MeshData m = ObjectSpaceMesh(pyramid);
    // Faces 2 and 3 are the -x side; its normal before normalising is
    // (-Height, 0, Width1 - Width2).
    const _ZK_VEC3D_F32 expected{-1 / std::sqrt(5.0f), 0, 2 / std::sqrt(5.0f)};
    EXPECT_TRUE(Near(m.Norm.Verts[m.Norm.Faces[2].i0], expected));
    EXPECT_TRUE(Near(m.Norm.Verts[m.Norm.Faces[3].i2], expected));
    // Equal lengths: the y sides stand upright.
    EXPECT_TRUE(Near(m.Norm.Verts[m.Norm.Faces[8].i0], {0, 1, 0}));
}

TEST(Pyramid, EqualRectanglesMakeABoxAndAPointKeepsATopQuad) {
    TGeomPyramid pyramid(2, 3, 2, 3, 1.5f);
    TGeomBox box(2, 3, 0, 0, 1.5f);
    const MeshData p = ObjectSpaceMesh(pyramid), b = ObjectSpaceMesh(box);
    // With equal rectangles the sides stand upright, so the pyramid must match the box's vertices
    // and normals exactly, in the same order.
    for (size_t i = 0; i < p.Pos.Verts.size(); ++i)
        EXPECT_TRUE(Near(p.Pos.Verts[i], b.Pos.Verts[i], 0));
    for (size_t i = 0; i < p.Norm.Verts.size(); ++i)
        EXPECT_TRUE(Near(p.Norm.Verts[i], b.Norm.Verts[i], 0));

    TGeomPyramid pointed(2, 2, 0, 0, 3);
    GeometryPtr g(pointed.CreateDrawGeometry());
    ASSERT_EQ(g->GetPolyNumVerts(5), 4u);
    _ZK_VEC3D_F32 top[4];
    g->GetPolyVertsPos(top, 5);
    // Polygon 5 is the top. The outline gives a zero-sized top rectangle a half size of 0.00001,
    // so its four corners stay distinct; the height is not altered.
    for (const _ZK_VEC3D_F32& v : top) {
        EXPECT_FLOAT_EQ(std::fabs(v.x), 0.00001f);
        EXPECT_FLOAT_EQ(std::fabs(v.y), 0.00001f);
        EXPECT_EQ(v.z, 3);
    }
    // The render mesh keeps the point.
    const MeshData r = ObjectSpaceMesh(pointed);
    EXPECT_TRUE(Near(r.Pos.Verts[4], {0, 0, 3}, 0));
}

TEST(Circle, ThreeSidesRenderOneTriangleFromPlusX) {
    TGeomCircle circle(2, 8);
    // The setter returns the value it stored, not the one it was given, so raising 2 to the least
    // count of 3 is visible here.
    EXPECT_EQ(circle.SetSides(2), 3u);
    const MeshData m = ObjectSpaceMesh(circle);
    ASSERT_EQ(m.NumFaces, 1u);
    EXPECT_EQ(m.Pos.Faces[0].i0, 0);
    EXPECT_EQ(m.Pos.Faces[0].i1, 1);
    EXPECT_EQ(m.Pos.Faces[0].i2, 2);
    EXPECT_TRUE(Near(m.Map.Verts[0], {1, 0.5f, 0}, 0));
    EXPECT_TRUE(Near(m.Pos.Verts[0], {2, 0, 0}, 0));
    // The second corner sits a third of a turn on from +x; 2.0943951 is 2 * pi / 3.
    EXPECT_TRUE(Near(m.Pos.Verts[1], {2 * std::cos(2.0943951f), 2 * std::sin(2.0943951f), 0}));
}

TEST(Sphere, RingsSitAtMultiplesOfTheStepFromTheNorthPole) {
    struct Case {
        uint32_t segments;
        std::vector<float> ringPolarDegrees;
    };
    // The step is 360 degrees divided by the segments, counted from the north pole, and the number
    // of rings is segments / 2 - 1 rounded down. With 5 segments the one ring is at 72 degrees,
    // which leaves 108 degrees down to the south pole.
    const Case cases[] = {{4, {90}}, {5, {72}}, {6, {60, 120}}, {7, {360.0f / 7, 720.0f / 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segments);
        TGeomSphere sphere(3, c.segments);
        const MeshData m = ObjectSpaceMesh(sphere);
        EXPECT_TRUE(Near(m.Pos.Verts.front(), {0, 0, 3}, 0));
        EXPECT_TRUE(Near(m.Pos.Verts.back(), {0, 0, -3}, 0));
        for (size_t k = 0; k < c.ringPolarDegrees.size(); ++k) {
            const float theta = c.ringPolarDegrees[k] * std::numbers::pi_v<float> / 180;
            for (uint32_t j = 0; j < c.segments; ++j) {
                const float phi =
                    2 * std::numbers::pi_v<float> * static_cast<float>(j) / c.segments;
                const _ZK_VEC3D_F32 expected{3 * std::sin(theta) * std::cos(phi),
                                             3 * std::sin(theta) * std::sin(phi),
                                             3 * std::cos(theta)};
                // Vertex 0 is the north pole, so ring k starts at 1 + k * segments. With 6
                // segments, column 2 of the second ring is vertex 1 + 6 + 2 = 9.
                EXPECT_TRUE(Near(m.Pos.Verts[1 + k * c.segments + j], expected, 1e-5f));
            }
        }
        // Smooth normals: each is its unit position.
        for (size_t i = 0; i < m.Pos.Verts.size(); ++i) {
            const _ZK_VEC3D_F32 p = m.Pos.Verts[i];
            EXPECT_TRUE(Near(m.Norm.Verts[i], {p.x / 3, p.y / 3, p.z / 3}));
        }
    }
}

TEST(Sphere, TextureSeamAndPolesRunTheFullRange) {
    TGeomSphere sphere(1, 4);
    const MeshData m = ObjectSpaceMesh(sphere);
    // 4 north-pole copies, one ring of 5 at v = 2/4, 4 south-pole copies.
    ASSERT_EQ(m.Map.Verts.size(), 13u);
    // Pole copy j has u = j / 4, one copy per column. The ring row takes entries 4 to 8, where 8
    // repeats the first column with u = 1, and the south-pole copies follow from 9 to 12.
    EXPECT_TRUE(Near(m.Map.Verts[3], {0.75f, 0, 0}, 0));
    EXPECT_TRUE(Near(m.Map.Verts[4], {0, 0.5f, 0}, 0));
    EXPECT_TRUE(Near(m.Map.Verts[8], {1, 0.5f, 0}, 0));
    EXPECT_TRUE(Near(m.Map.Verts[12], {0.75f, 1, 0}, 0));
    // The last north triangle closes the ring on the seam copy.
    EXPECT_EQ(m.Pos.Faces[3].i1, 1);
    EXPECT_EQ(m.Map.Faces[3].i1, 8);
}

TEST(Cone, PointedTopAndHangingSolid) {
    TGeomCone pointed(2, 0, 3, 6);
    const MeshData p = ObjectSpaceMesh(pointed);
    // The top ring keeps its six vertices, 6 to 11, although they share one place. The face count
    // therefore stays at 4 * 6 - 4 = 20.
    for (uint32_t k = 6; k < 12; ++k) EXPECT_TRUE(Near(p.Pos.Verts[k], {0, 0, 3}, 0));
    EXPECT_EQ(p.NumFaces, 20u); // the top fan is still there

    TGeomCone up(2, 1, 3, 6), down(2, 1, -3, 6);
    const MeshData u = ObjectSpaceMesh(up), d = ObjectSpaceMesh(down);
    for (size_t i = 0; i < u.Pos.Verts.size(); ++i) {
        // The sign of the height changes z and nothing else, so the vertices keep their order; the
        // reversal is in the faces.
        const _ZK_VEC3D_F32 mirrored{u.Pos.Verts[i].x, u.Pos.Verts[i].y, -u.Pos.Verts[i].z};
        EXPECT_TRUE(Near(d.Pos.Verts[i], mirrored, 0));
    }
    // Face 0 belongs to the cap on z = 0: down for the standing cone, up for
    // the hanging one.
    EXPECT_TRUE(Near(u.Norm.Verts[u.Norm.Faces[0].i0], {0, 0, -1}, 0));
    EXPECT_TRUE(Near(d.Norm.Verts[d.Norm.Faces[0].i0], {0, 0, 1}, 0));
    // With 6 sides each cap has 4 triangles, so face 4 is the first of the cap at z = Height.
    EXPECT_TRUE(Near(d.Norm.Verts[d.Norm.Faces[4].i0], {0, 0, -1}, 0));
}

TEST(Cone, SideFacesTextureAndNormalsPerColumn) {
    const uint32_t N = 5;
    TGeomCone cone(2, 1, 3, N);
    const MeshData m = ObjectSpaceMesh(cone);
    const uint32_t side = 2 * N - 4;
    // Column 0: (1, N + 1, N), (1, N, 0); texture rows v = 1 at z = 0 and
    // v = 0 at the top; each corner takes its column's normal.
    const std::vector<std::vector<int>> pos = {{1, N + 1, N}, {1, N, 0}};
    // The texture list holds 2 * N entries for the caps, then the top row from 2 * N and the
    // bottom row from 3 * N + 1, each with N + 1 entries. For N = 5 the top row is 10 to 15 and
    // the bottom row 16 to 21, so the first face reads 17, 11, 10.
    const std::vector<std::vector<int>> map = {{3 * N + 2, 2 * N + 1, 2 * N},
                                               {3 * N + 2, 2 * N, 3 * N + 1}};
    const std::vector<std::vector<int>> norm = {{1, 1, 0}, {1, 0, 0}};
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(Corner(m.Pos.Faces[side + t], k), pos[t][k]);
            EXPECT_EQ(Corner(m.Map.Faces[side + t], k), map[t][k]);
            EXPECT_EQ(Corner(m.Norm.Faces[side + t], k), norm[t][k]);
        }
    // The last column wraps in position but not in texture.
    const _ZK_LFACE& last = m.Pos.Faces[4 * N - 5];
    EXPECT_EQ(last.i0, 0);
    EXPECT_EQ(last.i2, static_cast<int>(N - 1));
    EXPECT_EQ(m.Map.Faces[4 * N - 6].i0, static_cast<int>(4 * N + 1));
    EXPECT_TRUE(Near(m.Map.Verts[3 * N], {1, 0, 0}, 1e-6f));
    // Side normal k: (|H| cos, |H| sin, r1 - r2), normalised.
    const float len = std::sqrt(9.0f + 1.0f);
    EXPECT_TRUE(Near(m.Norm.Verts[0], {3 / len, 0, 1 / len}));
}

TEST(Cylinder, Radius2NeverShapesIt) {
    TGeomCylinder a(1.5f, 0, 2, 8), b(1.5f, 7, 2, 8);
    const MeshData ma = ObjectSpaceMesh(a), mb = ObjectSpaceMesh(b);
    for (size_t i = 0; i < ma.Pos.Verts.size(); ++i)
        EXPECT_TRUE(Near(ma.Pos.Verts[i], mb.Pos.Verts[i], 0));
    // Vertex 8 is the first of the top ring. It lies at the bottom radius of 1.5 although this
    // cylinder was given 0 as its second radius.
    EXPECT_TRUE(Near(ma.Pos.Verts[8], {1.5f, 0, 2}, 0));
    // Upright side normals.
    EXPECT_TRUE(Near(ma.Norm.Verts[0], {1, 0, 0}));
}

TEST(Torus, TubeAroundTheRingAndTheTextureGrid) {
    TGeomTorus torus(3, 1, 4, 4);
    const MeshData m = ObjectSpaceMesh(torus);
    // Vertices run round the tube first and then along the ring. Vertex 0 is at 3 + 1 = 4 on x,
    // vertex 1 is a quarter turn up the tube, and vertex 4 starts the next section, a quarter turn
    // round the ring.
    EXPECT_TRUE(Near(m.Pos.Verts[0], {4, 0, 0}));
    EXPECT_TRUE(Near(m.Pos.Verts[1], {3, 0, 1}));
    EXPECT_TRUE(Near(m.Pos.Verts[4], {0, 4, 0}));
    EXPECT_TRUE(Near(m.Norm.Verts[5], {0, 0, 1}));
    EXPECT_TRUE(Near(m.Map.Verts[24], {1, 1, 0}, 1e-6f));
    // The last quad closes both seams in position, not in texture.
    const _ZK_LFACE& last = m.Pos.Faces.back();
    EXPECT_EQ(last.i0, 15);
    EXPECT_EQ(last.i1, 0);
    EXPECT_EQ(last.i2, 12);
    // The texture grid is 5 x 5, so entry 24 is its last corner and 19 the end of the row before.
    // In position the same two corners wrap round to 0 and 12.
    EXPECT_EQ(m.Map.Faces.back().i1, 24);
    EXPECT_EQ(m.Map.Faces.back().i2, 19);

    // Radius1 0 (as the tool creates it): a spindle with the same counts.
    TGeomTorus spindle(0, 5, 48, 24);
    GeometryPtr g(spindle.CreateDrawGeometry());
    EXPECT_EQ(g->GetNumPolys(), 48u * 24u);
}

// Counts that would overflow 32 bits, or exceed the shape limit, give no
// shape instead of a wrong one; the parameters themselves are stored.
TEST(Primitives, OversizedCountsGiveNullShapes) {
    struct Case {
        const char* what;
        Maker make;
    };
    // Several counts are chosen to wrap in 32 bits: 4 * 0x40000000 and 65536 * 65536 both come to
    // 2^32, which would be stored as 0 and look like a small shape. Others stay within 32 bits and
    // test the shape limit itself, as the circle with 2^22 + 1 sides does.
    const Case cases[] = {
        {"circle", [] { return std::make_unique<TGeomCircle>(1, 0xFFFFFFFFu); }},
        {"circle just over", [] { return std::make_unique<TGeomCircle>(1, (1u << 22) + 1); }},
        {"sphere", [] { return std::make_unique<TGeomSphere>(1, 0x80000000u); }},
        {"sphere wide", [] { return std::make_unique<TGeomSphere>(1, 65536); }},
        {"cone 4N wraps", [] { return std::make_unique<TGeomCone>(1, 1, 1, 0x40000000u); }},
        {"cylinder", [] { return std::make_unique<TGeomCylinder>(1, 1, 1, 0xFFFFFFFFu); }},
        {"torus S*D wraps", [] { return std::make_unique<TGeomTorus>(2, 1, 65536, 65536); }},
        {"torus long", [] { return std::make_unique<TGeomTorus>(2, 1, 0xFFFFFFFFu, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TObject3D> obj = c.make();
        // The owning pointer frees a shape that was built against expectation, so a failing case
        // does not leak a huge one.
        EXPECT_EQ(GeometryPtr(obj->CreateDrawGeometry()), nullptr);
        EXPECT_EQ(TMeshPtr(obj->CreateRenderMesh(nullptr)), nullptr);
    }
    TGeomSphere sphere(1, 8);
    // The setter keeps the oversized count; the limit applies when a shape is built. Going back to
    // 256 must give a mesh again from the same object.
    EXPECT_EQ(sphere.SetSegments(0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(sphere.SetSegments(256), 256u);
    EXPECT_NE(TMeshPtr(sphere.CreateRenderMesh(nullptr)), nullptr);
}

TEST(FixedMesh, KeepsItsOwnCopyAndHasNoShapeWithoutOne) {
    TGeomFixedMesh obj;
    EXPECT_EQ(obj.CreateDrawGeometry(), nullptr);
    EXPECT_EQ(obj.CreateRenderMesh(nullptr), nullptr);
    const uint64_t id = obj.GetMeshID();
    EXPECT_EQ(obj.SetMesh(nullptr), ZK_MESH_E_HANDLE);
    // A refused mesh must not renew the id, or the object would look changed to anyone who
    // compares ids.
    EXPECT_EQ(obj.GetMeshID(), id);

    HZK_MESH__* src = nullptr;
    ASSERT_EQ(ZK_Mesh_CreatePlane(&src, 1, 2, 2, 2, 1, 1, 0, 1), 0);
    ASSERT_EQ(obj.SetMesh(src), 0);
    EXPECT_NE(obj.GetMeshID(), id);
    EXPECT_NE(obj.GetMesh(), src);
    ZK_Mesh_Release(src);

    // Scale 2 about z = 0: normals are turned and keep the scale.
    const _ZK_VEC3D_F32 scl{2, 2, 2};
    obj.SetScl(&scl);
    TMeshPtr world(obj.CreateRenderMesh(nullptr));
    ASSERT_NE(world, nullptr);
    const MeshData m = ReadMesh(world.get());
    ASSERT_EQ(m.NumFaces, 2u);
    // The source's first vertex is (0, 1, 0), which the scale of 2 moves to (0, 2, 0). The normal
    // is stretched to length 2 along with it.
    EXPECT_TRUE(Near(m.Pos.Verts[0], {0, 2, 0}, 0));
    EXPECT_TRUE(Near(m.Norm.Verts[0], {0, 0, 2}, 0));
    EXPECT_EQ(m.Map.Verts.size(), 4u);

    GeometryPtr g(obj.CreateDrawGeometry());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetNumPolys(), 2u);
    EXPECT_EQ(g->GetTwoSide(), 0u);
    EXPECT_TRUE(Near(g->GetVerts()[0], {0, 1, 0}, 0)); // object space
}

TEST(FixedMesh, FacesOutsideTheVertexListAreLeftOutOfTheOutline) {
    HZK_MESH__* src = nullptr;
    ASSERT_EQ(ZK_Mesh_CreatePlane(&src, 0, 0, 1, 1, 2, 1, 0, 0), 0);
    // The grid has 6 vertices, so 99 is past the end and -1 is before the start. They replace
    // faces 1 and 2 of the 4, which leaves two good faces for the outline.
    const _ZK_LFACE bad[2] = {{0, 1, 99}, {-1, 0, 1}};
    ASSERT_EQ(ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshPos(src), bad, 1, 2), 0);
    TGeomFixedMesh obj;
    // The bad faces are written to the source before the object copies it, since the object's own
    // mesh must not be changed once set. SetMesh accepts them; the outline is where they are
    // dropped.
    ASSERT_EQ(obj.SetMesh(src), 0);
    ZK_Mesh_Release(src);
    GeometryPtr g(obj.CreateDrawGeometry());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetNumPolys(), 2u);
    for (uint32_t p = 0; p < g->GetNumPolys(); ++p)
        for (uint32_t k = 0; k < 3; ++k) EXPECT_LT(g->GetPoly(p)->Indices[k], g->GetNumVerts());
}

} // namespace

} // namespace torvane::scene::test

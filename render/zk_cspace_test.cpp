/*
 * Builds collision spaces from small meshes, fires rays at them and checks the answers bit for bit
 * against two references: the tree search run step by step, and a plain scan over the valid faces.
 * The structs P64 and P32 give the two precisions one set of names, so the typed tests and helper
 * templates are written once. Further tests hold the cheap box classification against the exact
 * ray-box test, and check the build itself: node lists, matrices, split limits, thread counts and
 * failed allocations. The meshes must outlive the spaces built from them, because a space borrows
 * their vertex arrays.
 */
#include "render/zk_cspace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <malloc.h>

#include "foundation/hx3d.h"
#include "foundation/hx3d_geom.h"
#include "render/zk_cspace_boxtest_internal.h"
#include "render/zk_cspace_geom_internal.h"
#include "render/zk_cspace_internal.h"
#include "render/zk_cspace_testutil.h"
#include "testing/alloc_limit.h"

namespace torvane::render::test {
namespace {

// ---- Both precisions behind one face ----

struct P64 {
    using T = double;
    using Space = _ZK_CSPACE_F64;
    using V3 = _ZK_VEC3D_F64;
    using Ray = _ZK_RAY3D_F64;
    using M4 = _ZK_MAT4X4_F64;
    using Pixel = _ZK_CSPACE_PIXEL_F64;
    static Space* Create(Space* s, const _ZK_MESH_RAW_F32* it, uint32_t n, uint32_t passes,
                         uint32_t threads) {
        return ZK_CSpace__Create_f64(s, it, n, passes, threads);
    }
    static void Release(Space* s) { ZK_CSpace_Release_f64(s); }
    static _ZK_FACE_INDEX Query(const Space* s, V3* p, T* d, const Ray* r, _ZK_FACE_INDEX ex,
                                uint32_t lim, int norm) {
        return ZK_CSpace_GetDepthByRay3D_FaceIndex_f64(s, p, d, r, ex, lim, 0, norm);
    }
    // Starts at the given node without testing that node's own box against the ray, unlike Query,
    // which rejects a ray that misses the root's box. TreeQuery below adds that step.
    static _ZK_FACE_INDEX Tree(const Space* s, V3* p, T* d, HBINPIX3D n, const Ray* r,
                               _ZK_FACE_INDEX ex, uint32_t lim) {
        return ZK_CSpace__GetDepthByRay3D_FaceIndex_f64(s, p, d, n, r, ex, lim, 0);
    }
    // Takes the depth before the position, the reverse of Query and Tree. In P32 and P64 the two
    // pointers have different types, so swapped arguments do not compile.
    static int32_t Face(const Space* s, T* d, V3* p, const Ray* r, _ZK_FACE_INDEX f) {
        return ZK_CSpace_Ray3IntersectFace_f64(s, d, p, r, f);
    }
    // The exact ray-box test that both searches rely on in the end; the classification tests use
    // it as the reference.
    static int32_t Cube(const V3* p, const V3* d, const V3* a, const V3* b) {
        return HX3DRay3IntersectCube_f64(p, d, a, b);
    }
};

struct P32 {
    using T = float;
    using Space = _ZK_CSPACE_F32;
    using V3 = _ZK_VEC3D_F32;
    using Ray = _ZK_RAY3D_F32;
    using M4 = _ZK_MAT4X4_F32;
    using Pixel = _ZK_CSPACE_PIXEL_F32;
    static Space* Create(Space* s, const _ZK_MESH_RAW_F32* it, uint32_t n, uint32_t passes,
                         uint32_t threads) {
        return ZK_CSpace__Create_f32(s, it, n, passes, threads);
    }
    static void Release(Space* s) { ZK_CSpace_Release_f32(s); }
    static _ZK_FACE_INDEX Query(const Space* s, V3* p, T* d, const Ray* r, _ZK_FACE_INDEX ex,
                                uint32_t lim, int norm) {
        return ZK_CSpace_GetDepthByRay3D_FaceIndex_f32(s, p, d, r, ex, lim, 0, norm);
    }
    static _ZK_FACE_INDEX Tree(const Space* s, V3* p, T* d, HBINPIX3D n, const Ray* r,
                               _ZK_FACE_INDEX ex, uint32_t lim) {
        return ZK_CSpace__GetDepthByRay3D_FaceIndex_f32(s, p, d, n, r, ex, lim, 0);
    }
    static int32_t Face(const Space* s, T* d, V3* p, const Ray* r, _ZK_FACE_INDEX f) {
        return ZK_CSpace_Ray3IntersectFace_f32(s, d, p, r, f);
    }
    static int32_t Cube(const V3* p, const V3* d, const V3* a, const V3* b) {
        return HX3DRay3IntersectCube_f32(p, d, a, b);
    }
};

// A space released at the end of the scope.
template <typename P>
struct Built {
    // Zeroed first, so the destructor may release the record whatever Create did with it. ok is
    // null after a failed build and points to s after a good one, which is why the tests check ok
    // before they touch s.
    typename P::Space s{};
    typename P::Space* ok = nullptr;
    // The item array dies at the end of this constructor, which is allowed: the space needs the
    // items during the build alone. The vertex arrays are another matter. The space keeps pointers
    // into each mesh's positions, so the Mesh objects passed here must stay alive and unmoved as
    // long as this object.
    Built(const std::vector<const Mesh*>& meshes, uint32_t passes = ZK_CSPACE_RENDER_PASSES,
          uint32_t threads = 0) {
        std::vector<_ZK_MESH_RAW_F32> items;
        for (const Mesh* m : meshes) items.push_back(m->Raw());
        ok = P::Create(&s, items.data(), static_cast<uint32_t>(items.size()), passes, threads);
    }
    ~Built() { P::Release(&s); }
    // A copy would hold the same pointers and release them a second time, and its ok would still
    // point into the first object.
    Built(const Built&) = delete;
    Built& operator=(const Built&) = delete;
};

// Rounds the double test ray to the precision under test. In single precision a unit direction is
// then unit length only to rounding, so results with and without normalizeDir can differ in their
// last bits; comparisons must use the same setting on both sides.
template <typename P>
typename P::Ray MakeRay(const Ray& r) {
    using T = typename P::T;
    return typename P::Ray{{T(r.o[0]), T(r.o[1]), T(r.o[2])}, {T(r.d[0]), T(r.d[1]), T(r.d[2])}};
}

// One query result. The fields start at values no expected hit in these tests has, and a miss
// leaves the outputs alone, so a search that writes its outputs and then reports a miss shows up
// as a difference from -7.
template <typename P>
struct Answer {
    _ZK_FACE_INDEX face = ZK_FACE_INDEX_NONE;
    typename P::V3 pos{-7, -7, -7};
    typename P::T depth = -7;
};

// Compares bytes, not values: 0.0 and -0.0 count as different, and two NaNs with the same bits
// count as equal. This is stricter than a tolerance on purpose, since both searches promise the
// same triangle arithmetic and so the same bits.
template <typename P>
bool Same(const Answer<P>& a, const Answer<P>& b) {
    return a.face == b.face && std::memcmp(&a.pos, &b.pos, sizeof a.pos) == 0 &&
           std::memcmp(&a.depth, &b.depth, sizeof a.depth) == 0;
}

template <typename P>
std::string Show(const Answer<P>& a) {
    return "face " + std::to_string(a.face) + " at (" + std::to_string(a.pos.x) + ", " +
           std::to_string(a.pos.y) + ", " + std::to_string(a.pos.z) + ") depth " +
           std::to_string(a.depth);
}

// Runs the public query, which picks the fast search or the tree search by itself. A level limit
// that some interior node reaches sends it to the tree search, so such a call does not exercise
// the fast one.
template <typename P>
Answer<P> Query(const typename P::Space& s, const typename P::Ray& r,
                _ZK_FACE_INDEX ex = ZK_FACE_INDEX_NONE, uint32_t lim = 0, int norm = 0) {
    Answer<P> a;
    a.face = P::Query(&s, &a.pos, &a.depth, &r, ex, lim, norm);
    return a;
}

// The public query's steps done with the tree search: the root box, then the
// search below the root.
template <typename P>
Answer<P> TreeQuery(const typename P::Space& s, typename P::Ray r,
                    _ZK_FACE_INDEX ex = ZK_FACE_INDEX_NONE, uint32_t lim = 0, int norm = 0) {
    // The ray came in by value, so normalising it here leaves the caller's ray as it was. Query
    // does the same with its own copy, and the two must normalise alike or the last bits of the
    // results drift apart.
    Answer<P> a;
    if (s.Root == nullptr) return a;
    if (norm) {
        const typename P::V3 d = r.Dir;
        hx3d::HX3DVec3Normalize(&r.Dir, &d);
    }
    const auto* root = static_cast<const typename P::Pixel*>(BinPix3D_GetData(s.Root));
    // The tree search tests the boxes of a node's children but not the box of the node it starts
    // at. Without this line a root that is a leaf would have its triangles tested even for a ray
    // the public query turns away at the box.
    if (!P::Cube(&r.Pos, &r.Dir, &root->Min, &root->Max)) return a;
    a.face = P::Tree(&s, &a.pos, &a.depth, s.Root, &r, ex, lim);
    return a;
}

// Every valid face tested, nearest kept (first in mesh and face order among
// equal distances): the answer the octree must reproduce. Uses the stored
// matrices, which equal the ones the test by vertices computes.
template <typename P>
Answer<P> LinearScan(const typename P::Space& s, const typename P::Ray& r) {
    using T = typename P::T;
    Answer<P> a;
    // Together with the strict comparison below, this start value makes the first of several
    // equally distant faces win. The leaves keep their faces in the same mesh and face order, so
    // the octree settles ties the same way.
    T best = kNearestStart<T>;
    const T o[3] = {r.Pos.x, r.Pos.y, r.Pos.z}, d[3] = {r.Dir.x, r.Dir.y, r.Dir.z};
    for (uint32_t m = 0; m < s.NumMeshes; ++m) {
        const auto& e = s.Meshes[m];
        for (uint32_t f = 0; f < e.NumFaces; ++f) {
            // Invalid faces store the identity as their inverse. Testing one would not fail but
            // would test the ray against the triangle (0,0,0), (1,0,0), (0,1,0), and so invent
            // hits; the flag has to be read first. It also guards items whose face count is set
            // but whose arrays are null.
            if (e.FaceValid[f] != 1) continue;
            FlatFace<T> rec;
            // Uses the same helpers as the fast search's leaf, so that bit equality can be asked
            // for and a difference points to the walk through the tree. The divisor is computed
            // afresh for each face, while the fast leaf does so just where its stored one is NaN.
            GatherInverse<T>(&rec, e.FaceInvMatrices[f]);
            T u, v, dist, p[3];
            if (!RayFaceCoords<T>(o, d, rec, PointDivisor<T>(o, e.FaceInvMatrices[f]), &u, &v))
                continue;
            FacePoint<T>(e.FaceMatrices[f], u, v, o, &dist, p);
            if (dist < best && dist >= kMinHit<T>) {
                best = dist;
                // The index packs the mesh into the low 32 bits and the face into the high 32
                // bits: mesh 1, face 2 gives 2 * 2^32 + 1.
                a.face = ZK_FaceIndex_MF(static_cast<int32_t>(m), static_cast<int32_t>(f));
                a.pos = {p[0], p[1], p[2]};
                a.depth = dist;
            }
        }
    }
    return a;
}

// Returns null for a node that has no data block. Most callers here read the result at once, which
// suits nodes made by the build; a bare node needs a check.
template <typename P>
const typename P::Pixel* Block(HBINPIX3D n) {
    return static_cast<const typename P::Pixel*>(BinPix3D_GetData(n));
}

template <typename P>
uint64_t CountNodes(HBINPIX3D n) {
    // The recursion ends at the null children a leaf reports, so it needs no test for leaves. A
    // root with eight leaves gives 1 + 8 = 9.
    if (n == nullptr) return 0;
    uint64_t c = 1;
    for (uint32_t i = 0; i < 8; ++i) c += CountNodes<P>(BinPix3D_GetSubPixel(n, i));
    return c;
}

// A triangle with float corners.
Mesh Triangles(std::initializer_list<std::initializer_list<double>> tris) {
    // Each inner list must hold nine numbers, three corners of x, y, z; the length is not checked.
    // Corners are not shared between triangles, so list k becomes face k with vertices 3k to 3k +
    // 2, and tests may name faces by their place in the list.
    Mesh m;
    for (const auto& t : tris) {
        const double* v = t.begin();
        const int32_t a = m.Add(v[0], v[1], v[2]), b = m.Add(v[3], v[4], v[5]),
                      c = m.Add(v[6], v[7], v[8]);
        m.Tri(a, b, c);
    }
    return m;
}

// n small triangles well apart along the x axis.
Mesh Separated(uint32_t n) {
    // Triangle i covers x from 2i to 2i + 0.5, leaving gaps of 1.5 that let a split part them. The
    // third corner is raised to z = 0.25, so the triangles are tilted and do not lie in one plane.
    Mesh m;
    for (uint32_t i = 0; i < n; ++i) {
        const double x = 2.0 * i;
        m.Tri(m.Add(x, 0, 0), m.Add(x + 0.5, 0, 0), m.Add(x, 0.5, 0.25));
    }
    return m;
}

// ---- Edge cases of one query, both precisions ----

template <typename P>
class CSpaceBoth : public ::testing::Test {};
using Precisions = ::testing::Types<P64, P32>;
TYPED_TEST_SUITE(CSpaceBoth, Precisions);

TYPED_TEST(CSpaceBoth, SingleTriangleQueries) {
    using P = TypeParam;
    using T = typename P::T;
    const Mesh tri = Triangles({{0, 0, 0, 1, 0, 0, 0, 1, 0}});
    Built<P> b({&tri});
    ASSERT_NE(b.ok, nullptr);
    // With a leaf root the fast search goes from the root's box straight to the triangle tests, so
    // the cases below check the triangle rules without any ordering of children.
    EXPECT_EQ(BinPix3D_IsGeneratedSub(b.s.Root), 0u) << "one triangle: the root stays a leaf";
    struct Case {
        const char* what;
        double o[3], d[3];
        int normalize;
        bool hit;
        double depth, x, y, z;
    };
    // Coordinates of the hits are short sums of powers of two, exact in both precisions, which
    // allows exact comparison. Depth is the distance travelled, not the ray parameter: from z = 3
    // with direction (0, 0, -2) the plane is reached at parameter 1.5, yet the depth is 3,
    // normalised or not. Corners and edges belong to the triangle, and both of its sides can be
    // hit.
    const Case cases[] = {
        {"through the interior", {0.25, 0.25, 1}, {0, 0, -1}, 0, true, 1, 0.25, 0.25, 0},
        {"from behind the back face", {0.25, 0.25, -1}, {0, 0, 1}, 0, true, 1, 0.25, 0.25, 0},
        {"direction of length 2", {0.25, 0.5, 3}, {0, 0, -2}, 0, true, 3, 0.25, 0.5, 0},
        {"direction of length 2, normalised", {0.25, 0.5, 3}, {0, 0, -2}, 1, true, 3, 0.25, 0.5, 0},
        {"on a corner", {0, 0, 1}, {0, 0, -1}, 0, true, 1, 0, 0, 0},
        {"on the hypotenuse", {0.5, 0.5, 1}, {0, 0, -1}, 0, true, 1, 0.5, 0.5, 0},
        {"starting on it and leaving", {0.25, 0.25, 0}, {0, 0, 1}, 0, false, 0, 0, 0, 0},
        {"starting just inside the minimum distance",
         {0.25, 0.25, 0.001},
         {0, 0, -1},
         0,
         false,
         0,
         0,
         0,
         0},
        {"parallel in its plane", {-1, 0.25, 0}, {1, 0, 0}, 0, false, 0, 0, 0, 0},
        {"parallel above it", {-1, 0.25, 0.5}, {1, 0, 0}, 0, false, 0, 0, 0, 0},
        {"pointing away", {0.25, 0.25, 1}, {0, 0, 1}, 0, false, 0, 0, 0, 0},
        {"beside it", {0.75, 0.75, 1}, {0, 0, -1}, 0, false, 0, 0, 0, 0},
        {"missing the scene", {5, 5, 5}, {1, 0, 0}, 0, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const typename P::Ray r{{T(c.o[0]), T(c.o[1]), T(c.o[2])},
                                {T(c.d[0]), T(c.d[1]), T(c.d[2])}};
        const Answer<P> a = Query<P>(b.s, r, ZK_FACE_INDEX_NONE, 0, c.normalize);
        if (!c.hit) {
            EXPECT_EQ(a.face, ZK_FACE_INDEX_NONE) << c.what;
            EXPECT_EQ(a.depth, T(-7)) << c.what << ": outputs must stay unchanged";
            EXPECT_EQ(a.pos.x, T(-7)) << c.what;
            continue;
        }
        EXPECT_EQ(a.face, ZK_FaceIndex_MF(0, 0)) << c.what;
        EXPECT_EQ(a.depth, T(c.depth)) << c.what;
        EXPECT_EQ(a.pos.x, T(c.x)) << c.what;
        EXPECT_EQ(a.pos.y, T(c.y)) << c.what;
        EXPECT_EQ(a.pos.z, T(c.z)) << c.what;
        // Hits are also compared with the tree search, with the same normalise flag, so a case
        // cannot pass through one walk while the other disagrees.
        EXPECT_TRUE(Same(a, TreeQuery<P>(b.s, r, ZK_FACE_INDEX_NONE, 0, c.normalize))) << c.what;
    }
}

TYPED_TEST(CSpaceBoth, SharedEdgeGivesTheFaceListedFirst) {
    using P = TypeParam;
    using T = typename P::T;
    // Two triangles sharing the edge (1,0,0)-(0,1,0); the ray meets both at
    // (0.5, 0.5, 0), exactly on it, at the same distance.
    const Mesh ab = Triangles({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 1, 0, 0, 1, 0}});
    // The same two triangles in the other order. Face 0 must win in both meshes, which shows that
    // the place in the list decides the tie and not the shape or position of the triangle.
    const Mesh ba = Triangles({{1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 0, 0, 1, 0, 0, 0, 1, 0}});
    const typename P::Ray r{{T(0.5), T(0.5), T(1)}, {0, 0, T(-1)}};
    for (const Mesh* m : {&ab, &ba}) {
        Built<P> b({m});
        ASSERT_NE(b.ok, nullptr);
        typename P::V3 p0, p1;
        T d0, d1;
        ASSERT_EQ(P::Face(&b.s, &d0, &p0, &r, ZK_FaceIndex_MF(0, 0)), 1);
        ASSERT_EQ(P::Face(&b.s, &d1, &p1, &r, ZK_FaceIndex_MF(0, 1)), 1);
        // The tie is a precondition of this test. If rounding made one distance smaller by a
        // single bit, the nearer face would win whatever its order, and the check below would say
        // nothing about ties.
        ASSERT_EQ(d0, d1) << "both faces are hit at the same distance";
        EXPECT_EQ(Query<P>(b.s, r).face, ZK_FaceIndex_MF(0, 0));
    }
}

TYPED_TEST(CSpaceBoth, DegenerateAndOutOfRangeFacesAreNeverReturned) {
    using P = TypeParam;
    using T = typename P::T;
    Mesh m = Triangles({{0, 0, 0, 1, 0, 0, 2, 0, 0},   // collinear
                        {0, 0, 0, 0, 0, 0, 0, 0, 0},   // a point
                        {0, 0, 0, 1, 0, 0, 0, 1, 0}}); // valid, below the others
    // This tenth vertex belongs to no triangle. The valid vertex indices are now 0 to 9, so the
    // two faces added next leave the range on either side, with -1 and 100.
    m.pos.push_back({0, 0, 5});
    m.Tri(0, 1, -1); // indices outside the positions
    m.Tri(0, 1, 100);
    Built<P> b({&m});
    ASSERT_NE(b.ok, nullptr);
    const auto& e = b.s.Meshes[0];
    const uint8_t valid[] = {0, 0, 1, 0, 0};
    for (uint32_t f = 0; f < 5; ++f) {
        EXPECT_EQ(e.FaceValid[f], valid[f]) << "face " << f;
        if (valid[f]) continue;
        typename P::M4 id;
        hx3d::HX3DMatrix4x4Identity(&id);
        // The build leaves the identity in place of an inverse for a face it rejects, so the array
        // holds defined values throughout. FaceValid, not the matrix, tells whether a face may be
        // tested.
        EXPECT_EQ(std::memcmp(&e.FaceInvMatrices[f], &id, sizeof id), 0) << "face " << f;
    }
    EXPECT_EQ(Block<P>(b.s.Root)->FaceCount, 1u) << "only the valid face enters the tree";
    const typename P::Ray down{{T(0.5), T(0.25), T(1)}, {0, 0, T(-1)}};
    EXPECT_EQ(Query<P>(b.s, down).face, ZK_FaceIndex_MF(0, 2));
    // Faces whose indices leave the mesh are not tested at all.
    T d;
    typename P::V3 p;
    EXPECT_EQ(P::Face(&b.s, &d, &p, &down, ZK_FaceIndex_MF(0, 3)), 0);
    EXPECT_EQ(P::Face(&b.s, &d, &p, &down, ZK_FaceIndex_MF(0, 4)), 0);
    // Faces run from 0 to 4 and there is one mesh, so face 5 and mesh 1 are each the first index
    // past the end. The call checks both ranges before it reads a triangle and returns 0 without
    // touching d or p.
    EXPECT_EQ(P::Face(&b.s, &d, &p, &down, ZK_FaceIndex_MF(0, 5)), 0);
    EXPECT_EQ(P::Face(&b.s, &d, &p, &down, ZK_FaceIndex_MF(1, 0)), 0);
}

TYPED_TEST(CSpaceBoth, ItemsWithoutArraysHoldNoTriangles) {
    using P = TypeParam;
    using T = typename P::T;
    const Mesh tri = Triangles({{0, 0, 0, 1, 0, 0, 0, 1, 0}});
    const std::vector<_ZK_LFACE> faces(4, _ZK_LFACE{0, 1, 2});
    // Faces without positions, and a face count without faces.
    const _ZK_MESH_RAW_F32 items[3] = {
        {nullptr, faces.data(), 3, 4}, {tri.pos.data(), nullptr, 3, 5}, tri.Raw()};
    typename P::Space s{};
    ASSERT_EQ(P::Create(&s, items, 3, 15, 1), &s);
    // The counts are kept as given even though the arrays behind them are null. Code that loops up
    // to NumFaces must therefore look at FaceValid before it reads Faces or Positions.
    EXPECT_EQ(s.Meshes[0].NumFaces, 4u);
    EXPECT_EQ(s.Meshes[1].NumFaces, 5u);
    for (uint32_t m = 0; m < 2; ++m)
        for (uint32_t f = 0; f < s.Meshes[m].NumFaces; ++f) EXPECT_EQ(s.Meshes[m].FaceValid[f], 0);
    const typename P::Ray r{{T(0.25), T(0.25), T(1)}, {0, 0, T(-1)}};
    // The two empty items still take up mesh numbers 0 and 1, so the real triangle answers as mesh
    // 2. Dropping empty items during the build would shift the indices callers use to find their
    // meshes.
    EXPECT_EQ(Query<P>(s, r).face, ZK_FaceIndex_MF(2, 0));
    T d;
    typename P::V3 p;
    EXPECT_EQ(P::Face(&s, &d, &p, &r, ZK_FaceIndex_MF(0, 0)), 0);
    EXPECT_EQ(P::Face(&s, &d, &p, &r, ZK_FaceIndex_MF(1, 0)), 0);
    P::Release(&s);
}

TYPED_TEST(CSpaceBoth, SecondMeshFaceIndexNamesTheSameTriangle) {
    using P = TypeParam;
    using T = typename P::T;
    const Mesh a = Triangles({{0, 0, 0, 1, 0, 0, 0, 1, 0}});
    const Mesh b2 = Triangles({{5, 5, 5, 6, 5, 5, 5, 6, 5}, {0, 0, 2, 1, 0, 2, 0, 1, 2}});
    Built<P> b({&a, &b2});
    ASSERT_NE(b.ok, nullptr);
    const typename P::Ray r{{T(0.2), T(0.3), T(4)}, {0, 0, T(-1)}};
    const Answer<P> q = Query<P>(b.s, r);
    // The ray starts at z = 4 and meets the triangle at z = 2 first, at depth 2; mesh 0 lies
    // behind it at depth 4. Mesh and face are both 1 here, so the packed index is 2^32 + 1 =
    // 4294967297.
    EXPECT_EQ(q.face, ZK_FaceIndex_MF(1, 1));
    EXPECT_EQ(static_cast<uint32_t>(q.face), 1u) << "low 32 bits: the mesh";
    EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(q.face) >> 32), 1u);
    T d;
    typename P::V3 p;
    ASSERT_EQ(P::Face(&b.s, &d, &p, &r, q.face), 1);
    EXPECT_EQ(d, q.depth);
    EXPECT_EQ(std::memcmp(&p, &q.pos, sizeof p), 0);
    // The face matrices of that face, as the shading code reads them.
    const auto& M = b.s.Meshes[1].FaceMatrices[1];
    // The rows are the edge from corner 0 to corner 1, the edge from corner 0 to corner 2, the
    // normal, and corner 0 itself. For this face they are the three unit axes and the point (0, 0,
    // 2), hence the 2 in row 3.
    EXPECT_EQ(M.m[0][0], T(1));
    EXPECT_EQ(M.m[1][1], T(1));
    EXPECT_EQ(M.m[2][2], T(1));
    EXPECT_EQ(M.m[3][2], T(2));
    EXPECT_EQ(M.m[3][3], T(1));
}

TYPED_TEST(CSpaceBoth, EightFacesStayALeafNineSplitWithTheirOrder) {
    using P = TypeParam;
    const Mesh eight = Separated(8), nine = Separated(9);
    {
        Built<P> b({&eight}, 1);
        ASSERT_NE(b.ok, nullptr);
        EXPECT_EQ(BinPix3D_IsGeneratedSub(b.s.Root), 0u);
        EXPECT_EQ(Block<P>(b.s.Root)->FaceCount, 8u);
    }
    Built<P> b({&nine}, 1);
    ASSERT_NE(b.ok, nullptr);
    ASSERT_EQ(BinPix3D_IsGeneratedSub(b.s.Root), 255u);
    EXPECT_EQ(Block<P>(b.s.Root)->FaceCount, 9u) << "the parent keeps its count";
    EXPECT_EQ(Block<P>(b.s.Root)->FaceList, nullptr) << "and loses its list";
    uint32_t total = 0;
    for (uint32_t c = 0; c < 8; ++c) {
        HBINPIX3D child = BinPix3D_GetSubPixel(b.s.Root, c);
        EXPECT_EQ(BinPix3D_IsGeneratedSub(child), 0u) << "one pass makes one level";
        const auto* blk = Block<P>(child);
        ASSERT_NE(blk, nullptr);
        EXPECT_EQ(blk->FaceList == nullptr, blk->FaceCount == 0) << "child " << c;
        // Indices from one mesh ascend with the face number, so a strictly rising list proves both
        // the kept order and the absence of duplicates. The order matters to queries: it decides
        // which of two equally distant faces in a leaf is returned.
        for (uint32_t i = 1; i < blk->FaceCount; ++i)
            EXPECT_LT(blk->FaceList[i - 1], blk->FaceList[i])
                << "child " << c << " keeps the order";
        total += blk->FaceCount;
    }
    // At least nine, not exactly nine: a triangle that touches several children's boxes is listed
    // in each of them.
    EXPECT_GE(total, 9u);
    EXPECT_EQ(CountNodes<P>(b.s.Root), 9u);
}

TYPED_TEST(CSpaceBoth, SceneCubeAndNodeBoxes) {
    using P = TypeParam;
    using T = typename P::T;
    // Extents 2, 1, 4 from (-1, 0, 1): s = 4.
    const Mesh m = Triangles({{-1, 0, 1, 1, 1, 1, 0, 0, 5}});
    Built<P> b({&m}, 0);
    ASSERT_NE(b.ok, nullptr);
    const T s = 4, bias = T(0.05);
    // Worked through: the cube is widened by 0.05 * 4 = 0.2 on each side, so it starts at (-1.2,
    // -0.2, 0.8) and has edge 4.4 on every axis, the short ones included. The expected values are
    // written in the same order of operations as they are compared, since they have to match to
    // the last bit.
    EXPECT_EQ(b.s.Offset.x, T(-1) - bias * s);
    EXPECT_EQ(b.s.Offset.y, T(0) - bias * s);
    EXPECT_EQ(b.s.Offset.z, T(1) - bias * s);
    EXPECT_EQ(b.s.Scale.x, s + T(2) * bias * s);
    EXPECT_EQ(b.s.Scale.y, b.s.Scale.x);
    EXPECT_EQ(b.s.Scale.z, b.s.Scale.x);
    typename P::V3 mn, mx;
    const auto* root = Block<P>(b.s.Root);
    // Node boxes are enlarged a little beyond their cell, here by 4.4 * 0.0005 / 2 = 0.0011 per
    // side, which puts the root's Min.x near -1.2011. This makes neighbouring boxes overlap, so a
    // hit on the plane between two cells is not lost to rounding.
    const T e = b.s.Scale.x * T(0.0005) * T(0.5);
    EXPECT_EQ(root->Min.x, b.s.Offset.x - e);
    EXPECT_EQ(root->Max.z, b.s.Scale.z + b.s.Offset.z + e);
    EXPECT_EQ(root->Center.y, (root->Min.y + root->Max.y) * T(0.5));
    EXPECT_EQ(root->Size, std::fabs(root->Max.x - root->Min.x));
    // The factor is half the square root of 3: the radius of the sphere through the corners of a
    // cube with edge Size.
    EXPECT_EQ(root->Radius, root->Size * T(0.8660254037844386));
    const typename P::V3 *pmn, *pmx;
    if constexpr (std::is_same_v<T, double>) {
        ASSERT_EQ(ZK_CSpace_GetPixelMinMax_f64(&b.s, &mn, &mx, b.s.Root), 0);
        ASSERT_EQ(ZK_CSpace__GetPixelMinMax_Ptr_f64(&b.s, &pmn, &pmx, b.s.Root), 0);
    } else {
        ASSERT_EQ(ZK_CSpace_GetPixelMinMax_f32(&b.s, &mn, &mx, b.s.Root), 0);
        ASSERT_EQ(ZK_CSpace__GetPixelMinMax_Ptr_f32(&b.s, &pmn, &pmx, b.s.Root), 0);
    }
    EXPECT_EQ(std::memcmp(&mn, &root->Min, sizeof mn), 0);
    EXPECT_EQ(std::memcmp(&mx, &root->Max, sizeof mx), 0);
    // The pointer form hands out addresses inside the node's own block, so they stop being valid
    // when the space is released.
    EXPECT_EQ(pmn, &root->Min);
    EXPECT_EQ(pmx, &root->Max);
    // A node without a data block reports a zero box.
    HBINPIX3D bare = BinPix3D_Create(nullptr);
    // Filled with ones first, so the zeros checked below must have been written by the call.
    mn = mx = typename P::V3{1, 1, 1};
    if constexpr (std::is_same_v<T, double>) {
        ASSERT_EQ(ZK_CSpace_GetPixelMinMax_f64(&b.s, &mn, &mx, bare), 0);
    } else {
        ASSERT_EQ(ZK_CSpace_GetPixelMinMax_f32(&b.s, &mn, &mx, bare), 0);
    }
    EXPECT_EQ(mn.x, T(0));
    EXPECT_EQ(mx.z, T(0));
    BinPix3D_Release(bare);
}

TYPED_TEST(CSpaceBoth, EmptySpacesAnswerMisses) {
    using P = TypeParam;
    using T = typename P::T;
    const typename P::Ray r{{0, 0, T(1)}, {0, 0, T(-1)}};
    {
        Built<P> b({});
        // No items is a valid request and gives a usable space without a root, whereas a null item
        // pointer with a count of 2, further down, is refused with null.
        ASSERT_EQ(b.ok, &b.s) << "zero meshes build an empty space";
        EXPECT_EQ(b.s.Root, nullptr);
        EXPECT_EQ(Query<P>(b.s, r).face, ZK_FACE_INDEX_NONE);
        EXPECT_EQ(Query<P>(b.s, r, ZK_FACE_INDEX_NONE, 15).face, ZK_FACE_INDEX_NONE);
    }
    const Mesh flat = Triangles({{0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 2, 0}});
    const Mesh none;
    Built<P> b({&flat, &none});
    ASSERT_NE(b.ok, nullptr);
    // Meshes without one valid triangle differ from no meshes: here a root exists, with an empty
    // list, and the query must miss at that node instead of at the missing root.
    EXPECT_EQ(Block<P>(b.s.Root)->FaceCount, 0u);
    EXPECT_EQ(Query<P>(b.s, r).face, ZK_FACE_INDEX_NONE);
    EXPECT_EQ(Query<P>(b.s, r, ZK_FACE_INDEX_NONE, 15).face, ZK_FACE_INDEX_NONE);
    // Null arguments.
    typename P::V3 p;
    T d;
    EXPECT_EQ(P::Query(nullptr, &p, &d, &r, -1, 0, 0), ZK_FACE_INDEX_NONE);
    EXPECT_EQ(P::Query(&b.s, nullptr, &d, &r, -1, 0, 0), ZK_FACE_INDEX_NONE);
    EXPECT_EQ(P::Query(&b.s, &p, nullptr, &r, -1, 0, 0), ZK_FACE_INDEX_NONE);
    EXPECT_EQ(P::Query(&b.s, &p, &d, nullptr, -1, 0, 0), ZK_FACE_INDEX_NONE);
    EXPECT_EQ(P::Face(nullptr, &d, &p, &r, 0), 0);
    EXPECT_EQ(P::Create(nullptr, nullptr, 0, 15, 1), nullptr);
    typename P::Space s{};
    EXPECT_EQ(P::Create(&s, nullptr, 2, 15, 1), nullptr);
    // Releasing after a refused build, and releasing null, must both be harmless, since cleanup
    // code such as the destructor of Built does not ask how the build went.
    P::Release(&s);
    P::Release(nullptr);
}

TYPED_TEST(CSpaceBoth, ReleaseClearsTheRecordAndMayRepeat) {
    using P = TypeParam;
    const Mesh m = BumpySphere(500);
    std::vector<_ZK_MESH_RAW_F32> items = {m.Raw()};
    typename P::Space s{};
    ASSERT_EQ(P::Create(&s, items.data(), 1, 15, 2), &s);
    items.clear(); // the items may go once the space is built
    EXPECT_NE(s.Root, nullptr);
    EXPECT_EQ(s.Meshes[0].Positions, m.pos.data()) << "vertex arrays are borrowed";
    P::Release(&s);
    EXPECT_EQ(s.Root, nullptr);
    EXPECT_EQ(s.Meshes, nullptr);
    EXPECT_EQ(s.NumMeshes, 0u);
    EXPECT_EQ(s.Accel, nullptr);
    // The first release cleared the pointers it freed, so the second finds nothing left to free.
    P::Release(&s);
}

// A hit exactly on the plane between two sibling cells is found: the
// enlarged boxes overlap, and the point is accepted from the cell that
// contains it half-open.
TYPED_TEST(CSpaceBoth, HitOnASiblingBoundaryIsFound) {
    using P = TypeParam;
    using T = typename P::T;
    // Nine faces spread over a cube of edge 8 (so the root splits), and a
    // triangle crossing the root's middle plane x = 3.8 (offset -0.2 + 8.8/2).
    Mesh m = Separated(5);
    for (int i = 0; i < 4; ++i) {
        const double z = 6 + i * 0.5;
        m.Tri(m.Add(0, 6, z), m.Add(0.5, 6, z), m.Add(0, 6.5, z));
    }
    const int32_t a = m.Add(2, 2, 1), b2 = m.Add(6, 2, 1), c = m.Add(2, 6, 1);
    m.Tri(a, b2, c);
    m.pos.push_back({8, 8, 8}); // fixes the cube: extent 8 from (0, 0, 0)
    Built<P> b({&m});
    ASSERT_NE(b.ok, nullptr);
    ASSERT_NE(BinPix3D_IsGeneratedSub(b.s.Root), 0u);
    // The x extent is 8.5, where the fifth separated triangle ends, so Offset.x is -0.425, Scale.x
    // is 9.35 and the split plane lies at about x = 4.25. Reading it from the space puts the ray
    // on the plane exactly as the build computed it.
    const T mid = b.s.Offset.x + b.s.Scale.x * T(0.5);
    const typename P::Ray r{{mid, T(3), T(4)}, {0, 0, T(-1)}};
    const Answer<P> q = Query<P>(b.s, r);
    EXPECT_EQ(q.face, ZK_FaceIndex_MF(0, 9));
    EXPECT_EQ(q.pos.x, mid);
    EXPECT_TRUE(Same(q, LinearScan<P>(b.s, r))) << Show(q);
    // The point lies in the enlarged boxes of children 0 and 1 of the root.
    const auto* c0 = Block<P>(BinPix3D_GetSubPixel(b.s.Root, 0));
    const auto* c1 = Block<P>(BinPix3D_GetSubPixel(b.s.Root, 1));
    // Child 0 is the lower half in x and child 1 the upper. Because the boxes overlap, the point
    // passes the half-open test along x in both, so whichever child is searched first may return
    // it.
    EXPECT_LT(q.pos.x, c0->Max.x);
    EXPECT_GE(q.pos.x, c1->Min.x);
}

// A shadow ray leaves its own face A and meets face B farther on, both in
// one leaf: the excluded face is skipped inside the leaf, so B is found. (A
// leaf that kept only its nearest hit, A, lost B.)
TYPED_TEST(CSpaceBoth, ExcludedFaceDoesNotHideFartherBlockersInItsLeaf) {
    using P = TypeParam;
    using T = typename P::T;
    Mesh m = Separated(8); // far along x, so that the root splits
    // A at height 0.998 and B at 0.798 below a ray from z = 1 going down.
    const double zA = 0.998, zB = 0.798;
    // The cube's middle in y is 7.25 (-0.725 + 15.95 / 2), so triangles at y = 8 to 9 fall in the
    // upper half, away from the eight at y = 0 to 0.5. That leaves A and B alone together in one
    // leaf, which the test needs and checks below.
    m.Tri(m.Add(0, 8, zA), m.Add(1, 8, zA), m.Add(0, 9, zA));
    m.Tri(m.Add(0, 8, zB), m.Add(1, 8, zB), m.Add(0, 9, zB));
    m.pos.push_back({14, 14, 2});
    const _ZK_FACE_INDEX A = ZK_FaceIndex_MF(0, 8), B = ZK_FaceIndex_MF(0, 9);
    Built<P> b({&m});
    ASSERT_NE(b.ok, nullptr);
    ASSERT_NE(BinPix3D_IsGeneratedSub(b.s.Root), 0u) << "ten faces: the root splits";
    // A and B share one leaf of the root's children.
    HBINPIX3D leaf = nullptr;
    for (uint32_t c = 0; c < 8 && leaf == nullptr; ++c) {
        HBINPIX3D child = BinPix3D_GetSubPixel(b.s.Root, c);
        const auto* blk = Block<P>(child);
        if (blk->FaceCount == 2 && blk->FaceList[0] == A && blk->FaceList[1] == B) leaf = child;
    }
    ASSERT_NE(leaf, nullptr);
    ASSERT_EQ(BinPix3D_IsGeneratedSub(leaf), 0u);

    const typename P::Ray r{{T(0.25), T(8.25), T(1)}, {0, 0, T(-1)}};
    const Answer<P> nearest = Query<P>(b.s, r);
    EXPECT_EQ(nearest.face, A);
    // A is 1 - 0.998 = 0.002 away, just beyond the minimum hit distance, and B is 0.202 away. The
    // tolerance covers the rounding of the corner heights, which are stored as floats.
    EXPECT_NEAR(nearest.depth, T(0.002), T(1e-5));
    for (int norm = 0; norm < 2; ++norm) {
        const Answer<P> fast = Query<P>(b.s, r, A, 15, norm);
        EXPECT_EQ(fast.face, B) << "normalizeDir " << norm;
        EXPECT_NEAR(fast.depth, T(0.202), T(1e-5));
        EXPECT_TRUE(Same(fast, TreeQuery<P>(b.s, r, A, 15, norm))) << Show(fast);
    }
    // Excluding B changes nothing for a ray that meets A first.
    EXPECT_TRUE(Same(Query<P>(b.s, r, B), nearest));
    // With the root a leaf the excluded face is skipped as well.
    const Mesh two = Triangles({{0, 8, zA, 1, 8, zA, 0, 9, zA}, {0, 8, zB, 1, 8, zB, 0, 9, zB}});
    Built<P> small({&two});
    ASSERT_NE(small.ok, nullptr);
    ASSERT_EQ(BinPix3D_IsGeneratedSub(small.s.Root), 0u);
    EXPECT_EQ(Query<P>(small.s, r, ZK_FaceIndex_MF(0, 0), 15).face, ZK_FaceIndex_MF(0, 1));
}

TYPED_TEST(CSpaceBoth, LevelLimitStopsAtTheNearestCandidateCell) {
    using P = TypeParam;
    using T = typename P::T;
    const Mesh m = BumpySphere(2000);
    Built<P> b({&m});
    ASSERT_NE(b.ok, nullptr);
    const typename P::Ray r{{T(-3), T(0.1), T(0.2)}, {T(1), T(0.01), 0}};
    // Below an interior node of level 1 with LevelLimit 1, the search stops
    // at once: depth is the squared centre distance of the first candidate
    // child, the point lies that far along the ray, and the face is 0.
    for (uint32_t c = 0; c < 8; ++c) {
        HBINPIX3D node = BinPix3D_GetSubPixel(b.s.Root, c);
        // The limit is looked at in interior nodes alone. A leaf at this level would test its
        // triangles as usual, so it has no place in this check.
        if (BinPix3D_IsGeneratedSub(node) == 0) continue;
        // Stays 0 when the ray meets no filled child, and that is the answer expected then: the
        // search stops at this node even without a candidate and reports face 0 at depth 0.
        T want = 0;
        bool any = false;
        for (uint32_t k = 0; k < 8; ++k) {
            const auto* blk = Block<P>(BinPix3D_GetSubPixel(node, k));
            if (blk->FaceCount == 0 || !P::Cube(&r.Pos, &r.Dir, &blk->Min, &blk->Max)) continue;
            const T d = hx3d::HX3DVec3DistanceSqr(&blk->Center, &r.Pos);
            if (!any || d < want) want = d;
            any = true;
        }
        Answer<P> a;
        a.face = P::Tree(&b.s, &a.pos, &a.depth, node, &r, ZK_FACE_INDEX_NONE, 1);
        // Face 0 is also the index of mesh 0, face 0, so a caller that sets a level limit cannot
        // tell a stop from a hit on that triangle by the face alone.
        EXPECT_EQ(a.face, 0) << "child " << c;
        EXPECT_EQ(a.depth, want) << "child " << c;
        EXPECT_EQ(a.pos.x, r.Pos.x + r.Dir.x * a.depth) << "child " << c;
    }
    // Through the public query the stop's point is then checked against the
    // candidate's box like any result.
    EXPECT_TRUE(
        Same(Query<P>(b.s, r, ZK_FACE_INDEX_NONE, 1), TreeQuery<P>(b.s, r, ZK_FACE_INDEX_NONE, 1)));
    // A limit deeper than every interior node changes nothing.
    const Answer<P> full = Query<P>(b.s, r), deep = Query<P>(b.s, r, ZK_FACE_INDEX_NONE, 15);
    EXPECT_NE(full.face, ZK_FACE_INDEX_NONE);
    // A limit takes effect at interior nodes of that level or deeper. This tree has none at level
    // 15, so the query need not leave the fast search and must return the same bits.
    EXPECT_TRUE(Same(full, deep));
    EXPECT_TRUE(Same(full, LinearScan<P>(b.s, r)));
}

// ---- Agreement with the linear scan and with the tree search ----

template <typename P>
void ExpectAgreement(const std::vector<const Mesh*>& meshes, const std::vector<Ray>& rays,
                     bool againstScan) {
    Built<P> b(meshes);
    ASSERT_NE(b.ok, nullptr);
    // The loop ends after five failures, which keeps the log readable when something breaks for
    // most rays. The hit count then covers just the rays tried so far.
    size_t hits = 0, failures = 0;
    for (size_t i = 0; i < rays.size() && failures < 5; ++i) {
        const typename P::Ray r = MakeRay<P>(rays[i]);
        const Answer<P> q = Query<P>(b.s, r);
        hits += q.face != ZK_FACE_INDEX_NONE;
        if (againstScan) {
            const Answer<P> want = LinearScan<P>(b.s, r);
            if (!Same(q, want)) {
                ++failures;
                ADD_FAILURE() << "ray " << i << ": octree " << Show(q) << ", scan " << Show(want);
            }
        }
        // The tree search gives the same, also with an excluded face, with a
        // normalised direction and with the shadow rays' level limit.
        const _ZK_FACE_INDEX ex = (i % 3 == 0 && q.face != ZK_FACE_INDEX_NONE) ? q.face : -1;
        // The three options run at different periods so that they mix: exclusion on every third
        // ray that hits, normalising on every second, the limit on every fourth. Ray 9 is the
        // first that can combine them, as 9 is divisible by 3, odd, and leaves 1 when divided by
        // 4; the pattern repeats every 12 rays.
        const int norm = static_cast<int>(i % 2);
        const uint32_t lim = i % 4 == 1 ? 15 : 0;
        const Answer<P> fast = Query<P>(b.s, r, ex, lim, norm);
        const Answer<P> tree = TreeQuery<P>(b.s, r, ex, lim, norm);
        if (!Same(fast, tree)) {
            ++failures;
            ADD_FAILURE() << "ray " << i << " (exclude " << ex << ", norm " << norm << "): fast "
                          << Show(fast) << ", tree " << Show(tree);
        }
    }
    // Two searches that both miss agree trivially. Requiring more than one hit in twenty keeps a
    // badly aimed set of rays from passing without testing anything.
    EXPECT_GT(hits, rays.size() / 20) << "the rays must meet the meshes";
}

TYPED_TEST(CSpaceBoth, RandomSoupsAgreeWithTheLinearScan) {
    using P = TypeParam;
    Rng rng(20261220);
    const Mesh a = RandomSoup(rng, 900, -2, 2, 0.4);
    const Mesh b = RandomSoup(rng, 700, -1, 3, 0.15);
    const Mesh c = RandomSoup(rng, 500, 0, 0.5, 0.05); // a dense cluster
    const Mesh d = BumpySphere(1200, 0.5, -0.5, 0.2);
    const double lo[3] = {-2.5, -2.5, -2.5}, hi[3] = {3.5, 3.5, 3.5};
    std::vector<Ray> rays = RandomRays(rng, 9000, lo, hi);
    const std::vector<Ray> cam = CameraRays(40, 30, lo, hi);
    rays.insert(rays.end(), cam.begin(), cam.end());
    // Axis-parallel rays: directions with zero components.
    for (int i = 0; i < 1500; ++i) {
        // Keeps the random start and replaces the direction by plus or minus one axis. Zero
        // components take the classification down its separate path for rays that are not usable
        // on all axes.
        Ray r = rays[static_cast<size_t>(i)];
        const int axis = i % 3;
        for (int k = 0; k < 3; ++k) r.d[k] = k == axis ? (i % 2 ? 1.0 : -1.0) : 0.0;
        // Small but not zero: 1e-30 still fits a float, while its square underflows to zero in
        // single precision. Code that tests a component against zero and code that squares it thus
        // see different things.
        if (i % 7 == 0) r.d[(axis + 1) % 3] = 1e-30;
        rays.push_back(r);
    }
    ExpectAgreement<P>({&a, &b, &c, &d}, rays, true);
}

TYPED_TEST(CSpaceBoth, MeshesSeenFromAfarAgreeWithTheTreeSearch) {
    using P = TypeParam;
    const Mesh s = BumpySphere(6000);
    // Rays from far away (small subtended angles) and from inside.
    const double lo[3] = {-60, -60, -60}, hi[3] = {60, 60, 60};
    const double ilo[3] = {-0.5, -0.5, -0.5}, ihi[3] = {0.5, 0.5, 0.5};
    Rng rng(99);
    std::vector<Ray> rays = CameraRays(60, 40, lo, hi);
    for (Ray& r : rays) {
        // Aim every camera ray at the sphere, slightly jittered.
        double len = 0;
        for (int k = 0; k < 3; ++k) {
            r.d[k] = rng.Range(-0.9, 0.9) - r.o[k];
            len += r.d[k] * r.d[k];
        }
        // len holds the squared length, hence the root. The directions are unit length before the
        // rounding to single precision.
        for (double& x : r.d) x /= std::sqrt(len);
    }
    const std::vector<Ray> inside = RandomRays(rng, 2000, ilo, ihi);
    rays.insert(rays.end(), inside.begin(), inside.end());
    // In single precision the box test's angles lose cells that small seen
    // from that far, so only the two searches are compared there.
    ExpectAgreement<P>({&s}, rays, std::is_same_v<typename P::T, double>);
}

// ---- The cheap box classification never contradicts the exact test ----

template <typename P>
void ClassifyAgainstExact(uint64_t seed, int count, size_t* unsure) {
    using T = typename P::T;
    using V3 = typename P::V3;
    Rng rng(seed);
    *unsure = 0;
    int wrong = 0;
    for (int i = 0; i < count && wrong < 5; ++i) {
        // Spreads the sizes evenly over powers of ten, from 1e-4 to 10, as dist does for the
        // starts below. A plain uniform range would hardly produce small boxes, where the margins
        // matter most.
        const double size = std::pow(10.0, rng.Range(-4, 1));
        T mn[3], mx[3];
        for (int k = 0; k < 3; ++k) {
            mn[k] = T(rng.Range(-3, 3));
            mx[k] = T(mn[k] + size);
        }
        // Starts near, far, on a face plane; directions random, aimed at a
        // corner or an edge with a tiny offset, or along the axes.
        T o[3], d[3];
        const double dist = std::pow(10.0, rng.Range(-3, 2));
        for (int k = 0; k < 3; ++k) o[k] = T(mn[k] + rng.Range(-dist, dist + size));
        if (i % 5 == 1) o[i % 3] = mn[i % 3];
        // Mode 0 takes a random direction, 1 aims at a corner with a tiny offset, 2 at a point on
        // an edge parallel to x, and 3 goes along an axis. Modes 1 and 2 graze the box by design,
        // where a margin that is too small would show.
        const int mode = i % 4;
        for (int k = 0; k < 3; ++k) {
            T target = T(rng.Unit() < 0.5 ? mn[k] : mx[k]);
            // In single precision an offset this small mostly rounds away, which leaves the ray
            // aimed at the corner itself.
            if (mode == 1) target = T(target + rng.Range(-1e-9, 1e-9) * size);
            if (mode == 2 && k == 0) target = T(mn[k] + rng.Unit() * size);
            d[k] = mode == 0 ? T(rng.Range(-1, 1)) : target - o[k];
        }
        if (mode == 3) {
            for (int k = 0; k < 3; ++k) d[k] = 0;
            d[i % 3] = T(rng.Unit() < 0.5 ? 1 : -1);
            if (i % 8 == 3) d[(i + 1) % 3] = T(1e-12);
        }
        const typename P::Ray ray{{o[0], o[1], o[2]}, {d[0], d[1], d[2]}};
        const BoxRay<T> br = MakeBoxRay<T>(ray);
        const BoxClass k = Classify<T>(br, mn, mx, Margin2<T>(br, mn, mx));
        const V3 a{mn[0], mn[1], mn[2]}, b{mx[0], mx[1], mx[2]};
        const int32_t exact = P::Cube(&ray.Pos, &ray.Dir, &a, &b);
        // Unsure is an allowed answer, because the search then runs the exact test. Just the
        // definite answers can be wrong, so these cases are counted and left out of the
        // comparison.
        if (k == kBoxUnsure) {
            ++*unsure;
            continue;
        }
        if ((k == kBoxHit) != (exact == 1)) {
            ++wrong;
            ADD_FAILURE() << "case " << i << ": classified " << k << ", exact " << exact;
        }
    }
}

// The eight children of a node classified together, lanes and all, against
// the exact test of each child's box.
template <typename P>
void ClassifyChildrenAgainstExact(uint64_t seed, int count) {
    using T = typename P::T;
    using V3 = typename P::V3;
    Rng rng(seed);
    int wrong = 0;
    for (int i = 0; i < count && wrong < 5; ++i) {
        // A cell split in two per axis, halves enlarged to overlap a little.
        const double size = std::pow(10.0, rng.Range(-3, 1));
        T mn[3][2], mx[3][2];
        for (int k = 0; k < 3; ++k) {
            // With lo = 0 and size = 8, e is 0.002: the lower half runs from -0.002 to 4.002 and
            // the upper from 3.998 to 8.002, overlapping as sibling boxes do in the tree.
            const double lo = rng.Range(-2, 2), e = size * 0.00025;
            mn[k][0] = T(lo - e);
            mx[k][0] = T(lo + size / 2 + e);
            mn[k][1] = T(lo + size / 2 - e);
            mx[k][1] = T(lo + size + e);
        }
        T o[3], d[3];
        const double dist = std::pow(10.0, rng.Range(-2, 1.5));
        for (int k = 0; k < 3; ++k) {
            o[k] = T(mn[k][0] + rng.Range(-dist, dist + size));
            // Aim at a random point of the cell, sometimes at a split plane.
            double target = mn[k][0] + rng.Unit() * size;
            if (i % 3 == 0 && k == i % 3) target = mn[k][1];
            d[k] = T(target - o[k]);
        }
        // Every 55th case, both this line and the next apply and the ray runs along one axis.
        if (i % 5 == 0) d[i % 3] = 0; // a zero component
        if (i % 11 == 0) d[(i + 1) % 3] = 0;
        const typename P::Ray ray{{o[0], o[1], o[2]}, {d[0], d[1], d[2]}};
        const BoxRay<T> br = MakeBoxRay<T>(ray);
        // One margin is computed for the whole cell and used for its eight children, as the fast
        // search does when it passes a single margin to a group. A margin per child would test
        // something the search does not do.
        const T cellMn[3] = {mn[0][0], mn[1][0], mn[2][0]},
                cellMx[3] = {mx[0][1], mx[1][1], mx[2][1]};
        const T mu2 = Margin2<T>(br, cellMn, cellMx);
        Slab2<T> s2[3];
        Slab<T> s1[3][2];
        for (int k = 0; k < 3; ++k) {
            const V2<T> a{mn[k][0], mn[k][1]}, b{mx[k][0], mx[k][1]};
            s2[k] = AxisSlab2<T>(br, k, a, b, mu2);
            for (int h = 0; h < 2; ++h) s1[k][h] = AxisSlab<T>(br, k, mn[k][h], mx[k][h], mu2);
        }
        uint32_t miss1, hit1, miss2 = 0, hit2 = 0;
        ClassifyChildren<T>(br, s1, &miss1, &hit1);
        // The two-lane version works from slabs that do not record whether the start lies inside
        // them, so it may be used just when the ray is usable on all axes. The search makes the
        // same choice; the scalar version must hold in either case.
        if (br.allUsable) ClassifyChildren2<T>(s2, &miss2, &hit2);
        for (uint32_t c = 0; c < 8; ++c) {
            // The child number holds one bit per axis, x lowest. Child 5, binary 101, is the upper
            // half in x, the lower in y and the upper in z.
            const int hx = c & 1, hy = (c >> 1) & 1, hz = c >> 2;
            const V3 a{mn[0][hx], mn[1][hy], mn[2][hz]}, b{mx[0][hx], mx[1][hy], mx[2][hz]};
            const bool exact = P::Cube(&ray.Pos, &ray.Dir, &a, &b) != 0;
            // A child in neither mask is unsure and cannot be bad. An error is a child called
            // missed that the exact test accepts, or called hit that it rejects.
            bool bad = (((miss1 >> c) & 1) && exact) || (((hit1 >> c) & 1) && !exact);
            if (br.allUsable) bad |= (((miss2 >> c) & 1) && exact) || (((hit2 >> c) & 1) && !exact);
            if (bad) {
                ++wrong;
                ADD_FAILURE() << "case " << i << " child " << c << ": exact " << exact;
            }
        }
    }
}

TYPED_TEST(CSpaceBoth, ChildClassificationMatchesTheExactTest) {
    ClassifyChildrenAgainstExact<TypeParam>(6, 60000);
}

TYPED_TEST(CSpaceBoth, BoxClassificationMatchesTheExactTest) {
    size_t unsure = 0;
    const int n = 200000;
    ClassifyAgainstExact<TypeParam>(5, n, &unsure);
    // Only rays grazing a box are left to the exact test (the cases aim at
    // corners and edges; single precision needs a wider margin).
    const bool dbl = std::is_same_v<typename TypeParam::T, double>;
    // Calling every box unsure would satisfy the comparison above, so this bound makes the
    // classification decide: fewer than about 66,667 of the 200,000 cases may stay open in double
    // precision and about 133,333 in single.
    EXPECT_LT(unsure, static_cast<size_t>(n) / (dbl ? 3 : 1.5));
}

// ---- Splits that make no progress ----

TEST(CSpaceGuard, StackedPlanesBuildBoundedAndAgree) {
    Rng rng(11);
    // A 12 x 12 grid plane imported nine times in place, nine copies of one
    // large quad, and nine quads a millionth apart.
    Mesh grid;
    const int n = 12;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) grid.Add(x / double(n), y / double(n), 0.25);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Vertices come in rows of n + 1 = 13, so k + 13 is the vertex one row up. The cell at
            // k = 0 gives the triangles (0, 1, 14) and (0, 14, 13), which share the diagonal.
            const int32_t k = y * (n + 1) + x;
            grid.Tri(k, k + 1, k + n + 2);
            grid.Tri(k, k + n + 2, k + n + 1);
        }
    Mesh quads, close;
    for (int i = 0; i < 9; ++i) {
        const int32_t a = quads.Add(0, 0, 0.5), b = quads.Add(1, 0, 0.5), c = quads.Add(1, 1, 0.5),
                      d = quads.Add(0, 1, 0.5);
        quads.Tri(a, b, c);
        quads.Tri(a, c, d);
        // Steps of a millionth near 0.75 are still distinct as floats, whose spacing there is
        // about 6e-8. These planes are therefore separate, unlike the nine equal ones above, but
        // far too close for the splits to part.
        const double z = 0.75 + i * 1e-6;
        const int32_t e = close.Add(0, 0, z), f = close.Add(1, 0, z), g = close.Add(1, 1, z),
                      h = close.Add(0, 1, z);
        close.Tri(e, f, g);
        close.Tri(e, g, h);
    }
    // The same mesh goes in nine times, giving nine mesh numbers over one vertex array. Rays that
    // meet the grid find nine hits at equal distance, and the lowest mesh number has to win, as in
    // the scan.
    std::vector<const Mesh*> all(9, &grid);
    all.push_back(&quads);
    all.push_back(&close);
    Built<P64> b(all);
    ASSERT_NE(b.ok, nullptr);
    const uint64_t nodes = CountNodes<P64>(b.s.Root);
    // Without the guard every pass would split whole sheets of cells (about
    // 4^15 of them). With it only cells on the copies' shared edges keep
    // splitting, and the node limit (32 per face) ends that.
    uint64_t faces = 0;
    for (const Mesh* m : all) faces += m->faces.size();
    // The sum counts the grid once for each of its nine uses: 9 * 288 + 18 + 18 = 2628 faces, so
    // the bound is 32 * 2628 + 65536 = 149,632 nodes.
    EXPECT_LE(nodes, 32 * faces + 65536) << "nodes " << nodes;
    const double lo[3] = {-0.2, -0.2, -0.2}, hi[3] = {1.2, 1.2, 1.2};
    std::vector<Ray> rays = RandomRays(rng, 1500, lo, hi);
    const std::vector<Ray> cam = CameraRays(30, 20, lo, hi);
    rays.insert(rays.end(), cam.begin(), cam.end());
    size_t hits = 0;
    for (size_t i = 0; i < rays.size(); ++i) {
        const _ZK_RAY3D_F64 r = MakeRay<P64>(rays[i]);
        const Answer<P64> q = Query<P64>(b.s, r), want = LinearScan<P64>(b.s, r);
        hits += q.face != ZK_FACE_INDEX_NONE;
        ASSERT_TRUE(Same(q, want)) << "ray " << i << ": " << Show(q) << " vs " << Show(want);
    }
    EXPECT_GT(hits, rays.size() / 5);
}

TEST(CSpaceGuard, ClustersInOneChildAreStillSplit) {
    // 400 tiny separate triangles in one corner of the scene cube: at every
    // level one child holds them all, and the splits go on until the leaves
    // hold at most 8.
    Rng rng(21);
    Mesh m = RandomSoup(rng, 400, 0, 0.05, 0.0005);
    // This far triangle stretches the cube to about 1.1, while the cluster fills 0.05 of it. The
    // first few splits therefore hand nearly everything to one child. A guard that took this for
    // lack of progress would leave a leaf with hundreds of faces.
    m.Tri(m.Add(1, 1, 1), m.Add(0.99, 1, 1), m.Add(1, 0.99, 1));
    Built<P64> b({&m});
    ASSERT_NE(b.ok, nullptr);
    uint32_t largest = 0;
    std::vector<HBINPIX3D> stack = {b.s.Root};
    while (!stack.empty()) {
        HBINPIX3D n = stack.back();
        stack.pop_back();
        if (BinPix3D_IsGeneratedSub(n) != 0) {
            // An explicit stack visits the nodes in no special order, which is enough for finding
            // the largest leaf. Empty leaves have a null list and are passed over.
            for (uint32_t c = 0; c < 8; ++c) stack.push_back(BinPix3D_GetSubPixel(n, c));
        } else if (Block<P64>(n)->FaceList != nullptr) {
            largest = std::max(largest, Block<P64>(n)->FaceCount);
        }
    }
    EXPECT_LE(largest, 8u);
}

TEST(CSpaceGuard, NodeLimitKeepsTreeOrderAndNearestHits) {
    Rng rng(12);
    const Mesh m = BumpySphere(3000);
    Built<P64> b({&m}, 0, 1); // the root alone
    ASSERT_NE(b.ok, nullptr);
    std::vector<HBINPIX3D> frontier = {b.s.Root};
    _ZK_CSPACE_GEN_PARAMS_F64 params{};
    params.Entries = b.s.Meshes;
    params.Offset = b.s.Offset;
    params.Scale = b.s.Scale;
    params.MaxLeafFaces = 8;
    params.NodeBias = ZK_CSPACE_NODE_BIAS;
    params.Threads = 3;
    // Comes to 33 nodes. The first pass adds 8, the second has room for three splits and adds 24,
    // and the third finds no room for eight more and adds none, which are the return values
    // checked below.
    params.MaxNodes = 1 + 8 + 8 * 3; // the root's split and three more
    // The count starts with the root, which exists already. The limit applies to the whole tree,
    // not to the nodes added by one call.
    params.NumNodes = 1;
    params.Frontier = &frontier;
    EXPECT_EQ(ZK_CSpace__GenerateSubPixel_f64(b.s.Root, &params), 8);
    EXPECT_EQ(ZK_CSpace__GenerateSubPixel_f64(b.s.Root, &params), 24);
    EXPECT_EQ(ZK_CSpace__GenerateSubPixel_f64(b.s.Root, &params), 0);
    EXPECT_EQ(params.NumNodes, 33u);
    // The three splits went to the first splittable children in order.
    uint32_t split = 0, seenLeafAfter = 0;
    for (uint32_t c = 0; c < 8; ++c) {
        HBINPIX3D child = BinPix3D_GetSubPixel(b.s.Root, c);
        if (BinPix3D_IsGeneratedSub(child) != 0) {
            ++split;
            EXPECT_EQ(seenLeafAfter, 0u) << "child " << c << " split after an unsplit one";
        } else if (Block<P64>(child)->FaceCount > 8) {
            ++seenLeafAfter;
        }
    }
    EXPECT_EQ(split, 3u);
    // Leaves with many faces still give the nearest hits.
    const double lo[3] = {-1.5, -1.5, -1.5}, hi[3] = {1.5, 1.5, 1.5};
    for (const Ray& cr : RandomRays(rng, 1500, lo, hi)) {
        const _ZK_RAY3D_F64 r = MakeRay<P64>(cr);
        // The splits were made after Create, so a flat copy made there would still describe a lone
        // root. The tree search reads the nodes themselves and does see the new children.
        const Answer<P64> q = TreeQuery<P64>(b.s, r), want = LinearScan<P64>(b.s, r);
        ASSERT_TRUE(Same(q, want)) << Show(q) << " vs " << Show(want);
    }
}

// Any number of threads may query one space at once.
TEST(CSpaceThreads, ConcurrentQueriesGiveTheSequentialAnswers) {
    Rng rng(16);
    const Mesh m = BumpySphere(8000);
    Built<P64> b({&m});
    ASSERT_NE(b.ok, nullptr);
    const double lo[3] = {-1.2, -1.2, -1.2}, hi[3] = {1.2, 1.2, 1.2};
    const std::vector<Ray> rays = RandomRays(rng, 4000, lo, hi);
    std::vector<Answer<P64>> want(rays.size());
    // The answers are collected on one thread before any other starts, with no level limit. The
    // threads ask with limit 15, which must not change a result.
    for (size_t i = 0; i < rays.size(); ++i) want[i] = Query<P64>(b.s, MakeRay<P64>(rays[i]));
    std::vector<std::vector<Answer<P64>>> got(4, std::vector<Answer<P64>>(rays.size()));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < rays.size(); ++i) {
                // Each thread goes through all the rays from a different start: 0, 997, 1994 and
                // 2991. At any moment they are likely in different parts of the tree, which
                // exposes state shared between queries better than four threads in step would.
                const size_t k = (i + t * 997) % rays.size();
                // Each thread writes to its own row, sized beforehand, so no lock is needed. The
                // rows are read after the join below.
                got[t][k] = Query<P64>(b.s, MakeRay<P64>(rays[k]), ZK_FACE_INDEX_NONE, 15);
            }
        });
    for (std::thread& th : threads) th.join();
    for (size_t t = 0; t < got.size(); ++t)
        for (size_t i = 0; i < rays.size(); ++i)
            ASSERT_TRUE(Same(got[t][i], want[i])) << "thread " << t << " ray " << i;
}

// ---- The build ----

template <typename P>
void ExpectSameTree(HBINPIX3D a, HBINPIX3D b) {
    // A failed ASSERT leaves this call alone, not the callers above it, so one difference may be
    // followed by reports from sibling nodes. The check also lets the loop at the end ask a alone
    // whether there are children.
    ASSERT_EQ(BinPix3D_IsGeneratedSub(a), BinPix3D_IsGeneratedSub(b));
    const auto *x = Block<P>(a), *y = Block<P>(b);
    ASSERT_EQ(x == nullptr, y == nullptr);
    if (x != nullptr) {
        ASSERT_EQ(std::memcmp(&x->Min, &y->Min, sizeof x->Min), 0);
        ASSERT_EQ(std::memcmp(&x->Max, &y->Max, sizeof x->Max), 0);
        ASSERT_EQ(x->FaceCount, y->FaceCount);
        ASSERT_EQ(x->FaceList == nullptr, y->FaceList == nullptr);
        if (x->FaceList != nullptr) {
            ASSERT_EQ(std::memcmp(x->FaceList, y->FaceList, sizeof(_ZK_FACE_INDEX) * x->FaceCount),
                      0);
        }
    }
    for (uint32_t c = 0; c < 8 && BinPix3D_IsGeneratedSub(a) != 0; ++c)
        ExpectSameTree<P>(BinPix3D_GetSubPixel(a, c), BinPix3D_GetSubPixel(b, c));
}

TEST(CSpaceBuild, TreeDoesNotDependOnTheThreadCount) {
    Rng rng(13);
    const Mesh a = BumpySphere(20000);
    const Mesh b = RandomSoup(rng, 3000, -1, 1, 0.2);
    Built<P64> one({&a, &b}, 15, 1), many({&a, &b}, 15, 7);
    ASSERT_NE(one.ok, nullptr);
    ASSERT_NE(many.ok, nullptr);
    ExpectSameTree<P64>(one.s.Root, many.s.Root);
    for (uint32_t m = 0; m < 2; ++m) {
        const size_t n = one.s.Meshes[m].NumFaces;
        EXPECT_EQ(std::memcmp(one.s.Meshes[m].FaceInvMatrices, many.s.Meshes[m].FaceInvMatrices,
                              n * sizeof(_ZK_MAT4X4_F64)),
                  0);
    }
}

// Every node's box is the one ZK_CSpace__CalcPixelMinMax_f64 gives it, and
// every child's list is exactly the faces of its parent's list that the
// box-triangle test puts in the child's box, in the parent's order.
void ExpectListsFollowTheBoxTest(const _ZK_CSPACE_F64& s, HBINPIX3D node,
                                 const std::vector<_ZK_FACE_INDEX>& list, int* checked) {
    // Works down from the root with the list a node should have, filtering it for each child by
    // the child's stored box. Interior nodes have lost their own list, so the expected one has to
    // be carried along; their count is still checked against it.
    const auto* b = Block<P64>(node);
    ASSERT_NE(b, nullptr);
    _ZK_CSPACE_PIXEL_F64 want{};
    ZK_CSpace__CalcPixelMinMax_f64(&want, node, &s.Scale, &s.Offset, ZK_CSPACE_NODE_BIAS);
    ASSERT_EQ(std::memcmp(&want.Min, &b->Min, sizeof want.Min), 0);
    ASSERT_EQ(std::memcmp(&want.Max, &b->Max, sizeof want.Max), 0);
    ASSERT_EQ(b->FaceCount, list.size());
    ++*checked;
    if (BinPix3D_IsGeneratedSub(node) == 0) {
        ASSERT_EQ(b->FaceList == nullptr, list.empty());
        if (!list.empty()) {
            ASSERT_EQ(std::memcmp(b->FaceList, list.data(), list.size() * sizeof list[0]), 0);
        }
        return;
    }
    for (uint32_t c = 0; c < 8; ++c) {
        HBINPIX3D child = BinPix3D_GetSubPixel(node, c);
        const auto* cb = Block<P64>(child);
        std::vector<_ZK_FACE_INDEX> sub;
        for (_ZK_FACE_INDEX f : list) {
            // Takes the index apart by hand: the low 32 bits name the mesh, the high 32 bits the
            // face. Widening the float corners to double is exact, so the test sees the same
            // triangle the mesh holds.
            const auto& e = s.Meshes[static_cast<uint32_t>(f)];
            const _ZK_LFACE& t = e.Faces[static_cast<uint64_t>(f) >> 32];
            const _ZK_VEC3D_F64 v[3] = {
                {e.Positions[t.i0].x, e.Positions[t.i0].y, e.Positions[t.i0].z},
                {e.Positions[t.i1].x, e.Positions[t.i1].y, e.Positions[t.i1].z},
                {e.Positions[t.i2].x, e.Positions[t.i2].y, e.Positions[t.i2].z}};
            if (HX3DCubeIntersectTriangle_f64(&cb->Min, &cb->Max, &v[0], &v[1], &v[2]))
                sub.push_back(f);
        }
        ExpectListsFollowTheBoxTest(s, child, sub, checked);
    }
}

TEST(CSpaceBuild, NodeListsFollowTheBoxTriangleTest) {
    Rng rng(15);
    const Mesh a = BumpySphere(3000);
    const Mesh b = RandomSoup(rng, 1500, -1.2, 1.2, 0.3);
    Built<P64> built({&a, &b}, 15, 4);
    ASSERT_NE(built.ok, nullptr);
    // The list the root should hold: the valid faces, by mesh and then by face. The order is part
    // of what is checked, since the lists are compared as bytes.
    std::vector<_ZK_FACE_INDEX> all;
    for (uint32_t m = 0; m < 2; ++m)
        for (uint32_t f = 0; f < built.s.Meshes[m].NumFaces; ++f)
            if (built.s.Meshes[m].FaceValid[f])
                all.push_back(ZK_FaceIndex_MF(int32_t(m), int32_t(f)));
    int checked = 0;
    ExpectListsFollowTheBoxTest(built.s, built.s.Root, all, &checked);
    // Makes sure the recursion went deep enough to mean something; a root left unsplit would pass
    // with one node.
    EXPECT_GT(checked, 1000);
}

TEST(CSpaceBuild, FaceMatricesAndTheirInverses) {
    const Mesh m = Triangles({{1, 2, 3, 4, 2, 3, 1, 5, 3}, {0, 0, 0, 1, 1, 1, 0.5, 2, -1}});
    Built<P64> b({&m}, 0);
    ASSERT_NE(b.ok, nullptr);
    const auto& e = b.s.Meshes[0];
    const _ZK_MAT4X4_F64& M = e.FaceMatrices[0];
    // The corner is (1, 2, 3) and the edges are (3, 0, 0) and (0, 3, 0). Row 2 is the normal at
    // unit length, not the raw cross product (0, 0, 9). Points are rows multiplied from the left,
    // so (1, 0, 0, 1) maps to (4, 2, 3), the second corner.
    const double want[4][4] = {{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(M.m[r][c], want[r][c]) << r << "," << c;
    for (uint32_t f = 0; f < 2; ++f) {
        ASSERT_EQ(e.FaceValid[f], 1);
        // The stored inverse is bit for bit the general inverse, which the
        // leaf test by vertices computes.
        _ZK_MAT4X4_F64 inv;
        HX3DMatrix4x4Inverse_f64(&inv, nullptr, &e.FaceMatrices[f]);
        EXPECT_EQ(std::memcmp(&inv, &e.FaceInvMatrices[f], sizeof inv), 0);
        _ZK_MAT4X4_F64 prod;
        HX3DMatrix4x4Multiply_f64(&prod, &e.FaceMatrices[f], &e.FaceInvMatrices[f]);
        // The product needs a tolerance because the inverse is rounded; the comparison above needs
        // none because both sides ran the same steps.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(prod.m[r][c], r == c ? 1 : 0, 1e-14);
    }
}

// The shared triangle test performs the HX3D transforms exactly.
TEST(CSpaceBuild, TriangleTestIsTheHx3dTransforms) {
    Rng rng(14);
    int hits = 0;
    for (int i = 0; i < 20000; ++i) {
        _ZK_VEC3D_F32 v[3];
        for (auto& p : v)
            p = {float(rng.Range(-1, 1)), float(rng.Range(-1, 1)), float(rng.Range(-1, 1))};
        _ZK_RAY3D_F64 ray{{rng.Range(-2, 2), rng.Range(-2, 2), rng.Range(-2, 2)},
                          {rng.Range(-1, 1), rng.Range(-1, 1), rng.Range(-1, 1)}};
        // Half the rays are aimed, as random ones seldom hit. The weights a and b start at -0.1,
        // so some of these points lie just outside an edge and test its rejection.
        if (i % 2 == 0) { // aimed at a point near the triangle
            const double a = rng.Range(-0.1, 1), b = rng.Range(-0.1, 1 - a);
            ray.Dir = {v[0].x + a * (v[1].x - v[0].x) + b * (v[2].x - v[0].x) - ray.Pos.x,
                       v[0].y + a * (v[1].y - v[0].y) + b * (v[2].y - v[0].y) - ray.Pos.y,
                       v[0].z + a * (v[1].z - v[0].z) + b * (v[2].z - v[0].z) - ray.Pos.z};
        }
        double d = -1;
        _ZK_VEC3D_F64 p{};
        const int32_t got =
            ZK_CSpace__Ray3IntersectTriangle_f32__ByMatrix_f64(&d, &p, &ray, &v[0], &v[1], &v[2]);
        // The same steps with the library's functions.
        _ZK_MAT4X4_F64 M, inv;
        ZK_CSPACE__CreateMatrix_f64_FromFace_f32(&M, &v[0], &v[1], &v[2]);
        HX3DMatrix4x4Inverse_f64(&inv, nullptr, &M);
        _ZK_VEC3D_F64 o, dd;
        HX3DVec3TransformCoord4x4_f64(&o, &ray.Pos, &inv);
        HX3DVec3TransformNormal4x4_f64(&dd, &ray.Dir, &inv);
        int32_t want = 0;
        _ZK_VEC3D_F64 wp{};
        double wd = -1;
        // In the triangle's own space the triangle lies in z = 0. A tiny dd.z means the ray runs
        // parallel to it, and a positive product means it moves away from it. With o.z = 2 and
        // dd.z = -0.5 the product is -1 and t is 4.
        if (!(std::fabs(dd.z) < 1e-7) && !(dd.z * o.z > 0)) {
            const double t = -o.z / dd.z, u = o.x + t * dd.x, vv = o.y + t * dd.y;
            if (!(vv > 1 - u || vv > 1 || u > 1 || u < 0 || vv < 0)) {
                want = 1;
                const _ZK_VEC3D_F64 uv{u, vv, 0};
                HX3DVec3TransformCoord4x4_f64(&wp, &uv, &M);
                // Measured between the points in world space. The parameter t would equal this
                // distance just for a direction of unit length, and these directions are not
                // normalised.
                wd = HX3DVec3Distance_f64(&wp, &ray.Pos);
            }
        }
        ASSERT_EQ(got, want) << "case " << i;
        if (!want) continue;
        ++hits;
        ASSERT_EQ(std::memcmp(&p, &wp, sizeof p), 0) << "case " << i;
        ASSERT_EQ(d, wd) << "case " << i;
    }
    EXPECT_GT(hits, 5000);
}

TEST(CSpaceBuild, AllocationFailureReleasesEverything) {
    const std::string why = alloc_limit::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    // A real mesh for the tree, and 400000 degenerate faces whose per-face
    // arrays (51 MB each), root list and face map are large requests.
    const Mesh sphere = BumpySphere(20000);
    const uint32_t n = 400000;
    // Every corner is vertex 0, so these faces are degenerate and stay out of the tree, but each
    // still takes its share of the per-face arrays: a matrix of 16 doubles is 128 bytes, times
    // 400,000 is 51.2 MB.
    std::vector<_ZK_LFACE> zeros(n, _ZK_LFACE{0, 0, 0});
    const _ZK_VEC3D_F32 one{0, 0, 0};
    const _ZK_MESH_RAW_F32 items[2] = {sphere.Raw(), {&one, zeros.data(), 1, n}};
    int failed = 0, built = 0;
    // From far too little memory to enough: every attempt either builds a
    // whole space or returns null with the record cleared. Under a sanitizer
    // only the large requests can fail, and its own bookkeeping needs room
    // left after a failure: there the caps fall on the 51 MB arrays.
    std::vector<size_t> caps = {48, 96, 400};
    if (!alloc_limit::SmallBlocksCannotFail()) {
        caps.clear();
        // Gives nine caps, from 8 to 208 MB in steps of 25, so that the failure falls on different
        // allocations of the build.
        for (size_t mb = 8; mb <= 208; mb += 25) caps.push_back(mb);
    }
    for (size_t mb : caps) {
        // Returns freed heap memory to the system first. Otherwise blocks left from the previous
        // attempt could serve requests that the new cap is meant to refuse.
        malloc_trim(0);
        _ZK_CSPACE_F64 s{};
        _ZK_CSPACE_F64* r;
        bool capped;
        {
            // The cap is lifted at the end of this block, before the checks run, since reporting a
            // failure needs memory too.
            alloc_limit::Scope limit(mb << 20);
            capped = limit.Active();
            r = ZK_CSpace__Create_f64(&s, items, 2, 15, 1);
        }
        if (!capped) GTEST_SKIP() << "cannot cap the address space here";
        if (r == nullptr) {
            ++failed;
            EXPECT_EQ(s.Root, nullptr) << mb << " MB";
            EXPECT_EQ(s.Meshes, nullptr) << mb << " MB";
            EXPECT_EQ(s.NumMeshes, 0u) << mb << " MB";
            EXPECT_EQ(s.Accel, nullptr) << mb << " MB";
        } else {
            ++built;
            const _ZK_RAY3D_F64 ray{{-3, 0.01, 0.02}, {1, 0, 0}};
            EXPECT_EQ(Query<P64>(s, ray).face, LinearScan<P64>(s, ray).face) << mb << " MB";
        }
        // Runs after both outcomes: it frees a finished space and must accept the cleared record
        // of a failed one.
        ZK_CSpace_Release_f64(&s);
    }
    // Both outcomes have to occur. If the caps were all too high or all too low, one half of the
    // checks above would not have run.
    EXPECT_GT(failed, 0);
    EXPECT_GT(built, 0);
}

} // namespace
} // namespace torvane::render::test

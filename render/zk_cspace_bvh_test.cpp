#include "render/zk_cspace_bvh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <malloc.h>

#include "foundation/hx3d.h"
#include "render/zk_cspace.h"
#include "render/zk_cspace_bvh_internal.h"
#include "render/zk_cspace_core_internal.h"
#include "render/zk_cspace_internal.h"
#include "render/zk_cspace_testutil.h"
#include "testing/alloc_limit.h"

namespace torvane::render::test {
namespace {

struct Answer {
    _ZK_FACE_INDEX face = ZK_FACE_INDEX_NONE;
    _ZK_VEC3D_F64 pos{-7, -7, -7};
    double depth = -7;
};

bool Same(const Answer& a, const Answer& b) {
    return a.face == b.face && std::memcmp(&a.pos, &b.pos, sizeof a.pos) == 0 &&
           std::memcmp(&a.depth, &b.depth, sizeof a.depth) == 0;
}

std::string Show(const Answer& a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "face (%u, %u) at (%.17g, %.17g, %.17g) depth %.17g",
                  static_cast<uint32_t>(a.face), static_cast<uint32_t>(uint64_t(a.face) >> 32),
                  a.pos.x, a.pos.y, a.pos.z, a.depth);
    return a.face == ZK_FACE_INDEX_NONE ? std::string("miss") : std::string(buf);
}

_ZK_RAY3D_F64 ToRay(const Ray& r) {
    return {{r.o[0], r.o[1], r.o[2]}, {r.d[0], r.d[1], r.d[2]}};
}

// A query as the shading makes it: camera rays exclude nothing, shadow rays
// their start face with the octree's level limit 15.
struct Probe {
    _ZK_RAY3D_F64 ray;
    _ZK_FACE_INDEX exclude = ZK_FACE_INDEX_NONE;
    int normalize = 0;
};

// The octree and the fast structure over the same meshes.
struct Both {
    _ZK_CSPACE_F64 space{};
    HZK_CSPACE_BVH__* bvh = nullptr;
    bool ok = false;

    explicit Both(const std::vector<const Mesh*>& meshes, uint32_t threads = 0) {
        std::vector<_ZK_MESH_RAW_F32> items;
        for (const Mesh* m : meshes) items.push_back(m->Raw());
        const uint32_t n = static_cast<uint32_t>(items.size());
        ok = ZK_CSpace__Create_f64(&space, items.data(), n, ZK_CSPACE_RENDER_PASSES, threads) !=
                 nullptr &&
             ZK_CSpaceBVH_Create_f64(&bvh, items.data(), n, threads) == 0;
    }
    ~Both() {
        ZK_CSpace_Release_f64(&space);
        ZK_CSpaceBVH_Release_f64(bvh);
    }
    Both(const Both&) = delete;
    Both& operator=(const Both&) = delete;

    Answer Octree(const Probe& p) const {
        Answer a;
        const uint32_t limit = p.exclude != ZK_FACE_INDEX_NONE ? 15 : 0;
        a.face = ZK_CSpace_GetDepthByRay3D_FaceIndex_f64(&space, &a.pos, &a.depth, &p.ray,
                                                         p.exclude, limit, 0, p.normalize);
        return a;
    }
    Answer Fast(const Probe& p) const {
        Answer a;
        a.face = ZK_CSpaceBVH_GetDepthByRay3D_FaceIndex_f64(bvh, &a.pos, &a.depth, &p.ray,
                                                            p.exclude, p.normalize);
        return a;
    }
    // Every face the octree holds, nearest kept, first in mesh and face order
    // among equal distances.
    Answer Scan(const Probe& p) const {
        Answer a;
        _ZK_RAY3D_F64 r = p.ray;
        if (p.normalize != 0) hx3d::HX3DVec3Normalize(&r.Dir, &p.ray.Dir);
        double best = kNearestStart<double>;
        const double o[3] = {r.Pos.x, r.Pos.y, r.Pos.z}, d[3] = {r.Dir.x, r.Dir.y, r.Dir.z};
        for (uint32_t m = 0; m < space.NumMeshes; ++m) {
            const auto& e = space.Meshes[m];
            for (uint32_t f = 0; f < e.NumFaces; ++f) {
                const _ZK_FACE_INDEX fi = ZK_FaceIndex_MF(int32_t(m), int32_t(f));
                if (e.FaceValid[f] != 1 || fi == p.exclude) continue;
                FlatFace<double> rec;
                GatherInverse<double>(&rec, e.FaceInvMatrices[f]);
                double u, v, dist, q[3];
                if (!RayFaceCoords<double>(o, d, rec, PointDivisor<double>(o, e.FaceInvMatrices[f]),
                                           &u, &v))
                    continue;
                FacePoint<double>(e.FaceMatrices[f], u, v, o, &dist, q);
                if (dist < best && dist >= kMinHit<double>) {
                    best = dist;
                    a = {fi, {q[0], q[1], q[2]}, dist};
                }
            }
        }
        return a;
    }
    // Both answers hit, at the same distance, and the exact test puts got's
    // face there too: an exact tie, which either face may win.
    bool Tie(const Answer& got, const Answer& want, const Probe& p) const {
        if (got.face == ZK_FACE_INDEX_NONE || want.face == ZK_FACE_INDEX_NONE) return false;
        if (std::memcmp(&got.depth, &want.depth, sizeof got.depth) != 0) return false;
        _ZK_RAY3D_F64 r = p.ray;
        if (p.normalize != 0) hx3d::HX3DVec3Normalize(&r.Dir, &p.ray.Dir);
        double d;
        _ZK_VEC3D_F64 q;
        return ZK_CSpace_Ray3IntersectFace_f64(&space, &d, &q, &r, got.face) == 1 && d == got.depth;
    }
};

// The fast answer of every probe against the octree's, where only exact
// ties may differ, and against the linear scan for the first scanCount,
// which it must equal (both keep the first face among equal distances).
// Returns the number of ties.
size_t ExpectAgreement(const Both& b, const std::vector<Probe>& probes, size_t scanCount,
                       const char* what) {
    size_t ties = 0, failures = 0, hits = 0;
    for (size_t i = 0; i < probes.size() && failures < 5; ++i) {
        const Probe& p = probes[i];
        const Answer fast = b.Fast(p);
        hits += fast.face != ZK_FACE_INDEX_NONE;
        const Answer oct = b.Octree(p);
        if (!Same(fast, oct)) {
            if (b.Tie(fast, oct, p)) {
                ++ties;
            } else {
                ++failures;
                ADD_FAILURE() << what << ", probe " << i << " (exclude " << p.exclude << "): fast "
                              << Show(fast) << ", octree " << Show(oct);
            }
        }
        if (i >= scanCount) continue;
        const Answer scan = b.Scan(p);
        if (!Same(fast, scan)) {
            ++failures;
            ADD_FAILURE() << what << ", probe " << i << " (exclude " << p.exclude << "): fast "
                          << Show(fast) << ", scan " << Show(scan);
        }
    }
    EXPECT_GT(hits, probes.size() / 10) << what << ": the probes must meet the meshes";
    return ties;
}

// Shadow probes from the hits of the given rays, as the shading makes them:
// from the hit point lifted 0.0001 along the face normal towards the ray's
// side, excluding the face, to directions around the normal, every fourth
// one grazing back through the face's plane.
std::vector<Probe> ShadowProbes(const Both& b, const std::vector<Ray>& rays, Rng& rng) {
    std::vector<Probe> out;
    for (const Ray& r : rays) {
        Probe cam{ToRay(r)};
        const Answer h = b.Octree(cam);
        if (h.face == ZK_FACE_INDEX_NONE) continue;
        _ZK_MAT4X4_F64 M;
        if (ZK_CSpaceBVH_GetFaceFrame_f64(b.bvh, h.face, &M, nullptr) != 0) continue;
        double n[3] = {M.m[2][0], M.m[2][1], M.m[2][2]};
        if (n[0] * r.d[0] + n[1] * r.d[1] + n[2] * r.d[2] > 0)
            for (double& x : n) x = -x;
        double dir[3], len2;
        do {
            for (double& x : dir) x = rng.Range(-1, 1);
            len2 = dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2];
        } while (len2 < 1e-4 || len2 > 1);
        double dn = dir[0] * n[0] + dir[1] * n[1] + dir[2] * n[2];
        if (out.size() % 4 == 3) {
            // Grazing: nearly in the plane, slightly below it.
            for (int k = 0; k < 3; ++k) dir[k] -= (dn + 0.02 * std::sqrt(len2)) * n[k];
        } else if (dn < 0) {
            for (int k = 0; k < 3; ++k) dir[k] -= 2 * dn * n[k];
        }
        const double l = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        Probe s;
        s.ray = {{h.pos.x + 1e-4 * n[0], h.pos.y + 1e-4 * n[1], h.pos.z + 1e-4 * n[2]},
                 {dir[0] / l, dir[1] / l, dir[2] / l}};
        s.exclude = h.face;
        out.push_back(s);
    }
    return out;
}

// Camera, shadow and random probes for meshes inside [lo, hi].
std::vector<Probe> MixedProbes(const Both& b, const double lo[3], const double hi[3], uint32_t side,
                               size_t random, uint64_t seed) {
    Rng rng(seed);
    const std::vector<Ray> cam = CameraRays(side, side, lo, hi);
    std::vector<Probe> probes;
    for (const Ray& r : cam) probes.push_back({ToRay(r)});
    const std::vector<Probe> shadow = ShadowProbes(b, cam, rng);
    probes.insert(probes.end(), shadow.begin(), shadow.end());
    for (const Ray& r : RandomRays(rng, random, lo, hi)) {
        Probe p{ToRay(r)};
        p.normalize = static_cast<int>(probes.size() % 2);
        probes.push_back(p);
    }
    return probes;
}

Mesh Scaled(const Mesh& m, double s, double dx, double dy, double dz) {
    Mesh out;
    for (const _ZK_VEC3D_F32& p : m.pos) out.Add(p.x * s + dx, p.y * s + dy, p.z * s + dz);
    out.faces = m.faces;
    return out;
}

// A grid of n x n squares (two triangles each) in the plane z = h.
Mesh Grid(int n, double size, double h) {
    Mesh m;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) m.Add(size * i / n, size * j / n, h);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int32_t k = j * (n + 1) + i;
            m.Tri(k, k + 1, k + n + 2);
            m.Tri(k, k + n + 2, k + n + 1);
        }
    return m;
}

// ---- Agreement with the octree and the linear scan ----

TEST(CSpaceBVH, SoupsAndSpheresAgreeWithTheOctreeAndTheScan) {
    Rng rng(20261230);
    const Mesh a = RandomSoup(rng, 900, -2, 2, 0.4);
    const Mesh b = RandomSoup(rng, 700, -1, 3, 0.15);
    const Mesh c = RandomSoup(rng, 500, 0, 0.5, 0.05); // a dense cluster
    const Mesh d = BumpySphere(1200, 0.5, -0.5, 0.2);
    Both both({&a, &b, &c, &d});
    ASSERT_TRUE(both.ok);
    const double lo[3] = {-2.5, -2.5, -2.5}, hi[3] = {3.5, 3.5, 3.5};
    std::vector<Probe> probes = MixedProbes(both, lo, hi, 48, 3000, 7);
    // Axis-parallel rays, some with a tiny second component.
    for (int i = 0; i < 600; ++i) {
        Probe p = probes[probes.size() - 1 - static_cast<size_t>(i)];
        const int axis = i % 3;
        p.ray.Dir = {0, 0, 0};
        (&p.ray.Dir.x)[axis] = i % 2 ? 1.0 : -1.0;
        if (i % 7 == 0) (&p.ray.Dir.x)[(axis + 1) % 3] = 1e-30;
        probes.push_back(p);
    }
    ExpectAgreement(both, probes, probes.size(), "soups");
}

TEST(CSpaceBVH, SmoothMeshesAgreeForCameraShadowAndRandomRays) {
    // A closed mesh of small even triangles, seen whole and from inside,
    // at the renderer's scale and far from the origin.
    const Mesh s = BumpySphere(12000);
    struct Case {
        const char* what;
        double scale, offset;
    } cases[] = {{"unit sphere", 1, 0}, {"far from the origin", 0.5, 40}, {"large", 400, 0}};
    for (const Case& c : cases) {
        const Mesh m = Scaled(s, c.scale, c.offset, -c.offset, 0.5 * c.offset);
        Both both({&m});
        ASSERT_TRUE(both.ok) << c.what;
        const double r = 1.1 * c.scale;
        const double lo[3] = {c.offset - r, -c.offset - r, 0.5 * c.offset - r};
        const double hi[3] = {c.offset + r, -c.offset + r, 0.5 * c.offset + r};
        const std::vector<Probe> probes = MixedProbes(both, lo, hi, 64, 2000, 11);
        ExpectAgreement(both, probes, 300, c.what);
    }
}

TEST(CSpaceBVH, CopiesInPlaceTieToTheFirstFace) {
    // A grid, the same grid again as a second mesh, and planes stacked just
    // above: every hit on the grid is an exact tie, which the first mesh wins.
    const Mesh g = Grid(30, 4, 0);
    const Mesh stack = [] {
        Mesh m;
        for (int i = 0; i < 12; ++i) {
            const Mesh layer = Grid(3, 4, 0.5 + 1e-3 * i);
            const int32_t base = static_cast<int32_t>(m.pos.size());
            m.pos.insert(m.pos.end(), layer.pos.begin(), layer.pos.end());
            for (_ZK_LFACE f : layer.faces) m.Tri(f.i0 + base, f.i1 + base, f.i2 + base);
        }
        return m;
    }();
    Both both({&g, &g, &stack});
    ASSERT_TRUE(both.ok);
    const double lo[3] = {0, 0, -0.5}, hi[3] = {4, 4, 1};
    const std::vector<Probe> probes = MixedProbes(both, lo, hi, 40, 1500, 5);
    ExpectAgreement(both, probes, 1200, "copies");
    // Straight down between the stacked planes: the grid of mesh 0, not its
    // copy, which the ray meets at the same distance.
    const Probe p{{{1.01, 2.02, 0.25}, {0, 0, -1}}};
    const Answer a = both.Fast(p);
    ASSERT_EQ(MeshOf(a.face), 0u) << Show(a);
    const _ZK_FACE_INDEX copy = ZK_FaceIndex_MF(1, int32_t(FaceOf(a.face)));
    double d;
    _ZK_VEC3D_F64 q;
    ASSERT_EQ(ZK_CSpace_Ray3IntersectFace_f64(&both.space, &d, &q, &p.ray, copy), 1);
    EXPECT_EQ(d, a.depth);
    EXPECT_TRUE(Same(a, both.Scan(p)));
}

// ---- One query's rules ----

TEST(CSpaceBVH, SingleTriangleQueries) {
    Mesh tri;
    tri.Tri(tri.Add(0, 0, 0), tri.Add(1, 0, 0), tri.Add(0, 1, 0));
    Both both({&tri});
    ASSERT_TRUE(both.ok);
    struct Case {
        const char* what;
        double o[3], d[3];
        int normalize;
        bool hit;
    } cases[] = {
        {"through the interior", {0.25, 0.25, 1}, {0, 0, -1}, 0, true},
        {"from behind the back face", {0.25, 0.25, -1}, {0, 0, 1}, 0, true},
        {"direction of length 2", {0.25, 0.5, 3}, {0, 0, -2}, 0, true},
        {"normalised", {0.25, 0.5, 3}, {0, 0, -2}, 1, true},
        // The parallel limit is absolute: a direction this short counts as
        // parallel to every plane.
        {"tiny direction", {0.25, 0.5, 3}, {0, 0, -1e-12}, 0, false},
        {"short direction", {0.25, 0.5, 3}, {0, 0, -1e-6}, 0, true},
        {"huge direction", {0.25, 0.5, 3}, {1e-3, 0, -1e12}, 0, true},
        {"on a corner", {0, 0, 1}, {0, 0, -1}, 0, true},
        {"on the hypotenuse", {0.5, 0.5, 1}, {0, 0, -1}, 0, true},
        {"starting on it and leaving", {0.25, 0.25, 0}, {0, 0, 1}, 0, false},
        {"just inside the minimum distance", {0.25, 0.25, 0.001}, {0, 0, -1}, 0, false},
        {"parallel in its plane", {-1, 0.25, 0}, {1, 0, 0}, 0, false},
        {"pointing away", {0.25, 0.25, 1}, {0, 0, 1}, 0, false},
        {"beside it", {0.75, 0.75, 1}, {0, 0, -1}, 0, false},
        {"zero direction", {0.25, 0.25, 0}, {0, 0, 0}, 0, false},
        {"NaN direction", {0.25, 0.25, 1}, {0, 0, std::nan("")}, 0, false},
        {"infinite start", {0.25, 0.25, INFINITY}, {0, 0, -1}, 0, false},
        {"start far beyond the float range", {0.25, 0.25, 1e12}, {0, 0, -1}, 0, true},
    };
    for (const Case& c : cases) {
        const Probe p{{{c.o[0], c.o[1], c.o[2]}, {c.d[0], c.d[1], c.d[2]}}, -1, c.normalize};
        const Answer a = both.Fast(p);
        EXPECT_EQ(a.face != ZK_FACE_INDEX_NONE, c.hit) << c.what << ": " << Show(a);
        EXPECT_TRUE(Same(a, both.Scan(p))) << c.what << ": " << Show(a);
        if (!c.hit) {
            EXPECT_EQ(a.depth, -7) << c.what << ": outputs must stay unchanged";
        }
    }
}

// The queries' exact test gives the collision space's routine's results bit
// for bit: axis-aligned faces with zero and negative-zero coordinates,
// slivers, tiny and huge ones, rays from every side.
TEST(CSpaceBVH, ExactTestIsTheCollisionSpacesTriangleTest) {
    Rng rng(77);
    std::vector<std::array<_ZK_VEC3D_F32, 3>> tris = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {{{-0.0f, 0, 0}, {0, -0.0f, 1}, {0, 1, -0.0f}}},
        {{{0, 0, 0}, {1000, 0, 0}, {0, 0.001f, 0}}},     // a sliver
        {{{1e-6f, 0, 0}, {0, 1e-6f, 0}, {0, 0, 1e-6f}}}, // tiny
        {{{-3e6f, 2e6f, 0}, {4e6f, 1e6f, 5}, {0, -2e6f, 1e6f}}},
    };
    for (int i = 0; i < 300; ++i) {
        std::array<_ZK_VEC3D_F32, 3> t;
        for (auto& p : t) {
            const double q[3] = {rng.Range(-2, 2), rng.Range(-2, 2), rng.Range(-2, 2)};
            // Every third triangle on the integer grid, with zeros.
            p = i % 3 == 0 ? _ZK_VEC3D_F32{float(std::lround(q[0])), float(std::lround(q[1])), 0}
                           : _ZK_VEC3D_F32{float(q[0]), float(q[1]), float(q[2])};
        }
        tris.push_back(t);
    }
    const double lo[3] = {-3, -3, -3}, hi[3] = {3, 3, 3};
    const std::vector<Ray> rays = RandomRays(rng, 200, lo, hi);
    size_t hits = 0;
    for (const auto& t : tris) {
        _ZK_MAT4X4_F64 M;
        ZK_CSPACE__CreateMatrix_f64_FromFace_f32(&M, &t[0], &t[1], &t[2]);
        const double det = HX3DMatrix4x4Determinant_f64(&M);
        if (!(det != 0 && std::isfinite(det))) continue;
        for (const Ray& ray : rays) {
            _ZK_RAY3D_F64 r = ToRay(ray);
            // Aim half the rays at the triangle's centre, to hit it.
            if (&ray - rays.data() < 100)
                for (int k = 0; k < 3; ++k)
                    (&r.Dir.x)[k] =
                        ((&t[0].x)[k] + (&t[1].x)[k] + (&t[2].x)[k]) / 3 - (&r.Pos.x)[k];
            double d1 = -7, d2 = -7;
            _ZK_VEC3D_F64 p1{-7, -7, -7};
            double p2[3] = {-7, -7, -7};
            const int32_t h1 = ZK_CSpace__Ray3IntersectTriangle_f32__ByMatrix_f64(
                &d1, &p1, &r, &t[0], &t[1], &t[2]);
            const bool h2 = BvhExactTriangle(r, t[0], t[1], t[2], &d2, p2);
            ASSERT_EQ(h1 == 1, h2);
            if (!h2) continue;
            ++hits;
            ASSERT_EQ(std::memcmp(&d1, &d2, sizeof d1), 0);
            ASSERT_EQ(std::memcmp(&p1, p2, sizeof p2), 0);
        }
    }
    EXPECT_GT(hits, 10000u);
}

// The excluded face is skipped, so the blocker behind it is found.
TEST(CSpaceBVH, ExcludedFaceDoesNotHideFartherBlockers) {
    Mesh m;
    m.Tri(m.Add(0, 0, 0.998), m.Add(1, 0, 0.998), m.Add(0, 1, 0.998));
    m.Tri(m.Add(0, 0, 0.798), m.Add(1, 0, 0.798), m.Add(0, 1, 0.798));
    Both both({&m});
    ASSERT_TRUE(both.ok);
    Probe p{{{0.25, 0.25, 1}, {0, 0, -1}}};
    EXPECT_EQ(both.Fast(p).face, ZK_FaceIndex_MF(0, 0));
    p.exclude = ZK_FaceIndex_MF(0, 0);
    const Answer a = both.Fast(p);
    EXPECT_EQ(a.face, ZK_FaceIndex_MF(0, 1));
    EXPECT_NEAR(a.depth, 0.202, 1e-6);
    EXPECT_TRUE(Same(a, both.Octree(p)));
    // Excluding faces that are not there excludes nothing.
    for (_ZK_FACE_INDEX ex : {ZK_FaceIndex_MF(0, 2), ZK_FaceIndex_MF(1, 0), _ZK_FACE_INDEX(-5)}) {
        p.exclude = ex;
        EXPECT_EQ(both.Fast(p).face, ZK_FaceIndex_MF(0, 0)) << ex;
    }
}

// Bit for bit, except that any NaN equals any NaN.
bool SameValues(const _ZK_MAT4X4_F64& a, const _ZK_MAT4X4_F64& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const double x = a.m[r][c], y = b.m[r][c];
            if (std::isnan(x) && std::isnan(y)) continue;
            if (std::memcmp(&x, &y, sizeof x) != 0) return false;
        }
    return true;
}

TEST(CSpaceBVH, UnusableFacesAreLeftOutAndFramesMatchTheOctree) {
    Mesh a;
    a.Tri(a.Add(0, 0, 0), a.Add(1, 0, 0), a.Add(2, 0, 0)); // collinear
    a.Tri(0, 0, 0);                                        // a point
    a.Tri(a.Add(0, 0, 1), a.Add(1, 0, 1), a.Add(0, 1, 1)); // valid
    a.Tri(0, 1, -1);                                       // index outside
    a.Tri(0, 1, 100);
    a.Tri(a.Add(0, 0, NAN), a.Add(1, 0, 2), a.Add(0, 1, 2)); // not finite
    Mesh b;
    b.Tri(b.Add(5, 5, 5), b.Add(6, 5, 5), b.Add(5, 6, 5.5));
    Both both({&a, &b});
    ASSERT_TRUE(both.ok);
    _ZK_CSPACE_BVH_STATS st;
    ASSERT_EQ(ZK_CSpaceBVH_GetStats(both.bvh, &st), 0);
    EXPECT_EQ(st.Triangles, 2u);
    const Probe down{{{0.25, 0.25, 3}, {0, 0, -1}}};
    EXPECT_EQ(both.Fast(down).face, ZK_FaceIndex_MF(0, 2));
    // The frames are the octree's stored matrices, bit for bit, identity
    // inverse for singular ones included.
    for (uint32_t m = 0; m < 2; ++m)
        for (uint32_t f = 0; f < both.space.Meshes[m].NumFaces; ++f) {
            _ZK_MAT4X4_F64 M, inv;
            const int32_t rc = ZK_CSpaceBVH_GetFaceFrame_f64(
                both.bvh, ZK_FaceIndex_MF(int32_t(m), int32_t(f)), &M, &inv);
            if (m == 0 && (f == 3 || f == 4)) {
                EXPECT_EQ(rc, ZK_CSPACE_BVH_E_FACE) << "indices outside the mesh";
                continue;
            }
            ASSERT_EQ(rc, 0) << m << " " << f;
            const auto& e = both.space.Meshes[m];
            EXPECT_TRUE(SameValues(M, e.FaceMatrices[f])) << m << " " << f;
            EXPECT_TRUE(SameValues(inv, e.FaceInvMatrices[f])) << m << " " << f;
        }
    _ZK_MAT4X4_F64 M;
    EXPECT_EQ(ZK_CSpaceBVH_GetFaceFrame_f64(both.bvh, ZK_FaceIndex_MF(2, 0), &M, &M),
              ZK_CSPACE_BVH_E_FACE);
    EXPECT_EQ(ZK_CSpaceBVH_GetFaceFrame_f64(both.bvh, ZK_FaceIndex_MF(1, 1), &M, &M),
              ZK_CSPACE_BVH_E_FACE);
    EXPECT_EQ(ZK_CSpaceBVH_GetFaceFrame_f64(nullptr, 0, &M, &M), ZK_CSPACE_E_ARG);
}

TEST(CSpaceBVH, EmptyStructuresAndBadArguments) {
    const _ZK_RAY3D_F64 r{{0, 0, 1}, {0, 0, -1}};
    _ZK_VEC3D_F64 p;
    double d;
    HZK_CSPACE_BVH__* b = nullptr;
    ASSERT_EQ(ZK_CSpaceBVH_Create_f64(&b, nullptr, 0, 1), 0) << "zero meshes";
    EXPECT_EQ(ZK_CSpaceBVH_GetDepthByRay3D_FaceIndex_f64(b, &p, &d, &r, -1, 0), -1);
    _ZK_CSPACE_BVH_STATS st;
    ASSERT_EQ(ZK_CSpaceBVH_GetStats(b, &st), 0);
    EXPECT_EQ(st.Triangles, 0u);
    EXPECT_EQ(st.Nodes, 0u);
    EXPECT_EQ(ZK_CSpaceBVH_Release_f64(b), 0);

    const std::vector<_ZK_LFACE> faces(3, _ZK_LFACE{0, 1, 2});
    const _ZK_MESH_RAW_F32 noPositions{nullptr, faces.data(), 3, 3};
    ASSERT_EQ(ZK_CSpaceBVH_Create_f64(&b, &noPositions, 1, 1), 0);
    EXPECT_EQ(ZK_CSpaceBVH_GetDepthByRay3D_FaceIndex_f64(b, &p, &d, &r, -1, 0), -1);
    EXPECT_EQ(ZK_CSpaceBVH_GetDepthByRay3D_FaceIndex_f64(b, nullptr, &d, &r, -1, 0), -1);
    EXPECT_EQ(ZK_CSpaceBVH_GetDepthByRay3D_FaceIndex_f64(b, &p, nullptr, &r, -1, 0), -1);
    EXPECT_EQ(ZK_CSpaceBVH_GetDepthByRay3D_FaceIndex_f64(b, &p, &d, nullptr, -1, 0), -1);
    EXPECT_EQ(ZK_CSpaceBVH_Release_f64(b), 0);

    EXPECT_EQ(ZK_CSpaceBVH_Create_f64(nullptr, nullptr, 0, 1), ZK_CSPACE_E_ARG);
    b = reinterpret_cast<HZK_CSPACE_BVH__*>(1);
    EXPECT_EQ(ZK_CSpaceBVH_Create_f64(&b, nullptr, 2, 1), ZK_CSPACE_E_ARG);
    EXPECT_EQ(b, nullptr);
    // A handle of another kind is refused.
    HBINPIX3D node = BinPix3D_Create(nullptr);
    auto* wrong = reinterpret_cast<HZK_CSPACE_BVH__*>(node);
    EXPECT_EQ(ZK_CSpaceBVH_GetDepthByRay3D_FaceIndex_f64(wrong, &p, &d, &r, -1, 0), -1);
    EXPECT_EQ(ZK_CSpaceBVH_Release_f64(wrong), ZK_CSPACE_E_ARG);
    EXPECT_EQ(ZK_CSpaceBVH_GetStats(wrong, &st), ZK_CSPACE_E_ARG);
    BinPix3D_Release(node);
    EXPECT_EQ(ZK_CSpaceBVH_Release_f64(nullptr), 0);
    EXPECT_STREQ(ZK_CSpaceBVH_StatusString(ZK_CSPACE_BVH_E_SIZE), "Too many triangles");
}

// ---- The build ----

// Every triangle sits in exactly one leaf lane, inside the boxes of every
// node above it; leaves hold one to four lanes of one block.
void ExpectSoundTree(const BvhRecord& R, uint64_t triangles) {
    std::vector<int> seen(triangles, 0);
    struct Item {
        uint32_t word;
        float lo[3], hi[3];
    };
    std::vector<Item> todo{{0, {-INFINITY, -INFINITY, -INFINITY}, {INFINITY, INFINITY, INFINITY}}};
    uint64_t leaves = 0;
    while (!todo.empty()) {
        const Item it = todo.back();
        todo.pop_back();
        if (BvhIsLeaf(it.word)) {
            ++leaves;
            ASSERT_LT(BvhLeafBlock(it.word), R.numBlocks);
            ASSERT_LE(BvhLeafLane(it.word) + BvhLeafCount(it.word), 4u);
            const BvhBlock& blk = R.blocks[BvhLeafBlock(it.word)];
            for (uint32_t i = BvhLeafLane(it.word);
                 i < BvhLeafLane(it.word) + BvhLeafCount(it.word); ++i) {
                const uint32_t f = blk.face[i] & ~kBvhForceExact;
                ASSERT_LT(f, triangles);
                ++seen[f];
                for (int c = 0; c < 3; ++c)
                    for (int a = 0; a < 3; ++a) {
                        EXPECT_GE(blk.p[c][a][i], it.lo[a]);
                        EXPECT_LE(blk.p[c][a][i], it.hi[a]);
                    }
            }
            continue;
        }
        ASSERT_LT(it.word, R.numNodes);
        const BvhNode& n = R.nodes[it.word];
        for (int c = 0; c < kBvhWidth; ++c) {
            if (n.child[c] == kBvhEmpty) continue;
            Item sub{n.child[c], {}, {}};
            for (int a = 0; a < 3; ++a) {
                EXPECT_GE(n.lo[a][c], it.lo[a]);
                EXPECT_LE(n.hi[a][c], it.hi[a]);
                sub.lo[a] = n.lo[a][c];
                sub.hi[a] = n.hi[a][c];
            }
            todo.push_back(sub);
        }
    }
    EXPECT_EQ(leaves, R.numLeaves);
    for (uint64_t f = 0; f < triangles; ++f) ASSERT_EQ(seen[f], 1) << "face " << f;
}

TEST(CSpaceBVH, TreeHoldsEveryFaceOnceAndDoesNotDependOnTheThreadCount) {
    const Mesh s = BumpySphere(60000);
    Rng rng(3);
    const Mesh soup = RandomSoup(rng, 5000, -1, 1, 0.05);
    std::vector<_ZK_MESH_RAW_F32> items = {s.Raw(), soup.Raw()};
    HZK_CSPACE_BVH__* one = nullptr;
    HZK_CSPACE_BVH__* many = nullptr;
    ASSERT_EQ(ZK_CSpaceBVH_Create_f64(&one, items.data(), 2, 1), 0);
    ASSERT_EQ(ZK_CSpaceBVH_Create_f64(&many, items.data(), 2, 7), 0);
    const BvhRecord& A = *BvhRecordOf(one);
    const BvhRecord& B = *BvhRecordOf(many);
    const uint64_t faces = s.faces.size() + soup.faces.size();
    EXPECT_EQ(A.numTriangles, faces);
    ExpectSoundTree(A, faces);
    ASSERT_EQ(A.numNodes, B.numNodes);
    ASSERT_EQ(A.numBlocks, B.numBlocks);
    EXPECT_EQ(std::memcmp(A.nodes, B.nodes, sizeof(BvhNode) * A.numNodes), 0);
    EXPECT_EQ(std::memcmp(A.blocks, B.blocks, sizeof(BvhBlock) * A.numBlocks), 0);
    _ZK_CSPACE_BVH_STATS st;
    ASSERT_EQ(ZK_CSpaceBVH_GetStats(one, &st), 0);
    EXPECT_LT(st.Bytes, 100 * faces) << "bytes per triangle";
    EXPECT_LE(st.Depth, 60u);
    ZK_CSpaceBVH_Release_f64(one);
    ZK_CSpaceBVH_Release_f64(many);
}

TEST(CSpaceBVH, CoincidentFacesBuildABoundedTree) {
    // Ten thousand copies of one triangle: no cut separates them, the
    // splits halve, and the depth stays bounded.
    Mesh m;
    m.Add(0, 0, 0);
    m.Add(1, 0, 0);
    m.Add(0, 1, 0);
    for (int i = 0; i < 10000; ++i) m.Tri(0, 1, 2);
    Both both({&m});
    ASSERT_TRUE(both.ok);
    const BvhRecord& R = *BvhRecordOf(both.bvh);
    ExpectSoundTree(R, 10000);
    EXPECT_LE(R.depth, 60u);
    const Probe p{{{0.2, 0.2, 1}, {0, 0, -1}}};
    EXPECT_EQ(both.Fast(p).face, ZK_FaceIndex_MF(0, 0));
    EXPECT_TRUE(Same(both.Fast(p), both.Scan(p)));
}

TEST(CSpaceBVH, AllocationFailureReleasesEverything) {
    const std::string why = alloc_limit::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    // Four million copies of one triangle: the box array (96 MB) is a
    // request no heap left over from other tests holds, which the allocator
    // must map afresh and the cap refuses.
    const _ZK_VEC3D_F32 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<_ZK_LFACE> faces(4000000, _ZK_LFACE{0, 1, 2});
    const _ZK_MESH_RAW_F32 item{corners, faces.data(), 3, static_cast<uint32_t>(faces.size())};
    malloc_trim(0);
    HZK_CSPACE_BVH__* b = reinterpret_cast<HZK_CSPACE_BVH__*>(1);
    int32_t rc;
    bool capped;
    {
        alloc_limit::Scope limit(size_t(48) << 20);
        capped = limit.Active();
        rc = ZK_CSpaceBVH_Create_f64(&b, &item, 1, 2);
    }
    if (!capped) GTEST_SKIP() << "cannot cap the address space here";
    EXPECT_EQ(rc, ZK_CSPACE_BVH_E_ALLOC);
    EXPECT_EQ(b, nullptr);
    if (rc == 0) ZK_CSpaceBVH_Release_f64(b);
}

} // namespace
} // namespace torvane::render::test

// cspace_bench: builds the renderer's collision structure (the bounding-
// volume hierarchy of render/zk_cspace_bvh.h), or the octree it answers
// for, over an OBJ mesh and traces rays through it as camera rays (no
// excluded face), single- and multi-threaded.
//
//   cspace_bench MESH.obj [--octree | --compare] [--rays FILE] [--threads N]
//                [--dump-t FILE]
//   cspace_bench --make-mesh TRIANGLES OUT.obj
//
// A ray file holds rays of six little-endian float64 values each (origin x y
// z, direction x y z). Without --rays a seeded set is traced: the primary
// rays of a camera framing the mesh and random rays from inside its bounding
// box. Prints structure, build_s, bytes_per_triangle (the hierarchy only),
// rays, threads, rays_per_s_1t, rays_per_s_mt, hits and tsum (the sum of the
// hit distances in ray order) as "name: value" lines. --compare builds both
// and also prints how many rays got the same answer (face, point, distance),
// how many an exact tie (the same distance on another face) and how many
// another answer. --dump-t writes one float32 per ray: the hit distance,
// +infinity for a miss. --make-mesh writes a generated closed mesh of about
// that many triangles.
//
// Beside bench/cspace: that benchmark times generated meshes against Embree
// for regression tracking; this tool takes any mesh and ray set, so figures
// and answers can be compared across builds, machines and other ray casters.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "io/obj_reader.h"
#include "platform/parallel_for.h"
#include "platform/platform.h"
#include "render/zk_cspace.h"
#include "render/zk_cspace_bvh.h"
#include "render/zk_cspace_internal.h"
#include "render/zk_cspace_testutil.h"
#include "render/zk_mesh.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: cspace_bench MESH.obj [--octree | --compare] [--rays FILE] [--threads N]\n"
                 "                    [--dump-t FILE]\n"
                 "       cspace_bench --make-mesh TRIANGLES OUT.obj\n");
    return 2;
}

bool ReadFile(const char* path, std::vector<char>* out) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

double LittleEndianDouble(const char* p) {
    uint64_t bits;
    std::memcpy(&bits, p, 8);
    if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

bool ReadRays(const char* path, std::vector<_ZK_RAY3D_F64>* rays) {
    std::vector<char> bytes;
    if (!ReadFile(path, &bytes)) {
        std::fprintf(stderr, "cspace_bench: cannot read %s\n", path);
        return false;
    }
    if (bytes.size() % 48 != 0)
        std::fprintf(stderr, "cspace_bench: %s: %zu trailing bytes ignored\n", path,
                     bytes.size() % 48);
    rays->resize(bytes.size() / 48);
    for (size_t i = 0; i < rays->size(); ++i) {
        const char* p = bytes.data() + 48 * i;
        (*rays)[i] = {
            {LittleEndianDouble(p), LittleEndianDouble(p + 8), LittleEndianDouble(p + 16)},
            {LittleEndianDouble(p + 24), LittleEndianDouble(p + 32), LittleEndianDouble(p + 40)}};
    }
    return true;
}

// A 1024 x 768 camera framing the mesh and as many random rays from inside
// its bounding box.
std::vector<_ZK_RAY3D_F64> GeneratedRays(const _ZK_MESH_RAW_F32& mesh) {
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (uint32_t i = 0; i < mesh.NumVerts; ++i) {
        const double p[3] = {mesh.Positions[i].x, mesh.Positions[i].y, mesh.Positions[i].z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    std::vector<torvane::render::test::Ray> rays =
        torvane::render::test::CameraRays(1024, 768, lo, hi);
    torvane::render::test::Rng rng(20261221);
    const std::vector<torvane::render::test::Ray> inside =
        torvane::render::test::RandomRays(rng, rays.size(), lo, hi);
    rays.insert(rays.end(), inside.begin(), inside.end());
    std::vector<_ZK_RAY3D_F64> out(rays.size());
    for (size_t i = 0; i < rays.size(); ++i)
        out[i] = {{rays[i].o[0], rays[i].o[1], rays[i].o[2]},
                  {rays[i].d[0], rays[i].d[1], rays[i].d[2]}};
    return out;
}

// One nearest-hit query: the face index, with the point and distance.
struct TAnswer {
    _ZK_FACE_INDEX face = ZK_FACE_INDEX_NONE;
    _ZK_VEC3D_F64 pos{0, 0, 0};
    double depth = 0;
};

// Traces the rays on `threads` threads, each taking blocks of rays in turn;
// returns the seconds taken, thread start-up included. out[i] is ray i's
// answer.
template <typename Q>
double Trace(const Q& query, const std::vector<_ZK_RAY3D_F64>& rays, uint32_t threads,
             std::vector<TAnswer>* out) {
    out->assign(rays.size(), TAnswer{});
    constexpr size_t kBlock = 4096;
    const auto t0 = std::chrono::steady_clock::now();
    torvane::ParallelFor(rays.size(), kBlock, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
            TAnswer& a = (*out)[i];
            a.face = query(rays[i], &a.pos, &a.depth);
        }
    });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool SameAnswer(const TAnswer& a, const TAnswer& b) {
    return a.face == b.face && std::memcmp(&a.pos, &b.pos, sizeof a.pos) == 0 &&
           std::memcmp(&a.depth, &b.depth, sizeof a.depth) == 0;
}

// Node count, leaf face references and depth of the tree, for stderr.
struct TreeStats {
    uint64_t nodes = 0, leaves = 0, refs = 0;
    uint32_t depth = 0;
};
void Walk(HBINPIX3D n, TreeStats* s) {
    ++s->nodes;
    s->depth = std::max(s->depth, BinPix3D_Get_Level(n));
    if (BinPix3D_IsGeneratedSub(n) == 0) {
        ++s->leaves;
        const auto* b = static_cast<const _ZK_CSPACE_PIXEL_F64*>(BinPix3D_GetData(n));
        if (b != nullptr && b->FaceList != nullptr) s->refs += b->FaceCount;
        return;
    }
    for (uint32_t c = 0; c < 8; ++c)
        if (HBINPIX3D k = BinPix3D_GetSubPixel(n, c)) Walk(k, s);
}

int MakeMesh(const char* count, const char* path) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(count, &end, 10);
    if (end == count || *end != 0 || n == 0 || n > 100000000ul) return Usage();
    const torvane::render::test::Mesh m =
        torvane::render::test::BumpySphere(static_cast<uint32_t>(n));
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "cspace_bench: cannot write %s\n", path);
        return 1;
    }
    for (const _ZK_VEC3D_F32& p : m.pos)
        std::fprintf(f, "v %.9g %.9g %.9g\n", double(p.x), double(p.y), double(p.z));
    for (const _ZK_LFACE& t : m.faces)
        std::fprintf(f, "f %d %d %d\n", t.i0 + 1, t.i1 + 1, t.i2 + 1);
    const bool ok = std::fclose(f) == 0;
    if (!ok) std::fprintf(stderr, "cspace_bench: cannot write %s\n", path);
    std::printf("triangles: %zu\n", m.faces.size());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--make-mesh") == 0) return MakeMesh(argv[2], argv[3]);
    const char* meshPath = nullptr;
    const char* raysPath = nullptr;
    const char* dumpPath = nullptr;
    bool octree = false, compare = false;
    uint32_t threads = TPlatform::Get().System_GetProcessorCount();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--rays" || a == "--threads" || a == "--dump-t") && i + 1 < argc) {
            const char* v = argv[++i];
            if (a == "--rays") raysPath = v;
            if (a == "--dump-t") dumpPath = v;
            if (a == "--threads") {
                char* end = nullptr;
                const unsigned long n = std::strtoul(v, &end, 10);
                if (end == v || *end != 0 || n == 0 || n > 4096) return Usage();
                threads = static_cast<uint32_t>(n);
            }
        } else if (a == "--octree" && !compare) {
            octree = true;
        } else if (a == "--compare" && !octree) {
            compare = true;
        } else if (a.rfind("--", 0) != 0 && meshPath == nullptr) {
            meshPath = argv[i];
        } else {
            return Usage();
        }
    }
    if (meshPath == nullptr) return Usage();

    std::vector<char> text;
    if (!ReadFile(meshPath, &text)) {
        std::fprintf(stderr, "cspace_bench: cannot read %s\n", meshPath);
        return 1;
    }
    text.push_back('\0');
    HZK_MESH__* mesh = nullptr;
    if (Create_ZKMesh_From_OBJ3D_A(text.data(), &mesh) != 0) {
        std::fprintf(stderr, "cspace_bench: %s is not a usable OBJ mesh\n", meshPath);
        return 1;
    }
    std::vector<char>().swap(text);
    _ZK_MESH_RAW_F32 raw;
    Get_PosMeshRaw_From_ZKMesh(&raw, mesh);

    std::vector<_ZK_RAY3D_F64> rays;
    if (raysPath != nullptr ? !ReadRays(raysPath, &rays) : (rays = GeneratedRays(raw), false)) {
        ZK_Mesh_Release(mesh);
        return 1;
    }

    // The structure timed: the octree with --octree, else the hierarchy.
    _ZK_CSPACE_F64 space{};
    HZK_CSPACE_BVH__* bvh = nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    bool built;
    if (octree)
        built = ZK_CSpace__Create_f64(&space, &raw, 1, ZK_CSPACE_RENDER_PASSES, threads) != nullptr;
    else
        built = ZK_CSpaceBVH_Create_f64(&bvh, &raw, 1, threads) == 0;
    const double buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (built && compare)
        built = ZK_CSpace__Create_f64(&space, &raw, 1, ZK_CSPACE_RENDER_PASSES, threads) != nullptr;
    if (!built) {
        std::fprintf(stderr, "cspace_bench: ZK_CSpace_Create_f64 == NULL\n");
        ZK_CSpaceBVH_Release_f64(bvh);
        ZK_Mesh_Release(mesh);
        return 1;
    }
    auto octreeQuery = [&](const _ZK_RAY3D_F64& r, _ZK_VEC3D_F64* p, double* d) {
        return ZK_CSpace_GetDepthByRay3D_FaceIndex_f64(&space, p, d, &r, -1, 0, 0, 0);
    };
    auto bvhQuery = [&](const _ZK_RAY3D_F64& r, _ZK_VEC3D_F64* p, double* d) {
        return ZK_CSpaceBVH_GetDepthByRay3D_FaceIndex_f64(bvh, p, d, &r, -1, 0);
    };

    if (space.Root != nullptr) {
        TreeStats ts;
        Walk(space.Root, &ts);
        std::fprintf(stderr,
                     "octree: faces %u, nodes %" PRIu64 ", leaves %" PRIu64 ", leaf refs %" PRIu64
                     ", depth %u\n",
                     raw.NumFaces, ts.nodes, ts.leaves, ts.refs, ts.depth);
    }
    _ZK_CSPACE_BVH_STATS st{};
    if (bvh != nullptr) {
        ZK_CSpaceBVH_GetStats(bvh, &st);
        std::fprintf(stderr,
                     "hierarchy: triangles %" PRIu64 ", nodes %" PRIu64 ", leaves %" PRIu64
                     ", blocks %" PRIu64 ", depth %u\n",
                     st.Triangles, st.Nodes, st.Leaves, st.Blocks, st.Depth);
    }

    std::vector<TAnswer> answers1, answersN;
    double s1, sN;
    if (octree) {
        s1 = Trace(octreeQuery, rays, 1, &answers1);
        sN = Trace(octreeQuery, rays, threads, &answersN);
    } else {
        s1 = Trace(bvhQuery, rays, 1, &answers1);
        sN = Trace(bvhQuery, rays, threads, &answersN);
    }
    int rc = 0;
    for (size_t i = 0; i < rays.size(); ++i)
        if (!SameAnswer(answers1[i], answersN[i])) {
            std::fprintf(stderr, "cspace_bench: the threaded run gave other answers\n");
            rc = 1;
            break;
        }
    uint64_t hits = 0;
    double tsum = 0;
    for (const TAnswer& a : answers1)
        if (a.face != ZK_FACE_INDEX_NONE) {
            ++hits;
            tsum += a.depth;
        }
    std::printf("structure: %s\n", octree ? "octree" : "hierarchy");
    std::printf("build_s: %.6f\n", buildSeconds);
    if (bvh != nullptr)
        std::printf("bytes_per_triangle: %.1f\n",
                    raw.NumFaces > 0 ? double(st.Bytes) / raw.NumFaces : 0.0);
    std::printf("rays: %zu\n", rays.size());
    std::printf("threads: %u\n", threads);
    std::printf("rays_per_s_1t: %.0f\n", s1 > 0 ? rays.size() / s1 : 0.0);
    std::printf("rays_per_s_mt: %.0f\n", sN > 0 ? rays.size() / sN : 0.0);
    std::printf("hits: %" PRIu64 "\n", hits);
    std::printf("tsum: %.17g\n", tsum);

    if (compare) {
        // The rays as traced, then a shadow ray from every hit as the shading
        // makes one: from the point lifted 0.0001 along the face normal
        // towards the ray's side, in a seeded direction of that hemisphere,
        // excluding the face (the octree with the shadow rays' level limit).
        uint64_t same = 0, ties = 0, differ = 0, shadows = 0;
        auto tally = [&](const _ZK_RAY3D_F64& r, const TAnswer& a, const TAnswer& b) {
            double d;
            _ZK_VEC3D_F64 p;
            if (SameAnswer(a, b))
                ++same;
            else if (a.face != ZK_FACE_INDEX_NONE && b.face != ZK_FACE_INDEX_NONE &&
                     a.depth == b.depth &&
                     ZK_CSpace_Ray3IntersectFace_f64(&space, &d, &p, &r, a.face) == 1 &&
                     d == a.depth)
                ++ties;
            else
                ++differ;
        };
        torvane::render::test::Rng rng(20261222);
        for (size_t i = 0; i < rays.size(); ++i) {
            TAnswer b;
            b.face = octreeQuery(rays[i], &b.pos, &b.depth);
            tally(rays[i], answers1[i], b);
            if (b.face == ZK_FACE_INDEX_NONE) continue;
            _ZK_MAT4X4_F64 M;
            ZK_CSpaceBVH_GetFaceFrame_f64(bvh, b.face, &M, nullptr);
            double n[3] = {M.m[2][0], M.m[2][1], M.m[2][2]};
            const double* dir = &rays[i].Dir.x;
            if (n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2] > 0)
                for (double& x : n) x = -x;
            double v[3], len2;
            do {
                for (double& x : v) x = rng.Range(-1, 1);
                len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            } while (len2 < 1e-4 || len2 > 1);
            const double vn = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
            if (vn < 0)
                for (int k = 0; k < 3; ++k) v[k] -= 2 * vn * n[k];
            const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            const _ZK_RAY3D_F64 s{
                {b.pos.x + 1e-4 * n[0], b.pos.y + 1e-4 * n[1], b.pos.z + 1e-4 * n[2]},
                {v[0] / l, v[1] / l, v[2] / l}};
            TAnswer fs, os;
            fs.face =
                ZK_CSpaceBVH_GetDepthByRay3D_FaceIndex_f64(bvh, &fs.pos, &fs.depth, &s, b.face, 0);
            os.face = ZK_CSpace_GetDepthByRay3D_FaceIndex_f64(&space, &os.pos, &os.depth, &s,
                                                              b.face, 15, 0, 0);
            tally(s, fs, os);
            ++shadows;
        }
        std::printf("compared: %" PRIu64 " (%zu rays, %" PRIu64 " shadow rays)\n",
                    rays.size() + shadows, rays.size(), shadows);
        std::printf("same: %" PRIu64 "\n", same);
        std::printf("ties: %" PRIu64 "\n", ties);
        std::printf("differ: %" PRIu64 "\n", differ);
        if (differ != 0) rc = 1;
    }

    if (dumpPath != nullptr) {
        std::FILE* f = std::fopen(dumpPath, "wb");
        bool ok = f != nullptr;
        for (size_t i = 0; ok && i < answers1.size(); ++i) {
            const float v = answers1[i].face != ZK_FACE_INDEX_NONE
                                ? static_cast<float>(answers1[i].depth)
                                : std::numeric_limits<float>::infinity();
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap32(bits);
            ok = std::fwrite(&bits, 4, 1, f) == 1;
        }
        if (f != nullptr && std::fclose(f) != 0) ok = false;
        if (!ok) {
            std::fprintf(stderr, "cspace_bench: cannot write %s\n", dumpPath);
            rc = 1;
        }
    }
    ZK_CSpace_Release_f64(&space);
    ZK_CSpaceBVH_Release_f64(bvh);
    ZK_Mesh_Release(mesh);
    return rc;
}

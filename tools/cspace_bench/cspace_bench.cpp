// cspace_bench: builds the collision space over an OBJ mesh and traces rays
// through it as camera rays (no excluded face), single- and multi-threaded.
//
//   cspace_bench MESH.obj [--rays FILE] [--threads N] [--dump-t FILE]
//   cspace_bench --make-mesh TRIANGLES OUT.obj
//
// A ray file holds rays of six little-endian float64 values each (origin x y
// z, direction x y z). Without --rays a seeded set is traced: the primary
// rays of a camera framing the mesh and random rays from inside its bounding
// box. Prints build_s, rays, threads, rays_per_s_1t, rays_per_s_mt, hits and
// tsum (the sum of the hit distances in ray order) as "name: value" lines.
// --dump-t writes one float32 per ray: the hit distance, +infinity for a miss.
// --make-mesh writes a generated closed mesh of about that many triangles.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "io/obj_reader.h"
#include "platform/platform.h"
#include "render/zk_cspace.h"
#include "render/zk_cspace_internal.h"
#include "render/zk_cspace_testutil.h"
#include "render/zk_mesh.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: cspace_bench MESH.obj [--rays FILE] [--threads N] [--dump-t FILE]\n"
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

// Traces the rays on `threads` threads, each taking blocks of rays in turn;
// returns the seconds taken. depth[i] is the hit distance or +infinity.
double Trace(const _ZK_CSPACE_F64& space, const std::vector<_ZK_RAY3D_F64>& rays, uint32_t threads,
             std::vector<double>* depth) {
    depth->assign(rays.size(), std::numeric_limits<double>::infinity());
    std::atomic<size_t> next{0};
    constexpr size_t kBlock = 4096;
    auto run = [&]() {
        for (size_t b; (b = next.fetch_add(kBlock)) < rays.size();) {
            const size_t e = std::min(rays.size(), b + kBlock);
            for (size_t i = b; i < e; ++i) {
                _ZK_VEC3D_F64 pos;
                double d;
                if (ZK_CSpace_GetDepthByRay3D_FaceIndex_f64(&space, &pos, &d, &rays[i], -1, 0, 0,
                                                            0) != ZK_FACE_INDEX_NONE)
                    (*depth)[i] = d;
            }
        }
    };
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (uint32_t i = 1; i < threads; ++i) pool.emplace_back(run);
    run();
    for (std::thread& t : pool) t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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

    _ZK_CSPACE_F64 space{};
    const auto t0 = std::chrono::steady_clock::now();
    if (ZK_CSpace__Create_f64(&space, &raw, 1, ZK_CSPACE_RENDER_PASSES, threads) == nullptr) {
        std::fprintf(stderr, "cspace_bench: ZK_CSpace_Create_f64 == NULL\n");
        ZK_Mesh_Release(mesh);
        return 1;
    }
    const double buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    if (space.Root != nullptr) {
        TreeStats ts;
        Walk(space.Root, &ts);
        std::fprintf(stderr,
                     "faces %u, nodes %" PRIu64 ", leaves %" PRIu64 ", leaf refs %" PRIu64
                     ", depth %u\n",
                     raw.NumFaces, ts.nodes, ts.leaves, ts.refs, ts.depth);
    }

    std::vector<double> depth1, depthN;
    const double s1 = Trace(space, rays, 1, &depth1);
    const double sN = Trace(space, rays, threads, &depthN);
    int rc = 0;
    if (std::memcmp(depth1.data(), depthN.data(), depth1.size() * sizeof(double)) != 0) {
        std::fprintf(stderr, "cspace_bench: the threaded run gave other distances\n");
        rc = 1;
    }
    uint64_t hits = 0;
    double tsum = 0;
    for (double d : depth1)
        if (d != std::numeric_limits<double>::infinity()) {
            ++hits;
            tsum += d;
        }
    std::printf("build_s: %.6f\n", buildSeconds);
    std::printf("rays: %zu\n", rays.size());
    std::printf("threads: %u\n", threads);
    std::printf("rays_per_s_1t: %.0f\n", s1 > 0 ? rays.size() / s1 : 0.0);
    std::printf("rays_per_s_mt: %.0f\n", sN > 0 ? rays.size() / sN : 0.0);
    std::printf("hits: %" PRIu64 "\n", hits);
    std::printf("tsum: %.17g\n", tsum);

    if (dumpPath != nullptr) {
        std::FILE* f = std::fopen(dumpPath, "wb");
        bool ok = f != nullptr;
        for (size_t i = 0; ok && i < depth1.size(); ++i) {
            const float v = static_cast<float>(depth1[i]);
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
    ZK_Mesh_Release(mesh);
    return rc;
}

// Collision space speed: building the octree and the renderer's hierarchy
// over generated closed meshes of about 10 k, 100 k and 1 M triangles (all
// threads and one; the release is not timed), and nearest-hit camera queries
// on them, on one thread: the primary rays of a camera that frames the mesh
// and rays from random points inside its bounding box in random directions.
// With Embree 3 installed, the same rays through rtcIntersect1 on one thread
// give the reference figure.
//
// Beside tools/cspace_bench: this is the regression benchmark on fixed
// generated meshes with the Embree reference; the tool takes any mesh and
// ray set and checks the two structures' answers against each other.
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "render/zk_cspace.h"
#include "render/zk_cspace_bvh.h"
#include "render/zk_cspace_internal.h"
#include "render/zk_cspace_testutil.h"

#if TORVANE_BENCH_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

// Builds the mesh for a requested size once and keeps it until the program ends. The benchmark
// library may call a benchmark function several times while it settles the iteration count, and
// the cache spares those repeats. The map is unguarded, so calls must come from one thread. The
// key is the requested count; mesh.faces.size() gives the real one.
const torvane::render::test::Mesh& MeshOf(int64_t triangles) {
    static std::map<int64_t, std::unique_ptr<torvane::render::test::Mesh>> cache;
    auto& m = cache[triangles];
    if (!m)
        m = std::make_unique<torvane::render::test::Mesh>(
            torvane::render::test::BumpySphere(uint32_t(triangles)));
    return *m;
}

// 2^16 rays: half a camera's primary rays, half random rays from inside.
const std::vector<_ZK_RAY3D_F64>& RaysOf(int64_t triangles) {
    static std::map<int64_t, std::vector<_ZK_RAY3D_F64>> cache;
    // Map nodes do not move when other sizes are added, so references handed out earlier stay
    // valid.
    auto& rays = cache[triangles];
    if (rays.empty()) {
        // This box is fixed, not measured from the mesh. It both frames the camera and bounds the
        // random origins, so it has to follow any change in the extent of the generated mesh.
        const double lo[3] = {-1.1, -1.1, -1.1}, hi[3] = {1.1, 1.1, 1.1};
        std::vector<torvane::render::test::Ray> r =
            torvane::render::test::CameraRays(256, 128, lo, hi);
        // Seeding from the size alone gives the same random rays in each run, so results can be
        // compared between runs.
        torvane::render::test::Rng rng{static_cast<uint64_t>(triangles)};
        const auto inside = torvane::render::test::RandomRays(rng, r.size(), lo, hi);
        // Camera rays fill the first half and random rays the second. A run that stops partway
        // through a pass therefore leans towards camera rays: 98304 iterations over 65536 rays
        // make one full pass plus the camera half again, two thirds camera rays in all.
        r.insert(r.end(), inside.begin(), inside.end());
        for (const auto& x : r)
            rays.push_back({{x.o[0], x.o[1], x.o[2]}, {x.d[0], x.d[1], x.d[2]}});
    }
    return rays;
}

// Times query(pos, depth, ray), a nearest-hit query returning the face hit,
// over the rays in turn; counts the fraction that hit.
template <class Query>
void QueryRays(benchmark::State& state, const std::vector<_ZK_RAY3D_F64>& rays, Query query) {
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        _ZK_VEC3D_F64 pos;
        double depth;
        const _ZK_FACE_INDEX f = query(&pos, &depth, &rays[i]);
        hits += f != ZK_FACE_INDEX_NONE;
        // Keeps the depth result observable, so the optimiser cannot discard the work that yields
        // it.
        benchmark::DoNotOptimize(depth);
        // Wraps by comparison, which keeps a division out of the timed loop. The ray list must not
        // be empty, since rays[0] is read first.
        if (++i == rays.size()) i = 0;
    }
    state.counters["hit_fraction"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_Build(benchmark::State& state) {
    const torvane::render::test::Mesh& mesh = MeshOf(state.range(0));
    const _ZK_MESH_RAW_F32 item = mesh.Raw();
    const uint32_t threads = uint32_t(state.range(1));
    for (auto _ : state) {
        _ZK_CSPACE_F64 space{};
        if (ZK_CSpace__Create_f64(&space, &item, 1, ZK_CSPACE_RENDER_PASSES, threads) == nullptr)
            state.SkipWithError("build failed");
        // Each pass must free its structure before the next one builds another, and the pause
        // keeps that cost out of the build time.
        state.PauseTiming();
        ZK_CSpace_Release_f64(&space);
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(mesh.faces.size());
    // Counting triangles as items makes the reported rate triangles built per second.
    state.SetItemsProcessed(state.iterations() * int64_t(mesh.faces.size()));
}

void BM_Query(benchmark::State& state) {
    const torvane::render::test::Mesh& mesh = MeshOf(state.range(0));
    const std::vector<_ZK_RAY3D_F64>& rays = RaysOf(state.range(0));
    const _ZK_MESH_RAW_F32 item = mesh.Raw();
    _ZK_CSPACE_F64 space{};
    // The build happens before QueryRays starts the timed loop, so it does not count. Success here
    // is a non-null return, whereas ZK_CSpaceBVH_Create_f64 reports it as 0.
    if (ZK_CSpace_Create_f64(&space, &item, 1, ZK_CSPACE_RENDER_PASSES) == nullptr) {
        state.SkipWithError("build failed");
        return;
    }
    QueryRays(state, rays, [&](_ZK_VEC3D_F64* pos, double* depth, const _ZK_RAY3D_F64* ray) {
        return ZK_CSpace_GetDepthByRay3D_FaceIndex_f64(&space, pos, depth, ray, -1, 0, 0, 0);
    });
    ZK_CSpace_Release_f64(&space);
}

void BM_FastBuild(benchmark::State& state) {
    const torvane::render::test::Mesh& mesh = MeshOf(state.range(0));
    const _ZK_MESH_RAW_F32 item = mesh.Raw();
    const uint32_t threads = uint32_t(state.range(1));
    // Declared outside the loop so that the figures of the last build survive for the
    // bytes_per_triangle counter.
    _ZK_CSPACE_BVH_STATS st{};
    for (auto _ : state) {
        HZK_CSPACE_BVH__* bvh = nullptr;
        if (ZK_CSpaceBVH_Create_f64(&bvh, &item, 1, threads) != 0)
            state.SkipWithError("build failed");
        state.PauseTiming();
        // The statistics have to be read before the release destroys the hierarchy, and inside the
        // pause so that they are not timed.
        ZK_CSpaceBVH_GetStats(bvh, &st);
        ZK_CSpaceBVH_Release_f64(bvh);
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(mesh.faces.size());
    state.counters["bytes_per_triangle"] = double(st.Bytes) / double(mesh.faces.size());
    state.SetItemsProcessed(state.iterations() * int64_t(mesh.faces.size()));
}

void BM_FastQuery(benchmark::State& state) {
    const torvane::render::test::Mesh& mesh = MeshOf(state.range(0));
    const std::vector<_ZK_RAY3D_F64>& rays = RaysOf(state.range(0));
    const _ZK_MESH_RAW_F32 item = mesh.Raw();
    HZK_CSPACE_BVH__* bvh = nullptr;
    if (ZK_CSpaceBVH_Create_f64(&bvh, &item, 1, 0) != 0) {
        state.SkipWithError("build failed");
        return;
    }
    // Takes the same cached rays in the same order as BM_Query, so the two rates compare like with
    // like.
    QueryRays(state, rays, [&](_ZK_VEC3D_F64* pos, double* depth, const _ZK_RAY3D_F64* ray) {
        return ZK_CSpaceBVH_GetDepthByRay3D_FaceIndex_f64(bvh, pos, depth, ray, -1, 0);
    });
    ZK_CSpaceBVH_Release_f64(bvh);
}

#if TORVANE_BENCH_EMBREE
void BM_EmbreeQuery(benchmark::State& state) {
    const torvane::render::test::Mesh& mesh = MeshOf(state.range(0));
    const std::vector<_ZK_RAY3D_F64>& rays = RaysOf(state.range(0));
    RTCDevice device = rtcNewDevice("threads=1");
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Embree allocates and owns this buffer; the loop below fills it through the returned pointer,
    // with a stride of 12 bytes per vertex.
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(
        geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), mesh.pos.size()));
    for (size_t k = 0; k < mesh.pos.size(); ++k) {
        v[3 * k] = mesh.pos[k].x;
        v[3 * k + 1] = mesh.pos[k].y;
        v[3 * k + 2] = mesh.pos[k].z;
    }
    auto* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
        geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), mesh.faces.size()));
    for (size_t k = 0; k < mesh.faces.size(); ++k) {
        idx[3 * k] = unsigned(mesh.faces[k].i0);
        idx[3 * k + 1] = unsigned(mesh.faces[k].i1);
        idx[3 * k + 2] = unsigned(mesh.faces[k].i2);
    }
    rtcCommitGeometry(geom);
    rtcAttachGeometry(scene, geom);
    // The scene took its own reference when the geometry was attached, so this drops only the
    // local one; the geometry then lives as long as the scene.
    rtcReleaseGeometry(geom);
    // The commit builds Embree's hierarchy, which must be done before any ray is traced and stays
    // outside the timing.
    rtcCommitScene(scene);
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        // Narrowing the ray from double to float happens inside the timed loop, so the reference
        // figure includes it.
        const _ZK_RAY3D_F64& r = rays[i];
        RTCRayHit rh{};
        rh.ray.org_x = float(r.Pos.x);
        rh.ray.org_y = float(r.Pos.y);
        rh.ray.org_z = float(r.Pos.z);
        rh.ray.dir_x = float(r.Dir.x);
        rh.ray.dir_y = float(r.Dir.y);
        rh.ray.dir_z = float(r.Dir.z);
        rh.ray.tnear = 0.00101f;
        rh.ray.tfar = 1e16f;
        rh.ray.mask = 0xFFFFFFFFu;
        // The zeroed struct would otherwise hold geometry ID 0, a valid ID, and a miss would be
        // counted as a hit.
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &ctx, &rh);
        hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        // On a hit Embree shortens tfar to the hit distance, so this is the counterpart of depth
        // in QueryRays.
        benchmark::DoNotOptimize(rh.ray.tfar);
        if (++i == rays.size()) i = 0;
    }
    state.counters["hit_fraction"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}
BENCHMARK(BM_EmbreeQuery)->Arg(10000)->Arg(100000)->Arg(1000000);
#endif

// Each pair is the requested triangle count and the thread count, read as range(0) and range(1).
BENCHMARK(BM_Build)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_FastBuild)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastQuery)->Arg(10000)->Arg(100000)->Arg(1000000);

} // namespace

// Defines main, which must be at global scope, hence its place after the unnamed namespace closes.
BENCHMARK_MAIN();

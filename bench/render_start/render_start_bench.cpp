// Starting a render of a scene holding one imported mesh of about 1 M or
// 5 M triangles (a grid of 2 faces per cell, positions and texture
// coordinates per grid vertex, as an OBJ import gives them):
//   BM_RenderCall       - TRenderManager::Render until it returns, which is
//                         what the user interface waits for (the render is
//                         cancelled and waited for outside the timing);
//   BM_SnapshotTake     - the frozen copy alone;
//   BM_RenderSceneBytes - resident memory the render scene adds on the render
//                         thread, per triangle: the mesh where it stands
//                         (shared) and moved (one world-space copy).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>

#include "platform/platform_headless.h"
#include "render/render_manager.h"
#include "render/render_snapshot.h"
#include "render/zk_mesh.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/scene3d.h"

namespace {

// Grid cells per side for the triangle counts.
uint32_t Segments(int64_t millions) {
    return millions == 1 ? 707u : 1581u; // 999 698 and 4 999 122 faces
}

// A scene with the grid as its one imported mesh and an 8-point sky; the
// object is moved when moved is set.
std::unique_ptr<TScene3D> GridScene(int64_t millions, bool moved) {
    auto scene = std::make_unique<TScene3D>();
    scene->SetSkyLightQuality(8);
    const uint32_t n = Segments(millions);
    HZK_MESH__* mesh = nullptr;
    if (ZK_Mesh_CreatePlane(&mesh, 0.0f, 0.0f, 100.0f, 100.0f, n, n, 0, 1) != 0) return nullptr;
    auto* object = new TGeomFixedMesh();
    object->SetMesh(mesh);
    ZK_Mesh_Release(mesh);
    if (moved) {
        const _ZK_VEC3D_F32 pos = {5.0f, 0.0f, 1.0f};
        object->SetPos(&pos);
    }
    scene->PushBackObject3D(object);
    const _ZK_VEC4D_F64 focus = {0.0, 0.0, 0.0, 80.0};
    scene->VP3D_GetViewport(0)->Camera_SetFocus(&focus);
    return scene;
}

size_t ResidentBytes() {
    size_t pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%zu %zu", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

void BM_RenderCall(benchmark::State& state) {
    PlatformHeadless().SetEcho(false);
    const auto scene = GridScene(state.range(0), false);
    TRenderManager manager;
    _RENDER_SETTINGS_PARAM s;
    RenderSettings_SetDefault(&s);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int32_t started = manager.Render(scene.get(), &s);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (started != 0) state.SkipWithError("the render did not start");
        manager.CancelRender();
        manager.WaitForRender();
    }
    state.counters["triangles"] = 2.0 * Segments(state.range(0)) * Segments(state.range(0));
    PlatformHeadless().SetEcho(true);
}
BENCHMARK(BM_RenderCall)
    ->Arg(1)
    ->Arg(5)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SnapshotTake(benchmark::State& state) {
    const auto scene = GridScene(state.range(0), false);
    for (auto _ : state) {
        auto snapshot = torvane::render::TRenderSnapshot::Take(scene.get());
        benchmark::DoNotOptimize(snapshot.get());
        state.PauseTiming();
        snapshot.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SnapshotTake)->Arg(1)->Arg(5)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_RenderSceneBytes(benchmark::State& state) {
    const bool moved = state.range(1) != 0;
    const auto scene = GridScene(state.range(0), moved);
    const double triangles = 2.0 * Segments(state.range(0)) * Segments(state.range(0));
    double added = 0;
    for (auto _ : state) {
        auto snapshot = torvane::render::TRenderSnapshot::Take(scene.get());
        _RENDER_SCENE rs = {};
        const size_t before = ResidentBytes();
        snapshot->CreateRenderScene(&rs); // on the render thread in a real render
        added = static_cast<double>(ResidentBytes()) - static_cast<double>(before);
        snapshot->ReleaseRenderScene(&rs);
    }
    state.counters["bytes_per_triangle"] = added / triangles;
    state.counters["moved"] = moved ? 1 : 0;
}
BENCHMARK(BM_RenderSceneBytes)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

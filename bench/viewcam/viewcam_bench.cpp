// Primary rays of the render camera (one call per sample of every render) and
// the viewport's matrix rebuild after a navigation gesture (one per mouse move).
#include <benchmark/benchmark.h>

#include "scene/camera.h"
#include "viewport/viewport3d.h"

namespace {

void BM_RenderCameraRays(benchmark::State& state) {
    TViewport3D vp;
    vp.Camera_Orbit(30, -10);
    const TViewport3DRenderCamera cam(&vp);
    constexpr int kW = 1024, kH = 512;
    int i = 0;
    _ZK_RAY3D_F64 ray;
    for (auto _ : state) {
        cam.ViewXY_To_WorldRay3D_f64(&ray, i % kW + 0.25, (i / kW) % kH + 0.75, kW, kH);
        benchmark::DoNotOptimize(ray);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderCameraRays);

void BM_ViewportOrbit(benchmark::State& state) {
    TViewport3D vp;
    for (auto _ : state) {
        vp.Camera_Orbit(1, 0.5);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ViewportOrbit);

void BM_ViewportDolly2XY(benchmark::State& state) {
    TViewport3D vp;
    double d = 1;
    for (auto _ : state) {
        vp.Camera_Dolly2XY(d, 700, 200);
        d = -d;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ViewportDolly2XY);

} // namespace

BENCHMARK_MAIN();

// Render meshes (world space) and draw geometries of the curved primitives at
// the creation tools' counts and at finer ones. Counters give triangles or
// polygons per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "scene/geom_cone.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"

namespace {

std::unique_ptr<TObject3D> Make(int kind, uint32_t n) {
    switch (kind) {
    case 0: return std::make_unique<TGeomSphere>(1, n);
    case 1: return std::make_unique<TGeomCone>(1, 0.5f, 2, n);
    default: return std::make_unique<TGeomTorus>(2, 0.5f, n, n / 2);
    }
}

void BM_RenderMesh(benchmark::State& state) {
    const std::unique_ptr<TObject3D> obj =
        Make(static_cast<int>(state.range(0)), static_cast<uint32_t>(state.range(1)));
    const _ZK_VEC3D_F32 rot{10, 20, 30};
    obj->SetRot(&rot);
    uint32_t faces = 0;
    for (auto _ : state) {
        HZK_MESH__* mesh = obj->CreateRenderMesh(nullptr);
        faces = ZK_Mesh_GetNumFaces(mesh);
        ZK_Mesh_Release(mesh);
    }
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(faces) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_DrawGeometry(benchmark::State& state) {
    const std::unique_ptr<TObject3D> obj =
        Make(static_cast<int>(state.range(0)), static_cast<uint32_t>(state.range(1)));
    uint32_t polys = 0;
    for (auto _ : state) {
        TGDIGeometry* g = obj->CreateDrawGeometry();
        polys = g->GetNumPolys();
        delete g;
    }
    state.counters["polygons/s"] =
        benchmark::Counter(static_cast<double>(polys) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// kind 0 sphere, 1 cone, 2 torus (n around the ring, n / 2 around the tube).
BENCHMARK(BM_RenderMesh)->ArgsProduct({{0, 1, 2}, {32, 512}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawGeometry)->ArgsProduct({{0, 1, 2}, {32, 512}})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

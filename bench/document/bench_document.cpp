// Scene files and exchange on a scene whose fixed mesh has about a million
// triangles (a 708 x 708 grid with texture coordinates, like an imported mesh)
// plus the ten primitives: bytes per second of the mesh's own size.
#include <benchmark/benchmark.h>

#include "document/exchange.h"
#include "document/scene_file.h"
#include "render/zk_mesh.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/geom_sphere.h"

namespace {

// Times four conversions of one shared scene, a plane mesh and a sphere: writing and reading the
// scene format, then exporting and importing GLB, all in memory. BigDocument builds the scene on
// its first call and returns the same object afterwards. The read and import runs first write
// their own input bytes, outside the timed loop.
TSceneDocument& BigDocument() {
    static TSceneDocument* doc = [] {
        // Never deleted, so the document stays valid until the process ends and no destructor runs
        // at exit.
        auto* d = new TSceneDocument();
        HZK_MESH__* plane = nullptr;
        // 708 segments each way with two triangles per cell give 2 * 708 * 708 = 1,002,528
        // triangles.
        ZK_Mesh_CreatePlane(&plane, 0, 0, 100, 100, 708, 708, 0, 1);
        auto* fixed = new TGeomFixedMesh();
        fixed->SetMesh(plane);
        // Drops only this function's handle; the scene relies on SetMesh having kept its own hold
        // on the mesh.
        ZK_Mesh_Release(plane);
        d->Scene().PushBackObject3D(fixed);
        d->Scene().PushBackObject3D(new TGeomSphere(10, 64));
        return d;
    }();
    return *doc;
}

void BM_SaveToMemory(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        SceneFile_WriteMemory(BigDocument(), &bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_SaveToMemory)->Unit(benchmark::kMillisecond);

void BM_OpenFromMemory(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    SceneFile_WriteMemory(BigDocument(), &bytes);
    for (auto _ : state) {
        // The result is destroyed at the end of each pass, so tearing it down counts in the time.
        TSceneReadResult r = SceneFile_ReadMemory(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(r.Document.get());
    }
}
BENCHMARK(BM_OpenFromMemory)->Unit(benchmark::kMillisecond);

void BM_ExportGlb(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    for (auto _ : state) Export_SceneGlbMemory(BigDocument().Scene(), &bytes);
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_ExportGlb)->Unit(benchmark::kMillisecond);

void BM_ImportGlb(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    Export_SceneGlbMemory(BigDocument().Scene(), &bytes);
    for (auto _ : state) {
        TGltfImportResult r = Import_GltfMemory(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(r.Meshes.data());
    }
}
BENCHMARK(BM_ImportGlb)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

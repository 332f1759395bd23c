// Frame times of the software displayer at 1024 x 512 with a warm geometry
// cache: a closed torus and an open rippled sheet of about 10 k, 100 k and
// 1 M triangles (framed as a whole, about half of the torus facing away), and
// the demo scene. Arguments: shape (0 torus, 1 sheet), triangles, threads
// (0: the displayer's choice: one per logical processor for frames of many
// polygons, the calling thread alone for small ones).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "app/render_tool_scene.h"
#include "display/displayer3d_gdi.h"
#include "platform/parallel_for.h"
#include "render/zk_mesh.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/scene3d.h"
#include "viewport/viewport3d.h"

namespace {

// A cols x rows grid of quads, two triangles each, wrapped onto a torus
// (closed) or laid out as a sheet rippled in z (open, every triangle facing
// up). Cols and rows are picked for about `triangles` triangles.
HZK_MESH__* MakeMesh(bool torus, uint32_t triangles) {
    const uint32_t rows = uint32_t(std::sqrt(triangles / 8.0)) + 1, cols = triangles / (2 * rows);
    const uint32_t vc = torus ? cols : cols + 1, vr = torus ? rows : rows + 1;
    std::vector<_ZK_VEC3D_F32> verts;
    std::vector<_ZK_LFACE> faces;
    const double twoPi = 2 * std::numbers::pi;
    for (uint32_t r = 0; r < vr; ++r)
        for (uint32_t c = 0; c < vc; ++c) {
            if (torus) {
                const double u = twoPi * c / cols, v = twoPi * r / rows,
                             ring = 60 + 25 * std::cos(v);
                verts.push_back({float(ring * std::cos(u)), float(ring * std::sin(u)),
                                 float(25 + 25 * std::sin(v))});
            } else {
                const double x = 200.0 * c / cols - 100, y = 100.0 * r / rows - 50;
                verts.push_back({float(x), float(y), float(3 * std::sin(x / 7) * std::cos(y / 5))});
            }
        }
    auto at = [&](uint32_t c, uint32_t r) { return int32_t((r % vr) * vc + (c % vc)); };
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c) {
            faces.push_back({at(c, r), at(c + 1, r), at(c + 1, r + 1)});
            faces.push_back({at(c, r), at(c + 1, r + 1), at(c, r + 1)});
        }
    HZK_MESH__* mesh = nullptr;
    if (ZK_Mesh_Create(&mesh, uint32_t(faces.size()), uint32_t(verts.size()), 1, 1, 1) != 0)
        return nullptr;
    ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshPos(mesh), verts.data(), 0, uint32_t(verts.size()));
    ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshPos(mesh), faces.data(), 0, uint32_t(faces.size()));
    return mesh;
}

// Frames with a pool of helper threads kept for all of them (as the
// application keeps one), or with threads started for every frame.
void RunFrames(benchmark::State& state, TScene3D& scene, uint32_t threads, bool pool = true) {
    RenderTool_FrameCamera(scene, 1024, 512);
    TViewport3D* vp = scene.VP3D_GetViewport(0);
    std::unique_ptr<TDisplayer3D_GDI> displayer(Displayer3D_Create_GDI(nullptr, 1024, 512));
    displayer->SetThreadCount(threads);
    std::unique_ptr<torvane::TWorkerPoolScope> scope;
    if (pool) scope = std::make_unique<torvane::TWorkerPoolScope>(threads);
    displayer->DrawViewport3D(&scene, vp, nullptr, nullptr); // builds the cache
    for (auto _ : state) displayer->DrawViewport3D(&scene, vp, nullptr, nullptr);
}

void BM_Mesh(benchmark::State& state) {
    TScene3D scene;
    HZK_MESH__* mesh = MakeMesh(state.range(0) == 0, uint32_t(state.range(1)));
    auto* object = new TGeomFixedMesh();
    object->SetMesh(mesh);
    ZK_Mesh_Release(mesh);
    scene.PushBackObject3D(object);
    state.counters["triangles"] = double(ZK_Mesh_GetNumFaces(object->GetMesh()));
    RunFrames(state, scene, uint32_t(state.range(2)));
}

void BM_Demo(benchmark::State& state) {
    TScene3D scene;
    RenderTool_BuildDemoScene(scene);
    RunFrames(state, scene, uint32_t(state.range(0)));
}

void BM_DemoWithoutPool(benchmark::State& state) {
    TScene3D scene;
    RenderTool_BuildDemoScene(scene);
    RunFrames(state, scene, 0, false);
}

BENCHMARK(BM_Mesh)
    ->ArgNames({"sheet", "triangles", "threads"})
    ->ArgsProduct({{0, 1}, {10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Demo)
    ->ArgNames({"threads"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DemoWithoutPool)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

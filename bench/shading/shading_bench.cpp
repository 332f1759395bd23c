// Ray shading speed on the scene a user starts with: a box on a ground plane
// under a light plane and the sky light, seen through the default viewport.
// Reports primary rays per second (each with its shadow rays: sky quality
// 32 and a 4 x 4 area light, so 48 shadow queries per hit).
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/platform.h"
#include "render/render_shading.h"
#include "render/renderer.h"
#include "render/renderer_internal.h"
#include "render/zk_cspace_bvh.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/light_plane.h"
#include "scene/scene3d.h"
#include "testing/shading_world.h"

namespace {

constexpr uint32_t kWidth = 256, kHeight = 128;

// Always goes on; draws nothing.
class TQuietManager final : public _I_RENDER_MANAGER {
public:
    void UpdateViewBeforeRender(_I_RENDERER*, const _ZK_LRECT*) override {}
    void UpdateViewAfterRender(_I_RENDERER*, const _ZK_LRECT*) override {}
    int32_t CheckRenderState() override { return 1; }
    uint32_t GetProgressPer1000() override { return 0; }
    int32_t CancelRender() override { return 0; }
    int32_t Render(_I_SCENE3D*, const _RENDER_SETTINGS_PARAM*) override { return -1; }
};

// The scene, its render scene and the collision space over it.
struct TBenchWorld {
    TScene3D Scene;
    _RENDER_SCENE Rs{};
    HZK_CSPACE_BVH__* Space = nullptr;
    _RENDER_SETTINGS_PARAM Settings;
    _RENDER_CONTEXT Context{};

    explicit TBenchWorld(uint32_t superSampling) {
        Scene.PushBackObject3D(new TGeomPlane(400, 400));
        Scene.PushBackObject3D(new TGeomBox(40, 40, 40, 40, 40));
        auto* ball = new TGeomSphere(15, 32);
        const _ZK_VEC3D_F32 ballPos = {-45, 30, 15};
        ball->SetPos(&ballPos);
        Scene.PushBackObject3D(ball);
        auto* light = new TLightPlane(60, 60);
        const _ZK_VEC3D_F32 lightPos = {70, 50, 160};
        light->SetPos(&lightPos);
        Scene.PushBackObject3D(light);
        Scene.SetSkyLightQuality(32);
        Scene.VP3D_GetViewport(0)->View_SetWH(kWidth, kHeight, kWidth, kHeight);
        RenderSettings_SetDefault(&Settings);
        Settings.Width = kWidth;
        Settings.Height = kHeight;
        Settings.SuperSampling = superSampling;
        Scene.CreateRenderScene(&Rs);
        std::vector<_ZK_MESH_RAW_F32> raw(Rs.NumMeshes);
        for (uint32_t i = 0; i < Rs.NumMeshes; ++i) {
            Get_PosMeshRaw_From_ZKMesh(&raw[i], Rs.Meshes[i].Mesh);
        }
        ZK_CSpaceBVH_Create_f64(&Space, raw.data(), Rs.NumMeshes, 0);
        Context = {Space, &Rs, &Settings};
    }
    ~TBenchWorld() {
        ZK_CSpaceBVH_Release_f64(Space);
        Scene.ReleaseRenderScene(&Rs);
    }
};

// Every block of the image on the calling thread.
void BM_ShadeImageOneThread(benchmark::State& state) {
    TBenchWorld world(1);
    TQuietManager manager;
    for (auto _ : state) {
        TRenderer_01 renderer(&world.Settings);
        shading_test::ShadeAllBlocks(renderer, &world.Context, &manager);
    }
    state.counters["rays/s"] = benchmark::Counter(double((kWidth + 8) * (kHeight + 8)),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ShadeImageOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same image on the renderer's workers, one per logical processor.
void BM_ShadeImageAllWorkers(benchmark::State& state) {
    TBenchWorld world(1);
    TQuietManager manager;
    for (auto _ : state) {
        TRenderer_01 renderer(&world.Settings);
        renderer.ShadeBlocks(&world.Context, &manager, Render_Camera_Rect_f64);
    }
    state.counters["rays/s"] = benchmark::Counter(double((kWidth + 8) * (kHeight + 8)),
                                                  benchmark::Counter::kIsIterationInvariantRate);
    state.counters["workers"] = TPlatform::Get().System_GetProcessorCount();
}
BENCHMARK(BM_ShadeImageAllWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

// One camera ray at the box's top edge, through the public entry point.
void BM_ShadeOneRay(benchmark::State& state) {
    TBenchWorld world(1);
    _ZK_RAY3D_F64 ray;
    world.Rs.Camera->ViewXY_To_WorldRay3D_f64(&ray, kWidth / 2, kHeight / 2, kWidth, kHeight);
    _RAY_RESULT_F64 result;
    for (auto _ : state) {
        Render_Camera_Ray3D_f64(&result, &world.Context, &ray, 0);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShadeOneRay);

} // namespace

BENCHMARK_MAIN();

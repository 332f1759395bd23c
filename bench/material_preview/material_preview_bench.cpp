// The live preview's render time, and how long starting a render takes on
// the interface thread when the scene's materials hold large textures.
#include <benchmark/benchmark.h>

#include <vector>

#include "io/depth_normal.h"
#include "io/zk_picture.h"
#include "render/material.h"
#include "render/render_manager.h"
#include "testing/render_scene.h"
#include "ui/material_preview_scene.h"

namespace {

// One preview render from start to finish, with range(1) samples per pixel
// side; range(0) = 1 adds the wood picture as diffuse texture and a bump map
// from the leather depth picture.
void BM_PreviewRender(benchmark::State& state) {
    TMaterialPreviewScene scene;
    _MATERIAL_STRUCT m = TMaterial::DefaultMaterialStruct();
    HZK_BITMAP__* wood = nullptr;
    HZK_BITMAP__* normals = nullptr;
    if (state.range(0) == 1) {
        wood = ZK_Picture_LoadFileA(TORVANE_TESTDATA_DIR "/wood.png");
        HZK_BITMAP__* depth = ZK_Picture_LoadFileA(TORVANE_TESTDATA_DIR "/leather_depth.png");
        normals = CreateNormalBitmapFromDepth(depth, 0.25f, 1.0f);
        ZK_Bitmap_Release(depth);
        m.DiffuseMap = wood;
        m.DiffuseColor.w = 0.0f;
        m.NormalMap = normals;
    }
    scene.SetMaterial(m);
    if (wood != nullptr) ZK_Bitmap_Release(wood);
    if (normals != nullptr) ZK_Bitmap_Release(normals);
    TRenderManager manager;
    const _RENDER_SETTINGS_PARAM settings = scene.Settings(static_cast<uint32_t>(state.range(1)));
    for (auto _ : state) {
        manager.Render(&scene, &settings);
        manager.WaitForRender();
    }
    state.counters["threads"] = manager.GetCounters().Threads.load();
    state.counters["space_ms"] = 1000.0 * manager.GetCounters().SpaceSeconds.load();
    state.counters["shade_ms"] = 1000.0 * manager.GetCounters().ShadeSeconds.load();
    state.counters["copy_ms"] = 1000.0 * manager.GetSnapshotSeconds();
}
BENCHMARK(BM_PreviewRender)
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// TRenderManager::Render alone (the frozen copy taken on the calling
// thread) for a scene whose one material holds a side x side RGBA_U8
// texture; the render itself is cancelled outside the timing.
void BM_RenderStartWithTexture(benchmark::State& state) {
    render_test::TTestScene scene(1, 0);
    const uint32_t side = static_cast<uint32_t>(state.range(0));
    const _ZK_BITMAP_STRUCT desc = {side, side, ZK_PIXFMT_RGBA_U8};
    HZK_BITMAP__* big = nullptr;
    ZK_Bitmap_Create(&big, &desc);
    _MATERIAL_STRUCT m;
    scene.Material.GetMaterialStruct(&m);
    HZK_BITMAP__* old = m.DiffuseMap;
    m.DiffuseMap = big;
    scene.Material.SetMaterialStruct(&m);
    if (old != nullptr) ZK_Bitmap_Release(old);
    TRenderManager manager;
    _RENDER_SETTINGS_PARAM s;
    RenderSettings_SetDefault(&s);
    s.Width = 64;
    s.Height = 64;
    for (auto _ : state) {
        manager.Render(&scene, &s);
        state.PauseTiming();
        manager.CancelRender();
        manager.WaitForRender();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RenderStartWithTexture)
    ->Arg(256)
    ->Arg(2048)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

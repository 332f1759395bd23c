#include <benchmark/benchmark.h>

#include "render/render_manager.h"
#include "render/renderer.h"
#include "render/renderer_internal.h"
#include "testing/headless_platform.h"
#include "testing/render_scene.h"

namespace {

// A renderer of w x h pixels at ss x ss samples whose every sample is set.
std::unique_ptr<TRenderer_01> FilledRenderer(uint32_t w, uint32_t h, uint32_t ss) {
    _RENDER_SETTINGS_PARAM s;
    RenderSettings_SetDefault(&s);
    s.Width = w;
    s.Height = h;
    s.SuperSampling = ss;
    auto r = std::make_unique<TRenderer_01>(&s);
    HZK_MSAMPLER sampler = r->GetRenderTarget()->GetRenderBuffer();
    uint32_t gw = 0, gh = 0;
    ZK_MSampler_GetSamplersSize(sampler, &gw, &gh);
    for (uint32_t y = 0; y < gh; ++y)
        for (uint32_t x = 0; x < gw; ++x) {
            _ZK_MSAMPLER_LOCK lock;
            ZK_MSampler_LockSampler(sampler, &lock, x, y);
            for (uint32_t i = 0; i < lock.N * lock.N; ++i)
                lock.Samples[i].Color = {0.001f * x, 0.002f * y, 0.5f, 1.0f};
            ZK_MSampler_UnlockSampler(sampler, x, y);
        }
    return r;
}

// One block's update as a worker does it after shading the block.
void BM_UpdateViewAfterRender_Block(benchmark::State& state) {
    const uint32_t ss = static_cast<uint32_t>(state.range(0));
    auto renderer = FilledRenderer(1024, 512, ss);
    TRenderManager manager;
    const _ZK_LRECT block = {256, 128, 320, 192};
    for (auto _ : state) manager.UpdateViewAfterRender(renderer.get(), &block);
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_UpdateViewAfterRender_Block)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// The final update of the whole image on the render thread.
void BM_UpdateViewAfterRender_Image(benchmark::State& state) {
    const uint32_t w = static_cast<uint32_t>(state.range(0));
    const uint32_t h = static_cast<uint32_t>(state.range(1));
    const uint32_t ss = static_cast<uint32_t>(state.range(2));
    auto renderer = FilledRenderer(w, h, ss);
    TRenderManager manager;
    const _ZK_LRECT all = {0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    for (auto _ : state) manager.UpdateViewAfterRender(renderer.get(), &all);
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_UpdateViewAfterRender_Image)
    ->Args({1024, 512, 1})
    ->Args({1024, 512, 2})
    ->Args({2000, 2000, 4})
    ->Unit(benchmark::kMillisecond);

// Creating the renderer: the sampler with every cell's samples placed.
void BM_CreateRenderer(benchmark::State& state) {
    _RENDER_SETTINGS_PARAM s;
    RenderSettings_SetDefault(&s);
    s.SuperSampling = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        TRenderer* r = nullptr;
        CreateNewRenderer(&s, &r);
        ReleaseRenderer(r);
    }
}
BENCHMARK(BM_CreateRenderer)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// A whole render of a textured plane under an 8-point sky through the
// render manager, with threads workers (0: one per logical processor).
void BM_RenderPlane(benchmark::State& state) {
    const uint32_t threads = static_cast<uint32_t>(state.range(0));
    const render_test::TProcessorCountScope platform(threads);
    render_test::TTestScene scene(32);
    TRenderManager manager;
    _RENDER_SETTINGS_PARAM s;
    RenderSettings_SetDefault(&s);
    s.Width = 512;
    s.Height = 256;
    for (auto _ : state) {
        manager.Render(&scene, &s);
        manager.WaitForRender();
    }
    state.counters["threads"] = manager.GetCounters().Threads.load();
}
BENCHMARK(BM_RenderPlane)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

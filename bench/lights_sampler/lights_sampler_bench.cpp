// Speed of the sky light build (512 patterns, 200 relaxation passes, as every
// render builds it), a planar area light, and the reconstruction of a whole
// image from the sampler.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "render/zk_light.h"
#include "render/zk_msampler.h"
#include "render/zk_msampler_fnmap.h"

namespace {

void BM_SkyLight(benchmark::State& state) {
    const auto points = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        HZK_LIGHT h = nullptr;
        benchmark::DoNotOptimize(ZK_Light_CreateSkyLight(&h, 512, points, 200));
        ZK_Light_Release(h);
    }
}
BENCHMARK(BM_SkyLight)->Arg(8)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_PlanarLight(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    _ZK_MAT4X4_F64 id{};
    for (int i = 0; i < 4; ++i) id.m[i][i] = 1.0;
    for (auto _ : state) {
        HZK_LIGHT h = nullptr;
        benchmark::DoNotOptimize(ZK_Light_CreateAreaPlanarLight(&h, 64, 2, 2, side, side, &id));
        ZK_Light_Release(h);
    }
    state.SetItemsProcessed(state.iterations() * 64 * side * side);
}
BENCHMARK(BM_PlanarLight)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);

// Filters every pixel of a 1024 x 512 image with the renderer's defaults
// (radius 0.5, Pyramid_16 on 100 entries) at n x n samples per pixel.
void BM_RenderPixels(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const uint32_t w = 1024, h = 512;
    HZK_MSAMPLER s = nullptr;
    ZK_MSampler_Create(&s, w, h, 4);
    uint32_t gw = 0, gh = 0;
    ZK_MSampler_GetSamplersSize(s, &gw, &gh);
    for (uint32_t r = 0; r < gh; ++r)
        for (uint32_t c = 0; c < gw; ++c) ZK_MSampler_SetSampler_WH(s, c, r, n);
    HZK_MSAMPLER_FNMAP map = nullptr;
    ZK_MSampler_FnMap_Create(&map, 0x38010, 100);
    for (auto _ : state) {
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                _ZK_VEC4D_F32 px;
                ZK_MSampler_RenderPixel(s, &px, x + 0.5f, y + 0.5f, 0.5f, 0.5f, map);
                benchmark::DoNotOptimize(px);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * w * h);
    ZK_MSampler_FnMap_Release(map);
    ZK_MSampler_Release(s);
}
BENCHMARK(BM_RenderPixels)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Creating the sampler and placing n x n samples in every cell.
void BM_SamplerSetup(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        HZK_MSAMPLER s = nullptr;
        ZK_MSampler_Create(&s, 1024, 512, 4);
        uint32_t gw = 0, gh = 0;
        ZK_MSampler_GetSamplersSize(s, &gw, &gh);
        for (uint32_t r = 0; r < gh; ++r)
            for (uint32_t c = 0; c < gw; ++c) ZK_MSampler_SetSampler_WH(s, c, r, n);
        ZK_MSampler_Release(s);
    }
}
BENCHMARK(BM_SamplerSetup)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

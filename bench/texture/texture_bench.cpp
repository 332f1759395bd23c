// Throughput of ZK_Bitmap_Tex01 per pixel format, of the packed-colour
// conversions used when showing a render, and of the hash random members the
// renderer calls per sample.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "foundation/zk_bitmap.h"
#include "foundation/zk_color.h"
#include "foundation/zk_irand.h"

namespace {

// A 512 x 512 texture in the benchmark's pixel format (its argument).
HZK_BITMAP__* MakeTexture(benchmark::State& state) {
    HZK_BITMAP__* bm = nullptr;
    const _ZK_BITMAP_STRUCT desc = {512, 512, static_cast<uint32_t>(state.range(0))};
    if (ZK_Bitmap_Create(&bm, &desc) != 0) state.SkipWithError("ZK_Bitmap_Create failed");
    return bm;
}

// Scattered lookups over a 512 x 512 texture (coordinates outside [0, 1) too).
void BM_Tex01(benchmark::State& state) {
    HZK_BITMAP__* bm = MakeTexture(state);
    if (bm == nullptr) return;
    std::vector<float> uv(2 * 4096);
    ZK_iRand_Initialize();
    for (size_t i = 0; i < uv.size(); ++i)
        uv[i] = ZK_iRand16_1i_a2b_f32(static_cast<uint16_t>(i), -2.0f, 3.0f);
    _ZK_VEC4D_F32 out;
    size_t i = 0;
    for (auto _ : state) {
        ZK_Bitmap_Tex01(bm, &out, uv[i], uv[i + 1]);
        benchmark::DoNotOptimize(out);
        i = (i + 2) & (uv.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
    ZK_Bitmap_Release(bm);
}
BENCHMARK(BM_Tex01)
    ->ArgName("format")
    ->Arg(ZK_PIXFMT_RGB_U8)
    ->Arg(ZK_PIXFMT_RGBA_U8)
    ->Arg(ZK_PIXFMT_RGBA_U16)
    ->Arg(ZK_PIXFMT_RGBA_U32)
    ->Arg(ZK_PIXFMT_RGBA_F32)
    ->Arg(ZK_PIXFMT_RGB_F64)
    ->Arg(ZK_PIXFMT_RGBA_F64);

// Coherent lookups: a slow sweep along one row, as neighbouring samples of a
// render block read a texture. Measures the arithmetic rather than the caches.
void BM_Tex01_Coherent(benchmark::State& state) {
    HZK_BITMAP__* bm = MakeTexture(state);
    if (bm == nullptr) return;
    _ZK_VEC4D_F32 out;
    float u = 0.0f;
    for (auto _ : state) {
        ZK_Bitmap_Tex01(bm, &out, u, 0.3f);
        benchmark::DoNotOptimize(out);
        u += 0.0003f;
        if (u > 1.0f) u = 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
    ZK_Bitmap_Release(bm);
}
BENCHMARK(BM_Tex01_Coherent)
    ->ArgName("format")
    ->Arg(ZK_PIXFMT_RGB_U8)
    ->Arg(ZK_PIXFMT_RGBA_U8)
    ->Arg(ZK_PIXFMT_RGBA_F32)
    ->Arg(ZK_PIXFMT_RGB_F64);

void BM_RGBA_F32_to_ULONG(benchmark::State& state) {
    _ZK_VEC4D_F32 c = {0.2f, 0.7f, 1.3f, 1.0f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(ZK_Clr_RGBA_F32_to_ULONG(&c));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RGBA_F32_to_ULONG);

void BM_iRand16_1i(benchmark::State& state) {
    ZK_iRand_Initialize();
    uint16_t x = 0;
    for (auto _ : state) benchmark::DoNotOptimize(x = ZK_iRand16_1i_u16(x));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_iRand16_1i);

void BM_iRand32_0i(benchmark::State& state) {
    ZK_iRand_Initialize();
    for (auto _ : state) benchmark::DoNotOptimize(ZK_iRand32_0i_u32());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_iRand32_0i);

} // namespace

BENCHMARK_MAIN();

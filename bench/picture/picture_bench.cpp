// Picture import speed on the test pictures: decoding each file from memory
// into a bitmap, and the normal map of the 1024 x 1024 depth picture.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "io/depth_normal.h"
#include "io/zk_picture.h"

namespace {

// Gives back an empty vector when the file cannot be opened, so a missing picture shows up in the
// callers as a failed decode rather than here.
std::vector<uint8_t> ReadFile(const char* name) {
    const std::string path = std::string(TORVANE_TESTDATA_DIR) + "/" + name;
    std::vector<uint8_t> data;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        // Room for 8 MiB (8 << 20 = 8,388,608 bytes); the second resize cuts the vector to the
        // count fread returned, and anything past that limit is not read.
        data.resize(8 << 20);
        data.resize(std::fread(data.data(), 1, data.size(), f));
        std::fclose(f);
    }
    return data;
}

void BM_Decode(benchmark::State& state, const char* name) {
    const std::vector<uint8_t> data = ReadFile(name);
    for (auto _ : state) {
        HZK_BITMAP__* bitmap = ZK_Picture_Decode(data.data(), data.size(), ZK_PICTURE_FORMAT_ANY);
        if (bitmap == nullptr) {
            // SkipWithError does not leave the loop by itself; the break keeps the null bitmap
            // from reaching the release below.
            state.SkipWithError("picture does not decode");
            break;
        }
        ZK_Bitmap_Release(bitmap);
    }
    // Counts the encoded file's bytes, not the decoded pixels, so rates of differently compressed
    // pictures are not directly comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK_CAPTURE(BM_Decode, wood_png_rgb, "wood.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, leather_png_palette, "leather_color.png")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, leather_png_grey16, "leather_depth.png")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, leather_jpeg, "leather_preview.jpg")->Unit(benchmark::kMillisecond);

void BM_NormalMapFromDepth(benchmark::State& state) {
    const std::vector<uint8_t> data = ReadFile("leather_depth.png");
    HZK_BITMAP__* depth = ZK_Picture_Decode(data.data(), data.size(), ZK_PICTURE_FORMAT_ANY);
    if (depth == nullptr) {
        state.SkipWithError("depth picture does not decode");
        return;
    }
    for (auto _ : state) {
        // The decoded depth bitmap is reused by every iteration; only creating and releasing the
        // normal map is timed.
        HZK_BITMAP__* normals = CreateNormalBitmapFromDepth(depth, 0.5f, 3.0f);
        benchmark::DoNotOptimize(normals);
        ZK_Bitmap_Release(normals);
    }
    // One item is one pixel, 1,048,576 per iteration; the size is fixed here, not read from the
    // bitmap, so it must follow the test picture.
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024 * 1024);
    ZK_Bitmap_Release(depth);
}
BENCHMARK(BM_NormalMapFromDepth)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

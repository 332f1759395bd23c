// The normal map from a depth picture is shared across the platform's
// processors: the map is the same for any processor count.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "io/depth_normal.h"
#include "testing/headless_platform.h"

namespace torvane::io::test {
namespace {

std::vector<uint8_t> NormalMap(HZK_BITMAP__* depth, uint32_t processors) {
    const render_test::TProcessorCountScope platform(processors);
    HZK_BITMAP__* normals = CreateNormalBitmapFromDepth(depth, 0.05f, 1.5f);
    EXPECT_NE(normals, nullptr);
    if (normals == nullptr) return {};
    _ZK_BITMAP_STRUCT desc{};
    EXPECT_EQ(ZK_Bitmap_GetStruct(normals, &desc), 0);
    std::vector<uint8_t> pixels(size_t(desc.Width) * desc.Height * 4);
    for (uint32_t y = 0; y < desc.Height; ++y)
        EXPECT_EQ(ZK_Bitmap_GetPixelsData(normals, &pixels[size_t(y) * desc.Width * 4], y, 0, 0),
                  0);
    ZK_Bitmap_Release(normals);
    return pixels;
}

TEST(NormalMapThreads, TheMapDoesNotDependOnTheProcessorCount) {
    // Tall enough that the rows are shared out in several runs.
    const uint32_t width = 64, height = 1024;
    const _ZK_BITMAP_STRUCT desc{width, height, ZK_PIXFMT_RGBA_U8};
    HZK_BITMAP__* depth = nullptr;
    ASSERT_EQ(ZK_Bitmap_Create(&depth, &desc), 0);
    std::vector<uint8_t> row(width * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const double d = 0.5 + 0.4 * std::sin(x * 0.3) * std::cos(y * 0.05);
            std::memset(&row[x * 4], int(d * 255), 3);
            row[x * 4 + 3] = 255;
        }
        ASSERT_EQ(ZK_Bitmap_SetPixelsData(depth, row.data(), y, 0, width), 0);
    }
    const std::vector<uint8_t> one = NormalMap(depth, 1);
    EXPECT_EQ(NormalMap(depth, 4), one);
    ZK_Bitmap_Release(depth);
}

} // namespace
} // namespace torvane::io::test

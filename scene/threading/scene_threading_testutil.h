// Test helpers of the scene's threading tests: the small textures the
// material edits hand to the scene while renders run.
#ifndef TORVANE_SCENE_THREADING_SCENE_THREADING_TESTUTIL_H
#define TORVANE_SCENE_THREADING_SCENE_THREADING_TESTUTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/zk_bitmap.h"

namespace scene_threading_testutil {

// A new 8 x 8 picture of one grey, as a loaded texture would be; null (and
// the test failed) when it cannot be made.
inline HZK_BITMAP__* NewTexture(uint8_t grey) {
    const _ZK_BITMAP_STRUCT desc = {8, 8, ZK_PIXFMT_RGBA_U8};
    HZK_BITMAP__* map = nullptr;
    EXPECT_EQ(ZK_Bitmap_Create(&map, &desc), 0);
    std::vector<uint8_t> row(8 * 4, grey);
    for (uint32_t y = 0; y < 8 && map != nullptr; ++y)
        ZK_Bitmap_SetPixelsData(map, row.data(), y, 0, 8);
    return map;
}

} // namespace scene_threading_testutil

#endif

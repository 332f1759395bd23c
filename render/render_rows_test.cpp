#include "render/render_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace torvane::render::test {
namespace {

TEST(RenderRows, TileLimitCountsTheBlockRowsThatHoldPixels) {
    // Block row b holds image rows from 64 b - 4 on.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0}, {1, 1}, {60, 1}, {61, 2}, {124, 2}, {125, 3}, {512, 9}, {2000, 32},
    };
    for (const auto& [height, limit] : cases) EXPECT_EQ(TileLimit(height), limit) << height;
}

TEST(RenderRows, TilesCoverTheImageOnceOnBlockRowEdges) {
    for (uint32_t height : {1u, 60u, 61u, 130u, 512u, 1000u, 2000u}) {
        for (uint32_t count = 1; count <= TileLimit(height); ++count) {
            uint32_t next = 0;
            for (uint32_t i = 0; i < count; ++i) {
                TRenderRows rows;
                ASSERT_TRUE(TileRows(height, i, count, &rows))
                    << height << " " << i << "/" << count;
                EXPECT_EQ(rows.Top, next) << height << " " << i << "/" << count;
                EXPECT_LT(rows.Top, rows.Bottom) << height << " " << i << "/" << count;
                // Inner edges fall where a block row starts (grid row 64 b).
                if (rows.Bottom != height) {
                    EXPECT_EQ((rows.Bottom + 4) % 64, 0u);
                }
                next = rows.Bottom;
            }
            EXPECT_EQ(next, height) << height << " in " << count;
        }
    }
    // 1024 x 512: nine block rows in four tiles of 2, 2, 2 and 3.
    const uint32_t edges[] = {0, 124, 252, 380, 512};
    for (uint32_t i = 0; i < 4; ++i) {
        TRenderRows rows;
        ASSERT_TRUE(TileRows(512, i, 4, &rows));
        EXPECT_EQ(rows.Top, edges[i]);
        EXPECT_EQ(rows.Bottom, edges[i + 1]);
    }
}

TEST(RenderRows, TilesThatCannotBeAreRefused) {
    const struct {
        uint32_t Height, Index, Count;
    } cases[] = {{512, 4, 4}, {512, 0, 0}, {512, 0, 10}, {512, 9, 10}, {0, 0, 1}};
    for (const auto& c : cases) {
        TRenderRows rows{7, 8};
        EXPECT_FALSE(TileRows(c.Height, c.Index, c.Count, &rows))
            << c.Height << " " << c.Index << "/" << c.Count;
        EXPECT_EQ(rows.Top, 7u);
    }
    EXPECT_FALSE(TileRows(512, 0, 1, nullptr));
}

TEST(RenderRows, CellRowsReachAsFarAsTheFilter) {
    const struct {
        uint32_t Top, Bottom, Height;
        float Radius;
        uint32_t CellTop, CellBottom;
    } cases[] = {
        // Image row y is grid row y + 4; one spare row beyond the reach.
        {124, 252, 512, 0.5f, 126, 258},
        {124, 252, 512, 1.0f, 126, 258},
        {124, 252, 512, 2.5f, 124, 260},
        {124, 252, 512, 4.0f, 123, 261},
        {124, 252, 512, 10.0f, 123, 261}, // the filter never reaches past the border
        {124, 252, 512, -1.0f, 127, 257},
        {124, 252, 512, NAN, 127, 257},
        {0, 124, 512, 4.0f, 0, 133},
        {380, 512, 512, 0.5f, 382, 520}, // the image's edges take the border
        {0, 512, 512, 0.5f, 0, 520},
        {380, 900, 512, 0.5f, 382, 520}, // rows clipped to the image
        {600, 700, 512, 0.5f, 0, 0},     // nothing of the image
        {10, 10, 512, 0.5f, 0, 0},
    };
    for (const auto& c : cases) {
        const TRenderRows cells = CellRowsFor({c.Top, c.Bottom}, c.Height, c.Radius);
        EXPECT_EQ(cells.Top, c.CellTop) << c.Top << "-" << c.Bottom << " r " << c.Radius;
        EXPECT_EQ(cells.Bottom, c.CellBottom) << c.Top << "-" << c.Bottom << " r " << c.Radius;
    }
    EXPECT_TRUE(CellRowsFor(TRenderRows{}, 512, 0.5f).IsAll());
}

} // namespace
} // namespace torvane::render::test

// The shading phase of a render on real worker threads, with a block shading
// whose colours are fixed by the cell.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform_headless.h"
#include "render/renderer.h"
#include "render/renderer_internal.h"
#include "testing/headless_platform.h"
#include "testing/render_fakes.h"
#include "testing/render_scene.h"

namespace {

using render_test::RendererImage;
using render_test::SameRect;
using render_test::TProcessorCountScope;
using render_test::TRecordingManager;

using render_test::Settings;

// One shading phase with the test shading and a recording manager.
struct TShadeRun {
    explicit TShadeRun(const _RENDER_SETTINGS_PARAM& settings, uint64_t stopAfter = 0,
                       torvane::render::TRenderRows rows = {})
        : Renderer(&settings, rows) {
        Renderer.SetCounters(&Counters);
        Manager.StopAfter = stopAfter;
        _RENDER_CONTEXT context = {nullptr, nullptr, &settings};
        Status = Renderer.ShadeBlocks(&context, &Manager, render_test::ShadeBlockWithCellColors);
    }
    TRenderer_01 Renderer;
    TRenderCounters Counters;
    TRecordingManager Manager;
    int32_t Status;
};

size_t WholeImageUpdates(const TRecordingManager& m, uint32_t w, uint32_t h) {
    size_t n = 0;
    for (const _ZK_LRECT& r : m.After)
        if (SameRect(r, {0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)})) ++n;
    return n;
}

TEST(RendererWorkers, ShadeEveryBlockOnceAndEndWithOneFullUpdate) {
    TShadeRun run(Settings(1024, 512, 1));
    ASSERT_EQ(run.Status, 0);
    const TRenderer_01& renderer = run.Renderer;
    const TRenderCounters& counters = run.Counters;
    const TRecordingManager& manager = run.Manager;
    EXPECT_EQ(renderer.GetProgressPer1000(), 1000u);
    EXPECT_EQ(counters.BlockCount.load(), 153u);
    EXPECT_EQ(counters.BlocksDone.load(), 153u);
    EXPECT_GE(counters.Threads.load(), 1u);
    // Every block has a visible part: marked once and drawn once, then the
    // whole image once more at the end.
    EXPECT_EQ(manager.Before.size(), 153u);
    ASSERT_EQ(manager.After.size(), 154u);
    EXPECT_TRUE(SameRect(manager.After.back(), {0, 0, 1024, 512}));
    EXPECT_EQ(WholeImageUpdates(manager, 1024, 512), 1u);
    // The last block column and row are 8 cells, of which 4 are visible.
    bool cornerSeen = false;
    for (const _ZK_LRECT& r : manager.Before)
        cornerSeen = cornerSeen || SameRect(r, {1020, 508, 1024, 512});
    EXPECT_TRUE(cornerSeen);

    // The pixel centres see their own cell's colours (Pyramid_16, radius
    // 0.5, one sample per cell, so neighbours at distance 0.5 weigh zero).
    _ZK_VEC4D_F32 c;
    ASSERT_NE(renderer.GetPixelF(&c, 1023, 0), nullptr);
    const _ZK_VEC4D_F32 e = render_test::CellColor(1027, 4, 0);
    EXPECT_FLOAT_EQ(c.x, e.x);
    EXPECT_FLOAT_EQ(c.y, e.y);
    EXPECT_FLOAT_EQ(c.w, 1.0f);
}

TEST(RendererWorkers, OneProcessorShadesBlocksStrictlyInOrder) {
    TProcessorCountScope one(1);
    TShadeRun run(Settings(300, 200, 1));
    ASSERT_EQ(run.Status, 0);
    const TRecordingManager& manager = run.Manager;
    EXPECT_EQ(run.Counters.Threads.load(), 1u);
    ASSERT_EQ(manager.Before.size(), 20u); // 308 x 208 cells: 5 x 4 blocks
    for (size_t i = 1; i < manager.Before.size(); ++i) {
        const _ZK_LRECT& a = manager.Before[i - 1];
        const _ZK_LRECT& b = manager.Before[i];
        EXPECT_TRUE(b.Top > a.Top || (b.Top == a.Top && b.Left > a.Left)) << "block " << i;
    }
}

TEST(RendererWorkers, OneAndManyThreadsGiveTheSameImage) {
    const _RENDER_SETTINGS_PARAM s = Settings(200, 130, 2);
    std::vector<_ZK_VEC4D_F32> single, many;
    {
        TProcessorCountScope one(1);
        TShadeRun run(s);
        ASSERT_EQ(run.Status, 0);
        single = RendererImage(run.Renderer);
    }
    {
        TProcessorCountScope eight(8);
        TShadeRun run(s);
        ASSERT_EQ(run.Status, 0);
        many = RendererImage(run.Renderer);
    }
    ASSERT_EQ(single.size(), many.size());
    for (size_t i = 0; i < single.size(); ++i)
        ASSERT_EQ(std::memcmp(&single[i], &many[i], sizeof(_ZK_VEC4D_F32)), 0)
            << "pixel " << i % 200 << ", " << i / 200;
}

TEST(RendererWorkers, SomeRowsShadeOnlyTheBlocksTheirPixelsNeed) {
    // Image rows 60 ... 123 of 300 x 200 are grid rows 64 ... 127 (block row
    // 1); the filter (radius 0.5) reaches a row beyond, plus a spare row:
    // grid rows 62 ... 129, in 3 x 5 blocks.
    const _RENDER_SETTINGS_PARAM s = Settings(300, 200, 1);
    TShadeRun whole(s);
    TShadeRun part(s, 0, {60, 124});
    ASSERT_EQ(part.Status, 0);
    EXPECT_EQ(part.Counters.BlockCount.load(), 15u);
    EXPECT_EQ(part.Renderer.GetProgressPer1000(), 1000u);
    EXPECT_TRUE(SameRect(part.Manager.After.back(), {0, 60, 300, 124}));
    EXPECT_EQ(WholeImageUpdates(part.Manager, 300, 200), 0u);
    const std::vector<_ZK_VEC4D_F32> a = RendererImage(whole.Renderer),
                                     b = RendererImage(part.Renderer);
    for (size_t i = 60 * 300; i < 124 * 300; ++i)
        ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(_ZK_VEC4D_F32)), 0)
            << "pixel " << i % 300 << ", " << i / 300;
    // Rows beyond the filter's reach were not shaded and hold no samples.
    _ZK_VEC4D_F32 c;
    ASSERT_NE(part.Renderer.GetPixelF(&c, 10, 150), nullptr);
    EXPECT_EQ(c.w, 0.0f);
    const HZK_MSAMPLER sampler = part.Renderer.GetRenderTarget()->GetRenderBuffer();
    for (const auto& [row, n] : {std::pair{61u, 0u}, {62u, 1u}, {129u, 1u}, {130u, 0u}}) {
        uint32_t got = 99;
        ASSERT_EQ(ZK_MSampler_GetSampler_WH(sampler, &got, 5, row), 0);
        EXPECT_EQ(got, n) << "grid row " << row;
    }
}

TEST(RendererWorkers, SomeRowsCancelledBeforeTheirCollisionSpaceCountOnlyTheirBlocks) {
    // The same rows as above: 15 of the grid's 20 blocks.
    render_test::TTestScene scene;
    const _RENDER_SETTINGS_PARAM s = Settings(300, 200, 1);
    TRenderer_01 renderer(&s, {60, 124});
    TRenderCounters counters;
    renderer.SetCounters(&counters);
    TRecordingManager manager;
    manager.CancelRender(); // seen once the render scene is built
    EXPECT_EQ(renderer.Render_f64(&scene, &manager), 0);
    EXPECT_EQ(counters.Triangles.load(), 0u); // no collision space was built
    EXPECT_EQ(counters.BlockCount.load(), 15u);
    EXPECT_EQ(counters.BlocksDone.load(), 15u);
    EXPECT_EQ(counters.BlocksShaded.load(), 0u);
    EXPECT_EQ(renderer.GetProgressPer1000(), 1000u);
    ASSERT_EQ(manager.After.size(), 1u);
    EXPECT_TRUE(SameRect(manager.After.back(), {0, 60, 300, 124}));
    EXPECT_EQ(scene.Released(), 1);
}

TEST(RendererWorkers, CancelDrainsTheBlocksAndStillUpdatesTheWholeImageOnce) {
    TProcessorCountScope four(4);
    TShadeRun run(Settings(1024, 512, 1), 30000); // stops after a few blocks' worth of cells
    ASSERT_EQ(run.Status, 0);
    const TRenderer_01& renderer = run.Renderer;
    const TRecordingManager& manager = run.Manager;
    // Skipped blocks count as handled, but not as shaded.
    EXPECT_EQ(renderer.GetProgressPer1000(), 1000u);
    EXPECT_EQ(run.Counters.BlocksDone.load(), 153u);
    EXPECT_LT(run.Counters.BlocksShaded.load(), 153u);
    EXPECT_LT(manager.Before.size(), 153u);
    ASSERT_FALSE(manager.After.empty());
    EXPECT_TRUE(SameRect(manager.After.back(), {0, 0, 1024, 512}));
    EXPECT_EQ(WholeImageUpdates(manager, 1024, 512), 1u);
    // Cells that were never shaded read black with alpha 0.
    _ZK_VEC4D_F32 c;
    ASSERT_NE(renderer.GetPixelF(&c, 1000, 500), nullptr);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.w, 0.0f);
    // Some cells were shaded before the cancel (which of them depends on how
    // the workers were scheduled), and they read alpha 1.
    uint32_t shaded = 0;
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 1024; ++x)
            if (renderer.GetPixelF(&c, x, y) != nullptr && c.w == 1.0f) ++shaded;
    EXPECT_GT(shaded, 0u);
    EXPECT_LT(shaded, 1024u * 512u);
}

} // namespace

namespace {

// The test shading, except that one block fails as if its memory ran out.
int32_t ShadeWithAFailedBlock(_I_RENDERER* renderer, _RENDER_CONTEXT* context,
                              _I_RENDER_MANAGER* manager, _I_RENDER_TARGET* target,
                              const _RENDER_SETTINGS_PARAM* settings, const _ZK_LRECT* block) {
    const int32_t status =
        render_test::ShadeBlockWithCellColors(renderer, context, manager, target, settings, block);
    return block->Left == 64 && block->Top == 64 ? -1 : status;
}

TEST(RendererWorkers, AFailedBlockFailsTheRenderWithAMessageAfterTheFinalUpdate) {
    PlatformHeadless().SetEcho(false);
    PlatformHeadless().ClearMessages();
    const _RENDER_SETTINGS_PARAM s = Settings(200, 150, 1);
    TRenderer_01 renderer(&s);
    TRenderCounters counters;
    renderer.SetCounters(&counters);
    TRecordingManager manager;
    _RENDER_CONTEXT context = {nullptr, nullptr, &s};
    EXPECT_EQ(renderer.ShadeBlocks(&context, &manager, ShadeWithAFailedBlock), -1);
    EXPECT_EQ(PlatformHeadless().Messages(),
              std::vector<std::string>{"Out of memory while rendering!"});
    // Every other block was shaded and the whole image still updated once.
    EXPECT_EQ(counters.BlocksDone.load(), counters.BlockCount.load());
    EXPECT_EQ(counters.BlocksShaded.load(), counters.BlockCount.load() - 1);
    EXPECT_EQ(WholeImageUpdates(manager, 200, 150), 1u);
    PlatformHeadless().SetEcho(true);
}

} // namespace

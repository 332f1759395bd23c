/*
 * Checks what surrounds a render piece by piece: clamping of the settings, cutting and handing out
 * of the blocks, the sample grid, filtering of pixels, and the factory. No block is shaded here.
 * The pixel tests write colours straight into grid cells with FillCell and read them back through
 * the renderer, which filters on demand. The block tests use one thread, so the indices handed out
 * and the counts returned are exact numbers. Most tests start from the default settings and change
 * only the fields they are about.
 */
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

#include "foundation/zk_color.h"
#include "render/renderer_internal.h"
#include "render/zk_msampler_filters.h"
#include "testing/alloc_limit.h"
#include "testing/render_fakes.h"

namespace {

_RENDER_SETTINGS_PARAM Defaults() {
    _RENDER_SETTINGS_PARAM s;
    RenderSettings_SetDefault(&s);
    return s;
}

TEST(RenderSettings, DefaultsAreWhatTheMainWindowAsksFor) {
    const _RENDER_SETTINGS_PARAM s = Defaults();
    EXPECT_EQ(s.FilterType, 0x00038010u);
    EXPECT_FLOAT_EQ(s.FilterRadius, 0.5f);
    EXPECT_EQ(s.FilterMapSize, 100u);
    EXPECT_EQ(s.Width, 1024u);
    EXPECT_EQ(s.Height, 512u);
    EXPECT_EQ(s.SuperSampling, 1u);
    EXPECT_EQ(s.EnvironmentColor.w, 1.0f);
    EXPECT_EQ(s.Reserved2.x, 1.0f);
    EXPECT_EQ(s.Reserved3, 1u);
    EXPECT_EQ(s.GILevel, 0u);
    EXPECT_EQ(s.ReflectionLevel, 0u);
    // Pins the byte size of the struct, so adding, removing or resizing a field shows up here.
    EXPECT_EQ(sizeof(_RENDER_SETTINGS_PARAM), 84u);
}

TEST(RenderSettings, ClampsAndTheRendererReturnsTheClampedCopy) {
    struct Case {
        uint32_t w, h, ss, map;
        float radius;
        uint32_t ew, eh, ess, emap;
        float eradius;
    };
    // Inputs first, then the expected results. A 0 becomes the default (1024, 512, 1 and 100), and
    // a value above the limit becomes the limit: 5000 x 2001 gives 2000 x 2000, supersampling 5
    // gives 4, radius 10 gives 4. A negative radius passes through unchanged.
    const Case cases[] = {
        {0, 0, 0, 0, 0.5f, 1024, 512, 1, 100, 0.5f},
        {5000, 2001, 5, 16, 10.0f, 2000, 2000, 4, 16, 4.0f},
        {2000, 2000, 4, 1, -1.0f, 2000, 2000, 4, 1, -1.0f},
        {1, 1, 1, 100, 4.0f, 1, 1, 1, 100, 4.0f},
        {0xFFFFFFFFu, 7, 0xFFFFFFFFu, 0, 4.5f, 2000, 7, 4, 100, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " ss " << c.ss);
        _RENDER_SETTINGS_PARAM s = Defaults();
        s.Width = c.w;
        s.Height = c.h;
        s.SuperSampling = c.ss;
        s.FilterMapSize = c.map;
        s.FilterRadius = c.radius;
        // Differs from the default 0, so the check below shows that clamping leaves this field
        // alone.
        s.GILevel = 3;
        _RENDER_SETTINGS_PARAM clamped = s;
        RenderSettings_Clamp(&clamped);
        EXPECT_EQ(clamped.Width, c.ew);
        EXPECT_EQ(clamped.Height, c.eh);
        EXPECT_EQ(clamped.SuperSampling, c.ess);
        EXPECT_EQ(clamped.FilterMapSize, c.emap);
        EXPECT_EQ(clamped.FilterRadius, c.eradius);
        EXPECT_EQ(clamped.GILevel, 3u);

        // Even 2000 x 7 is 14000 pixels and over the limit, so of these cases only 1 x 1
        // constructs a renderer.
        if (c.ew * c.eh > 4096) continue; // the renderer itself only for small images
        TRenderer_01 renderer(&s);
        _RENDER_SETTINGS_PARAM got;
        ASSERT_EQ(renderer.GetSettings(&got), &got);
        EXPECT_EQ(std::memcmp(&got, &clamped, sizeof got), 0);
        EXPECT_EQ(renderer.GetWidth(), c.ew);
        EXPECT_EQ(renderer.GetHeight(), c.eh);
    }
    EXPECT_EQ(RenderSettings_Clamp(nullptr), nullptr);
    EXPECT_EQ(RenderSettings_SetDefault(nullptr), nullptr);
}

TEST(BlockManager, CutsTheGridRowByRowWithNarrowLastColumnAndRow) {
    // A 1024 x 512 image has a 1032 x 520 grid.
    TBlockManager blocks(64, 1032, 520);
    // 1032 / 64 is 16 with 8 cells left, so 17 columns; 520 / 64 is 8 with 8 left, so 9 rows; 17 x
    // 9 = 153.
    ASSERT_EQ(blocks.GetBlockCount(), 153u);
    EXPECT_TRUE(render_test::SameRect(blocks.GetBlock(0), {0, 0, 64, 64}));
    EXPECT_TRUE(render_test::SameRect(blocks.GetBlock(1), {64, 0, 128, 64}));
    // Index 16 closes the first row and is only 8 cells wide; 17 starts the second row.
    EXPECT_TRUE(render_test::SameRect(blocks.GetBlock(16), {1024, 0, 1032, 64}));
    EXPECT_TRUE(render_test::SameRect(blocks.GetBlock(17), {0, 64, 64, 128}));
    EXPECT_TRUE(render_test::SameRect(blocks.GetBlock(152), {1024, 512, 1032, 520}));
    // Every cell lies in exactly one block.
    std::vector<uint8_t> covered(1032 * 520, 0);
    // Counts the visits to each cell: a gap would leave 0, an overlap 2 or more.
    for (uint32_t i = 0; i < blocks.GetBlockCount(); ++i) {
        const _ZK_LRECT& r = blocks.GetBlock(i);
        EXPECT_LE(r.Right - r.Left, 64);
        EXPECT_LE(r.Bottom - r.Top, 64);
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x) ++covered[y * 1032 + x];
    }
    // ASSERT stops at the first bad cell instead of reporting up to 536640 of them.
    for (uint8_t c : covered) ASSERT_EQ(c, 1);

    // Width, height and expected blocks. 9 x 9 is the grid of a 1 x 1 image and 2008 x 2008 that
    // of the largest, 2000 x 2000: 31 full blocks and a rest of 24 cells make 32 each way.
    const std::tuple<uint32_t, uint32_t, uint32_t> counts[] = {
        {9, 9, 1}, {64, 64, 1}, {65, 64, 2}, {128, 129, 6}, {2008, 2008, 32 * 32}};
    for (const auto& [w, h, n] : counts)
        EXPECT_EQ(TBlockManager(64, w, h).GetBlockCount(), n) << w << " x " << h;
}

TEST(BlockManager, ClipsTheSameBlocksToARunOfGridRows) {
    // Rows 60 ... 129 of a 200 x 300 grid: the last 4 rows of block row 0,
    // all of block row 1, 2 rows of block row 2; 4 blocks in each.
    TBlockManager blocks(64, 200, 300, 60, 130);
    ASSERT_EQ(blocks.GetBlockCount(), 12u);
    EXPECT_TRUE(render_test::SameRect(blocks.GetBlock(0), {0, 60, 64, 64}));
    EXPECT_TRUE(render_test::SameRect(blocks.GetBlock(3), {192, 60, 200, 64}));
    EXPECT_TRUE(render_test::SameRect(blocks.GetBlock(4), {0, 64, 64, 128}));
    EXPECT_TRUE(render_test::SameRect(blocks.GetBlock(11), {192, 128, 200, 130}));
    // Rows past the grid are clipped to it; an empty run has no block.
    EXPECT_EQ(TBlockManager(64, 200, 300, 256, 5000).GetBlockCount(), 4u);
    // Here the run is empty as given; below, both ends are cut to the grid's 300 rows and meet
    // there.
    EXPECT_EQ(TBlockManager(64, 200, 300, 100, 100).GetBlockCount(), 0u);
    EXPECT_EQ(TBlockManager(64, 200, 300, 400, 500).GetBlockCount(), 0u);
}

TEST(BlockManager, CountsTheBlocksItWouldCutWithoutCuttingThem) {
    // Block size, grid and rows; row runs on and off block edges.
    const struct {
        uint32_t size, w, h, first, last;
    } cases[] = {
        {64, 1032, 520, 0, UINT32_MAX},
        {64, 200, 300, 60, 130},
        {64, 200, 300, 64, 128},
        {64, 200, 300, 63, 65},
        {64, 200, 300, 256, 5000},
        {64, 200, 300, 100, 100},
        {64, 200, 300, 400, 500},
        {64, 200, 300, 130, 60},
        {64, 0, 300, 0, 300},
        {64, 200, 0, 0, 300},
        {1, 5, 7, 2, 6},
        {0, 3, 4, 1, 3},
        {7, 9, 9, 8, 9},
    };
    // The count is pure arithmetic while the constructor loops over the block rows, so the two
    // must agree on odd input too. Rows 63 and 64 touch two block rows and give 2 x 4 = 8 blocks;
    // the reversed run 130 to 60 gives none; block size 0 is treated as 1, so 3 columns x 2 rows
    // give 6.
    for (const auto& c : cases)
        EXPECT_EQ(TBlockManager::CountBlocks(c.size, c.w, c.h, c.first, c.last),
                  TBlockManager(c.size, c.w, c.h, c.first, c.last).GetBlockCount())
            << c.size << ": " << c.w << " x " << c.h << ", rows " << c.first << " ... " << c.last;
    EXPECT_EQ(TBlockManager::CountBlocks(64, 1032, 520), 153u);
}

TEST(BlockManager, HandsOutEachBlockOnceAndCountsEachOnce) {
    TBlockManager blocks(64, 200, 70); // 4 x 2 blocks
    // Takes every block before any is marked, because MarkBlockDone asserts that the block was
    // handed out.
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(blocks.TakeNextBlock(), i);
    EXPECT_EQ(blocks.TakeNextBlock(), 8u);
    // The index stops at the block count, so further calls keep returning 8.
    EXPECT_EQ(blocks.TakeNextBlock(), 8u);
    EXPECT_EQ(blocks.MarkBlockDone(3), 1u);
    // The flag of block 3 is already set, so the count comes back unchanged.
    EXPECT_EQ(blocks.MarkBlockDone(3), 1u);
    // Index 9 is past the 8 blocks: it is ignored before any flag is touched.
    EXPECT_EQ(blocks.MarkBlockDone(9), 1u);
    EXPECT_TRUE(blocks.IsBlockDone(3));
    EXPECT_FALSE(blocks.IsBlockDone(2));
    EXPECT_EQ(blocks.GetDoneCount(), 1u);
}

TEST(RenderTarget, GridWithBorderFourAndOnlyTheRenderBuffer) {
    TRenderTarget target(10, 5, 3);
    HZK_MSAMPLER sampler = target.GetRenderBuffer();
    ASSERT_NE(sampler, nullptr);
    uint32_t gw = 0, gh = 0;
    ZK_MSampler_GetSamplersSize(sampler, &gw, &gh);
    // 10 + 2 x 4 = 18 and 5 + 2 x 4 = 13: the border adds 4 cells on each side.
    EXPECT_EQ(gw, 18u);
    EXPECT_EQ(gh, 13u);
    for (uint32_t y = 0; y < gh; ++y) {
        for (uint32_t x = 0; x < gw; ++x) {
            uint32_t n = 0;
            ASSERT_EQ(ZK_MSampler_GetSampler_WH(sampler, &n, x, y), 0);
            // 3 is the edge of the cell's square of samples, which holds 3 x 3 = 9.
            ASSERT_EQ(n, 3u) << x << ", " << y;
        }
    }
    EXPECT_EQ(target.GetWidth(), 10u);
    EXPECT_EQ(target.GetHeight(), 5u);
    EXPECT_EQ(target.GetDepthBuffer(), nullptr);
    EXPECT_EQ(target.GetAOBuffer(), nullptr);
    // 7 is the last of the eight light entries; 8 and 1000 lie past them and must give null as
    // well.
    for (uint32_t i : {0u, 7u, 8u, 1000u}) EXPECT_EQ(target.GetLightsBuffer(i), nullptr);
}

// Writes one colour into every sample of grid cell (gx, gy).
void FillCell(HZK_MSAMPLER sampler, uint32_t gx, uint32_t gy, _ZK_VEC4D_F32 c) {
    _ZK_MSAMPLER_LOCK lock;
    // A failing ASSERT returns from this helper only; the calling test runs on.
    ASSERT_EQ(ZK_MSampler_LockSampler(sampler, &lock, gx, gy), 0);
    // N is the edge of the sample square, hence N x N samples.
    for (uint32_t s = 0; s < lock.N * lock.N; ++s) lock.Samples[s].Color = c;
    ZK_MSampler_UnlockSampler(sampler, gx, gy);
}

TEST(Renderer, PixelsFilterTheSamplesAroundThePixelCentre) {
    _RENDER_SETTINGS_PARAM s = Defaults();
    s.Width = 3;
    s.Height = 2;
    s.SuperSampling = 2;
    s.FilterType = 0x00010001; // box
    // At this radius a pixel takes its colour from its own cell alone, which lets the test expect
    // exact values and a black neighbour.
    s.FilterRadius = 0.5f;
    TRenderer_01 renderer(&s);
    ASSERT_TRUE(renderer.IsComplete());
    HZK_MSAMPLER sampler = renderer.GetRenderTarget()->GetRenderBuffer();
    // Pixel (2, 1) is cell (6, 5); a bright value above 1 must survive.
    FillCell(sampler, 6, 5, {2.5f, 0.25f, 0.5f, 1.0f});
    _ZK_VEC4D_F32 c;
    ASSERT_EQ(renderer.GetPixelF(&c, 2, 1), &c);
    EXPECT_FLOAT_EQ(c.x, 2.5f);
    EXPECT_FLOAT_EQ(c.y, 0.25f);
    EXPECT_FLOAT_EQ(c.z, 0.5f);
    EXPECT_FLOAT_EQ(c.w, 1.0f);
    // Its neighbour was never shaded: black with alpha 0.
    ASSERT_EQ(renderer.GetPixelF(&c, 1, 1), &c);
    // c still held the bright colour before the call, so these zeros were written by it.
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.w, 0.0f);
    const _ZK_VEC4D_F32 bright = {2.5f, 0.25f, 0.5f, 1.0f};
    EXPECT_EQ(renderer.GetPixelL(2, 1), ZK_Clr_RGBA_F32_to_ULONG(&bright));
    EXPECT_EQ(renderer.GetPixelF(nullptr, 0, 0), nullptr);
}

TEST(Renderer, UnknownFilterTypeGivesBlackPixelsButSucceeds) {
    _RENDER_SETTINGS_PARAM s = Defaults();
    s.Width = 2;
    s.Height = 2;
    s.FilterType = 0x12345;
    TRenderer_01 renderer(&s);
    // An unknown type leaves the filter map absent by design, which does not make the renderer
    // incomplete.
    EXPECT_TRUE(renderer.IsComplete());
    // Cell (4, 4) is pixel (0, 0) behind the border. It is filled with white so that a black
    // result can only come from the absent map.
    FillCell(renderer.GetRenderTarget()->GetRenderBuffer(), 4, 4, {1.0f, 1.0f, 1.0f, 1.0f});
    // Starts at 9 to show that GetPixelF writes the zeros rather than leaving c untouched.
    _ZK_VEC4D_F32 c = {9, 9, 9, 9};
    ASSERT_EQ(renderer.GetPixelF(&c, 0, 0), &c);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.w, 0.0f);
    EXPECT_EQ(renderer.GetPixelL(0, 0), 0u);
}

TEST(Renderer, ProgressNeverMovesBackwardsAndRenderF32IsNotImplemented) {
    TRenderer_01 renderer(nullptr);
    renderer.SetProgressPer1000(500);
    // Lower than the stored 500 and therefore ignored, as when a worker reports late.
    renderer.SetProgressPer1000(400);
    EXPECT_EQ(renderer.GetProgressPer1000(), 500u);
    EXPECT_EQ(renderer.Render_f32(nullptr, nullptr), -1);
}

TEST(Renderer, FactoryRefusesWhatCannotBeAllocated) {
    EXPECT_EQ(CreateNewRenderer(nullptr, nullptr), -1);
    TRenderer* renderer = nullptr;
    _RENDER_SETTINGS_PARAM s = Defaults();
    s.Width = 8;
    s.Height = 8;
    ASSERT_EQ(CreateNewRenderer(&s, &renderer), 0);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetWidth(), 8u);
    EXPECT_EQ(ReleaseRenderer(renderer), 0);
    EXPECT_EQ(ReleaseRenderer(nullptr), 0);

    // The checks above have run by now; only the out-of-memory part is skipped where memory cannot
    // be limited.
    const std::string why = alloc_limit::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    // 2000 x 2000 at 4 x 4 samples needs about 1.5 GB of samples.
    s.Width = 2000;
    s.Height = 2000;
    s.SuperSampling = 4;
    int32_t status = 0;
    bool active = false;
    // A non-null marker, never dereferenced: the null expected at the end must have been written
    // by CreateNewRenderer.
    renderer = reinterpret_cast<TRenderer*>(1);
    {
        // 256u << 20 is 256 MiB, about a sixth of what the samples need. The inner braces destroy
        // the cap before the checks below run.
        alloc_limit::Scope cap(256u << 20);
        active = cap.Active();
        // Without an active cap the call is left out, since it could then really allocate the
        // samples.
        if (active) status = CreateNewRenderer(&s, &renderer);
    }
    if (!active) GTEST_SKIP() << "the address space cannot be capped here";
    EXPECT_EQ(status, -3);
    EXPECT_EQ(renderer, nullptr);
}

} // namespace

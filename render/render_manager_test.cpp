#include "render/render_display.h"
#include "render/render_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/platform_headless.h"
#include "testing/alloc_limit.h"
#include "testing/render_fakes.h"
#include "testing/render_scene.h"

namespace {

using render_test::TFunctionRenderer;

TEST(ConvertChannelByGamma, TruncatesThePoweredValue) {
    const struct {
        float v;
        uint8_t expected;
    } cases[] = {{-0.5f, 0},      {0.0f, 0},      {1.0f, 255},  {2.0f, 255},   {0.5f, 186},
                 {0.25f, 136},    {0.001f, 11},   {0.0001f, 3}, {0.999f, 255}, {NAN, 0},
                 {INFINITY, 255}, {-INFINITY, 0}, {1e-30f, 0}};
    for (const auto& c : cases) EXPECT_EQ(__convert_ch_bygamma(c.v), c.expected) << c.v;
}

// The display word the manager shows for a linear colour.
uint32_t Shown(float r, float g, float b) {
    return static_cast<uint32_t>(__convert_ch_bygamma(r)) << 16 |
           static_cast<uint32_t>(__convert_ch_bygamma(g)) << 8 | __convert_ch_bygamma(b);
}

// Copies the display bitmap out (width, height and pixels).
struct Shot {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int32_t x, int32_t y) const { return px[static_cast<size_t>(y) * w + x]; }
};
Shot TakeShot(TRenderManager& m) {
    Shot s;
    m.Draw([&](const TDisplayBitmap& b) {
        s.w = b.Width();
        s.h = b.Height();
        s.px.assign(b.Row(0), b.Row(0) + static_cast<size_t>(s.w) * s.h);
    });
    return s;
}

// An asymmetric image: red grows to the right, green downwards, blue is
// bright (above 1) only in the top-left pixel.
_ZK_VEC4D_F32 Pattern(uint32_t x, uint32_t y) {
    return {0.1f * static_cast<float>(x), 0.2f * static_cast<float>(y),
            x == 0 && y == 0 ? 3.0f : 0.0f, 1.0f};
}

TEST(RenderManager, ConvertsABlockForDisplayAndIntoTheFloatBuffer) {
    TRenderManager m;
    EXPECT_EQ(m.GetRenderBuffer_Width(), 0u);
    EXPECT_EQ(m.GetRenderBuffer_Height(), 0u);
    _ZK_VEC4D_F32 row[8];
    EXPECT_EQ(m.GetRenderBuffer_LinePixels(row, 0, 0, 0), nullptr);

    TFunctionRenderer r(6, 5, Pattern);
    r.Progress = 420;
    const _ZK_LRECT all = {0, 0, 6, 5};
    m.UpdateViewAfterRender(&r, &all);
    EXPECT_EQ(m.GetProgressPer1000(), 420u);
    EXPECT_NE(m.NeadForRedraw(), 0);

    const Shot s = TakeShot(m);
    EXPECT_EQ(m.NeadForRedraw(), 0);
    ASSERT_EQ(s.w, 6);
    ASSERT_EQ(s.h, 5);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            const _ZK_VEC4D_F32 c = Pattern(x, y);
            EXPECT_EQ(s.at(x, y), Shown(c.x, c.y, c.z)) << x << ", " << y;
        }

    ASSERT_EQ(m.GetRenderBuffer_Width(), 6u);
    ASSERT_EQ(m.GetRenderBuffer_Height(), 5u);
    _ZK_VEC4D_F32 line[6];
    for (uint32_t y = 0; y < 5; ++y) {
        ASSERT_EQ(m.GetRenderBuffer_LinePixels(line, y, 0, 0), line);
        for (uint32_t x = 0; x < 6; ++x) {
            EXPECT_EQ(line[x].x, Pattern(x, y).x);
            EXPECT_EQ(line[x].y, Pattern(x, y).y);
            EXPECT_EQ(line[x].z, Pattern(x, y).z); // 3.0 stays 3.0
        }
    }
    ASSERT_EQ(m.GetRenderBuffer_LinePixels(line, 4, 2, 3), line);
    EXPECT_EQ(line[0].x, Pattern(2, 4).x);
    // Out of range: the row not below the height, x not below the width,
    // x + count past the width.
    EXPECT_EQ(m.GetRenderBuffer_LinePixels(line, 5, 0, 0), nullptr);
    EXPECT_EQ(m.GetRenderBuffer_LinePixels(line, 0, 6, 0), nullptr);
    EXPECT_EQ(m.GetRenderBuffer_LinePixels(line, 0, 4, 3), nullptr);
    EXPECT_EQ(m.GetRenderBuffer_LinePixels(nullptr, 0, 0, 0), nullptr);
}

TEST(RenderManager, UpdatesOnlyTheBlockAndClampsItToTheImage) {
    TRenderManager m;
    TFunctionRenderer r(6, 5, Pattern);
    const _ZK_LRECT block = {4, 3, 64, 64}; // reaches past the image
    m.UpdateViewAfterRender(&r, &block);
    const Shot s = TakeShot(m);
    ASSERT_EQ(s.w, 6);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool inside = x >= 4 && y >= 3;
            const _ZK_VEC4D_F32 c = Pattern(x, y);
            EXPECT_EQ(s.at(x, y), inside ? Shown(c.x, c.y, c.z) : 0u) << x << ", " << y;
        }
    _ZK_VEC4D_F32 line[6];
    ASSERT_EQ(m.GetRenderBuffer_LinePixels(line, 0, 0, 0), line);
    EXPECT_EQ(line[5].x, 0.0f);
    ASSERT_EQ(m.GetRenderBuffer_LinePixels(line, 4, 0, 0), line);
    EXPECT_EQ(line[5].x, Pattern(5, 4).x);
}

TEST(RenderManager, ANewImageSizeReplacesTheFloatBuffer) {
    TRenderManager m;
    TFunctionRenderer small(6, 5, Pattern);
    const _ZK_LRECT none = {0, 0, 0, 0};
    m.UpdateViewAfterRender(&small, &none); // an empty rectangle still sizes everything
    EXPECT_EQ(m.GetRenderBuffer_Width(), 6u);
    TFunctionRenderer wide(9, 2, [](uint32_t, uint32_t) { return _ZK_VEC4D_F32{1, 1, 1, 1}; });
    const _ZK_LRECT all = {0, 0, 9, 2};
    m.UpdateViewAfterRender(&wide, &all);
    EXPECT_EQ(m.GetRenderBuffer_Width(), 9u);
    EXPECT_EQ(m.GetRenderBuffer_Height(), 2u);
    const Shot s = TakeShot(m);
    EXPECT_EQ(s.w, 9);
    EXPECT_EQ(s.h, 2);
    EXPECT_EQ(s.at(8, 1), 0x00FFFFFFu);
}

// The pixels the block marks set in a w x h image, as a string of rows:
// '#' marked, '.' untouched.
std::vector<std::string> Marks(uint32_t w, uint32_t h, _ZK_LRECT rect) {
    TRenderManager m;
    TFunctionRenderer r(w, h, Pattern);
    m.UpdateViewBeforeRender(&r, &rect);
    const Shot s = TakeShot(m);
    std::vector<std::string> rows;
    for (int32_t y = 0; y < s.h; ++y) {
        std::string line;
        for (int32_t x = 0; x < s.w; ++x) {
            const uint32_t p = s.at(x, y);
            EXPECT_TRUE(p == 0 || p == 0x00808080u) << x << ", " << y;
            line += p != 0 ? '#' : '.';
        }
        rows.push_back(line);
    }
    return rows;
}

TEST(RenderManager, BlockMarksAreCornerLinesClampedIntoTheBlock) {
    // A 4 x 4 corner block: every mark stays inside its square, whose
    // border is all marked and whose inside is untouched.
    EXPECT_EQ(Marks(6, 6, {2, 2, 6, 6}), (std::vector<std::string>{"......", "......", "..####",
                                                                   "..#..#", "..#..#", "..####"}));
    // A 10 x 9 block: two 4-pixel lines per corner.
    EXPECT_EQ(Marks(10, 9, {0, 0, 10, 9}),
              (std::vector<std::string>{"####..####", "#........#", "#........#", "#........#",
                                        "..........", "#........#", "#........#", "#........#",
                                        "####..####"}));
    // A 2 x 1 block: the marks collapse onto its two pixels.
    EXPECT_EQ(Marks(3, 2, {1, 1, 3, 2}), (std::vector<std::string>{"...", ".##"}));
    // An empty block marks nothing.
    EXPECT_EQ(Marks(3, 2, {1, 1, 1, 2}), (std::vector<std::string>{"...", "..."}));
}

TEST(RenderManager, CancelAndCheckWithoutARender) {
    TRenderManager m;
    EXPECT_EQ(m.CheckRenderState(), 0);
    EXPECT_EQ(m.CancelRender(), 0);
    EXPECT_FALSE(m.IsRendering());
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::None);
    EXPECT_EQ(m.Render(nullptr, nullptr), -1);
}

// Runs one render of scene with settings while the address space is capped
// at headroom bytes above its current size; false when no cap can be set.
bool RenderUnderCap(TRenderManager& m, render_test::TTestScene& scene,
                    const _RENDER_SETTINGS_PARAM& s, size_t headroom, int32_t* started) {
    alloc_limit::Scope cap(headroom);
    if (!cap.Active()) return false;
    *started = m.Render(&scene, &s);
    m.WaitForRender();
    return true;
}

class RenderManagerFailures : public testing::Test {
protected:
    void SetUp() override {
        const std::string why = alloc_limit::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        PlatformHeadless().SetEcho(false);
        PlatformHeadless().ClearMessages();
    }
    void TearDown() override { PlatformHeadless().SetEcho(true); }
};

TEST_F(RenderManagerFailures, ASamplerTooLargeForMemoryReportsFailedCreateRenderer) {
    render_test::TTestScene scene;
    TRenderManager m;
    const _RENDER_SETTINGS_PARAM s = render_test::Settings(2000, 2000, 4); // 1.5 GB of samples
    int32_t started = 0;
    if (!RenderUnderCap(m, scene, s, 256u << 20, &started))
        GTEST_SKIP() << "the address space cannot be capped here";
    EXPECT_EQ(started, 0);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Failed);
    EXPECT_EQ(PlatformHeadless().Messages(), std::vector<std::string>{"Failed CreateRenderer!"});
    EXPECT_EQ(m.CheckRenderState(), 0);
    EXPECT_EQ(scene.Released(), 1);           // the frozen copy is released all the same
    EXPECT_EQ(m.GetRenderBuffer_Width(), 0u); // no old image passed off as the result
}

TEST_F(RenderManagerFailures, ACollisionSpaceTooLargeForMemoryIsReportedAndReleased) {
    render_test::TTestScene scene(600); // 720 000 triangles
    TRenderManager m;
    const _RENDER_SETTINGS_PARAM s = render_test::Settings(32, 16, 1);
    int32_t started = 0;
    // The renderer fits; the face matrices of the space (about 180 MB) do not.
    if (!RenderUnderCap(m, scene, s, 96u << 20, &started))
        GTEST_SKIP() << "the address space cannot be capped here";
    EXPECT_EQ(started, 0);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Failed);
    EXPECT_EQ(PlatformHeadless().Messages(),
              std::vector<std::string>{"ZK_CSpace_Create_f64 == NULL"});
    EXPECT_EQ(scene.Released(), 1);
}

} // namespace

namespace {

// A scene whose render scene cannot be built, as when memory runs out.
class TFailingScene final : public _I_SCENE3D {
public:
    int32_t CreateRenderScene(_RENDER_SCENE* rs) override {
        *rs = _RENDER_SCENE{};
        return -1;
    }
    int32_t ReleaseRenderScene(_RENDER_SCENE* rs) override {
        *rs = _RENDER_SCENE{};
        return 0;
    }
};

TEST_F(RenderManagerFailures, ARenderSceneThatCannotBeBuiltEndsAsFailedWithAMessage) {
    TFailingScene scene;
    TRenderManager m;
    const _RENDER_SETTINGS_PARAM s = render_test::Settings(32, 16, 1);
    ASSERT_EQ(m.Render(&scene, &s), 0);
    m.WaitForRender();
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Failed);
    EXPECT_EQ(PlatformHeadless().Messages(), std::vector<std::string>{"Failed CreateRenderScene!"});
    EXPECT_EQ(m.GetRenderBuffer_Width(), 0u); // no black image passed off as the result
}

TEST_F(RenderManagerFailures, AnUpdateWithoutScratchMemoryIsStillComplete) {
    if (alloc_limit::SmallBlocksCannotFail())
        GTEST_SKIP() << "the sanitizer's allocator ends the process when new fails";
    TRenderManager m;
    // The band's scratch rows take 77 MB: more than the allocator can find in
    // what the process already holds, even in the reserve of a thread's arena.
    TFunctionRenderer r(60000, 65, Pattern);
    const _ZK_LRECT none = {0, 0, 0, 0};
    m.UpdateViewAfterRender(&r, &none); // display and float buffer exist from here
    const _ZK_LRECT band = {0, 1, 60000, 65};
    {
        alloc_limit::Scope cap(1u << 20);
        if (!cap.Active()) GTEST_SKIP() << "the address space cannot be capped here";
        m.UpdateViewAfterRender(&r, &band);
    }
    const Shot s = TakeShot(m);
    std::vector<_ZK_VEC4D_F32> line(60000);
    for (int32_t y : {1, 40, 64}) {
        ASSERT_EQ(m.GetRenderBuffer_LinePixels(line.data(), y, 0, 0), line.data());
        for (int32_t x : {0, 255, 256, 59999}) {
            const _ZK_VEC4D_F32 c = Pattern(x, y);
            EXPECT_EQ(s.at(x, y), Shown(c.x, c.y, c.z)) << x << ", " << y;
            EXPECT_EQ(line[x].x, c.x) << x << ", " << y;
        }
    }
    EXPECT_EQ(s.at(5, 0), 0u); // outside the band: untouched
}

} // namespace

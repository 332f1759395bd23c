// The render manager with its render thread and workers: accepting and
// refusing renders, cancelling, Escape, destruction during a render, and
// editing the document while renders run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/platform_headless.h"
#include "render/render_manager.h"
#include "testing/render_fakes.h"
#include "testing/render_scene.h"

namespace {

using render_test::TTestScene;

using render_test::Settings;

// Waits until the render thread has ended.
void Finish(TRenderManager& m) {
    m.WaitForRender();
    ASSERT_FALSE(m.IsRendering());
}

class RenderManagerThreads : public testing::Test {
protected:
    void SetUp() override {
        PlatformHeadless().SetEcho(false);
        PlatformHeadless().ClearMessages();
        PlatformHeadless().Key_SetEscapeDown(false);
    }
    void TearDown() override {
        PlatformHeadless().Key_SetEscapeDown(false);
        PlatformHeadless().SetEcho(true);
    }
};

TEST_F(RenderManagerThreads, ARenderRunsToItsEndAndLeavesTheImage) {
    TTestScene scene;
    TRenderManager m;
    const _RENDER_SETTINGS_PARAM s = Settings(160, 96, 2);
    ASSERT_EQ(m.Render(&scene, &s), 0);
    EXPECT_EQ(scene.Created(), 1); // the copy is taken before Render returns
    Finish(m);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Finished);
    EXPECT_EQ(m.CheckRenderState(), 0);
    EXPECT_EQ(m.GetProgressPer1000(), 1000u);
    EXPECT_EQ(scene.Released(), 1);
    EXPECT_EQ(m.GetRenderBuffer_Width(), 160u);
    EXPECT_EQ(m.GetRenderBuffer_Height(), 96u);
    EXPECT_EQ(m.GetCounters().BlockCount.load(), 6u); // 168 x 104 cells
    EXPECT_EQ(m.GetCounters().BlocksDone.load(), 6u);
    EXPECT_NE(m.NeadForRedraw(), 0);
    std::vector<_ZK_VEC4D_F32> row(160);
    ASSERT_NE(m.GetRenderBuffer_LinePixels(row.data(), 0, 0, 0), nullptr);
    EXPECT_EQ(m.GetRenderBuffer_LinePixels(row.data(), 96, 0, 0), nullptr);
    EXPECT_TRUE(PlatformHeadless().Messages().empty());
    // The next render is accepted, and a new size replaces the buffer.
    const _RENDER_SETTINGS_PARAM t = Settings(40, 30, 1);
    ASSERT_EQ(m.Render(&scene, &t), 0);
    Finish(m);
    EXPECT_EQ(m.GetRenderBuffer_Width(), 40u);
    EXPECT_EQ(m.GetRenderBuffer_Height(), 30u);
}

TEST_F(RenderManagerThreads, ASecondRenderIsRefusedWhileBusyOrEnding) {
    TTestScene scene;
    TRenderManager m;
    const _RENDER_SETTINGS_PARAM s = Settings(64, 64, 1);
    scene.Hold(true); // the render thread cannot finish releasing
    ASSERT_EQ(m.Render(&scene, &s), 0);
    EXPECT_EQ(m.Render(&scene, &s), -1); // busy
    EXPECT_EQ(m.CancelRender(), 1);
    EXPECT_EQ(m.CancelRender(), 0);
    EXPECT_EQ(m.CheckRenderState(), 0);
    EXPECT_TRUE(m.IsRendering());
    EXPECT_EQ(m.Render(&scene, &s), -1); // cancelled, still ending
    EXPECT_EQ(scene.Created(), 1);
    scene.Hold(false);
    Finish(m);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Cancelled);
    EXPECT_EQ(m.Render(&scene, &s), 0);
    Finish(m);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Finished);
    EXPECT_EQ(scene.Released(), 2);
}

TEST_F(RenderManagerThreads, CancelEndsWithTheWholeImageUpdated) {
    TTestScene scene(64);
    TRenderManager m;
    const _RENDER_SETTINGS_PARAM s = Settings(400, 200, 4);
    ASSERT_EQ(m.Render(&scene, &s), 0);
    m.CancelRender();
    Finish(m);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Cancelled);
    EXPECT_EQ(scene.Released(), 1);
    // The final update covers the whole image, shaded or not.
    EXPECT_EQ(m.GetRenderBuffer_Width(), 400u);
    EXPECT_EQ(m.GetRenderBuffer_Height(), 200u);
    EXPECT_EQ(m.GetProgressPer1000(), 1000u);
}

TEST_F(RenderManagerThreads, ARenderCancelledBeforeItsCollisionSpaceSkipsIt) {
    TTestScene scene(64);
    TRenderManager m;
    const _RENDER_SETTINGS_PARAM s = Settings(80, 40, 1);
    PlatformHeadless().Key_SetEscapeDown(true); // seen before the space is built
    ASSERT_EQ(m.Render(&scene, &s), 0);
    Finish(m);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Cancelled);
    EXPECT_EQ(m.GetCounters().Triangles.load(), 0u); // no collision space was built
    EXPECT_EQ(m.GetCounters().BlocksShaded.load(), 0u);
    // Every block counts as handled, and the whole (unshaded) image was still
    // updated once.
    EXPECT_EQ(m.GetCounters().BlocksDone.load(), 2u); // 88 x 48 cells
    EXPECT_EQ(m.GetProgressPer1000(), 1000u);
    EXPECT_EQ(m.GetRenderBuffer_Width(), 80u);
    EXPECT_EQ(scene.Released(), 1);
}

TEST_F(RenderManagerThreads, EscapeCancelsFromAnyThread) {
    TTestScene scene(64);
    TRenderManager m;
    const _RENDER_SETTINGS_PARAM s = Settings(400, 200, 4);
    ASSERT_EQ(m.Render(&scene, &s), 0);
    PlatformHeadless().Key_SetEscapeDown(true);
    Finish(m);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Cancelled);
    EXPECT_EQ(m.CheckRenderState(), 0);
}

TEST_F(RenderManagerThreads, TheManagerCanBeDestroyedWhileARenderRuns) {
    TTestScene scene(64);
    for (int i = 0; i < 3; ++i) {
        auto m = std::make_unique<TRenderManager>();
        const _RENDER_SETTINGS_PARAM s = Settings(256, 128, 2);
        ASSERT_EQ(m->Render(&scene, &s), 0);
        m.reset(); // cancels, joins the render thread and its workers
        EXPECT_EQ(scene.Released(), i + 1);
    }
}

TEST_F(RenderManagerThreads, EditingTheDocumentDuringRendersIsSafe) {
    TTestScene scene(16);
    TRenderManager m;
    std::vector<_ZK_VEC4D_F32> row(256);
    int renders = 0;
    for (int round = 0; round < 6; ++round) {
        const _RENDER_SETTINGS_PARAM s = Settings(256, 128, 1 + round % 2);
        ASSERT_EQ(m.Render(&scene, &s), 0);
        ++renders;
        // What the user interface does meanwhile: edit the material and its
        // texture, look at the image, save rows of it, sometimes cancel.
        int edits = 0;
        while (m.IsRendering()) {
            scene.EditMaterial(0.1f + 0.01f * static_cast<float>(edits++ % 50));
            m.Draw([](const TDisplayBitmap&) {});
            m.GetRenderBuffer_LinePixels(row.data(), 0, 0, 0);
            m.GetProgressPer1000();
            if (round == 3 && edits == 5) m.CancelRender();
            std::this_thread::yield();
        }
        Finish(m);
    }
    EXPECT_EQ(scene.Created(), renders);
    EXPECT_EQ(scene.Released(), renders);
}

TEST_F(RenderManagerThreads, TheSceneMayBeDestroyedDuringARender) {
    auto scene = std::make_unique<TTestScene>(64);
    TRenderManager m;
    const _RENDER_SETTINGS_PARAM s = Settings(256, 128, 2);
    scene->Hold(true); // the render cannot end before the scene is gone
    ASSERT_EQ(m.Render(scene.get(), &s), 0);
    const std::shared_ptr<render_test::TReleaseGate> gate = scene->ReleaseGate();
    scene.reset();
    // What the render needs was copied or taken when it started; it frees
    // that itself and never calls back into the scene.
    gate->Hold(false);
    Finish(m);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Finished);
    EXPECT_EQ(gate->Released.load(), 1);
}

TEST_F(RenderManagerThreads, AllBlocksShadedIsFinishedEvenWhenCancelledAtTheEnd) {
    TTestScene scene;
    TRenderManager m;
    const _RENDER_SETTINGS_PARAM s = Settings(64, 32, 1);
    scene.Hold(true); // every block is shaded; the render waits in its release
    ASSERT_EQ(m.Render(&scene, &s), 0);
    while (m.GetCounters().BlocksDone.load() < m.GetCounters().BlockCount.load() ||
           m.GetCounters().BlockCount.load() == 0)
        std::this_thread::yield();
    EXPECT_EQ(m.CancelRender(), 1); // the user presses cancel just then
    scene.Hold(false);
    Finish(m);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Finished);
}

// A renderer whose pixels are 0.5 grey and whose progress is fixed; its
// first GetPixelF call (on the thread that updates first) waits until
// Release().
class TSlowFirstRenderer final : public _I_RENDERER {
public:
    explicit TSlowFirstRenderer(uint32_t progress) : Progress(progress) {}
    uint32_t GetWidth() const override { return 64; }
    uint32_t GetHeight() const override { return 64; }
    _RENDER_SETTINGS_PARAM* GetSettings(_RENDER_SETTINGS_PARAM* out) const override { return out; }
    _ZK_VEC4D_F32* GetPixelF(_ZK_VEC4D_F32* out, uint32_t, uint32_t) const override {
        if (!Entered.exchange(true)) Gate.get_future().wait();
        *out = {0.5f, 0.5f, 0.5f, 1.0f};
        return out;
    }
    uint32_t GetPixelL(uint32_t, uint32_t) const override { return 0; }
    uint32_t GetProgressPer1000() const override { return Progress; }
    int32_t Render_f32(_I_SCENE3D*, _I_RENDER_MANAGER*) override { return -1; }
    int32_t Render_f64(_I_SCENE3D*, _I_RENDER_MANAGER*) override { return -1; }
    void Release() { Gate.set_value(); }

    const uint32_t Progress;
    mutable std::atomic<bool> Entered{false};
    mutable std::promise<void> Gate;
};

TEST_F(RenderManagerThreads, ProgressDoesNotGoBackWhenAnEarlierUpdateEndsLast) {
    TRenderManager m;
    TSlowFirstRenderer early(500), late(510);
    late.Entered = true; // never waits
    const _ZK_LRECT a = {0, 0, 64, 8}, b = {0, 8, 64, 16};
    // A worker reads progress 500, then converts its block slowly; another
    // reports 510 meanwhile; the first one ends last.
    std::thread slow([&] { m.UpdateViewAfterRender(&early, &a); });
    while (!early.Entered.load()) std::this_thread::yield();
    m.UpdateViewAfterRender(&late, &b);
    EXPECT_EQ(m.GetProgressPer1000(), 510u);
    early.Release();
    slow.join();
    EXPECT_EQ(m.GetProgressPer1000(), 510u);
}

TEST_F(RenderManagerThreads, ADrawPainterMayAskForTheImageWithoutHanging) {
    // Leaked when the painter hangs, so the stuck thread keeps a live manager.
    auto* m = new TRenderManager;
    render_test::TFunctionRenderer r(6, 5, [](uint32_t x, uint32_t) {
        return _ZK_VEC4D_F32{0.1f * static_cast<float>(x), 0.0f, 0.0f, 1.0f};
    });
    const _ZK_LRECT all = {0, 0, 6, 5};
    m->UpdateViewAfterRender(&r, &all);
    std::promise<uint32_t> seen;
    std::future<uint32_t> result = seen.get_future();
    std::thread painter([m, &seen] {
        m->Draw([&](const TDisplayBitmap&) {
            // The render window's painter asks for the saved image's size.
            _ZK_VEC4D_F32 row[6];
            const bool copied = m->GetRenderBuffer_LinePixels(row, 0, 0, 0) != nullptr;
            seen.set_value(copied ? m->GetRenderBuffer_Width() : 0u);
        });
    });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        painter.detach();
        FAIL() << "a Draw painter that reads the render buffer hangs";
    }
    EXPECT_EQ(result.get(), 6u);
    painter.join();
    delete m;
}

} // namespace

// The render manager with its render thread and workers: accepting and
// refusing renders, cancelling, Escape, destruction during a render, and
// editing the document while renders run.
#include <gtest/gtest.h>

#include <chrono>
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
    EXPECT_EQ(scene.Created.load(), 1); // the copy is taken before Render returns
    Finish(m);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Finished);
    EXPECT_EQ(m.CheckRenderState(), 0);
    EXPECT_EQ(m.GetProgressPer1000(), 1000u);
    EXPECT_EQ(scene.Released.load(), 1);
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
    EXPECT_EQ(scene.Created.load(), 1);
    scene.Hold(false);
    Finish(m);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Cancelled);
    EXPECT_EQ(m.Render(&scene, &s), 0);
    Finish(m);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Finished);
    EXPECT_EQ(scene.Released.load(), 2);
}

TEST_F(RenderManagerThreads, CancelEndsWithTheWholeImageUpdated) {
    TTestScene scene(64);
    TRenderManager m;
    const _RENDER_SETTINGS_PARAM s = Settings(400, 200, 4);
    ASSERT_EQ(m.Render(&scene, &s), 0);
    m.CancelRender();
    Finish(m);
    EXPECT_EQ(m.GetLastRenderResult(), TRenderResult::Cancelled);
    EXPECT_EQ(scene.Released.load(), 1);
    // The final update covers the whole image, shaded or not.
    EXPECT_EQ(m.GetRenderBuffer_Width(), 400u);
    EXPECT_EQ(m.GetRenderBuffer_Height(), 200u);
    EXPECT_EQ(m.GetProgressPer1000(), 1000u);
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
        EXPECT_EQ(scene.Released.load(), i + 1);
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
    EXPECT_EQ(scene.Created.load(), renders);
    EXPECT_EQ(scene.Released.load(), renders);
}

} // namespace

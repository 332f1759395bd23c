// The main window with the hardware viewport: it is the default driver when
// OpenGL 3.3 is there, its widget shows the frames over the panel and gives
// way to the software displayer's; without OpenGL (TORVANE_GL_DISABLE) the
// "not installed" message comes once and the software driver takes over.
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>

#include "display/gl/displayer3d_gl.h"
#include "display/gl/gl_context.h"
#include "texts/ui_texts.h"
#include "ui/actions.h"
#include "ui/main_window.h"
#include "ui/viewport_panel.h"
#include "ui/viewport_widget_gl.h"
#include "viewport/viewport3d.h"

#include "platform/qt/platform_qt.h"
#include "platform/qt/qt_testutil.h"

#include <gtest/gtest.h>

namespace torvane::ui::test {
namespace {

class HardwareViewportTest : public ::testing::Test {
protected:
    // The main window with its displayers, OpenGL switched off when asked.
    void Start(bool disableGL) {
        torvane::platform_qt::test::TestApp();
        platform_ = std::make_unique<TPlatformQt>();
        platform_->SetMessagePresenter(
            [this](const QString& text, const QString& caption, TMessageKind) {
                messages_.push_back({text, caption});
            });
        TPlatform::Set(platform_.get());
        if (disableGL) qputenv("TORVANE_GL_DISABLE", "1");
        form_ = std::make_unique<TForm1>(*platform_);
        firstFrames_ = std::make_unique<QSignalSpy>(form_.get(), &TForm1::firstFrameShown);
        form_->show();
        form_->Timer_CreateDisplayerTimer();
        qunsetenv("TORVANE_GL_DISABLE");
        QApplication::processEvents();
    }
    void TearDown() override {
        firstFrames_.reset();
        form_.reset();
        TPlatform::Set(nullptr);
        platform_.reset();
    }
    TViewportWidgetGL* Widget() {
        return form_->ViewportPanel().findChild<TViewportWidgetGL*>(
            QStringLiteral("ViewportWidgetGL"));
    }
    // Runs the event loop until pred holds (at most 10 seconds).
    template <class Pred>
    bool WaitFor(Pred pred) {
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return pred();
    }

    std::unique_ptr<TPlatformQt> platform_;
    std::vector<std::pair<QString, QString>> messages_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<QSignalSpy> firstFrames_; // the window's firstFrameShown
};

#define NEEDS_OPENGL()                                                                             \
    do {                                                                                           \
        torvane::platform_qt::test::TestApp();                                                     \
        const TGLProbeResult probe = GL_Probe();                                                   \
        if (!probe.Available) GTEST_SKIP() << "no OpenGL 3.3 context here: " << probe.Reason;      \
    } while (0)

// With OpenGL the hardware driver draws from the start: its widget covers
// the panel and shows the frame (the client frame's colour at its left
// band, the background gradient above the client), and no message is shown.
TEST_F(HardwareViewportTest, HardwareDriverIsTheDefault) {
    NEEDS_OPENGL();
    Start(false);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(form_->CurrentDriver(), TDisplayerKind::OpenGL);
    EXPECT_TRUE(form_->Actions().Get(TActionId::DriverOpenGL)->isEnabled());
    TViewportWidgetGL* widget = Widget();
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(WaitFor([&] { return widget->FrameCount() > 0; }));
    // The window knows its first frame was shown (--screenshot waits for it),
    // and says so once.
    EXPECT_TRUE(WaitFor([&] { return firstFrames_->count() > 0; }));
    widget->update();
    WaitFor([&] { return widget->FrameCount() > 1; });
    EXPECT_EQ(firstFrames_->count(), 1);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->geometry(), form_->ViewportPanel().rect());
    EXPECT_TRUE(widget->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_NE(widget->Displayer(), nullptr);
    EXPECT_EQ(widget->Displayer()->GetDevicePixelRatio(), widget->devicePixelRatioF());

    const TViewport3D& vp = *form_->GetActiveViewport3D();
    const QImage frame = widget->grabFramebuffer();
    const double s = widget->devicePixelRatioF();
    ASSERT_EQ(frame.width(), qRound(vp.View_GetWindowWidth() * s));
    const int middle = int((vp.View_GetClientTop() + vp.View_GetClientHeight() / 2) * s);
    const int left = int((vp.View_GetClientLeft() + 1) * s);
    EXPECT_EQ(frame.pixel(left, middle) & 0xFFFFFFu, 0xB09000u);
    if (vp.View_GetClientTop() > 50) {
        const QRgb top = frame.pixel(int(10 * s), int(45 * s));
        EXPECT_NEAR(qRed(top), 0x40 + 0x40 * 45 / int(vp.View_GetWindowHeight()), 2);
    }
    // The driver caption says OpenGL: the popup's item is checked.
    emit form_->CaptionMenu(2)->aboutToShow();
    EXPECT_TRUE(form_->Actions().Get(TActionId::DriverOpenGL)->isChecked());
}

// Switching drivers: the software displayer's frames show in the panel and
// the hardware widget hides; switching back shows it again.
TEST_F(HardwareViewportTest, SwitchingDriversSwapsTheSurfaces) {
    NEEDS_OPENGL();
    Start(false);
    TViewportWidgetGL* widget = Widget();
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(WaitFor([&] { return widget->FrameCount() > 0; }));
    TViewportPanel& panel = form_->ViewportPanel();
    const quint64 softFrames = panel.FrameCount();
    form_->Actions().Get(TActionId::DriverGdi)->trigger();
    ASSERT_TRUE(WaitFor([&] { return panel.FrameCount() > softFrames; }));
    EXPECT_EQ(form_->CurrentDriver(), TDisplayerKind::GDI);
    EXPECT_FALSE(widget->isVisible());
    const quint64 glFrames = widget->FrameCount();
    form_->Actions().Get(TActionId::DriverOpenGL)->trigger();
    ASSERT_TRUE(WaitFor([&] { return widget->FrameCount() > glFrames; }));
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(form_->CurrentDriver(), TDisplayerKind::OpenGL);
}

// No OpenGL: the message once, with its caption; the software driver draws
// and the OpenGL item is disabled; later redraws add no message.
TEST_F(HardwareViewportTest, WithoutOpenGLTheMessageComesOnceAndSoftwareDraws) {
    Start(true);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].first, QString::fromUtf8(torvane::texts::kGLNotInstalled));
    EXPECT_EQ(messages_[0].second, QString::fromUtf8(torvane::texts::kMessageCaption));
    EXPECT_EQ(form_->CurrentDriver(), TDisplayerKind::GDI);
    EXPECT_FALSE(form_->Actions().Get(TActionId::DriverOpenGL)->isEnabled());
    EXPECT_EQ(Widget(), nullptr);
    TViewportPanel& panel = form_->ViewportPanel();
    ASSERT_TRUE(WaitFor([&] { return panel.FrameCount() > 0; }));
    form_->Actions().Get(TActionId::DriverOpenGL)->trigger(); // disabled: stays GDI
    form_->Redraw();
    QApplication::processEvents();
    EXPECT_EQ(form_->CurrentDriver(), TDisplayerKind::GDI);
    EXPECT_EQ(messages_.size(), 1u);
}

} // namespace
} // namespace torvane::ui::test

// A main window for widget tests: shown on the test platform (offscreen or
// Xvfb), its displayers made, messages recorded instead of shown, and the
// render helpers the tests share.
#ifndef TORVANE_UI_MAIN_WINDOW_TESTUTIL_H
#define TORVANE_UI_MAIN_WINDOW_TESTUTIL_H

#include <memory>
#include <string>
#include <vector>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/qt/display_bitmap_image.h"
#include "platform/qt/platform_qt.h"
#include "platform/qt/qt_testutil.h"
#include "render/render_manager.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/scene3d.h"
#include "ui/main_window.h"
#include "ui/render_window.h"

namespace torvane::ui::test {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        torvane::platform_qt::test::TestApp();
        platform_ = std::make_unique<TPlatformQt>();
        platform_->SetMessagePresenter([this](const QString& text, const QString&, TMessageKind) {
            messages_.push_back(text);
        });
        TPlatform::Set(platform_.get());
        // These tests watch the software displayer: the hardware one is
        // switched off (its "not installed" message is not theirs).
        qputenv("TORVANE_GL_DISABLE", "1");
        form_ = std::make_unique<TForm1>(*platform_);
        // The unsaved-changes question is answered here, never by a box.
        form_->Files().SetAskSave([this](const QString& name) {
            saveQuestions_.push_back(name);
            return saveAnswer_;
        });
        form_->show();
        form_->Timer_CreateDisplayerTimer();
        qunsetenv("TORVANE_GL_DISABLE");
        messages_.clear();
        QApplication::processEvents();
    }
    void TearDown() override {
        form_.reset();
        TPlatform::Set(nullptr);
        platform_.reset();
    }

    TScene3D& Scene() { return *form_->Scene(); }
    TViewport3D& Viewport() { return *form_->GetActiveViewport3D(); }

    // A box on a plane: quick to render.
    void AddBoxOnPlane() {
        Scene().PushBackObject3D(new TGeomPlane(200, 120));
        Scene().PushBackObject3D(new TGeomBox(40, 40, 40, 40, 40));
        form_->SceneChanged();
    }

    // Clicks Render and waits for the render thread to end; the progress
    // values the bar received, in order.
    std::vector<int> RenderAndWait() {
        std::vector<int> progress;
        QObject::connect(&form_->RenderWindow(), &TRenderWindow::progressChanged, form_.get(),
                         [&](int p) { progress.push_back(p); });
        QSignalSpy ended(form_.get(), &TForm1::renderEnded);
        QTest::mouseClick(form_->RenderButton(), Qt::LeftButton);
        EXPECT_TRUE(ended.count() > 0 || ended.wait(60000));
        QObject::disconnect(&form_->RenderWindow(), &TRenderWindow::progressChanged, form_.get(),
                            nullptr);
        return progress;
    }

    // The manager's display bitmap as an image.
    QImage DisplayImage() {
        QImage image;
        form_->RenderManager().Draw(
            [&](const TDisplayBitmap& b) { image = DisplayBitmapImage(b).copy(); });
        return image;
    }

    std::unique_ptr<TPlatformQt> platform_;
    std::vector<QString> messages_;
    // The unsaved-changes questions asked (the scene's name) and the answer.
    std::vector<QString> saveQuestions_;
    TSaveAnswer saveAnswer_ = TSaveAnswer::Discard;
    std::unique_ptr<TForm1> form_;
};

} // namespace torvane::ui::test

#endif

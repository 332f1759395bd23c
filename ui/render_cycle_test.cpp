// The render cycle in real widgets: Render fills the progress bar to 1000
// and the render window shows the image; Escape (from any window of the
// application) and the cancel button stop it and the final image is
// shown; a request while the last render is still ending says "In
// Proccess"; closing the window while rendering waits for the render.
// Saving writes a correct RFB, a PNG and an EXR that read back.
#include <cstring>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <QFile>
#include <QProgressBar>
#include <QSlider>
#include <QTemporaryDir>

#include "texts/ui_texts.h"
#include "ui/main_window_testutil.h"
#include "ui/render_save.h"

namespace torvane::ui::test {
namespace {

namespace tx = torvane::texts::ui;

// Settings that keep a render busy for many seconds, so it is surely still
// running when the test stops it.
void MakeRenderSlow(TForm1& form) {
    form.SuperSamplingBar()->setValue(5);
    form.SkyLightQualityBar()->setValue(256);
}

TEST_F(MainWindowTest, RenderFillsTheProgressBarAndShowsTheImage) {
    AddBoxOnPlane();
    const std::vector<int> progress = RenderAndWait();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1000);
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
    EXPECT_EQ(form_->RenderManager().GetLastRenderResult(), TRenderResult::Finished);
    // Idle again: Render shown, cancel and progress hidden.
    EXPECT_TRUE(form_->RenderButton()->isVisible());
    EXPECT_FALSE(form_->CancelButton()->isVisible());
    EXPECT_FALSE(form_->ProgressBar()->isVisible());
    // The render window shows the manager's final image, 1024 x 512.
    const QImage shown = form_->RenderWindow().Image();
    ASSERT_EQ(shown.size(), QSize(1024, 512));
    EXPECT_EQ(shown, DisplayImage());
    EXPECT_TRUE(form_->RenderWindow().isVisible());
    // The sky (top corner) and the box (centre) differ.
    EXPECT_NE(shown.pixel(2, 2), shown.pixel(512, 300));
    // Without geometry nothing starts.
    AddBoxOnPlane();
    Scene()._SetSelectedIndex(0);
    while (Scene().GetNumObject3Ds() > 0) {
        Scene()._SetSelectedIndex(0);
        Scene()._DeleteSelection();
    }
    QTest::mouseClick(form_->RenderButton(), Qt::LeftButton);
    EXPECT_FALSE(form_->RenderManager().IsRendering());
    EXPECT_TRUE(form_->RenderButton()->isVisible());
}

// Escape pressed in another window of the application still cancels (the
// platform's Escape state, not the main window's shortcut); the render
// window then shows the final image, not a partial one.
TEST_F(MainWindowTest, EscapeCancelsAndTheFinalImageIsShown) {
    AddBoxOnPlane();
    MakeRenderSlow(*form_);
    QSignalSpy ended(form_.get(), &TForm1::renderEnded);
    QTest::mouseClick(form_->RenderButton(), Qt::LeftButton);
    ASSERT_TRUE(form_->RenderManager().IsRendering());
    EXPECT_TRUE(form_->CancelButton()->isVisible());
    QWidget other;
    other.show();
    QTest::keyPress(&other, Qt::Key_Escape);
    ASSERT_TRUE(ended.wait(60000));
    QTest::keyRelease(&other, Qt::Key_Escape);
    EXPECT_EQ(form_->RenderManager().GetLastRenderResult(), TRenderResult::Cancelled);
    EXPECT_EQ(form_->RenderWindow().Image(), DisplayImage());
    EXPECT_TRUE(form_->RenderButton()->isVisible());
    EXPECT_FALSE(form_->CancelButton()->isVisible());
}

// The cancel button stops the render; a new request while the cancelled
// render thread still ends is refused with "In Proccess".
TEST_F(MainWindowTest, CancelButtonAndARequestWhileTheRenderEnds) {
    AddBoxOnPlane();
    MakeRenderSlow(*form_);
    QTest::mouseClick(form_->RenderButton(), Qt::LeftButton);
    ASSERT_TRUE(form_->RenderManager().IsRendering());
    // Holding the display lock keeps the cancelled render thread from
    // finishing its last update, so it is surely still ending.
    form_->RenderManager().Draw([&](const TDisplayBitmap&) {
        QTest::mouseClick(form_->CancelButton(), Qt::LeftButton);
        EXPECT_TRUE(form_->RenderButton()->isVisible());
        EXPECT_FALSE(form_->ProgressBar()->isVisible());
        QTest::mouseClick(form_->RenderButton(), Qt::LeftButton);
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], QStringLiteral("In Proccess"));
    QSignalSpy ended(form_.get(), &TForm1::renderEnded);
    EXPECT_TRUE(!form_->RenderWindow().IsPolling() || ended.wait(60000));
    EXPECT_EQ(form_->RenderManager().GetLastRenderResult(), TRenderResult::Cancelled);
}

// Closing the window while a render runs cancels it and waits for its
// thread before anything is destroyed.
TEST_F(MainWindowTest, ClosingWhileRenderingWaitsForTheRender) {
    AddBoxOnPlane();
    MakeRenderSlow(*form_);
    QTest::mouseClick(form_->RenderButton(), Qt::LeftButton);
    ASSERT_TRUE(form_->RenderManager().IsRendering());
    EXPECT_TRUE(form_->close());
    EXPECT_FALSE(form_->RenderManager().IsRendering());
    EXPECT_EQ(form_->RenderManager().GetLastRenderResult(), TRenderResult::Cancelled);
    // Destroying it while rendering is just as safe.
    form_->show();
    QTest::mouseClick(form_->RenderButton(), Qt::LeftButton);
    ASSERT_TRUE(form_->RenderManager().IsRendering());
    form_.reset();
}

TEST_F(MainWindowTest, SavingBeforeAnyRenderShowsTheDimensions) {
    QTemporaryDir dir;
    const QStringList filters = UI_RenderSaveFilters();
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ(filters[0], QStringLiteral("Raw Float Bitmap (*.RFB)"));
    for (const QString& filter : filters) {
        messages_.clear();
        const QString path = dir.filePath(QStringLiteral("empty"));
        EXPECT_NE(form_->SaveRenderTo(path, filter), 0);
        ASSERT_EQ(messages_.size(), 1u) << filter.toStdString();
        EXPECT_EQ(messages_[0], QString::fromUtf8("تصویر هنوز بروزرسانی نشده است. ابعاد:\n0 x 0"));
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(MainWindowTest, SavingWritesRfbPngAndExr) {
    AddBoxOnPlane();
    RenderAndWait();
    TRenderManager& manager = form_->RenderManager();
    ASSERT_EQ(manager.GetRenderBuffer_Width(), 1024u);
    std::vector<_ZK_VEC4D_F32> top(1024), row300(1024);
    manager.GetRenderBuffer_LinePixels(top.data(), 0, 0, 0);
    manager.GetRenderBuffer_LinePixels(row300.data(), 300, 0, 0);
    QTemporaryDir dir;
    const QStringList filters = UI_RenderSaveFilters();

    // RFB: the name exactly as chosen, 8 + 16 W H bytes, W and H first.
    const QString rfb = dir.filePath(QStringLiteral("render"));
    ASSERT_EQ(form_->SaveRenderTo(rfb, filters[0]), 0);
    QFile rf(rfb);
    ASSERT_TRUE(rf.open(QIODevice::ReadOnly));
    const QByteArray bytes = rf.readAll();
    ASSERT_EQ(bytes.size(), 8388616);
    EXPECT_EQ(bytes.left(8), QByteArray("\x00\x04\x00\x00\x00\x02\x00\x00", 8));
    _ZK_VEC4D_F32 first;
    std::memcpy(&first, bytes.constData() + 8, sizeof first);
    EXPECT_EQ(first.x, top[0].x);
    EXPECT_EQ(first.w, top[0].w);

    // PNG: the display image.
    const QString png = dir.filePath(QStringLiteral("render.png"));
    ASSERT_EQ(form_->SaveRenderTo(png, filters[1]), 0);
    const QImage read(png);
    ASSERT_EQ(read.size(), QSize(1024, 512));
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), DisplayImage());

    // EXR: the linear float buffer, channel by channel.
    const QString exr = dir.filePath(QStringLiteral("render.exr"));
    ASSERT_EQ(form_->SaveRenderTo(exr, filters[2]), 0);
    Imf::InputFile in(exr.toStdString().c_str());
    const Imath::Box2i window = in.header().dataWindow();
    ASSERT_EQ(window.max.x - window.min.x + 1, 1024);
    ASSERT_EQ(window.max.y - window.min.y + 1, 512);
    for (const char* name : {"R", "G", "B", "A"})
        EXPECT_EQ(in.header().channels().findChannel(name)->type, Imf::FLOAT) << name;
    std::vector<_ZK_VEC4D_F32> pixels(1024 * 512);
    Imf::FrameBuffer frame;
    char* base = reinterpret_cast<char*>(pixels.data());
    const char* names[4] = {"R", "G", "B", "A"};
    for (int c = 0; c < 4; ++c)
        frame.insert(names[c], Imf::Slice(Imf::FLOAT, base + c * sizeof(float),
                                          sizeof(_ZK_VEC4D_F32), sizeof(_ZK_VEC4D_F32) * 1024));
    in.setFrameBuffer(frame);
    in.readPixels(window.min.y, window.max.y);
    for (int x : {0, 511, 1023}) {
        EXPECT_EQ(pixels[x].x, top[x].x);
        EXPECT_EQ(pixels[300 * 1024 + x].y, row300[x].y);
        EXPECT_EQ(pixels[300 * 1024 + x].z, row300[x].z);
        EXPECT_EQ(pixels[300 * 1024 + x].w, row300[x].w);
    }

    // A folder that does not exist: the message names the file; no file.
    messages_.clear();
    for (const QString& filter : filters) {
        const QString path = dir.filePath(QStringLiteral("missing/out"));
        EXPECT_NE(form_->SaveRenderTo(path, filter), 0);
        ASSERT_FALSE(messages_.empty());
        EXPECT_TRUE(messages_.back().endsWith(path)) << messages_.back().toStdString();
        EXPECT_TRUE(messages_.back().startsWith(QString::fromUtf8(tx::kSaveFailed)));
    }
}

} // namespace
} // namespace torvane::ui::test

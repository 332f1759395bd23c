// The Qt platform: the Escape state, the window registry, the display
// bitmap's image (messages from other threads: threading/).
#include "platform/qt/platform_qt.h"

#include <atomic>
#include <thread>
#include <vector>

#include <dlfcn.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/display_bitmap.h"
#include "platform/qt/display_bitmap_image.h"
#include "platform/qt/escape_key_x11.h"
#include "platform/qt/present_widget.h"
#include "platform/qt/qt_testutil.h"

namespace torvane::platform_qt::test {
namespace {

class PlatformQt : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        platform_ = std::make_unique<TPlatformQt>();
        platform_->SetMessagePresenter(
            [this](const QString& text, const QString&, TMessageKind) { shown_.push_back(text); });
    }
    std::unique_ptr<TPlatformQt> platform_;
    std::vector<QString> shown_; // user-interface thread only
};

// Escape from the application's own key events; auto-repeat release/press
// pairs while the key is held do not flicker the state.
TEST_F(PlatformQt, EscapeFollowsTheApplicationsKeyEvents) {
    QWidget window;
    window.show();
    EXPECT_FALSE(platform_->Key_IsEscapeDown());
    QTest::keyPress(&window, Qt::Key_Escape);
    EXPECT_TRUE(platform_->Key_IsEscapeDown());
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&window, &repeatRelease);
    EXPECT_TRUE(platform_->Key_IsEscapeDown());
    QTest::keyRelease(&window, Qt::Key_Escape);
    EXPECT_FALSE(platform_->Key_IsEscapeDown());
    QTest::keyPress(&window, Qt::Key_A);
    EXPECT_FALSE(platform_->Key_IsEscapeDown());
    QTest::keyRelease(&window, Qt::Key_A);
    // A press that a shortcut takes is seen as its ShortcutOverride.
    QKeyEvent overrideEvent(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &overrideEvent);
    EXPECT_TRUE(platform_->Key_IsEscapeDown());
    QTest::keyRelease(&window, Qt::Key_Escape);
    EXPECT_FALSE(platform_->Key_IsEscapeDown());
}

// Workers read the state while the user-interface thread changes it.
TEST_F(PlatformQt, EscapeIsReadByWorkersWithoutTheWindowSystem) {
    QWidget window;
    window.show();
    std::atomic<bool> stop{false}, seen{false};
    std::thread worker([&] {
        while (!stop.load())
            if (platform_->Key_IsEscapeDown()) seen = true;
    });
    QTest::keyPress(&window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.load(); }, 5000));
    QTest::keyRelease(&window, Qt::Key_Escape);
    stop = true;
    worker.join();
}

// The X server's key map: Escape pressed through the XTEST extension (as
// if on a keyboard, with no window of this program focused) is seen by the
// reader, and by the platform's service timer on X11. The X libraries are
// opened at run time, so the test needs no X headers.
class XTestKeyboard {
public:
    XTestKeyboard() {
        x11_ = dlopen("libX11.so.6", RTLD_NOW);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (x11_ == nullptr || xtst_ == nullptr) return;
        open_ = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
        close_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"));
        sync_ = reinterpret_cast<int (*)(void*, int)>(dlsym(x11_, "XSync"));
        keycode_ = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(
            dlsym(x11_, "XKeysymToKeycode"));
        fake_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
            dlsym(xtst_, "XTestFakeKeyEvent"));
        if (open_ && close_ && sync_ && keycode_ && fake_) display_ = open_(nullptr);
    }
    ~XTestKeyboard() {
        if (display_ != nullptr) close_(display_);
        if (xtst_ != nullptr) dlclose(xtst_);
        if (x11_ != nullptr) dlclose(x11_);
    }
    bool Usable() const { return display_ != nullptr; }
    void Escape(bool down) {
        constexpr unsigned long kEscapeKeysym = 0xff1b;
        fake_(display_, keycode_(display_, kEscapeKeysym), down ? 1 : 0, 0);
        sync_(display_, 0);
    }

private:
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    void* display_ = nullptr;
    void* (*open_)(const char*) = nullptr;
    int (*close_)(void*) = nullptr;
    int (*sync_)(void*, int) = nullptr;
    unsigned char (*keycode_)(void*, unsigned long) = nullptr;
    int (*fake_)(void*, unsigned, int, unsigned long) = nullptr;
};

TEST_F(PlatformQt, EscapeFromTheX11KeyMap) {
    XTestKeyboard keyboard;
    if (!keyboard.Usable()) GTEST_SKIP() << "needs an X server with XTEST and libXtst";
    std::unique_ptr<TEscapeKeyX11> reader = TEscapeKeyX11::Open();
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->IsDown());
    keyboard.Escape(true);
    EXPECT_TRUE(reader->IsDown());
    if (platform_->PollsX11KeyMap()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return platform_->Key_IsEscapeDown(); }, 2000));
    }
    keyboard.Escape(false);
    EXPECT_FALSE(reader->IsDown());
    if (platform_->PollsX11KeyMap()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !platform_->Key_IsEscapeDown(); }, 2000));
    }
    EXPECT_EQ(platform_->PollsX11KeyMap(), QGuiApplication::platformName() == QLatin1String("xcb"));
}

// Frames reach the widget by handle; a stale handle finds nothing; repaint
// requests may come from any thread.
TEST_F(PlatformQt, WindowsAreNamedByHandles) {
    HPLATFORM_WINDOW handle;
    {
        TPresentWidget widget(*platform_);
        widget.resize(8, 6);
        handle = widget.Handle();
        EXPECT_EQ(platform_->WindowOf(handle), &widget);
        // A 3 x 2 frame with a stride wider than its rows.
        const uint32_t pixels[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xDEAD,
                                   0x00102030, 0x00405060, 0x00708090, 0xBEEF};
        platform_->Window_Present(handle, pixels, 3, 2, 16);
        ASSERT_EQ(widget.Frame().size(), QSize(3, 2));
        EXPECT_EQ(widget.Frame().pixel(0, 0), 0xFFFF0000u);
        EXPECT_EQ(widget.Frame().pixel(2, 0), 0xFF0000FFu);
        EXPECT_EQ(widget.Frame().pixel(1, 1), 0xFF405060u);
        std::thread other([&] { platform_->Window_Update(handle); });
        other.join();
        QTest::qWait(3 * TPlatformQt::kServiceIntervalMs);
        // The frame shows at the top-left, black elsewhere.
        const QImage shot = widget.grab().toImage();
        EXPECT_EQ(shot.pixel(0, 0), 0xFFFF0000u);
        EXPECT_EQ(shot.pixel(7, 5), 0xFF000000u);
    }
    EXPECT_EQ(platform_->WindowOf(handle), nullptr);
    const uint32_t one = 0;
    platform_->Window_Present(handle, &one, 1, 1, 4); // ignored
    platform_->Window_Update(handle);
    QTest::qWait(2 * TPlatformQt::kServiceIntervalMs);
}

// The display bitmap's zero fourth byte never shows as transparency.
TEST(DisplayBitmapImage, ZeroFourthByteIsOpaque) {
    TestApp();
    TDisplayBitmap bitmap;
    EXPECT_TRUE(DisplayBitmapImage(bitmap).isNull());
    ASSERT_TRUE(bitmap.SetSize(3, 2));
    bitmap.Row(0)[0] = 0x00C08040;
    bitmap.Row(1)[2] = 0x00010203;
    TDisplayBitmapLock lock(bitmap);
    const QImage image = DisplayBitmapImage(bitmap).copy();
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0xC0, 0x80, 0x40));
    EXPECT_EQ(image.pixelColor(2, 1).alpha(), 255);
    EXPECT_EQ(image.pixelColor(2, 1), QColor(1, 2, 3));
}

} // namespace
} // namespace torvane::platform_qt::test

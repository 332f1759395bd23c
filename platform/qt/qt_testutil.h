// The QApplication that widget tests run in: created on first use with the
// platform the environment names (QT_QPA_PLATFORM: offscreen, or xcb under
// Xvfb), or always offscreen when asked (threading tests: the X11
// platform's reader thread would give ThreadSanitizer false reports). Kept
// for the life of the test binary.
#ifndef TORVANE_PLATFORM_QT_QT_TESTUTIL_H
#define TORVANE_PLATFORM_QT_QT_TESTUTIL_H

#include <QApplication>

namespace torvane::platform_qt::test {

inline QApplication& TestApp(bool offscreen = false) {
    if (offscreen && QCoreApplication::instance() == nullptr)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "torvane-tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: widgets of finished tests may still be queued for
    // deletion when the binary exits.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace torvane::platform_qt::test

#endif

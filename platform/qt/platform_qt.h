// TPlatformQt: the platform services of the desktop application.
//
// - Message boxes: shown on the user-interface thread. A call from another
//   thread is queued and waits until the box has been dismissed; the
//   user-interface thread serves the queue from a short timer and from
//   WaitServing, which the main window uses while it waits for a render
//   thread to end (so a render thread that raises a message while the
//   window closes cannot deadlock against the join).
// - Escape: Key_IsEscapeDown reads two atomic flags and never calls into the
//   window system. One is fed by an application-wide event filter (key
//   press and release of Escape in any window of the application); on X11
//   the other is fed by the same timer polling the X server's key map, so
//   Escape also counts while another program has the focus. Under Wayland
//   (or offscreen) only the application's own key events count.
// - Windows: TPresentWidget windows register here and are named by an
//   HPLATFORM_WINDOW handle (a number, never reused, so a stale handle
//   finds nothing). Window_Present copies a frame into the window;
//   Window_Update asks it to repaint (from any thread).
//
// Construct on the user-interface thread after the QApplication, install
// with TPlatform::Set before any other thread starts, and destroy after
// every other thread that may call it has ended (the destructor releases
// callers that still wait, and later calls from other threads only write
// their text to standard error).
#ifndef TORVANE_PLATFORM_QT_PLATFORM_QT_H
#define TORVANE_PLATFORM_QT_PLATFORM_QT_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "platform/platform.h"

class TEscapeKeyX11;
class TPresentWidget;

class TPlatformQt final : public QObject, public TPlatform {
    Q_OBJECT
public:
    // How a message is shown; the default is a modal QMessageBox over the
    // active window. Called on the user-interface thread only.
    using TMessagePresenter =
        std::function<void(const QString& text, const QString& caption, TMessageKind kind)>;

    // Interval of the service timer (queued messages and repaints, the X11
    // key map), in milliseconds.
    static constexpr int kServiceIntervalMs = 20;

    TPlatformQt();
    ~TPlatformQt() override;
    TPlatformQt(const TPlatformQt&) = delete;
    TPlatformQt& operator=(const TPlatformQt&) = delete;

    // Thread-safe. On the user-interface thread the box is shown at once;
    // from another thread the call waits until it has been shown and
    // dismissed.
    void Message_Show(const std::string& text, const std::string& caption = std::string(),
                      TMessageKind kind = TMessageKind::Info) override;
    // Thread-safe, cheap: two atomic reads.
    bool Key_IsEscapeDown() override;
    // User-interface thread only; an unknown handle is ignored.
    void Window_Present(HPLATFORM_WINDOW window, const uint32_t* pixels, int32_t width,
                        int32_t height, int32_t stride) override;
    // Thread-safe; an unknown handle is ignored.
    void Window_Update(HPLATFORM_WINDOW window) override;

    // ---- Windows (user-interface thread) ----
    // Called by TPresentWidget.
    HPLATFORM_WINDOW RegisterWindow(TPresentWidget* widget);
    void UnregisterWindow(HPLATFORM_WINDOW window);
    // The widget of a handle, or null.
    TPresentWidget* WindowOf(HPLATFORM_WINDOW window) const;

    // ---- Messages (user-interface thread) ----
    // Serves queued messages and runs the event loop (without user input)
    // until done() returns true. done is polled at least every few
    // milliseconds.
    void WaitServing(const std::function<bool()>& done);
    // Shows the messages other threads have queued; returns how many.
    int ServeMessages();
    // Replaces how messages are shown (tests); null restores the default.
    void SetMessagePresenter(TMessagePresenter presenter);
    // How many callers on other threads wait for their message. Thread-safe.
    int PendingMessages() const;

    // ---- Escape ----
    // True while the X server's key map is being polled.
    bool PollsX11KeyMap() const { return x11Escape_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TMessageRequest {
        std::string Text;
        std::string Caption;
        TMessageKind Kind;
        bool Done = false;
    };

    void Service();
    void Present(const std::string& text, const std::string& caption, TMessageKind kind);
    bool OnUiThread() const { return std::this_thread::get_id() == uiThread_; }

    const std::thread::id uiThread_;
    TMessagePresenter presenter_;

    // Messages from other threads, and windows to repaint.
    mutable std::mutex mutex_;
    std::condition_variable answered_; // a request was served
    std::condition_variable queued_;   // a request was queued
    std::deque<TMessageRequest*> pending_;
    std::set<uintptr_t> updates_;
    bool closing_ = false;
    int waiting_ = 0;      // callers inside Message_Show's wait
    bool serving_ = false; // user-interface thread: a message box is open

    std::atomic<bool> escapeByEvents_{false};
    std::atomic<bool> escapeByKeyMap_{false};
    std::unique_ptr<TEscapeKeyX11> x11Escape_;

    uintptr_t nextWindow_ = 1;
    std::map<uintptr_t, QPointer<TPresentWidget>> windows_;

    QTimer serviceTimer_;
};

#endif

// TPlatformQt: message boxes on the user-interface thread, the Escape state,
// the window registry.
#include "platform/qt/platform_qt.h"

#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>

#include "platform/qt/escape_key_x11.h"
#include "platform/qt/present_widget.h"

namespace {

void DefaultPresenter(const QString& text, const QString& caption, TMessageKind kind) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption);
    box.setText(text);
    switch (kind) {
    case TMessageKind::Info: box.setIcon(QMessageBox::Information); break;
    case TMessageKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case TMessageKind::Error: box.setIcon(QMessageBox::Critical); break;
    }
    // Runs a nested event loop until the box is dismissed, so timers, Service among them, keep
    // firing meanwhile.
    box.exec();
}

uintptr_t IdOf(HPLATFORM_WINDOW window) {
    return reinterpret_cast<uintptr_t>(window);
}

} // namespace

// The constructing thread becomes the user-interface thread that OnUiThread compares against.
TPlatformQt::TPlatformQt() : uiThread_(std::this_thread::get_id()), presenter_(DefaultPresenter) {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(this);
    // "xcb" is Qt's X11 backend. Open may still return null; then key events alone decide the
    // Escape state.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) x11Escape_ = TEscapeKeyX11::Open();
    serviceTimer_.setInterval(kServiceIntervalMs);
    connect(&serviceTimer_, &QTimer::timeout, this, &TPlatformQt::Service);
    serviceTimer_.start();
}

TPlatformQt::~TPlatformQt() {
    serviceTimer_.stop();
    std::unique_lock<std::mutex> lock(mutex_);
    // Set under the lock, so a later call from another thread sees it and prints instead of
    // queueing.
    closing_ = true;
    // Callers still waiting get their answer now (their texts go to
    // standard error so they are not lost); the members they wait on must
    // outlive their wait.
    for (TMessageRequest* r : pending_) {
        std::fprintf(stderr, "%s\n", r->Text.c_str());
        r->Done = true;
    }
    pending_.clear();
    answered_.notify_all();
    // The wait releases mutex_, which the woken callers need to leave Message_Show. Each lowers
    // waiting_, and the last one lets the destructor go on.
    answered_.wait(lock, [&] { return waiting_ == 0; });
}

void TPlatformQt::Present(const std::string& text, const std::string& caption, TMessageKind kind) {
    presenter_(QString::fromStdString(text), QString::fromStdString(caption), kind);
}

void TPlatformQt::Message_Show(const std::string& text, const std::string& caption,
                               TMessageKind kind) {
    if (OnUiThread()) {
        Present(text, caption, kind);
        return;
    }
    // The request lives on this caller's stack and the queue holds just its address, so the call
    // must not return before Done is set.
    TMessageRequest request{text, caption, kind};
    std::unique_lock<std::mutex> lock(mutex_);
    if (closing_) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    pending_.push_back(&request);
    ++waiting_;
    // Ends the short sleep in WaitServing early, so the message is served without waiting out the
    // interval.
    queued_.notify_all();
    answered_.wait(lock, [&] { return request.Done; });
    --waiting_;
    // The destructor waits on this same condition for waiting_ to reach 0.
    if (closing_) answered_.notify_all();
}

int TPlatformQt::ServeMessages() {
    if (!OnUiThread()) return 0;
    int served = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    // One box at a time: a box's own event loop runs the service timer
    // again, which must not open a second box over the first.
    if (serving_) return 0;
    serving_ = true;
    while (!pending_.empty()) {
        TMessageRequest* request = pending_.front();
        // The lock must be off while the box is open: its event loop runs Service, which takes
        // mutex_ on this same thread, and other threads must be able to queue. The request stays
        // at the front meanwhile, so PendingMessages still counts it.
        lock.unlock();
        Present(request->Text, request->Caption, request->Kind);
        lock.lock();
        pending_.pop_front();
        // Once Done is set and the lock is released, the caller may return and the request is
        // gone, so it is not touched again.
        request->Done = true;
        answered_.notify_all();
        ++served;
    }
    serving_ = false;
    return served;
}

// Alternates between serving messages, running events and a sleep of at most 2 ms, so a thread
// that must show a message before it can end gets its answer while this one waits for it.
void TPlatformQt::WaitServing(const std::function<bool()>& done) {
    while (!done()) {
        ServeMessages();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::unique_lock<std::mutex> lock(mutex_);
        // Testing serving_ matters when this runs inside an open box: the queue is then not empty
        // but can't be served, and the loop would otherwise spin without sleeping.
        queued_.wait_for(lock, std::chrono::milliseconds(2),
                         [&] { return !pending_.empty() && !serving_; });
    }
    // Catches messages queued between the last pass and done() turning true.
    ServeMessages();
}

void TPlatformQt::SetMessagePresenter(TMessagePresenter presenter) {
    presenter_ = presenter ? std::move(presenter) : TMessagePresenter(DefaultPresenter);
}

int TPlatformQt::PendingMessages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(pending_.size());
}

bool TPlatformQt::Key_IsEscapeDown() {
    return escapeByEvents_.load(std::memory_order_relaxed) ||
           escapeByKeyMap_.load(std::memory_order_relaxed);
}

// Watches the application's events without consuming them. One press may pass here more than once,
// first as ShortcutOverride and then as KeyPress; storing a state instead of counting makes the
// repeats harmless.
bool TPlatformQt::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    // A press that a shortcut takes arrives only as ShortcutOverride.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat comes as release/press pairs while the key is held.
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
            escapeByEvents_.store(event->type() != QEvent::KeyRelease, std::memory_order_relaxed);
        break;
    }
    case QEvent::ApplicationDeactivate:
        // The release will not reach us once another program has the focus.
        escapeByEvents_.store(false, std::memory_order_relaxed);
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void TPlatformQt::Service() {
    if (x11Escape_ != nullptr)
        escapeByKeyMap_.store(x11Escape_->IsDown(), std::memory_order_relaxed);
    std::set<uintptr_t> updates;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Takes the whole set in one step, so the repaint calls run without the lock. Being a set,
        // it merges repeats: five requests for one window between two ticks give one update.
        updates.swap(updates_);
    }
    for (uintptr_t id : updates) {
        auto it = windows_.find(id);
        // The QPointer turns null by itself if the widget was destroyed while still registered.
        if (it != windows_.end() && it->second) it->second->update();
    }
    // Comes last because a box can hold this call for as long as it is open. Nested ticks still
    // poll the key map and repaint, while their own ServeMessages returns 0.
    ServeMessages();
}

HPLATFORM_WINDOW TPlatformQt::RegisterWindow(TPresentWidget* widget) {
    // Numbers start at 1, so a null handle never names a window.
    const uintptr_t id = nextWindow_++;
    windows_[id] = widget;
    return reinterpret_cast<HPLATFORM_WINDOW>(id);
}

void TPlatformQt::UnregisterWindow(HPLATFORM_WINDOW window) {
    windows_.erase(IdOf(window));
}

TPresentWidget* TPlatformQt::WindowOf(HPLATFORM_WINDOW window) const {
    auto it = windows_.find(IdOf(window));
    return it == windows_.end() ? nullptr : it->second.data();
}

void TPlatformQt::Window_Present(HPLATFORM_WINDOW window, const uint32_t* pixels, int32_t width,
                                 int32_t height, int32_t stride) {
    // A frame offered from another thread is dropped, not queued; the pixels belong to the caller
    // and may change after the return.
    if (!OnUiThread()) return;
    if (TPresentWidget* widget = WindowOf(window))
        widget->PresentFrame(pixels, width, height, stride);
}

void TPlatformQt::Window_Update(HPLATFORM_WINDOW window) {
    if (OnUiThread()) {
        if (TPresentWidget* widget = WindowOf(window)) widget->update();
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // windows_ has no lock, so another thread leaves just the number here, and Service looks it up
    // on its next tick. A window unregistered by then is skipped.
    updates_.insert(IdOf(window));
}

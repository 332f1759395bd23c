// The services the engine and the displayers expect of the platform: modal
// message boxes, the Escape key state, presenting frames in windows, the
// processor count and sleeping.
//
// The engine reaches the platform only through TPlatform::Get(). The
// application installs the Qt implementation at start-up; tests, benchmarks
// and command-line tools use the headless one (the default).
#ifndef TORVANE_PLATFORM_PLATFORM_H
#define TORVANE_PLATFORM_PLATFORM_H

#include <cstdint>
#include <string>

// The kind of a message box: decides its icon and buttons.
enum class TMessageKind { Info, Warning, Error };

// Opaque name of a window (a viewport widget) handed to displayers.
typedef struct _PLATFORM_WINDOW* HPLATFORM_WINDOW;

class TPlatform {
public:
    virtual ~TPlatform() = default;

    // Shows a modal message box and returns when it is dismissed. Text and
    // caption are UTF-8; an empty caption uses the application's name.
    // Thread-safe: a call from another thread is handed to the thread that
    // owns the user interface and waits for it.
    virtual void Message_Show(const std::string& text, const std::string& caption = std::string(),
                              TMessageKind kind = TMessageKind::Info) = 0;

    // True while the Escape key is held down, whichever window has the focus.
    // Thread-safe and cheap (an atomic read): workers may call it per sample.
    virtual bool Key_IsEscapeDown() = 0;

    // Shows a finished frame in a window: width x height 32-bit pixels (blue,
    // green, red and an unused byte; row 0 at the top), stride bytes from one
    // row to the next. The pixels are copied before the call returns.
    // User-interface thread only. The headless platform shows nothing: the
    // caller's surface keeps the frame.
    virtual void Window_Present(HPLATFORM_WINDOW window, const uint32_t* pixels, int32_t width,
                                int32_t height, int32_t stride);

    // Asks for a window to be painted again soon (its paint handler then runs
    // on the user-interface thread). Thread-safe. Headless: nothing.
    virtual void Window_Update(HPLATFORM_WINDOW window);

    // The number of logical processors, at least 1. Thread-safe.
    virtual uint32_t System_GetProcessorCount();

    // Sleeps the calling thread. Thread-safe.
    virtual void System_Sleep(uint32_t milliseconds);

    // The platform in use; never null (the headless one until Set is called).
    static TPlatform& Get();
    // Installs a platform (null restores the headless one). The caller keeps
    // ownership. Call before any other thread uses the platform.
    static void Set(TPlatform* platform);
};

#endif

// TEscapeKeyX11: reads whether the Escape key is down from the X server's
// key map, whichever window (of any program) has the focus.
//
// The header names no Xlib type: Xlib's macros (None, Bool, Status) must
// never meet Qt or engine headers, so escape_key_x11.cpp is the only file
// that includes Xlib.
//
// User-interface thread only (it owns its own connection to the X server).
#ifndef TORVANE_PLATFORM_QT_ESCAPE_KEY_X11_H
#define TORVANE_PLATFORM_QT_ESCAPE_KEY_X11_H

#include <memory>

class TEscapeKeyX11 {
public:
    // A reader on a connection of its own to the display named by $DISPLAY;
    // null when there is no X server (Wayland, offscreen, no display).
    static std::unique_ptr<TEscapeKeyX11> Open();
    ~TEscapeKeyX11();
    TEscapeKeyX11(const TEscapeKeyX11&) = delete;
    TEscapeKeyX11& operator=(const TEscapeKeyX11&) = delete;

    // True while Escape is held down. One round trip to the X server.
    bool IsDown();

private:
    TEscapeKeyX11() = default;
    void* display_ = nullptr; // Display*
    int keycode_ = 0;         // the key code of XK_Escape, 0 when it has none
};

#endif

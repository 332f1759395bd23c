// The Escape key from the X server's key map (the only file with Xlib).
#include "platform/qt/escape_key_x11.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

std::unique_ptr<TEscapeKeyX11> TEscapeKeyX11::Open() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    std::unique_ptr<TEscapeKeyX11> reader(new TEscapeKeyX11());
    // Handed over at once, so the destructor closes the connection.
    reader->display_ = display;
    reader->keycode_ = XKeysymToKeycode(display, XK_Escape);
    return reader;
}

TEscapeKeyX11::~TEscapeKeyX11() {
    if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

bool TEscapeKeyX11::IsDown() {
    // The upper bound keeps the byte index below within the 32 bytes of the map.
    if (display_ == nullptr || keycode_ <= 0 || keycode_ > 255) return false;
    char keys[32] = {};
    XQueryKeymap(static_cast<Display*>(display_), keys);
    // One bit per key code: code 9 is byte 1 (9 >> 3), bit 1 (9 & 7).
    return (static_cast<unsigned char>(keys[keycode_ >> 3]) >> (keycode_ & 7)) & 1u;
}

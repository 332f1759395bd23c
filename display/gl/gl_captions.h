// The three caption menus of the hardware viewport: painted with QPainter
// through the shared caption drawing (display/viewport_captions.h) into a
// transparent picture at the framebuffer's resolution, kept as a texture
// while no text, colour, place or scale changes, and laid over the frame as
// one blended quad.
//
// Needs a QGuiApplication. Made, used and destroyed while the device's
// context is current; user-interface thread only.
#ifndef TORVANE_DISPLAY_GL_GL_CAPTIONS_H
#define TORVANE_DISPLAY_GL_GL_CAPTIONS_H

#include <array>
#include <cstdint>
#include <memory>

#include "display/gl/gl_device.h"
#include "display/gl/gl_draw2d.h"
#include "display/viewport_captions.h"

class TViewport3D;

namespace torvane::display_gl {

class TGLCaptions {
public:
    explicit TGLCaptions(TGLDevice& device);
    ~TGLCaptions();

    // Draws viewport's captions, driverName (UTF-8) in menu 2, at scale
    // framebuffer pixels per window pixel.
    void Draw(TGLDraw2D& draw, const TViewport3D& viewport, const char* driverName, float scale);
    // How many times the picture was painted so far.
    uint64_t Paints() const { return paints_; }

private:
    TGLDevice& device_;
    std::unique_ptr<TGLTexture> texture_;
    std::array<TViewportCaption, 3> captions_{};
    float scale_ = 0.0f;
    _ZK_LRECT area_{};
    bool valid_ = false;
    uint64_t paints_ = 0;
};

} // namespace torvane::display_gl

#endif

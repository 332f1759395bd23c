// Screen-space quads of the hardware viewport: the gradient background and
// client area, the client frame's bands, and textured quads (the captions).
// Coordinates are window pixels (origin at the top left, y down, as the
// viewport's window coordinates) with a depth from 0 (near) to 1 (far);
// colours are 0xAARRGGBB words.
//
// Coloured quads test depth (less or equal) and write it, or are drawn
// everywhere without testing or writing depth (TGLDepth2D::Ignore), without
// blending;
// textured quads ignore depth and blend their premultiplied colours over
// the frame. Quads are rasterized a pixel at a time, not per sample (their
// edges are meant to be sharp). Made, used and destroyed while the device's context is current;
// user-interface thread only.
#ifndef TORVANE_DISPLAY_GL_GL_DRAW2D_H
#define TORVANE_DISPLAY_GL_GL_DRAW2D_H

#include <cstdint>
#include <memory>
#include <string>

#include "display/gl/gl_device.h"
#include "foundation/zk_types.h"

// A coloured screen vertex: position in window pixels, depth, rhw (always
// 1) and colour.
struct _DX_DRAW2D_VERTCLR {
    float x, y, z, rhw;
    uint32_t Color;
};
static_assert(sizeof(_DX_DRAW2D_VERTCLR) == 20, "a coloured screen vertex is 20 bytes");
// A textured screen vertex: position, depth, rhw and texture coordinates.
struct _DX_DRAW2D_VERTTEX {
    float x, y, z, rhw, u, v;
};
// A coloured and textured screen vertex.
struct _DX_DRAW2D_VERTTEXCLR {
    float x, y, z, rhw;
    uint32_t Color;
    float u, v;
};

// Fill one vertex record; each returns v.
_DX_DRAW2D_VERTCLR* DXDraw2DVertClr_SetVal(_DX_DRAW2D_VERTCLR* v, float x, float y, float z,
                                           float rhw, uint32_t color);
_DX_DRAW2D_VERTTEX* DXDraw2DVertTex_SetVal(_DX_DRAW2D_VERTTEX* v, float x, float y, float z,
                                           float rhw, float tu, float tv);
_DX_DRAW2D_VERTTEXCLR* DXDraw2DVertTexClr_SetVal(_DX_DRAW2D_VERTTEXCLR* v, float x, float y,
                                                 float z, float rhw, uint32_t color, float tu,
                                                 float tv);

namespace torvane::display_gl {

// How a coloured quad meets the depth buffer.
enum class TGLDepth2D {
    TestAndWrite, // drawn where its depth is less or equal, which it writes
    Ignore,       // drawn everywhere, depth neither tested nor written
};

class TGLDraw2D {
public:
    // The two programs and the vertex stream; null with the compiler's
    // messages in error.
    static std::unique_ptr<TGLDraw2D> Create(TGLDevice& device, std::string* error);
    ~TGLDraw2D();

    // The framebuffer drawn into: fbWidth x fbHeight pixels, scale of them
    // to a window pixel (window pixel (x, y) lands at (x, y) * scale from
    // the top left).
    void SetTarget(float scale, int32_t fbWidth, int32_t fbHeight);
    // Four vertices as a fan of two triangles.
    void DrawFan(const _DX_DRAW2D_VERTCLR v[4], TGLDepth2D depth = TGLDepth2D::TestAndWrite);
    // Four vertices as a fan of two triangles textured with texture (unit 0).
    void DrawFan(const _DX_DRAW2D_VERTTEX v[4], const TGLTexture& texture);

private:
    explicit TGLDraw2D(TGLDevice& device);
    struct TImpl;
    TGLDevice& device_;
    std::unique_ptr<TImpl> impl_;
};

} // namespace torvane::display_gl

// A quad over rect at depth z: corners (Left, Top) c0, (Right, Top) c1,
// (Right, Bottom) c2, (Left, Bottom) c3.
void DXDraw2D_RectClr_L(
    torvane::display_gl::TGLDraw2D& draw, const _ZK_LRECT& rect, float z, uint32_t c0, uint32_t c1,
    uint32_t c2, uint32_t c3,
    torvane::display_gl::TGLDepth2D depth = torvane::display_gl::TGLDepth2D::TestAndWrite);
// The same for a rectangle of floats.
void DXDraw2D_RectClr_f(
    torvane::display_gl::TGLDraw2D& draw, float left, float top, float right, float bottom, float z,
    uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3,
    torvane::display_gl::TGLDepth2D depth = torvane::display_gl::TGLDepth2D::TestAndWrite);
// Four bands of width pixels inside rect in colour at depth 0: left (Left,
// Top, Left + width, Bottom), right (Right - width, Top, Right, Bottom), top
// (Left, Top, Right, Top + width), bottom (Left, Bottom - width, Right,
// Bottom).
void __dx_Draw_RectBorder(torvane::display_gl::TGLDraw2D& draw, const _ZK_LRECT& rect,
                          int32_t width, uint32_t colour);

#endif

// The render manager's display conversion: filtered linear pixels of a
// renderer turned into display words (gamma 1/2.2, blue-green-red-zero
// bytes) and into rows of the float render buffer, and the grey corner
// marks of a block about to be shaded.
//
// Everything here works on buffers the caller owns; the render manager takes
// the display lock around what touches the display bitmap. Thread-safe: the
// functions share no state.
#ifndef TORVANE_RENDER_RENDER_DISPLAY_H
#define TORVANE_RENDER_RENDER_DISPLAY_H

#include <cstdint>

#include "foundation/zk_types.h"
#include "platform/display_bitmap.h"
#include "render/render_interfaces.h"

// The display conversion of one channel: 0 for v <= 0 (and NaN), 255 for
// v >= 1, else the integer part of powf(v, 1/2.2) * 255.99 in single
// precision.
uint8_t __convert_ch_bygamma(float v);

namespace torvane::render {

// Rows converted together: a block's height, and the unit a full-image
// update is split into across threads.
inline constexpr int32_t kDisplayBandRows = 64;

// rect limited to the w x h image (an inverted rectangle becomes empty).
_ZK_LRECT ClampToImage(const _ZK_LRECT& rect, uint32_t w, uint32_t h);

// A filtered linear colour as the display shows it: gamma-converted red,
// green and blue packed R | G << 8 | B << 16, then reordered to the display
// word 0x00RRGGBB. Alpha is dropped by the reorder, so it is not converted.
uint32_t DisplayPixel(const _ZK_VEC4D_F32& c);

// Filters pixels x0 ... x1 - 1 of row y through the renderer into linear
// (null: not kept) and their display words into shown. A pixel the renderer
// cannot give is (0, 0, 0, 0).
void ConvertRow(const _I_RENDERER& renderer, int32_t y, int32_t x0, int32_t x1,
                _ZK_VEC4D_F32* linear, uint32_t* shown);

// Draws the eight 4-pixel grey lines at the corners of rect (image pixels,
// Right and Bottom exclusive) into bitmap, every point clamped into rect
// first, so that blocks narrower than 8 pixels keep their marks inside.
// Pixels outside the bitmap are skipped. Under the display lock.
void MarkBlock(TDisplayBitmap& bitmap, const _ZK_LRECT& rect);

} // namespace torvane::render

#endif

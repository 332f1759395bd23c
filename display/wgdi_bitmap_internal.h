// Internals of the drawing surface: the record behind a handle, its drawing
// context, and the pieces the displayer and the text code share.
#ifndef TORVANE_DISPLAY_WGDI_BITMAP_INTERNAL_H
#define TORVANE_DISPLAY_WGDI_BITMAP_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "display/raster_internal.h"
#include "display/wgdi_bitmap.h"

// The surface's key: tag 1, distance 32.
constexpr uint32_t WGDI_KEY_BITMAP = 0x00010020u;

namespace torvane::display {
struct TWgdiQt; // the Qt side of a drawing context (wgdi_text.cpp)
} // namespace torvane::display

// One surface. The handle is &Key.
struct _WGDI_BITMAP_RES {
    uint32_t Width;
    uint32_t Height;
    uint32_t** RowTable;   // Height row pointers into DibSection
    uint32_t* DibSection;  // Width x Height pixels, rows without padding
    _HWGDI_DC__* MemoryDC; // the drawing context
    uint32_t Key;          // WGDI_KEY_BITMAP
};
static_assert(offsetof(_WGDI_BITMAP_RES, Key) == (WGDI_KEY_BITMAP & 0xFFFFu),
              "the key sits at the distance the key names");

// A surface's drawing context: the selected pen, brush and font (copies), text
// state and the pen position.
struct _HWGDI_DC__ {
    _WGDI_BITMAP_RES* Owner;
    _WGDI_PEN Pen;
    _WGDI_BRUSH Brush;
    _WGDI_FONT Font;
    int32_t BkMode;
    uint32_t BkColor;
    uint32_t TextColor;
    _ZK_VEC2D_I32 PenPos;
    torvane::display::TRasterScratch Scratch;
    torvane::display::TWgdiQt* Qt; // created on first use of text or curves
};

// Fills a caller-provided record: allocates the pixels, row table and
// drawing context, sets every pixel to colour (COLORREF) and stores the key
// (the handle is then &record->Key). 0, -1 (null record), WGDI_E_SIZE or
// WGDI_E_NOMEM (nothing kept, the record zeroed).
int32_t WGDI_Bitmap__CreateInRes_BkClr(_WGDI_BITMAP_RES* record, uint32_t width, uint32_t height,
                                       uint32_t colour);
// The record of a handle: handle - 32. Null for an invalid handle.
_WGDI_BITMAP_RES* WGB__GetResource(const _HWGDI_BITMAP__* surface);

namespace torvane::display {

// The surface's pixels as a raster target (all rows).
TRasterTarget SurfaceTarget(const _WGDI_BITMAP_RES& res);
// The same limited to the top-left width x height (clipped to the surface).
TRasterTarget SurfaceTarget(const _WGDI_BITMAP_RES& res, int32_t width, int32_t height);

// Frees the Qt side of a drawing context (null allowed).
void WgdiQt_Destroy(TWgdiQt* qt);

} // namespace torvane::display

#endif

// The drawing surface: creation, drawing state, fills, lines, polygons and
// copies. Text, ellipses and arcs are in wgdi_text.cpp.
#include "display/wgdi_bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "display/raster_internal.h"
#include "display/wgdi_bitmap_internal.h"
#include "foundation/zk_handle.h"
#include "platform/platform.h"

using namespace torvane::display;

static_assert(WGDI_COORD_LIMIT == kCoordLimit, "the header names the rasteriser's limit");

namespace {

constexpr uint32_t kWhite = 0x00FFFFFFu;

// Turns a handle into its drawing state, or null for an invalid handle, so one null test in each
// function below covers both.
_HWGDI_DC__* DcOf(_HWGDI_BITMAP__* surface) {
    _WGDI_BITMAP_RES* res = WGB__GetResource(surface);
    return res != nullptr ? res->MemoryDC : nullptr;
}

bool PenDraws(const _WGDI_PEN& pen) {
    return pen.Style == WGDI_PS_SOLID;
}
// A width of 0 or less is drawn as 1, because the line rasteriser requires at least 1. The stored
// pen keeps the value it was given.
int32_t PenWidth(const _WGDI_PEN& pen) {
    return std::max(pen.Width, 1);
}
bool BrushFills(const _WGDI_BRUSH& brush) {
    return brush.Style == WGDI_BS_SOLID;
}

// Frees what the record owns but not the record itself. It also handles a half-built record: free
// accepts null and the DC is tested first. The Qt part goes before the DC that points to it, and
// the final memset clears Key, so a record kept in the caller's storage no longer counts as a
// surface.
void ReleaseInRes(_WGDI_BITMAP_RES* rec) {
    if (rec->MemoryDC != nullptr) {
        WgdiQt_Destroy(rec->MemoryDC->Qt);
        delete rec->MemoryDC;
    }
    std::free(rec->RowTable);
    std::free(rec->DibSection);
    std::memset(rec, 0, sizeof(*rec));
}

} // namespace

namespace torvane::display {

// The target only borrows the row table, so it must not be used after the surface is released.
TRasterTarget SurfaceTarget(const _WGDI_BITMAP_RES& res) {
    return {res.RowTable, int32_t(res.Width), int32_t(res.Height)};
}

// A smaller drawing area in the same top-left corner. Sizes are limited to the surface: on one 100
// pixels wide, a width of 150 becomes 100 and -5 becomes 0, so the target never claims pixels that
// do not exist.
TRasterTarget SurfaceTarget(const _WGDI_BITMAP_RES& res, int32_t width, int32_t height) {
    return {res.RowTable, std::clamp(width, 0, int32_t(res.Width)),
            std::clamp(height, 0, int32_t(res.Height))};
}

} // namespace torvane::display

_WGDI_BITMAP_RES* WGB__GetResource(const _HWGDI_BITMAP__* surface) {
    if (ZK_IsInvalidHandle_(surface, WGDI_KEY_BITMAP)) return nullptr;
    return static_cast<_WGDI_BITMAP_RES*>(ZK_GetResource_(surface));
}

const char* WGDI_Bitmap_StatusString(int32_t status) {
    switch (status) {
    case 0: return "WGDI_OK";
    case -1: return "WGDI_E_INVALID";
    case WGDI_E_SIZE: return "WGDI_E_SIZE";
    case WGDI_E_NOMEM: return "WGDI_E_NOMEM";
    case WGDI_E_OFFSET: return "WGDI_E_OFFSET";
    case WGDI_E_NO_TEXT: return "WGDI_E_NO_TEXT";
    case WGDI_E_STYLE: return "WGDI_E_STYLE";
    default: return "unknown";
    }
}

// Builds a surface in storage the caller provides. Earlier contents are overwritten, not released,
// so the record must not hold a live surface. On failure Key stays 0 and no memory is left
// allocated.
int32_t WGDI_Bitmap__CreateInRes_BkClr(_WGDI_BITMAP_RES* record, uint32_t width, uint32_t height,
                                       uint32_t colour) {
    if (record == nullptr) return -1;
    ZK_ZeroResource_(record, WGDI_KEY_BITMAP);
    record->Key = 0; // valid only once complete
    if (width == 0 || height == 0 || width > WGDI_MAX_SIDE || height > WGDI_MAX_SIDE)
        return WGDI_E_SIZE;
    // One side is widened first so that the product is formed in size_t and not in 32 bits.
    const size_t count = size_t(width) * height;
    record->DibSection = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
    record->RowTable = static_cast<uint32_t**>(std::malloc(height * sizeof(uint32_t*)));
    // This form of new returns null instead of throwing, so one test below covers all three
    // allocations. The braces leave Qt null, which matters because the clean-up reads it when
    // another allocation has failed.
    record->MemoryDC = new (std::nothrow) _HWGDI_DC__{};
    if (record->DibSection == nullptr || record->RowTable == nullptr ||
        record->MemoryDC == nullptr) {
        ReleaseInRes(record);
        return WGDI_E_NOMEM;
    }
    record->Width = width;
    record->Height = height;
    // Rows follow each other without padding: at width 100, row 3 starts at pixel 300.
    // WGDI_Bitmap_DrawOnWnd relies on this when it hands over the whole block with one stride.
    for (uint32_t r = 0; r < height; ++r)
        record->RowTable[r] = record->DibSection + size_t(r) * width;
    // The colour arrives as a COLORREF and is stored with red and blue swapped, so 0x000000FF is
    // written as 0x00FF0000.
    std::fill(record->DibSection, record->DibSection + count, PixelOfColorRef(colour));

    _HWGDI_DC__& dc = *record->MemoryDC;
    // The shape functions reach the pixels through this back pointer, so the record must stay at
    // its address once created; a copy's DC would still point to the first record.
    dc.Owner = record;
    dc.Pen = {WGDI_PS_SOLID, 1, 0};
    dc.Brush = {WGDI_BS_SOLID, kWhite};
    dc.Font = _WGDI_FONT{};
    dc.BkMode = WGDI_OPAQUE;
    dc.BkColor = kWhite;
    dc.TextColor = 0;
    dc.PenPos = {0, 0};
    dc.Qt = nullptr;
    record->Key = WGDI_KEY_BITMAP;
    return 0;
}

// Every failure comes back as null. A caller that needs to tell a bad size from lack of memory has
// to use WGDI_Bitmap__CreateInRes_BkClr, which returns the status.
_HWGDI_BITMAP__* WGDI_Bitmap_Create_BkClr(uint32_t width, uint32_t height, uint32_t colour) {
    _WGDI_BITMAP_RES* rec = new (std::nothrow) _WGDI_BITMAP_RES;
    if (rec == nullptr) return nullptr;
    if (WGDI_Bitmap__CreateInRes_BkClr(rec, width, height, colour) != 0) {
        // The failed call has already let go of its own allocations, so only the record is left to
        // delete.
        delete rec;
        return nullptr;
    }
    // The handle is the address of the Key field, not of the record, and WGB__GetResource turns it
    // back into the record.
    return reinterpret_cast<_HWGDI_BITMAP__*>(&rec->Key);
}

// Releasing null succeeds and does nothing. The record is deleted, so the handle must come from
// WGDI_Bitmap_Create_BkClr and not from a record set up in the caller's own storage.
int32_t WGDI_Bitmap_Release(_HWGDI_BITMAP__* surface) {
    if (surface == nullptr) return 0;
    _WGDI_BITMAP_RES* rec = WGB__GetResource(surface);
    if (rec == nullptr) return -1;
    ReleaseInRes(rec);
    delete rec;
    return 0;
}

// 0 means an invalid handle and cannot be a real width, since creation refuses empty sides.
uint32_t WGDI_Bitmap_GetWidth(const _HWGDI_BITMAP__* surface) {
    const _WGDI_BITMAP_RES* rec = WGB__GetResource(surface);
    return rec != nullptr ? rec->Width : 0;
}

uint32_t WGDI_Bitmap_GetHeight(const _HWGDI_BITMAP__* surface) {
    const _WGDI_BITMAP_RES* rec = WGB__GetResource(surface);
    return rec != nullptr ? rec->Height : 0;
}

// The DC belongs to the surface and is deleted with it, so callers must neither free it nor keep
// it longer.
_HWGDI_DC__* WGB_Bitmap_GetDC(_HWGDI_BITMAP__* surface) {
    return DcOf(surface);
}

// ---- Drawing state ----

int32_t WGDI_Bitmap_SetPen(_HWGDI_BITMAP__* surface, const _WGDI_PEN* pen) {
    _HWGDI_DC__* dc = DcOf(surface);
    if (dc == nullptr || pen == nullptr) return -1;
    // The style is checked before anything is stored, so a refused pen leaves the current one in
    // place.
    if (pen->Style != WGDI_PS_SOLID && pen->Style != WGDI_PS_NULL) return WGDI_E_STYLE;
    dc->Pen = *pen;
    return 0;
}

int32_t WGDI_Bitmap_SetBrush(_HWGDI_BITMAP__* surface, const _WGDI_BRUSH* brush) {
    _HWGDI_DC__* dc = DcOf(surface);
    if (dc == nullptr || brush == nullptr) return -1;
    if (brush->Style != WGDI_BS_SOLID && brush->Style != WGDI_BS_NULL) return WGDI_E_STYLE;
    dc->Brush = *brush;
    return 0;
}

int32_t WGDI_Bitmap_SetBkMode(_HWGDI_BITMAP__* surface, int32_t mode) {
    _HWGDI_DC__* dc = DcOf(surface);
    // Failure is 0 here, not -1 as in the pen and brush setters, because the result is otherwise
    // the previous mode.
    if (dc == nullptr || (mode != WGDI_TRANSPARENT && mode != WGDI_OPAQUE)) return 0;
    const int32_t previous = dc->BkMode;
    dc->BkMode = mode;
    return previous;
}

// Returns the previous colour so that a caller can put it back later.
uint32_t WGDI_Bitmap_SetBkColor(_HWGDI_BITMAP__* surface, uint32_t colour) {
    _HWGDI_DC__* dc = DcOf(surface);
    if (dc == nullptr) return WGDI_CLR_INVALID;
    const uint32_t previous = dc->BkColor;
    dc->BkColor = colour;
    return previous;
}

uint32_t WGDI_Bitmap_SetTextColor(_HWGDI_BITMAP__* surface, uint32_t colour) {
    _HWGDI_DC__* dc = DcOf(surface);
    if (dc == nullptr) return WGDI_CLR_INVALID;
    const uint32_t previous = dc->TextColor;
    dc->TextColor = colour;
    return previous;
}

// ---- Shapes ----

int32_t WGDI_Bitmap_Rectangle(_HWGDI_BITMAP__* surface, int32_t left, int32_t top, int32_t right,
                              int32_t bottom) {
    _HWGDI_DC__* dc = DcOf(surface);
    if (dc == nullptr) return -1;
    // The corners may come in any order: left 9 and right 2 are drawn as 2 to 9.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const TRasterTarget target = SurfaceTarget(*dc->Owner);
    // The interior is filled first so that the outline drawn next lies on top of it.
    if (BrushFills(dc->Brush))
        Raster_FillRect(target, WholeTarget(target), left, top, right, bottom,
                        PixelOfColorRef(dc->Brush.Color));
    if (PenDraws(dc->Pen) && left < right && top < bottom) {
        // Right and bottom are exclusive, while outline points are pixels, hence the - 1. For
        // columns 2 to 7 and rows 3 to 8 the corners are at columns 2 and 6 and rows 3 and 7. Each
        // line omits its last pixel, which the next line starts on.
        const _ZK_VEC2D_I32 corners[4] = {
            {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
        Raster_OutlinePolygon(target, WholeTarget(target), corners, 4, PenWidth(dc->Pen),
                              PixelOfColorRef(dc->Pen.Color));
        // A one-pixel rectangle has no line long enough to cover it.
        if (int64_t(right) - left == 1 && int64_t(bottom) - top == 1)
            Raster_FillRect(target, WholeTarget(target), left, top, right, bottom,
                            PixelOfColorRef(dc->Pen.Color));
    }
    return 0;
}

// Uses the brush passed in and leaves the surface's own brush alone. The edges are not put in
// order as in WGDI_Bitmap_Rectangle. A null brush succeeds without drawing; any other style but
// solid is an error.
int32_t WGDI_Bitmap_FillRect(_HWGDI_BITMAP__* surface, const _WGDI_BRUSH* brush,
                             const _ZK_LRECT* rect) {
    _HWGDI_DC__* dc = DcOf(surface);
    if (dc == nullptr || brush == nullptr || rect == nullptr) return -1;
    if (brush->Style == WGDI_BS_NULL) return 0;
    if (brush->Style != WGDI_BS_SOLID) return WGDI_E_STYLE;
    const TRasterTarget target = SurfaceTarget(*dc->Owner);
    Raster_FillRect(target, WholeTarget(target), rect->Left, rect->Top, rect->Right, rect->Bottom,
                    PixelOfColorRef(brush->Color));
    return 0;
}

int32_t WGDI_Bitmap_MoveTo(_HWGDI_BITMAP__* surface, int32_t x, int32_t y) {
    _HWGDI_DC__* dc = DcOf(surface);
    if (dc == nullptr) return -1;
    dc->PenPos = {x, y};
    return 0;
}

// Draws from the current position without the end pixel, so in a chain of lines the next one
// supplies it. From (1, 2) to (9, 2) a one-pixel pen covers columns 1 to 8, and the following line
// starts at 9.
int32_t WGDI_Bitmap_LineTo(_HWGDI_BITMAP__* surface, int32_t x, int32_t y) {
    _HWGDI_DC__* dc = DcOf(surface);
    if (dc == nullptr) return -1;
    if (PenDraws(dc->Pen)) {
        const TRasterTarget target = SurfaceTarget(*dc->Owner);
        Raster_Line(target, WholeTarget(target), dc->PenPos.x, dc->PenPos.y, x, y,
                    PenWidth(dc->Pen), PixelOfColorRef(dc->Pen.Color));
    }
    // The position moves even when the pen draws nothing, so switching to a null pen does not
    // break a chain.
    dc->PenPos = {x, y};
    return 0;
}

int32_t WGDI_Bitmap_Polygon(_HWGDI_BITMAP__* surface, const _ZK_VEC2D_I32* points, int32_t count) {
    _HWGDI_DC__* dc = DcOf(surface);
    if (dc == nullptr || points == nullptr) return -1;
    // This also stops negative counts before the casts to unsigned below, which would turn them
    // into huge ones.
    if (count < 3) return 0;
    const TRasterTarget target = SurfaceTarget(*dc->Owner);
    // The filler's scratch vectors may have to grow, and running out of memory becomes a status
    // here, with the outline not drawn. The scratch is kept in the DC for reuse, so two polygon
    // calls on one surface must not run at once.
    try {
        if (BrushFills(dc->Brush))
            Raster_FillPolygon(target, WholeTarget(target), points, uint32_t(count),
                               PixelOfColorRef(dc->Brush.Color), dc->Scratch);
    } catch (const std::bad_alloc&) {
        return WGDI_E_NOMEM;
    }
    if (PenDraws(dc->Pen))
        Raster_OutlinePolygon(target, WholeTarget(target), points, uint32_t(count),
                              PenWidth(dc->Pen), PixelOfColorRef(dc->Pen.Color));
    return 0;
}

// ---- Pixels and copies ----

uint32_t* WGDI_Bitmap_ScanLine(_HWGDI_BITMAP__* surface, uint32_t row) {
    // The pointer leads straight into the surface's memory and is valid until the surface is
    // released. Its row holds Width pixels.
    _WGDI_BITMAP_RES* rec = WGB__GetResource(surface);
    if (rec == nullptr || row >= rec->Height) return nullptr;
    return rec->RowTable[row];
}

uint32_t* WGDI_Bitmap_Pixels(_HWGDI_BITMAP__* surface, uint32_t x, uint32_t y) {
    _WGDI_BITMAP_RES* rec = WGB__GetResource(surface);
    if (rec == nullptr || x >= rec->Width || y >= rec->Height) return nullptr;
    return rec->RowTable[y] + x;
}

int32_t WGDI_Bitmap_DrawOnDC(_HWGDI_BITMAP__* surface, int32_t x, int32_t y, _HWGDI_DC__* dc) {
    const _WGDI_BITMAP_RES* src = WGB__GetResource(surface);
    // The destination is checked through its owner's Key, because a DC is a plain pointer and not
    // a handle that can be looked up.
    if (src == nullptr || dc == nullptr || dc->Owner == nullptr ||
        dc->Owner->Key != WGDI_KEY_BITMAP)
        return -1;
    const _WGDI_BITMAP_RES* dst = dc->Owner;
    // The overlap of the source placed at (x, y) with the destination.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    // The sums are made in 64 bits because x near the 32-bit maximum plus a width would overflow.
    // With x = -3, a source 10 wide and a destination 8 wide, the overlap is columns 0 to 7
    // exclusive, read from source column 3 onwards.
    const int64_t x1 = std::min<int64_t>(int64_t(x) + src->Width, dst->Width);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + src->Height, dst->Height);
    if (x0 >= x1 || y0 >= y1) return 0;
    const size_t bytes = size_t(x1 - x0) * sizeof(uint32_t);
    // Copying a surface onto itself: go against the shift so no row is
    // overwritten before it is read.
    const bool upwards = src == dst && y > 0;
    // Moving a 10-row surface down by 2 onto itself copies row 7 to 9 first, then 6 to 8, and so
    // on up to 0 to 2.
    for (int64_t k = 0; k < y1 - y0; ++k) {
        const int64_t r = upwards ? y1 - 1 - k : y0 + k;
        // With y = 0 on the same surface, source and destination share a row and can overlap,
        // which memmove allows and memcpy does not.
        std::memmove(dst->RowTable[r] + x0, src->RowTable[r - y] + (x0 - x), bytes);
    }
    return 0;
}

int32_t WGDI_Bitmap_DrawOnWnd(_HWGDI_BITMAP__* surface, int32_t x, int32_t y,
                              struct _PLATFORM_WINDOW* window) {
    const _WGDI_BITMAP_RES* rec = WGB__GetResource(surface);
    if (rec == nullptr || window == nullptr) return -1;
    // An offset is refused with its own status instead of being ignored, since the present call
    // below is given no position.
    if (x != 0 || y != 0) return WGDI_E_OFFSET;
    // The last argument is the stride in bytes, 4 per pixel, so a width of 100 gives 400.
    TPlatform::Get().Window_Present(window, rec->DibSection, int32_t(rec->Width),
                                    int32_t(rec->Height), int32_t(rec->Width * sizeof(uint32_t)));
    return 0;
}

/* The drawing surface of the software viewport: a 32-bit off-screen image with
 * its own drawing context (current pen, brush, font, text colours, pen
 * position), filled rectangles, lines, polygons, ellipses, arcs and text, and
 * a copy of the finished image to a window or onto another surface.
 *
 * Pixels are 32-bit words in blue-green-red order with an unused fourth byte
 * (the value 0xXXRRGGBB on this little-endian machine); row 0 is the top row
 * and rows follow one another without padding. Colours given to the surface
 * are COLORREFs, 0x00BBGGRR: the surface swaps red and blue and keeps the
 * other bits.
 *
 * Every primitive clips to the surface. Coordinates are limited to
 * +-WGDI_COORD_LIMIT before drawing; shapes reaching beyond that are drawn
 * with their far vertices pulled in. A filled shape covers the pixels whose
 * centres lie inside it (left and top edges inclusive, right and bottom
 * exclusive, even-odd rule); lines leave out their last pixel.
 *
 * Pens, brushes and fonts are small records copied into the surface when
 * selected: the caller's record stays the caller's and may be discarded.
 *
 * Status codes: 0 success; -1 invalid handle or null argument; the other
 * codes are WGDI_E_*.
 *
 * Threads: a surface is used by one thread at a time. Text, ellipses and arcs
 * are drawn with Qt and need a QGuiApplication (any platform plugin, the
 * offscreen one included); without one they return WGDI_E_NO_TEXT. */
#ifndef TORVANE_DISPLAY_WGDI_BITMAP_H
#define TORVANE_DISPLAY_WGDI_BITMAP_H

#include <stdint.h>
#include <uchar.h>

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The surface handle: the address of its record's key (0x00010020). */
typedef struct _HWGDI_BITMAP__ _HWGDI_BITMAP__;
/* A surface's drawing context (WGB_Bitmap_GetDC). */
typedef struct _HWGDI_DC__ _HWGDI_DC__;
/* A window of the platform (platform/platform.h names it HPLATFORM_WINDOW). */
struct _PLATFORM_WINDOW;

#define WGDI_E_SIZE (-2)    /* width or height 0, or above WGDI_MAX_SIDE */
#define WGDI_E_NOMEM (-3)   /* out of memory */
#define WGDI_E_OFFSET (-4)  /* a window copy at an offset other than (0, 0) */
#define WGDI_E_NO_TEXT (-5) /* no QGuiApplication: text and curves unavailable */
#define WGDI_E_STYLE (-6)   /* a pen or brush style that is not listed below */

/* The largest width and height of a surface (256 MB of pixels at most). */
#define WGDI_MAX_SIDE 8192u
/* Coordinates are clamped to +-WGDI_COORD_LIMIT before drawing. */
#define WGDI_COORD_LIMIT 0x10000000

/* Pens: solid lines of Width pixels (0 counts as 1), or no line at all. */
#define WGDI_PS_SOLID 0u
#define WGDI_PS_NULL 5u
typedef struct _WGDI_PEN {
    uint32_t Style; /* WGDI_PS_SOLID or WGDI_PS_NULL */
    int32_t Width;  /* line width in pixels */
    uint32_t Color; /* COLORREF */
} _WGDI_PEN;

/* Brushes: a solid colour, or no fill at all. */
#define WGDI_BS_SOLID 0u
#define WGDI_BS_NULL 1u
typedef struct _WGDI_BRUSH {
    uint32_t Style; /* WGDI_BS_SOLID or WGDI_BS_NULL */
    uint32_t Color; /* COLORREF */
} _WGDI_BRUSH;

/* Fonts. Height > 0: the character cell height in pixels; < 0: the character
 * height without internal leading; 0: a default size. Weight 100 ... 900
 * (400 normal, 700 bold; 0 normal). Quality WGDI_NONANTIALIASED_QUALITY draws
 * without antialiasing. FaceName is zero-terminated; a face that is not
 * installed falls back to a Persian face of the system and then to the
 * default font. CharSet, OutPrecision, ClipPrecision and PitchAndFamily are
 * kept but do not change the drawing. */
#define WGDI_NONANTIALIASED_QUALITY 3u
typedef struct _WGDI_FONT {
    int32_t Height;
    int32_t Weight;
    uint8_t Italic;
    uint8_t Underline;
    uint8_t StrikeOut;
    uint8_t CharSet;
    uint8_t OutPrecision;
    uint8_t ClipPrecision;
    uint8_t Quality;
    uint8_t PitchAndFamily;
    char16_t FaceName[32];
} _WGDI_FONT;

/* Background modes for text. */
#define WGDI_TRANSPARENT 1
#define WGDI_OPAQUE 2

/* Formats of WGDI_Bitmap_DrawTextExW (combine with |). */
#define WGDI_DT_TOP 0x0u
#define WGDI_DT_LEFT 0x0u
#define WGDI_DT_CENTER 0x1u
#define WGDI_DT_RIGHT 0x2u
#define WGDI_DT_VCENTER 0x4u
#define WGDI_DT_BOTTOM 0x8u
#define WGDI_DT_WORDBREAK 0x10u
#define WGDI_DT_SINGLELINE 0x20u
#define WGDI_DT_NOCLIP 0x100u
#define WGDI_DT_CALCRECT 0x400u
#define WGDI_DT_RTLREADING 0x20000u

/* Margins of WGDI_Bitmap_DrawTextExW; UiLengthDrawn receives the number of
 * characters drawn. */
typedef struct _WGDI_DRAWTEXTPARAMS {
    uint32_t CbSize;
    int32_t TabLength;
    int32_t LeftMargin;
    int32_t RightMargin;
    uint32_t UiLengthDrawn;
} _WGDI_DRAWTEXTPARAMS;

/* What the Set functions below answer on an invalid handle. */
#define WGDI_CLR_INVALID 0xFFFFFFFFu

/* The name of a status code ("WGDI_E_SIZE"), "unknown" otherwise. */
const char* WGDI_Bitmap_StatusString(int32_t status);

/* ---- Creation ---- */

/* A width x height surface with every pixel set to colour (COLORREF), a solid
 * black pen of width 1, a solid white brush, the default font, black text on
 * a white opaque background and the pen at (0, 0). Null for a size of 0 or
 * above WGDI_MAX_SIDE, or when memory runs out. */
_HWGDI_BITMAP__* WGDI_Bitmap_Create_BkClr(uint32_t width, uint32_t height, uint32_t colour);
/* Frees the surface (null is allowed): 0, or -1 for a handle of another kind. */
int32_t WGDI_Bitmap_Release(_HWGDI_BITMAP__* surface);
/* Width and height in pixels; 0 for an invalid handle. */
uint32_t WGDI_Bitmap_GetWidth(const _HWGDI_BITMAP__* surface);
uint32_t WGDI_Bitmap_GetHeight(const _HWGDI_BITMAP__* surface);
/* The surface's drawing context, or null for an invalid handle. */
_HWGDI_DC__* WGB_Bitmap_GetDC(_HWGDI_BITMAP__* surface);

/* ---- Drawing state ---- */

/* Select a copy of the record: 0, -1, or WGDI_E_STYLE for an unknown style
 * (the selection is then unchanged). */
int32_t WGDI_Bitmap_SetPen(_HWGDI_BITMAP__* surface, const _WGDI_PEN* pen);
int32_t WGDI_Bitmap_SetBrush(_HWGDI_BITMAP__* surface, const _WGDI_BRUSH* brush);
int32_t WGDI_Bitmap_SetFont(_HWGDI_BITMAP__* surface, const _WGDI_FONT* font);
/* Set the text background mode, background colour and text colour; each
 * returns the previous value (0 / WGDI_CLR_INVALID for an invalid handle or,
 * for the mode, a value other than the two above). */
int32_t WGDI_Bitmap_SetBkMode(_HWGDI_BITMAP__* surface, int32_t mode);
uint32_t WGDI_Bitmap_SetBkColor(_HWGDI_BITMAP__* surface, uint32_t colour);
uint32_t WGDI_Bitmap_SetTextColor(_HWGDI_BITMAP__* surface, uint32_t colour);

/* ---- Shapes (current pen and brush) ---- */

/* Fills [left, right) x [top, bottom) with the brush, then outlines it with
 * the pen. 0 or -1. */
int32_t WGDI_Bitmap_Rectangle(_HWGDI_BITMAP__* surface, int32_t left, int32_t top, int32_t right,
                              int32_t bottom);
/* The ellipse inside [left, right) x [top, bottom), filled and outlined.
 * 0, -1 or WGDI_E_NO_TEXT. */
int32_t WGDI_Bitmap_Ellipse(_HWGDI_BITMAP__* surface, int32_t left, int32_t top, int32_t right,
                            int32_t bottom);
/* The arc of that ellipse from the ray through (xStart, yStart) to the ray
 * through (xEnd, yEnd), counter-clockwise, with the pen. 0, -1 or
 * WGDI_E_NO_TEXT. */
int32_t WGDI_Bitmap_Arc(_HWGDI_BITMAP__* surface, int32_t left, int32_t top, int32_t right,
                        int32_t bottom, int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd);
/* Fills [left, right) x [top, bottom) of rect with brush (not selected; it
 * stays the caller's). 0, -1 or WGDI_E_STYLE. */
int32_t WGDI_Bitmap_FillRect(_HWGDI_BITMAP__* surface, const _WGDI_BRUSH* brush,
                             const _ZK_LRECT* rect);
/* Moves the pen; LineTo draws from the pen to (x, y), leaving out (x, y), and
 * moves the pen there. 0 or -1. */
int32_t WGDI_Bitmap_MoveTo(_HWGDI_BITMAP__* surface, int32_t x, int32_t y);
int32_t WGDI_Bitmap_LineTo(_HWGDI_BITMAP__* surface, int32_t x, int32_t y);
/* The polygon through count points, filled with the brush and outlined (closed)
 * with the pen. Fewer than three points draw nothing. 0 or -1. */
int32_t WGDI_Bitmap_Polygon(_HWGDI_BITMAP__* surface, const _ZK_VEC2D_I32* points, int32_t count);

/* ---- Text (current font, text colour and background) ----
 * length is the number of UTF-16 units, or -1 for a zero-terminated text.
 * Right-to-left text is shaped and ordered by Qt. */

/* The text with its top-left corner at (x, y), on one line. 0, -1 or
 * WGDI_E_NO_TEXT. */
int32_t WGDI_Bitmap_DrawTextW(_HWGDI_BITMAP__* surface, int32_t x, int32_t y, const char16_t* text,
                              int32_t length);
/* The text placed in rect by format (WGDI_DT_*), clipped to rect unless
 * WGDI_DT_NOCLIP; params (may be null) narrows rect by its margins. With
 * WGDI_DT_CALCRECT nothing is drawn and rect's right and bottom are set to
 * fit the text. Returns the height of the text (> 0 unless the text is
 * empty), or -1 / WGDI_E_NO_TEXT. */
int32_t WGDI_Bitmap_DrawTextExW(_HWGDI_BITMAP__* surface, const char16_t* text, int32_t length,
                                _ZK_LRECT* rect, uint32_t format, _WGDI_DRAWTEXTPARAMS* params);
/* Width (x) and height (y) of the text on one line; returns size, or null
 * (size untouched) for an invalid handle, null arguments or no
 * QGuiApplication. */
_ZK_VEC2D_I32* WGDI_Bitmap_GetTextSizeW(_HWGDI_BITMAP__* surface, _ZK_VEC2D_I32* size,
                                        const char16_t* text, int32_t length);

/* ---- Pixels and copies ---- */

/* Row row (Width pixels), or null for an invalid handle or row. */
uint32_t* WGDI_Bitmap_ScanLine(_HWGDI_BITMAP__* surface, uint32_t row);
/* The address of pixel (x, y), or null when it lies outside. */
uint32_t* WGDI_Bitmap_Pixels(_HWGDI_BITMAP__* surface, uint32_t x, uint32_t y);
/* Copies the whole surface onto the surface that owns dc with its top-left
 * corner at (x, y), clipped to that surface. 0 or -1. */
int32_t WGDI_Bitmap_DrawOnDC(_HWGDI_BITMAP__* surface, int32_t x, int32_t y, _HWGDI_DC__* dc);
/* Shows the whole surface in window through the platform
 * (TPlatform::Window_Present). x and y must be 0 (WGDI_E_OFFSET otherwise).
 * User-interface thread only. 0 or -1. */
int32_t WGDI_Bitmap_DrawOnWnd(_HWGDI_BITMAP__* surface, int32_t x, int32_t y,
                              struct _PLATFORM_WINDOW* window);

#ifdef __cplusplus
}
#endif

#endif

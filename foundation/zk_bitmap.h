/* Bitmaps: in-memory images in one of ten pixel formats (three or four
 * channels of 8-, 16- or 32-bit unsigned integers, or 32- or 64-bit floats),
 * stored row by row, and the wrapped bilinear texture lookup.
 *
 * Every row is a separate block of width x pixel-size bytes; row 0 is the top
 * of the image, so the texture coordinate v grows downwards. New rows are
 * zero-filled. Pixel data is copied as raw bytes in the bitmap's own format.
 *
 * Status codes: 0 success; -1 invalid handle or null argument; -2 width or
 * height 0; -3 pixel format not among the ten; -4 out of memory; -5 row outside
 * the bitmap; -6 column range outside the row.
 *
 * Threads: any number of threads may call the reading functions
 * (ZK_Bitmap_GetStruct, ZK_Bitmap_GetRow, ZK_Bitmap_GetPixelsData,
 * ZK_Bitmap_Tex01) on one bitmap at once; writing rows is the owner's
 * business and must not overlap reads of the same rows.
 *
 * Holders: a bitmap may be shared (a material, the material editor's working
 * copy and a running render's frozen copy name the same texture). Create
 * makes one holder; each further holder calls ZK_Bitmap_AddHolder and every
 * holder calls ZK_Bitmap_Release once; the last release frees the bitmap.
 * A shared bitmap's pixels are read-only. Adding and dropping holders is
 * thread-safe (any thread, any number at once). */
#ifndef TORVANE_FOUNDATION_ZK_BITMAP_H
#define TORVANE_FOUNDATION_ZK_BITMAP_H

#include <stdint.h>

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Pixel format codes: channels << 24 | bits per channel << 16, plus 0x0101 for
 * floating-point channels. Channels are in the order R, G, B (, A), laid out
 * as the colour records of zk_types.h (_ZK_RGB_U8 ... _ZK_VEC4D_F64). */
#define ZK_PIXFMT_RGB_U8 0x03080000u   /*  3 bytes per pixel */
#define ZK_PIXFMT_RGB_U16 0x03100000u  /*  6 */
#define ZK_PIXFMT_RGB_U32 0x03200000u  /* 12 */
#define ZK_PIXFMT_RGB_F32 0x03200101u  /* 12 */
#define ZK_PIXFMT_RGB_F64 0x03400101u  /* 24 */
#define ZK_PIXFMT_RGBA_U8 0x04080000u  /*  4 */
#define ZK_PIXFMT_RGBA_U16 0x04100000u /*  8 */
#define ZK_PIXFMT_RGBA_U32 0x04200000u /* 16 */
#define ZK_PIXFMT_RGBA_F32 0x04200101u /* 16 */
#define ZK_PIXFMT_RGBA_F64 0x04400101u /* 32 */

/* Size and format of a bitmap. */
typedef struct _ZK_BITMAP_STRUCT {
    uint32_t Width;       /* pixels per row */
    uint32_t Height;      /* rows */
    uint32_t PixelFormat; /* a ZK_PIXFMT_ code */
} _ZK_BITMAP_STRUCT;

typedef struct HZK_BITMAP__ HZK_BITMAP__;

/* count x the pixel size of format, from the code's fields (any code). */
uint64_t ZK_PixFmt_GetPixelsSize(uint32_t format, uint32_t count);
/* 0 for the ten codes above, 1 for anything else. */
int32_t ZK_Bitmap_IsInvalidPixelFormat(uint32_t format);

/* Allocates a bitmap of desc's size and format into *out: 0, -1 (null out or
 * desc), -2, -3 or -4; on failure *out is untouched and nothing is kept. */
int32_t ZK_Bitmap_Create(HZK_BITMAP__** out, const _ZK_BITMAP_STRUCT* desc);
/* Drops one holder; the last one frees the bitmap and all its rows: 0 or
 * -1. Thread-safe. */
int32_t ZK_Bitmap_Release(HZK_BITMAP__* h);
/* Adds a holder, who then owes one ZK_Bitmap_Release: 0 or -1 (invalid
 * handle). Thread-safe. */
int32_t ZK_Bitmap_AddHolder(HZK_BITMAP__* h);
/* The number of holders (1 for a new bitmap), 0 for an invalid handle.
 * Thread-safe. */
uint32_t ZK_Bitmap_GetHolderCount(const HZK_BITMAP__* h);
/* Copies width, height and format into *out: 0 or -1. */
int32_t ZK_Bitmap_GetStruct(const HZK_BITMAP__* h, _ZK_BITMAP_STRUCT* out);
/* The pixels of one row (width x pixel-size bytes); null for an invalid handle
 * or a row outside the bitmap. */
void* ZK_Bitmap_GetRow(HZK_BITMAP__* h, uint32_t row);

/* Copy count pixels between a buffer and one row, starting at column x; count
 * 0 means up to the end of the row. 0, -1 (null buffer or invalid handle), -5
 * (row >= height) or -6 (x >= width, or count > width - x). */
int32_t ZK_Bitmap_SetPixelsData(HZK_BITMAP__* h, const void* src, uint32_t row, uint32_t x,
                                uint32_t count);
int32_t ZK_Bitmap_GetPixelsData(const HZK_BITMAP__* h, void* dst, uint32_t row, uint32_t x,
                                uint32_t count);

/* Texture lookup at (u, v) in fractions of the bitmap's size, repeating the
 * image in both directions and filtering bilinearly between texel centres
 * (texel i covers [i, i + 1) of u * width). A non-finite coordinate counts as
 * 0. Integer channels are scaled to [0, 1]; three-channel formats give alpha
 * 1. Returns out, or null (out untouched) for an invalid handle or null out.
 * Does not allocate. */
_ZK_VEC4D_F32* ZK_Bitmap_Tex01(const HZK_BITMAP__* h, _ZK_VEC4D_F32* out, float u, float v);

#ifdef __cplusplus
}
#endif

#endif

/* Picture import: decodes picture files into system bitmaps.
 *
 * Accepted formats, recognised by their content (not the file name): PNG
 * (8- and 16-bit, grey, grey + alpha, palette, RGB, RGBA; 16-bit channels keep
 * their high byte), JPEG (baseline and progressive), BMP (uncompressed and
 * bit-field) and GIF (its first image). Every picture becomes a
 * ZK_PIXFMT_RGBA_U8 bitmap, row 0 at the top, with the file's alpha or 255
 * where the file has none. The caller owns the bitmap (ZK_Bitmap_Release).
 *
 * Pictures are outside input: a size of 0 or above ZK_PICTURE_MAX_SIDE on
 * either axis is refused before any pixel memory is allocated, and a
 * truncated, corrupt or unknown file gives null. No function shows a message.
 *
 * A forms take UTF-8 paths, W forms UTF-16 paths (char16_t units).
 * Threads: every function may be called from any thread at any time. */
#ifndef TORVANE_IO_ZK_PICTURE_H
#define TORVANE_IO_ZK_PICTURE_H

#include <stddef.h>
#include <stdint.h>
#include <uchar.h>

#include "foundation/zk_bitmap.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The largest width and height accepted, in pixels. */
#define ZK_PICTURE_MAX_SIDE 16384u

/* Picture formats, as bits of a format mask. */
#define ZK_PICTURE_FORMAT_PNG 0x1u
#define ZK_PICTURE_FORMAT_JPEG 0x2u
#define ZK_PICTURE_FORMAT_BMP 0x4u
#define ZK_PICTURE_FORMAT_GIF 0x8u
#define ZK_PICTURE_FORMAT_ANY 0xFu

/* Decodes size bytes of a picture in one of the formats of the mask. A new
 * bitmap, or null (null data, unknown or excluded format, bad size, truncated
 * or corrupt data, out of memory). */
HZK_BITMAP__* ZK_Picture_Decode(const void* data, size_t size, uint32_t formats);

/* Reads and decodes a picture file in any accepted format. Null when the
 * file does not exist, is not a regular file, cannot be read or does not
 * decode. */
HZK_BITMAP__* ZK_Picture_LoadFileA(const char* path);
HZK_BITMAP__* ZK_Picture_LoadFileW(const char16_t* path);

/* Texture loaders of the material: as ZK_Picture_LoadFileW, limited to BMP
 * files / JPEG files. Null for a missing file, without a message. */
HZK_BITMAP__* Mat_LoadBitmap_From_BMP_FileW(const char16_t* path);
HZK_BITMAP__* Mat_LoadBitmap_From_JPG_FileW(const char16_t* path);

#ifdef __cplusplus
}
#endif

#endif

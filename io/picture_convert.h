// Conversions between system bitmaps and the 32-bit pictures the displays
// and the user interface show (TDisplayBitmap: blue, green, red and a fourth
// byte per pixel, rows top to bottom).
//
// Threads: any thread. The picture's canvas lock is held while it is read.
#ifndef TORVANE_IO_PICTURE_CONVERT_H
#define TORVANE_IO_PICTURE_CONVERT_H

#include <memory>

#include "foundation/zk_bitmap.h"
#include "platform/display_bitmap.h"

// A new ZK_PIXFMT_RGBA_U8 bitmap of the picture's size with each pixel's
// channels reordered to red, green, blue and the fourth byte kept; null for
// a null or empty picture or when the bitmap cannot be created.
HZK_BITMAP__* Mat_Create_hBitmap_From_TBitmap(TDisplayBitmap* picture);

// A new picture of the bitmap's size whose pixels are the bitmap's with red
// and blue swapped and the fourth byte 0; null for an invalid bitmap, a pixel
// format other than ZK_PIXFMT_RGBA_U8, or when memory runs out.
std::unique_ptr<TDisplayBitmap> HZK_Bitmap_To_TBitmap(HZK_BITMAP__* bitmap);

#endif

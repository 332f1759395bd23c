// A system bitmap as a picture the widgets can show.
//
// Any thread (it touches no widget); the result owns its pixels.
#ifndef TORVANE_UI_BITMAP_IMAGE_H
#define TORVANE_UI_BITMAP_IMAGE_H

#include <memory>

#include <QImage>

#include "io/picture_convert.h"
#include "platform/qt/display_bitmap_image.h"

// A Format_RGB32 copy of a ZK_PIXFMT_RGBA_U8 bitmap, or a null image for a
// null, empty or otherwise formatted bitmap.
inline QImage ImageOfBitmap(HZK_BITMAP__* bitmap) {
    const std::unique_ptr<TDisplayBitmap> picture = HZK_Bitmap_To_TBitmap(bitmap);
    return picture ? DisplayBitmapImage(*picture).copy() : QImage();
}

#endif

// A QImage view of a display bitmap (Format_RGB32 over its pixels): the
// render window copies it to the screen from there.
//
// The view shares the bitmap's pixels: use it only under the bitmap's
// canvas lock, and copy() what must outlive the lock. The bitmap's fourth
// byte is zero; Format_RGB32 ignores that byte, so it never shows as
// transparency.
#ifndef TORVANE_PLATFORM_QT_DISPLAY_BITMAP_IMAGE_H
#define TORVANE_PLATFORM_QT_DISPLAY_BITMAP_IMAGE_H

#include <QImage>

#include "platform/display_bitmap.h"

// The view, or a null image for an empty bitmap.
inline QImage DisplayBitmapImage(const TDisplayBitmap& bitmap) {
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return QImage();
    return QImage(reinterpret_cast<const uchar*>(bitmap.Row(0)), bitmap.Width(), bitmap.Height(),
                  static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_RGB32);
}

#endif

// The Qt font for a surface font record, and text placement in a rectangle:
// the pieces the surface's text functions and the OpenGL displayer's captions
// share, so both draw the same text the same way.
//
// Needs a QGuiApplication (HaveGuiApplication says whether one runs).
// Thread: the thread that draws.
#ifndef TORVANE_DISPLAY_WGDI_FONT_H
#define TORVANE_DISPLAY_WGDI_FONT_H

#include <QFont>
#include <QRect>
#include <QString>

#include "display/wgdi_bitmap.h"

class QPainter;

namespace torvane::display {

// True when the running application is a QGuiApplication (text, fonts and
// screens need one).
bool HaveGuiApplication();

// The font a record asks for: its face when installed, else the first
// installed of the system's Persian faces and then the default font (later
// faces also fill in glyphs the first lacks); pixel size from Height (a cell
// height when positive, a character height when negative), weight, italic,
// underline, strike-out and antialiasing from the record.
QFont ResolveFont(const _WGDI_FONT& font);

// The Qt alignment and text flags of a WGDI_DT_* format.
int TextFlagsOf(uint32_t format);

// Draws text in rect with the painter's font and pen by format (WGDI_DT_*),
// on an opaque background of bk when bk is not null. Returns the height of
// the text's bounding box (0 for an empty text).
int DrawTextInRect(QPainter& painter, const QRect& rect, uint32_t format, const QString& text,
                   const QColor* bk);

// A COLORREF (0x00BBGGRR) as a QColor.
QColor ColorOfColorRef(uint32_t colour);

// UTF-16 text of length units (-1: up to the terminating zero) as a QString.
QString TextOfUtf16(const char16_t* text, int32_t length);

} // namespace torvane::display

#endif

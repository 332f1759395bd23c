// The surface's text, ellipses and arcs, drawn with QPainter on a QImage that
// shares the surface's pixels.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "display/wgdi_bitmap.h"
#include "display/wgdi_bitmap_internal.h"
#include "display/wgdi_font.h"

namespace torvane::display {

// The Qt side of a drawing context: an image over the surface's pixels and
// the font resolved for the selected record.
struct TWgdiQt {
    QImage Image;
    QFont Font;
    bool FontValid = false;
};

void WgdiQt_Destroy(TWgdiQt* qt) {
    delete qt;
}

namespace {

// Installed Persian faces tried after the requested one, in order.
const char* const kFallbackFaces[] = {"Nazli", "DejaVu Sans"};
// The size of a font record with Height 0.
constexpr int kDefaultPixelSize = 16;

// The Qt side of dc, created on first use; null without a QGuiApplication or
// when memory runs out.
TWgdiQt* QtOf(_HWGDI_DC__* dc) {
    if (dc == nullptr || !HaveGuiApplication()) return nullptr;
    if (dc->Qt == nullptr) {
        const _WGDI_BITMAP_RES& res = *dc->Owner;
        TWgdiQt* qt = new (std::nothrow) TWgdiQt;
        if (qt == nullptr) return nullptr;
        qt->Image = QImage(reinterpret_cast<uchar*>(res.DibSection), int(res.Width),
                           int(res.Height), qsizetype(res.Width) * 4, QImage::Format_RGB32);
        dc->Qt = qt;
    }
    if (!dc->Qt->FontValid) {
        dc->Qt->Font = ResolveFont(dc->Font);
        dc->Qt->FontValid = true;
    }
    return dc->Qt;
}

QRect RectOf(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    const int32_t l = ClampCoord(left), t = ClampCoord(top);
    const int32_t r = ClampCoord(right), b = ClampCoord(bottom);
    return QRect(QPoint(l, t), QSize(r - l, b - t));
}

// Pen and brush of the context on a painter, without antialiasing (the
// surface's shapes have hard edges).
void SetShapeStyle(QPainter& p, const _HWGDI_DC__& dc) {
    p.setRenderHint(QPainter::Antialiasing, false);
    if (dc.Pen.Style == WGDI_PS_SOLID) {
        QPen pen(ColorOfColorRef(dc.Pen.Color));
        pen.setWidth(std::max(dc.Pen.Width, 1));
        p.setPen(pen);
    } else {
        p.setPen(Qt::NoPen);
    }
    if (dc.Brush.Style == WGDI_BS_SOLID)
        p.setBrush(ColorOfColorRef(dc.Brush.Color));
    else
        p.setBrush(Qt::NoBrush);
}

// The ellipse's box for QPainter: [left, right) x [top, bottom) in pixels.
QRect EllipseBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    left = ClampCoord(left);
    top = ClampCoord(top);
    right = ClampCoord(right);
    bottom = ClampCoord(bottom);
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return RectOf(left, top, right - 1, bottom - 1);
}

} // namespace

bool HaveGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QFont ResolveFont(const _WGDI_FONT& record) {
    QStringList families;
    const QString face = TextOfUtf16(record.FaceName, -1);
    if (!face.isEmpty() && QFontDatabase::hasFamily(face)) families << face;
    for (const char* fallback : kFallbackFaces) {
        const QString f = QString::fromLatin1(fallback);
        if (!families.contains(f) && QFontDatabase::hasFamily(f)) families << f;
    }
    QFont font;
    if (!families.isEmpty()) font.setFamilies(families);
    font.setWeight(QFont::Weight(std::clamp(record.Weight == 0 ? 400 : record.Weight, 1, 1000)));
    font.setItalic(record.Italic != 0);
    font.setUnderline(record.Underline != 0);
    font.setStrikeOut(record.StrikeOut != 0);
    if (record.Quality == WGDI_NONANTIALIASED_QUALITY) font.setStyleStrategy(QFont::NoAntialias);
    if (record.Height < 0) {
        font.setPixelSize(std::max(-record.Height, 1));
    } else if (record.Height == 0) {
        font.setPixelSize(kDefaultPixelSize);
    } else {
        // A positive height is the whole cell (ascent + descent): scale the
        // character size so the cell comes out at that height.
        font.setPixelSize(record.Height);
        const int cell = QFontMetrics(font).height();
        if (cell > 0)
            font.setPixelSize(
                std::max(1, int(std::lround(double(record.Height) * record.Height / cell))));
    }
    return font;
}

int TextFlagsOf(uint32_t format) {
    int flags = Qt::AlignAbsolute;
    if (format & WGDI_DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & WGDI_DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & WGDI_DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & WGDI_DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & WGDI_DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & WGDI_DT_WORDBREAK) flags |= Qt::TextWordWrap;
    }
    if (format & WGDI_DT_NOCLIP) flags |= Qt::TextDontClip;
    return flags;
}

int DrawTextInRect(QPainter& painter, const QRect& rect, uint32_t format, const QString& text,
                   const QColor* bk) {
    if (text.isEmpty()) return 0;
    const int flags = TextFlagsOf(format);
    QRect bound;
    if (bk == nullptr) {
        // Laid out once: the drawing also gives the bounding box.
        painter.drawText(rect, flags, text, &bound);
        return bound.height();
    }
    // The background goes first, so its box is needed before the text.
    bound = painter.boundingRect(rect, flags, text);
    painter.fillRect((format & WGDI_DT_NOCLIP) ? bound : bound & rect, *bk);
    painter.drawText(rect, flags, text);
    return bound.height();
}

QColor ColorOfColorRef(uint32_t colour) {
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

QString TextOfUtf16(const char16_t* text, int32_t length) {
    if (text == nullptr) return QString();
    if (length < 0) {
        length = 0;
        while (text[length] != 0) ++length;
    }
    return QString::fromUtf16(text, length);
}

} // namespace torvane::display

using namespace torvane::display;

int32_t WGDI_Bitmap_SetFont(_HWGDI_BITMAP__* surface, const _WGDI_FONT* font) {
    _HWGDI_DC__* dc = WGB_Bitmap_GetDC(surface);
    if (dc == nullptr || font == nullptr) return -1;
    _WGDI_FONT copy = *font;
    copy.FaceName[31] = 0; // a face name always ends
    // Selecting the font already selected keeps the resolved Qt font.
    if (std::memcmp(&copy, &dc->Font, sizeof(copy)) == 0) return 0;
    dc->Font = copy;
    if (dc->Qt != nullptr) dc->Qt->FontValid = false;
    return 0;
}

int32_t WGDI_Bitmap_DrawTextW(_HWGDI_BITMAP__* surface, int32_t x, int32_t y, const char16_t* text,
                              int32_t length) {
    _HWGDI_DC__* dc = WGB_Bitmap_GetDC(surface);
    if (dc == nullptr || text == nullptr) return -1;
    TWgdiQt* qt = QtOf(dc);
    if (qt == nullptr) return WGDI_E_NO_TEXT;
    const QString s = TextOfUtf16(text, length);
    if (s.isEmpty()) return 0;
    QPainter p(&qt->Image);
    p.setLayoutDirection(Qt::LeftToRight);
    p.setFont(qt->Font);
    const QFontMetrics fm(qt->Font);
    x = ClampCoord(x);
    y = ClampCoord(y);
    if (dc->BkMode == WGDI_OPAQUE)
        p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ColorOfColorRef(dc->BkColor));
    p.setPen(ColorOfColorRef(dc->TextColor));
    p.drawText(QPoint(x, y + fm.ascent()), s);
    return 0;
}

int32_t WGDI_Bitmap_DrawTextExW(_HWGDI_BITMAP__* surface, const char16_t* text, int32_t length,
                                _ZK_LRECT* rect, uint32_t format, _WGDI_DRAWTEXTPARAMS* params) {
    _HWGDI_DC__* dc = WGB_Bitmap_GetDC(surface);
    if (dc == nullptr || text == nullptr || rect == nullptr) return -1;
    TWgdiQt* qt = QtOf(dc);
    if (qt == nullptr) return WGDI_E_NO_TEXT;
    const QString s = TextOfUtf16(text, length);
    const int32_t lm = params != nullptr ? params->LeftMargin : 0;
    const int32_t rm = params != nullptr ? params->RightMargin : 0;
    const QRect r =
        RectOf(int64_t(rect->Left) + lm, rect->Top, int64_t(rect->Right) - rm, rect->Bottom);
    if (params != nullptr) params->UiLengthDrawn = uint32_t(s.size());
    QPainter p(&qt->Image);
    p.setFont(qt->Font);
    // Left to right unless asked otherwise, whatever the application's
    // direction (right-to-left runs inside are ordered by Qt either way).
    p.setLayoutDirection((format & WGDI_DT_RTLREADING) ? Qt::RightToLeft : Qt::LeftToRight);
    if (format & WGDI_DT_CALCRECT) {
        const QRect bound = s.isEmpty() ? QRect(r.topLeft(), QSize(0, 0))
                                        : p.boundingRect(r, TextFlagsOf(format), s);
        rect->Right = ClampCoord(int64_t(rect->Left) + lm + bound.width() + rm);
        rect->Bottom = ClampCoord(int64_t(rect->Top) + bound.height());
        return bound.height();
    }
    p.setPen(ColorOfColorRef(dc->TextColor));
    const QColor bk = ColorOfColorRef(dc->BkColor);
    return DrawTextInRect(p, r, format, s, dc->BkMode == WGDI_OPAQUE ? &bk : nullptr);
}

_ZK_VEC2D_I32* WGDI_Bitmap_GetTextSizeW(_HWGDI_BITMAP__* surface, _ZK_VEC2D_I32* size,
                                        const char16_t* text, int32_t length) {
    _HWGDI_DC__* dc = WGB_Bitmap_GetDC(surface);
    if (dc == nullptr || size == nullptr || text == nullptr) return nullptr;
    TWgdiQt* qt = QtOf(dc);
    if (qt == nullptr) return nullptr;
    const QFontMetrics fm(qt->Font);
    size->x = fm.horizontalAdvance(TextOfUtf16(text, length));
    size->y = fm.height();
    return size;
}

int32_t WGDI_Bitmap_Ellipse(_HWGDI_BITMAP__* surface, int32_t left, int32_t top, int32_t right,
                            int32_t bottom) {
    _HWGDI_DC__* dc = WGB_Bitmap_GetDC(surface);
    if (dc == nullptr) return -1;
    TWgdiQt* qt = QtOf(dc);
    if (qt == nullptr) return WGDI_E_NO_TEXT;
    QPainter p(&qt->Image);
    SetShapeStyle(p, *dc);
    p.drawEllipse(EllipseBox(left, top, right, bottom));
    return 0;
}

int32_t WGDI_Bitmap_Arc(_HWGDI_BITMAP__* surface, int32_t left, int32_t top, int32_t right,
                        int32_t bottom, int32_t xStart, int32_t yStart, int32_t xEnd,
                        int32_t yEnd) {
    _HWGDI_DC__* dc = WGB_Bitmap_GetDC(surface);
    if (dc == nullptr) return -1;
    TWgdiQt* qt = QtOf(dc);
    if (qt == nullptr) return WGDI_E_NO_TEXT;
    if (dc->Pen.Style != WGDI_PS_SOLID) return 0;
    const QRect box = EllipseBox(left, top, right, bottom);
    const double cx = (double(left) + right) / 2, cy = (double(top) + bottom) / 2;
    // Angles counter-clockwise on the screen (y down), in degrees.
    const double a0 = std::atan2(cy - yStart, xStart - cx) * 180 / std::numbers::pi;
    const double a1 = std::atan2(cy - yEnd, xEnd - cx) * 180 / std::numbers::pi;
    double span = a1 - a0;
    while (span <= 0) span += 360; // the same ray both ends: the whole ellipse
    QPainter p(&qt->Image);
    SetShapeStyle(p, *dc);
    p.drawArc(box, int(std::lround(a0 * 16)), int(std::lround(span * 16)));
    return 0;
}

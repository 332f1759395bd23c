// The viewport's three caption menus: texts, places, colours and drawing.
#include "display/viewport_captions.h"

#include <QPainter>
#include <QString>

#include "display/wgdi_font.h"
#include "texts/ui_texts.h"
#include "viewport/viewport3d.h"

using namespace torvane::display;

namespace {

// Centred on one line in the menu's rectangle.
constexpr uint32_t kCaptionFormat = WGDI_DT_CENTER | WGDI_DT_VCENTER | WGDI_DT_SINGLELINE;
constexpr int32_t kCaptionFontHeight = 22;
constexpr int32_t kCaptionFontWeight = 500;
constexpr uint8_t kDefaultCharSet = 1;
constexpr char16_t kCaptionFace[] = u"Times New Roman";

// The rectangle is built from a position and a size because Right and Bottom are exclusive. Left
// 700 and Right 800 give a width of 100, whereas the two-corner form of QRect would count the
// bottom-right corner as inside and come out one pixel larger each way.
QRect QRectOf(const _ZK_LRECT& r) {
    return QRect(QPoint(r.Left, r.Top), QSize(r.Right - r.Left, r.Bottom - r.Top));
}

} // namespace

const char* ViewportCaptions_ViewName(uint32_t viewType) {
    return torvane::texts::kViewTypeCaptions[viewType >= 1 && viewType <= 8 ? viewType : 0];
}

std::string ViewportCaptions_ShadeText(uint32_t shadeStyle, uint32_t drawOptions) {
    // The bound keeps the index inside the four style names. An unknown style adds nothing itself
    // but still takes the suffixes, so style 4 with the solid option gives the solid suffix alone.
    std::string text = shadeStyle < 4 ? torvane::texts::kShadeStyleCaptions[shadeStyle] : "";
    if (drawOptions & DRAWOPT_SOLID) text += torvane::texts::kCaptionSuffixSolid;
    if (drawOptions & DRAWOPT_WIREFRAME) text += torvane::texts::kCaptionSuffixWireframe;
    return text;
}

std::array<TViewportCaption, 3> ViewportCaptions_Get(const TViewport3D& viewport,
                                                     const char* driverName) {
    std::array<TViewportCaption, 3> captions;
    for (unsigned int i = 0; i < 3; ++i) {
        // The menu number is also the array slot, so the texts assigned below must keep the same
        // order.
        viewport.MenuUI_GetMenuRect(&captions[i].Rect, i);
        captions[i].Color = viewport.MenuUI_GetMenuTextColor(i) & 0x00FFFFFFu;
    }
    captions[0].Text = ViewportCaptions_ViewName(viewport.View_GetType());
    captions[1].Text =
        ViewportCaptions_ShadeText(viewport.ShadeStyle_Get(), viewport.DrawOptions_Get());
    // A null name becomes an empty caption, since a std::string must not be assigned from a null
    // pointer.
    captions[2].Text = driverName != nullptr ? driverName : "";
    return captions;
}

_WGDI_FONT ViewportCaptions_Font() {
    _WGDI_FONT font{};
    font.Height = kCaptionFontHeight;
    font.Weight = kCaptionFontWeight;
    font.CharSet = kDefaultCharSet;
    // Copies the 15 letters and spaces but not the terminator; the zero that ends FaceName comes
    // from the empty braces that initialise the font.
    for (size_t i = 0; i + 1 < sizeof(kCaptionFace) / sizeof(char16_t); ++i)
        font.FaceName[i] = kCaptionFace[i];
    return font;
}

int32_t ViewportCaptions_DrawOnSurface(_HWGDI_BITMAP__* surface,
                                       const std::array<TViewportCaption, 3>& captions) {
    const _WGDI_FONT font = ViewportCaptions_Font();
    // The font, background mode and text colour set here stay on the surface after the call;
    // nothing puts the old ones back.
    int32_t status = WGDI_Bitmap_SetFont(surface, &font);
    if (status != 0) return status;
    WGDI_Bitmap_SetBkMode(surface, WGDI_TRANSPARENT);
    for (const TViewportCaption& caption : captions) {
        const QString text = QString::fromUtf8(caption.Text.c_str());
        // The text call takes its rectangle through a non-const pointer, so it gets a copy and the
        // caption stays as it was.
        _ZK_LRECT rect = caption.Rect;
        WGDI_Bitmap_SetTextColor(surface, caption.Color);
        status = WGDI_Bitmap_DrawTextExW(surface, reinterpret_cast<const char16_t*>(text.utf16()),
                                         int32_t(text.size()), &rect, kCaptionFormat, nullptr);
        // Only a negative result is a failure here, unlike the font call above, where anything but
        // 0 is.
        if (status < 0) return status;
    }
    return 0;
}

void ViewportCaptions_Draw(QPainter& painter, const std::array<TViewportCaption, 3>& captions) {
    // The save and restore pair gives the caller back its own font and pen.
    painter.save();
    painter.setFont(ResolveFont(ViewportCaptions_Font()));
    for (const TViewportCaption& caption : captions) {
        painter.setPen(ColorOfColorRef(caption.Color));
        DrawTextInRect(painter, QRectOf(caption.Rect), kCaptionFormat,
                       QString::fromUtf8(caption.Text.c_str()), nullptr);
    }
    painter.restore();
}

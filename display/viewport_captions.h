// The three caption menus every displayer draws in the top-right corner of a
// viewport: the view's name (menu 0), the shading with its draw options
// (menu 1) and the display driver's name (menu 2), each in the rectangle and
// colour the viewport gives (TViewport3D::MenuUI_*), centred on one line in
// the caption font.
//
// Texts come from texts/ui_texts.h. Drawing needs a QGuiApplication.
// User-interface thread only.
#ifndef TORVANE_DISPLAY_VIEWPORT_CAPTIONS_H
#define TORVANE_DISPLAY_VIEWPORT_CAPTIONS_H

#include <array>
#include <cstdint>
#include <string>

#include "display/wgdi_bitmap.h"
#include "foundation/zk_types.h"

class QPainter;
class TViewport3D;

// TViewportCaption: one caption.
struct TViewportCaption {
    _ZK_LRECT Rect;   // window pixels
    uint32_t Color;   // COLORREF: the menu's text colour with its top byte cleared
    std::string Text; // UTF-8
};

// The caption of view type t: its name for 1 ... 8, the perspective name for
// every other value.
const char* ViewportCaptions_ViewName(uint32_t viewType);
// The shading caption: the style's name (empty for an unknown style), then
// " + پوسته" when the solid option is on and " + سیمی" when the wireframe
// option is on.
std::string ViewportCaptions_ShadeText(uint32_t shadeStyle, uint32_t drawOptions);
// The three captions of a viewport; driverName (UTF-8) is menu 2's text.
std::array<TViewportCaption, 3> ViewportCaptions_Get(const TViewport3D& viewport,
                                                     const char* driverName);

// The caption font: height 22, weight 500, face "Times New Roman" (another
// face when that one is not installed, see display/wgdi_font.h).
_WGDI_FONT ViewportCaptions_Font();

// Draws the captions onto a surface with its own text functions (caption
// font, transparent background). 0, or the first failing WGDI status.
int32_t ViewportCaptions_DrawOnSurface(_HWGDI_BITMAP__* surface,
                                       const std::array<TViewportCaption, 3>& captions);
// Draws the captions with a painter (for displayers that paint with Qt); the
// same font, placement and colours as the surface path.
void ViewportCaptions_Draw(QPainter& painter, const std::array<TViewportCaption, 3>& captions);

#endif

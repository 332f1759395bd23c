// The viewport's caption menus: three menus in a strip along the top edge,
// laid out from the right edge leftwards, their hit tests and colours.
#include "viewport/viewport3d.h"

#include <cstdint>

#include "foundation/zk_core.h"

namespace {

// Rectangle of menu i from the right edge: menu 0 rightmost.
_ZK_LRECT MenuRect(const uint32_t widths[3], uint32_t windowWidth, unsigned int i) {
    int64_t right = windowWidth;
    for (unsigned int k = 0; k < i; ++k) right -= widths[k];
    const int64_t left = right - widths[i];
    _ZK_LRECT r;
    ZK_LRect_Set(&r, static_cast<int32_t>(left), 0, static_cast<int32_t>(right),
                 TViewport3D::MenuUI_GetHeight());
    return r;
}

} // namespace

_ZK_LRECT* TViewport3D::MenuUI_GetMenuRect(_ZK_LRECT* r, unsigned int i) const {
    if (i < MenuUI_GetNumMenu()) {
        *r = MenuRect(MenuWidths, WindowWidth, i);
    } else {
        r->Top = 0;
        r->Bottom = MenuUI_GetHeight();
    }
    return r;
}

_ZK_LRECT* TViewport3D::MenuUI_GetAllMenuRect(_ZK_LRECT* r) const {
    const int64_t all = int64_t{MenuWidths[0]} + MenuWidths[1] + MenuWidths[2];
    return ZK_LRect_Set(r, static_cast<int32_t>(WindowWidth - all), 0,
                        static_cast<int32_t>(WindowWidth), MenuUI_GetHeight());
}

int TViewport3D::MenuUI_FindMenueIndexByXY(int x, int y) const {
    if (y < 0 || y >= MenuUI_GetHeight()) return -1;
    for (unsigned int i = 0; i < MenuUI_GetNumMenu(); ++i) {
        const _ZK_LRECT r = MenuRect(MenuWidths, WindowWidth, i);
        if (r.Left <= x && x < r.Right) return static_cast<int>(i);
    }
    return -1;
}

int TViewport3D::MenuUI_SelectMenuByXY(int x, int y) {
    return MenuSelected = MenuUI_FindMenueIndexByXY(x, y);
}

uint32_t TViewport3D::MenuUI_GetMenuTextColor(unsigned int i) const {
    return int64_t{i} == MenuSelected ? 0xFF00C0FFu : 0xFFAAAAAAu;
}

const char* TViewport3D::MenuUI_GetMenuCaption(unsigned int) {
    return "پرسپکتیو_صیقلی_دایرکت ایکس";
}

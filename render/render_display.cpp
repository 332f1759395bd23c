// The display conversion of the render manager: channel gamma, display
// words, rows of filtered pixels and the block marks.
#include "render/render_display.h"

#include <algorithm>
#include <climits>
#include <math.h>

#include "foundation/zk_color.h"

uint8_t __convert_ch_bygamma(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(powf(v, 0.45454544f) * 255.99f);
}

namespace torvane::render {

namespace {

// The grey of the block marks, as a display word (0x00RRGGBB).
constexpr uint32_t kMarkColor = 0x00808080u;

// A GDI-style line from (x0, y0) to (x1, y1), end point not set, both points
// first clamped into [L, R] x [T, B] of r. The marks are horizontal or
// vertical; each coordinate steps until it reaches its end.
void MarkLine(TDisplayBitmap& bitmap, const _ZK_LRECT& r, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1) {
    x0 = std::clamp(x0, r.Left, r.Right);
    x1 = std::clamp(x1, r.Left, r.Right);
    y0 = std::clamp(y0, r.Top, r.Bottom);
    y1 = std::clamp(y1, r.Top, r.Bottom);
    for (int32_t x = x0, y = y0; x != x1 || y != y1;) {
        if (x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height())
            bitmap.Row(y)[x] = kMarkColor;
        if (x != x1) x += x1 > x ? 1 : -1;
        if (y != y1) y += y1 > y ? 1 : -1;
    }
}

} // namespace

_ZK_LRECT ClampToImage(const _ZK_LRECT& rect, uint32_t w, uint32_t h) {
    const int32_t iw = static_cast<int32_t>(std::min<uint32_t>(w, INT32_MAX));
    const int32_t ih = static_cast<int32_t>(std::min<uint32_t>(h, INT32_MAX));
    _ZK_LRECT r;
    r.Left = std::clamp(rect.Left, 0, iw);
    r.Top = std::clamp(rect.Top, 0, ih);
    r.Right = std::clamp(rect.Right, r.Left, iw);
    r.Bottom = std::clamp(rect.Bottom, r.Top, ih);
    return r;
}

uint32_t DisplayPixel(const _ZK_VEC4D_F32& c) {
    const uint32_t packed = static_cast<uint32_t>(__convert_ch_bygamma(c.x)) |
                            static_cast<uint32_t>(__convert_ch_bygamma(c.y)) << 8 |
                            static_cast<uint32_t>(__convert_ch_bygamma(c.z)) << 16;
    return ZK_Clr_RGBA_U8_ReOrder(packed, 0x10002u, 0x10001u, 0x10000u, 0u);
}

void ConvertRow(const _I_RENDERER& renderer, int32_t y, int32_t x0, int32_t x1,
                _ZK_VEC4D_F32* linear, uint32_t* shown) {
    for (int32_t x = x0; x < x1; ++x) {
        _ZK_VEC4D_F32 c;
        if (renderer.GetPixelF(&c, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) == nullptr)
            c = {0.0f, 0.0f, 0.0f, 0.0f};
        if (linear != nullptr) linear[x - x0] = c;
        shown[x - x0] = DisplayPixel(c);
    }
}

void MarkBlock(TDisplayBitmap& bitmap, const _ZK_LRECT& r) {
    const int32_t L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
    // Two 4-pixel lines at each corner.
    MarkLine(bitmap, r, L, T, L + 4, T);
    MarkLine(bitmap, r, L, T + 1, L, T + 4);
    MarkLine(bitmap, r, R - 4, T, R, T);
    MarkLine(bitmap, r, R - 1, T + 1, R - 1, T + 4);
    MarkLine(bitmap, r, L, B - 1, L + 4, B - 1);
    MarkLine(bitmap, r, L, B - 4, L, B - 1);
    MarkLine(bitmap, r, R - 4, B - 1, R, B - 1);
    MarkLine(bitmap, r, R - 1, B - 4, R - 1, B - 1);
}

} // namespace torvane::render

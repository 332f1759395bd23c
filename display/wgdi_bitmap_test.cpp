// The drawing surface: handles, pixel layout, shapes, text and copies.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include <cstring>
#include <string>

#include "display/display_testutil.h"
#include "display/wgdi_bitmap.h"
#include "display/wgdi_bitmap_internal.h"
#include "display/wgdi_font.h"

namespace torvane::display::test {
namespace {

// Exercises the drawing surface through its C functions: a test builds a small surface, selects
// pens, brushes or fonts, draws, and compares the pixels read back with colours and counts worked
// out by hand. Selections and pen position live in the surface's context and pixels persist
// between calls, so the order of calls within a test matters. Colours go in with red in the low
// byte and are read back with red high: 0x0000FF given is 0xFF0000 read. Text, ellipses and arcs
// need a running QGuiApplication; without one those checks fail with WGDI_E_NO_TEXT.
SurfacePtr MakeSurface(uint32_t w, uint32_t h, uint32_t colour = 0) {
    return SurfacePtr(WGDI_Bitmap_Create_BkClr(w, h, colour));
}

// Takes the colour in read-back order (red high) and scans the whole surface, so an exact count
// also catches pixels drawn outside the expected shape.
int CountRgb(_HWGDI_BITMAP__* s, uint32_t rgb) {
    int n = 0;
    for (uint32_t v : Snapshot(s, int(WGDI_Bitmap_GetWidth(s)), int(WGDI_Bitmap_GetHeight(s))))
        n += v == rgb;
    return n;
}

TEST(WgdiBitmap, CreationSizesAndHandles) {
    EXPECT_EQ(WGDI_Bitmap_Create_BkClr(0, 5, 0), nullptr);
    EXPECT_EQ(WGDI_Bitmap_Create_BkClr(5, 0, 0), nullptr);
    // With a height of 1 the request needs little memory, so the null has to come from the side
    // limit and not from a failed allocation.
    EXPECT_EQ(WGDI_Bitmap_Create_BkClr(WGDI_MAX_SIDE + 1, 1, 0), nullptr);
    EXPECT_EQ(WGDI_Bitmap_Release(nullptr), 0);

    SurfacePtr s = MakeSurface(7, 3);
    ASSERT_NE(s, nullptr);
    // The handle is the record's key, 32 bytes into the record.
    uint32_t key;
    std::memcpy(&key, s.get(), sizeof(key));
    EXPECT_EQ(key, 0x00010020u);
    // The distance is the low half of the key: 0x00010020 & 0xFFFF = 0x20 = 32.
    EXPECT_EQ(reinterpret_cast<char*>(WGB__GetResource(s.get())),
              reinterpret_cast<char*>(s.get()) - 32);
    EXPECT_EQ(WGDI_Bitmap_GetWidth(s.get()), 7u);
    EXPECT_EQ(WGDI_Bitmap_GetHeight(s.get()), 3u);

    // Anything that is not a surface's key is refused.
    uint32_t notASurface[4] = {0x00080014u, 0, 0, 0};
    // The refusal has to rest on the key word alone, since 32 bytes before this array there is no
    // record to look at.
    auto* bad = reinterpret_cast<_HWGDI_BITMAP__*>(notASurface);
    const _WGDI_BRUSH brush = {WGDI_BS_SOLID, 0};
    const _ZK_LRECT rect = {0, 0, 1, 1};
    EXPECT_EQ(WGDI_Bitmap_Release(bad), -1);
    EXPECT_EQ(WGDI_Bitmap_GetWidth(bad), 0u);
    EXPECT_EQ(WGB_Bitmap_GetDC(bad), nullptr);
    EXPECT_EQ(WGDI_Bitmap_ScanLine(bad, 0), nullptr);
    // Brush and rectangle are valid here, so -1 can come from the handle alone; the later call
    // with a null brush turns this round.
    EXPECT_EQ(WGDI_Bitmap_FillRect(bad, &brush, &rect), -1);
    EXPECT_EQ(WGDI_Bitmap_LineTo(bad, 1, 1), -1);
    EXPECT_EQ(WGDI_Bitmap_SetTextColor(bad, 0), WGDI_CLR_INVALID);
    EXPECT_EQ(WGDI_Bitmap_DrawTextW(bad, 0, 0, u"x", 1), -1);
    EXPECT_EQ(WGDI_Bitmap_FillRect(s.get(), nullptr, &rect), -1);
    EXPECT_STREQ(WGDI_Bitmap_StatusString(WGDI_E_OFFSET), "WGDI_E_OFFSET");
}

TEST(WgdiBitmap, PixelsAreBlueGreenRedRowsFromTheTop) {
    // COLORREF 0xAB332211: red 0x11, green 0x22, blue 0x33, top byte kept.
    SurfacePtr s = MakeSurface(5, 4, 0xAB332211u);
    uint8_t bytes[4];
    // (4, 3) is the last pixel of the 5 x 4 surface, so the creation fill must have reached the
    // end. The word is 0xAB112233, which lies in memory as 33 22 11 AB.
    std::memcpy(bytes, WGDI_Bitmap_Pixels(s.get(), 4, 3), 4);
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(bytes[3], 0xAB);
    for (uint32_t r = 0; r < 4; ++r) {
        EXPECT_EQ(WGDI_Bitmap_ScanLine(s.get(), r), WGDI_Bitmap_Pixels(s.get(), 0, r));
        // Pointer steps count pixels, so this proves rows without padding: for r = 3 the pixel
        // sits 5 * 3 + 2 = 17 words after the start.
        EXPECT_EQ(WGDI_Bitmap_Pixels(s.get(), 2, r), WGDI_Bitmap_ScanLine(s.get(), 0) + 5 * r + 2);
    }
    EXPECT_EQ(WGDI_Bitmap_ScanLine(s.get(), 4), nullptr);
    // Without a column check, x = 5 in row 0 would quietly name the first pixel of row 1.
    EXPECT_EQ(WGDI_Bitmap_Pixels(s.get(), 5, 0), nullptr);

    // A fill at the top-left changes row 0, not the last row.
    const _WGDI_BRUSH red = {WGDI_BS_SOLID, 0x0000FFu};
    const _ZK_LRECT corner = {0, 0, 2, 1};
    WGDI_Bitmap_FillRect(s.get(), &red, &corner);
    EXPECT_EQ(Rgb(s.get(), 1, 0), 0xFF0000u);
    // The last row keeps its creation colour; the 0xAB byte does not take part in this comparison.
    EXPECT_EQ(Rgb(s.get(), 1, 3), 0x112233u);
}

TEST(WgdiBitmap, ShapesUseTheSelectedPenAndBrush) {
    SurfacePtr s = MakeSurface(20, 12, 0x808080u);
    _HWGDI_BITMAP__* h = s.get();
    const _WGDI_PEN black = {WGDI_PS_SOLID, 1, 0x000000u};
    const _WGDI_PEN none = {WGDI_PS_NULL, 1, 0};
    const _WGDI_BRUSH green = {WGDI_BS_SOLID, 0x00FF00u};
    const _WGDI_BRUSH hollow = {WGDI_BS_NULL, 0};
    const _WGDI_PEN badPen = {7, 1, 0};
    EXPECT_EQ(WGDI_Bitmap_SetPen(h, &badPen), WGDI_E_STYLE);

    // Rectangle: brush inside [2, 8) x [1, 6), a black border on its edge pixels.
    ASSERT_EQ(WGDI_Bitmap_SetPen(h, &black), 0);
    ASSERT_EQ(WGDI_Bitmap_SetBrush(h, &green), 0);
    WGDI_Bitmap_Rectangle(h, 2, 1, 8, 6);
    EXPECT_EQ(Rgb(h, 2, 1), 0x000000u);
    EXPECT_EQ(Rgb(h, 7, 5), 0x000000u);
    EXPECT_EQ(Rgb(h, 4, 3), 0x00FF00u);
    EXPECT_EQ(Rgb(h, 8, 3), 0x808080u);
    // The border takes the outermost pixels, which leaves columns 3 to 6 and rows 2 to 4 for the
    // brush.
    EXPECT_EQ(CountRgb(h, 0x00FF00u), 4 * 3);

    // Polygons: fewer than three points draw nothing; a null pen leaves the
    // fill alone; a null brush leaves the outline alone.
    SurfacePtr p = MakeSurface(20, 12, 0x808080u);
    const _ZK_VEC2D_I32 tri[3] = {{10, 1}, {18, 10}, {2, 10}};
    ASSERT_EQ(WGDI_Bitmap_SetPen(p.get(), &none), 0);
    ASSERT_EQ(WGDI_Bitmap_SetBrush(p.get(), &green), 0);
    EXPECT_EQ(WGDI_Bitmap_Polygon(p.get(), tri, 2), 0);
    EXPECT_EQ(CountRgb(p.get(), 0x00FF00u), 0);
    WGDI_Bitmap_Polygon(p.get(), tri, 3);
    const int filled = CountRgb(p.get(), 0x00FF00u);
    // The triangle has base 16 and height 9, an area of 72; the loose bound proves a filled
    // interior without fixing how edge pixels round.
    EXPECT_GT(filled, 40);
    // A new surface starts with a solid black pen, so black pixels here would mean that selecting
    // the null pen had no effect.
    EXPECT_EQ(CountRgb(p.get(), 0), 0);
    WGDI_Bitmap_SetPen(p.get(), &black);
    WGDI_Bitmap_SetBrush(p.get(), &hollow);
    WGDI_Bitmap_Polygon(p.get(), tri, 3);
    EXPECT_EQ(Rgb(p.get(), 10, 1), 0u);
    // The green is left from the earlier fill: the second polygon must add its outline without
    // touching the interior.
    EXPECT_EQ(Rgb(p.get(), 10, 6), 0x00FF00u);

    // Lines: the pen position moves; the end pixel is left out.
    SurfacePtr l = MakeSurface(10, 4, 0xFFFFFFu);
    WGDI_Bitmap_SetPen(l.get(), &black);
    WGDI_Bitmap_MoveTo(l.get(), 1, 1);
    WGDI_Bitmap_LineTo(l.get(), 6, 1);
    WGDI_Bitmap_LineTo(l.get(), 6, 3);
    // The first line covers x = 1 to 5 in row 1, the second (6, 1) and (6, 2). Leaving out the end
    // pixel keeps joined lines from drawing the corner twice.
    EXPECT_EQ(CountRgb(l.get(), 0), 5 + 2);
    EXPECT_EQ(Rgb(l.get(), 6, 1), 0u);
    EXPECT_EQ(Rgb(l.get(), 6, 3), 0xFFFFFFu);
    WGDI_Bitmap_SetPen(l.get(), &none);
    WGDI_Bitmap_LineTo(l.get(), 0, 3);
    EXPECT_EQ(CountRgb(l.get(), 0), 7);
}

// Any int32 coordinates are safe: clipped, never overflowed.
TEST(WgdiBitmap, ExtremeCoordinatesAreClipped) {
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    SurfacePtr s = MakeSurface(9, 7, 0xFFFFFFu);
    _HWGDI_BITMAP__* h = s.get();
    const _WGDI_PEN black = {WGDI_PS_SOLID, 3, 0};
    const _WGDI_BRUSH red = {WGDI_BS_SOLID, 0x0000FFu};
    WGDI_Bitmap_SetPen(h, &black);
    WGDI_Bitmap_SetBrush(h, &red);
    EXPECT_EQ(WGDI_Bitmap_Rectangle(h, lo, lo, hi, hi), 0);
    // The border lies far outside the surface, so the fill colour alone is visible.
    EXPECT_EQ(CountRgb(h, 0xFF0000u), 9 * 7);
    for (auto [v, w] : {std::pair{lo, hi}, std::pair{hi, lo}}) {
        EXPECT_EQ(WGDI_Bitmap_Rectangle(h, v, v, v, v), 0);
        // The corners are limited before 1 is taken off right and bottom, so INT32_MIN does not
        // wrap round.
        EXPECT_EQ(WGDI_Bitmap_Ellipse(h, v, v, v, v), 0);
        // The centre is computed in double, as lo + hi style sums of extremes could overflow
        // int32. In the first pass the rays stand at 135 and 45 degrees; the span of -90 is raised
        // by 360 to 270.
        EXPECT_EQ(WGDI_Bitmap_Arc(h, lo, lo, hi, hi, v, v, w, v), 0);
        EXPECT_EQ(WGDI_Bitmap_MoveTo(h, v, w), 0);
        EXPECT_EQ(WGDI_Bitmap_LineTo(h, w, v), 0);
        EXPECT_EQ(WGDI_Bitmap_DrawTextW(h, v, v, u"x", 1), 0);
    }
    EXPECT_EQ(WGDI_Bitmap_Ellipse(h, lo, lo, hi, hi), 0);
    const _ZK_VEC2D_I32 huge[4] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    WGDI_Bitmap_SetPen(h, &black);
    const _WGDI_BRUSH green = {WGDI_BS_SOLID, 0x00FF00u};
    WGDI_Bitmap_SetBrush(h, &green);
    EXPECT_EQ(WGDI_Bitmap_Polygon(h, huge, 4), 0);
    // The diagonal lines of the loop crossed the surface, so a full count also shows that the
    // polygon painted over what they left.
    EXPECT_EQ(CountRgb(h, 0x00FF00u), 9 * 7);
}

TEST(WgdiBitmap, CopiesOntoSurfacesAndWindows) {
    SurfacePtr src = MakeSurface(4, 3, 0x0000FFu);
    const _WGDI_BRUSH blue = {WGDI_BS_SOLID, 0xFF0000u};
    const _ZK_LRECT pixel = {0, 0, 1, 1};
    // One blue pixel in the red source marks its top-left corner, so a shifted or flipped copy
    // would show.
    WGDI_Bitmap_FillRect(src.get(), &blue, &pixel);
    SurfacePtr dst = MakeSurface(6, 5, 0x000000u);

    // Placed at (4, 3): only its top-left 2 x 2 lands on the destination.
    ASSERT_EQ(WGDI_Bitmap_DrawOnDC(src.get(), 4, 3, WGB_Bitmap_GetDC(dst.get())), 0);
    EXPECT_EQ(Rgb(dst.get(), 4, 3), 0x0000FFu);
    EXPECT_EQ(Rgb(dst.get(), 5, 4), 0xFF0000u);
    EXPECT_EQ(CountRgb(dst.get(), 0xFF0000u) + CountRgb(dst.get(), 0x0000FFu), 4);
    // At a negative offset the source's far corner lands at the origin.
    ASSERT_EQ(WGDI_Bitmap_DrawOnDC(src.get(), -3, -2, WGB_Bitmap_GetDC(dst.get())), 0);
    // Source pixel (3, 2) lands here, as 3 - 3 = 0 and 2 - 2 = 0. Its right neighbour would need
    // source column 4, which does not exist, so (1, 0) stays black.
    EXPECT_EQ(Rgb(dst.get(), 0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(dst.get(), 1, 0), 0u);
    EXPECT_EQ(WGDI_Bitmap_DrawOnDC(src.get(), 0, 0, nullptr), -1);

    // Onto itself, shifted down and right: a copy, not a smear.
    SurfacePtr self = MakeSurface(3, 3, 0);
    const _WGDI_BRUSH white = {WGDI_BS_SOLID, 0xFFFFFFu};
    WGDI_Bitmap_FillRect(self.get(), &white, &pixel);
    WGDI_Bitmap_DrawOnDC(self.get(), 1, 1, WGB_Bitmap_GetDC(self.get()));
    // A copy that read pixels it had just written would carry the white on from (1, 1) to (2, 2)
    // and give 3.
    EXPECT_EQ(CountRgb(self.get(), 0xFFFFFFu), 2);
    EXPECT_EQ(Rgb(self.get(), 1, 1), 0xFFFFFFu);

    TRecordingPlatform platform;
    TPlatformScope scope(&platform);
    // The window merely has to be a distinct non-null address that can be compared with the
    // recorded one.
    auto* window = reinterpret_cast<HPLATFORM_WINDOW>(&platform);
    EXPECT_EQ(WGDI_Bitmap_DrawOnWnd(dst.get(), 1, 0, window), WGDI_E_OFFSET);
    EXPECT_EQ(WGDI_Bitmap_DrawOnWnd(dst.get(), 0, 0, nullptr), -1);
    ASSERT_EQ(WGDI_Bitmap_DrawOnWnd(dst.get(), 0, 0, window), 0);
    // One frame after three calls: the two refused ones must not reach the platform.
    ASSERT_EQ(platform.frames.size(), 1u);
    EXPECT_EQ(platform.frames[0].Window, window);
    EXPECT_EQ(platform.frames[0].Width, 6);
    EXPECT_EQ(platform.frames[0].Height, 5);
    // The stride is in bytes: 6 pixels of 4 bytes.
    EXPECT_EQ(platform.frames[0].Stride, 24);
    // The same address as row 0 means the platform is handed the surface's own pixels, not a copy.
    EXPECT_EQ(platform.frames[0].Pixels, WGDI_Bitmap_ScanLine(dst.get(), 0));
}

// The record starts zeroed and the loop stops before index 31, so even a longer face name stays
// terminated.
_WGDI_FONT Font(const char16_t* face, int32_t height) {
    _WGDI_FONT f{};
    f.Height = height;
    f.Weight = 400;
    for (int i = 0; face[i] != 0 && i < 31; ++i) f.FaceName[i] = face[i];
    return f;
}

TEST(WgdiBitmap, FontsFallBackToAnInstalledFace) {
    // "Times New Roman" is not part of the system: a face that exists is used.
    const QFont font = ResolveFont(Font(u"Times New Roman", 22));
    EXPECT_TRUE(QFontDatabase::hasFamily(QFontInfo(font).family()))
        << QFontInfo(font).family().toStdString();
    EXPECT_TRUE(QFontDatabase::hasFamily(font.families().value(0)));
    // A positive height is the cell height.
    EXPECT_NEAR(QFontMetrics(font).height(), 22, 1);
    // A negative height becomes the pixel size directly. A positive one is rescaled: if size 22
    // gave a cell of 26, the font would get 22 * 22 / 26, rounded to 19.
    EXPECT_EQ(ResolveFont(Font(u"", -30)).pixelSize(), 30);
}

TEST(WgdiBitmap, TextIsDrawnInsideItsRectangle) {
    SurfacePtr s = MakeSurface(200, 60, 0x303030u);
    _HWGDI_BITMAP__* h = s.get();
    const _WGDI_FONT font = Font(u"Times New Roman", 22);
    ASSERT_EQ(WGDI_Bitmap_SetFont(h, &font), 0);
    // The setters return the previous value, so these two lines also check the defaults, opaque
    // mode and black text.
    EXPECT_EQ(WGDI_Bitmap_SetBkMode(h, WGDI_TRANSPARENT), WGDI_OPAQUE);
    EXPECT_EQ(WGDI_Bitmap_SetTextColor(h, 0x00C0FFu), 0u);

    const char16_t* text = u"\u067E\u0631\u0633\u067E\u06A9\u062A\u06CC\u0648"; // a Persian word
    _ZK_VEC2D_I32 size = {0, 0};
    ASSERT_EQ(WGDI_Bitmap_GetTextSizeW(h, &size, text, -1), &size);
    EXPECT_GT(size.x, 20);
    // The height comes from the font's metrics, not from the glyphs of this word, hence the
    // closeness to the requested 22.
    EXPECT_NEAR(size.y, 22, 1);

    _ZK_LRECT rect = {100, 0, 200, 40};
    const int height = WGDI_Bitmap_DrawTextExW(
        h, text, -1, &rect, WGDI_DT_CENTER | WGDI_DT_VCENTER | WGDI_DT_SINGLELINE, nullptr);
    EXPECT_GT(height, 0);
    // Text pixels (anything but the background) inside the rectangle only,
    // centred: on both halves of it.
    int inside = 0, outside = 0, left = 0, right = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            // Comparing with the background instead of the text colour also counts the blended
            // pixels of antialiased edges.
            if (Rgb(h, x, y) == 0x303030u) continue;
            const bool in = x >= 100 && y < 40;
            (in ? inside : outside)++;
            if (in) (x < 150 ? left : right)++;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    // x = 150 halves the rectangle; asking for over a quarter on either side allows for glyphs of
    // uneven weight.
    EXPECT_GT(left, inside / 4);
    EXPECT_GT(right, inside / 4);

    // CALCRECT measures without drawing.
    SurfacePtr m = MakeSurface(200, 60, 0x303030u);
    WGDI_Bitmap_SetFont(m.get(), &font);
    // A 1 x 1 rectangle is far too small for the word, so a correct width must come from
    // measuring.
    _ZK_LRECT calc = {10, 10, 11, 11};
    EXPECT_GT(WGDI_Bitmap_DrawTextExW(m.get(), text, -1, &calc,
                                      WGDI_DT_CALCRECT | WGDI_DT_SINGLELINE, nullptr),
              0);
    EXPECT_NEAR(calc.Right - calc.Left, size.x, 1);
    // This surface is still in its default opaque mode, so the count also shows that measuring
    // paints no background box.
    EXPECT_EQ(CountRgb(m.get(), 0x303030u), 200 * 60);

    // An opaque background fills behind plain text.
    WGDI_Bitmap_SetBkMode(m.get(), WGDI_OPAQUE);
    WGDI_Bitmap_SetBkColor(m.get(), 0x0000FFu);
    ASSERT_EQ(WGDI_Bitmap_DrawTextW(m.get(), 5, 5, u"GDI", 3), 0);
    // The background box starts exactly at the text position, which makes its corner a fixed point
    // to test whatever the font.
    EXPECT_EQ(Rgb(m.get(), 5, 5), 0xFF0000u);
}

TEST(WgdiBitmap, EllipsesAndArcsStayInTheirBox) {
    SurfacePtr s = MakeSurface(40, 30, 0xFFFFFFu);
    const _WGDI_PEN black = {WGDI_PS_SOLID, 1, 0};
    const _WGDI_BRUSH red = {WGDI_BS_SOLID, 0x0000FFu};
    WGDI_Bitmap_SetPen(s.get(), &black);
    WGDI_Bitmap_SetBrush(s.get(), &red);
    // Qt receives a box of 19 x 14, one less each way, because a 1-pixel outline reaches one pixel
    // past the box it is given; the drawing then ends at x = 24 and y = 19.
    ASSERT_EQ(WGDI_Bitmap_Ellipse(s.get(), 5, 5, 25, 20), 0);
    EXPECT_EQ(Rgb(s.get(), 15, 12), 0xFF0000u);
    EXPECT_EQ(Rgb(s.get(), 5, 5), 0xFFFFFFu); // a corner of the box is outside
    // The centre is (33, 7), so the rays point at 0 and 90 degrees and the span is a quarter turn,
    // passed to Qt as 1440 sixteenths of a degree.
    ASSERT_EQ(WGDI_Bitmap_Arc(s.get(), 28, 2, 38, 12, 38, 7, 33, 2), 0);
    int arc = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool black = Rgb(s.get(), x, y) == 0;
            // The ellipse outline is black too but ends before x = 25, so black from here
            // rightwards belongs to the arc.
            if (x >= 28 && black) ++arc;
            // The quarter from 3 o'clock to 12 o'clock: the box's top-right.
            if (black && x >= 26) {
                // The limits sit one pixel beyond the centre (33, 7) to allow for rounding at the
                // arc's ends.
                EXPECT_GE(x, 32);
                EXPECT_LE(y, 8);
            }
        }
    // The position checks run on black pixels alone and would pass if nothing were drawn; this
    // count rules that out.
    EXPECT_GT(arc, 4);
}

} // namespace
} // namespace torvane::display::test

// The caption texts, byte for byte, and what each menu shows.
#include <gtest/gtest.h>

#include <string>

#include "display/viewport_captions.h"
#include "texts/ui_texts.h"
#include "viewport/viewport3d.h"

namespace torvane::display::test {
namespace {

// The captions' code points, written out so that a look-alike letter (an
// Arabic yeh or kaf for the Persian ones) fails.
TEST(ViewportCaptions, TextsAreTheSystemsOwnBytes) {
    // The position in this array is the view type, with the perspective name at 0. Yeh is U+06CC
    // here, not U+064A, and kaf is U+06A9, not U+0643; the pairs can look the same on screen but
    // differ in their UTF-8 bytes.
    const char* const views[9] = {
        "\u067E\u0631\u0633\u067E\u06A9\u062A\u06CC\u0648",
        "\u0627\u0631\u062A\u0648\u06AF\u0631\u0627\u0641\u06CC\u06A9",
        "\u0628\u0627\u0644\u0627",
        "\u0686\u067E",
        "\u0631\u0627\u0633\u062A",
        "\u0631\u0648\u0628\u0631\u0648",
        "\u067E\u0634\u062A",
        "\u067E\u0627\u06CC\u06CC\u0646",
        "\u062F\u0648\u0631\u0628\u06CC\u0646",
    };
    // Wrapping one side in std::string makes the comparison go by content; two plain char pointers
    // would be compared by address.
    for (int t = 0; t < 9; ++t) EXPECT_EQ(std::string(texts::kViewTypeCaptions[t]), views[t]) << t;
    const char* const shades[4] = {
        "\u0631\u0646\u06AF \u0645\u0637\u0644\u0642",
        "\u062A\u062E\u062A",
        "\u0635\u06CC\u0642\u0644\u06CC",
        "\u06A9\u0627\u0631\u062A\u0648\u0646\u06CC",
    };
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(std::string(texts::kShadeStyleCaptions[s]), shades[s]) << s;
    EXPECT_EQ(std::string(texts::kCaptionSuffixSolid), " + \u067E\u0648\u0633\u062A\u0647");
    EXPECT_EQ(std::string(texts::kCaptionSuffixWireframe), " + \u0633\u06CC\u0645\u06CC");
    EXPECT_EQ(std::string(texts::kDriverCaptionGDI), "GDI");
}

TEST(ViewportCaptions, ViewAndShadeCaptions) {
    const std::string perspective = texts::kViewTypeCaptions[0];
    // 0 and 9 sit just outside the named range 1 to 8 at either end, and the largest value shows
    // that the bound also holds far from it.
    for (uint32_t t : {0u, 9u, 100u, 0xFFFFFFFFu})
        EXPECT_EQ(ViewportCaptions_ViewName(t), perspective) << t;
    for (uint32_t t = 1; t <= 8; ++t)
        EXPECT_EQ(std::string(ViewportCaptions_ViewName(t)), texts::kViewTypeCaptions[t]) << t;

    const std::string smooth = texts::kShadeStyleCaptions[2];
    const std::string solid = texts::kCaptionSuffixSolid, wire = texts::kCaptionSuffixWireframe;
    struct TCase {
        uint32_t style, options;
        std::string text;
    };
    // Option value 4 must add no suffix, and style 4, one past the last name, must leave only the
    // suffix. The first case also fixes the order, solid before wireframe.
    const TCase cases[] = {
        {2, DRAWOPT_SOLID | DRAWOPT_WIREFRAME, smooth + solid + wire},
        {2, DRAWOPT_WIREFRAME, smooth + wire},
        {2, 4, smooth},
        {0, DRAWOPT_SOLID, texts::kShadeStyleCaptions[0] + solid},
        {4, DRAWOPT_SOLID, solid},
        {3, 0, texts::kShadeStyleCaptions[3]},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ViewportCaptions_ShadeText(c.style, c.options), c.text)
            << c.style << "/" << c.options;
}

TEST(ViewportCaptions, PlacesAndColoursComeFromTheViewport) {
    TViewport3D vp;
    vp.View_SetWH(1024, 512, 800, 600);
    vp.View_SetType(VIEW3D_TOP);
    vp.ShadeStyle_Set(SHADE_SOLID);
    vp.DrawOptions_Set(DRAWOPT_WIREFRAME);
    // The point (790, 5) falls in menu 0, whose rectangle starts at x = 700 and spans rows 0 to
    // 40. This has to come before the captions are fetched, because they hold copies of the
    // colours as they were at that moment.
    vp.MenuUI_SelectMenuByXY(790, 5);
    const auto captions = ViewportCaptions_Get(vp, "GDI");
    EXPECT_EQ(captions[0].Text, texts::kViewTypeCaptions[2]);
    EXPECT_EQ(captions[1].Text,
              std::string(texts::kShadeStyleCaptions[1]) + texts::kCaptionSuffixWireframe);
    EXPECT_EQ(captions[2].Text, "GDI");
    // The left edges fall from menu 0 to menu 2, so the view's name is the rightmost caption.
    const int32_t lefts[3] = {700, 480, 380};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(captions[i].Rect.Left, lefts[i]) << i;
        EXPECT_EQ(captions[i].Rect.Top, 0);
        EXPECT_EQ(captions[i].Rect.Bottom, 40);
    }
    EXPECT_EQ(captions[0].Color, 0x00C0FFu); // highlighted, top byte cleared
    // Menu 1 was not selected, so it shows the ordinary colour beside the highlighted one.
    EXPECT_EQ(captions[1].Color, 0xAAAAAAu);

    const _WGDI_FONT font = ViewportCaptions_Font();
    EXPECT_EQ(font.Height, 22);
    EXPECT_EQ(font.Weight, 500);
    // The combined value is 0 only when all three style flags are 0.
    EXPECT_EQ(font.Italic | font.Underline | font.StrikeOut, 0);
    // Building the string from FaceName reads up to the first zero, so this also checks that the
    // name is terminated.
    EXPECT_EQ(std::u16string(font.FaceName), u"Times New Roman");
}

} // namespace
} // namespace torvane::display::test

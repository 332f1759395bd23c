/*
 * Checks both conversions against pixels known in advance. The helpers build a system bitmap from
 * a pixel list and read one back, so each test compares plain values. One test goes from bitmap to
 * picture and back, one starts from hand-written picture words, and the last covers the inputs
 * that give null.
 */
#include "io/picture_convert.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "io/picture_testutil.h"

namespace torvane::io::test {

namespace {

// The fixture "F" with a different alpha in every pixel.
std::vector<TRgba> FixtureWithAlpha() {
    std::vector<TRgba> px = FixtureF();
    // The 30 pixels get alphas from 10 to 10 + 7 * 29 = 213: all fit a byte, differ from each
    // other and are not 0, so a kept alpha cannot pass for a cleared one.
    for (size_t i = 0; i < px.size(); ++i) px[i].a = uint8_t(10 + 7 * i);
    return px;
}

// The caller releases the result. The checks are EXPECT because gtest's ASSERT macros cannot be
// used in a function that returns a value.
HZK_BITMAP__* MakeBitmap(const std::vector<TRgba>& px, uint32_t width, uint32_t height) {
    const _ZK_BITMAP_STRUCT desc{width, height, ZK_PIXFMT_RGBA_U8};
    HZK_BITMAP__* bitmap = nullptr;
    EXPECT_EQ(ZK_Bitmap_Create(&bitmap, &desc), 0);
    for (uint32_t y = 0; y < height; ++y) {
        EXPECT_EQ(ZK_Bitmap_SetPixelsData(bitmap, &px[size_t(y) * width], y, 0, width), 0);
    }
    return bitmap;
}

std::vector<TRgba> ReadBitmap(HZK_BITMAP__* bitmap) {
    // Zeroed so that, should the call fail without filling it, the size is 0 x 0 and the result an
    // empty list.
    _ZK_BITMAP_STRUCT desc{};
    EXPECT_EQ(ZK_Bitmap_GetStruct(bitmap, &desc), 0);
    EXPECT_EQ(desc.PixelFormat, ZK_PIXFMT_RGBA_U8);
    std::vector<TRgba> px(size_t(desc.Width) * desc.Height);
    for (uint32_t y = 0; y < desc.Height; ++y) {
        ZK_Bitmap_GetPixelsData(bitmap, &px[size_t(y) * desc.Width], y, 0, 0);
    }
    return px;
}

TEST(PictureConvert, BitmapToPictureIsBlueGreenRedZero) {
    const int w = kFixtureWidth, h = kFixtureHeight;
    const std::vector<TRgba> px = FixtureWithAlpha();
    HZK_BITMAP__* bitmap = MakeBitmap(px, w, h);
    std::unique_ptr<TDisplayBitmap> picture = HZK_Bitmap_To_TBitmap(bitmap);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->Width(), w);
    ASSERT_EQ(picture->Height(), h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const TRgba& p = px[size_t(y) * w + x];
            // The whole word is compared, so the top byte must be 0 too: a red pixel with alpha 10
            // must give 0x00FF0000.
            const uint32_t want = uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
            EXPECT_EQ(picture->Row(y)[x], want) << x << ", " << y;
        }
    }

    // And back: the colours return, the fourth byte is now 0.
    HZK_BITMAP__* back = Mat_Create_hBitmap_From_TBitmap(picture.get());
    ASSERT_NE(back, nullptr);
    std::vector<TRgba> want = px;
    for (TRgba& p : want) p.a = 0;
    EXPECT_EQ(ReadBitmap(back), want);
    ZK_Bitmap_Release(back);
    ZK_Bitmap_Release(bitmap);
}

TEST(PictureConvert, PictureToBitmapKeepsTheFourthByte) {
    TDisplayBitmap picture;
    ASSERT_TRUE(picture.SetSize(3, 2));
    const uint32_t words[6] = {0xAB112233, 0x00FF0000, 0x0000FF00,
                               0x000000FF, 0x80FFFFFF, 0x01020304};
    // Three words to a row: i = 4 lands in row 1, column 1.
    for (int i = 0; i < 6; ++i) picture.Row(i / 3)[i % 3] = words[i];
    HZK_BITMAP__* bitmap = Mat_Create_hBitmap_From_TBitmap(&picture);
    ASSERT_NE(bitmap, nullptr);
    // Each word reads as fourth byte, red, green, blue from its top: 0x01020304 gives red 2, green
    // 3, blue 4 and alpha 1.
    const std::vector<TRgba> want = {{0x11, 0x22, 0x33, 0xAB}, {0xFF, 0, 0, 0},
                                     {0, 0xFF, 0, 0},          {0, 0, 0xFF, 0},
                                     {0xFF, 0xFF, 0xFF, 0x80}, {0x02, 0x03, 0x04, 0x01}};
    EXPECT_EQ(ReadBitmap(bitmap), want);
    ZK_Bitmap_Release(bitmap);
}

TEST(PictureConvert, NothingToConvertGivesNull) {
    EXPECT_EQ(Mat_Create_hBitmap_From_TBitmap(nullptr), nullptr);
    TDisplayBitmap empty;
    // No SetSize call was made, so this takes the path for a picture without pixels.
    EXPECT_EQ(Mat_Create_hBitmap_From_TBitmap(&empty), nullptr);

    EXPECT_EQ(HZK_Bitmap_To_TBitmap(nullptr), nullptr);
    // Only 8-bit RGBA bitmaps have the picture's layout.
    const _ZK_BITMAP_STRUCT floats{2, 2, ZK_PIXFMT_RGBA_F32};
    HZK_BITMAP__* bitmap = nullptr;
    // Creation has to succeed, or the null expected below would come from a missing bitmap and not
    // from its format.
    ASSERT_EQ(ZK_Bitmap_Create(&bitmap, &floats), 0);
    EXPECT_EQ(HZK_Bitmap_To_TBitmap(bitmap), nullptr);
    ZK_Bitmap_Release(bitmap);
}

} // namespace

} // namespace torvane::io::test

/*
 * Checks the environment image from three sides: exact pixel values and refusals on hand-made
 * bitmaps, a JPEG pair written to a temporary folder, and the pair beside the test executable.
 * Bitmaps go into TBitmap and files into TTempFolder, so an ASSERT that leaves a test early still
 * cleans up. The tests share no state and can run in any order.
 */
#include "scene/environment_map.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "io/picture_testutil.h"

namespace {

// Owns a bitmap for the length of a test.
struct TBitmap {
    HZK_BITMAP__* h = nullptr;
    explicit TBitmap(HZK_BITMAP__* bitmap = nullptr) : h(bitmap) {}
    // A copy would release the same handle a second time, so copying is ruled out.
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    ~TBitmap() {
        if (h != nullptr) ZK_Bitmap_Release(h);
    }
};

// An RGBA_U8 bitmap of width x height from packed pixels, row 0 first.
HZK_BITMAP__* MakeRgba8(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels,
                        uint32_t format = ZK_PIXFMT_RGBA_U8) {
    const _ZK_BITMAP_STRUCT desc = {width, height, format};
    HZK_BITMAP__* b = nullptr;
    EXPECT_EQ(ZK_Bitmap_Create(&b, &desc), 0);
    // For another format the packed pixels are not written. Such a bitmap is useful only for its
    // format and size.
    if (format == ZK_PIXFMT_RGBA_U8) {
        for (uint32_t r = 0; r < height; ++r) {
            // Row r starts at element r * width, so with a width of 3 the second row starts at
            // element 3.
            EXPECT_EQ(ZK_Bitmap_SetPixelsData(b, &pixels[r * width], r, 0, width), 0);
        }
    }
    return b;
}

// Red sits in the lowest byte and alpha in the highest: Packed(10, 20, 30, 255) is 0xFF1E140A.
// Arguments must stay within 0 to 255, or they spill into the next channel.
uint32_t Packed(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

_ZK_VEC4D_F32 PixelAt(HZK_BITMAP__* b, uint32_t x, uint32_t y) {
    // Composed channels are not negative, so a pixel left at -1 by a failed read cannot pass for a
    // result.
    _ZK_VEC4D_F32 p = {-1, -1, -1, -1};
    // The bitmap call takes the row before the column, the reverse of this helper's x, y order.
    EXPECT_EQ(ZK_Bitmap_GetPixelsData(b, &p, y, x, 1), 0);
    return p;
}

// A fresh folder under the system's temporary folder, removed afterwards.
struct TTempFolder {
    std::filesystem::path Path;
    TTempFolder() {
        // The process id and the test name keep parallel runs and tests apart. current_test_info()
        // is null outside a running test, so this object must be created inside one.
        Path = std::filesystem::temp_directory_path() /
               ("torvane_env_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left behind.
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
    }
    ~TTempFolder() { std::filesystem::remove_all(Path); }
};

void WriteJpeg(const std::filesystem::path& path, int width, int height, uint8_t r, uint8_t g,
               uint8_t b) {
    picture_test::Bytes rgb;
    for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
    const picture_test::Bytes jpeg = picture_test::EncodeJpeg(width, height, rgb);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT returns from this helper only. The failure is recorded, but the calling test carries
    // on.
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(jpeg.data(), 1, jpeg.size(), f), jpeg.size());
    std::fclose(f);
}

TEST(EnvironmentMap, ComposesSkyAndSunPixelByPixel) {
    // 3 x 2 pictures with a different pixel at every position, so a flip or
    // a transposition shows.
    const std::vector<uint32_t> sky = {Packed(51, 51, 51, 200), Packed(0, 0, 0, 255),
                                       Packed(255, 0, 0, 10),   Packed(0, 255, 0, 20),
                                       Packed(0, 0, 255, 30),   Packed(102, 153, 204, 0)};
    const std::vector<uint32_t> sun = {Packed(255, 0, 0, 0),     Packed(0, 0, 0, 0),
                                       Packed(0, 0, 0, 99),      Packed(0, 0, 51, 0),
                                       Packed(255, 255, 255, 0), Packed(0, 0, 0, 0)};
    TBitmap skyBitmap(MakeRgba8(3, 2, sky)), sunBitmap(MakeRgba8(3, 2, sun));
    TBitmap env(Environment_Compose(skyBitmap.h, sunBitmap.h));
    ASSERT_NE(env.h, nullptr);
    _ZK_BITMAP_STRUCT desc;
    ASSERT_EQ(ZK_Bitmap_GetStruct(env.h, &desc), 0);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.PixelFormat, ZK_PIXFMT_RGBA_F32);

    struct TCase {
        uint32_t x, y;
        float r, g, b, a;
    };
    // The pixel at x, y is element y * 3 + x of the lists above. For (0, 1) that is element 3: sky
    // green 255 gives 1.5, sun blue 51 gives 0.2 * 100 = 20, and alpha is the sky's 20 / 255.
    const TCase cases[] = {
        {0, 0, 100.3f, 0.3f, 0.3f, 200 / 255.0f}, // the sky's alpha, not the sun's
        {1, 0, 0.0f, 0.0f, 0.0f, 1.0f},           {2, 0, 1.5f, 0.0f, 0.0f, 10 / 255.0f},
        {0, 1, 0.0f, 1.5f, 20.0f, 20 / 255.0f},   {1, 1, 100.0f, 100.0f, 101.5f, 30 / 255.0f},
        {2, 1, 0.6f, 0.9f, 1.2f, 0.0f},
    };
    for (const TCase& c : cases) {
        const _ZK_VEC4D_F32 p = PixelAt(env.h, c.x, c.y);
        EXPECT_NEAR(p.x, c.r, 1e-4) << c.x << "," << c.y;
        EXPECT_NEAR(p.y, c.g, 1e-4) << c.x << "," << c.y;
        EXPECT_NEAR(p.z, c.b, 1e-4) << c.x << "," << c.y;
        // Alpha is not scaled, so it gets a tighter tolerance than the colours, which reach about
        // 100 where neighbouring floats are already some 8e-6 apart.
        EXPECT_NEAR(p.w, c.a, 1e-6) << c.x << "," << c.y;
    }
}

TEST(EnvironmentMap, RefusesPicturesThatDoNotMatch) {
    const std::vector<uint32_t> six(6, Packed(10, 20, 30, 255));
    const std::vector<uint32_t> eight(8, Packed(10, 20, 30, 255));
    TBitmap sky(MakeRgba8(3, 2, six));
    TBitmap wider(MakeRgba8(4, 2, eight)), taller(MakeRgba8(2, 4, eight));
    // This one has as many pixels as the 3 x 2 sky, so comparing total sizes alone would let it
    // through.
    TBitmap narrower(MakeRgba8(2, 3, six));
    // Both of these match the sky's size, which leaves the format as the sole ground for refusal.
    TBitmap rgbSun(MakeRgba8(3, 2, six, ZK_PIXFMT_RGB_U8));
    TBitmap floatSun(MakeRgba8(3, 2, six, ZK_PIXFMT_RGBA_F32));
    struct TCase {
        const char* What;
        // The table borrows its handles; the TBitmap objects above keep ownership and outlive it.
        HZK_BITMAP__* Sky;
        HZK_BITMAP__* Sun;
    };
    const TCase cases[] = {
        {"sun wider", sky.h, wider.h},
        {"sun taller", sky.h, taller.h},
        {"sun smaller", sky.h, narrower.h},
        {"sky larger", wider.h, sky.h},
        {"three-channel sun", sky.h, rgbSun.h},
        {"float sun", sky.h, floatSun.h},
        {"three-channel sky", rgbSun.h, sky.h},
        {"no sky", nullptr, sky.h},
        {"no sun", sky.h, nullptr},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Environment_Compose(c.Sky, c.Sun), nullptr) << c.What;
    }
}

TEST(EnvironmentMap, LoadsThePairFromAFolder) {
    TTempFolder folder;
    WriteJpeg(folder.Path / kEnvironmentSkyFile, 8, 4, 51, 51, 51);
    WriteJpeg(folder.Path / kEnvironmentSunFile, 8, 4, 255, 0, 0);
    TBitmap env(Environment_Load(folder.Path));
    ASSERT_NE(env.h, nullptr);
    _ZK_BITMAP_STRUCT desc;
    ASSERT_EQ(ZK_Bitmap_GetStruct(env.h, &desc), 0);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 4u);
    // JPEG is lossy: a step of 2 in a channel is allowed.
    const _ZK_VEC4D_F32 p = PixelAt(env.h, 5, 2);
    // A step of 2 in both pictures moves a channel by 2 * (1.5 + 100) / 255, about 0.8. Nearly all
    // of that comes from the sun's scale.
    EXPECT_NEAR(p.x, 100.3f, 2 * (100.0f + 1.5f) / 255);
    EXPECT_NEAR(p.y, 0.3f, 2 * (100.0f + 1.5f) / 255);
    EXPECT_NEAR(p.z, 0.3f, 2 * (100.0f + 1.5f) / 255);
    // JPEG stores no alpha, so the loaded sky has to come out fully opaque, and lossy coding
    // cannot disturb that value.
    EXPECT_EQ(p.w, 1.0f);
}

TEST(EnvironmentMap, LoadGivesNothingForAMissingOrMismatchedPair) {
    TTempFolder folder;
    // The calls build on one another: an empty folder, then the sky alone, then both files with
    // widths 8 and 16. Each gets one step further before it is refused.
    EXPECT_EQ(Environment_Load(folder.Path), nullptr);
    WriteJpeg(folder.Path / kEnvironmentSkyFile, 8, 4, 51, 51, 51);
    EXPECT_EQ(Environment_Load(folder.Path), nullptr) << "sun missing";
    WriteJpeg(folder.Path / kEnvironmentSunFile, 16, 4, 255, 0, 0);
    EXPECT_EQ(Environment_Load(folder.Path), nullptr) << "sun wider than the sky";
    // Joining a file name to an empty path would give a relative name and search the current
    // directory, so an empty folder has to be refused outright.
    EXPECT_EQ(Environment_Load({}), nullptr);
}

TEST(EnvironmentMap, TextureFolderIsBesideTheExecutableAndHoldsTheProjectsPair) {
    const std::filesystem::path folder = Environment_GetTextureFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.filename(), "Textures");
    // This read_symlink overload throws on failure, which fails the test instead of comparing
    // against an empty path.
    EXPECT_EQ(folder.parent_path(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
    // The build paints the pair into this folder.
    TBitmap env(Environment_Load(folder));
    ASSERT_NE(env.h, nullptr) << folder;
    _ZK_BITMAP_STRUCT desc;
    ASSERT_EQ(ZK_Bitmap_GetStruct(env.h, &desc), 0);
    // The build decides the picture size, so the test asks only that it is not zero.
    EXPECT_GT(desc.Width, 0u);
    EXPECT_GT(desc.Height, 0u);
}

} // namespace

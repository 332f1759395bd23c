/*
 * Tests picture import from encoded bytes to bitmap pixels. Small pictures are encoded in memory
 * by the test helpers, decoded through the importer's entry points and compared with the fixture
 * they were made from. The lossless cases form one table, which the truncation and corruption
 * tests reuse with a JPEG added. Further tests check refusals by format and size, and the file
 * tests read from the test data folder or from a scratch folder made for the one test.
 */
#include "io/zk_picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/picture_testutil.h"
#include "io/zk_picture_internal.h"
#include "testing/handle_ptr.h"

namespace torvane::io::test {

namespace {

using handle_ptr::TBitmapPtr;

// Puts the new bitmap into a TBitmapPtr at once, so no test releases it by hand. Empty data
// arrives as size 0, possibly with a null pointer.
TBitmapPtr Decode(const Bytes& data, uint32_t formats = ZK_PICTURE_FORMAT_ANY) {
    return TBitmapPtr(ZK_Picture_Decode(data.data(), data.size(), formats));
}

// Reads the bitmap back row by row into one packed array, so pixel (x, y) sits at y * Width + x.
// The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
std::vector<TRgba> Pixels(HZK_BITMAP__* bitmap) {
    _ZK_BITMAP_STRUCT desc;
    EXPECT_EQ(ZK_Bitmap_GetStruct(bitmap, &desc), 0);
    EXPECT_EQ(desc.PixelFormat, ZK_PIXFMT_RGBA_U8);
    std::vector<TRgba> out(size_t(desc.Width) * desc.Height);
    for (uint32_t y = 0; y < desc.Height; ++y) {
        EXPECT_EQ(ZK_Bitmap_GetPixelsData(bitmap, &out[size_t(y) * desc.Width], y, 0, 0), 0);
    }
    return out;
}

_ZK_BITMAP_STRUCT Struct(HZK_BITMAP__* bitmap) {
    // Zeroed first because the result of the call below is not checked.
    _ZK_BITMAP_STRUCT desc{};
    ZK_Bitmap_GetStruct(bitmap, &desc);
    return desc;
}

std::string Testdata(const char* name) {
    return std::string(TORVANE_TESTDATA_DIR) + "/" + name;
}

// ASCII paths only: the test data folder's.
std::u16string Widen(const std::string& ascii) {
    // Each char becomes one UTF-16 unit by itself. A multi-byte UTF-8 character would turn into
    // several wrong units, so non-ASCII names are appended as u"" literals instead.
    return std::u16string(ascii.begin(), ascii.end());
}

// The fixture "F" in the per-pixel form each encoder wants.
Bytes FixtureSamples(const std::function<Bytes(bool inF)>& sample) {
    Bytes out;
    for (const TRgba& p : FixtureF()) {
        // A red value of 255 marks a pixel of the F; every other pixel is background.
        const Bytes s = sample(p.r == 255);
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

// The fixture's shape in two other colours, for encodings that cannot or do not keep its own.
std::vector<TRgba> FixtureExpect(TRgba f, TRgba background) {
    std::vector<TRgba> out;
    for (const TRgba& p : FixtureF()) out.push_back(p.r == 255 ? f : background);
    return out;
}

// One picture under test. Pixels in expect run row by row from the top; the list is empty for the
// JPEG that AllFixtures adds, so tests over that table must not compare against it.
struct TLosslessCase {
    const char* name;
    Bytes file;
    std::vector<TRgba> expect;
};

// The fixture in every lossless layout the importer must read, with the
// pixels each must give.
std::vector<TLosslessCase> LosslessCases() {
    // The opaque colours of the palette and GIF cases. In both palettes entry 0 is blue and entry
    // 1 is red; the PNG's alpha list {255, 128} gives entry 1 its alpha of 128.
    const TRgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    const uint32_t w = kFixtureWidth, h = kFixtureHeight;
    return {
        {"png rgb 8", EncodePng(w, h, 2, 8, FixtureRgb()), FixtureF()},
        {"png rgba 8", EncodePng(w, h, 6, 8, FixtureSamples([](bool f) {
                                     // Two different alphas, neither 0 nor 255, show that alpha
                                     // comes from the file and that the colours are not multiplied
                                     // by it.
                                     return f ? Bytes{255, 0, 0, 200} : Bytes{0, 0, 255, 17};
                                 })),
         FixtureExpect({255, 0, 0, 200}, {0, 0, 255, 17})},
        // 16-bit samples keep their high byte.
        {"png rgb 16", EncodePng(w, h, 2, 16, FixtureSamples([](bool f) {
                                     // PNG stores 16-bit samples high byte first. The F's FF12,
                                     // 0080, 01FF give 255, 0, 1, and the background's 00FF, 7FFF,
                                     // FE01 give 0, 127, 254. Scaling with rounding would turn
                                     // 01FF into 2 and fail.
                                     return f ? Bytes{0xFF, 0x12, 0, 0x80, 0x01, 0xFF}
                                              : Bytes{0, 0xFF, 0x7F, 0xFF, 0xFE, 0x01};
                                 })),
         FixtureExpect({255, 0, 1, 255}, {0, 127, 254, 255})},
        {"png grey 8",
         EncodePng(w, h, 0, 8, FixtureSamples([](bool f) { return Bytes{uint8_t(f ? 200 : 30)}; })),
         FixtureExpect({200, 200, 200, 255}, {30, 30, 30, 255})},
        {"png grey 16", EncodePng(w, h, 0, 16, FixtureSamples([](bool f) {
                                      // 0xC8 is 200 and 0x1E is 30; the low bytes must leave no
                                      // trace. The one grey value then fills red, green and blue.
                                      return f ? Bytes{0xC8, 0xFF} : Bytes{0x1E, 0x00};
                                  })),
         FixtureExpect({200, 200, 200, 255}, {30, 30, 30, 255})},
        {"png grey alpha", EncodePng(w, h, 4, 8, FixtureSamples([](bool f) {
                                         // The background is fully transparent but must still keep
                                         // its grey of 10.
                                         return f ? Bytes{90, 255} : Bytes{10, 0};
                                     })),
         FixtureExpect({90, 90, 90, 255}, {10, 10, 10, 0})},
        {"png palette",
         EncodePng(w, h, 3, 8, FixtureSamples([](bool f) { return Bytes{uint8_t(f ? 1 : 0)}; }),
                   Bytes{0, 0, 255, 255, 0, 0}, Bytes{255, 128}),
         FixtureExpect({255, 0, 0, 128}, blue)},
        {"gif",
         EncodeGif(w, h, FixtureSamples([](bool f) { return Bytes{uint8_t(f ? 1 : 0)}; }),
                   Bytes{0, 0, 255, 255, 0, 0}),
         FixtureExpect(red, blue)},
        {"bmp", EncodeBmp(w, h, FixtureRgb()), FixtureF()},
    };
}

// Every fixture, the lossy JPEG too (without expected pixels).
std::vector<TLosslessCase> AllFixtures() {
    std::vector<TLosslessCase> cases = LosslessCases();
    cases.push_back({"jpeg", EncodeJpeg(kFixtureWidth, kFixtureHeight, FixtureRgb()), {}});
    return cases;
}

TEST(PictureDecode, LosslessFormatsGiveTheFixtureTopRowFirst) {
    for (const TLosslessCase& c : LosslessCases()) {
        SCOPED_TRACE(c.name);
        TBitmapPtr bitmap = Decode(c.file);
        ASSERT_NE(bitmap, nullptr);
        const _ZK_BITMAP_STRUCT desc = Struct(bitmap.get());
        EXPECT_EQ(desc.Width, uint32_t(kFixtureWidth));
        EXPECT_EQ(desc.Height, uint32_t(kFixtureHeight));
        const std::vector<TRgba> got = Pixels(bitmap.get());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], c.expect[i])
                << "pixel " << i % kFixtureWidth << ", " << i / kFixtureWidth;
        }
    }
}

TEST(PictureDecode, JpegKeepsTheShapeAndChannelOrder) {
    TBitmapPtr bitmap = Decode(EncodeJpeg(kFixtureWidth, kFixtureHeight, FixtureRgb()));
    ASSERT_NE(bitmap, nullptr);
    const std::vector<TRgba> got = Pixels(bitmap.get());
    const std::vector<TRgba> want = FixtureF();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // Lossy: the dominant channel and full alpha are what must survive.
        const bool red = want[i].r == 255;
        // Red must stay above 128 exactly where the fixture is red, and blue exactly where it is
        // not. Swapped red and blue channels would fail at every pixel, while small compression
        // errors pass.
        EXPECT_EQ(got[i].r > 128, red) << "pixel " << i;
        EXPECT_EQ(got[i].b > 128, !red) << "pixel " << i;
        EXPECT_EQ(got[i].a, 255);
    }
}

TEST(PictureDecode, GifWithGrowingCodesRoundTrips) {
    // 40 x 25 pixels of 16 colours: long enough for the LZW codes to widen.
    const uint32_t w = 40, h = 25;
    Bytes palette, indices;
    // Entry i is (i * 16, 255 - i, 7), so entry 3 is (48, 252, 7). No two entries are equal, so a
    // wrong index shows up as a wrong colour.
    for (int i = 0; i < 16; ++i)
        palette.insert(palette.end(), {uint8_t(i * 16), uint8_t(255 - i), 7});
    // The i / 13 term shifts the 16-step cycle of i * 7 every 13 pixels. Pixel 12 gives 84 % 16 =
    // 4, and pixel 13 gives (91 + 1) % 16 = 12 where the plain cycle would give 11.
    for (uint32_t i = 0; i < w * h; ++i) indices.push_back(uint8_t((i * 7 + i / 13) % 16));
    TBitmapPtr bitmap = Decode(EncodeGif(w, h, indices, palette));
    ASSERT_NE(bitmap, nullptr);
    const std::vector<TRgba> got = Pixels(bitmap.get());
    for (uint32_t i = 0; i < w * h; ++i) {
        const uint8_t* c = &palette[indices[i] * 3];
        ASSERT_EQ(got[i], (TRgba{c[0], c[1], c[2], 255})) << "pixel " << i;
    }
}

TEST(PictureDecode, RefusesWhatItMustNotDecode) {
    const Bytes png = EncodePng(kFixtureWidth, kFixtureHeight, 2, 8, FixtureRgb());
    // The start of a PSD header: signature, version 1, six reserved bytes and a channel count of
    // 3. Zeros fill it up to 64 bytes.
    Bytes psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
    psd.resize(64, 0);
    const struct {
        const char* name;
        Bytes data;
        uint32_t formats;
    } cases[] = {
        {"empty", {}, ZK_PICTURE_FORMAT_ANY},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'n', 'g'}, ZK_PICTURE_FORMAT_ANY},
        // Formats the decoder knows but the system does not accept.
        {"tga", EncodeTga(kFixtureWidth, kFixtureHeight, FixtureRgb()), ZK_PICTURE_FORMAT_ANY},
        {"psd", psd, ZK_PICTURE_FORMAT_ANY},
        {"png outside the mask", png, ZK_PICTURE_FORMAT_JPEG | ZK_PICTURE_FORMAT_BMP},
        {"no format in the mask", png, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.data, c.formats), nullptr);
    }
    // The size is not 0 here, so the null pointer itself must be what is refused.
    EXPECT_EQ(ZK_Picture_Decode(nullptr, 100, ZK_PICTURE_FORMAT_ANY), nullptr);
    // The same bytes decode once the mask admits PNG, so the two PNG refusals above come from the
    // mask and not from the picture.
    EXPECT_NE(Decode(png, ZK_PICTURE_FORMAT_PNG), nullptr);
}

// A grey PNG of the given size whose IDAT holds the rows only when withData.
Bytes GreyPng(uint32_t width, uint32_t height, bool withData) {
    // One byte per pixel. Without data nothing is allocated here, which matters for the refused
    // sizes: 65535 x 65535 would need over 4 GB of samples.
    Bytes samples;
    if (withData) samples.assign(size_t(width) * height, 77);
    return EncodePng(width, height, 0, 8, samples);
}

TEST(PictureDecode, SizeLimitIsCheckedFromTheHeader) {
    const uint32_t max = ZK_PICTURE_MAX_SIDE;
    // Each axis is tried at the limit of 16384 and one past it. 0x7FFFFFFF is the largest value a
    // 32-bit int holds and 0x80000000 the first that does not fit, while the importer receives
    // width and height as int.
    const struct {
        uint32_t width, height;
        bool accepted;
    } cases[] = {
        {max, 1, true},         {1, max, true},          {max + 1, 1, false},
        {1, max + 1, false},    {max, max + 1, false},   {65535, 65535, false},
        {0x7FFFFFFF, 2, false}, {0x80000000u, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // The refused ones carry no pixel data: the header alone decides.
        TBitmapPtr bitmap = Decode(GreyPng(c.width, c.height, c.accepted));
        ASSERT_EQ(bitmap != nullptr, c.accepted);
        if (bitmap) {
            EXPECT_EQ(Struct(bitmap.get()).Width, c.width);
            EXPECT_EQ(Struct(bitmap.get()).Height, c.height);
        }
    }
    // A smaller limit for callers that want one.
    const Bytes wide = GreyPng(300, 2, true);
    // The limit is inclusive: a width of 300 is refused at 299 and accepted at 300.
    EXPECT_EQ(ZK_Picture__Decode(wide.data(), wide.size(), ZK_PICTURE_FORMAT_ANY, 299), nullptr);
    EXPECT_NE(TBitmapPtr(ZK_Picture__Decode(wide.data(), wide.size(), ZK_PICTURE_FORMAT_ANY, 300)),
              nullptr);
}

TEST(PictureDecode, BmpHeaderClaimingAHugeImageIsRefused) {
    Bytes bmp = EncodeBmp(kFixtureWidth, kFixtureHeight, FixtureRgb());
    // Each pair has at least one side above 16384, while the pixel data behind the header stays
    // that of the small fixture. A null does not tell whether the completeness check or the size
    // check refused it.
    const uint32_t sizes[][2] = {{0x7FFFFFFF, 1}, {1, 0x7FFFFFFF}, {20000, 20000}, {40000, 1}};
    for (const auto& s : sizes) {
        Bytes bad = bmp;
        for (int i = 0; i < 4; ++i) {
            // A BMP header holds the width at byte 18 and the height at byte 22, each as four
            // bytes, lowest first. 20000 is 0x4E20 and is written as 20 4E 00 00.
            bad[18 + i] = uint8_t(s[0] >> (8 * i));
            bad[22 + i] = uint8_t(s[1] >> (8 * i));
        }
        EXPECT_EQ(Decode(bad), nullptr) << s[0] << " x " << s[1];
    }
}

TEST(PictureDecode, TruncatedPicturesGiveNull) {
    const std::vector<TLosslessCase> cases = AllFixtures();
    for (const TLosslessCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every cut that loses image data gives null. A GIF without its
        // trailer byte, or a PNG cut inside the checksum of its end marker,
        // still holds the whole image and decodes.
        const std::string name = c.name;
        // The number of final bytes a file can lose and still decode. The rfind call tests whether
        // the name starts with "png", which covers every PNG case; BMP and JPEG get 0.
        const size_t whole = name == "gif" ? 1 : name.rfind("png", 0) == 0 ? 4 : 0;
        const size_t keep = c.file.size() - whole;
        // Cuts run from the empty buffer to keep - 1 bytes. A PNG of 100 bytes has keep = 96, so
        // its longest cut is 95 bytes.
        for (size_t n = 0; n < keep; ++n) {
            const Bytes cut(c.file.begin(), c.file.begin() + n);
            EXPECT_EQ(Decode(cut), nullptr) << "first " << n << " of " << c.file.size() << " bytes";
        }
    }
}

TEST(PictureDecode, TruncatedRealFilesGiveNull) {
    for (const char* name : {"leather_preview.jpg", "leather_color.png"}) {
        SCOPED_TRACE(name);
        std::FILE* f = std::fopen(Testdata(name).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // Room for 4 MiB, trimmed to the count actually read. A larger test file would itself be
        // cut here, so the files must stay below that.
        Bytes data(4 << 20);
        data.resize(std::fread(data.data(), 1, data.size(), f));
        std::fclose(f);
        // (The PNG's last four bytes are its end marker's checksum.)
        for (size_t n :
             {size_t(1), size_t(200), data.size() / 2, data.size() - 9, data.size() - 5}) {
            // A PNG's end marker is 12 bytes: length, type and checksum, four each. Taking nine
            // bytes off leaves three bytes of the length, and taking five off loses the last
            // letter of the type.
            const Bytes cut(data.begin(), data.begin() + n);
            EXPECT_EQ(Decode(cut), nullptr) << n << " bytes";
        }
    }
}

TEST(PictureDecode, CorruptBytesNeverCrash) {
    // Every byte of every fixture inverted in turn: the result is null or a
    // bitmap within the limits; the sanitizer builds check the memory use.
    const std::vector<TLosslessCase> cases = AllFixtures();
    for (const TLosslessCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.file.size(); ++i) {
            // 0xFF turns over the whole byte and 0x01 only its lowest bit: 0x10 becomes 0xEF, then
            // 0x11. Sizes and lengths are thus tried both far off and off by one.
            for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x01)}) {
                // A fresh copy each time, so exactly one byte is damaged.
                Bytes bad = c.file;
                bad[i] ^= mask;
                TBitmapPtr bitmap = Decode(bad);
                if (bitmap) {
                    EXPECT_LE(Struct(bitmap.get()).Width, ZK_PICTURE_MAX_SIDE);
                    EXPECT_LE(Struct(bitmap.get()).Height, ZK_PICTURE_MAX_SIDE);
                }
            }
        }
    }
}

TEST(PictureFiles, RealPicturesDecode) {
    const struct {
        const char* name;
        uint32_t width, height;
        bool grey;
    } cases[] = {
        {"wood.png", 512, 512, false},
        {"leather_color.png", 1024, 1024, false},
        {"leather_depth.png", 1024, 1024, true},
        {"leather_preview.jpg", 1024, 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmapPtr bitmap(ZK_Picture_LoadFileA(Testdata(c.name).c_str()));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(Struct(bitmap.get()).Width, c.width);
        EXPECT_EQ(Struct(bitmap.get()).Height, c.height);
        const std::vector<TRgba> px = Pixels(bitmap.get());
        // allGrey falls at the first coloured pixel, and varies rises at the first pixel unlike
        // pixel 0, so a picture decoded to a single flat colour fails.
        bool allGrey = true, varies = false;
        for (const TRgba& p : px) {
            allGrey = allGrey && p.r == p.g && p.g == p.b;
            varies = varies || !(p == px[0]);
            ASSERT_EQ(p.a, 255);
        }
        // Checked both ways: a colour picture that comes out grey fails just as a tinted depth
        // picture does.
        EXPECT_EQ(allGrey, c.grey);
        EXPECT_TRUE(varies);
    }
}

// A scratch folder removed with its files at the end of the test.
class TScratchDir {
public:
    TScratchDir() {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/torvane_picture_XXXXXX";
        const char* made = mkdtemp(pattern);
        // An empty path means the folder could not be made; tests assert on that before using it.
        path_ = made ? made : "";
    }
    // rmdir removes only an empty folder, so the files written through Write go first. A file put
    // there any other way would keep the folder in place.
    ~TScratchDir() {
        for (const std::string& f : files_) std::remove(f.c_str());
        rmdir(path_.c_str());
    }
    const std::string& Path() const { return path_; }
    // Creates the file, of zero length for empty data, and returns its full path. The path is
    // listed for removal even if the file could not be opened.
    std::string Write(const std::string& name, const Bytes& data) {
        const std::string file = path_ + "/" + name;
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (f) {
            if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
        files_.push_back(file);
        return file;
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

TEST(PictureFiles, UnicodePathsInBothForms) {
    TScratchDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const Bytes png = EncodePng(kFixtureWidth, kFixtureHeight, 2, 8, FixtureRgb());
    dir.Write("پوست.png", png);
    // The same file name as above, this time in UTF-16; both loaders must reach the one file
    // written.
    const std::u16string wide = Widen(dir.Path()) + u"/پوست.png";

    TBitmapPtr a(ZK_Picture_LoadFileA((dir.Path() + "/پوست.png").c_str()));
    TBitmapPtr w(ZK_Picture_LoadFileW(wide.c_str()));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Pixels(a.get()), FixtureF());
    EXPECT_EQ(Pixels(w.get()), FixtureF());

    // A lone surrogate names no file.
    std::u16string broken = Widen(dir.Path()) + u"/x.png";
    // "x.png" is five units long, so this replaces the x. A high surrogate followed by a dot forms
    // no pair.
    broken[broken.size() - 5] = char16_t(0xD800);
    EXPECT_EQ(ZK_Picture_LoadFileW(broken.c_str()), nullptr);
}

TEST(PictureFiles, MaterialLoadersReadTheirOwnFormatOnly) {
    TScratchDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string bmp =
        dir.Write("f.bmp", EncodeBmp(kFixtureWidth, kFixtureHeight, FixtureRgb()));
    const std::u16string bmpW = Widen(bmp), jpgW = Widen(Testdata("leather_preview.jpg"));

    TBitmapPtr fromBmp(Mat_LoadBitmap_From_BMP_FileW(bmpW.c_str()));
    ASSERT_NE(fromBmp, nullptr);
    EXPECT_EQ(Pixels(fromBmp.get()), FixtureF());
    TBitmapPtr fromJpg(Mat_LoadBitmap_From_JPG_FileW(jpgW.c_str()));
    ASSERT_NE(fromJpg, nullptr);
    EXPECT_EQ(Struct(fromJpg.get()).Width, 1024u);

    // Both files decoded with their own loader above, so these nulls come from the format mask and
    // not from the files or their paths.
    EXPECT_EQ(Mat_LoadBitmap_From_BMP_FileW(jpgW.c_str()), nullptr);
    EXPECT_EQ(Mat_LoadBitmap_From_JPG_FileW(bmpW.c_str()), nullptr);
    EXPECT_EQ(Mat_LoadBitmap_From_JPG_FileW(nullptr), nullptr);
}

TEST(PictureFiles, MissingOrUnreadableFilesGiveNullSilently) {
    TScratchDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string empty = dir.Write("empty.png", {});
    const std::string missing = dir.Path() + "/missing.jpg";
    // Capture starts after the scratch files are written, so it holds only what the loaders print.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Mat_LoadBitmap_From_JPG_FileW(Widen(missing).c_str()), nullptr);
    EXPECT_EQ(Mat_LoadBitmap_From_BMP_FileW(Widen(missing).c_str()), nullptr);
    EXPECT_EQ(ZK_Picture_LoadFileA(missing.c_str()), nullptr);
    // A file of size 0 is refused before any read.
    EXPECT_EQ(ZK_Picture_LoadFileA(empty.c_str()), nullptr);
    EXPECT_EQ(ZK_Picture_LoadFileA(dir.Path().c_str()), nullptr); // a folder
    EXPECT_EQ(ZK_Picture_LoadFileA(nullptr), nullptr);
    EXPECT_EQ(ZK_Picture_LoadFileW(nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace

} // namespace torvane::io::test

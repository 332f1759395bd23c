/*
 * Checks the bitmap library through its C interface: format codes, creation and its failures,
 * handle checks, shared ownership, raw pixel runs and the wrapped bilinear lookup. The lookup
 * tests build their images with MakeBitmap, which turns channel values in [0, 1] into each
 * format's raw bytes, so one image can be compared across formats. Lookup and ExpectSame then read
 * samples and compare them bit for bit, while tests that pass through integer scaling or inexact
 * fractions allow a small tolerance. Bitmaps from MakeBitmap release themselves; tests that call
 * ZK_Bitmap_Create directly owe the release themselves.
 */
#include "foundation/zk_bitmap.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/zk_bitmap_internal.h"
#include "foundation/zk_handle.h"

namespace {

// SizesComeFromTheCodesFields pairs this list by position with its expected sizes and counts ten
// entries, so a reordered or added format must be changed there too.
const uint32_t kAllFormats[] = {
    ZK_PIXFMT_RGB_U8,   ZK_PIXFMT_RGB_U16,  ZK_PIXFMT_RGB_U32,  ZK_PIXFMT_RGB_F32,
    ZK_PIXFMT_RGB_F64,  ZK_PIXFMT_RGBA_U8,  ZK_PIXFMT_RGBA_U16, ZK_PIXFMT_RGBA_U32,
    ZK_PIXFMT_RGBA_F32, ZK_PIXFMT_RGBA_F64,
};

using Unit4 = std::array<double, 4>;

// One pixel of `format` from channel values in [0, 1], as raw bytes.
std::vector<unsigned char> EncodePixel(uint32_t format, const Unit4& v) {
    // For example 0x03100000 gives 3 channels of 16 bits, hence 3 * 16 / 8 = 6 bytes.
    const uint32_t channels = format >> 24, bits = (format >> 16) & 0xFF;
    const bool isFloat = (format & 0xFFFF) == 0x0101;
    std::vector<unsigned char> out(channels * bits / 8);
    for (uint32_t c = 0; c < channels; ++c) {
        // The product comes before the division: channel 2 of a 16-bit format starts at 2 * 16 / 8
        // = 4. Channels are packed without gaps, as the bitmap stores them.
        unsigned char* p = out.data() + c * bits / 8;
        if (isFloat && bits == 32) {
            const float f = float(v[c]);
            std::memcpy(p, &f, 4);
        } else if (isFloat) {
            std::memcpy(p, &v[c], 8);
        } else {
            // Computed in double, which holds 2^32 - 1 exactly; a 32-bit integer shift by 32 would
            // be undefined for the widest format.
            const double maxValue = std::ldexp(1.0, int(bits)) - 1;
            // Rounds to nearest, because k / 255 times 255 may come out just under k and
            // truncation would then store k - 1.
            const uint64_t q = uint64_t(std::llround(v[c] * maxValue));
            std::memcpy(p, &q, bits / 8); // little-endian: the low bytes
        }
    }
    return out;
}

// Gives back the one holder that ZK_Bitmap_Create made. unique_ptr does not call it for a null
// pointer.
struct BitmapDeleter {
    void operator()(HZK_BITMAP__* h) const { ZK_Bitmap_Release(h); }
};
using BitmapPtr = std::unique_ptr<HZK_BITMAP__, BitmapDeleter>;

// Builds a bitmap row by row from texel(x, y). It uses EXPECT because ASSERT returns without a
// value and so cannot stand in a function that returns one; after a failed Create the pointer
// stays null, the uploads report -1 as further failures, and an empty pointer is returned.
BitmapPtr MakeBitmap(uint32_t format, uint32_t w, uint32_t h,
                     const std::function<Unit4(uint32_t, uint32_t)>& texel) {
    HZK_BITMAP__* bm = nullptr;
    const _ZK_BITMAP_STRUCT desc = {w, h, format};
    EXPECT_EQ(ZK_Bitmap_Create(&bm, &desc), 0);
    for (uint32_t y = 0; y < h; ++y) {
        std::vector<unsigned char> row;
        for (uint32_t x = 0; x < w; ++x) {
            const std::vector<unsigned char> px = EncodePixel(format, texel(x, y));
            row.insert(row.end(), px.begin(), px.end());
        }
        // Column 0 with count 0 means the whole row, so the buffer must hold exactly w encoded
        // pixels.
        EXPECT_EQ(ZK_Bitmap_SetPixelsData(bm, row.data(), y, 0, 0), 0);
    }
    return BitmapPtr(bm);
}

// Every texel of a 4 x 3 image differs from every other in each channel set,
// so a flip, a transposition or a swapped channel shows. Values are k / 255 so
// that every format stores them almost exactly.
Unit4 Asymmetric(uint32_t x, uint32_t y) {
    // The arithmetic is unsigned, so coordinates must stay small enough for no difference to drop
    // below 0. In the 4 x 3 image the far corner (3, 2) gives 76, 117, 185 and 100, all valid
    // 8-bit values.
    return {(10 + 20 * x + 3 * y) / 255.0, (200 - 40 * y - x) / 255.0, (5 + 20 * x * x) / 255.0,
            (250 - 10 * x - 60 * y) / 255.0};
}

// The -1 fill lies outside the range of the test images, so a lookup that returned out without
// writing it would show in the values.
_ZK_VEC4D_F32 Lookup(const HZK_BITMAP__* bm, float u, float v) {
    _ZK_VEC4D_F32 out = {-1, -1, -1, -1};
    EXPECT_EQ(ZK_Bitmap_Tex01(bm, &out, u, v), &out);
    return out;
}

// Compares bits, not values: 0.0 and -0.0 differ here, and equal NaN patterns match. Use it only
// where both sides must round identically.
void ExpectSame(const _ZK_VEC4D_F32& a, const _ZK_VEC4D_F32& b, const std::string& what) {
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0)
        << what << ": (" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
        << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%08X", v);
    return buf;
}

TEST(PixelFormat, SizesComeFromTheCodesFields) {
    const uint32_t sizes[] = {3, 6, 12, 12, 24, 4, 8, 16, 16, 32};
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(ZK_PixFmt__GetPixelSize(kAllFormats[i]), sizes[i]) << Hex(kAllFormats[i]);
        EXPECT_EQ(ZK_Bitmap_IsInvalidPixelFormat(kAllFormats[i]), 0) << Hex(kAllFormats[i]);
    }
    EXPECT_EQ(ZK_PixFmt__GetPixelSize(0x04400101), 32u);
    EXPECT_EQ(ZK_PixFmt_GetPixelsSize(0x03080000, 10), 30u);
    // The product is 2^37 - 32; computed in 32 bits it would wrap to 0xFFFFFFE0.
    EXPECT_EQ(ZK_PixFmt_GetPixelsSize(ZK_PIXFMT_RGBA_F64, 0xFFFFFFFFu), 32 * uint64_t{0xFFFFFFFF});
    EXPECT_EQ(ZK_PixFmt__GetPixelSize(0x02100000), 4u); // any code: 2 x 16 bits

    // Near misses: a code is valid only as an exact match, even if its fields give a sensible
    // size. 0x04400000 has 64-bit channels without the float mark, 0x03080101 has the mark on
    // 8-bit channels, and 0x04200100 has half of the mark.
    const uint32_t invalid[] = {ZK_PIXFMT_RGBA_U8 + 1,
                                0,
                                0x02080000,
                                0x04400000,
                                0x03080101,
                                0x05080000,
                                0xFFFFFFFF,
                                0x04200100};
    for (uint32_t f : invalid) EXPECT_EQ(ZK_Bitmap_IsInvalidPixelFormat(f), 1) << Hex(f);
}

TEST(BitmapCreate, RefusesBadRequestsWithoutTouchingOut) {
    // An address that is only compared, never dereferenced; any write to out would replace it.
    auto* const sentinel = reinterpret_cast<HZK_BITMAP__*>(uintptr_t{0x1234});
    // The 0 x 0 case also carries a bad format and expects -2, which fixes the order of the
    // checks: size before format.
    struct Case {
        _ZK_BITMAP_STRUCT desc;
        int32_t want;
    } cases[] = {
        {{0, 4, ZK_PIXFMT_RGBA_U8}, -2},
        {{4, 0, ZK_PIXFMT_RGBA_U8}, -2},
        {{0, 0, 0x12345678}, -2},
        {{4, 4, ZK_PIXFMT_RGBA_U8 + 1}, -3},
        {{4, 4, 0}, -3},
    };
    for (const Case& c : cases) {
        HZK_BITMAP__* out = sentinel;
        EXPECT_EQ(ZK_Bitmap_Create(&out, &c.desc), c.want)
            << c.desc.Width << "x" << c.desc.Height << " " << Hex(c.desc.PixelFormat);
        EXPECT_EQ(out, sentinel);
    }
    HZK_BITMAP__* out = sentinel;
    EXPECT_EQ(ZK_Bitmap_Create(&out, nullptr), -1);
    EXPECT_EQ(out, sentinel);
    const _ZK_BITMAP_STRUCT ok = {4, 4, ZK_PIXFMT_RGB_U8};
    EXPECT_EQ(ZK_Bitmap_Create(nullptr, &ok), -1);
}

TEST(BitmapCreate, OutOfMemoryFreesEverythingAndLeavesOutAlone) {
#if defined(__SANITIZE_ADDRESS__)
    const char* opts = std::getenv("ASAN_OPTIONS");
    if (opts == nullptr || std::strstr(opts, "allocator_may_return_null=1") == nullptr)
        GTEST_SKIP() << "AddressSanitizer aborts on a failed allocation unless "
                        "ASAN_OPTIONS has allocator_may_return_null=1";
#endif
    // Rows of 2^32 - 1 pixels of 32 bytes (137 GB each) cannot be allocated.
    auto* const sentinel = reinterpret_cast<HZK_BITMAP__*>(uintptr_t{0x1234});
    HZK_BITMAP__* out = sentinel;
    // With only 4 rows the record and the row list are small, so the failure is meant to fall in
    // the row loop, where both must be freed again.
    const _ZK_BITMAP_STRUCT huge = {0xFFFFFFFFu, 4, ZK_PIXFMT_RGBA_F64};
    EXPECT_EQ(ZK_Bitmap_Create(&out, &huge), -4);
    EXPECT_EQ(out, sentinel);
}

TEST(Bitmap, CreateDescribeAndRelease) {
    HZK_BITMAP__* bm = nullptr;
    const _ZK_BITMAP_STRUCT desc = {7, 3, ZK_PIXFMT_RGB_F64};
    ASSERT_EQ(ZK_Bitmap_Create(&bm, &desc), 0);
    _ZK_BITMAP_STRUCT got = {};
    EXPECT_EQ(ZK_Bitmap_GetStruct(bm, &got), 0);
    EXPECT_EQ(got.Width, 7u);
    EXPECT_EQ(got.Height, 3u);
    EXPECT_EQ(got.PixelFormat, ZK_PIXFMT_RGB_F64);
    EXPECT_EQ(ZK_Bitmap_GetStruct(bm, nullptr), -1);

    // The handle is the key's address, and the key names its own offset.
    uint32_t key;
    std::memcpy(&key, bm, 4);
    EXPECT_EQ(key, ZK_KEY_BITMAP);

    // New rows are zero-filled.
    std::vector<double> row(7 * 3, 1.0);
    // The buffer starts as 1.0, so the zeros found below must have come from the bitmap. Row 2 is
    // the last one, and count 0 copies all 7 pixels, 168 bytes.
    EXPECT_EQ(ZK_Bitmap_GetPixelsData(bm, row.data(), 2, 0, 0), 0);
    for (double d : row) EXPECT_EQ(d, 0.0);
    EXPECT_NE(ZK_Bitmap_GetRow(bm, 2), nullptr);
    EXPECT_NE(ZK_Bitmap_GetRow(bm, 0), ZK_Bitmap_GetRow(bm, 1));
    EXPECT_EQ(ZK_Bitmap_GetRow(bm, 3), nullptr);

    EXPECT_EQ(ZK_Bitmap_Release(bm), 0);
    // The released handle now dangles, so the refusals from here on are tried with null instead.
    EXPECT_EQ(ZK_Bitmap_Release(nullptr), -1);
    EXPECT_EQ(ZK_Bitmap_GetStruct(nullptr, &got), -1);
    EXPECT_EQ(ZK_Bitmap_GetRow(nullptr, 0), nullptr);
}

TEST(Bitmap, HandlesOfAnotherKindAreRefused) {
    // A record carrying the light key at its own offset.
    alignas(8) unsigned char fake[0x100] = {};
    const uint32_t lightKey = ZK_KEY_LIGHT;
    std::memcpy(fake + 0xF0, &lightKey, 4);
    auto* h = reinterpret_cast<HZK_BITMAP__*>(fake + 0xF0);
    // buf and d may stay uninitialised, since each call must refuse the handle before it reads or
    // writes them.
    unsigned char buf[64];
    _ZK_BITMAP_STRUCT d;
    _ZK_VEC4D_F32 out = {9, 9, 9, 9};
    EXPECT_EQ(ZK_Bitmap_GetStruct(h, &d), -1);
    EXPECT_EQ(ZK_Bitmap_SetPixelsData(h, buf, 0, 0, 1), -1);
    EXPECT_EQ(ZK_Bitmap_GetPixelsData(h, buf, 0, 0, 1), -1);
    EXPECT_EQ(ZK_Bitmap_GetRow(h, 0), nullptr);
    EXPECT_EQ(ZK_Bitmap_Tex01(h, &out, 0.5f, 0.5f), nullptr);
    EXPECT_EQ(out.x, 9.0f); // untouched
    EXPECT_EQ(ZK_Bitmap_Release(h), -1);
    EXPECT_EQ(ZK_Bitmap_AddHolder(h), -1);
    // This function has no status code; 0 marks an invalid handle, as a live bitmap has at least
    // one holder.
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(h), 0u);
}

// A shared bitmap stays whole until its last holder releases it (the frees
// of an early release would show under AddressSanitizer as a use after free
// below, a missing last free as a leak).
TEST(Bitmap, SharedBitmapLivesUntilItsLastHolderReleasesIt) {
    HZK_BITMAP__* bm = nullptr;
    const _ZK_BITMAP_STRUCT desc = {3, 2, ZK_PIXFMT_RGBA_U8};
    ASSERT_EQ(ZK_Bitmap_Create(&bm, &desc), 0);
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(bm), 1u);
    EXPECT_EQ(ZK_Bitmap_AddHolder(bm), 0);
    EXPECT_EQ(ZK_Bitmap_AddHolder(bm), 0);
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(bm), 3u);
    const uint32_t texel = 0xFF204080u;
    // Three holders fall to 2 and then 1, and after each release the last pixel of the last row is
    // written and read back. The loop stops with one holder left, whose release below does the
    // freeing.
    for (int holdersLeft = 2; holdersLeft >= 1; --holdersLeft) {
        EXPECT_EQ(ZK_Bitmap_Release(bm), 0);
        EXPECT_EQ(ZK_Bitmap_GetHolderCount(bm), uint32_t(holdersLeft));
        EXPECT_EQ(ZK_Bitmap_SetPixelsData(bm, &texel, 1, 2, 1), 0);
        uint32_t back = 0;
        EXPECT_EQ(ZK_Bitmap_GetPixelsData(bm, &back, 1, 2, 1), 0);
        EXPECT_EQ(back, texel);
    }
    EXPECT_EQ(ZK_Bitmap_Release(bm), 0);
    EXPECT_EQ(ZK_Bitmap_AddHolder(nullptr), -1);
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(nullptr), 0u);
}

// Holders come and go on several threads at once (a render thread dropping
// its frozen copy while the interface replaces a texture): no count is lost.
TEST(Bitmap, HoldersAddedAndDroppedOnManyThreads) {
    HZK_BITMAP__* bm = nullptr;
    const _ZK_BITMAP_STRUCT desc = {1, 1, ZK_PIXFMT_RGBA_U8};
    ASSERT_EQ(ZK_Bitmap_Create(&bm, &desc), 0);
    std::vector<std::thread> threads;
    // The test's own holder stays throughout, so the count moves between 1 and 5 and no thread can
    // free the bitmap under another. A lost update among the 80000 pairs would leave a final count
    // other than 1 or free the bitmap early.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([bm] {
            for (int i = 0; i < 20000; ++i) {
                ZK_Bitmap_AddHolder(bm);
                ZK_Bitmap_Release(bm);
            }
        });
    // The count is exact only once all threads have finished, hence the joins before reading it.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(bm), 1u);
    EXPECT_EQ(ZK_Bitmap_Release(bm), 0);
}

TEST(BitmapPixels, CopiesRunsAndRefusesRunsOutsideTheRow) {
    HZK_BITMAP__* bm = nullptr;
    const _ZK_BITMAP_STRUCT desc = {10, 2, ZK_PIXFMT_RGB_U8};
    ASSERT_EQ(ZK_Bitmap_Create(&bm, &desc), 0);
    // Releases the bitmap when the test ends; bm remains usable as a plain handle until then.
    BitmapPtr owner(bm);
    unsigned char src[30];
    // Values 100 to 129 fit a byte and are never 0, so copied bytes stand out from the zero fill.
    for (int i = 0; i < 30; ++i) src[i] = uint8_t(100 + i);

    // count 0 copies from x to the end of the row: pixels 3 to 9.
    EXPECT_EQ(ZK_Bitmap_SetPixelsData(bm, src, 0, 3, 0), 0);
    unsigned char row[30];
    EXPECT_EQ(ZK_Bitmap_GetPixelsData(bm, row, 0, 0, 0), 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(row[i], 0) << i;
    // Pixel 3 starts at byte 3 * 3 = 9, so row[9] must be src[0].
    for (int i = 9; i < 30; ++i) EXPECT_EQ(row[i], src[i - 9]) << i;
    // A run in the middle, read back from its own column.
    EXPECT_EQ(ZK_Bitmap_SetPixelsData(bm, src, 1, 4, 2), 0);
    unsigned char two[6] = {};
    EXPECT_EQ(ZK_Bitmap_GetPixelsData(bm, two, 1, 4, 2), 0);
    EXPECT_EQ(std::memcmp(two, src, 6), 0);
    // Pixel 6 directly follows the run of pixels 4 and 5; it must still be 0, or the copy ran too
    // far.
    EXPECT_EQ(ZK_Bitmap_GetPixelsData(bm, two, 1, 6, 1), 0);
    EXPECT_EQ(two[0], 0);

    // The row has 10 pixels, so from column 3 a count of 7 just fits and 8 does not. Column 10 is
    // refused even with count 0, which would otherwise resolve to an empty run.
    struct Case {
        uint32_t row, x, count;
        int32_t want;
    } cases[] = {
        {0, 3, 8, -6},           {0, 3, 7, 0},  {0, 10, 0, -6},
        {0, 10, 1, -6},          {2, 0, 1, -5}, {0xFFFFFFFFu, 0, 1, -5},
        {0, 3, 0xFFFFFFFEu, -6}, // 3 + count wraps to 1 in 32 bits
        {0, 1, 0xFFFFFFFFu, -6}, {0, 0, 10, 0}, {0, 9, 1, 0},
    };
    // A full row takes 30 bytes, so 64 are enough for each accepted run; the huge counts must be
    // refused before any copying.
    std::vector<unsigned char> big(64, 0xEE);
    for (const Case& c : cases) {
        EXPECT_EQ(ZK_Bitmap_SetPixelsData(bm, big.data(), c.row, c.x, c.count), c.want)
            << c.row << " " << c.x << " " << c.count;
        EXPECT_EQ(ZK_Bitmap_GetPixelsData(bm, big.data(), c.row, c.x, c.count), c.want)
            << c.row << " " << c.x << " " << c.count;
    }
    EXPECT_EQ(ZK_Bitmap_SetPixelsData(bm, nullptr, 0, 0, 1), -1);
    EXPECT_EQ(ZK_Bitmap_GetPixelsData(bm, nullptr, 0, 0, 1), -1);
}

TEST(BitmapTex01, TwoByTwoFloatSamplesCentresAndBlendsAcrossTheEdge) {
    // Each texel lights a channel of its own, so every channel of a result shows the weight of one
    // texel. The values are binary fractions, which lets the blends be compared exactly.
    const BitmapPtr bm = MakeBitmap(ZK_PIXFMT_RGBA_F32, 2, 2, [](uint32_t x, uint32_t y) {
        return Unit4{x == 0 && y == 0 ? 0.25 : 0.0, x == 1 && y == 0 ? 0.5 : 0.0,
                     x == 0 && y == 1 ? 1.0 : 0.0, x == 1 && y == 1 ? 0.75 : 0.0};
    });
    // At u = 0.25, g = 2 * 0.25 = 0.5, and f = 0.5 takes the lower branch: the indices are -1,
    // wrapped to 1, and 0, with weight 1 on the second. A texel centre therefore returns that
    // texel alone.
    const _ZK_VEC4D_F32 t00 = Lookup(bm.get(), 0.25f, 0.25f);
    ExpectSame(t00, {0.25f, 0, 0, 0}, "texel (0, 0)");
    ExpectSame(Lookup(bm.get(), 0.5f, 0.25f), {0.125f, 0.25f, 0, 0}, "mean of (0, 0) and (1, 0)");
    // Here g = 0, so the indices are again 1 and 0, but with weight 0.5: the edge lies midway
    // between the last and the first column.
    ExpectSame(Lookup(bm.get(), 0.0f, 0.25f), {0.125f, 0.25f, 0, 0}, "wrap to (1, 0)");
    // Row 0 is the top: v grows downwards.
    ExpectSame(Lookup(bm.get(), 0.25f, 0.75f), {0, 0, 1.0f, 0}, "texel (0, 1)");
    ExpectSame(Lookup(bm.get(), 0.75f, 0.75f), {0, 0, 0, 0.75f}, "texel (1, 1)");
    // Each texel counts a quarter, for example 0.75 / 4 = 0.1875 in alpha.
    ExpectSame(Lookup(bm.get(), 0.5f, 0.5f), {0.0625f, 0.125f, 0.25f, 0.1875f}, "mean of four");
}

TEST(BitmapTex01, EveryFormatReturnsItsTexelsAndWrapsBothWays) {
    for (uint32_t fmt : kAllFormats) {
        SCOPED_TRACE(Hex(fmt));
        const bool hasAlpha = (fmt >> 24) == 4;
        const BitmapPtr bm = MakeBitmap(fmt, 4, 3, Asymmetric);
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                // The centres 1/6 and 5/6 have no exact float, so the weight may miss 0 or 1
                // slightly; hence the tolerance below.
                const _ZK_VEC4D_F32 got = Lookup(bm.get(), (x + 0.5f) / 4, (y + 0.5f) / 3);
                const Unit4 want = Asymmetric(x, y);
                EXPECT_NEAR(got.x, want[0], 1e-6) << x << "," << y;
                EXPECT_NEAR(got.y, want[1], 1e-6) << x << "," << y;
                EXPECT_NEAR(got.z, want[2], 1e-6) << x << "," << y;
                if (hasAlpha) {
                    EXPECT_NEAR(got.w, want[3], 1e-6) << x << "," << y;
                } else {
                    EXPECT_EQ(got.w, 1.0f) << x << "," << y;
                }
            }
        }
        // Whole numbers of u or v repeat the image.
        const float vs[] = {0.25f, 0.6f};
        for (float v : vs) {
            // 1.25, -0.75 and 3.25 all leave exactly 0.25 after subtracting their floor, so the
            // results must match to the bit.
            const _ZK_VEC4D_F32 base = Lookup(bm.get(), 0.25f, v);
            ExpectSame(Lookup(bm.get(), 1.25f, v), base, "u = 1.25");
            ExpectSame(Lookup(bm.get(), -0.75f, v), base, "u = -0.75");
            ExpectSame(Lookup(bm.get(), 3.25f, v), base, "u = 3.25");
            // Here v serves as the u coordinate, and the wrapping is tried on the vertical axis:
            // -1.75 - (-2) = 0.25.
            ExpectSame(Lookup(bm.get(), v, 0.25f), Lookup(bm.get(), v, -1.75f), "v = -1.75");
        }
        // Filtering blends the leftmost column with the rightmost.
        const _ZK_VEC4D_F32 edge = Lookup(bm.get(), 0.0f, 0.5f / 3);
        const Unit4 left = Asymmetric(0, 0), right = Asymmetric(3, 0);
        // Red is (10 + 70) / 2 = 40 and blue (5 + 185) / 2 = 95, in units of 1/255. The tolerance
        // of half such a unit leaves room for rounding in the 8-bit formats.
        EXPECT_NEAR(edge.x, (left[0] + right[0]) / 2, 0.5 / 255 + 1e-6);
        EXPECT_NEAR(edge.z, (left[2] + right[2]) / 2, 0.5 / 255 + 1e-6);
    }
}

TEST(BitmapTex01, BilinearWeightsFollowTheTexelCentres) {
    // One row of reds 0, 60, 120, 180 (8-bit). Texel i is exact at gx = i + 0.5;
    // between two centres the weight is the distance from the first.
    const BitmapPtr bm = MakeBitmap(ZK_PIXFMT_RGB_U8, 4, 1, [](uint32_t x, uint32_t) {
        return Unit4{60.0 * x / 255.0, 0, 0, 0};
    });
    // Traced for gx = 2.25: the fraction 0.25 picks texels 1 and 2 with weight 0.75, giving 60 +
    // 0.75 * 60 = 105. For 3.75 the pair is texel 3 and, wrapped, texel 0 with weight 0.25, giving
    // 180 * 0.75 = 135.
    struct Case {
        float gx;
        int want; // 8-bit result
    } cases[] = {
        {0.5f, 0}, {1.0f, 30}, {1.5f, 60}, {1.75f, 75}, {2.25f, 105}, {3.5f, 180}, {3.75f, 135},
    };
    for (const Case& c : cases) {
        // Dividing by 4 is exact, so the lookup recovers gx. With a height of 1 both row indices
        // are 0 and v has no influence.
        const _ZK_VEC4D_F32 got = Lookup(bm.get(), c.gx / 4, 0.5f);
        EXPECT_NEAR(got.x * 255, c.want, 1e-3) << c.gx;
    }
}

// Also covers rounding at the edge: for u = -1e-9 and width 4, g becomes 4 and the indices 3 and
// 4, the latter wrapped to 0, with weight 0.5. That is the same pair and weight as at u = 0.
TEST(BitmapTex01, NonFiniteCoordinatesReadAsZero) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (uint32_t fmt : {ZK_PIXFMT_RGBA_U8, ZK_PIXFMT_RGB_F64}) {
        SCOPED_TRACE(Hex(fmt));
        const BitmapPtr bm = MakeBitmap(fmt, 4, 3, Asymmetric);
        for (float bad : {nan, -nan, inf, -inf}) {
            ExpectSame(Lookup(bm.get(), bad, 0.4f), Lookup(bm.get(), 0.0f, 0.4f), "u");
            ExpectSame(Lookup(bm.get(), 0.3f, bad), Lookup(bm.get(), 0.3f, 0.0f), "v");
            ExpectSame(Lookup(bm.get(), bad, bad), Lookup(bm.get(), 0.0f, 0.0f), "u and v");
        }
        // Just below a whole number, u - floor(u) rounds to 1: still inside.
        ExpectSame(Lookup(bm.get(), -1e-9f, 0.4f), Lookup(bm.get(), 0.0f, 0.4f), "u = -1e-9");
        // A float this large is always a whole number, so its fractional part is exactly 0.
        ExpectSame(Lookup(bm.get(), 1e30f, 0.4f), Lookup(bm.get(), 0.0f, 0.4f), "u = 1e30");
    }
}

TEST(BitmapTex01, RefusesInvalidHandleAndNullOut) {
    _ZK_VEC4D_F32 out = {7, 7, 7, 7};
    EXPECT_EQ(ZK_Bitmap_Tex01(nullptr, &out, 0.5f, 0.5f), nullptr);
    EXPECT_EQ(out.x, 7.0f);
    const BitmapPtr bm = MakeBitmap(ZK_PIXFMT_RGB_U8, 1, 1, Asymmetric);
    EXPECT_EQ(ZK_Bitmap_Tex01(bm.get(), nullptr, 0.5f, 0.5f), nullptr);
    // A 1 x 1 bitmap is a constant colour.
    const _ZK_VEC4D_F32 a = Lookup(bm.get(), 0.1f, 0.9f);
    // In a 1 x 1 bitmap both indices of each axis are 0, so the texel is blended only with itself
    // whatever the weights.
    ExpectSame(Lookup(bm.get(), -7.3f, 0.25f), a, "1 x 1");
}

TEST(BitmapTex01, ThirtyTwoBitWhiteStaysWhite) {
    // 0xFFFFFFFF is 2^32 in single precision; the interpolation must not wrap
    // it to 0.
    for (uint32_t fmt : {ZK_PIXFMT_RGB_U32, ZK_PIXFMT_RGBA_U32}) {
        const BitmapPtr bm = MakeBitmap(fmt, 2, 2, [](uint32_t, uint32_t) {
            return Unit4{1, 1, 1, 1};
        });
        // Not a texel centre: the weights are about 0.1 and 0.9, so all four texels take part in
        // the interpolation.
        const _ZK_VEC4D_F32 got = Lookup(bm.get(), 0.3f, 0.7f);
        EXPECT_EQ(got.x, 1.0f) << Hex(fmt);
        // For RGB this alpha is the full-scale constant from the conversion; for RGBA it is the
        // interpolated channel.
        EXPECT_EQ(got.w, 1.0f) << Hex(fmt);
    }
}

} // namespace

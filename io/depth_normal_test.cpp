/*
 * Checks the depth-to-normal conversion at two levels. The pixel tests feed hand-made 3 x 3
 * neighbourhoods straight to GetDepthPixelNormal_f32 and look at signs, unit length and symmetry.
 * The map tests fill a depth bitmap through MakeDepth, or load a picture, run
 * CreateNormalBitmapFromDepth, and get the stored bytes back through ReadNormals, which also
 * checks size and format. Stored values are judged against 127, the byte a zero component becomes,
 * so 127 in red and green means no lean.
 */
#include "io/depth_normal.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/zk_color.h"
#include "io/zk_picture.h"
#include "testing/handle_ptr.h"

namespace torvane::io::test {

namespace {

using handle_ptr::TBitmapPtr;

// Rows are copied straight into arrays of this struct, so it must stay four bytes in the channel
// order of ZK_PIXFMT_RGBA_U8.
struct TRgba {
    uint8_t r, g, b, a;
};

// A depth bitmap of the given format whose first three channels hold
// depth(x, y) (in [0, 1], as the format stores it) and alpha full.
TBitmapPtr MakeDepth(uint32_t format, uint32_t width, uint32_t height,
                     const std::function<double(uint32_t, uint32_t)>& depth) {
    const _ZK_BITMAP_STRUCT desc{width, height, format};
    HZK_BITMAP__* bitmap = nullptr;
    EXPECT_EQ(ZK_Bitmap_Create(&bitmap, &desc), 0);
    // The top byte of the format code serves as the channel count. The 32-byte pixel buffer leaves
    // room for eight channels of four bytes.
    const uint32_t channels = format >> 24;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const double d = depth(x, y);
            uint8_t pixel[32];
            for (uint32_t c = 0; c < channels; ++c) {
                const double v = c == 3 ? 1.0 : d;
                switch (format) {
                // The integer formats truncate, so a depth of 0.5 is stored as 127 (127.5 cut
                // down). Depths must lie in [0, 1] here; NaN is usable with the float format only,
                // since converting it to an integer is undefined.
                case ZK_PIXFMT_RGBA_U8: pixel[c] = uint8_t(v * 255); break;
                case ZK_PIXFMT_RGBA_U16: {
                    const uint16_t s = uint16_t(v * 65535);
                    // The byte buffer has no alignment guarantee for wider types, hence memcpy
                    // rather than a cast pointer.
                    std::memcpy(pixel + 2 * c, &s, 2);
                    break;
                }
                case ZK_PIXFMT_RGB_F32: {
                    const float f = float(v);
                    std::memcpy(pixel + 4 * c, &f, 4);
                    break;
                }
                default: ADD_FAILURE() << "format " << format;
                }
            }
            // The row comes before the column in this call.
            EXPECT_EQ(ZK_Bitmap_SetPixelsData(bitmap, pixel, y, x, 1), 0);
        }
    }
    return TBitmapPtr(bitmap);
}

std::vector<TRgba> ReadNormals(HZK_BITMAP__* normals, uint32_t width, uint32_t height) {
    _ZK_BITMAP_STRUCT desc{};
    EXPECT_EQ(ZK_Bitmap_GetStruct(normals, &desc), 0);
    EXPECT_EQ(desc.Width, width);
    EXPECT_EQ(desc.Height, height);
    EXPECT_EQ(desc.PixelFormat, ZK_PIXFMT_RGBA_U8);
    // Widening before the multiplication keeps the product from wrapping in 32 bits.
    std::vector<TRgba> px(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        ZK_Bitmap_GetPixelsData(normals, &px[size_t(y) * width], y, 0, 0);
    }
    return px;
}

// The flat normal (0, 0, 1) maps to (0.5, 0.5, 1), and 0.5 * 255 = 127.5 is expected as 127, not
// 128. The ASSERT inside leaves this helper at the first bad pixel, but the calling test carries
// on.
void ExpectAllFlat(const std::vector<TRgba>& px) {
    for (size_t i = 0; i < px.size(); ++i) {
        ASSERT_TRUE(px[i].r == 127 && px[i].g == 127 && px[i].b == 255 && px[i].a == 255)
            << "pixel " << i << ": " << int(px[i].r) << " " << int(px[i].g) << " " << int(px[i].b)
            << " " << int(px[i].a);
    }
}

// The 3 x 3 neighbourhood of a plane depth = gx * column + gy * row around
// the centre (rows grow downwards).
std::vector<float> Plane(float gx, float gy) {
    // The centre is always 0, so the samples are also the differences to it: Plane(0.2, 0) gives
    // -0.2, 0, 0.2 in each row.
    std::vector<float> d(9);
    for (int r = -1; r <= 1; ++r)
        for (int c = -1; c <= 1; ++c) d[(r + 1) * 3 + (c + 1)] = gx * c + gy * r;
    return d;
}

_ZK_VEC3D_F32 PixelNormal(const std::vector<float>& d, float k) {
    _ZK_VEC3D_F32 n{};
    EXPECT_EQ(GetDepthPixelNormal_f32(&n, d.data(), k), &n);
    return n;
}

// For gx = 0.2 and k = 1 both x slopes are (-0.2, 1) normalised, about (-0.196, 0.981). Their
// rises add up to -0.392, so the normal leans towards -x; a negative k turns that round.
TEST(DepthPixelNormal, LeansAgainstTheSlope) {
    const struct {
        float gx, gy, k;
        int sx, sy; // expected signs of the normal's x and y
    } cases[] = {
        {0, 0, 1, 0, 0},         {0, 0, 500, 0, 0},          {0.2f, 0, 1, -1, 0},
        {0.2f, 0, -1, 1, 0},     {-0.05f, 0, 3, 1, 0},       {0, 0.2f, 1, 0, -1},
        {0, -0.2f, 1, 0, 1},     {0, 0.2f, -2, 0, 1},        {0.1f, 0.1f, 1, -1, -1},
        {0.1f, -0.1f, 1, -1, 1}, {-0.3f, 0.3f, 0.5f, 1, -1},
    };
    auto sign = [](float v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slope " << c.gx << ", " << c.gy << " k " << c.k);
        const _ZK_VEC3D_F32 n = PixelNormal(Plane(c.gx, c.gy), c.k);
        EXPECT_EQ(sign(n.x), c.sx);
        EXPECT_EQ(sign(n.y), c.sy);
        // z is a sum of the slopes' runs, which start out as 1 or the diagonal length, so it stays
        // positive whatever the sign of k.
        EXPECT_GT(n.z, 0);
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f);
        // The diagonal neighbours agree with the axis ones: a slope along one
        // axis or along a diagonal leans the normal exactly that way.
        if (c.gy == 0) {
            // Exact comparison works because the terms cancel without rounding: with gy = 0 the
            // two diagonal sums qx and qy are exact opposites, so qx + qy is 0. With gx = 0 they
            // are equal and qx - qy is 0; on a diagonal plane one of them is 0 itself.
            EXPECT_EQ(n.y, 0.0f);
        }
        if (c.gx == 0) {
            EXPECT_EQ(n.x, 0.0f);
        }
        if (c.gx == c.gy) {
            EXPECT_EQ(n.x, n.y);
        }
        if (c.gx == -c.gy) {
            EXPECT_EQ(n.x, -n.y);
        }
    }
}

TEST(DepthPixelNormal, MirroredNeighbourhoodMirrorsTheNormal) {
    // Nine different values, so that mixing up two neighbours changes the result.
    const std::vector<float> d = {0.1f, 0.7f, 0.2f, 0.4f, 0.5f, 0.9f, 0.3f, 0.0f, 0.6f};
    std::vector<float> mirrored(9);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) mirrored[r * 3 + c] = d[r * 3 + (2 - c)];
    const _ZK_VEC3D_F32 n = PixelNormal(d, 2.0f), m = PixelNormal(mirrored, 2.0f);
    // Mirroring swaps the two diagonal pairs, so the runs are added in another order and the last
    // bits may differ; hence the comparison within a few float steps.
    EXPECT_FLOAT_EQ(m.x, -n.x);
    EXPECT_FLOAT_EQ(m.y, n.y);
    EXPECT_FLOAT_EQ(m.z, n.z);
}

// Equal depths make every difference 0, so neither height nor radius may matter. A radius of 21 on
// a picture 7 wide puts the samples three whole widths away, and the last case makes k very large
// (1e6 * 7 / 0.01 = 7e8) yet still finite, so 0 * k remains 0.
TEST(NormalMapFromDepth, UniformDepthGivesAFlatMap) {
    const struct {
        uint32_t format;
        double depth;
        float height, radius;
    } cases[] = {
        {ZK_PIXFMT_RGBA_U8, 0.5, 1.0f, 1.0f},    {ZK_PIXFMT_RGBA_U8, 0.0, -1.0f, 3.0f},
        {ZK_PIXFMT_RGBA_U16, 0.8, 0.25f, 21.0f}, {ZK_PIXFMT_RGB_F32, 0.3, 1.0f, 1.5f},
        {ZK_PIXFMT_RGB_F32, 1.0, 1e6f, 0.01f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << std::dec << " depth " << c.depth
                                        << " height " << c.height << " radius " << c.radius);
        TBitmapPtr depth = MakeDepth(c.format, 7, 5, [&](uint32_t, uint32_t) { return c.depth; });
        TBitmapPtr normals(CreateNormalBitmapFromDepth(depth.get(), c.height, c.radius));
        ASSERT_NE(normals, nullptr);
        ExpectAllFlat(ReadNormals(normals.get(), 7, 5));
    }
}

// With height 0.5, width 16 and radius 1, k is 8. A step of 1/16 per pixel then gives x of about
// -8 * 0.125 = -1 against z of about 4, a unit x near -0.24, which is stored well below 127.
TEST(NormalMapFromDepth, RampsLeanTheNormals) {
    const uint32_t w = 16, h = 12;
    const struct {
        const char* name;
        std::function<double(uint32_t, uint32_t)> depth;
        float height;
        int sx, sy; // signs of the stored x and y about 127
    } cases[] = {
        {"brighter to the right", [](uint32_t x, uint32_t) { return x / 16.0; }, 0.5f, -1, 0},
        {"brighter to the right, negative height", [](uint32_t x, uint32_t) { return x / 16.0; },
         -0.5f, 1, 0},
        {"brighter downwards", [](uint32_t, uint32_t y) { return y / 12.0; }, 0.5f, 0, -1},
        {"brighter upwards", [](uint32_t, uint32_t y) { return 1 - y / 12.0; }, 0.5f, 0, 1},
    };
    auto side = [](uint8_t v) { return v > 127 ? 1 : v < 127 ? -1 : 0; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmapPtr depth = MakeDepth(ZK_PIXFMT_RGBA_U8, w, h, c.depth);
        TBitmapPtr normals(CreateNormalBitmapFromDepth(depth.get(), c.height, 1.0f));
        ASSERT_NE(normals, nullptr);
        const std::vector<TRgba> px = ReadNormals(normals.get(), w, h);
        // Inside the picture: at the borders the lookup wraps across the ramp.
        for (uint32_t y = 1; y + 1 < h; ++y) {
            for (uint32_t x = 1; x + 1 < w; ++x) {
                const TRgba& p = px[y * w + x];
                ASSERT_EQ(side(p.r), c.sx) << x << ", " << y << ": " << int(p.r);
                ASSERT_EQ(side(p.g), c.sy) << x << ", " << y << ": " << int(p.g);
                // A leaning normal has z below 1, which tells it from the flat fallback pixel.
                ASSERT_LT(p.b, 255);
                ASSERT_EQ(p.a, 255);
            }
        }
    }
}

// A radius that is not above 0, NaN included, takes the flat path before the samples are read. A
// NaN or infinite height gets as far as the per-pixel NaN check instead.
TEST(NormalMapFromDepth, DegenerateParametersGiveAFlatMapNotNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float height, radius;
    } cases[] = {
        {1.0f, 0.0f}, {1.0f, -0.0f}, {1.0f, -2.0f}, {1.0f, nan},
        {nan, 1.0f},  {inf, 1.0f},   {-inf, 1.0f},
    };
    // The depth slopes along both axes, so a flat result here comes from the fallbacks and not
    // from flat input.
    TBitmapPtr depth = MakeDepth(ZK_PIXFMT_RGB_F32, 9, 4,
                                 [](uint32_t x, uint32_t y) { return x * 0.1 + y * 0.05; });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " radius " << c.radius);
        TBitmapPtr normals(CreateNormalBitmapFromDepth(depth.get(), c.height, c.radius));
        ASSERT_NE(normals, nullptr);
        ExpectAllFlat(ReadNormals(normals.get(), 9, 4));
    }
    // NaN depths (a float picture) give flat pixels too.
    TBitmapPtr nanDepth = MakeDepth(ZK_PIXFMT_RGB_F32, 5, 3, [](uint32_t, uint32_t) {
        return std::numeric_limits<double>::quiet_NaN();
    });
    TBitmapPtr normals(CreateNormalBitmapFromDepth(nanDepth.get(), 1.0f, 1.0f));
    ASSERT_NE(normals, nullptr);
    ExpectAllFlat(ReadNormals(normals.get(), 5, 3));

    // A null handle fails the description lookup, before a result bitmap is created.
    EXPECT_EQ(CreateNormalBitmapFromDepth(nullptr, 1.0f, 1.0f), nullptr);
}

TEST(NormalMapFromDepth, RealDepthPictureLeansAwayFromRisingDepth) {
    TBitmapPtr depth(ZK_Picture_LoadFileA(TORVANE_TESTDATA_DIR "/leather_depth.png"));
    ASSERT_NE(depth, nullptr);
    const uint32_t w = 1024, h = 1024;
    TBitmapPtr normals(CreateNormalBitmapFromDepth(depth.get(), 0.5f, 1.0f));
    ASSERT_NE(normals, nullptr);
    const std::vector<TRgba> n = ReadNormals(normals.get(), w, h);
    // Reading the picture into TRgba relies on it being loaded with four bytes per pixel and the
    // depth in the first.
    std::vector<TRgba> d(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        ZK_Bitmap_GetPixelsData(depth.get(), &d[size_t(y) * w], y, 0, 0);

    // Where the depth clearly rises along one axis and barely along the
    // other, the normal leans the other way along that axis.
    long leanX = 0, wrongX = 0, leanY = 0, wrongY = 0;
    for (uint32_t y = 1; y + 1 < h; ++y) {
        for (uint32_t x = 1; x + 1 < w; ++x) {
            // The difference spans two texels and is in 8-bit steps: 6 or more counts as a clear
            // slope, 1 or less as level.
            const int gx = int(d[y * w + x + 1].r) - int(d[y * w + x - 1].r);
            const int gy = int(d[(y + 1) * w + x].r) - int(d[(y - 1) * w + x].r);
            const TRgba& p = n[y * w + x];
            if (std::abs(gx) >= 6 && std::abs(gy) <= 1) {
                ++leanX;
                // The comparison adds 1 for a wrong lean. With gx = 8, a stored red of 100 adds 0
                // and 127 adds 1; for a falling depth, 127 and above passes.
                wrongX += (gx > 0) != (p.r < 127);
            }
            if (std::abs(gy) >= 6 && std::abs(gx) <= 1) {
                ++leanY;
                wrongY += (gy > 0) != (p.g < 127);
            }
        }
    }
    // With a radius of one pixel the nine samples are the neighbours' own
    // texels, so the map holds GetDepthPixelNormal_f32 of them.
    for (uint32_t y = 1; y + 1 < h; y += 37) {
        for (uint32_t x = 1; x + 1 < w; x += 41) {
            float s[9];
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    s[3 * j + i] = ZK_Clr_X_U8_to_X_F32(d[(y + j - 1) * w + x + i - 1].r);
            _ZK_VEC3D_F32 v;
            // The slope factor must match the one the map uses, height * width / radius, here 0.5
            // * 1024 / 1 = 512.
            GetDepthPixelNormal_f32(&v, s, 0.5f * w);
            const _ZK_VEC3D_F32 c{v.x * 0.5f + 0.5f, v.y * 0.5f + 0.5f, v.z * 0.5f + 0.5f};
            _ZK_RGBA_U8 want;
            ZK_Clr_RGB_F32_to_RGBA_U8(&want, &c, 255);
            const TRgba& got = n[y * w + x];
            ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == 255)
                << x << ", " << y;
        }
    }
    // Enough sloped pixels must exist first, or the 2 percent limits below would prove little.
    // Some wrong leans are tolerated because the normal also weighs the diagonal neighbours, which
    // gx and gy ignore.
    ASSERT_GT(leanX, 1000);
    ASSERT_GT(leanY, 1000);
    EXPECT_LT(wrongX, leanX / 50) << wrongX << " of " << leanX;
    EXPECT_LT(wrongY, leanY / 50) << wrongY << " of " << leanY;
}

} // namespace

} // namespace torvane::io::test

/*
 * Checks the colour conversions, interpolation and channel selection against results worked out
 * beforehand. Tables of cases probe clamping, truncation and NaN, while records with unequal
 * channels expose swapped bytes or corners. The one-channel tests pin down the rules that the
 * record tests then rely on per channel, and the selector tests do the same for the reorder tests.
 * No state passes between tests, so they can run in any order.
 */
#include "foundation/zk_color.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "foundation/zk_color_internal.h"
#include "foundation/zk_core.h"

namespace {

// Every ordered comparison with a NaN is false, so a clamp written as two comparisons lets it
// through unless the code provides for it; the tests below expect 0 from it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each row holds one input and its expected result at three integer widths, and is run through
// both the float and the double converters. The factor is just below 2^bits: 0.5 gives about
// 127.99998 and truncates to 127, and 0.996 gives about 254.98 and truncates to 254, where
// rounding would give 255. The row with the negated NaN shows that the sign bit of a NaN makes no
// difference.
TEST(ColorChannel, FloatToIntegerClampsTruncatesAndMapsNaNToZero) {
    struct Case {
        double v;
        uint8_t u8;
        uint16_t u16;
        uint32_t u32;
    } cases[] = {
        {1.0, 255, 65535, 0xFFFFFFFFu},
        {7.5, 255, 65535, 0xFFFFFFFFu},
        {-0.1, 0, 0, 0},
        {0.5, 127, 32767, 0x7FFFFFFFu},
        {0.996, 254, 65273, 4277787426u},
        {0.0, 0, 0, 0},
        {-0.0, 0, 0, 0},
        {kInf, 255, 65535, 0xFFFFFFFFu},
        {-kInf, 0, 0, 0},
        {kNaN, 0, 0, 0},
        {-kNaN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // volatile: the conversion happens at run time, not in the compiler.
        volatile float f = float(c.v);
        volatile double d = c.v;
        EXPECT_EQ(ZK_Clr_X_F32_to_X_U8(f), c.u8) << c.v;
        EXPECT_EQ(ZK_Clr_X_F32_to_X_U16(f), c.u16) << c.v;
        EXPECT_EQ(ZK_Clr_X_F64_to_X_U8(d), c.u8) << c.v;
        EXPECT_EQ(ZK_Clr_X_F64_to_X_U16(d), c.u16) << c.v;
        // A float near 0.996 has steps of 2^-24, which become steps of 256 at 32 bits, so it
        // cannot reproduce the double's result.
        if (c.v != 0.996) { // the 32-bit results of 0.996 differ in the last digits
            EXPECT_EQ(ZK_Clr_X_F32_to_X_U32(f), c.u32) << c.v;
            EXPECT_EQ(ZK_Clr_X_F64_to_X_U32(d), c.u32) << c.v;
        }
    }
    // The product is about 4277787426.8, so the expected value is 4277787426 after truncation.
    EXPECT_EQ(ZK_Clr_X_F64_to_X_U32(0.996), uint32_t(0.996 * 4294967295.99998));
}

TEST(ColorChannel, IntegerWidthsShiftAndFloatsScale) {
    // Widening shifts in zero bits instead of repeating the byte, so 255 becomes 0xFF00 and not
    // 65535.
    EXPECT_EQ(ZK_Clr_X_U8_to_X_U16(255), 65280);
    EXPECT_EQ(ZK_Clr_X_U8_to_X_U32(0x81), 0x81000000u);
    EXPECT_EQ(ZK_Clr_X_U16_to_X_U8(65535), 255);
    // Narrowing drops the low byte without rounding: 0x12FF stays 0x12 although it lies next to
    // 0x1300.
    EXPECT_EQ(ZK_Clr_X_U16_to_X_U8(0x12FF), 0x12);
    EXPECT_EQ(ZK_Clr_X_U16_to_X_U32(0xABCD), 0xABCD0000u);
    EXPECT_EQ(ZK_Clr_X_U32_to_X_U8(0x12345678u), 0x12);
    EXPECT_EQ(ZK_Clr_X_U32_to_X_U16(0x12345678u), 0x1234);

    EXPECT_EQ(ZK_Clr_X_U8_to_X_F32(255), 1.0f);
    EXPECT_EQ(ZK_Clr_X_U8_to_X_F64(255), 1.0);
    EXPECT_EQ(ZK_Clr_X_U16_to_X_F32(65535), 1.0f);
    // The 32-bit source is scaled in double and only the result is narrowed, which must land on
    // 1.0f exactly.
    EXPECT_EQ(ZK_Clr_X_U32_to_X_F32(0xFFFFFFFFu), 1.0f);
    // This comparison allows a few units in the last place, since multiplying by a rounded
    // reciprocal need not give exactly 1.
    EXPECT_DOUBLE_EQ(ZK_Clr_X_U32_to_X_F64(0xFFFFFFFFu), 1.0);
    EXPECT_EQ(ZK_Clr_X_U8_to_X_F32(0), 0.0f);
    EXPECT_FLOAT_EQ(ZK_Clr_X_U8_to_X_F32(128), 128.0f / 255.0f);
    EXPECT_DOUBLE_EQ(ZK_Clr_X_U16_to_X_F64(32768), 32768.0 / 65535.0);
    // Widening a float is exact, so the result carries the float's rounding error and equals
    // double(0.1f), not the double 0.1.
    EXPECT_EQ(ZK_Clr_X_F32_to_X_F64(0.1f), double(0.1f));
    EXPECT_EQ(ZK_Clr_X_F64_to_X_F32(0.1), 0.1f);
}

TEST(ColorConvert, PackedColourHoldsRedInTheLowByte) {
    _ZK_VEC4D_F32 f;
    // The bytes from the top down are A 0x80, B 0xFF, G 0 and R 0, so only z and w may be
    // non-zero.
    ZK_Clr_ULONG_to_RGBA_F32(&f, 0x80FF0000u);
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_EQ(f.z, 1.0f);
    EXPECT_FLOAT_EQ(f.w, 128.0f / 255.0f);

    const _ZK_VEC3D_F32 c = {1.0f, 0.5f, 0.0f};
    // R 1.0 gives 0xFF in the low byte, G 0.5 gives 0x7F, B gives 0, and the 8-bit alpha 0x40 goes
    // unconverted into the top byte.
    EXPECT_EQ(ZK_Clr_RGB_F32_to_ULONG(&c, 0x40), 0x40007FFFu);

    // Asymmetric channels: a swap of R and B or of a byte pair shows.
    const uint32_t packed = 0x11223344u; // R 0x44, G 0x33, B 0x22, A 0x11
    _ZK_RGBA_U8 bytes;
    // Copying the raw bytes puts the low byte of the integer into r only on a little-endian
    // machine, which this check therefore assumes.
    std::memcpy(&bytes, &packed, 4); // the layout of _ZK_RGBA_U8 in memory
    EXPECT_EQ(bytes.r, 0x44);
    EXPECT_EQ(bytes.a, 0x11);

    _ZK_RGB_U16 rgb16;
    ZK_Clr_ULONG_to_RGB_U16(&rgb16, packed);
    EXPECT_EQ(rgb16.r, 0x4400);
    EXPECT_EQ(rgb16.g, 0x3300);
    EXPECT_EQ(rgb16.b, 0x2200);
    _ZK_RGBA_U32 rgba32;
    ZK_Clr_ULONG_to_RGBA_U32(&rgba32, packed);
    EXPECT_EQ(rgba32.r, 0x44000000u);
    EXPECT_EQ(rgba32.a, 0x11000000u);
    _ZK_VEC3D_F64 rgb64;
    ZK_Clr_ULONG_to_RGB_F64(&rgb64, packed);
    EXPECT_EQ(rgb64.x, 0x44 / 255.0);
    EXPECT_EQ(rgb64.z, 0x22 / 255.0);

    // Back to ULONG from every source kind.
    const _ZK_RGBA_U16 c16 = {0x4401, 0x3302, 0x2203, 0x1104};
    // The low bytes 01 to 04 differ from channel to channel and must all vanish, because only the
    // top byte of each 16-bit channel is kept.
    EXPECT_EQ(ZK_Clr_RGBA_U16_to_ULONG(&c16), packed);
    const _ZK_RGB_U16 c16rgb = {0x4401, 0x3302, 0x2203};
    EXPECT_EQ(ZK_Clr_RGB_U16_to_ULONG(&c16rgb, 0x11), packed);
    const _ZK_RGBA_U32 c32 = {0x44FFFFFFu, 0x33000000u, 0x22123456u, 0x11000001u};
    // 0x44FFFFFF must give 0x44: the lower 24 bits are cut off, however close they come to the
    // next step.
    EXPECT_EQ(ZK_Clr_RGBA_U32_to_ULONG(&c32), packed);
    const _ZK_RGB_U32 c32rgb = {0x44FFFFFFu, 0x33000000u, 0x22123456u};
    EXPECT_EQ(ZK_Clr_RGB_U32_to_ULONG(&c32rgb, 0x11), packed);
    const _ZK_RGB_U8 c8 = {0x44, 0x33, 0x22};
    EXPECT_EQ(ZK_Clr_RGB_U8_to_ULONG(&c8, 0x11), packed);
    // A byte n survives the trip through float because n / 255 times almost 256 is about n + n /
    // 255, which truncates back to n. For 0x44 = 68 the product is about 68.27.
    const _ZK_VEC4D_F32 cf = {0x44 / 255.0f, 0x33 / 255.0f, 0x22 / 255.0f, 0x11 / 255.0f};
    EXPECT_EQ(ZK_Clr_RGBA_F32_to_ULONG(&cf), packed);
    const _ZK_VEC4D_F64 cd = {0x44 / 255.0, 0x33 / 255.0, 0x22 / 255.0, 0x11 / 255.0};
    EXPECT_EQ(ZK_Clr_RGBA_F64_to_ULONG(&cd), packed);
    const _ZK_VEC3D_F64 cd3 = {0x44 / 255.0, 0x33 / 255.0, 0x22 / 255.0};
    EXPECT_EQ(ZK_Clr_RGB_F64_to_ULONG(&cd3, 0x11), packed);

    // Float to ULONG clamps each channel on its own.
    const _ZK_VEC4D_F32 wild = {2.0f, -1.0f, kNaN, 0.5f};
    // 2.0 limits to 0xFF in R, -1.0 and NaN give 0 in G and B, and 0.5 gives 0x7F in A, so one bad
    // channel does not disturb its neighbours.
    EXPECT_EQ(ZK_Clr_RGBA_F32_to_ULONG(&wild), 0x7F0000FFu);
}

TEST(ColorConvert, RgbToRgbaTakesAlphaInTheTargetType) {
    const _ZK_RGB_U8 c8 = {1, 2, 3};
    _ZK_RGBA_U16 o16;
    // The colour channels are widened by a shift, 1 to 0x100, while the alpha is already a 16-bit
    // value and must stay 7.
    ZK_Clr_RGB_U8_to_RGBA_U16(&o16, &c8, 7);
    EXPECT_EQ(o16.r, 0x100);
    EXPECT_EQ(o16.g, 0x200);
    EXPECT_EQ(o16.b, 0x300);
    EXPECT_EQ(o16.a, 7);
    _ZK_VEC4D_F64 o64;
    ZK_Clr_RGB_U8_to_RGBA_F64(&o64, &c8, 0.25);
    EXPECT_EQ(o64.x, 1 / 255.0);
    EXPECT_EQ(o64.z, 3 / 255.0);
    EXPECT_EQ(o64.w, 0.25);

    const _ZK_VEC3D_F32 f = {0.0f, 0.5f, 1.0f};
    _ZK_RGBA_U8 o8;
    // The returned pointer must be the output record itself, which lets a caller nest the call in
    // another expression.
    EXPECT_EQ(ZK_Clr_RGB_F32_to_RGBA_U8(&o8, &f, 9), &o8);
    EXPECT_EQ(o8.r, 0);
    EXPECT_EQ(o8.g, 127);
    EXPECT_EQ(o8.b, 255);
    EXPECT_EQ(o8.a, 9);
    _ZK_RGBA_U32 o32;
    ZK_Clr_RGB_F32_to_RGBA_U32(&o32, &f, 5);
    EXPECT_EQ(o32.b, 0xFFFFFFFFu);
    EXPECT_EQ(o32.a, 5u);

    const _ZK_VEC3D_F64 d = {0.1, 0.2, 0.3};
    _ZK_VEC4D_F32 of;
    ZK_Clr_RGB_F64_to_RGBA_F32(&of, &d, 1.0f);
    // Narrowing rounds each double to the nearest float, so exact equality with the float literals
    // is expected.
    EXPECT_EQ(of.x, 0.1f);
    EXPECT_EQ(of.y, 0.2f);
    EXPECT_EQ(of.z, 0.3f);
    EXPECT_EQ(of.w, 1.0f);

    const _ZK_RGB_U32 u = {1, 0x80000000u, 0xFFFFFFFFu};
    _ZK_RGB_U32 copy;
    ZK_Clr_RGB_U32_to_RGB_U32(&copy, &u);
    // Comparing raw memory is valid here because the record consists of three 32-bit integers with
    // no padding between them.
    EXPECT_EQ(std::memcmp(&copy, &u, sizeof(u)), 0);
    _ZK_RGB_U16 u16;
    ZK_Clr_RGB_U32_to_RGB_U16(&u16, &u);
    EXPECT_EQ(u16.r, 0);
    EXPECT_EQ(u16.g, 0x8000);
    EXPECT_EQ(u16.b, 0xFFFF);
}

// White against black makes each result 255 t before scaling. At t = 0.5 that is 127.5, scaled to
// about 127.99999 and truncated to 127; at t = 1 it is about 255.99998, so 255 is kept. The weight
// itself is not limited: t = 2 gives 510 and t = -1 gives -255, and only the channel limit brings
// them to 255 and 0.
TEST(ColorLerp, ByteLerpScalesSoEndsStayExact) {
    const _ZK_RGB_U8 black = {0, 0, 0}, white = {255, 255, 255};
    struct Case {
        float t;
        uint8_t want;
        // 0.25: 63.75 scales to 63.999996 and truncates to 63.
    } cases[] = {{0.0f, 0},   {1.0f, 255}, {0.5f, 127}, {0.25f, 63},
                 {2.0f, 255}, {-1.0f, 0},  {kNaN, 0}};
    for (const Case& c : cases) {
        _ZK_RGB_U8 out;
        ZK_Clr_RGB_U8_Lerp(&out, &black, &white, c.t);
        EXPECT_EQ(out.r, c.want) << c.t;
        EXPECT_EQ(out.b, c.want) << c.t;
    }
    const _ZK_RGBA_U8 a = {0, 100, 200, 255}, b = {100, 0, 200, 55};
    _ZK_RGBA_U8 m;
    // The channels rise, fall, stay equal and fall again, so the sign of b - a is covered both
    // ways. Alpha is 255 - 200 * 0.5 = 155, scaled to about 155.6 and truncated to 155.
    ZK_Clr_RGBA_U8_Lerp(&m, &a, &b, 0.5f);
    EXPECT_EQ(m.r, 50);
    EXPECT_EQ(m.g, 50);
    EXPECT_EQ(m.b, 200);
    EXPECT_EQ(m.a, 155);
    // The same on packed colours (R in the low byte).
    EXPECT_EQ(ZK_Clr_ULONG_Lerp(0xFFC86400u, 0x37C80064u, 0.5f), 0x9BC83232u);
    EXPECT_EQ(ZK_Clr_ULONG_Lerp(0, 0xFFFFFFFFu, 1.0f), 0xFFFFFFFFu);
}

// Each corner is 1 in a channel of its own, so the output channels read directly as the weights of
// c00, c10, c01 and c11. For tx = 0.25 and ty = 0.5 the rows split 0.75 to 0.25 and are then
// halved, giving 0.375, 0.125, 0.375 and 0.125. The chosen weights are exact in binary, which
// permits exact comparison.
TEST(ColorLerp, FourPointWeightsRunAlongRowsThenBetweenRows) {
    // Corners: each weight pair returns its own corner, so a swapped corner
    // order shows.
    const _ZK_VEC4D_F32 f00 = {1, 0, 0, 0}, f10 = {0, 1, 0, 0}, f01 = {0, 0, 1, 0},
                        f11 = {0, 0, 0, 1};
    struct Case {
        float tx, ty;
        _ZK_VEC4D_F32 want;
    } cases[] = {{0, 0, f00},
                 {1, 0, f10},
                 {0, 1, f01},
                 {1, 1, f11},
                 {0.5f, 0, {0.5f, 0.5f, 0, 0}},
                 {0.25f, 0.5f, {0.375f, 0.125f, 0.375f, 0.125f}}};
    for (const Case& c : cases) {
        _ZK_VEC4D_F32 out;
        ZK_Clr_RGBA_F32_Lerp4(&out, &f00, &f10, &f01, &f11, c.tx, c.ty);
        EXPECT_EQ(out.x, c.want.x) << c.tx << "," << c.ty;
        EXPECT_EQ(out.y, c.want.y) << c.tx << "," << c.ty;
        EXPECT_EQ(out.z, c.want.z) << c.tx << "," << c.ty;
        EXPECT_EQ(out.w, c.want.w) << c.tx << "," << c.ty;
    }
    const _ZK_VEC3D_F64 d00 = {0.1, 1, 2}, d10 = {0.2, 1, 2}, d01 = {0.3, 1, 2}, d11 = {0.4, 1, 2};
    _ZK_VEC3D_F64 d;
    ZK_Clr_RGB_F64_Lerp4(&d, &d00, &d10, &d01, &d11, 1.0f, 1.0f);
    EXPECT_EQ(d.x, 0.4); // double precision throughout: no rounding through float

    const _ZK_RGB_U8 b00 = {0, 10, 0}, b10 = {100, 10, 0}, b01 = {200, 10, 0}, b11 = {50, 10, 0};
    _ZK_RGB_U8 b;
    ZK_Clr_RGB_U8_Lerp4(&b, &b00, &b10, &b01, &b11, 0.5f, 0.5f);
    EXPECT_EQ(b.r, 87); // top 50, bottom 125, 87.5 scaled to 87.84
    EXPECT_EQ(b.g, 10);
}

// With four equal corners the weights cancel out, so full scale must come back for each pair,
// including those that are not exact in binary.
TEST(ColorLerp, FourPointIntegerResultsStayInRange) {
    const float weights[][2] = {{0, 0}, {0.3f, 0.7f}, {1, 1}, {0.5f, 0.5f}, {0.999f, 0.001f}};
    const _ZK_RGBA_U16 w16 = {65535, 65535, 65535, 65535};
    const _ZK_RGBA_U32 w32 = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const _ZK_RGB_U8 w8 = {255, 255, 255};
    for (const auto& w : weights) {
        _ZK_RGBA_U16 o16;
        ZK_Clr_RGBA_U16_Lerp4(&o16, &w16, &w16, &w16, &w16, w[0], w[1]);
        // In single precision 65535 * 1.0000152587890625 rounds up to 65536, so the result must be
        // limited before it is stored in 16 bits, or it could wrap to 0.
        EXPECT_EQ(o16.r, 65535);
        EXPECT_EQ(o16.a, 65535);
        // 0xFFFFFFFF is 2^32 in single precision; it must not wrap to 0.
        _ZK_RGBA_U32 o32;
        ZK_Clr_RGBA_U32_Lerp4(&o32, &w32, &w32, &w32, &w32, w[0], w[1]);
        EXPECT_EQ(o32.r, 0xFFFFFFFFu);
        EXPECT_EQ(o32.a, 0xFFFFFFFFu);
        _ZK_RGB_U8 o8;
        ZK_Clr_RGB_U8_Lerp4(&o8, &w8, &w8, &w8, &w8, w[0], w[1]);
        EXPECT_EQ(o8.g, 255);
    }
    const _ZK_RGB_U32 z = {0, 1000, 0}, h = {0x80000000u, 3000, 0};
    _ZK_RGB_U32 o;
    // Only tx matters at ty = 0: half of 0x80000000 is 0x40000000, and 1000 + 2000 * 0.5 is 2000.
    // Both are exact in single precision.
    ZK_Clr_RGB_U32_Lerp4(&o, &z, &h, &z, &h, 0.5f, 0.0f);
    EXPECT_EQ(o.r, 0x40000000u);
    EXPECT_EQ(o.g, 2000u);
    ZK_Clr_RGB_U32_Lerp4(&o, &z, &h, &z, &h, kNaN, kNaN);
    EXPECT_EQ(o.r, 0u);
}

// The two result columns differ only for channel 3: an RGB input reads it as 0xFF, or 0 when
// inverted, while the RGBA input yields its own 0x40, or 0xBF. The constant 0x8000 becomes 0x80
// through a shift by 8. The selectors 0x10004, 0x20000, 0x30004 and 0xFFFFFFFF lie just outside or
// far from the channel ranges and must give 0.
TEST(ColorSelect, SelectorsPickConstantsChannelsAndInvertedChannels) {
    const _ZK_RGB_U8 rgb = {0x10, 0x20, 0x30};
    const _ZK_RGBA_U8 rgba = {0x10, 0x20, 0x30, 0x40};
    struct Case {
        uint32_t sel;
        uint8_t rgb, rgba;
    } cases[] = {
        {0x00000000, 0x00, 0x00}, {0x00008000, 0x80, 0x80}, {0x0000FFFE, 0xFF, 0xFF},
        {0x0000FFFF, 0xFF, 0xFF}, {0x00010000, 0x10, 0x10}, {0x00010001, 0x20, 0x20},
        {0x00010002, 0x30, 0x30}, {0x00010003, 0xFF, 0x40}, {0x00030000, 0xEF, 0xEF},
        {0x00030003, 0x00, 0xBF}, {0x00010004, 0x00, 0x00}, {0x00020000, 0x00, 0x00},
        {0x00030004, 0x00, 0x00}, {0xFFFFFFFF, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZK_Clr__RGB_U8_GetChannel(&rgb, c.sel), c.rgb) << std::hex << c.sel;
        EXPECT_EQ(ZK_Clr__RGBA_U8_GetChannel(&rgba, c.sel), c.rgba) << std::hex << c.sel;
    }
    const _ZK_RGB_U32 c32 = {1, 2, 3};
    EXPECT_EQ(ZK_Clr__RGB_U32_GetChannel(&c32, 0x8000), 0x80000000u);
    // 0xFFFF is a special case at 32 bits: shifting it like other constants would give 0xFFFF0000
    // instead of full scale.
    EXPECT_EQ(ZK_Clr__RGB_U32_GetChannel(&c32, 0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(ZK_Clr__RGB_U32_GetChannel(&c32, 0x30000), 0xFFFFFFFEu);
    const _ZK_RGBA_U32 c32a = {1, 2, 3, 4};
    EXPECT_EQ(ZK_Clr__RGBA_U32_GetChannel(&c32a, 0x10003), 4u);
    const _ZK_RGB_U16 c16 = {1, 2, 3};
    EXPECT_EQ(ZK_Clr__RGB_U16_GetChannel(&c16, 0x1234), 0x1234);
    EXPECT_EQ(ZK_Clr__RGB_U16_GetChannel(&c16, 0x10003), 0xFFFF);
    const _ZK_RGBA_U16 c16a = {1, 2, 3, 4};
    EXPECT_EQ(ZK_Clr__RGBA_U16_GetChannel(&c16a, 0x30003), 0xFFFB);
    const _ZK_VEC3D_F32 f = {0.25f, 0.5f, 2.0f};
    EXPECT_EQ(ZK_Clr__RGB_F32_GetChannel(&f, 0x30000), 0.75f);
    // Inverting a float is plain 1 - c without limiting, so 2.0 becomes -1.0.
    EXPECT_EQ(ZK_Clr__RGB_F32_GetChannel(&f, 0x30002), -1.0f);
    EXPECT_EQ(ZK_Clr__RGB_F32_GetChannel(&f, 0xFFFF), 1.0f);
    EXPECT_EQ(ZK_Clr__RGB_F32_GetChannel(&f, 0x10003), 1.0f);
    EXPECT_EQ(ZK_Clr__RGB_F32_GetChannel(&f, 0x30003), 0.0f);
    EXPECT_FLOAT_EQ(ZK_Clr__RGB_F32_GetChannel(&f, 0x8000), 32768.0f / 65535.0f);
    const _ZK_VEC4D_F32 fa = {0.25f, 0.5f, 2.0f, 0.125f};
    EXPECT_EQ(ZK_Clr__RGBA_F32_GetChannel(&fa, 0x10003), 0.125f);
}

// Selecting channels 2, 1, 0 turns the bytes 44 33 22 into 22 33 44, counted from the low byte,
// and the cases vary only the alpha source: full scale, zero or the input's own 0x11.
TEST(ColorSelect, ReOrderSwapsChannelsEvenInPlace) {
    struct Case {
        uint32_t s3, want;
    } cases[] = {{0xFFFF, 0xFF443322u}, {0, 0x00443322u}, {0x10003, 0x11443322u}};
    for (const Case& c : cases)
        EXPECT_EQ(ZK_Clr_RGBA_U8_ReOrder(0x11223344u, 0x10002, 0x10001, 0x10000, c.s3), c.want);

    _ZK_RGB_U16 c16 = {1, 2, 3};
    // Input and output are the same record, so all channels must be read before the first is
    // written; otherwise b would receive the new r and become 3 instead of 1.
    ZK_Clr_RGB_U16_ReOrder(&c16, &c16, 0x10002, 0x10001, 0x10000);
    EXPECT_EQ(c16.r, 3);
    EXPECT_EQ(c16.g, 2);
    EXPECT_EQ(c16.b, 1);
    _ZK_RGB_U8 c8 = {1, 2, 3};
    // A channel may be picked twice. The inverted b must use the old r, giving ~1 = 0xFE; the
    // overwritten r would give 0xFD.
    ZK_Clr_RGB_U8_ReOrder(&c8, &c8, 0x10001, 0x10001, 0x30000);
    EXPECT_EQ(c8.r, 2);
    EXPECT_EQ(c8.g, 2);
    EXPECT_EQ(c8.b, 0xFE);
    _ZK_RGB_U32 c32 = {1, 2, 3};
    _ZK_RGB_U32 o32;
    ZK_Clr_RGB_U32_ReOrder(&o32, &c32, 0x10002, 0xFFFF, 0);
    EXPECT_EQ(o32.r, 3u);
    EXPECT_EQ(o32.g, 0xFFFFFFFFu);
    EXPECT_EQ(o32.b, 0u);
    _ZK_VEC3D_F32 f3 = {0.1f, 0.2f, 0.3f};
    // A rotation, unlike a swap of R and B, also moves the middle channel, so each output takes
    // its value from a different position.
    ZK_Clr_RGB_F32_ReOrder(&f3, &f3, 0x10002, 0x10000, 0x10001);
    EXPECT_EQ(f3.x, 0.3f);
    EXPECT_EQ(f3.y, 0.1f);
    EXPECT_EQ(f3.z, 0.2f);
    _ZK_RGBA_U16 c16a = {1, 2, 3, 4};
    ZK_Clr_RGBA_U16_ReOrder(&c16a, &c16a, 0x10003, 0x10002, 0x10001, 0x10000);
    EXPECT_EQ(c16a.r, 4);
    EXPECT_EQ(c16a.a, 1);
    _ZK_RGBA_U32 c32a = {1, 2, 3, 4};
    // Alpha is inverted after being copied to the three other channels, so the old value 4 must
    // serve all four selectors.
    ZK_Clr_RGBA_U32_ReOrder(&c32a, &c32a, 0x10003, 0x10003, 0x10003, 0x30003);
    EXPECT_EQ(c32a.b, 4u);
    EXPECT_EQ(c32a.a, ~4u);
    _ZK_VEC4D_F32 f4 = {0.1f, 0.2f, 0.3f, 0.4f};
    ZK_Clr_RGBA_F32_ReOrder(&f4, &f4, 0x10002, 0x10001, 0x10000, 0xFFFF);
    EXPECT_EQ(f4.x, 0.3f);
    EXPECT_EQ(f4.z, 0.1f);
    EXPECT_EQ(f4.w, 1.0f);
}

} // namespace

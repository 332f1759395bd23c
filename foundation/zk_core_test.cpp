/*
 * Checks the foundation helpers against fixed expected values: face index packing, scalar helpers,
 * allocation, the random generator, precision conversions, setters and handle keys. The random
 * tests share the generator's one state, so each seeds it first and does not depend on the order
 * in which the tests run. The handle tests build records in local storage and pass them through
 * the same steps as a heap object: stamp the key, get a handle, check it, and go back to the
 * record start.
 */
#include "foundation/zk_core.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "foundation/zk_handle.h"

TEST(FaceIndex, PacksMeshLowAndFaceHigh) {
    const _ZK_FACE_INDEX fi = ZK_FaceIndex_MF(3, 7);
    EXPECT_EQ(fi, (int64_t{7} << 32) + 3);
    EXPECT_EQ(static_cast<int32_t>(fi & 0xFFFFFFFF), 3);
    EXPECT_EQ(static_cast<int32_t>(fi >> 32), 7);
    // A negative mesh number is taken as unsigned: it never borrows into the face half.
    EXPECT_EQ(ZK_FaceIndex_MF(-1, 0), int64_t{0xFFFFFFFF});
    EXPECT_EQ(ZK_FaceIndex_i64(-1), ZK_FACE_INDEX_NONE);
    EXPECT_EQ(ZK_FaceIndex_u64(~uint64_t{0}), ZK_FACE_INDEX_NONE);
}

TEST(Scalars, LimitToRangeAcceptsBoundsInEitherOrder) {
    struct Case {
        double x, lo, hi, want;
    } cases[] = {
        {5, 10, 0, 5},   {5, 0, 10, 5},  {-1, 10, 0, 0}, {11, 0, 10, 10},
        {11, 10, 0, 10}, {-1, 0, 10, 0}, {0, 0, 10, 0},  {10, 10, 0, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZK_LimitToRange_f64(c.x, c.lo, c.hi), c.want)
            << c.x << " " << c.lo << " " << c.hi;
        EXPECT_EQ(ZK_LimitToRange_f32(float(c.x), float(c.lo), float(c.hi)), float(c.want));
    }
}

// Zeros of opposite sign compare equal, so the sign bit is the only way to see which argument came
// back.
TEST(Scalars, MinMaxReturnSecondOnTies) {
    EXPECT_TRUE(std::signbit(ZK_Min_f64(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(ZK_Max_f64(-0.0, 0.0)));
    EXPECT_EQ(ZK_Min_f32(1, 2), 1);
    EXPECT_EQ(ZK_Max_f32(1, 2), 2);
}

TEST(Scalars, IsRoundToPowOf2) {
    struct Case {
        uint32_t x;
        int32_t want;
    } cases[] = {{0, 1}, {1, 1}, {2, 1},           {64, 1},          {0x80000000u, 1},
                 {3, 0}, {6, 0}, {0xFFFFFFFFu, 0}, {0x80000001u, 0}, {96, 0}};
    for (const Case& c : cases) EXPECT_EQ(ZK_IsRoundToPowOf2(c.x), c.want) << c.x;
}

TEST(Memory, ZeroRequestsGiveNull) {
    EXPECT_EQ(ZK_MAlloc(0), nullptr);
    EXPECT_EQ(ZK_CAlloc(0, 12), nullptr);
    EXPECT_EQ(ZK_CAlloc(12, 0), nullptr);
    EXPECT_EQ(ZK_CAlloc(SIZE_MAX / 2, 16), nullptr); // overflowing product
    auto* p = static_cast<unsigned char*>(ZK_CAlloc(7, 3));
    ASSERT_NE(p, nullptr);
    // 7 * 3 = 21 bytes were asked for.
    for (int i = 0; i < 21; ++i) EXPECT_EQ(p[i], 0);
    ZK_MFree(p);
    ZK_MFree(nullptr);
}

TEST(Random, FifteenBitGeneratorSequence) {
    // From state 1 the first step gives 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41.
    ZK_SRand(1);
    // The classic linear congruential sequence from seed 1.
    const int32_t want[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t w : want) EXPECT_EQ(ZK_Rand(), w);
    ZK_SRand(1);
    EXPECT_EQ(ZK_Rand(), 41);
}

TEST(Random, RangesAreHalfOpen) {
    ZK_SRand(12345);
    for (int i = 0; i < 70000; ++i) {
        const int32_t r = ZK_Rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, ZK_RAND_MAX);
        // An empty range still draws a number, but r is multiplied by b - a = 0, so the result is
        // exactly a.
        EXPECT_EQ(ZK_Random_f64(2, 2), 2.0);
        const double u = ZK_Random_f64(0, 1);
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        const float f = ZK_Random_f32(-1, 1);
        ASSERT_GE(f, -1.0f);
        ASSERT_LT(f, 1.0f);
    }
    // The top value is 32767 / 32768 of the range.
    EXPECT_EQ(0.0 + 32767 * (1.0 / 32768.0) * 1.0, 1.0 - 1.0 / 32768.0);
}

TEST(Random, UpdateRandCounterStaysBelowN) {
    ZK_SRand(7);
    uint32_t counter = 0xFFFFFFF0u; // the sum wraps in 32 bits
    std::set<uint32_t> seen;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t v = ZK_UpdateRandCounter(&counter, 10);
        EXPECT_EQ(v, counter);
        ASSERT_LT(v, 10u);
        seen.insert(v);
    }
    // 1000 draws are ample to hit each residue 0 ... 9, so a counter stuck on some of them would
    // show here.
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(ZK_UpdateRandCounter(&counter, 0), 0u);
}

TEST(Conversions, WideningExactNarrowingRounds) {
    const _ZK_VEC3D_F32 f = {0.1f, -3.5f, 1e30f};
    _ZK_VEC3D_F64 d;
    ZK_Vec3D_F32_to_F64(&d, &f);
    // The expected value is the float 0.1f widened, not the double 0.1: widening keeps the float's
    // rounding error.
    EXPECT_EQ(d.x, double(0.1f));
    EXPECT_EQ(d.z, double(1e30f));

    const _ZK_VEC4D_F64 big = {1e300, -1e300, 0.1, 1.0 + 1e-12};
    _ZK_VEC4D_F32 n;
    EXPECT_EQ(ZK_Vec4D_F64_to_F32(&n, &big), &n);
    // 1e300 is beyond the float range, so narrowing gives an infinity that keeps the sign.
    EXPECT_EQ(n.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(n.y, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(n.z, 0.1f);
    EXPECT_EQ(n.w, 1.0f);

    _ZK_MAT4X4_F64 m;
    // The values 0.25 ... 15.25 fit a float exactly, so the round trip must restore the same bytes
    // and memcmp is a fair test.
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = i + 0.25;
    _ZK_MAT4X4_F32 mf;
    _ZK_MAT4X4_F64 back;
    ZK_Mat4x4_F32_to_F64(&back, ZK_Mat4x4_F64_to_F32(&mf, &m));
    EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0);

    _ZK_RAY3D_F64 r;
    ZK_Ray3D_F64_Set(&r, 1, 2, 3, 4, 5, 6);
    _ZK_RAY3D_F32 rf;
    ZK_Ray3D_F64_to_F32(&rf, &r);
    EXPECT_EQ(rf.Pos.z, 3.0f);
    EXPECT_EQ(rf.Dir.x, 4.0f);
}

TEST(Setters, StoreInComponentOrder) {
    _ZK_MAT3X3_F64 m;
    ZK_Mat3x3_F64_Set(&m, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    // The two off-diagonal corners tell row order from column order: a transposed store would swap
    // the 3 and the 7.
    EXPECT_EQ(m.m[0][2], 3);
    EXPECT_EQ(m.m[2][0], 7);
    _ZK_RGBA_U8 c;
    ZK_RGBA_U8_Set_L(&c, 0x44332211u);
    EXPECT_EQ(c.r, 0x11);
    EXPECT_EQ(c.g, 0x22);
    EXPECT_EQ(c.b, 0x33);
    EXPECT_EQ(c.a, 0x44);
    _ZK_LRECT rc;
    ZK_LRect_Set(&rc, 0, 0, 1024, 512);
    EXPECT_EQ(rc.Right, 1024);
    EXPECT_EQ(rc.Bottom, 512);
}

TEST(Handles, KeyAtItsDistanceAndKindsRefused) {
    // A record laid out like every opaque kind: data, then the key.
    struct Record {
        char data[0x18];
        uint32_t key;
    };
    static_assert(offsetof(Record, key) == 0x18);
    const uint32_t key = (9u << 16) | 0x18u;
    Record rec;
    // A non-zero fill, so that the zeros checked below can only come from ZK_ZeroResource_.
    std::memset(&rec, 0xAB, sizeof rec);
    void* h = ZK_ZeroResource_(&rec, key);
    EXPECT_EQ(h, &rec.key);
    EXPECT_EQ(rec.key, key);
    for (char ch : rec.data) EXPECT_EQ(ch, 0);
    EXPECT_EQ(ZK_GetResource_(h), &rec);
    EXPECT_EQ(ZK_IsInvalidHandle_(h, key), 0);
    EXPECT_EQ(ZK_IsInvalidHandle_(nullptr, key), 1);
    // A mesh handle is not a light handle: the full word is compared.
    EXPECT_EQ(ZK_IsInvalidHandle_(h, ZK_KEY_LIGHT), 1);
    // A bare key word is enough here, because the check reads only the word at the handle and not
    // the record before it.
    uint32_t meshKey = ZK_KEY_MESH;
    EXPECT_EQ(ZK_IsInvalidHandle_(&meshKey, ZK_KEY_LIGHT), 1);
}

TEST(Handles, UnalignedKeysWork) {
    // The pixel tree keys sit at odd distances (0x2E = 46).
    alignas(8) unsigned char buf[0x2E + 4];
    // The buffer is 8-aligned, so the key lands at an address that is 2 mod 4 and cannot be
    // accessed as an aligned 32-bit word.
    void* h = ZK_ZeroResource_(buf, ZK_KEY_BINPIX1D);
    EXPECT_EQ(h, buf + 0x2E);
    EXPECT_EQ(ZK_IsInvalidHandle_(h, ZK_KEY_BINPIX1D), 0);
    EXPECT_EQ(ZK_GetResource_(h), buf);
}

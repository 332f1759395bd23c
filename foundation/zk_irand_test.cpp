/*
 * Checks the hash functions against fixed values and against one another. A few known hashes pin
 * the tables; the scaled, ranged, sequential, array and tensor forms are then compared with the
 * plain hashes they derive from, so a wrong table shows up in the first tests and a wrong
 * derivation in the later ones. The tables are built once before the first test. Seeds are
 * process-wide state, so a test that uses a sequential member sets its seed first.
 */
#include "foundation/zk_irand.h"

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/zk_irand_internal.h"

namespace {

class IRand : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests read the tables directly as well as
    // through the functions, so the tables must exist by then.
    static void SetUpTestSuite() { ZK_iRand_Initialize(); }
};

TEST_F(IRand, KnownHashValues) {
    const uint8_t r8[] = {254, 112, 35, 50};
    const uint16_t r16[] = {63606, 1721, 26034, 19245};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ZK_iRand8_1i_u8(uint8_t(i)), r8[i]) << i;
        // Computes the same hash without the finished table, so an error in filling the table and
        // an error in the construction step can be told apart.
        EXPECT_EQ(ZK_iRand__1_fxf(uint8_t(i)), r8[i]) << i;
        EXPECT_EQ(ZK_iRand16_1i_u16(uint16_t(i)), r16[i]) << i;
        EXPECT_EQ(ZK_iRand__1_ffxff(uint16_t(i)), r16[i]) << i;
    }
    EXPECT_EQ(ZK_iRand8_2i_u8(1, 2), 174);
    EXPECT_EQ(ZK_iRand8_3i_u8(1, 2, 3), 47);
    EXPECT_EQ(ZK_iRand16_2i_u16(1, 2), 55734);
    EXPECT_EQ(ZK_iRand32_2i_u32(1, 2), 0xB685735Bu);
}

TEST_F(IRand, TablesArePermutationsWithExactScaledCopies) {
    std::set<uint32_t> seen8, seen16;
    for (uint32_t i = 0; i < 256; ++i) {
        // The set drops duplicates, so a final size of 256 proves that the 256 entries are all
        // different and hence a permutation of the byte values.
        seen8.insert(p_ZK_iRand_8_List_u8[i]);
        EXPECT_EQ(p_ZK_iRand_8_List_f32[i], float(p_ZK_iRand_8_List_u8[i]) / 256.0f);
        EXPECT_EQ(p_ZK_iRand_8_List_f64[i], double(p_ZK_iRand_8_List_u8[i]) / 256.0);
        EXPECT_EQ(ZK_iRand8_1i_f32(uint8_t(i)), p_ZK_iRand_8_List_f32[i]);
    }
    for (uint32_t i = 0; i < 65536; ++i) {
        seen16.insert(p_ZK_iRand_16_List_u16[i]);
        // ASSERT leaves the test at the first mismatch; with EXPECT a wrong table could print tens
        // of thousands of failures.
        ASSERT_EQ(p_ZK_iRand_16_List_f32[i], float(p_ZK_iRand_16_List_u16[i]) / 65536.0f);
        ASSERT_EQ(p_ZK_iRand_16_List_f64[i], double(p_ZK_iRand_16_List_u16[i]) / 65536.0);
    }
    EXPECT_EQ(seen8.size(), 256u);
    EXPECT_EQ(seen16.size(), 65536u);
}

TEST_F(IRand, LightCounterCycleFromZeroHas8972Values) {
    uint32_t counter = 0;
    uint32_t steps = 0;
    // Feeds each hash back in as the next input. A permutation must lead 0 back to itself within
    // 65536 steps; the limit of 70000 ends the loop if the table is not one and 0 is never reached
    // again.
    do {
        counter = ZK_iRand16_1i_u16(uint16_t(counter));
        ++steps;
    } while (counter != 0 && steps < 70000);
    EXPECT_EQ(steps, 8972u);
}

// The inverse of an odd number modulo 2^32 (Newton's iteration).
uint32_t OddInverse(uint32_t a) {
    // An odd a satisfies a * a = 1 modulo 8, so a itself is an inverse good to 3 bits, and each
    // round doubles that: 6, 12, 24, 48. For a = 3 the first round gives 3 * (2 - 9) = -21, and 3
    // * -21 = -63 is 1 modulo 64. An even a has no inverse.
    uint32_t inv = a;
    for (int i = 0; i < 5; ++i) inv *= 2 - a * inv;
    return inv;
}

// The 32-bit input whose hash is `want`, by undoing the doubling step on the
// 16-bit table (which is a permutation, so every step can be inverted).
uint32_t R32Preimage(uint32_t want) {
    std::vector<uint16_t> inv(65536);
    for (uint32_t i = 0; i < 65536; ++i) inv[p_ZK_iRand_16_List_u16[i]] = uint16_t(i);
    // Forward, with x = hi:lo, the upper half of the hash is b = R16(hi + (2 hi + 1) R16(lo)) and
    // the lower half is R16(b + (2 b + 1) R16(hi)). The upper half of `want` therefore gives b at
    // once, which unlocks hi and then lo.
    const uint32_t b = want >> 16;
    // Solves b + (2 b + 1) tHi = inv[low half] for tHi = R16(hi). The subtraction may wrap below
    // zero; that is harmless, because only the value modulo 2^16 is kept and an inverse modulo
    // 2^32 also holds modulo 2^16.
    const uint32_t tHi = ((inv[want & 0xFFFF] - b) * OddInverse(2 * b + 1)) & 0xFFFF;
    const uint32_t hi = inv[tHi];
    const uint32_t tLo = ((inv[b] - hi) * OddInverse(2 * hi + 1)) & 0xFFFF;
    return hi << 16 | inv[tLo];
}

TEST_F(IRand, UnitValuesStayBelowOne) {
    // The largest 32-bit hashes round to 1.0 in single precision; the unit
    // value must still be below 1.
    for (uint32_t want : {0xFFFFFFFFu, 0xFFFFFF80u, 0x12345678u}) {
        const uint32_t x = R32Preimage(want);
        // Confirms the preimage first: if it were wrong, the bounds below would be tested on some
        // ordinary hash and prove nothing.
        ASSERT_EQ(ZK_iRand32_1i_u32(x), want);
        EXPECT_LT(ZK_iRand32_1i_f32(x), 1.0f) << std::hex << want;
        EXPECT_LT(ZK_iRand32_1i_f64(x), 1.0) << std::hex << want;
        EXPECT_EQ(ZK_iRand32_1i_f64(x), want * 0x1p-32);
        EXPECT_LT(ZK_iRand32_1i_a2b_f32(x, 0.0f, 1.0f), 1.0f);
    }
    const uint32_t x = R32Preimage(0x12345678u);
    EXPECT_EQ(ZK_iRand32_1i_f32(x), float(0x12345678u) * 0x1p-32f);
}

TEST_F(IRand, SequentialMembersCountTheirOwnSeed) {
    // Another test may have moved this seed, so the expected sequence holds only after setting it.
    ZK_iRand32_0i_u32____SetSeed(0);
    EXPECT_EQ(ZK_iRand32_0i_u32(), 0x1C941BA6u);
    EXPECT_EQ(ZK_iRand32_0i_u32(), 0x5AAAC229u);
    EXPECT_EQ(ZK_iRand32_0i_u32(), 0x018B9E01u);
    EXPECT_EQ(ZK_iRand32_0i_u32____GetSeed(), 3u);

    ZK_iRand16_0i_a2b_f64____SetSeed(0);
    ZK_iRand16_0i_f64____SetSeed(0);
    EXPECT_EQ(ZK_iRand16_0i_a2b_f64(0, 1), 0.0262603759765625);
    // Another member's seed did not move.
    EXPECT_EQ(ZK_iRand16_0i_f64____GetSeed(), 0);
    EXPECT_EQ(ZK_iRand16_0i_f64(), 1721.0 / 65536.0);

    // The seed wraps at the member's width.
    ZK_iRand8_0i_u8____SetSeed(255);
    // 255 + 1 wraps to 0, so the result is R8(0) = 254.
    EXPECT_EQ(ZK_iRand8_0i_u8(), 254);
    EXPECT_EQ(ZK_iRand8_0i_u8____GetSeed(), 0);
    ZK_iRand16_0i_u16____SetSeed(65535);
    EXPECT_EQ(ZK_iRand16_0i_u16(), 63606);
    ZK_iRand32_0i_a2b_s32____SetSeed(0xFFFFFFFFu);
    EXPECT_EQ(ZK_iRand32_0i_a2b_s32(0, 1000), int32_t(ZK_iRand32_1i_u32(0) % 1000));

    // Every 0i form hashes ++seed the way its 1i twin hashes the same value.
    ZK_iRand8_0i_f32____SetSeed(9);
    EXPECT_EQ(ZK_iRand8_0i_f32(), ZK_iRand8_1i_f32(10));
    ZK_iRand16_0i_a2b_s16____SetSeed(40);
    EXPECT_EQ(ZK_iRand16_0i_a2b_s16(-5, 5), ZK_iRand16_1i_a2b_s16(41, -5, 5));
    ZK_iRand32_0i_a2b_f32____SetSeed(7);
    EXPECT_EQ(ZK_iRand32_0i_a2b_f32(2, 4), ZK_iRand32_1i_a2b_f32(8, 2, 4));
    ZK_iRand32_0i_f64____SetSeed(7);
    EXPECT_EQ(ZK_iRand32_0i_f64(), ZK_iRand32_1i_f64(8));
}

TEST_F(IRand, SignedRangesStayInsideAndAcceptEitherOrder) {
    struct Case {
        // Covers ascending and descending bounds, a range across zero, the full 8-bit span, width
        // 1, where only the lower bound is possible, and width 0.
        int32_t a, b;
    } cases[] = {{0, 10}, {10, 0}, {-5, 5}, {-128, 127}, {127, -128}, {3, 4}, {7, 7}};
    for (const Case& c : cases) {
        const int32_t lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        std::set<int32_t> seen;
        for (uint32_t x = 0; x < 256; ++x) {
            const int32_t v8 = ZK_iRand8_1i_a2b_s8(uint8_t(x), int8_t(c.a), int8_t(c.b));
            const int32_t v16 = ZK_iRand16_1i_a2b_s16(uint16_t(x), int16_t(c.a), int16_t(c.b));
            const int32_t v32 = ZK_iRand32_1i_a2b_s32(x, c.a, c.b);
            seen.insert(v8);
            // Equal bounds need their own branch: the checks below demand a value under hi and
            // take a modulo by hi - lo, which would be zero.
            if (lo == hi) {
                EXPECT_EQ(v8, lo);
                EXPECT_EQ(v16, lo);
                EXPECT_EQ(v32, lo);
                continue;
            }
            EXPECT_GE(v8, lo);
            EXPECT_LT(v8, hi);
            EXPECT_GE(v16, lo);
            EXPECT_LT(v16, hi);
            EXPECT_GE(v32, lo);
            EXPECT_LT(v32, hi);
            EXPECT_EQ(v8, lo + int32_t(ZK_iRand8_1i_u8(uint8_t(x)) % uint32_t(hi - lo)));
        }
        // R8 is a permutation: 256 inputs reach every value of the range.
        if (hi - lo <= 255) {
            // An empty range still yields one value, the bound itself, hence the minimum of 1.
            EXPECT_EQ(seen.size(), size_t(std::max(hi - lo, 1)));
        }
    }
    // The full 32-bit range wraps in the width instead of overflowing.
    for (uint32_t x = 0; x < 64; ++x) {
        const int32_t v = ZK_iRand32_1i_a2b_s32(x, INT32_MIN, INT32_MAX);
        EXPECT_LT(v, INT32_MAX);
        // Compares as unsigned because the offset can exceed INT32_MAX; the sum then wraps to the
        // same bits as the signed result.
        EXPECT_EQ(uint32_t(v), uint32_t(INT32_MIN) + ZK_iRand32_1i_u32(x) % 0xFFFFFFFFu);
    }
}

TEST_F(IRand, FloatRangesScaleTheUnitValue) {
    // Going past 255 makes the 8-bit inputs wrap and repeat, while the wider forms see new inputs.
    for (uint32_t x = 0; x < 300; ++x) {
        EXPECT_EQ(ZK_iRand16_1i_a2b_f64(uint16_t(x), -1, 3),
                  -1 + 4 * ZK_iRand16_1i_f64(uint16_t(x)));
        EXPECT_EQ(ZK_iRand8_1i_a2b_f32(uint8_t(x), 5, 1),
                  5 + (1.0f - 5.0f) * ZK_iRand8_1i_f32(uint8_t(x)));
        const double u = ZK_iRand32_1i_a2b_f64(x, 0, 1);
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
}

TEST_F(IRand, ArrayFormMatchesFixedArityForms) {
    const uint8_t a8[] = {1, 2, 3, 4};
    EXPECT_EQ(ZK_iRand8_Xi_u8(a8, 0), ZK_iRand8_1i_u8(1));
    EXPECT_EQ(ZK_iRand8_Xi_u8(a8, 1), ZK_iRand8_2i_u8(1, 2));
    EXPECT_EQ(ZK_iRand8_Xi_u8(a8, 2), ZK_iRand8_3i_u8(1, 2, 3));
    EXPECT_EQ(ZK_iRand8_Xi_u8(a8, 3), ZK_iRand8_4i_u8(1, 2, 3, 4));
    EXPECT_EQ(ZK_iRand8_Xi_f64(a8, 3), ZK_iRand8_4i_f64(1, 2, 3, 4));

    const uint16_t a16[] = {65535, 7, 40000, 3};
    EXPECT_EQ(ZK_iRand16_Xi_u16(a16, 3), ZK_iRand16_4i_u16(65535, 7, 40000, 3));
    EXPECT_EQ(ZK_iRand16_Xi_f32(a16, 2), ZK_iRand16_3i_f32(65535, 7, 40000));
    EXPECT_EQ(ZK_iRand16_2i_f64(65535, 7), ZK_iRand16_2i_u16(65535, 7) / 65536.0);

    const uint32_t a32[] = {0xFFFFFFFFu, 0x80000000u, 12345, 0};
    EXPECT_EQ(ZK_iRand32_Xi_u32(a32, 3), ZK_iRand32_4i_u32(0xFFFFFFFFu, 0x80000000u, 12345, 0));
    EXPECT_EQ(ZK_iRand32_Xi_f64(a32, 1), ZK_iRand32_2i_u32(0xFFFFFFFFu, 0x80000000u) * 0x1p-32);

    // The multi-input rule written out for 16 bits: h = R(x0);
    // h = R(x1 + (2 x1 + 1) h); result R(x1 + h).
    const uint16_t h0 = ZK_iRand16_1i_u16(65535);
    // 15 is 2 * 7 + 1. The cast does the reduction modulo 2^16 that the rule requires before the
    // lookup.
    const uint16_t h1 = ZK_iRand16_1i_u16(uint16_t(7 + 15u * h0));
    EXPECT_EQ(ZK_iRand16_2i_u16(65535, 7), ZK_iRand16_1i_u16(uint16_t(7 + h1)));
}

TEST_F(IRand, TensorsHashEveryLatticePointFirstAxisFastest) {
    uint8_t t22[4];
    ZK_iRand8_Tensor_2x2_u8(t22, 10, 20, 11, 21); // x0, y0, x1, y1
    const uint8_t xs[] = {10, 11}, ys[] = {20, 21};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) EXPECT_EQ(t22[i + 2 * j], ZK_iRand8_2i_u8(xs[i], ys[j]));

    float f22[4];
    ZK_iRand16_Tensor_2x2_f32(f22, 10, 20, 11, 21);
    EXPECT_EQ(f22[1], ZK_iRand16_2i_f32(11, 20));

    uint32_t t3333[81];
    double d3333[81];
    // Indexed as c[axis][point], so the calls below, which take one point after another, walk the
    // array column by column.
    const uint32_t c[4][3] = {{1, 2, 3}, {40, 50, 60}, {7, 8, 9}, {100, 200, 300}};
    ZK_iRand32_Tensor_3x3x3x3_u32(t3333, c[0][0], c[1][0], c[2][0], c[3][0], c[0][1], c[1][1],
                                  c[2][1], c[3][1], c[0][2], c[1][2], c[2][2], c[3][2]);
    ZK_iRand32_Tensor_3x3x3x3_f64(d3333, c[0][0], c[1][0], c[2][0], c[3][0], c[0][1], c[1][1],
                                  c[2][1], c[3][1], c[0][2], c[1][2], c[2][2], c[3][2]);
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    // The strides 1, 3, 9 and 27 make x the fastest axis. The coordinates differ
                    // between the axes, so swapped axes or arguments would change the hashes.
                    const int e = i + 3 * j + 9 * k + 27 * l;
                    EXPECT_EQ(t3333[e], ZK_iRand32_4i_u32(c[0][i], c[1][j], c[2][k], c[3][l]));
                    EXPECT_EQ(d3333[e], ZK_iRand32_4i_f64(c[0][i], c[1][j], c[2][k], c[3][l]));
                }

    uint16_t t222[8];
    ZK_iRand16_Tensor_2x2x2_u16(t222, 1, 2, 3, 4, 5, 6);
    // Index 5 means i = 1, j = 0, k = 1, which picks x1 = 4, y0 = 2 and z1 = 6.
    EXPECT_EQ(t222[1 + 0 + 4], ZK_iRand16_3i_u16(4, 2, 6));

    // One axis: the float members give the raw hash as a number.
    float f3[3];
    double d2[2];
    uint8_t u3[3];
    ZK_iRand8_Tensor_3_f32(f3, 0, 1, 2);
    ZK_iRand8_Tensor_3_u8(u3, 0, 1, 2);
    ZK_iRand32_Tensor_2_f64(d2, 1, 2);
    EXPECT_EQ(f3[0], 254.0f);
    EXPECT_EQ(f3[1], 112.0f);
    EXPECT_EQ(u3[2], 35);
    EXPECT_EQ(d2[1], double(ZK_iRand32_1i_u32(2)));
}

TEST_F(IRand, InitializeAgainChangesNothingFromAnyThread) {
    // Takes a copy, since the pointer refers to the live table and comparing that with itself
    // could not reveal a rebuild.
    std::vector<uint16_t> before(p_ZK_iRand_16_List_u16, p_ZK_iRand_16_List_u16 + 65536);
    std::vector<std::thread> threads;
    // The tables are already built, so these overlapping calls must all return without writing to
    // them.
    for (int i = 0; i < 4; ++i) threads.emplace_back([] { ZK_iRand_Initialize(); });
    for (std::thread& t : threads) t.join();
    ZK_iRand_Initialize();
    EXPECT_EQ(std::memcmp(before.data(), p_ZK_iRand_16_List_u16, 65536 * sizeof(uint16_t)), 0);
    EXPECT_EQ(ZK_iRand8_1i_u8(0), 254);
}

} // namespace

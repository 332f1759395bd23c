/*
 * The tests compare the built-in filter functions with formulas worked out in double precision,
 * then check that filter maps tabulate and look up those functions correctly. One member table
 * drives the first two tests: it ties a type code to its function and to the family, exponent and
 * variant from which the reference value is calculated. The map tests create a map, read it
 * through the public calls and expect exactly what the function gives at the entry's grid
 * position. Maps are released by hand, and the last test also passes handles that are not filter
 * maps.
 */
#include "render/zk_msampler_fnmap.h"

#include <cmath>
#include <cstdint>
#include <set>

#include <gtest/gtest.h>

#include "render/zk_msampler.h"
#include "render/zk_msampler_filters.h"

namespace {

// Every built-in member with its code, family, exponent and variant.
struct Member {
    const char* name;
    uint32_t code;
    ZK_MSAMPLER_FILTER_FN fn;
    uint32_t family, n;
    bool complement;
};

#define PLAIN(name, code, fam)                                                                     \
    { #name, code, ZK_MSample_FnFilter_##name, fam, 1, false }
// Expands to nine entries: exponents 1, 2, 4, 8 and 16, then the complement variants from 2 up,
// since 1 - (1 - b)^1 is just b. For example, FAMILY(Cone, 0x40000, 4) yields Cone_8 with code
// 0x40000 | 0x8008 = 0x48008.
#define FAMILY(name, base, fam)                                                                    \
    PLAIN(name, base | 1, fam),                                                                    \
        {#name "2", base | 2, ZK_MSample_FnFilter_##name##2, fam, 2, false},                       \
        {#name "4", base | 4, ZK_MSample_FnFilter_##name##4, fam, 4, false},                       \
        {#name "8", base | 8, ZK_MSample_FnFilter_##name##8, fam, 8, false},                       \
        {#name "16", base | 16, ZK_MSample_FnFilter_##name##16, fam, 16, false},                   \
        {#name "_2", base | 0x8002, ZK_MSample_FnFilter_##name##_2, fam, 2, true},                 \
        {#name "_4", base | 0x8004, ZK_MSample_FnFilter_##name##_4, fam, 4, true},                 \
        {#name "_8", base | 0x8008, ZK_MSample_FnFilter_##name##_8, fam, 8, true}, {               \
#name "_16", base | 0x8010, ZK_MSample_FnFilter_##name##_16, fam, 16, true                 \
    }
// Holds 2 + 4 * 9 + 5 = 43 entries, the count the code table test expects. CosPi is written out
// because it has no plain powers, only exponent 1 and the complement variants.
const Member kMembers[] = {
    PLAIN(Box, 0x10001, 1),
    PLAIN(Cylender, 0x20001, 2),
    FAMILY(Pyramid, 0x30000, 3),
    FAMILY(Cone, 0x40000, 4),
    FAMILY(Tent, 0x50000, 5),
    FAMILY(Cos, 0x60000, 6),
    PLAIN(CosPi, 0x70001, 7),
    {"CosPi_2", 0x78002, ZK_MSample_FnFilter_CosPi_2, 7, 2, true},
    {"CosPi_4", 0x78004, ZK_MSample_FnFilter_CosPi_4, 7, 4, true},
    {"CosPi_8", 0x78008, ZK_MSample_FnFilter_CosPi_8, 7, 8, true},
    {"CosPi_16", 0x78010, ZK_MSample_FnFilter_CosPi_16, 7, 16, true},
};
#undef FAMILY
#undef PLAIN

// The filters' formulas in double precision.
double Reference(const Member& m, double x, double y) {
    const double r2 = x * x + y * y, r = std::sqrt(r2);
    // These families are cut off at the unit circle; box, pyramid and tent cover the whole square,
    // corners included.
    const bool disc = m.family == 2 || m.family == 4 || m.family == 6 || m.family == 7;
    if (disc && r2 > 1) return 0;
    // Families 1 and 2 keep this base, so they weigh 1 wherever they are not cut off.
    double b = 1;
    switch (m.family) {
    case 3: b = 1 - std::fmax(std::fabs(x), std::fabs(y)); break;
    case 4: b = 1 - r; break;
    // The factor brings the centre to 1, as hypot(1, 1) is sqrt(2). The weight reaches 0 only at
    // the corners: at (1, 0) it is still about 0.707.
    case 5: b = std::sqrt(0.5) * std::hypot(1 - std::fabs(x), 1 - std::fabs(y)); break;
    // The angle is only about 0.637 at r = 1, so the weight is still about 0.80 at the rim and
    // drops to 0 beyond it.
    case 6: b = std::cos(2 / M_PI * r); break;
    case 7: {
        const double k = std::cos(M_PI * r);
        if (m.n == 1) return 0.5 + 0.5 * k;
        // The variant is two pieces joined at r = 0.5, not 1 - (1 - b)^N, so it returns before the
        // common formula below. With k = 0 both pieces give 0.5; k = 1 at the centre gives 1 and k
        // = -1 at the rim gives 0.
        return r2 < 0.25 ? 1 - 0.5 * std::pow(1 - k, m.n) : 0.5 * std::pow(1 + k, m.n);
    }
    default: break;
    }
    return m.complement ? 1 - std::pow(1 - b, m.n) : std::pow(b, m.n);
}

// The unequal factors expose swapped axes: (1, -1) gives -9 while (-1, 1) gives 9.
float Ramp(float x, float y) {
    return x + 10.0f * y;
}

} // namespace

TEST(MSamplerFilters, TheCodeTableNamesEveryMemberOnce) {
    std::set<uint32_t> codes;
    for (const Member& m : kMembers) {
        EXPECT_EQ(ZK_MSampler_FnMap__GetFilterFn(m.code), m.fn) << m.name;
        EXPECT_EQ(m.code, ZK_MSAMPLER_FILTER_CODE(m.family, m.complement, m.n)) << m.name;
        // The set drops duplicates, so its final size proves that no two members share a code.
        codes.insert(m.code);
    }
    EXPECT_EQ(codes.size(), 43u);
    // Codes a family does not have, and codes of no family.
    for (uint32_t absent : {0u, 0x10002u, 0x18002u, 0x20002u, 0x70002u, 0x70010u, 0x78001u,
                            0x30003u, 0x38001u, 0x30020u, 0x80001u, 0x12345u, 0x00038010u << 4}) {
        EXPECT_EQ(ZK_MSampler_FnMap__GetFilterFn(absent), nullptr) << std::hex << absent;
    }
}

TEST(MSamplerFilters, EveryMemberFollowsItsFormula) {
    for (const Member& m : kMembers) {
        for (int i = -8; i <= 8; ++i) {
            for (int e = -8; e <= 8; ++e) {
                // Eighths and their squares are exact in float, so r^2 falls on the same side of 1
                // and of 0.25 in both precisions, even on the rim.
                const float x = e / 8.0f, y = i / 8.0f;
                // The tolerance leaves room for float rounding, which a 16th power magnifies about
                // 16 times.
                EXPECT_NEAR(m.fn(x, y), Reference(m, x, y), 2e-6)
                    << m.name << " at " << x << ", " << y;
            }
        }
    }
}

TEST(MSamplerFilters, ValuesWorthPinning) {
    // Wanted values follow from the base b: Pyramid2 at (0.5, -0.25) has b = 1 - 0.5, squared to
    // 0.25; Cone_4 at (0.3, 0.4) has r = 0.5, giving 1 - 0.5^4 = 0.9375.
    struct Case {
        ZK_MSAMPLER_FILTER_FN fn;
        float x, y, want;
    } cases[] = {
        // r^2 of (0.8, 0.6) rounds to exactly 1 in float32: inside.
        {ZK_MSample_FnFilter_Cylender, 0.8f, 0.6f, 1.0f},
        {ZK_MSample_FnFilter_Cylender, 0.8f, 0.61f, 0.0f},
        // sqrt(2) * 0.70710677 in float32.
        {ZK_MSample_FnFilter_Tent, 0.0f, 0.0f, 0.99999994f},
        {ZK_MSample_FnFilter_Tent, 1.0f, -1.0f, 0.0f},
        {ZK_MSample_FnFilter_Box, 1.0f, -1.0f, 1.0f},
        {ZK_MSample_FnFilter_Pyramid_16, 0.0f, 0.0f, 1.0f},
        {ZK_MSample_FnFilter_Pyramid_16, -1.0f, 0.25f, 0.0f},
        {ZK_MSample_FnFilter_Pyramid2, 0.5f, -0.25f, 0.25f},
        {ZK_MSample_FnFilter_Cone_4, 0.3f, 0.4f, 0.9375f},
        {ZK_MSample_FnFilter_Cone_4, 0.9f, 0.9f, 0.0f}, // outside the disc
        {ZK_MSample_FnFilter_Cos, 0.0f, 0.0f, 1.0f},
        {ZK_MSample_FnFilter_Cos, 1.0f, 0.0f, std::cos(0.63661975f)}, // about 0.80 at the rim
        {ZK_MSample_FnFilter_Cos16, 0.8f, 0.61f, 0.0f},
        {ZK_MSample_FnFilter_CosPi, 0.0f, 0.0f, 1.0f},
        {ZK_MSample_FnFilter_CosPi, 1.0f, 0.0f, 0.0f},
        {ZK_MSample_FnFilter_CosPi_8, 0.0f, 0.0f, 1.0f},
        {ZK_MSample_FnFilter_CosPi_8, 0.0f, -1.0f, 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.x, c.y), c.want) << c.x << ", " << c.y;
    // Both halves of CosPi_N meet at r = 0.5 with the value 0.5.
    for (ZK_MSAMPLER_FILTER_FN fn : {ZK_MSample_FnFilter_CosPi_2, ZK_MSample_FnFilter_CosPi_16}) {
        EXPECT_NEAR(fn(0.5f, 0.0f), 0.5f, 1e-6);
        // Just inside the joint k is about 3.1e-5, so exponent 16 gives about 0.50025; hence the
        // wider tolerance.
        EXPECT_NEAR(fn(0.0f, 0.49999f), 0.5f, 1e-3);
    }
}

TEST(MSamplerFnMap, BuiltInMapsTabulateTheirFilters) {
    // One member of every family, on the default and on odd table sizes.
    struct Case {
        // The wanted size is separate because a requested 0 becomes 16.
        uint32_t type, size, wantSize;
        ZK_MSAMPLER_FILTER_FN fn;
    } cases[] = {
        {0x38010, 0, 16, ZK_MSample_FnFilter_Pyramid_16},
        {0x10001, 5, 5, ZK_MSample_FnFilter_Box},
        {0x20001, 33, 33, ZK_MSample_FnFilter_Cylender},
        {0x30004, 16, 16, ZK_MSample_FnFilter_Pyramid4},
        {0x48008, 21, 21, ZK_MSample_FnFilter_Cone_8},
        {0x50001, 16, 16, ZK_MSample_FnFilter_Tent},
        {0x68002, 100, 100, ZK_MSample_FnFilter_Cos_2},
        {0x70001, 7, 7, ZK_MSample_FnFilter_CosPi},
        {0x78010, 16, 16, ZK_MSample_FnFilter_CosPi_16},
    };
    for (const Case& c : cases) {
        HZK_MSAMPLER_FNMAP m = nullptr;
        ASSERT_EQ(ZK_MSampler_FnMap_Create(&m, c.type, c.size), 0) << std::hex << c.type;
        EXPECT_EQ(ZK_MSampler_FnMap_GetSize(m), c.wantSize);
        EXPECT_EQ(ZK_MSampler_FnMap_GetFilterType(m), c.type);
        ZK_MSAMPLER_FILTER_FN fn = nullptr;
        ASSERT_EQ(ZK_MSampler_FnMap_GetFn(m, &fn), 0);
        EXPECT_EQ(fn, c.fn);
        // Reading at the middle of each entry's interval returns the entry:
        // the function at (e * step - 1, i * step - 1).
        const float step = 2.0f / static_cast<float>(c.wantSize - 1);
        for (uint32_t i = 0; i < c.wantSize; ++i) {
            for (uint32_t e = 0; e < c.wantSize; ++e) {
                // The half entry keeps rounding from truncating to the entry before. For the last
                // entry the position lies outside the square and relies on clamping: with size 5,
                // e = 4 gives x = 1.25, scaled to 4.5 and held at 4.
                const float x = (e + 0.5f) * step - 1.0f, y = (i + 0.5f) * step - 1.0f;
                const float want =
                    c.fn(static_cast<float>(e) * step - 1.0f, static_cast<float>(i) * step - 1.0f);
                // Stops at the first mismatch, since a table of size 100 has 10,000 entries to
                // report.
                ASSERT_EQ(ZK_MSampler_FnMap_GetValue_01(m, x, y), want)
                    << std::hex << c.type << std::dec << " [" << i << "][" << e << "]";
            }
        }
        EXPECT_EQ(ZK_MSampler_FnMap_Release(m), 0);
    }
}

TEST(MSamplerFnMap, TableIndexingAndEdges) {
    HZK_MSAMPLER_FNMAP m = nullptr;
    ASSERT_EQ(ZK_MSampler_FnMap_Create_CstmFn(&m, Ramp, 100), 0);
    EXPECT_EQ(ZK_MSampler_FnMap_GetFilterType(m), 0u);
    const float step = 2.0f / 99.0f;
    // An even size has no entry at 0: the centre scales to 49.5 and truncates to 49, whose
    // position is about -0.0101.
    const float at49 = static_cast<float>(49) * step - 1.0f;
    // Calculated like a table position, because rounding may keep it from being exactly 1.
    const float at99 = static_cast<float>(99) * step - 1.0f;
    struct Case {
        // x = 5 scales to 297 and is held at column 99; y = -7 scales to -297 and reads row 0. NaN
        // fails the >= 0 comparison and also reads index 0.
        float x, y, want;
    } cases[] = {
        {0.0f, 0.0f, Ramp(at49, at49)}, // (0 + 1) * 49.5 reads entry [49][49]
        {-1.0f, -1.0f, Ramp(-1.0f, -1.0f)},
        {1.0f, 1.0f, Ramp(at99, at99)},
        // Outside the square: the nearest edge entry, never past the table.
        {5.0f, -7.0f, Ramp(at99, -1.0f)},
        {-1e30f, 1e30f, Ramp(-1.0f, at99)},
        {NAN, 0.0f, Ramp(-1.0f, at49)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZK_MSampler_FnMap_GetValue_01(m, c.x, c.y), c.want) << c.x << ", " << c.y;
    }
    EXPECT_EQ(ZK_MSampler_FnMap_Release(m), 0);

    // One entry: f(0.5, 0.5) everywhere.
    ASSERT_EQ(ZK_MSampler_FnMap_Create_CstmFn(&m, Ramp, 1), 0);
    // With one entry the scale is 0, so every finite position gives index 0, and Ramp(0.5, 0.5) is
    // 5.5.
    EXPECT_EQ(ZK_MSampler_FnMap_GetValue_01(m, -1.0f, 1.0f), 5.5f);
    EXPECT_EQ(ZK_MSampler_FnMap_GetValue_01(m, 0.3f, 0.0f), 5.5f);
    EXPECT_EQ(ZK_MSampler_FnMap_Release(m), 0);
}

TEST(MSamplerFnMap, SettersAndErrors) {
    // Starts as a non-null value so that the null check after the failed create proves the output
    // was cleared.
    HZK_MSAMPLER_FNMAP m = reinterpret_cast<HZK_MSAMPLER_FNMAP>(&m);
    EXPECT_EQ(ZK_MSampler_FnMap_Create(&m, 0x12345, 100), ZK_MSAMPLER_E_FILTER_TYPE);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(ZK_MSampler_FnMap_Create(nullptr, 0x10001, 4), ZK_MSAMPLER_E_HANDLE);
    EXPECT_EQ(ZK_MSampler_FnMap_Create_CstmFn(nullptr, Ramp, 4), ZK_MSAMPLER_E_HANDLE);
    EXPECT_EQ(ZK_MSampler_FnMap_Create_CstmFn(&m, nullptr, 4), ZK_MSAMPLER_E_NO_FN);
    // A table that cannot be addressed or allocated.
    EXPECT_EQ(ZK_MSampler_FnMap_Create(&m, 0x10001, 0xFFFFFFFFu), ZK_MSAMPLER_E_ALLOC);
    EXPECT_EQ(m, nullptr);

    ASSERT_EQ(ZK_MSampler_FnMap_Create(&m, 0x10001, 8), 0);
    EXPECT_EQ(ZK_MSampler_FnMap_GetValue_01(m, 0.9f, 0.9f), 1.0f);
    // The tent family exists but has no exponent 3, so the whole code is refused.
    EXPECT_EQ(ZK_MSampler_FnMap_SetFilterType(m, 0x50003), ZK_MSAMPLER_E_FILTER_TYPE);
    EXPECT_EQ(ZK_MSampler_FnMap_GetFilterType(m), 0x10001u) << "a refused type changes nothing";
    EXPECT_EQ(ZK_MSampler_FnMap_SetFilterType(m, 0x30001), 0);
    EXPECT_EQ(ZK_MSampler_FnMap_GetFilterType(m), 0x30001u);
    // The box gave 1 here; the pyramid is 0 at x = -1, so a stale table would show.
    EXPECT_EQ(ZK_MSampler_FnMap_GetValue_01(m, -1.0f, 0.0f), 0.0f) << "re-tabulated";
    EXPECT_EQ(ZK_MSampler_FnMap_SetFn(m, nullptr), ZK_MSAMPLER_E_NO_FN);
    EXPECT_EQ(ZK_MSampler_FnMap_SetFn(m, Ramp), 0);
    EXPECT_EQ(ZK_MSampler_FnMap_GetFilterType(m), 0u);
    EXPECT_EQ(ZK_MSampler_FnMap_GetValue_01(m, -1.0f, -1.0f), -11.0f);
    EXPECT_EQ(ZK_MSampler_FnMap_GetFn(m, nullptr), ZK_MSAMPLER_E_HANDLE);

    // A sampler handle is not a filter map handle.
    HZK_MSAMPLER s = nullptr;
    ASSERT_EQ(ZK_MSampler_Create(&s, 2, 2, 1), 0);
    // The second handle belongs to a live object of another kind, so a null check alone would not
    // refuse it.
    for (HZK_MSAMPLER_FNMAP bad :
         {static_cast<HZK_MSAMPLER_FNMAP>(nullptr), reinterpret_cast<HZK_MSAMPLER_FNMAP>(s)}) {
        ZK_MSAMPLER_FILTER_FN fn = nullptr;
        // Zero cannot signal the error here, because it is the type of a custom function.
        EXPECT_EQ(ZK_MSampler_FnMap_GetFilterType(bad), ZK_MSAMPLER_FNMAP_INVALID_TYPE);
        EXPECT_EQ(ZK_MSampler_FnMap_GetValue_01(bad, 0, 0), 0.0f);
        EXPECT_EQ(ZK_MSampler_FnMap_GetSize(bad), 0u);
        EXPECT_EQ(ZK_MSampler_FnMap_GetFn(bad, &fn), -1);
        EXPECT_EQ(ZK_MSampler_FnMap_SetFn(bad, Ramp), -1);
        EXPECT_EQ(ZK_MSampler_FnMap_SetFilterType(bad, 0x10001), -1);
        EXPECT_EQ(ZK_MSampler_FnMap_Release(bad), -1);
    }
    // Success here shows that the refused filter map release left the sampler intact.
    EXPECT_EQ(ZK_MSampler_Release(s), 0);
    EXPECT_EQ(ZK_MSampler_FnMap_Release(m), 0);
}

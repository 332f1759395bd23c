/*
 * Exercises the light functions through their handles: defaults, fixed memory layout, setter
 * rules, point patterns, relaxation and size limits. Typically a test creates a light into the
 * holder Light, reads its points back with Points and measures them with the small geometry
 * helpers. The relaxation tests go below the handles and work on raw arrays of five doubles per
 * point, x, y and z first, and ReferencePass gives them a plain version of the same step to
 * compare with. Random values come from a generator with one shared seed, so a test that compares
 * two runs has to set the seed before each of them.
 */
#include "render/zk_light.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/hx3d.h"
#include "foundation/zk_core.h"
#include "foundation/zk_handle.h"
#include "foundation/zk_irand.h"
#include "render/zk_light_internal.h"
#include "render/zk_msampler.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Owns one light and releases it at the end of the scope, also when a failed ASSERT returns early
// from the test. The handle stays null until a create call fills it, and the destructor then has
// nothing to release. Don't copy a holder: both copies would release the same handle.
struct Light {
    HZK_LIGHT h = nullptr;
    ~Light() {
        if (h) ZK_Light_Release(h);
    }
};

_ZK_MAT4X4_F64 Identity() {
    _ZK_MAT4X4_F64 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0;
    return m;
}

// Reads a whole pattern through the public getter, one point at a time. The vector is sized by the
// light's own point count, so an invalid handle, whose count is 0, gives an empty vector. EXPECT
// is used because ASSERT can't return from a function that has a result.
std::vector<_ZK_VEC3D_F64> Points(HZK_LIGHT h, uint32_t pattern) {
    std::vector<_ZK_VEC3D_F64> pts(ZK_Light_GetNumPoints(h));
    for (uint32_t i = 0; i < pts.size(); ++i) {
        EXPECT_EQ(ZK_Light_GetPointPos(h, &pts[i], pattern, i), 0);
    }
    return pts;
}

double Length(const _ZK_VEC3D_F64& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

double Distance(const _ZK_VEC3D_F64& a, const _ZK_VEC3D_F64& b) {
    return Length({a.x - b.x, a.y - b.y, a.z - b.z});
}

// Visits each unordered pair once. With fewer than two points the result stays infinity, and fmin
// passes over a NaN distance, so a check for NaN needs AllFinite.
double MinPairDistance(const std::vector<_ZK_VEC3D_F64>& pts) {
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < pts.size(); ++i)
        for (size_t k = i + 1; k < pts.size(); ++k)
            best = std::fmin(best, Distance(pts[i], pts[k]));
    return best;
}

bool AllFinite(const std::vector<_ZK_VEC3D_F64>& pts) {
    for (const _ZK_VEC3D_F64& p : pts) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
    return true;
}

} // namespace

TEST(LightRecord, DefaultsAndCounts) {
    Light l;
    // Zero patterns and zero points are both raised to 1, as the two counts below show, so even
    // this light has a point that can be read.
    ASSERT_EQ(ZK_Light_CreateCoustomLight(&l.h, 0, 0), 0);
    EXPECT_EQ(ZK_Light_IsValidHandle(l.h), 1);
    EXPECT_EQ(ZK_Light_GetNumPatterns(l.h), 1u);
    EXPECT_EQ(ZK_Light_GetNumPoints(l.h), 1u);
    EXPECT_EQ(ZK_Light_GetType(l.h), 1u);
    EXPECT_EQ(ZK_Light_GetShadowEn(l.h), 1u);
    EXPECT_EQ(ZK_Light_GetDecayType(l.h), 0u);
    EXPECT_EQ(ZK_Light_GetDecayRadius(l.h), 50.0);
    EXPECT_EQ(ZK_Light_GetNearAttenEn(l.h), 0u);
    EXPECT_EQ(ZK_Light_GetFarAttenEn(l.h), 0u);
    EXPECT_EQ(ZK_Light_GetNearAttenStart(l.h), 0.0);
    EXPECT_EQ(ZK_Light_GetNearAttenEnd(l.h), 50.0);
    EXPECT_EQ(ZK_Light_GetFarAttenStart(l.h), 100.0);
    EXPECT_EQ(ZK_Light_GetFarAttenEnd(l.h), 700.0);
    EXPECT_NEAR(ZK_Light_GetHotspot(l.h), kPi / 2, 1e-12);
    EXPECT_NEAR(ZK_Light_GetFalloff(l.h), 2 * kPi / 3, 1e-12);
    _ZK_VEC4D_F32 c{};
    ASSERT_EQ(ZK_Light_GetColor(l.h, &c), &c);
    EXPECT_EQ(c.x, 1.0f);
    EXPECT_EQ(c.w, 1.0f);
    _ZK_MAT4X4_F64 m{};
    ASSERT_EQ(ZK_Light_GetSpotTransMatrix(l.h, &m), &m);
    const _ZK_MAT4X4_F64 id = Identity();
    // Compares bytes, which is stricter than comparing numbers: a -0.0 in place of 0.0 would fail.
    EXPECT_EQ(std::memcmp(&m, &id, sizeof(m)), 0);
    // Starts at 1 so that the zero read below must have been written by the call.
    _ZK_VEC3D_F64 p{1, 1, 1};
    EXPECT_EQ(ZK_Light_GetPointPos(l.h, &p, 0, 0), 0);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(ZK_Light_GetRandomPatternIndex(l.h), 0u);

    Light big;
    ASSERT_EQ(ZK_Light_CreateCoustomLight(&big.h, 3, 7), 0);
    EXPECT_EQ(ZK_Light_GetNumPatterns(big.h), 3u);
    EXPECT_EQ(ZK_Light_GetNumPoints(big.h), 7u);
}

TEST(LightRecord, ReadersSeeTheFixedLayout) {
    // The shading code may read the record directly: check the members at
    // their offsets from the record's start (handle - 0xF0).
    Light l;
    ASSERT_EQ(ZK_Light_CreateCoustomLight(&l.h, 5, 3), 0);
    const _ZK_VEC4D_F32 color{0.25f, 0.5f, 0.75f, 3.5f};
    ASSERT_EQ(ZK_Light_SetColor(l.h, &color), 0);
    ASSERT_EQ(ZK_Light_SetRandomPatternIndex(l.h, 1234), 0);
    // The handle points 0xF0 bytes into the record, at the key, so stepping back by that much
    // gives the record's start.
    const unsigned char* rec = reinterpret_cast<const unsigned char*>(l.h) - 0xF0;
    EXPECT_EQ(ZK_GetResource_(l.h), rec);
    _ZK_VEC4D_F32 c{};
    // The members are copied out with memcpy because the layout is packed: offsets such as 28 and
    // 220 are not multiples of 8, so a double or a pointer there can't be read through an ordinary
    // aligned pointer.
    std::memcpy(&c, rec + 8, sizeof(c));
    EXPECT_EQ(c.w, 3.5f);
    double near = 0;
    std::memcpy(&near, rec + 48, sizeof(near));
    EXPECT_EQ(near, 50.0);
    double decay = 0;
    std::memcpy(&decay, rec + 28, sizeof(decay));
    EXPECT_EQ(decay, 50.0);
    double** patterns = nullptr;
    // The table holds one pointer per pattern. With 8-byte pointers it ends at 220 + 8 = 228,
    // where the counts begin, and three 4-byte counts end at 240 = 0xF0, where the key begins. A
    // change in the size of any of these members moves what follows.
    std::memcpy(&patterns, rec + 220, sizeof(patterns));
    EXPECT_EQ(patterns[2], ZK_Light_GetPatternPoints(l.h, 2));
    uint32_t counts[3] = {};
    // In order: the number of patterns, the number of points and the random pattern index,
    // matching the 5, 3 and 1234 set above.
    std::memcpy(counts, rec + 228, sizeof(counts));
    EXPECT_EQ(counts[0], 5u);
    EXPECT_EQ(counts[1], 3u);
    EXPECT_EQ(counts[2], 1234u);
    uint32_t key = 0;
    std::memcpy(&key, rec + 0xF0, sizeof(key));
    EXPECT_EQ(key, 0x000200F0u);
}

TEST(LightRecord, InvalidHandles) {
    HZK_MSAMPLER sampler = nullptr;
    ASSERT_EQ(ZK_MSampler_Create(&sampler, 2, 2, 1), 0);
    // Tries two kinds of bad handle: null, and a live handle of another kind, which can be told
    // apart just by its key. The sampler has to stay alive until the loop is done, because the key
    // is read from its memory.
    for (HZK_LIGHT bad : {static_cast<HZK_LIGHT>(nullptr), reinterpret_cast<HZK_LIGHT>(sampler)}) {
        _ZK_VEC3D_F64 p{};
        _ZK_VEC4D_F32 c{};
        _ZK_MAT4X4_F64 m = Identity();
        double buf[5] = {};
        EXPECT_EQ(ZK_Light_IsValidHandle(bad), 0);
        // The type getters can't report failure as 0, since 0 is a real type (sky lights have it)
        // and also the default decay type. The counts, switches, distances and angles do fall back
        // to 0.
        EXPECT_EQ(ZK_Light_GetType(bad), 0x800000u);
        EXPECT_EQ(ZK_Light_GetDecayType(bad), 0x800000u);
        EXPECT_EQ(ZK_Light_GetShadowEn(bad), 0u);
        EXPECT_EQ(ZK_Light_GetNumPoints(bad), 0u);
        EXPECT_EQ(ZK_Light_GetNumPatterns(bad), 0u);
        EXPECT_EQ(ZK_Light_GetFarAttenEnd(bad), 0.0);
        EXPECT_EQ(ZK_Light_GetHotspot(bad), 0.0);
        EXPECT_EQ(ZK_Light_GetColor(bad, &c), nullptr);
        EXPECT_EQ(ZK_Light_GetSpotTransMatrix(bad, &m), nullptr);
        EXPECT_EQ(ZK_Light_GetPointPos(bad, &p, 0, 0), -1);
        EXPECT_EQ(ZK_Light_GetPattern(bad, buf, 0), -1);
        EXPECT_EQ(ZK_Light_SetPattern(bad, buf, 0), -1);
        EXPECT_EQ(ZK_Light_GetPatternPoints(bad, 0), nullptr);
        EXPECT_EQ(ZK_Light_GetNewRandomPatternIndex(bad), 0u);
        EXPECT_EQ(ZK_Light_SetRandomPatternIndex(bad, 1), -1);
        EXPECT_EQ(ZK_Light_SetType(bad, 0), -1);
        EXPECT_EQ(ZK_Light_SetColor(bad, &c), -1);
        EXPECT_EQ(ZK_Light_SetSpotTransMatrix(bad, &m), -1);
        EXPECT_EQ(ZK_Light_SetFarAttenEnd(bad, 1), -1);
        EXPECT_EQ(ZK_Light_SetHotspot(bad, 1), -1);
        EXPECT_EQ(ZK_Light_Release(bad), -1);
    }
    ZK_MSampler_Release(sampler);

    Light l;
    ASSERT_EQ(ZK_Light_CreateCoustomLight(&l.h, 2, 3), 0);
    _ZK_VEC3D_F64 p{};
    // With 2 patterns of 3 points the last valid indices are pattern 1 and point 2, so these two
    // calls test the first value past each end. They expect the range status, while a null
    // argument gives -1.
    EXPECT_EQ(ZK_Light_GetPointPos(l.h, &p, 0, 3), ZK_LIGHT_E_RANGE); // point = NumPoints
    EXPECT_EQ(ZK_Light_GetPointPos(l.h, &p, 2, 0), ZK_LIGHT_E_RANGE); // pattern = NumPatterns
    EXPECT_EQ(ZK_Light_GetPointPos(l.h, nullptr, 0, 0), -1);
    EXPECT_EQ(ZK_Light_SetColor(l.h, nullptr), -1);
    EXPECT_EQ(ZK_Light_CreateCoustomLight(nullptr, 1, 1), -1);
    EXPECT_STREQ(ZK_Light_StatusString(ZK_LIGHT_E_TOO_LARGE), "ZK_LIGHT_E_TOO_LARGE");
}

TEST(LightRecord, PatternsCopyInAndOut) {
    Light l;
    ASSERT_EQ(ZK_Light_CreateCoustomLight(&l.h, 2, 3), 0);
    // One pattern is 3 points of 5 doubles, and GetPattern and SetPattern move all 15, including
    // the two values after x, y and z.
    double in[15], out[15] = {};
    // Gives 15 different values, from -4 to 17, that a double holds exactly, so a shifted or
    // partial copy would show.
    for (int i = 0; i < 15; ++i) in[i] = i * 1.5 - 4;
    EXPECT_EQ(ZK_Light_SetPattern(l.h, in, 1), 0);
    EXPECT_EQ(ZK_Light_SetPattern(l.h, in, 2), ZK_LIGHT_E_RANGE);
    EXPECT_EQ(ZK_Light_GetPattern(l.h, out, 1), 0);
    EXPECT_EQ(std::memcmp(in, out, sizeof(in)), 0);
    _ZK_VEC3D_F64 p{};
    EXPECT_EQ(ZK_Light_GetPointPos(l.h, &p, 1, 2), 0);
    // Point 2 starts at 2 * 5 = 10, so x is in[10] = 11 and z is in[12] = 14.
    EXPECT_EQ(p.x, in[10]);
    EXPECT_EQ(p.z, in[12]);
    // The buffer still holds pattern 1, whose first value is -4, so reading 0 proves that pattern
    // 0 was really copied out.
    EXPECT_EQ(ZK_Light_GetPattern(l.h, out, 0), 0);
    EXPECT_EQ(out[0], 0.0) << "pattern 0 untouched";
}

TEST(LightAttenuation, SettersKeepTheOrder) {
    // The float nearest 0.1 lies above it; the largest float not above it.
    const double belowTenth = std::nextafter(0.1f, 0.0f);
    // The last four fields are the distances expected after one call on a new light, which starts
    // at 0, 50, 100 and 700. A setter stores its value and pushes the neighbours that would break
    // the order: far end 20 pulls far start down from 100 and near end from 50, both to 20, and
    // leaves near start at 0. Near start 800 pushes the other three up to 800.
    struct Case {
        const char* what;
        int32_t (*set)(HZK_LIGHT, double);
        double value;
        double ns, ne, fs, fe;
    } cases[] = {
        {"far end down", ZK_Light_SetFarAttenEnd, 20, 0, 20, 20, 20},
        {"near start negative", ZK_Light_SetNearAttenStart, -5, 0, 50, 100, 700},
        {"near start up", ZK_Light_SetNearAttenStart, 800, 800, 800, 800, 800},
        {"near end up", ZK_Light_SetNearAttenEnd, 200, 0, 200, 200, 700},
        {"near end down", ZK_Light_SetNearAttenEnd, 10, 0, 10, 100, 700},
        {"far start down", ZK_Light_SetFarAttenStart, 10, 0, 10, 10, 700},
        {"far start up", ZK_Light_SetFarAttenStart, 1000, 0, 50, 1000, 1000},
        // Values lowered by the push pass through float32, rounded down where
        // the nearest float would overtake the distance they follow.
        {"far end to a tenth", ZK_Light_SetFarAttenEnd, 0.1, 0, belowTenth, belowTenth, 0.1},
        {"far end to a quarter", ZK_Light_SetFarAttenEnd, 0.25, 0, 0.25, 0.25, 0.25},
        // Negative distances are stored as 0, so the order starts at 0.
        {"far end negative", ZK_Light_SetFarAttenEnd, -5, 0, 0, 0, 0},
        {"near end negative", ZK_Light_SetNearAttenEnd, -3, 0, 0, 100, 700},
        {"far start negative", ZK_Light_SetFarAttenStart, -1, 0, 0, 0, 700},
    };
    for (const Case& c : cases) {
        // A new light for each case, so that one case's pushes don't change the starting distances
        // of the next.
        Light l;
        ASSERT_EQ(ZK_Light_CreateCoustomLight(&l.h, 1, 1), 0);
        ASSERT_EQ(c.set(l.h, c.value), 0) << c.what;
        EXPECT_EQ(ZK_Light_GetNearAttenStart(l.h), c.ns) << c.what;
        EXPECT_EQ(ZK_Light_GetNearAttenEnd(l.h), c.ne) << c.what;
        EXPECT_EQ(ZK_Light_GetFarAttenStart(l.h), c.fs) << c.what;
        EXPECT_EQ(ZK_Light_GetFarAttenEnd(l.h), c.fe) << c.what;
    }
}

// Any sequence of setters, with distances that single precision cannot hold,
// leaves 0 <= near start <= near end <= far start <= far end.
TEST(LightAttenuation, OrderHoldsAfterEverySetter) {
    int32_t (*const setters[])(HZK_LIGHT,
                               double) = {ZK_Light_SetNearAttenStart, ZK_Light_SetNearAttenEnd,
                                          ZK_Light_SetFarAttenStart, ZK_Light_SetFarAttenEnd};
    // Mixes fractions that binary can't hold exactly, a value near the top of the float range, one
    // far beyond it, a negative one and zero, to stress the float rounding of pushed distances.
    const double values[] = {0.1, 0.3, 1.0 / 3, 1e-7, 123.456789, 2.7e38, 1e300, -4, 0, 700};
    Light l;
    ASSERT_EQ(ZK_Light_CreateCoustomLight(&l.h, 1, 1), 0);
    // A fixed start makes the sequence the same on every run, so the step number in a failure
    // message is enough to find it again. The light is kept through all 400 steps, so each setter
    // meets whatever the earlier ones left.
    uint32_t state = 12345;
    for (int step = 0; step < 400; ++step) {
        state = state * 1103515245u + 12345u;
        // Takes bits from 8 upwards, and the value below from 16 upwards, because the lowest bits
        // of a generator of this form repeat after very few steps.
        const unsigned setter = (state >> 8) % 4;
        const double value = values[(state >> 16) % std::size(values)];
        ASSERT_EQ(setters[setter](l.h, value), 0);
        const double ns = ZK_Light_GetNearAttenStart(l.h), ne = ZK_Light_GetNearAttenEnd(l.h);
        const double fs = ZK_Light_GetFarAttenStart(l.h), fe = ZK_Light_GetFarAttenEnd(l.h);
        ASSERT_TRUE(0 <= ns && ns <= ne && ne <= fs && fs <= fe)
            << "step " << step << ", setter " << setter << " (" << value << "): " << ns << " " << ne
            << " " << fs << " " << fe;
    }
}

// Starts from the defaults, hotspot pi/2 and falloff 2 pi/3. The angle being set wins and drags
// the other one along if they would cross: a hotspot of 0.9 pi widens the falloff to 0.9 pi, and a
// falloff of pi/4 narrows the hotspot to pi/4.
TEST(LightAttenuation, HotspotStaysInsideFalloff) {
    struct Case {
        const char* what;
        int32_t (*set)(HZK_LIGHT, double);
        double angle, hotspot, falloff;
    } cases[] = {
        {"narrower hotspot", ZK_Light_SetHotspot, kPi / 3, kPi / 3, 2 * kPi / 3},
        {"hotspot as it was", ZK_Light_SetHotspot, kPi / 2, kPi / 2, 2 * kPi / 3},
        {"hotspot wider than falloff", ZK_Light_SetHotspot, 0.9 * kPi, 0.9 * kPi, 0.9 * kPi},
        {"wider falloff", ZK_Light_SetFalloff, 0.8 * kPi, kPi / 2, 0.8 * kPi},
        {"falloff narrower than hotspot", ZK_Light_SetFalloff, kPi / 4, kPi / 4, kPi / 4},
    };
    for (const Case& c : cases) {
        Light l;
        ASSERT_EQ(ZK_Light_CreateCoustomLight(&l.h, 1, 1), 0);
        ASSERT_EQ(c.set(l.h, c.angle), 0);
        EXPECT_NEAR(ZK_Light_GetHotspot(l.h), c.hotspot, 1e-9) << c.what;
        EXPECT_NEAR(ZK_Light_GetFalloff(l.h), c.falloff, 1e-9) << c.what;
    }
}

TEST(LightPatternCounter, StepsWithTheSixteenBitHash) {
    Light l;
    ASSERT_EQ(ZK_Light_CreateCoustomLight(&l.h, 512, 1), 0);
    uint32_t want = 0;
    for (int i = 0; i < 50; ++i) {
        // The reduced index is fed back into the hash, just as the light stores it. It is below
        // 512, so the cast to 16 bits loses nothing.
        want = ZK_iRand16_1i_u16(static_cast<uint16_t>(want)) % 512u;
        ASSERT_EQ(ZK_Light_GetNewRandomPatternIndex(l.h), want) << i;
        // Reading the index must not advance it; otherwise the next step would no longer match.
        ASSERT_EQ(ZK_Light_GetRandomPatternIndex(l.h), want);
    }
    // The shading keeps the full 16-bit hash in the counter; the picker
    // reduces whatever it finds.
    ASSERT_EQ(ZK_Light_SetRandomPatternIndex(l.h, 0x12345u), 0);
    // Only the low 16 bits of the stored 0x12345 go into the hash, which is why 0x2345 is expected
    // here.
    EXPECT_EQ(ZK_Light_GetNewRandomPatternIndex(l.h), ZK_iRand16_1i_u16(0x2345u) % 512u);
}

TEST(LightPlanar, PointsInRowOrder) {
    Light l;
    const _ZK_MAT4X4_F64 id = Identity();
    // A single pattern is not jittered: its points lie at the cell centres. For a width of 2 and
    // two cells, x is ((0 + 0.5) / 2 - 0.5) * 2 = -0.5 and then 0.5, values a double holds
    // exactly, so the comparisons below can be exact.
    ASSERT_EQ(ZK_Light_CreateAreaPlanarLight(&l.h, 1, 2, 2, 2, 2, &id), 0);
    EXPECT_EQ(ZK_Light_GetType(l.h), 1u);
    EXPECT_EQ(ZK_Light_GetNumPatterns(l.h), 1u);
    const std::vector<_ZK_VEC3D_F64> pts = Points(l.h, 0);
    const _ZK_VEC3D_F64 want[] = {{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {-0.5, 0.5, 0}, {0.5, 0.5, 0}};
    ASSERT_EQ(pts.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pts[i].x, want[i].x) << i;
        EXPECT_EQ(pts[i].y, want[i].y) << i;
        EXPECT_EQ(pts[i].z, want[i].z) << i;
    }

    // Transformed as points: a quarter turn about z, then a move.
    _ZK_MAT4X4_F64 m = Identity();
    // Points are row vectors, so row 0 is where the x axis goes and row 3 is the move. Local (-1,
    // 0, 0) becomes (0, -1, 0) and, after the move, (10, 19, 30). Swapping rows and columns would
    // turn it the other way.
    m.m[0][0] = 0, m.m[0][1] = 1, m.m[1][0] = -1, m.m[1][1] = 0;
    m.m[3][0] = 10, m.m[3][1] = 20, m.m[3][2] = 30;
    Light moved;
    // Zero patterns count as one here too, so pattern 0 can be read below.
    ASSERT_EQ(ZK_Light_CreateAreaPlanarLight(&moved.h, 0, 4, 2, 2, 1, &m), 0);
    const std::vector<_ZK_VEC3D_F64> mp = Points(moved.h, 0);
    ASSERT_EQ(mp.size(), 2u);
    // Local (-1, 0) and (1, 0): rotated to (0, -1) and (0, 1), then moved.
    EXPECT_DOUBLE_EQ(mp[0].x, 10);
    EXPECT_DOUBLE_EQ(mp[0].y, 19);
    EXPECT_DOUBLE_EQ(mp[1].y, 21);
    EXPECT_DOUBLE_EQ(mp[1].z, 30);
}

TEST(LightPlanar, EveryPatternHasOnePointPerCell) {
    const uint32_t nx = 3, ny = 2, patterns = 8;
    const double w = 3, h = 2;
    Light l;
    const _ZK_MAT4X4_F64 id = Identity();
    ASSERT_EQ(ZK_Light_CreateAreaPlanarLight(&l.h, patterns, w, h, nx, ny, &id), 0);
    std::vector<std::vector<_ZK_VEC3D_F64>> all;
    for (uint32_t p = 0; p < patterns; ++p) {
        all.push_back(Points(l.h, p));
        for (uint32_t j = 0; j < ny; ++j) {
            for (uint32_t k = 0; k < nx; ++k) {
                // Points are stored row by row, so cell k of row j is at j * nx + k. The sizes
                // make every cell 1 by 1: in x, cell 0 runs from (0 - 0.5) * 3 = -1.5 up to but
                // not including -0.5.
                const _ZK_VEC3D_F64& q = all.back()[j * nx + k];
                EXPECT_GE(q.x, (double(k) / nx - 0.5) * w) << p << " " << j << " " << k;
                EXPECT_LT(q.x, (double(k + 1) / nx - 0.5) * w);
                EXPECT_GE(q.y, (double(j) / ny - 0.5) * h);
                EXPECT_LT(q.y, (double(j + 1) / ny - 0.5) * h);
                EXPECT_EQ(q.z, 0.0);
            }
        }
    }
    // Jittered differently: no two patterns share their first point.
    for (uint32_t p = 1; p < patterns; ++p) EXPECT_NE(all[p][0].x, all[0][0].x) << p;
}

TEST(LightSky, UnitPointsSpreadAndRotatedCopies) {
    Light l;
    ASSERT_EQ(ZK_Light_CreateSkyLight(&l.h, 4, 32, 200), 0);
    EXPECT_EQ(ZK_Light_GetType(l.h), 0u);
    const std::vector<_ZK_VEC3D_F64> first = Points(l.h, 0);
    ASSERT_EQ(first.size(), 32u);
    _ZK_VEC3D_F64 mean{0, 0, 0};
    for (const _ZK_VEC3D_F64& p : first) {
        EXPECT_NEAR(Length(p), 1.0, 1e-12);
        mean = {mean.x + p.x / 32, mean.y + p.y / 32, mean.z + p.z / 32};
    }
    // No coincident points; in fact evenly spread (32 points on the sphere
    // lie about 0.6 apart) and balanced about the centre.
    EXPECT_GT(MinPairDistance(first), 0.3);
    EXPECT_LT(Length(mean), 0.1);
    // Later patterns must be rigid turns of pattern 0: each point keeps unit length and each pair
    // keeps its distance. The check on point 0 rules out an unchanged copy.
    for (uint32_t p = 1; p < 4; ++p) {
        const std::vector<_ZK_VEC3D_F64> copy = Points(l.h, p);
        EXPECT_GT(Distance(copy[0], first[0]), 1e-6) << "pattern " << p << " is rotated";
        for (size_t i = 0; i < copy.size(); ++i) {
            EXPECT_NEAR(Length(copy[i]), 1.0, 1e-12);
            for (size_t k = i + 1; k < copy.size(); ++k) {
                EXPECT_NEAR(Distance(copy[i], copy[k]), Distance(first[i], first[k]), 1e-12);
            }
        }
    }
}

TEST(LightSky, SameSeedSameLight) {
    Light a, b;
    // The seed is shared by everything that draws from this generator, and creating the first
    // light advances it. Without the second call below, b would continue where a stopped and
    // differ.
    ZK_iRand16_0i_a2b_f64____SetSeed(100);
    ASSERT_EQ(ZK_Light_CreateSkyLight(&a.h, 3, 24, 50), 0);
    ZK_iRand16_0i_a2b_f64____SetSeed(100);
    ASSERT_EQ(ZK_Light_CreateSkyLight(&b.h, 3, 24, 50), 0);
    for (uint32_t p = 0; p < 3; ++p) {
        // Compares whole patterns, with the two extra values of each point, and exactly, since
        // equal seeds must give equal bits.
        std::vector<double> pa(24 * 5), pb(24 * 5);
        ASSERT_EQ(ZK_Light_GetPattern(a.h, pa.data(), p), 0);
        ASSERT_EQ(ZK_Light_GetPattern(b.h, pb.data(), p), 0);
        EXPECT_EQ(pa, pb) << p;
    }
    // One point, and no passes: still unit directions.
    Light one, none;
    // Reads pattern 1, so the lone point has also been through the random rotation.
    ASSERT_EQ(ZK_Light_CreateSkyLight(&one.h, 2, 1, 200), 0);
    EXPECT_NEAR(Length(Points(one.h, 1)[0]), 1.0, 1e-12);
    // Without passes the points stay where they start, all at (0, 0, 1). One pattern is asked for
    // because a second one would be rotated away from z = 1.
    ASSERT_EQ(ZK_Light_CreateSkyLight(&none.h, 1, 4, 0), 0);
    for (const _ZK_VEC3D_F64& p : Points(none.h, 0)) EXPECT_EQ(p.z, 1.0);
}

TEST(LightRelax, NoPointBecomesNaN) {
    // Two points whose difference is too small to square (it underflows to 0)
    // and a group of exactly coincident ones.
    std::vector<double> pts(6 * 5, 0.0);
    // Points 0, 2 and 3 coincide, as do 4 and 5. Point 1 is 1e-200 from the first group: the
    // difference is not zero, but its square, 1e-400, is below the smallest double, so the length
    // comes out as 0 and dividing by it would give NaN or infinity.
    const double z[6][3] = {{0, 0, 1}, {1e-200, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 6; ++i) std::memcpy(&pts[i * 5], z[i], sizeof(z[i]));
    for (int pass = 0; pass < 20; ++pass)
        ASSERT_EQ(ZK_Light__RelaxPointsOnSphere(pts.data(), 6, -1), 0);
    std::vector<_ZK_VEC3D_F64> out;
    for (int i = 0; i < 6; ++i) out.push_back({pts[i * 5], pts[i * 5 + 1], pts[i * 5 + 2]});
    EXPECT_TRUE(AllFinite(out));
    for (const _ZK_VEC3D_F64& p : out) EXPECT_NEAR(Length(p), 1.0, 1e-12);
    EXPECT_EQ(pts[3], 0.0) << "reserved values are not touched";
    EXPECT_EQ(ZK_Light__RelaxPointsOnSphere(nullptr, 6, -1), -1);
}

// One relaxation pass exactly as described: every pair in order, through the
// vector library, with no shortcuts.
void ReferencePass(std::vector<_ZK_VEC3D_F64>& p, double capCos) {
    const size_t n = p.size();
    // The cap has area 2 pi (1 - capCos). Shared among n points, that is a disk of radius sqrt(2
    // (1 - capCos) / n) each, and c is its diameter, the spacing aimed at. For 32 points on the
    // whole sphere (capCos -1) c is about 0.707.
    const double c = 2 * std::sqrt(2 * (1 - capCos) / n);
    // Each point is moved in place, so later points are pushed by the new positions of earlier
    // ones. Working from a copy, or in another order, would give a different result.
    for (size_t j = 0; j < n; ++j) {
        _ZK_VEC3D_F64 sum{0, 0, 0};
        for (size_t k = 0; k < n; ++k) {
            if (k == j) continue;
            _ZK_VEC3D_F64 d;
            HX3DVec3Subtract_f64(&d, &p[j], &p[k]);
            // Coincident points have no direction to part in, so a random one is drawn. The draws
            // must stay three per such pair, in the order x, y, z, to keep the seed in step with
            // the tested function.
            if (d.x == 0 && d.y == 0 && d.z == 0) {
                d.x = ZK_iRand16_0i_a2b_f64(-1, 1);
                d.y = ZK_iRand16_0i_a2b_f64(-1, 1);
                d.z = ZK_iRand16_0i_a2b_f64(-1, 1);
            }
            const double l = HX3DVec3Length_f64(&d);
            // Reached by a difference too small to square, and guards the division by l below.
            if (l == 0) continue;
            // The push weakens with distance and is 0 from l = c / 0.9 on, which is what lets the
            // real pass skip far pairs. Dividing by l makes d a unit vector. With c = 0.707 and l
            // = 0.5 the push is 2 * (0.707 - 0.45) * 0.35, about 0.18.
            const double w = HX3D_Max_f64(0, 2 * (c - 0.9 * l)) * 0.35 / l;
            _ZK_VEC3D_F64 dw;
            HX3DVec3Scale_f64(&dw, &d, w);
            HX3DVec3Add_f64(&sum, &sum, &dw);
        }
        HX3DVec3Add_f64(&p[j], &p[j], &sum);
        HX3DVec3Normalize_f64(&p[j], &p[j]);
    }
    double e = 1;
    for (const _ZK_VEC3D_F64& q : p) e = HX3D_Min_f64(e, q.z);
    // Rounding can leave z slightly below -1, for which acos would give NaN.
    e = HX3D_Max_f64(e, -1);
    // Scales the angles from the pole so that the lowest point lands on the cap's rim. If the
    // lowest is at 60 degrees and the rim at 90, m is 1.5 and a point at 30 degrees moves to 45.
    // The tiny term avoids 0 / 0 when all points sit on the pole.
    const double m = std::acos(capCos) / (std::acos(e) + 1e-100);
    for (_ZK_VEC3D_F64& q : p) {
        const double nz = std::cos(m * std::acos(ZK_LimitToRange_f64(q.z, -1, 1)));
        _ZK_VEC2D_F64 xy{q.x, q.y};
        // Keeps the direction around the axis and sets the xy length so that the point is a unit
        // vector again. fabs covers 1 - nz * nz coming out just below 0.
        HX3DVec2SetLength_f64(&xy, &xy, std::sqrt(std::fabs(1 - nz * nz)));
        q = {xy.x, xy.y, nz};
    }
}

TEST(LightRelax, SameResultAsEveryPairInOrder) {
    // The relaxation skips pairs too far apart to interact and finds the near
    // ones through a grid; the result must be bit for bit that of the plain
    // all-pairs pass, random replacements included.
    struct Case {
        // With fromPole set, all points start at (0, 0, 1), which forces the random replacements;
        // the other starts are spread out. The cases vary the number of points and the cap, so
        // that both crowded and sparse neighbourhoods occur.
        const char* what;
        uint32_t n, passes;
        double capCos;
        bool fromPole;
    } cases[] = {
        {"sky from the pole", 300, 12, -1.0, true},
        {"few points", 9, 30, -1.0, true},
        {"narrowing cap", 120, 8, 0.6, false},
        {"sky, spread", 700, 3, -1.0, false},
    };
    for (const Case& c : cases) {
        std::vector<_ZK_VEC3D_F64> ref(c.n);
        for (uint32_t i = 0; i < c.n; ++i) {
            // A scattered start: a spiral over the sphere.
            const double z = 1 - 2 * (i + 0.5) / c.n, a = i * 2.399963;
            const double r = std::sqrt(1 - z * z);
            ref[i] = c.fromPole ? _ZK_VEC3D_F64{0, 0, 1}
                                : _ZK_VEC3D_F64{r * std::cos(a), r * std::sin(a), z};
        }
        std::vector<double> pts(c.n * 5, 0.0);
        for (uint32_t i = 0; i < c.n; ++i) std::memcpy(&pts[i * 5], &ref[i], sizeof(ref[i]));
        // Both runs begin with the same seed, so they draw the same replacements as long as they
        // meet coincident pairs in the same order.
        ZK_iRand16_0i_a2b_f64____SetSeed(7);
        for (uint32_t pass = 0; pass < c.passes; ++pass) ReferencePass(ref, c.capCos);
        const uint16_t refSeed = ZK_iRand16_0i_a2b_f64____GetSeed();
        ZK_iRand16_0i_a2b_f64____SetSeed(7);
        for (uint32_t pass = 0; pass < c.passes; ++pass) {
            ASSERT_EQ(ZK_Light__RelaxPointsOnSphere(pts.data(), c.n, c.capCos), 0);
        }
        EXPECT_EQ(ZK_iRand16_0i_a2b_f64____GetSeed(), refSeed) << c.what << ": same draws";
        for (uint32_t i = 0; i < c.n; ++i) {
            // Compared exactly on purpose. Floating-point sums depend on the order of the terms,
            // so the grid search has to add the near pairs in the same order as the plain loop.
            ASSERT_EQ(pts[i * 5], ref[i].x) << c.what << " point " << i;
            ASSERT_EQ(pts[i * 5 + 1], ref[i].y) << c.what << " point " << i;
            ASSERT_EQ(pts[i * 5 + 2], ref[i].z) << c.what << " point " << i;
        }
    }
}

TEST(LightRelax, RotatedCopyKeepsDistances) {
    // The target is filled with 7 so that any write beyond x, y and z shows. The source points are
    // not unit vectors, so the copy may not rely on their length or normalize them.
    std::vector<double> src(10 * 5), dst(10 * 5, 7.0);
    for (int i = 0; i < 10; ++i) {
        src[i * 5] = std::sin(i * 1.3);
        src[i * 5 + 1] = std::cos(i * 0.7) * 2;
        src[i * 5 + 2] = i * 0.25 - 1;
    }
    ZK_Light__CopyRandomRot(dst.data(), src.data(), 10, ZK_LIGHT_POINT_STRIDE);
    auto at = [](const std::vector<double>& v, int i) {
        return _ZK_VEC3D_F64{v[i * 5], v[i * 5 + 1], v[i * 5 + 2]};
    };
    EXPECT_GT(Distance(at(dst, 3), at(src, 3)), 1e-6);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(Length(at(dst, i)), Length(at(src, i)), 1e-12);
        EXPECT_EQ(dst[i * 5 + 3], 7.0) << "only x, y, z are written";
        for (int k = i + 1; k < 10; ++k) {
            EXPECT_NEAR(Distance(at(dst, i), at(dst, k)), Distance(at(src, i), at(src, k)), 1e-12);
        }
    }
}

TEST(LightSun, PointsInsideTheConeAroundTheDirection) {
    struct Case {
        const char* what;
        // Some directions are longer than 1, such as (2, 0, 0), so creation has to normalize them.
        // The angle is measured from the axis to the rim, half the full opening.
        _ZK_VEC3D_F64 dir;
        double angle;
        uint32_t passes;
    } cases[] = {
        {"up", {0, 0, 1}, 0.3, 20},
        {"sideways", {2, 0, 0}, 0.3, 20},
        {"slanted", {1, -1, 1}, 0.5, 10},
        {"straight down", {0, 0, -3}, 0.4, 10},
        // No passes to shrink over: one pass on the final cap, no NaN.
        {"no passes", {0, 1, 0}, 0.3, 0},
    };
    for (const Case& c : cases) {
        Light l;
        ASSERT_EQ(ZK_Light_CreateSunLight(&l.h, 2, 12, c.angle, &c.dir, c.passes), 0) << c.what;
        EXPECT_EQ(ZK_Light_GetType(l.h), 0u);
        const double len = Length(c.dir);
        const _ZK_VEC3D_F64 axis{c.dir.x / len, c.dir.y / len, c.dir.z / len};
        for (uint32_t p = 0; p < 2; ++p) {
            const std::vector<_ZK_VEC3D_F64> pts = Points(l.h, p);
            ASSERT_TRUE(AllFinite(pts)) << c.what;
            double lowest = 1;
            for (const _ZK_VEC3D_F64& q : pts) {
                EXPECT_NEAR(Length(q), 1.0, 1e-9) << c.what;
                // Keeps the smallest cosine to the axis, which belongs to the point farthest from
                // it. For an angle of 0.3 it may not fall below cos(0.3), about 0.955.
                lowest = std::fmin(lowest, q.x * axis.x + q.y * axis.y + q.z * axis.z);
            }
            EXPECT_GE(lowest, std::cos(c.angle) - 1e-9) << c.what;
            // The relaxation puts the lowest point on the cone's rim.
            if (c.passes > 0) {
                EXPECT_NEAR(lowest, std::cos(c.angle), 1e-9) << c.what;
            }
        }
    }
    Light l;
    EXPECT_EQ(ZK_Light_CreateSunLight(&l.h, 1, 1, 0.1, nullptr, 1), -1);
}

TEST(LightCircular, PointsOnTheDisk) {
    _ZK_MAT4X4_F64 m = Identity();
    m.m[3][0] = 1, m.m[3][1] = 2, m.m[3][2] = 3;
    Light l;
    ASSERT_EQ(ZK_Light_CreateAreaCircularLight(&l.h, 2, 16, 2.0, &m, 30), 0);
    EXPECT_EQ(ZK_Light_GetType(l.h), 0u);
    double farthest = 0;
    // Reads pattern 1, so the disk rules are checked on a pattern after the first.
    const std::vector<_ZK_VEC3D_F64> pts = Points(l.h, 1);
    for (const _ZK_VEC3D_F64& p : pts) {
        EXPECT_EQ(p.z, 3.0);
        // Measured from (1, 2), where the matrix has moved the disk's centre.
        farthest = std::fmax(farthest, std::hypot(p.x - 1, p.y - 2));
    }
    EXPECT_NEAR(farthest, 2.0, 1e-4) << "the outermost point lies on the rim";
    EXPECT_GT(MinPairDistance(pts), 0.2);
    HZK_LIGHT none = nullptr;
    EXPECT_EQ(ZK_Light_CreateAreaCircularLight(&none, 1, 1, 1.0, nullptr, 1), -1);
    EXPECT_EQ(none, nullptr);
}

TEST(LightBudget, OversizedLightsFailInsteadOfWrapping) {
    const _ZK_MAT4X4_F64 id = Identity();
    struct Case {
        const char* what;
        uint32_t patterns, nx, ny;
    } cases[] = {
        {"a million by a million", 64, 1000000, 1000000},
        // 65536 * 65537 wraps to 65536 in 32 bits.
        {"just past 32 bits", 1, 65536, 65537},
        {"over the memory budget", 64, 1000, 1000},
    };
    for (const Case& c : cases) {
        // Starts as a non-null value that is no light, so the null check below proves that the
        // failing call cleared it.
        HZK_LIGHT h = reinterpret_cast<HZK_LIGHT>(&h);
        EXPECT_EQ(ZK_Light_CreateAreaPlanarLight(&h, c.patterns, 1, 1, c.nx, c.ny, &id),
                  ZK_LIGHT_E_TOO_LARGE)
            << c.what;
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(ZK_Light_CheckAreaPlanarLightSize(c.patterns, c.nx, c.ny), ZK_LIGHT_E_TOO_LARGE)
            << c.what;
    }
    // The size check alone, at the edge of the budget (256 MiB is
    // 6 710 886.4 points of 40 bytes).
    const struct {
        // The size is patterns * nx * ny * 40 bytes against 268 435 456. 6 710 886 points need 268
        // 435 440 bytes and fit; one more needs 268 435 480 and fails. The rows with two patterns
        // hit the same edge through the product 2 * 3 355 443.
        uint32_t patterns, nx, ny;
        int32_t want;
    } edges[] = {
        {0, 0, 0, ZK_LIGHT_OK},
        {64, 4, 4, ZK_LIGHT_OK},
        {1, 6710886, 1, ZK_LIGHT_OK},
        {1, 6710887, 1, ZK_LIGHT_E_TOO_LARGE},
        {2, 1, 3355443, ZK_LIGHT_OK},
        {2, 1, 3355444, ZK_LIGHT_E_TOO_LARGE},
        {0xFFFFFFFFu, 1, 1, ZK_LIGHT_E_TOO_LARGE},
        {1000000, 1000000, 1000000, ZK_LIGHT_E_TOO_LARGE},
        // 2^31 x 2^30 points of 40 bytes are 5 x 2^64 bytes: 0 once wrapped.
        {1u << 31, 1u << 15, 1u << 15, ZK_LIGHT_E_TOO_LARGE},
    };
    for (const auto& e : edges)
        EXPECT_EQ(ZK_Light_CheckAreaPlanarLightSize(e.patterns, e.nx, e.ny), e.want)
            << e.patterns << " x " << e.nx << " x " << e.ny;
    HZK_LIGHT h = nullptr;
    // 65536 * 65536 is 2^32, which is 0 in 32 bits, so a wrapped product would look like an empty
    // light and pass.
    EXPECT_EQ(ZK_Light_CreateCoustomLight(&h, 65536, 65536), ZK_LIGHT_E_TOO_LARGE);
    EXPECT_EQ(ZK_Light_CreateSkyLight(&h, 0xFFFFFFFFu, 1024, 1), ZK_LIGHT_E_TOO_LARGE);
    EXPECT_EQ(ZK_Light_CreateSkyLight(&h, 1u << 31, 1u << 30, 1), ZK_LIGHT_E_TOO_LARGE);
    EXPECT_EQ(h, nullptr);
    // The system's largest sky light fits.
    Light sky;
    // 512 * 1024 points of 40 bytes are 20 MiB, well inside the budget.
    ASSERT_EQ(ZK_Light_CreateCoustomLight(&sky.h, 512, 1024), 0);
}

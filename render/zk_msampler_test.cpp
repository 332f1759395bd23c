#include "render/zk_msampler.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "render/zk_msampler_filters.h"
#include "render/zk_msampler_fnmap.h"

namespace {

struct Sampler {
    HZK_MSAMPLER h = nullptr;
    Sampler(uint32_t w, uint32_t hgt, uint32_t border) {
        EXPECT_EQ(ZK_MSampler_Create(&h, w, hgt, border), ZK_MSAMPLER_OK);
    }
    ~Sampler() {
        if (h) ZK_MSampler_Release(h);
    }
    // Gives every cell of the grid n x n samples.
    void FillAll(uint32_t n) {
        uint32_t gw = 0, gh = 0;
        ZK_MSampler_GetSamplersSize(h, &gw, &gh);
        for (uint32_t r = 0; r < gh; ++r)
            for (uint32_t c = 0; c < gw; ++c) ASSERT_EQ(ZK_MSampler_SetSampler_WH(h, c, r, n), 0);
    }
    // Sets every sample of a cell to one colour through a lock.
    void Paint(uint32_t column, uint32_t row, _ZK_VEC4D_F32 color) {
        _ZK_MSAMPLER_LOCK lk{};
        ASSERT_EQ(ZK_MSampler_LockSampler(h, &lk, column, row), 0);
        for (uint32_t i = 0; i < lk.N * lk.N; ++i) lk.Samples[i].Color = color;
        ASSERT_EQ(ZK_MSampler_UnlockSampler(h, column, row), 0);
    }
    // Paints every cell with color(column, row).
    template <class ColorOf>
    void PaintAll(ColorOf color) {
        uint32_t gw = 0, gh = 0;
        ZK_MSampler_GetSamplersSize(h, &gw, &gh);
        for (uint32_t r = 0; r < gh; ++r)
            for (uint32_t c = 0; c < gw; ++c) Paint(c, r, color(c, r));
    }
    _ZK_VEC4D_F32 Pixel(float x, float y, float rx, float ry, HZK_MSAMPLER_FNMAP map) {
        _ZK_VEC4D_F32 out{-1, -1, -1, -1};
        EXPECT_EQ(ZK_MSampler_RenderPixel(h, &out, x, y, rx, ry, map), 0);
        return out;
    }
};

struct FnMap {
    HZK_MSAMPLER_FNMAP h = nullptr;
    FnMap(uint32_t type, uint32_t size) {
        EXPECT_EQ(ZK_MSampler_FnMap_Create(&h, type, size), ZK_MSAMPLER_OK);
    }
    FnMap(ZK_MSAMPLER_FILTER_FN fn, uint32_t size) {
        EXPECT_EQ(ZK_MSampler_FnMap_Create_CstmFn(&h, fn, size), ZK_MSAMPLER_OK);
    }
    ~FnMap() {
        if (h) ZK_MSampler_FnMap_Release(h);
    }
};

constexpr uint32_t kBox = 0x10001, kPyramid16Complement = 0x38010;

void ExpectColor(const _ZK_VEC4D_F32& got, const _ZK_VEC4D_F32& want, const char* what) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
    EXPECT_FLOAT_EQ(got.w, want.w) << what;
}

// A colour that differs per cell and per channel, so a swapped axis or
// channel shows.
_ZK_VEC4D_F32 CellColor(uint32_t column, uint32_t row) {
    return {0.01f * column, 0.1f * row, 0.5f + 0.001f * column * row, 1.0f - 0.02f * row};
}

} // namespace

TEST(MSamplerCreate, GridSizesBorderLimitsAndErrors) {
    struct Case {
        uint32_t w, h, border;
        int32_t rc;
        uint32_t gw, gh;
        float maxRadius;
    } cases[] = {
        {10, 5, 0, 0, 26, 21, 8.0f}, // border 0 becomes 8
        {10, 5, 40, 0, 42, 37, 16.0f},
        {10, 5, 16, 0, 42, 37, 16.0f},
        {1, 1, 1, 0, 3, 3, 1.0f},
        {1024, 512, 4, 0, 1032, 520, 4.0f},
        {0, 5, 4, ZK_MSAMPLER_E_SIZE, 0, 0, 0.0f},
        {5, 0, 4, ZK_MSAMPLER_E_SIZE, 0, 0, 0.0f},
        // A grid beyond signed 32-bit coordinates is refused, not wrapped.
        {0xFFFFFFF0u, 1, 16, ZK_MSAMPLER_E_ALLOC, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        HZK_MSAMPLER h = reinterpret_cast<HZK_MSAMPLER>(&h);
        ASSERT_EQ(ZK_MSampler_Create(&h, c.w, c.h, c.border), c.rc) << c.w << "x" << c.h;
        if (c.rc != 0) {
            EXPECT_EQ(h, nullptr);
            continue;
        }
        uint32_t gw = 0, gh = 0;
        int32_t iw = 0, ih = 0;
        EXPECT_EQ(ZK_MSampler_GetSamplersSize(h, &gw, &gh), 0);
        EXPECT_EQ(ZK_MSampler_GetSize(h, &iw, &ih), 0);
        EXPECT_EQ(gw, c.gw);
        EXPECT_EQ(gh, c.gh);
        EXPECT_EQ(iw, static_cast<int32_t>(c.w));
        EXPECT_EQ(ih, static_cast<int32_t>(c.h));
        EXPECT_EQ(ZK_MSampler_GetMaxFilterRadius(h), c.maxRadius);
        int32_t i = 0, j = 0;
        EXPECT_EQ(ZK_MSampler_Get_IJ(h, &i, &j, 3, 20), 0);
        EXPECT_EQ(i, 3 - static_cast<int32_t>(c.maxRadius));
        EXPECT_EQ(j, 20 - static_cast<int32_t>(c.maxRadius));
        EXPECT_EQ(ZK_MSampler_GetSampler_IJ(h, &i, &j, i, j), 0);
        EXPECT_EQ(i, 3);
        EXPECT_EQ(j, 20);
        // Every cell starts empty and unlocked.
        uint32_t n = 99;
        EXPECT_EQ(ZK_MSampler_GetSampler_WH(h, &n, gw - 1, gh - 1), 0);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(ZK_MSampler_GetSampler_WH(h, &n, gw, 0), ZK_MSAMPLER_E_CELL);
        EXPECT_EQ(ZK_MSampler_GetSampler_WH(h, &n, 0, gh), ZK_MSAMPLER_E_CELL);
        EXPECT_EQ(ZK_MSampler_Release(h), 0);
    }
    EXPECT_EQ(ZK_MSampler_Create(nullptr, 4, 4, 4), ZK_MSAMPLER_E_HANDLE);
}

TEST(MSamplerCreate, InvalidHandlesAreRefused) {
    FnMap map(kBox, 4);
    // A filter map handle is not a sampler handle, and null is no handle.
    for (HZK_MSAMPLER bad :
         {static_cast<HZK_MSAMPLER>(nullptr), reinterpret_cast<HZK_MSAMPLER>(map.h)}) {
        uint32_t u = 0;
        int32_t i = 0;
        _ZK_MSAMPLER_LOCK lk{};
        _ZK_VEC4D_F32 px{};
        EXPECT_EQ(ZK_MSampler_Release(bad), -1);
        EXPECT_EQ(ZK_MSampler_GetSamplersSize(bad, &u, &u), -1);
        EXPECT_EQ(ZK_MSampler_GetSize(bad, &i, &i), -1);
        EXPECT_EQ(ZK_MSampler_Get_IJ(bad, &i, &i, 0, 0), -1);
        EXPECT_EQ(ZK_MSampler_GetSampler_IJ(bad, &i, &i, 0, 0), -1);
        EXPECT_EQ(ZK_MSampler_GetSampler_WH(bad, &u, 0, 0), -1);
        EXPECT_EQ(ZK_MSampler_SetSampler_WH(bad, 0, 0, 1), -1);
        EXPECT_EQ(ZK_MSampler_LockSampler(bad, &lk, 0, 0), -1);
        EXPECT_EQ(ZK_MSampler_UnlockSampler(bad, 0, 0), -1);
        EXPECT_EQ(ZK_MSampler_RenderPixel(bad, &px, 0, 0, 1, 1, map.h), -1);
        EXPECT_EQ(ZK_MSampler_RenderPixel_01(bad, &px, 0, 0, 1, 1, map.h), -1);
        EXPECT_EQ(ZK_MSampler_GetMaxFilterRadius(bad), 0.0f);
    }
    Sampler s(4, 4, 4);
    EXPECT_EQ(ZK_MSampler_RenderPixel(s.h, nullptr, 1, 1, 1, 1, map.h), -1);
    EXPECT_EQ(ZK_MSampler_LockSampler(s.h, nullptr, 0, 0), -1);
    EXPECT_EQ(ZK_MSampler_GetSampler_WH(s.h, nullptr, 0, 0), -1);
    EXPECT_STREQ(ZK_MSampler_StatusString(ZK_MSAMPLER_E_LOCKED), "ZK_MSAMPLER_E_LOCKED");
    EXPECT_STREQ(ZK_MSampler_StatusString(-99), "unknown");
}

TEST(MSamplerCells, SamplePositionsAreRunningFloatSums) {
    struct Case {
        uint32_t border, column, row, n, wantN;
    } cases[] = {
        {4, 0, 0, 3, 3},  {4, 5, 2, 2, 2},
        {4, 7, 11, 4, 4}, {4, 1, 1, 9, 4}, // 9 reduced to the border
        {8, 3, 3, 7, 7},  {2, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        Sampler s(8, 8, c.border);
        ASSERT_EQ(ZK_MSampler_SetSampler_WH(s.h, c.column, c.row, c.n), 0);
        uint32_t n = 0;
        ASSERT_EQ(ZK_MSampler_GetSampler_WH(s.h, &n, c.column, c.row), 0);
        ASSERT_EQ(n, c.wantN);
        _ZK_MSAMPLER_LOCK lk{};
        ASSERT_EQ(ZK_MSampler_LockSampler(s.h, &lk, c.column, c.row), 0);
        ASSERT_EQ(lk.N, c.wantN);
        // The stored positions are sums column + step/2 + step + step ...; the
        // lock hands them out minus their floor.
        const float step = 1.0f / static_cast<float>(n);
        float y = static_cast<float>(c.row) + 0.5f * step;
        for (uint32_t j = 0; j < n; ++j) {
            float x = static_cast<float>(c.column) + 0.5f * step;
            for (uint32_t k = 0; k < n; ++k) {
                const _ZK_MSAMPLE& smp = lk.Samples[j * n + k];
                EXPECT_EQ(smp.x, x - std::floor(x)) << "n " << n << " k " << k;
                EXPECT_EQ(smp.y, y - std::floor(y)) << "n " << n << " j " << j;
                EXPECT_NEAR(smp.x, (k + 0.5) / n, 1e-6);
                EXPECT_NEAR(smp.y, (j + 0.5) / n, 1e-6);
                EXPECT_EQ(smp.Color.x, 0.0f);
                EXPECT_EQ(smp.Color.w, 0.0f);
                x += step;
            }
            y += step;
        }
        EXPECT_EQ(ZK_MSampler_UnlockSampler(s.h, c.column, c.row), 0);
    }
}

TEST(MSamplerCells, SameCountKeepsColoursOtherCountZeroesThem) {
    Sampler s(4, 4, 4);
    const _ZK_VEC4D_F32 red{1, 0, 0, 1};
    ASSERT_EQ(ZK_MSampler_SetSampler_WH(s.h, 6, 5, 2), 0);
    s.Paint(6, 5, red);
    ASSERT_EQ(ZK_MSampler_SetSampler_WH(s.h, 6, 5, 2), 0);
    _ZK_MSAMPLER_LOCK lk{};
    ASSERT_EQ(ZK_MSampler_LockSampler(s.h, &lk, 6, 5), 0);
    ExpectColor(lk.Samples[3].Color, red, "same n keeps the colours");
    ASSERT_EQ(ZK_MSampler_UnlockSampler(s.h, 6, 5), 0);

    // A larger n than the first one (beyond the cell's pool slot) and back.
    for (uint32_t n : {3u, 1u, 4u}) {
        ASSERT_EQ(ZK_MSampler_SetSampler_WH(s.h, 6, 5, n), 0);
        ASSERT_EQ(ZK_MSampler_LockSampler(s.h, &lk, 6, 5), 0);
        ASSERT_EQ(lk.N, n);
        for (uint32_t i = 0; i < n * n; ++i) {
            ExpectColor(lk.Samples[i].Color, {0, 0, 0, 0}, "another n zeroes");
            lk.Samples[i].Color = red;
        }
        ASSERT_EQ(ZK_MSampler_UnlockSampler(s.h, 6, 5), 0);
    }
    // n = 0 empties the cell; an empty cell locks to an empty copy.
    ASSERT_EQ(ZK_MSampler_SetSampler_WH(s.h, 6, 5, 0), 0);
    ASSERT_EQ(ZK_MSampler_LockSampler(s.h, &lk, 6, 5), 0);
    EXPECT_EQ(lk.N, 0u);
    EXPECT_EQ(ZK_MSampler_UnlockSampler(s.h, 6, 5), 0);
    EXPECT_EQ(ZK_MSampler_SetSampler_WH(s.h, 12, 0, 1), ZK_MSAMPLER_E_CELL);
    EXPECT_EQ(ZK_MSampler_SetSampler_WH(s.h, 0, 12, 1), ZK_MSAMPLER_E_CELL);
}

TEST(MSamplerCells, LockStates) {
    Sampler s(4, 4, 4);
    _ZK_MSAMPLER_LOCK lk{};
    ASSERT_EQ(ZK_MSampler_SetSampler_WH(s.h, 2, 3, 2), 0);
    EXPECT_EQ(ZK_MSampler_UnlockSampler(s.h, 2, 3), 0); // not locked: no-op
    ASSERT_EQ(ZK_MSampler_LockSampler(s.h, &lk, 2, 3), 0);
    _ZK_MSAMPLER_LOCK second{};
    EXPECT_EQ(ZK_MSampler_LockSampler(s.h, &second, 2, 3), ZK_MSAMPLER_E_LOCKED);
    EXPECT_EQ(ZK_MSampler_SetSampler_WH(s.h, 2, 3, 3), ZK_MSAMPLER_E_LOCKED);
    EXPECT_EQ(ZK_MSampler_SetSampler_WH(s.h, 2, 3, 2), ZK_MSAMPLER_E_LOCKED);
    EXPECT_EQ(ZK_MSampler_LockSampler(s.h, &second, 12, 0), ZK_MSAMPLER_E_CELL);
    EXPECT_EQ(ZK_MSampler_UnlockSampler(s.h, 0, 12), ZK_MSAMPLER_E_CELL);

    // The shader may move a sample: the write-back keeps only the fraction.
    lk.Samples[1].x = 1.5f;
    lk.Samples[1].y = -0.25f;
    ASSERT_EQ(ZK_MSampler_UnlockSampler(s.h, 2, 3), 0);
    ASSERT_EQ(ZK_MSampler_LockSampler(s.h, &lk, 2, 3), 0) << "unlock releases the cell";
    EXPECT_EQ(lk.Samples[1].x, 0.5f);
    EXPECT_EQ(lk.Samples[1].y, 0.75f);
    EXPECT_EQ(lk.Samples[0].x, 0.25f);
    // Releasing a sampler with a locked cell frees the copy too (ASan checks).
}

TEST(MSamplerReconstruct, BoxFilterReproducesOneSamplePerPixel) {
    const uint32_t W = 5, H = 3, border = 4;
    Sampler s(W, H, border);
    s.FillAll(1);
    s.PaintAll(CellColor);
    FnMap box(kBox, 100);
    FnMap pyr(kPyramid16Complement, 100);
    for (uint32_t y = 0; y < H; ++y) {
        for (uint32_t x = 0; x < W; ++x) {
            const _ZK_VEC4D_F32 want = CellColor(x + border, y + border);
            ExpectColor(s.Pixel(x + 0.5f, y + 0.5f, 0.5f, 0.5f, box.h), want, "box");
            // The renderer's default filter: the neighbours at distance 1 lie
            // outside radius 0.5.
            ExpectColor(s.Pixel(x + 0.5f, y + 0.5f, 0.5f, 0.5f, pyr.h), want, "pyramid_16");
            _ZK_VEC4D_F32 px{};
            ASSERT_EQ(ZK_MSampler_RenderPixel_01(s.h, &px, (x + 0.5f) / W, (y + 0.5f) / H, 0.5f,
                                                 0.5f, box.h),
                      0);
            EXPECT_NEAR(px.x, want.x, 1e-6);
            EXPECT_NEAR(px.y, want.y, 1e-6);
        }
    }
    // Radius 1 with a box filter: the average of the 3 x 3 neighbourhood.
    _ZK_VEC4D_F32 avg{0, 0, 0, 0};
    for (uint32_t r = border; r < border + 3; ++r) {
        for (uint32_t c = border + 1; c < border + 4; ++c) {
            avg.x += CellColor(c, r).x / 9;
            avg.y += CellColor(c, r).y / 9;
            avg.z += CellColor(c, r).z / 9;
            avg.w += CellColor(c, r).w / 9;
        }
    }
    const _ZK_VEC4D_F32 got = s.Pixel(2.5f, 1.5f, 1.0f, 1.0f, box.h);
    EXPECT_NEAR(got.x, avg.x, 1e-6);
    EXPECT_NEAR(got.y, avg.y, 1e-6);
    EXPECT_NEAR(got.z, avg.z, 1e-6);
    EXPECT_NEAR(got.w, avg.w, 1e-6);
}

TEST(MSamplerReconstruct, EmptyOrOutsideReadsZero) {
    const uint32_t W = 6, H = 4;
    Sampler s(W, H, 4);
    FnMap box(kBox, 16);
    const _ZK_VEC4D_F32 zero{0, 0, 0, 0};
    // No samples anywhere yet.
    ExpectColor(s.Pixel(2.5f, 2.5f, 0.5f, 0.5f, box.h), zero, "empty cells");
    s.FillAll(2);
    s.PaintAll([](uint32_t, uint32_t) { return _ZK_VEC4D_F32{0.25f, 0.5f, 0.75f, 1.0f}; });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {static_cast<float>(W), 1.5f, true}, // the right edge is accepted
        {0.0f, static_cast<float>(H), true},
        {W + 0.01f, 1.5f, false},
        {1.5f, H + 0.01f, false},
        {-0.01f, 1.5f, false},
        {1.5f, -0.01f, false},
        {nan, 1.5f, false},
        {1.5f, nan, false},
    };
    for (const Case& c : cases) {
        const _ZK_VEC4D_F32 got = s.Pixel(c.x, c.y, 0.5f, 0.5f, box.h);
        if (c.inside) {
            ExpectColor(got, {0.25f, 0.5f, 0.75f, 1.0f}, "inside");
        } else {
            ExpectColor(got, zero, "outside");
        }
    }
    // A zero-weight support (a filter that is 0 everywhere but at the centre
    // row/column) and an invalid map both read zero.
    FnMap none(
        +[](float, float) { return 0.0f; }, 8);
    ExpectColor(s.Pixel(2.5f, 1.5f, 0.5f, 0.5f, none.h), zero, "zero weights");
    ExpectColor(s.Pixel(2.5f, 1.5f, 0.5f, 0.5f, nullptr), zero, "no map");
    // A negative radius includes nothing.
    ExpectColor(s.Pixel(2.5f, 1.5f, -3.0f, -1e30f, box.h), zero, "negative radius");
}

// A filter that is 1 only on the rim of its square: in a table it fills the
// first and last row and column.
float RimFilter(float x, float y) {
    return std::fmax(std::fabs(x), std::fabs(y)) >= 1.0f ? 1.0f : 0.0f;
}

TEST(MSamplerReconstruct, RadiusWiderThanBorderStaysInTheTable) {
    // Border 2, 2 x 2 samples per cell, radius 5 at a cell corner: the visited
    // cells hold samples up to 2.75 away, beyond the border of 2, whose table
    // index would lie past the table's end. They read the table's last entry.
    const uint32_t W = 6, H = 6, border = 2;
    Sampler s(W, H, border);
    s.FillAll(2);
    const float px = 3.0f, py = 3.0f; // image position: grid (5, 5)
    const float gx = px + border, gy = py + border;
    const _ZK_VEC4D_F32 near{0, 0, 1, 1}, far{1, 0, 0, 1};
    for (uint32_t r = 0; r < H + 2 * border; ++r) {
        for (uint32_t c = 0; c < W + 2 * border; ++c) {
            _ZK_MSAMPLER_LOCK lk{};
            ASSERT_EQ(ZK_MSampler_LockSampler(s.h, &lk, c, r), 0);
            for (uint32_t i = 0; i < 4; ++i) {
                const float sx = c + lk.Samples[i].x, sy = r + lk.Samples[i].y;
                const bool beyond = std::fabs(sx - gx) > border || std::fabs(sy - gy) > border;
                lk.Samples[i].Color = beyond ? far : near;
            }
            ASSERT_EQ(ZK_MSampler_UnlockSampler(s.h, c, r), 0);
        }
    }
    FnMap rim(RimFilter, 16);
    ExpectColor(s.Pixel(px, py, 5.0f, 5.0f, rim.h), far, "beyond the border reads the rim");
    const float inf = std::numeric_limits<float>::infinity();
    ExpectColor(s.Pixel(px, py, inf, inf, rim.h), far, "infinite radius");
    // A wide radius on one axis only.
    ExpectColor(s.Pixel(px, py, 0.5f, 40.0f, rim.h), far, "wide y radius");
    // A one-entry box table weighs all 5 x 5 visited cells alike: 36 of their
    // 100 samples lie beyond the border.
    FnMap one(kBox, 1);
    const _ZK_VEC4D_F32 got = s.Pixel(px, py, 5.0f, 5.0f, one.h);
    EXPECT_NEAR(got.x, 0.36f, 1e-6);
    EXPECT_NEAR(got.z, 0.64f, 1e-6);
}

TEST(MSamplerReconstruct, NanRadiusCountsAsZero) {
    const uint32_t W = 3, H = 3, border = 4;
    Sampler s(W, H, border);
    s.FillAll(1);
    s.PaintAll(CellColor);
    FnMap box(kBox, 16);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Radius 0 keeps only the sample exactly at the pixel centre: the pixel's own.
    const _ZK_VEC4D_F32 own = CellColor(1 + border, 2 + border);
    ExpectColor(s.Pixel(1.5f, 2.5f, nan, nan, box.h), own, "NaN radii");
    const _ZK_VEC4D_F32 mixed = s.Pixel(1.5f, 2.5f, nan, 1.0f, box.h);
    // x radius 0, y radius 1: the column of three cells above and below.
    float avgY = 0;
    for (uint32_t r = 1; r <= 3; ++r) avgY += CellColor(1 + border, r + border).y / 3;
    EXPECT_NEAR(mixed.y, avgY, 1e-6);
    EXPECT_FLOAT_EQ(mixed.x, own.x);
}

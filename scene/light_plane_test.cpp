/*
 * Checks the rectangular area light from its stored parameters through to the sample points of the
 * render light built from it. Most tests set up a TLightPlane, call CreateRenderLight and query
 * the resulting handle through the ZK_Light functions. Setters come before that call, because the
 * light is built from the values held at that moment. Using a single pattern gives exact cell
 * centres to compare with, whereas several patterns are only checked against the bounds of their
 * cells.
 */
#include "scene/light_plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "scene/scene_testutil.h"

namespace torvane::scene::test {

namespace {

// Lets unique_ptr release the handle even when an ASSERT leaves the test early; unique_ptr does
// not call its deleter for a null handle.
struct LightReleaser {
    void operator()(HZK_LIGHT__* light) const { ZK_Light_Release(light); }
};
using LightPtr = std::unique_ptr<HZK_LIGHT__, LightReleaser>;

TEST(LightPlane, Defaults) {
    // Different sizes, so that swapping width and length would be noticed.
    TLightPlane light(2, 3);
    EXPECT_EQ(light.GetEnabled(), 1u);
    EXPECT_EQ(light.GetNumXSamples(), 4u);
    EXPECT_EQ(light.GetNumYSamples(), 4u);
    EXPECT_EQ(light.GetNumPatterns(), 64u);
    EXPECT_EQ(light.GetMultiplier(), 1.0);
    _ZK_VEC3D_F64 c;
    light.GetColor(&c);
    EXPECT_EQ(c.x, 1.0);
    EXPECT_EQ(c.y, 1.0);
    EXPECT_EQ(c.z, 1.0);
    EXPECT_EQ(light.GetWidth(), 2.0f);
    EXPECT_EQ(light.GetLength(), 3.0f);
    EXPECT_EQ(light.GetWireColorL(), 0x0000E0FFu);
    // The literals here and in the next check pin the numeric values of OBJ3D_LIGHT_PLANE and
    // OBJ3D_CLASS_LIGHT, not just the names.
    EXPECT_EQ(light.GetLightType(), 1u);
    EXPECT_EQ(light.GetObject3DClassType(), 2u);
    // Index 7 is the last property and 8 the first invalid one, which fixes the table at eight
    // rows.
    EXPECT_EQ(light.Property_GetType(7), PROP_TYPE_UINT);
    EXPECT_EQ(light.Property_GetType(8), PROP_TYPE_NONE);
}

TEST(LightPlane, CountLimitsAndSwitchingOff) {
    TLightPlane light(1, 1);
    EXPECT_EQ(light.SetNumPatterns(0), 1u);
    EXPECT_EQ(light.GetNumPatterns(), 1u);
    EXPECT_EQ(light.SetNumXSamples(0), 1u);
    EXPECT_EQ(light.SetNumYSamples(0), 1u);
    EXPECT_EQ(light.SetNumYSamples(7), 7u);
    // Read after the count setters, since each of them renews MeshID; from here on only SetEnabled
    // runs.
    const uint64_t id = light.GetMeshID();
    EXPECT_EQ(light.SetEnabled(0), 0u);
    EXPECT_EQ(light.GetEnabled(), 0u);
    EXPECT_EQ(light.GetMeshID(), id);
}

TEST(LightPlane, RenderLightCarriesColourMultiplierAndCounts) {
    TLightPlane light(2, 2);
    // These values are exact in single precision, so the results can be compared for equality. The
    // 2 also shows that a channel above 1 is not clamped.
    const _ZK_VEC3D_F64 colour{0.5, 0.25, 2};
    light.SetColor(&colour);
    light.SetMultiplier(3.5);
    light.SetNumXSamples(3);
    light.SetNumYSamples(2);
    light.SetNumPatterns(5);
    LightPtr h(light.CreateRenderLight());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ZK_Light_GetType(h.get()), 1u);
    EXPECT_EQ(ZK_Light_GetNumPatterns(h.get()), 5u);
    // Points are counted per pattern: 3 * 2 = 6, not multiplied by the 5 patterns.
    EXPECT_EQ(ZK_Light_GetNumPoints(h.get()), 6u);
    _ZK_VEC4D_F32 c;
    ASSERT_NE(ZK_Light_GetColor(h.get(), &c), nullptr);
    EXPECT_EQ(c.x, 0.5f);
    EXPECT_EQ(c.y, 0.25f);
    EXPECT_EQ(c.z, 2.0f);
    EXPECT_EQ(c.w, 3.5f);
}

// One pattern: the cell centres, row by row along the length, placed by
// the object's transform; turned over by 180 degrees about x the rectangle
// is the same with y mirrored.
TEST(LightPlane, SamplePointsAreCellCentresPlacedByTheTransform) {
    struct Case {
        _ZK_VEC3D_F32 rot;
        float ySign;
    };
    for (const Case& c : {Case{{0, 0, 0}, 1}, Case{{180, 0, 0}, -1}}) {
        SCOPED_TRACE(c.rot.x);
        TLightPlane light(2, 4);
        light.SetNumXSamples(2);
        light.SetNumYSamples(2);
        light.SetNumPatterns(1);
        const _ZK_VEC3D_F32 pos{1, 2, 3};
        light.SetPos(&pos);
        light.SetRot(&c.rot);
        LightPtr h(light.CreateRenderLight());
        ASSERT_NE(h, nullptr);
        // Two cells across width 2 are 1 wide with centres at -0.5 and 0.5; two along length 4 are
        // 2 long with centres at -1 and 1.
        const float xs[2] = {-0.5f, 0.5f}, ys[2] = {-1, 1};
        for (uint32_t j = 0; j < 2; ++j)
            for (uint32_t k = 0; k < 2; ++k) {
                _ZK_VEC3D_F64 p;
                // The width index runs fastest. Point 2 (j = 1, k = 0) is expected at (0.5, 3, 3)
                // unrotated and at (0.5, 1, 3) when turned over.
                ASSERT_EQ(ZK_Light_GetPointPos(h.get(), &p, 0, j * 2 + k), 0);
                const _ZK_VEC3D_F32 got{static_cast<float>(p.x), static_cast<float>(p.y),
                                        static_cast<float>(p.z)};
                // Compared with a tolerance because the sine of 180 degrees does not come out as
                // exactly 0 in floating point.
                EXPECT_TRUE(Near(got, {1 + xs[k], 2 + c.ySign * ys[j], 3}))
                    << "point " << j * 2 + k;
            }
    }
}

TEST(LightPlane, JitteredPatternsKeepOnePointPerCell) {
    // As many samples as units of size make each cell 1 by 1, so cell k starts at x = -2 + k and
    // cell j at y = -1 + j. The last cell, k = 3 and j = 1, spans x from 1 to 2 and y from 0 to 1.
    TLightPlane light(4, 2);
    light.SetNumXSamples(4);
    light.SetNumYSamples(2);
    light.SetNumPatterns(8);
    LightPtr h(light.CreateRenderLight());
    ASSERT_NE(h, nullptr);
    for (uint32_t pattern = 0; pattern < 8; ++pattern)
        for (uint32_t j = 0; j < 2; ++j)
            for (uint32_t k = 0; k < 4; ++k) {
                _ZK_VEC3D_F64 p;
                ASSERT_EQ(ZK_Light_GetPointPos(h.get(), &p, pattern, j * 4 + k), 0);
                EXPECT_GE(p.x, -2.0 + k);
                EXPECT_LE(p.x, -1.0 + k);
                EXPECT_GE(p.y, -1.0 + j);
                EXPECT_LE(p.y, 0.0 + j);
                // The object keeps its default placement, so the points stay in the plane z = 0.
                EXPECT_EQ(p.z, 0.0);
            }
}

TEST(LightPlane, TooManySamplePointsGiveNoLight) {
    TLightPlane light(1, 1);
    // With the default 4 samples along the length, the total is about 2 to the power 66 points,
    // more than even a 64-bit count can hold.
    light.SetNumPatterns(0xFFFFFFFFu);
    light.SetNumXSamples(0xFFFFFFFFu);
    EXPECT_EQ(LightPtr(light.CreateRenderLight()), nullptr);
}

} // namespace

} // namespace torvane::scene::test

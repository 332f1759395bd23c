#include "render/render_shading.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/zk_irand.h"
#include "render/render_shading_internal.h"
#include "render/renderer.h"
#include "render/renderer_internal.h"
#include "render/shading_helpers.h"
#include "testing/render_fakes.h"
#include "testing/render_scene.h"
#include "testing/shading_world.h"

using shading_test::MakeMaterial;
using shading_test::MakeMatte;
using shading_test::MakeSquare;
using shading_test::TShadeWorld;

namespace {

constexpr double kInvSqrt2 = 0.70710678118654752;

// A material that answers like a TMaterial of the given parameters, counts
// how often the shading asks it, remembers the last input it combined and,
// when asked to, requests reflection rays. Single-threaded tests only.
class TProbeMaterial final : public _I_MATERIAL {
public:
    explicit TProbeMaterial(std::unique_ptr<TMaterial> inner, bool reflect = false)
        : Inner(std::move(inner)), Reflect(reflect) {}

    _ZK_VEC4D_F32* GetDiffuse_f32(_ZK_VEC4D_F32* o,
                                  const _MATERIAL_RENDER_INPUT_F32* i) const override {
        return Inner->GetDiffuse_f32(o, i);
    }
    _ZK_VEC4D_F64* GetDiffuse_f64(_ZK_VEC4D_F64* o,
                                  const _MATERIAL_RENDER_INPUT_F64* i) const override {
        ++DiffuseCalls;
        return Inner->GetDiffuse_f64(o, i);
    }
    float CalcSpecular_f32(float c, const _MATERIAL_RENDER_INPUT_F32* i) const override {
        return Inner->CalcSpecular_f32(c, i);
    }
    double CalcSpecular_f64(double c, const _MATERIAL_RENDER_INPUT_F64* i) const override {
        return Inner->CalcSpecular_f64(c, i);
    }
    float CalcReflection_f32(float c, const _MATERIAL_RENDER_INPUT_F32* i) const override {
        return Inner->CalcReflection_f32(c, i);
    }
    double CalcReflection_f64(double c, const _MATERIAL_RENDER_INPUT_F64* i) const override {
        return Inner->CalcReflection_f64(c, i);
    }
    _ZK_VEC3D_F32* GetNormal_f32(_ZK_VEC3D_F32* o,
                                 const _MATERIAL_RENDER_INPUT_F32* i) const override {
        return Inner->GetNormal_f32(o, i);
    }
    _ZK_VEC3D_F64* GetNormal_f64(_ZK_VEC3D_F64* o,
                                 const _MATERIAL_RENDER_INPUT_F64* i) const override {
        return Inner->GetNormal_f64(o, i);
    }
    int32_t PreRender_f32(_MATERIAL_PRERENDER_STRUCT* o,
                          const _MATERIAL_RENDER_INPUT_F32* i) const override {
        return Inner->PreRender_f32(o, i);
    }
    int32_t PreRender_f64(_MATERIAL_PRERENDER_STRUCT* o,
                          const _MATERIAL_RENDER_INPUT_F64* i) const override {
        const int32_t r = Inner->PreRender_f64(o, i);
        if (Reflect) o->ReflectionRequest = 1;
        return r;
    }
    int32_t Render_f32(_MATERIAL_RENDER_OUTPUT_F32* o,
                       const _MATERIAL_RENDER_INPUT_F32* i) const override {
        return Inner->Render_f32(o, i);
    }
    int32_t Render_f64(_MATERIAL_RENDER_OUTPUT_F64* o,
                       const _MATERIAL_RENDER_INPUT_F64* i) const override {
        ++RenderCalls;
        Last = *i;
        return Inner->Render_f64(o, i);
    }

    std::unique_ptr<TMaterial> Inner;
    bool Reflect;
    mutable int DiffuseCalls = 0;
    mutable int RenderCalls = 0;
    mutable _MATERIAL_RENDER_INPUT_F64 Last{};
};

std::unique_ptr<TProbeMaterial> MakeProbe(float r, float g, float b, bool reflect = false) {
    return std::make_unique<TProbeMaterial>(MakeMatte(r, g, b), reflect);
}

// Shades one ray through the public entry point.
_RAY_RESULT_F64 ShadeRay(const _RENDER_CONTEXT* context, _ZK_VEC3D_F64 from, _ZK_VEC3D_F64 dir,
                         uint32_t depth = 0) {
    _RAY_RESULT_F64 r;
    r.Color = {-9, -9, -9, -9};
    r.Distance = -9;
    const _ZK_RAY3D_F64 ray = {from, dir};
    EXPECT_EQ(Render_Camera_Ray3D_f64(&r, context, &ray, depth), 0);
    return r;
}

void ExpectColor(const _ZK_VEC4D_F64& c, double r, double g, double b, double a,
                 double tol = 1e-9) {
    EXPECT_NEAR(c.x, r, tol);
    EXPECT_NEAR(c.y, g, tol);
    EXPECT_NEAR(c.z, b, tol);
    EXPECT_NEAR(c.w, a, tol);
}

// Where the rays of these tests meet the floor: off the squares' diagonals.
constexpr _ZK_VEC3D_F64 kAbove = {10, -20, 2};
constexpr _ZK_VEC3D_F64 kDown = {0, 0, -1};

TEST(RayShading, MissGivesEnvironmentTimesIntensityWithAlphaZero) {
    TShadeWorld world;
    auto floor = MakeMatte(1, 1, 1);
    world.AddMesh(MakeSquare(0, 0, 100, 0, true), floor.get());
    world.Settings.EnvironmentColor = {0.2f, 0.4f, 0.6f, 2.5f};
    const _RENDER_CONTEXT* ctx = world.Build();
    const _RAY_RESULT_F64 r = ShadeRay(ctx, kAbove, {0, 0, 1});
    ExpectColor(r.Color, double(0.2f * 2.5f), double(0.4f * 2.5f), double(0.6f * 2.5f), 0, 0);
    EXPECT_EQ(r.Distance, -1.0);
}

TEST(RayShading, WithoutLightsSurfacesAreBlackAndOpaque) {
    TShadeWorld world;
    TMaterial plain; // the default material, highlights on
    world.AddMesh(MakeSquare(0, 0, 100, 0, true), &plain);
    world.Settings.EnvironmentColor = {0.3f, 0.3f, 0.3f, 1};
    const _RENDER_CONTEXT* ctx = world.Build();
    const _RAY_RESULT_F64 r = ShadeRay(ctx, kAbove, kDown);
    ExpectColor(r.Color, 0, 0, 0, 1, 0);
    EXPECT_NEAR(r.Distance, 2.0, 1e-9);
}

TEST(RayShading, MeshWithoutMaterialIsWhite) {
    TShadeWorld world;
    world.AddMesh(MakeSquare(0, 0, 100, 0, true), nullptr);
    world.AddLight(0, {1, 1, 1, 1}, {{{0, 0, 1}}});
    const _RENDER_CONTEXT* ctx = world.Build();
    ExpectColor(ShadeRay(ctx, kAbove, kDown).Color, 1, 1, 1, 1, 0);
}

TEST(RayShading, FreeSkyGivesTheMeanPositiveCosine) {
    // Directions of any length; those below the surface count as 0.
    const std::vector<_ZK_VEC3D_F64> dirs = {{0, 0, 2}, {1, 0, 1},  {0, 0, -1},
                                             {1, 0, 0}, {0, -3, 4}, {0.5, 0.5, -0.1}};
    const double mean = (1.0 + kInvSqrt2 + 0 + 0 + 0.8 + 0) / 6;
    TShadeWorld world;
    auto floor = MakeMatte(1, 1, 1);
    world.AddMesh(MakeSquare(0, 0, 100, 0, true), floor.get());
    world.AddLight(0, {0.5f, 0.25f, 1.0f, 2.0f}, {dirs});
    const _RENDER_CONTEXT* ctx = world.Build();
    const _RAY_RESULT_F64 r = ShadeRay(ctx, kAbove, kDown);
    ExpectColor(r.Color, 2 * 0.5 * mean, 2 * 0.25 * mean, 2 * 1.0 * mean, 1);
}

TEST(RayShading, BlockedSkyTakesTheBlockersColourByDistance) {
    // One direction straight up and one below the surface, so the mean
    // cosine is 1/2; the blocker is a down-facing square right above.
    struct TCase {
        double Distance; // from the moved hit point to the blocker
        double Weight;   // d / (d + 1000)
    };
    const TCase cases[] = {{1000, 0.5}, {3000, 0.75}, {0.002, 0.002 / 1000.002}};
    for (const TCase& c : cases) {
        TShadeWorld world;
        auto floor = MakeMatte(1, 1, 1);
        auto roof = MakeMatte(0.8f, 0.4f, 0.2f);
        world.AddMesh(MakeSquare(0, 0, 100, 0, true), floor.get());
        world.AddMesh(MakeSquare(0, 0, 100, float(0.0001 + c.Distance), false), roof.get());
        world.AddLight(0, {1.0f, 0.5f, 0.25f, 2.0f}, {{{0, 0, 1}, {0, 0, -1}}});
        const _RENDER_CONTEXT* ctx = world.Build();
        // From between floor and roof, beyond the nearest hit distance.
        const _ZK_VEC3D_F64 from = {10, -20, c.Distance > 1 ? 1.0 : 0.0015};
        const _RAY_RESULT_F64 r = ShadeRay(ctx, from, {0, 0, -1});
        const double k = 2.0 * 0.5 * c.Weight;
        const double tol = 1e-6 * c.Weight + 1e-9;
        EXPECT_NEAR(r.Color.x, 1.0 * k * double(0.8f), tol) << c.Distance;
        EXPECT_NEAR(r.Color.y, 0.5 * k * double(0.4f), tol) << c.Distance;
        EXPECT_NEAR(r.Color.z, 0.25 * k * double(0.2f), tol) << c.Distance;
    }
}

TEST(RayShading, AreaLightSampleIsSeenPastABlockerBeyondIt) {
    // A sample 5 above the hit point and one below the surface (ignored).
    struct TCase {
        const char* What;
        float BlockerZ; // 0: no blocker
        double Expected;
    };
    const TCase cases[] = {{"no blocker", 0, 0.5},
                           {"blocker beyond the sample", 10, 0.5},
                           {"blocker between", 3, 0.0}};
    for (const TCase& c : cases) {
        TShadeWorld world;
        auto floor = MakeMatte(1, 1, 1);
        auto roof = MakeMatte(1, 1, 1);
        world.AddMesh(MakeSquare(0, 0, 100, 0, true), floor.get());
        if (c.BlockerZ != 0) world.AddMesh(MakeSquare(0, 0, 100, c.BlockerZ, false), roof.get());
        world.AddLight(1, {0.5f, 1.0f, 0.25f, 4.0f}, {{{10, -20, 5}, {10, -20, -5}}});
        const _RENDER_CONTEXT* ctx = world.Build();
        const _RAY_RESULT_F64 r = ShadeRay(ctx, {10, -20, 1}, kDown);
        // (r, g, b) x e x (the visible samples' cosines / S).
        ExpectColor(r.Color, 0.5 * 4 * c.Expected, 1.0 * 4 * c.Expected, 0.25 * 4 * c.Expected, 1,
                    1e-9);
    }
}

TEST(RayShading, SpecularCurveOfVisibleSamples) {
    // A single area-light sample on the mirror direction of the camera ray:
    // the highlight is the curve's top, the material's level.
    TShadeWorld world;
    auto shiny = MakeMaterial([](_MATERIAL_STRUCT& s) {
        s.DiffuseColor = {0, 0, 0, 1};
        s.Specular_Level = 0.5f;
    });
    world.AddMesh(MakeSquare(0, 0, 100, 0, true), shiny.get());
    world.AddLight(1, {1.0f, 0.5f, 0.25f, 2.0f}, {{{10, -20, 5}}});
    const _RENDER_CONTEXT* ctx = world.Build();
    const _RAY_RESULT_F64 r = ShadeRay(ctx, kAbove, kDown);
    ExpectColor(r.Color, 1.0 * 2 * 0.5, 0.5 * 2 * 0.5, 0.25 * 2 * 0.5, 1, 1e-12);
}

TEST(RayShading, BackFaceHitFlipsTheNormalBeforeTheOffset) {
    TShadeWorld world;
    auto probe = MakeProbe(1, 1, 1);
    world.AddMesh(MakeSquare(0, 0, 100, 0, true), probe.get());
    const _RENDER_CONTEXT* ctx = world.Build();
    ShadeRay(ctx, {10, -20, -2}, {0, 0, 1});
    ASSERT_EQ(probe->RenderCalls, 1);
    EXPECT_EQ(probe->Last.Normal.z, -1.0);
    EXPECT_NEAR(probe->Last.Position.z, -0.0001, 1e-12); // on the ray's side
    EXPECT_NEAR(probe->Last.Position.x, 10, 1e-12);

    ShadeRay(ctx, kAbove, kDown);
    EXPECT_EQ(probe->Last.Normal.z, 1.0);
    EXPECT_NEAR(probe->Last.Position.z, 0.0001, 1e-12);
}

// The floor under a roof 1000 above, and a sky light of 17 directions all
// straight up: every direction is blocked.
struct TBounceWorld {
    TShadeWorld World;
    std::unique_ptr<TProbeMaterial> Floor = MakeProbe(1, 1, 1);
    std::unique_ptr<TProbeMaterial> Roof = MakeProbe(0.5f, 0.5f, 0.5f);
    const _RENDER_CONTEXT* Context;
    explicit TBounceWorld(uint32_t giLevel) {
        World.AddMesh(MakeSquare(0, 0, 100, 0, true), Floor.get());
        World.AddMesh(MakeSquare(0, 0, 100, 1000.0001f, false), Roof.get());
        World.AddLight(0, {1, 1, 1, 1}, {std::vector<_ZK_VEC3D_F64>(17, {0, 0, 1})});
        World.Settings.GILevel = giLevel;
        Context = World.Build();
    }
};

TEST(RayShading, BounceRaysOnlyBelowGILevelAndOnEveryEighthSample) {
    {
        TBounceWorld w(0);
        const _RAY_RESULT_F64 r = ShadeRay(w.Context, kAbove, kDown);
        EXPECT_EQ(w.Roof->RenderCalls, 0) << "GILevel 0 traces no bounce ray";
        EXPECT_EQ(w.Roof->DiffuseCalls, 17) << "every blocked top-level sample asks the blocker";
        EXPECT_EQ(w.Floor->Last.BounceLight.x, 0.0);
        EXPECT_EQ(w.Floor->Last.BounceLight.y, 0.0);
        EXPECT_EQ(w.Floor->Last.BounceLight.z, 0.0);
        EXPECT_NEAR(r.Color.x, 0.5 * 0.5, 1e-6); // half the blocker's colour
    }
    {
        TBounceWorld w(1);
        ShadeRay(w.Context, kAbove, kDown);
        EXPECT_EQ(w.Roof->RenderCalls, 3) << "samples 0, 8 and 16 bounce";
    }
    {
        // Below the top level only samples 0, 8 and 16 look at the blocker,
        // and nothing bounces at depth 1 with GILevel 1.
        TBounceWorld w(1);
        const _RAY_RESULT_F64 r = ShadeRay(w.Context, kAbove, kDown, 1);
        EXPECT_EQ(w.Roof->DiffuseCalls, 3);
        EXPECT_EQ(w.Roof->RenderCalls, 0);
        EXPECT_NEAR(r.Color.x, 0.5 * 0.5 * 3 / 17, 1e-6);
    }
}

TEST(RayShading, FreeBounceSamplesAddTheSkyColour) {
    TShadeWorld world;
    auto floor = MakeMatte(1, 1, 1);
    world.AddMesh(MakeSquare(0, 0, 100, 0, true), floor.get());
    world.AddLight(0, {0.5f, 0.25f, 1.0f, 2.0f}, {{{0, 0, 1}, {1, 0, 1}}});
    world.Settings.GILevel = 1;
    const _RENDER_CONTEXT* ctx = world.Build();
    // Sky: e (r, g, b) mean cosine; bounce: (r, g, b) from sample 0 alone.
    const double mean = (1 + kInvSqrt2) / 2;
    const _RAY_RESULT_F64 r = ShadeRay(ctx, kAbove, kDown);
    ExpectColor(r.Color, 2 * 0.5 * mean + 0.5, 2 * 0.25 * mean + 0.25, 2 * 1.0 * mean + 1.0, 1,
                1e-9);
}

TEST(RayShading, ReflectionRaysFollowTheSkyDirectionsWhenRequested) {
    for (uint32_t level : {0u, 1u}) {
        TShadeWorld world;
        TProbeMaterial probe(MakeMaterial([](_MATERIAL_STRUCT& s) {
                                 s.DiffuseColor = {0, 0, 0, 1};
                                 s.SpecularEnable = 0;
                                 s.ReflectionEnable = 1;
                             }),
                             true);
        world.AddMesh(MakeSquare(0, 0, 100, 0, true), &probe);
        // Up, 45 degrees, and below the surface (not traced).
        world.AddLight(0, {1, 1, 1, 1}, {{{0, 0, 1}, {1, 0, 1}, {0, 0, -1}}});
        world.Settings.EnvironmentColor = {0.5f, 1.0f, 0.25f, 2.0f};
        world.Settings.ReflectionLevel = level;
        const _RENDER_CONTEXT* ctx = world.Build();
        const _RAY_RESULT_F64 r = ShadeRay(ctx, kAbove, kDown);
        // Each reflection ray misses and brings the environment colour,
        // weighted by the curve at R . d over S + 1 = 4.
        const double w = level == 0 ? 0.0
                                    : (probe.CalcReflection_f64(1.0, nullptr) +
                                       probe.CalcReflection_f64(kInvSqrt2, nullptr)) /
                                          4;
        ExpectColor(r.Color, 1.0 * w, 2.0 * w, 0.5 * w, 1, 1e-6);
        EXPECT_EQ(probe.RenderCalls, 1); // the misses reach no material
    }
}

TEST(RayShading, LoneRaysStepTheLightsPatternCounters) {
    ZK_iRand_Initialize();
    const uint32_t h1 = ZK_iRand16_1i_u16(0), h2 = ZK_iRand16_1i_u16(uint16_t(h1));
    struct TCase {
        const char* What;
        bool Reflect;
        _ZK_VEC3D_F64 Dir;
        uint32_t Expected;
    };
    const TCase cases[] = {{"miss", false, {0, 0, 1}, 0},
                           {"hit", false, kDown, h1},
                           {"hit with reflection", true, kDown, h2}};
    for (const TCase& c : cases) {
        TShadeWorld world;
        auto probe = MakeProbe(1, 1, 1, c.Reflect);
        world.AddMesh(MakeSquare(0, 0, 100, 0, true), probe.get());
        // Two patterns: directions below the surface, so the reflection rays
        // are not traced.
        const HZK_LIGHT sky = world.AddLight(0, {1, 1, 1, 1}, {{{0, 0, -1}}, {{0, 0, -1}}});
        world.Settings.ReflectionLevel = 1;
        const _RENDER_CONTEXT* ctx = world.Build();
        ShadeRay(ctx, kAbove, c.Dir);
        EXPECT_EQ(ZK_Light_GetRandomPatternIndex(sky), c.Expected) << c.What;
    }
}

TEST(RayShading, NullArgumentsAreRefused) {
    TShadeWorld world;
    auto floor = MakeMatte(1, 1, 1);
    world.AddMesh(MakeSquare(0, 0, 100, 0, true), floor.get());
    const _RENDER_CONTEXT* ctx = world.Build();
    const _ZK_RAY3D_F64 ray = {kAbove, kDown};
    _RAY_RESULT_F64 r;
    EXPECT_EQ(Render_Camera_Ray3D_f64(nullptr, ctx, &ray, 0), -1);
    EXPECT_EQ(Render_Camera_Ray3D_f64(&r, nullptr, &ray, 0), -1);
    EXPECT_EQ(Render_Camera_Ray3D_f64(&r, ctx, nullptr, 0), -1);
}

// ---- Blocks ----

// A camera that records where it was asked for rays and sends them all
// straight down onto the floor below the image position.
class TRecordingCamera final : public _I_CAMERA {
public:
    struct TCall {
        double x, y, w, h;
    };
    _ZK_RAY3D_F32* ViewXY_To_WorldRay3D_f32(_ZK_RAY3D_F32* ray, float, float, float,
                                            float) const override {
        return ray;
    }
    _ZK_RAY3D_F64* ViewXY_To_WorldRay3D_f64(_ZK_RAY3D_F64* ray, double x, double y, double w,
                                            double h) const override {
        Calls.push_back({x, y, w, h});
        *ray = {{x, -y, 5}, {0, 0, -2}}; // not unit length: the shading normalises
        return ray;
    }
    mutable std::vector<TCall> Calls;
};

// A floor lit by a sky light of several patterns, seen through the
// recording camera, rendered into a 6 x 5 target.
struct TBlockWorld {
    TShadeWorld World;
    std::unique_ptr<TMaterial> Floor = MakeMatte(0.9f, 0.6f, 0.3f);
    TRecordingCamera Camera;
    std::unique_ptr<TRenderTarget> Target;
    render_test::TFunctionRenderer Renderer{6, 5, [](uint32_t, uint32_t) {
                                                return _ZK_VEC4D_F32{0, 0, 0, 0};
                                            }};
    render_test::TRecordingManager Manager;
    _RENDER_CONTEXT* Context;

    explicit TBlockWorld(uint32_t superSampling) {
        World.AddMesh(MakeSquare(0, 0, 100, 0, true), Floor.get());
        std::vector<std::vector<_ZK_VEC3D_F64>> patterns;
        for (int p = 0; p < 8; ++p) patterns.push_back({{0.1 * p, 0, 1}, {0, 0.3, 1}});
        World.AddLight(0, {1, 1, 1, 1}, patterns);
        World.Scene.Camera = &Camera;
        Context = World.Build();
        Target = std::make_unique<TRenderTarget>(6, 5, superSampling);
    }
    _ZK_MSAMPLE Sample(int32_t gx, int32_t gy, uint32_t s) {
        _ZK_MSAMPLER_LOCK lock;
        EXPECT_EQ(ZK_MSampler_LockSampler(Target->GetRenderBuffer(), &lock, gx, gy), 0);
        _ZK_MSAMPLE out = lock.Samples[s];
        out.x += static_cast<float>(gx);
        out.y += static_cast<float>(gy);
        ZK_MSampler_UnlockSampler(Target->GetRenderBuffer(), gx, gy);
        return out;
    }
    int32_t Shade(const _ZK_LRECT& block) {
        return Render_Camera_Rect_f64(&Renderer, Context, &Manager, Target.get(), &World.Settings,
                                      &block);
    }
};

TEST(BlockShading, RaysGoThroughTheStoredSamplePositions) {
    for (uint32_t n : {1u, 2u, 3u}) {
        TBlockWorld w(n);
        ASSERT_EQ(w.Shade({4, 5, 6, 6}), 0); // grid cells (4, 5) and (5, 5): pixels (0, 1), (1, 1)
        ASSERT_EQ(w.Camera.Calls.size(), 2 * n * n);
        size_t i = 0;
        for (int32_t ix = 0; ix < 2; ++ix) {
            for (uint32_t s = 0; s < n * n; ++s, ++i) {
                // Where the sample is stored (and filtered), less the border.
                const _ZK_MSAMPLE stored = w.Sample(4 + ix, 5, s);
                EXPECT_EQ(w.Camera.Calls[i].x, static_cast<double>(stored.x) - 4.0) << n;
                EXPECT_EQ(w.Camera.Calls[i].y, static_cast<double>(stored.y) - 4.0) << n;
                EXPECT_EQ(w.Camera.Calls[i].w, 6.0);
                EXPECT_EQ(w.Camera.Calls[i].h, 5.0);
                EXPECT_GT(stored.Color.x, 0.0f);
                EXPECT_EQ(stored.Color.w, 1.0f);
            }
        }
        // Pixel centres for one sample, quarter points for two.
        if (n <= 2) {
            const double first = n == 1 ? 0.5 : 0.25;
            EXPECT_EQ(w.Camera.Calls[0].x, first);
            EXPECT_EQ(w.Camera.Calls[0].y, 1.0 + first);
        }
    }
}

TEST(BlockShading, MarksAndDrawsOnlyTheVisiblePart) {
    TBlockWorld w(1);
    // Grid 14 x 13; block (2, 2) - (8, 20) covers border cells on the left
    // and below the image.
    EXPECT_EQ(w.Shade({2, 2, 8, 20}), 0);
    ASSERT_EQ(w.Manager.Before.size(), 1u);
    ASSERT_EQ(w.Manager.After.size(), 1u);
    EXPECT_TRUE(render_test::SameRect(w.Manager.Before[0], {0, 0, 4, 5}));
    EXPECT_TRUE(render_test::SameRect(w.Manager.After[0], {0, 0, 4, 5}));
    // A block of border cells only is shaded, but not drawn.
    TBlockWorld b(1);
    EXPECT_EQ(b.Shade({0, 0, 4, 13}), 0);
    EXPECT_TRUE(b.Manager.Before.empty());
    EXPECT_TRUE(b.Manager.After.empty());
    EXPECT_GT(b.Sample(1, 1, 0).Color.w, 0.0f);
}

TEST(BlockShading, StopsWhenTheManagerSaysSo) {
    {
        TBlockWorld w(1);
        w.Manager.Going = 0;
        EXPECT_EQ(w.Shade({4, 4, 10, 9}), -2);
        EXPECT_TRUE(w.Manager.Before.empty());
        EXPECT_TRUE(w.Camera.Calls.empty());
    }
    {
        // Stop after the block check and three cell checks: three cells are
        // shaded, the rest skipped; the block is still drawn, and reported as
        // cut short (so a cancelled render is not taken for a complete one).
        TBlockWorld w(1);
        w.Manager.StopAfter = 4;
        EXPECT_EQ(w.Shade({4, 4, 10, 9}), -2);
        EXPECT_EQ(w.Camera.Calls.size(), 3u);
        EXPECT_EQ(w.Sample(6, 4, 0).Color.w, 1.0f);
        EXPECT_EQ(w.Sample(7, 4, 0).Color.w, 0.0f);
        EXPECT_EQ(w.Manager.After.size(), 1u);
    }
}

TEST(BlockShading, ACellThatCannotBeLockedFailsTheBlockButNotTheOthers) {
    TBlockWorld w(1);
    // Cell (5, 4) is held elsewhere, as when its working copy cannot be
    // allocated: the block reports it, after shading every other cell.
    _ZK_MSAMPLER_LOCK held;
    ASSERT_EQ(ZK_MSampler_LockSampler(w.Target->GetRenderBuffer(), &held, 5, 4), 0);
    EXPECT_EQ(w.Shade({4, 4, 7, 6}), -1);
    EXPECT_EQ(w.Camera.Calls.size(), 5u);
    ASSERT_EQ(ZK_MSampler_UnlockSampler(w.Target->GetRenderBuffer(), 5, 4), 0);
    EXPECT_EQ(w.Sample(5, 4, 0).Color.w, 0.0f);
    EXPECT_EQ(w.Sample(6, 5, 0).Color.w, 1.0f);
    EXPECT_EQ(w.Manager.After.size(), 1u); // still drawn
}

TEST(BlockShading, SamplesDoNotDependOnTheOrderOrCutOfBlocks) {
    // The 14 x 13 grid shaded as one block, and cut into blocks in other
    // ways and orders, gives the same samples: every cell starts its own
    // pattern choice. (A farm tile shades a few rows of its neighbours'
    // blocks for the filter; those rows must come out as in the whole
    // render.)
    const std::vector<std::vector<_ZK_LRECT>> cuts = {
        {{0, 0, 14, 13}},
        {{0, 0, 7, 13}, {7, 0, 14, 13}},
        {{7, 0, 14, 13}, {0, 0, 7, 13}},
        {{0, 5, 14, 13}, {0, 0, 14, 5}},
        {{0, 12, 14, 13}, {0, 0, 14, 1}, {0, 1, 3, 12}, {3, 1, 14, 12}},
    };
    TBlockWorld whole(2);
    for (const _ZK_LRECT& b : cuts[0]) whole.Shade(b);
    for (size_t c = 1; c < cuts.size(); ++c) {
        TBlockWorld cut(2);
        for (const _ZK_LRECT& b : cuts[c]) cut.Shade(b);
        for (int32_t gy = 0; gy < 13; ++gy) {
            for (int32_t gx = 0; gx < 14; ++gx) {
                for (uint32_t s = 0; s < 4; ++s) {
                    const _ZK_MSAMPLE a = whole.Sample(gx, gy, s), b = cut.Sample(gx, gy, s);
                    ASSERT_EQ(a.Color.x, b.Color.x)
                        << "cut " << c << " cell " << gx << "," << gy << " sample " << s;
                    ASSERT_EQ(a.Color.y, b.Color.y)
                        << "cut " << c << " cell " << gx << "," << gy << " sample " << s;
                }
            }
        }
    }
    // And the light's own counter is left alone by block shading.
    EXPECT_EQ(ZK_Light_GetRandomPatternIndex(whole.World.Scene.Lights[0].Light), 0u);
}

TEST(BlockShading, NullArgumentsAreRefused) {
    TBlockWorld w(1);
    const _ZK_LRECT block = {0, 0, 1, 1};
    EXPECT_EQ(
        Render_Camera_Rect_f64(&w.Renderer, nullptr, &w.Manager, w.Target.get(), nullptr, &block),
        -1);
    EXPECT_EQ(
        Render_Camera_Rect_f64(&w.Renderer, w.Context, nullptr, w.Target.get(), nullptr, &block),
        -1);
    EXPECT_EQ(Render_Camera_Rect_f64(&w.Renderer, w.Context, &w.Manager, nullptr, nullptr, &block),
              -1);
    EXPECT_EQ(Render_Camera_Rect_f64(&w.Renderer, w.Context, &w.Manager, w.Target.get(), nullptr,
                                     nullptr),
              -1);
}

TEST(BlockShading, EveryCellPicksFromAllPatternsOfEveryLight) {
    ZK_iRand_Initialize();
    const uint32_t cycle = torvane::render::PatternCycleLength();
    EXPECT_EQ(cycle, 8972u);
    // Light counters: the start-up state, and states on two of the step's
    // short cycles (a fixed point and another short one), found by search.
    std::vector<uint32_t> counters = {0};
    for (uint32_t length : {1u, 4u}) {
        for (uint32_t x = 0; x < 65536 && counters.size() < 1 + length; ++x) {
            uint32_t y = x;
            for (uint32_t k = 0; k < length; ++k) y = ZK_iRand16_1i_u16(static_cast<uint16_t>(y));
            if (y == x && (length == 1 || ZK_iRand16_1i_u16(static_cast<uint16_t>(x)) != x)) {
                counters.push_back(x);
                break;
            }
        }
    }
    ASSERT_EQ(counters.size(), 3u);
    // Cells all over the largest grid (2008 x 2008 cells), lights 0-7, the
    // sky light's 512 patterns (and so a light plane's 64). Counters off the
    // long cycle: the first rows are enough.
    for (uint32_t counter : counters) {
        for (uint32_t light = 0; light < 8; ++light) {
            for (int32_t row = 0; row < (counter == 0 ? 2008 : 64); row += 61) {
                for (int32_t column = 0; column < 2008; column += 61) {
                    uint32_t picker =
                        torvane::render::CellPatternPicker(counter, light, column, row);
                    std::vector<bool> seen(512);
                    uint32_t distinct = 0;
                    for (uint32_t step = 0; step < cycle && distinct < 512; ++step) {
                        const uint32_t p = ____ZK_UpdateRandCounter(&picker, 512);
                        if (!seen[p]) {
                            seen[p] = true;
                            ++distinct;
                        }
                    }
                    ASSERT_EQ(distinct, 512u) << "counter " << counter << ", light " << light
                                              << ", cell (" << column << ", " << row << ")";
                }
            }
        }
    }
}

// Image x = 10.2 and y = 5.2 seen through the top camera of a 32 x 16
// image: world x = (x / 32 * 2 - 1) * 1.25, world y = (1 - y / 16 * 2) * 1.25.
constexpr double kEdgeX = (10.2 / 32.0 * 2.0 - 1.0) * 1.25;
constexpr double kEdgeY = (1.0 - 5.2 / 16.0 * 2.0) * 1.25;

TEST(BlockShading, EdgesLandWhereTheCameraPutsThemAtEverySampleCount) {
    // A floor covering image x >= 10.2 and y >= 5.2 (the camera's own
    // mapping), unlit: covered pixels have alpha 1, the rest 0. The edge
    // pixel column 10 is 80 % covered, row 5 too, at every sample count.
    for (uint32_t n : {1u, 2u, 4u}) {
        SCOPED_TRACE(testing::Message() << n << " x " << n << " samples");
        TShadeWorld world;
        const std::unique_ptr<TMaterial> floor = MakeMatte(1, 1, 1);
        world.AddMesh(MakeSquare(static_cast<float>(kEdgeX + 10.0),
                                 static_cast<float>(kEdgeY - 10.0), 10.0f, 0.0f, true),
                      floor.get());
        render_test::TTopCamera camera;
        world.Scene.Camera = &camera;
        world.Settings = render_test::Settings(32, 16, n);
        _RENDER_CONTEXT* context = world.Build();
        TRenderer_01 renderer(&world.Settings);
        render_test::TRecordingManager manager;
        ASSERT_EQ(shading_test::ShadeAllBlocks(renderer, context, &manager), 0);
        // The first column (along row 10) and the first row (along column 20)
        // that are mostly covered.
        const auto alpha = [&](uint32_t x, uint32_t y) {
            _ZK_VEC4D_F32 c;
            EXPECT_NE(renderer.GetPixelF(&c, x, y), nullptr);
            return c.w;
        };
        uint32_t column = 0, row = 0;
        while (column < 32 && alpha(column, 10) < 0.5f) ++column;
        while (row < 16 && alpha(20, row) < 0.5f) ++row;
        EXPECT_EQ(column, 10u);
        EXPECT_EQ(row, 5u);
        EXPECT_EQ(alpha(9, 10), 0.0f);
        EXPECT_NEAR(alpha(11, 10), 1.0f, 1e-6f);
    }
}

} // namespace

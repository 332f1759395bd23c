// The ray shading on the renderer's worker threads: the image must not
// depend on how many workers shade it, and the workers share the render
// world only by reading it.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_shading.h"
#include "render/renderer.h"
#include "render/renderer_internal.h"
#include "testing/headless_platform.h"
#include "testing/render_fakes.h"
#include "testing/shading_world.h"

using shading_test::MakeMatte;
using shading_test::MakeSquare;
using shading_test::TShadeWorld;

namespace {

// A camera looking straight down on the floor, one world unit per pixel.
class TTopCamera final : public _I_CAMERA {
public:
    _ZK_RAY3D_F32* ViewXY_To_WorldRay3D_f32(_ZK_RAY3D_F32* ray, float, float, float,
                                            float) const override {
        return ray;
    }
    _ZK_RAY3D_F64* ViewXY_To_WorldRay3D_f64(_ZK_RAY3D_F64* ray, double x, double y, double w,
                                            double h) const override {
        *ray = {{x - w / 2, h / 2 - y, 50}, {0, 0, -1}};
        return ray;
    }
};

std::vector<_ZK_VEC4D_F32> Image(const TRenderer_01& renderer) {
    std::vector<_ZK_VEC4D_F32> out(renderer.GetWidth() * renderer.GetHeight());
    for (uint32_t y = 0; y < renderer.GetHeight(); ++y) {
        for (uint32_t x = 0; x < renderer.GetWidth(); ++x) {
            renderer.GetPixelF(&out[y * renderer.GetWidth() + x], x, y);
        }
    }
    return out;
}

TEST(ShadingThreads, OneAndManyWorkersGiveTheSameImage) {
    // A floor with a smaller square hovering over it, a sky light of many
    // patterns with bounce rays, and an area light of several patterns: the
    // pattern choice shows in every pixel.
    TShadeWorld world;
    auto floor = MakeMatte(0.8f, 0.7f, 0.6f);
    auto roof = MakeMatte(0.3f, 0.6f, 0.9f);
    world.AddMesh(MakeSquare(0, 0, 200, 0, true), floor.get());
    world.AddMesh(MakeSquare(20, 10, 30, 15, false), roof.get());
    std::vector<std::vector<_ZK_VEC3D_F64>> sky, area;
    for (int p = 0; p < 16; ++p) {
        sky.push_back({{0.05 * p, 0.1, 1},
                       {0.3, -0.02 * p, 1},
                       {-0.5, 0.4, 0.2},
                       {0, 0, -1},
                       {0.1, 0.7, 0.5},
                       {0.6, 0.1, 0.3},
                       {-0.2, -0.6, 0.4},
                       {0, 0.2, 1},
                       {0.02 * p, 0, 1}});
        area.push_back({{-30.0 + p, 40, 60}, {30, 40.0 - p, 60}});
    }
    world.AddLight(0, {1, 1, 1, 2}, sky);
    world.AddLight(1, {1, 0.9f, 0.8f, 1}, area);
    world.Settings.Width = 150;
    world.Settings.Height = 90;
    world.Settings.SuperSampling = 2;
    world.Settings.GILevel = 1;
    TTopCamera camera;
    world.Scene.Camera = &camera;
    _RENDER_CONTEXT* context = world.Build();

    std::vector<_ZK_VEC4D_F32> images[2];
    const uint32_t workers[2] = {1, 6};
    for (int i = 0; i < 2; ++i) {
        render_test::TProcessorCountScope scope(workers[i]);
        TRenderer_01 renderer(&world.Settings);
        ASSERT_TRUE(renderer.IsComplete());
        render_test::TRecordingManager manager;
        ASSERT_EQ(renderer.ShadeBlocks(context, &manager, Render_Camera_Rect_f64), 0);
        images[i] = Image(renderer);
    }
    for (size_t i = 0; i < images[0].size(); ++i) {
        const _ZK_VEC4D_F32 &a = images[0][i], &b = images[1][i];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w)
            << "pixel " << i % 150 << "," << i / 150;
    }
    // The picture is not flat: the hovering square shades the floor.
    EXPECT_NE(images[0][45 * 150 + 95].x, images[0][5 * 150 + 5].x);
}

} // namespace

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

// A floor with a smaller square hovering over it, a sky light of many
// patterns with bounce rays, and an area light of several patterns: the
// pattern choice shows in every pixel.
struct TFloorWorld {
    TShadeWorld World;
    std::unique_ptr<TMaterial> Floor = MakeMatte(0.8f, 0.7f, 0.6f);
    std::unique_ptr<TMaterial> Roof = MakeMatte(0.3f, 0.6f, 0.9f);
    TTopCamera Camera;
    _RENDER_CONTEXT* Context;

    TFloorWorld(uint32_t width, uint32_t height) {
        World.AddMesh(MakeSquare(0, 0, 200, 0, true), Floor.get());
        World.AddMesh(MakeSquare(20, 10, 30, 15, false), Roof.get());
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
        World.AddLight(0, {1, 1, 1, 2}, sky);
        World.AddLight(1, {1, 0.9f, 0.8f, 1}, area);
        World.Settings.Width = width;
        World.Settings.Height = height;
        World.Settings.SuperSampling = 2;
        World.Settings.GILevel = 1;
        World.Scene.Camera = &Camera;
        Context = World.Build();
    }

    // The image of a render on `workers` threads, of rows only when given.
    std::vector<_ZK_VEC4D_F32> Render(uint32_t workers, torvane::render::TRenderRows rows = {}) {
        render_test::TProcessorCountScope scope(workers);
        TRenderer_01 renderer(&World.Settings, rows);
        EXPECT_TRUE(renderer.IsComplete());
        render_test::TRecordingManager manager;
        EXPECT_EQ(renderer.ShadeBlocks(Context, &manager, Render_Camera_Rect_f64), 0);
        return render_test::RendererImage(renderer);
    }
};

bool Same(const _ZK_VEC4D_F32& a, const _ZK_VEC4D_F32& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

TEST(ShadingThreads, OneAndManyWorkersGiveTheSameImage) {
    TFloorWorld w(150, 90);
    const std::vector<_ZK_VEC4D_F32> single = w.Render(1), many = w.Render(6);
    for (size_t i = 0; i < single.size(); ++i)
        ASSERT_TRUE(Same(single[i], many[i])) << "pixel " << i % 150 << "," << i / 150;
    // The picture is not flat: the hovering square shades the floor.
    EXPECT_NE(single[45 * 150 + 95].x, single[5 * 150 + 5].x);
}

TEST(ShadingThreads, TilesGiveTheWholeRendersPixels) {
    // Three tiles of block rows; their edge rows filter samples of the
    // neighbouring tiles' blocks, up to 4 cells away with the widest filter.
    for (float radius : {0.5f, 2.5f, 4.0f}) {
        TFloorWorld w(120, 130);
        w.World.Settings.FilterRadius = radius;
        const std::vector<_ZK_VEC4D_F32> whole = w.Render(4);
        for (uint32_t t = 0; t < 3; ++t) {
            torvane::render::TRenderRows rows;
            ASSERT_TRUE(torvane::render::TileRows(130, t, 3, &rows));
            const std::vector<_ZK_VEC4D_F32> tile = w.Render(4, rows);
            for (size_t i = rows.Top * 120; i < rows.Bottom * 120; ++i)
                ASSERT_TRUE(Same(whole[i], tile[i])) << "radius " << radius << " tile " << t
                                                     << " pixel " << i % 120 << "," << i / 120;
        }
    }
}

} // namespace

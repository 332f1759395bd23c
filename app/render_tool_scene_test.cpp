#include "app/render_tool_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "render/zk_mesh.h"
#include "scene/scene3d.h"

namespace {

namespace fs = std::filesystem;

struct TBounds {
    _ZK_VEC3D_F32 Lo{INFINITY, INFINITY, INFINITY}, Hi{-INFINITY, -INFINITY, -INFINITY};
};

// The world-space bounds of the scene's geometry as a render sees it.
TBounds WorldBounds(const TScene3D& scene) {
    TBounds b;
    for (uint32_t i = 0; i < scene.GetNumObject3Ds(); ++i) {
        HZK_MESH__* mesh = scene.GetObject3Ds(i)->CreateRenderMesh(nullptr);
        _ZK_MESH_RAW_F32 raw;
        if (Get_PosMeshRaw_From_ZKMesh(&raw, mesh) != nullptr) {
            for (uint32_t v = 0; v < raw.NumVerts; ++v) {
                const _ZK_VEC3D_F32& p = raw.Positions[v];
                b.Lo = {std::fmin(b.Lo.x, p.x), std::fmin(b.Lo.y, p.y), std::fmin(b.Lo.z, p.z)};
                b.Hi = {std::fmax(b.Hi.x, p.x), std::fmax(b.Hi.y, p.y), std::fmax(b.Hi.z, p.z)};
            }
        }
        if (mesh != nullptr) ZK_Mesh_Release(mesh);
    }
    return b;
}

TEST(RenderToolScene, UpYStandsAYUpModelOnTheGround) {
    // A y-up post: 1 wide (x), 3 tall (y), 0.5 deep (z), its foot at y = 0.
    const fs::path obj =
        fs::temp_directory_path() / ("torvane_post_" + std::to_string(getpid()) + ".obj");
    std::ofstream(obj) << "v 0 0 0\nv 1 0 0\nv 1 3 0\nv 0 3 0.5\nf 1 2 3\nf 1 3 4\n";
    const struct {
        bool yUp;
        TBounds expected;
    } cases[] = {
        {false, {{0, 0, 0}, {1, 3, 0.5f}}}, // as the file has it: lying on the ground
        {true, {{0, -0.5f, 0}, {1, 0, 3}}}, // turned: +y up, the file's +z towards -y
    };
    for (const auto& c : cases) {
        TScene3D scene;
        ASSERT_EQ(RenderTool_AddObjFiles(scene, {obj.string()}, c.yUp), "");
        const TBounds b = WorldBounds(scene);
        const float lo[3] = {b.Lo.x, b.Lo.y, b.Lo.z}, hi[3] = {b.Hi.x, b.Hi.y, b.Hi.z};
        const float elo[3] = {c.expected.Lo.x, c.expected.Lo.y, c.expected.Lo.z};
        const float ehi[3] = {c.expected.Hi.x, c.expected.Hi.y, c.expected.Hi.z};
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(lo[a], elo[a], 1e-5f) << "yUp " << c.yUp << " axis " << a;
            EXPECT_NEAR(hi[a], ehi[a], 1e-5f) << "yUp " << c.yUp << " axis " << a;
        }
    }
    fs::remove(obj);
}

} // namespace

// A small document for render tests: a textured plane seen from straight
// above, under a sky light, behind the _I_SCENE3D interface (so a render
// takes its render scene at once and frees it itself). It counts its render
// scenes, can hold the render thread while one is released, and edits its
// material the way the material editor does.
#ifndef TORVANE_TESTING_RENDER_SCENE_H
#define TORVANE_TESTING_RENDER_SCENE_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/zk_bitmap.h"
#include "foundation/zk_core.h"
#include "render/material.h"
#include "render/render_interfaces.h"
#include "render/render_scene.h"
#include "render/render_snapshot.h"
#include "render/zk_light.h"
#include "render/zk_mesh.h"

namespace render_test {

// Counts the render scenes of a test scene and can hold their release.
struct TReleaseGate {
    std::atomic<int32_t> Created{0};
    std::atomic<int32_t> Released{0};
    std::mutex Mutex;
    std::condition_variable Signal;
    bool Holding = false;

    void Hold(bool hold) {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Holding = hold;
        }
        Signal.notify_all();
    }
    void Pass() {
        std::unique_lock<std::mutex> lock(Mutex);
        Signal.wait(lock, [&] { return !Holding; });
    }
};

// Parallel rays straight down onto the square [-1.25, 1.25]^2 (image x to
// +x, image y to -y), starting at z = 10. Its destruction is the end of a
// render scene's release: it waits at the gate, then counts.
class TTopCamera final : public _I_CAMERA {
public:
    explicit TTopCamera(std::shared_ptr<TReleaseGate> gate = nullptr) : Gate(std::move(gate)) {}
    ~TTopCamera() override {
        if (!Gate) return;
        Gate->Pass();
        Gate->Released.fetch_add(1);
    }
    _ZK_RAY3D_F32* ViewXY_To_WorldRay3D_f32(_ZK_RAY3D_F32* ray, float x, float y, float w,
                                            float h) const override {
        *ray = {{(x / w * 2.0f - 1.0f) * 1.25f, (1.0f - y / h * 2.0f) * 1.25f, 10.0f},
                {0.0f, 0.0f, -1.0f}};
        return ray;
    }
    _ZK_RAY3D_F64* ViewXY_To_WorldRay3D_f64(_ZK_RAY3D_F64* ray, double x, double y, double w,
                                            double h) const override {
        *ray = {{(x / w * 2.0 - 1.0) * 1.25, (1.0 - y / h * 2.0) * 1.25, 10.0}, {0.0, 0.0, -1.0}};
        return ray;
    }

private:
    std::shared_ptr<TReleaseGate> Gate;
};

class TTestScene final : public _I_SCENE3D {
public:
    // skyPoints 0: no light (the plane renders black).
    explicit TTestScene(uint32_t planeSegments = 4, uint32_t skyPoints = 8)
        : Segments(planeSegments), SkyPoints(skyPoints) {
        EditMaterial(0.5f);
    }
    ~TTestScene() {
        _MATERIAL_STRUCT m;
        Material.GetMaterialStruct(&m);
        if (m.DiffuseMap != nullptr) ZK_Bitmap_Release(m.DiffuseMap);
    }
    TTestScene(const TTestScene&) = delete;
    TTestScene& operator=(const TTestScene&) = delete;

    int32_t CreateRenderScene(_RENDER_SCENE* rs) override {
        *rs = _RENDER_SCENE{};
        rs->Meshes = static_cast<_RENDER_SCENE_MESH*>(ZK_CAlloc(1, sizeof(_RENDER_SCENE_MESH)));
        rs->Meshes[0].Material = &Material;
        ZK_Mesh_CreatePlane(&rs->Meshes[0].Mesh, 0.0f, 0.0f, 2.0f, 2.0f, Segments, Segments, 0, 1);
        rs->NumMeshes = 1;
        rs->Camera = new TTopCamera(Gate);
        rs->Lights = static_cast<_RENDER_SCENE_LIGHT*>(ZK_CAlloc(2, sizeof(_RENDER_SCENE_LIGHT)));
        if (SkyPoints != 0 &&
            ZK_Light_CreateSkyLight(&rs->Lights[0].Light, 16, SkyPoints, 20) == 0) {
            const _ZK_VEC4D_F32 sky = {1.0f, 1.0f, 1.0f, 1.0f};
            ZK_Light_SetColor(rs->Lights[0].Light, &sky);
            rs->Lights[0].FromObject = 0;
            rs->NumLights = 1;
        }
        rs->EnvironmentColor = {0.0f, 0.0f, 0.0f, 1.0f};
        Gate->Created.fetch_add(1);
        return 0;
    }

    int32_t ReleaseRenderScene(_RENDER_SCENE* rs) override {
        torvane::render::ReleaseRenderSceneRecord(rs);
        return 0;
    }

    // While held, releasing a render scene of this scene waits (in its
    // camera's destructor): the render thread stays in its ending state until
    // Hold(false). Works also after the scene is gone.
    void Hold(bool hold) { Gate->Hold(hold); }
    // Render scenes built and released so far.
    int32_t Created() const { return Gate->Created.load(); }
    int32_t Released() const { return Gate->Released.load(); }
    // The counters and the hold, which outlive the scene.
    std::shared_ptr<TReleaseGate> ReleaseGate() const { return Gate; }

    // Gives the material a new grey 4 x 4 diffuse map (alpha 1, weight 0:
    // map only) and releases the old one, as the material editor does.
    void EditMaterial(float grey) {
        _MATERIAL_STRUCT m;
        Material.GetMaterialStruct(&m);
        HZK_BITMAP__* old = m.DiffuseMap;
        const _ZK_BITMAP_STRUCT desc = {4, 4, ZK_PIXFMT_RGBA_F32};
        HZK_BITMAP__* map = nullptr;
        if (ZK_Bitmap_Create(&map, &desc) == 0) {
            const _ZK_VEC4D_F32 row[4] = {{grey, grey, grey, 1.0f},
                                          {grey, grey, grey, 1.0f},
                                          {grey, grey, grey, 1.0f},
                                          {grey, grey, grey, 1.0f}};
            for (uint32_t y = 0; y < 4; ++y) ZK_Bitmap_SetPixelsData(map, row, y, 0, 4);
        }
        m.DiffuseMap = map;
        m.DiffuseColor = {grey, grey, grey, 0.0f};
        Material.SetMaterialStruct(&m);
        if (old != nullptr) ZK_Bitmap_Release(old);
    }

    TMaterial Material;

private:
    uint32_t Segments;
    uint32_t SkyPoints;
    std::shared_ptr<TReleaseGate> Gate = std::make_shared<TReleaseGate>();
};

} // namespace render_test

#endif

// Test helpers of the ray shading: a small render world (meshes with
// materials, lights, settings, and the collision space and render context
// over them) to shade rays in.
#ifndef TORVANE_RENDER_SHADING_WORLD_TESTUTIL_H
#define TORVANE_RENDER_SHADING_WORLD_TESTUTIL_H

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "render/material.h"
#include "render/render_interfaces.h"
#include "render/render_scene.h"
#include "render/render_settings.h"
#include "render/shading_testutil.h"
#include "render/zk_cspace.h"
#include "render/zk_light.h"
#include "render/zk_mesh.h"

namespace shading_test {

// An axis-aligned square of side 2 * half on the plane z, centred on
// (cx, cy), as two triangles facing +z (up) or -z.
inline TMeshHolder MakeSquare(float cx, float cy, float half, float z, bool up) {
    const _ZK_VEC3D_F32 a = {cx - half, cy - half, z}, b = {cx + half, cy - half, z},
                        c = {cx + half, cy + half, z}, d = {cx - half, cy + half, z};
    const _ZK_VEC3D_F32 n = {0, 0, up ? 1.0f : -1.0f};
    if (up) return MakeTriangles({a, b, c, a, c, d}, {n, n, n, n, n, n});
    return MakeTriangles({a, c, b, a, d, c}, {n, n, n, n, n, n});
}

// A material whose default parameters edit(_MATERIAL_STRUCT&) changed.
template <class F>
std::unique_ptr<TMaterial> MakeMaterial(F edit) {
    auto m = std::make_unique<TMaterial>();
    _MATERIAL_STRUCT s;
    m->GetMaterialStruct(&s);
    edit(s);
    m->SetMaterialStruct(&s);
    return m;
}

// A material of the given diffuse colour without highlights: a hit's colour
// is then its gathered diffuse light times that colour.
inline std::unique_ptr<TMaterial> MakeMatte(float r, float g, float b) {
    return MakeMaterial([&](_MATERIAL_STRUCT& s) {
        s.DiffuseColor = {r, g, b, 1.0f};
        s.SpecularEnable = 0;
    });
}

// Meshes with materials, lights and settings, and the collision space and
// render context over them once Build() has run. Owns all but the
// materials.
class TShadeWorld {
public:
    TShadeWorld() { RenderSettings_SetDefault(&Settings); }
    ~TShadeWorld() {
        if (Built) ZK_CSpace_Release_f64(&Space);
        for (const _RENDER_SCENE_LIGHT& l : Lights) ZK_Light_Release(l.Light);
    }
    TShadeWorld(const TShadeWorld&) = delete;
    TShadeWorld& operator=(const TShadeWorld&) = delete;

    // Adds a mesh with its material (null: none); returns its index.
    uint32_t AddMesh(TMeshHolder mesh, const _I_MATERIAL* material) {
        Entries.push_back({mesh.h, material});
        Meshes.push_back(std::move(mesh));
        return static_cast<uint32_t>(Entries.size() - 1);
    }
    // Adds a light with one pattern per element of patterns (each a list of
    // sample points), of the given type and colour; returns it.
    HZK_LIGHT AddLight(uint32_t type, const _ZK_VEC4D_F32& color,
                       const std::vector<std::vector<_ZK_VEC3D_F64>>& patterns) {
        HZK_LIGHT h = nullptr;
        const uint32_t n = static_cast<uint32_t>(patterns[0].size());
        EXPECT_EQ(ZK_Light_CreateCoustomLight(&h, static_cast<uint32_t>(patterns.size()), n), 0);
        EXPECT_EQ(ZK_Light_SetType(h, type), 0);
        EXPECT_EQ(ZK_Light_SetColor(h, &color), 0);
        for (size_t p = 0; p < patterns.size(); ++p) {
            std::vector<double> points;
            for (const _ZK_VEC3D_F64& v : patterns[p]) {
                points.insert(points.end(), {v.x, v.y, v.z, 0.0, 0.0});
            }
            EXPECT_EQ(ZK_Light_SetPattern(h, points.data(), static_cast<uint32_t>(p)), 0);
        }
        Lights.push_back({h, 1});
        return h;
    }
    // Builds the collision space and the context; call once, after adding.
    _RENDER_CONTEXT* Build() {
        std::vector<_ZK_MESH_RAW_F32> raw(Meshes.size());
        for (size_t i = 0; i < Meshes.size(); ++i) {
            Get_PosMeshRaw_From_ZKMesh(&raw[i], Meshes[i].h);
        }
        EXPECT_NE(ZK_CSpace_Create_f64(&Space, raw.data(), static_cast<uint32_t>(raw.size()), 15),
                  nullptr);
        Built = true;
        Scene.Meshes = Entries.data();
        Scene.NumMeshes = static_cast<uint32_t>(Entries.size());
        Scene.Lights = Lights.data();
        Scene.NumLights = static_cast<uint32_t>(Lights.size());
        Context = {&Space, &Scene, &Settings};
        return &Context;
    }

    _RENDER_SETTINGS_PARAM Settings;
    _RENDER_SCENE Scene{};
    _RENDER_CONTEXT Context{};

private:
    std::vector<TMeshHolder> Meshes;
    std::vector<_RENDER_SCENE_MESH> Entries;
    std::vector<_RENDER_SCENE_LIGHT> Lights;
    _ZK_CSPACE_F64 Space{};
    bool Built = false;
};

} // namespace shading_test

#endif

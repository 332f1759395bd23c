// Test and benchmark helpers of the ray shading: small render meshes built
// from corner lists, the face frame of a triangle as the collision space
// builds it, a small render world (meshes with materials, lights, settings,
// and the collision space and render context over them) to shade rays in,
// and a whole image shaded block by block on the calling thread, without the
// renderer's workers.
#ifndef TORVANE_TESTING_SHADING_WORLD_H
#define TORVANE_TESTING_SHADING_WORLD_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/hx3d.h"
#include "render/material.h"
#include "render/render_interfaces.h"
#include "render/render_scene.h"
#include "render/render_settings.h"
#include "render/render_shading.h"
#include "render/renderer.h"
#include "render/renderer_internal.h"
#include "render/zk_cspace_bvh.h"
#include "render/zk_light.h"
#include "render/zk_mesh.h"
#include "testing/handle_ptr.h"

namespace shading_test {

using handle_ptr::TMeshPtr;

// A mesh of triangles given corner by corner: corners 3f, 3f+1, 3f+2 make
// face f, each corner with its own position, normal and (when uvs is not
// empty) map-0 texture coordinate.
inline TMeshPtr MakeTriangles(const std::vector<_ZK_VEC3D_F32>& positions,
                              const std::vector<_ZK_VEC3D_F32>& normals,
                              const std::vector<_ZK_VEC3D_F32>& uvs = {}) {
    const uint32_t n = static_cast<uint32_t>(positions.size());
    EXPECT_EQ(n % 3, 0u);
    EXPECT_EQ(normals.size(), positions.size());
    HZK_MESH__* mesh = nullptr;
    EXPECT_EQ(ZK_Mesh_Create(&mesh, n / 3, n, 1, 1, n), 0);
    std::vector<_ZK_LFACE> faces;
    for (uint32_t f = 0; f < n / 3; ++f) {
        faces.push_back({int32_t(3 * f), int32_t(3 * f + 1), int32_t(3 * f + 2)});
    }
    const std::vector<_ZK_LFACE> zero(n / 3, _ZK_LFACE{0, 0, 0});
    EXPECT_EQ(ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshPos(mesh), positions.data(), 0, n), 0);
    EXPECT_EQ(ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshPos(mesh), faces.data(), 0, n / 3), 0);
    EXPECT_EQ(ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshNormZ(mesh), normals.data(), 0, n), 0);
    EXPECT_EQ(ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshNormZ(mesh), faces.data(), 0, n / 3), 0);
    EXPECT_EQ(ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshNormX(mesh), zero.data(), 0, n / 3), 0);
    EXPECT_EQ(ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshNormY(mesh), zero.data(), 0, n / 3), 0);
    if (!uvs.empty()) {
        EXPECT_EQ(uvs.size(), positions.size());
        EXPECT_EQ(ZK_Mesh_SetMapEnable(mesh, 0, n), 0);
        EXPECT_EQ(ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshMap(mesh, 0), uvs.data(), 0, n), 0);
        EXPECT_EQ(ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshMap(mesh, 0), faces.data(), 0, n / 3), 0);
    }
    return TMeshPtr(mesh);
}

// The frame of triangle (p0, p1, p2): rows p1 - p0, p2 - p0, the unit normal
// and p0; and its inverse.
struct TFaceFrame {
    _ZK_MAT4X4_F64 Frame, Inverse;
};

inline TFaceFrame MakeFaceFrame(const _ZK_VEC3D_F64& p0, const _ZK_VEC3D_F64& p1,
                                const _ZK_VEC3D_F64& p2) {
    _ZK_VEC3D_F64 e1, e2, n;
    HX3DVec3Subtract_f64(&e1, &p1, &p0);
    HX3DVec3Subtract_f64(&e2, &p2, &p0);
    HX3DVec3Cross_f64(&n, &e1, &e2);
    HX3DVec3Normalize_f64(&n, &n);
    TFaceFrame f;
    const _ZK_VEC3D_F64* rows[4] = {&e1, &e2, &n, &p0};
    for (int r = 0; r < 4; ++r) {
        f.Frame.m[r][0] = rows[r]->x;
        f.Frame.m[r][1] = rows[r]->y;
        f.Frame.m[r][2] = rows[r]->z;
        f.Frame.m[r][3] = r == 3 ? 1.0 : 0.0;
    }
    double det = 0.0;
    HX3DMatrix4x4Inverse_f64(&f.Inverse, &det, &f.Frame);
    return f;
}

// An axis-aligned square of side 2 * half on the plane z, centred on
// (cx, cy), as two triangles facing +z (up) or -z.
inline TMeshPtr MakeSquare(float cx, float cy, float half, float z, bool up) {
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
        ZK_CSpaceBVH_Release_f64(Space);
        for (const _RENDER_SCENE_LIGHT& l : Lights) ZK_Light_Release(l.Light);
    }
    TShadeWorld(const TShadeWorld&) = delete;
    TShadeWorld& operator=(const TShadeWorld&) = delete;

    // Adds a mesh with its material (null: none); returns its index.
    uint32_t AddMesh(TMeshPtr mesh, const _I_MATERIAL* material) {
        Entries.push_back({mesh.get(), material});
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
            Get_PosMeshRaw_From_ZKMesh(&raw[i], Meshes[i].get());
        }
        EXPECT_EQ(ZK_CSpaceBVH_Create_f64(&Space, raw.data(), static_cast<uint32_t>(raw.size()), 0),
                  0);
        Scene.Meshes = Entries.data();
        Scene.NumMeshes = static_cast<uint32_t>(Entries.size());
        Scene.Lights = Lights.data();
        Scene.NumLights = static_cast<uint32_t>(Lights.size());
        Context = {Space, &Scene, &Settings};
        return &Context;
    }

    _RENDER_SETTINGS_PARAM Settings;
    _RENDER_SCENE Scene{};
    _RENDER_CONTEXT Context{};

private:
    std::vector<TMeshPtr> Meshes;
    std::vector<_RENDER_SCENE_MESH> Entries;
    std::vector<_RENDER_SCENE_LIGHT> Lights;
    HZK_CSPACE_BVH__* Space = nullptr;
};

// Shades every block of the renderer's sample grid, row by row, through
// Render_Camera_Rect_f64. 0, or the first non-zero result.
inline int32_t ShadeAllBlocks(TRenderer_01& renderer, _RENDER_CONTEXT* context,
                              _I_RENDER_MANAGER* manager) {
    TRenderTarget* target = renderer.GetRenderTarget();
    uint32_t gw = 0, gh = 0;
    ZK_MSampler_GetSamplersSize(target->GetRenderBuffer(), &gw, &gh);
    for (uint32_t top = 0; top < gh; top += RENDER_BLOCK_SIZE) {
        for (uint32_t left = 0; left < gw; left += RENDER_BLOCK_SIZE) {
            const _ZK_LRECT block = {int32_t(left), int32_t(top),
                                     int32_t(std::min(left + RENDER_BLOCK_SIZE, gw)),
                                     int32_t(std::min(top + RENDER_BLOCK_SIZE, gh))};
            const int32_t r = Render_Camera_Rect_f64(&renderer, context, manager, target,
                                                     context->Settings, &block);
            if (r != 0) return r;
        }
    }
    return 0;
}

} // namespace shading_test

#endif

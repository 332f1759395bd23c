// Test helpers of the ray shading: small render meshes built from corner
// lists, and the face frame of a triangle as the collision space builds it.
#ifndef TORVANE_RENDER_SHADING_TESTUTIL_H
#define TORVANE_RENDER_SHADING_TESTUTIL_H

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/hx3d.h"
#include "render/zk_mesh.h"

namespace shading_test {

// Owns a mesh for the length of a test.
struct TMeshHolder {
    HZK_MESH__* h = nullptr;
    TMeshHolder() = default;
    explicit TMeshHolder(HZK_MESH__* mesh) : h(mesh) {}
    TMeshHolder(TMeshHolder&& o) noexcept : h(o.h) { o.h = nullptr; }
    TMeshHolder(const TMeshHolder&) = delete;
    TMeshHolder& operator=(const TMeshHolder&) = delete;
    ~TMeshHolder() {
        if (h != nullptr) ZK_Mesh_Release(h);
    }
};

// A mesh of triangles given corner by corner: corners 3f, 3f+1, 3f+2 make
// face f, each corner with its own position, normal and (when uvs is not
// empty) map-0 texture coordinate.
inline TMeshHolder MakeTriangles(const std::vector<_ZK_VEC3D_F32>& positions,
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
    return TMeshHolder(mesh);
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

} // namespace shading_test

#endif

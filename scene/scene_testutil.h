// Test helpers: render meshes read back into plain arrays, owning pointers
// for meshes and draw geometries, vector comparisons.
#ifndef TORVANE_SCENE_SCENE_TESTUTIL_H
#define TORVANE_SCENE_SCENE_TESTUTIL_H

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "render/zk_mesh.h"
#include "scene/object3d.h"
#include "testing/handle_ptr.h"

namespace torvane::scene::test {

using handle_ptr::TMeshPtr;
using GeometryPtr = std::unique_ptr<TGDIGeometry>;

// One channel of a mesh as arrays.
struct Channel {
    // Faces holds indices into this channel's own Verts, so the same face number can use different
    // indices in another channel.
    std::vector<_ZK_VEC3D_F32> Verts;
    std::vector<_ZK_LFACE> Faces;
};

// The channels the primitives fill.
struct MeshData {
    // The mesh's own face count, read separately from the Faces arrays of the channels.
    uint32_t NumFaces = 0;
    Channel Pos, Map, Norm, NormX, NormY;
};

inline Channel ReadChannel(HZK_MESH_VF sub) {
    Channel c;
    const uint32_t nv = ZK_Mesh_VF_GetNumVerts(sub);
    const uint32_t nf = ZK_Mesh_VF_GetNumFaces(sub);
    // A channel that is empty or absent comes back as two empty arrays. The check must come before
    // the resize, which would otherwise take the invalid marker as a size.
    if (nv == 0 || nv == ZK_MESH_INVALID_COUNT) return c;
    c.Verts.resize(nv);
    c.Faces.resize(nf);
    EXPECT_EQ(ZK_Mesh_VF_GetVerts(sub, c.Verts.data(), 0, nv), 0);
    EXPECT_EQ(ZK_Mesh_VF_GetFaces(sub, c.Faces.data(), 0, nf), 0);
    return c;
}

inline MeshData ReadMesh(HZK_MESH__* mesh) {
    MeshData d;
    d.NumFaces = ZK_Mesh_GetNumFaces(mesh);
    d.Pos = ReadChannel(ZK_Mesh_GetSubMeshPos(mesh));
    d.Map = ReadChannel(ZK_Mesh_GetSubMeshMap(mesh, 0));
    d.Norm = ReadChannel(ZK_Mesh_GetSubMeshNormZ(mesh));
    d.NormX = ReadChannel(ZK_Mesh_GetSubMeshNormX(mesh));
    d.NormY = ReadChannel(ZK_Mesh_GetSubMeshNormY(mesh));
    return d;
}

// Any k other than 0 or 1 gives i2, so callers keep k within 0 to 2.
inline int Corner(const _ZK_LFACE& f, int k) {
    return k == 0 ? f.i0 : (k == 1 ? f.i1 : f.i2);
}

inline _ZK_VEC3D_F32 Sub(const _ZK_VEC3D_F32& a, const _ZK_VEC3D_F32& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// Right-handed: x cross y gives (0, 0, 1), so the order of the arguments decides the sign.
inline _ZK_VEC3D_F32 Cross(const _ZK_VEC3D_F32& a, const _ZK_VEC3D_F32& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Dot(const _ZK_VEC3D_F32& a, const _ZK_VEC3D_F32& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float Length(const _ZK_VEC3D_F32& a) {
    return std::sqrt(Dot(a, a));
}

inline ::testing::AssertionResult Near(const _ZK_VEC3D_F32& a, const _ZK_VEC3D_F32& b,
                                       float tol = 1e-5f) {
    // The tolerance holds per component and includes its limit. A NaN fails each comparison and so
    // is never near.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

} // namespace torvane::scene::test

#endif

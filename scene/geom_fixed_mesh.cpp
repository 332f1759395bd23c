// TGeomFixedMesh.
#include "scene/geom_fixed_mesh.h"

#include <algorithm>
#include <vector>

#include "foundation/hx3d_inline.hpp"
#include "scene/geom_build_internal.h"

using namespace torvane::scene;

namespace {

// The vertices of a sub-mesh (empty when it has none).
std::vector<_ZK_VEC3D_F32> ReadVerts(HZK_MESH_VF sub) {
    const uint32_t n = ZK_Mesh_VF_GetNumVerts(sub);
    // The count is checked before it sizes the vector, because the call reports a bad sub-mesh by
    // the special value ZK_MESH_INVALID_COUNT rather than by a status.
    if (n == 0 || n == ZK_MESH_INVALID_COUNT) return {};
    std::vector<_ZK_VEC3D_F32> verts(n);
    // A failed read also gives an empty list, so the caller has one test for both cases.
    if (ZK_Mesh_VF_GetVerts(sub, verts.data(), 0, n) != ZK_MESH_OK) return {};
    return verts;
}

// Transforms a sub-mesh's vertices in place, as points or as directions, a
// chunk at a time (no copy of the whole list).
bool TransformSubMesh(HZK_MESH_VF sub, const _ZK_MAT4X4_F32& m, bool points) {
    const uint32_t n = ZK_Mesh_VF_GetNumVerts(sub);
    if (n == 0 || n == ZK_MESH_INVALID_COUNT) return false;
    // The stack buffer bounds the extra memory: 10000 vertices pass through it as 4096, 4096 and
    // 1808.
    constexpr uint32_t kChunk = 4096;
    _ZK_VEC3D_F32 verts[kChunk];
    for (uint32_t first = 0; first < n; first += kChunk) {
        const uint32_t count = std::min(kChunk, n - first);
        if (ZK_Mesh_VF_GetVerts(sub, verts, first, count) != ZK_MESH_OK) return false;
        for (uint32_t i = 0; i < count; ++i) {
            if (points) {
                hx3d::HX3DVec3TransformCoord4x4_f32(&verts[i], &verts[i], &m);
            } else {
                // Directions take no translation and are not rescaled, so a scale of 2 turns (0,
                // 0, 1) into (0, 0, 2).
                hx3d::HX3DVec3TransformNormal4x4_f32(&verts[i], &verts[i], &m);
            }
        }
        if (ZK_Mesh_VF_SetVerts(sub, verts, first, count) != ZK_MESH_OK) return false;
    }
    return true;
}

// The sign is tested before the cast, so a negative index is never compared as a large unsigned
// number.
bool InRange(int32_t index, uint32_t n) {
    return index >= 0 && static_cast<uint32_t>(index) < n;
}

} // namespace

TGeomFixedMesh::TGeomFixedMesh() = default;

TGeomFixedMesh::~TGeomFixedMesh() = default;

int32_t TGeomFixedMesh::SetMesh(HZK_MESH__* src) {
    HZK_MESH__* copy = nullptr;
    // src is only read here. mesh_ stays untouched until the copy and its shared owner both exist,
    // which is why a failure leaves the object as it was.
    const int32_t status = ZK_Mesh_CreateAttachedMeshs(&copy, &src, 1, 0);
    if (status != ZK_MESH_OK) return status;
    std::shared_ptr<HZK_MESH__> shared;
    try {
        shared.reset(copy, ZK_Mesh_Release);
    } catch (const std::bad_alloc&) {
        return ZK_MESH_E_ALLOC; // the deleter has released the copy
    }
    // Whoever still holds the old shared pointer keeps the old mesh alive. MeshID is renewed last,
    // once the new mesh is in place.
    mesh_ = std::move(shared);
    __UpdateCurrentMeshID();
    return status;
}

TGDIGeometry* TGeomFixedMesh::CreateDrawGeometry() const {
    if (!mesh_) return nullptr;
    return NullOnBadAlloc([&]() -> TGDIGeometry* {
        HZK_MESH_VF pos = ZK_Mesh_GetSubMeshPos(mesh_.get());
        const std::vector<_ZK_VEC3D_F32> verts = ReadVerts(pos);
        const uint32_t numFaces = ZK_Mesh_VF_GetNumFaces(pos);
        std::vector<_ZK_LFACE> faces(numFaces);
        if (verts.empty() || ZK_Mesh_VF_GetFaces(pos, faces.data(), 0, numFaces) != ZK_MESH_OK)
            return nullptr;
        const auto numVerts = static_cast<uint32_t>(verts.size());
        // Bad faces go before the builder is sized, so its polygon count matches the faces that
        // are left: 4 faces with 2 bad ones make 2 polygons.
        std::erase_if(faces, [numVerts](const _ZK_LFACE& f) {
            return !InRange(f.i0, numVerts) || !InRange(f.i1, numVerts) || !InRange(f.i2, numVerts);
        });
        TGDIGeometryBuilder builder(numVerts, static_cast<uint32_t>(faces.size()));
        if (!builder.Ok()) return nullptr;
        std::copy(verts.begin(), verts.end(), builder.Verts());
        for (uint32_t i = 0; i < faces.size(); ++i) {
            const _ZK_LFACE& f = faces[i];
            builder.SetPoly(i, {static_cast<uint32_t>(f.i0), static_cast<uint32_t>(f.i1),
                                static_cast<uint32_t>(f.i2)});
        }
        return builder.Finish(0);
    });
}

HZK_MESH__* TGeomFixedMesh::CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const {
    if (!mesh_) return nullptr;
    // RenderMatrix chooses the matrix; with a null tm the result is in world space, by the
    // object's own transform.
    return CreatePlacedMesh(mesh_.get(), RenderMatrix(tm));
}

HZK_MESH__* TGeomFixedMesh::CreatePlacedMesh(HZK_MESH__* mesh, const _ZK_MAT4X4_F32& M) {
    if (mesh == nullptr) return nullptr;
    return NullOnBadAlloc([&]() -> HZK_MESH__* {
        HZK_MESH__* src = mesh;
        HZK_MESH__* copy = nullptr;
        if (ZK_Mesh_CreateAttachedMeshs(&copy, &src, 1, 0) != ZK_MESH_OK) return nullptr;
        // The copy still belongs to this function here, so a failure in either step must release
        // it before returning null.
        if (!TransformSubMesh(ZK_Mesh_GetSubMeshPos(copy), M, true) ||
            !TransformSubMesh(ZK_Mesh_GetSubMeshNormZ(copy), M, false)) {
            ZK_Mesh_Release(copy);
            return nullptr;
        }
        return copy;
    });
}

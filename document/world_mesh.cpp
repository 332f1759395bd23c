/*
 * Turns a geometry object's render mesh into plain position, normal and texture arrays. Each
 * channel is read with its own face list; normals are then normalised and faces filtered in step,
 * so entry i of each filled face list describes the same triangle.
 */
#include "document/world_mesh_internal.h"

#include <cmath>
#include <memory>

#include "document/handle_ptr_internal.h"
#include "render/zk_mesh.h"

namespace torvane::document {

namespace {

// On false, verts and faces may already be resized or partly filled, so the caller has to drop or
// clear them.
bool ReadChannel(HZK_MESH_VF sub, uint32_t numFaces, std::vector<_ZK_VEC3D_F32>* verts,
                 std::vector<_ZK_LFACE>* faces) {
    const uint32_t nv = ZK_Mesh_VF_GetNumVerts(sub);
    if (nv == 0 || nv == ZK_MESH_INVALID_COUNT) return false;
    verts->resize(nv);
    faces->resize(numFaces);
    return ZK_Mesh_VF_GetVerts(sub, verts->data(), 0, nv) == 0 &&
           ZK_Mesh_VF_GetFaces(sub, faces->data(), 0, numFaces) == 0;
}

// The cast sends a negative index to a huge value: with n = 4, -1 becomes 4294967295 and fails the
// same comparison.
bool Inside(const _ZK_LFACE& f, size_t n) {
    return uint32_t(f.i0) < n && uint32_t(f.i1) < n && uint32_t(f.i2) < n;
}

} // namespace

bool ReadWorldMesh(const TObject3D& obj, TWorldMesh* out) {
    if (obj.GetObject3DClassType() != OBJ3D_CLASS_GEOMETRY) return false;
    TMeshPtr mesh(obj.CreateRenderMesh(nullptr));
    const uint32_t numFaces = ZK_Mesh_GetNumFaces(mesh.get());
    if (mesh == nullptr || numFaces == 0 || numFaces == ZK_MESH_INVALID_COUNT) return false;
    TWorldMesh m;
    std::vector<_ZK_LFACE> pf, uf, nf;
    if (!ReadChannel(ZK_Mesh_GetSubMeshPos(mesh.get()), numFaces, &m.Pos, &pf) ||
        !ReadChannel(ZK_Mesh_GetSubMeshNormZ(mesh.get()), numFaces, &m.Norm, &nf))
        return false;
    const bool uv = ReadChannel(ZK_Mesh_GetSubMeshMap(mesh.get(), 0), numFaces, &m.Uv, &uf);
    if (!uv) m.Uv.clear();
    for (_ZK_VEC3D_F32& n : m.Norm) {
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A zero, infinite or NaN length gives no direction to keep, so +z stands in.
        if (len > 0 && std::isfinite(len))
            n = {n.x / len, n.y / len, n.z / len};
        else
            n = {0, 0, 1};
    }
    for (uint32_t f = 0; f < numFaces; ++f) {
        // Skipping a face in all lists at once keeps them parallel.
        if (!Inside(pf[f], m.Pos.size()) || !Inside(nf[f], m.Norm.size()) ||
            (uv && !Inside(uf[f], m.Uv.size())))
            continue;
        m.PosFaces.push_back(pf[f]);
        m.NormFaces.push_back(nf[f]);
        if (uv) m.UvFaces.push_back(uf[f]);
    }
    if (m.PosFaces.empty()) return false;
    *out = std::move(m);
    return true;
}

} // namespace torvane::document

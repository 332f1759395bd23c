// Record layouts of the render mesh, for the engine's hot paths (collision
// space build, shading) that read a mesh's arrays straight from its record.
// Application code goes through render/zk_mesh.h.
#ifndef TORVANE_RENDER_ZK_MESH_INTERNAL_H
#define TORVANE_RENDER_ZK_MESH_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "foundation/zk_handle.h"
#include "render/zk_mesh.h"

struct _ZK_MESH_RES;

// One sub-mesh, embedded in its mesh's record.
struct _ZK_MESH_VF_RES {
    _ZK_MESH_RES* Parent; // the owning mesh's record
    _ZK_VEC3D_F32* Verts; // NumVerts vertices
    _ZK_LFACE* Faces;     // one triple per face of the mesh
    uint32_t NumVerts;    // 0 for a disabled map channel
    uint32_t Key;         // ZK_KEY_MESH_VF
};

struct _ZK_MESH_RES {
    uint32_t NumFaces;
    uint32_t NumEnabledMaps;
    _ZK_MESH_VF_RES SubMeshes[ZK_MESH_NUM_SUBMESHES]; // Pos, NormX, NormY, NormZ, Map 0 ... 99
    int32_t* FaceMatIDs;                              // NumFaces material IDs
    int32_t* FaceObjIDs;                              // NumFaces object IDs
    uint32_t Key;                                     // ZK_KEY_MESH
};

static_assert(offsetof(_ZK_MESH_VF_RES, Key) == (ZK_KEY_MESH_VF & 0xFFFFu),
              "sub-mesh key must sit at the distance it names");
static_assert(offsetof(_ZK_MESH_RES, Key) == (ZK_KEY_MESH & 0xFFFFu),
              "mesh key must sit at the distance it names");

// Sub-mesh numbers.
enum : uint32_t {
    ZK_MESH_SUB_POS = 0,
    ZK_MESH_SUB_NORMX = 1,
    ZK_MESH_SUB_NORMY = 2,
    ZK_MESH_SUB_NORMZ = 3,
    ZK_MESH_SUB_MAP0 = 4,
};

// The record of a handle, or null when the handle is invalid.
inline _ZK_MESH_RES* ZK_Mesh__Res(const HZK_MESH__* mesh) {
    if (ZK_IsInvalidHandle_(mesh, ZK_KEY_MESH)) return nullptr;
    return static_cast<_ZK_MESH_RES*>(ZK_GetResource_(mesh));
}
inline _ZK_MESH_VF_RES* ZK_Mesh_VF__Res(HZK_MESH_VF subMesh) {
    if (ZK_IsInvalidHandle_(subMesh, ZK_KEY_MESH_VF)) return nullptr;
    return static_cast<_ZK_MESH_VF_RES*>(ZK_GetResource_(subMesh));
}

// The handles of records.
inline HZK_MESH__* ZK_Mesh__Handle(_ZK_MESH_RES* res) {
    return reinterpret_cast<HZK_MESH__*>(&res->Key);
}
inline HZK_MESH_VF ZK_Mesh_VF__Handle(_ZK_MESH_VF_RES* res) {
    return reinterpret_cast<HZK_MESH_VF>(&res->Key);
}

#endif

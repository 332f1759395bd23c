// Render mesh: creation, release, map channels, counts, sub-mesh handles and
// vertex, face and face-ID access.
#include "render/zk_mesh.h"

#include <cstring>
#include <type_traits>

#include "foundation/zk_core.h"
#include "render/zk_mesh_internal.h"

namespace {

// Resolves a "first, count" range over a list of n elements (count 0: to the
// end). False when first is past the end or the range runs past it. The test
// never forms first + count, which could wrap around in 32 bits.
bool ResolveRange(uint32_t n, uint32_t first, uint32_t& count) {
    // For n = 10 and first = 7, a count of 0 becomes 3, 3 passes and 4 fails. first = n is refused
    // even with count 0, so an empty list has no valid range. This test must come first: it keeps
    // n - first from wrapping below.
    if (first >= n) return false;
    if (count == 0) count = n - first;
    return count <= n - first;
}

// Fills one of the sub-meshes embedded in the mesh. The fields are set after ZK_ZeroResource_ so
// that its clearing can't wipe them. Parent points back into the same block, so a mesh must never
// be moved or copied to another address.
void PrepareSubMesh(_ZK_MESH_RES* mesh, _ZK_MESH_VF_RES* sub, _ZK_VEC3D_F32* verts,
                    _ZK_LFACE* faces, uint32_t numVerts) {
    ZK_ZeroResource_(sub, ZK_KEY_MESH_VF);
    sub->Parent = mesh;
    sub->Verts = verts;
    sub->Faces = faces;
    sub->NumVerts = numVerts;
}

int32_t* FaceIDArray(_ZK_MESH_RES* mesh, uint32_t which) {
    if (which == 0) return mesh->FaceMatIDs;
    if (which == 1) return mesh->FaceObjIDs;
    return nullptr;
}

// Where a sub-mesh keeps its vertex list and its face list.
template <typename Elem>
struct SubMeshList;
template <>
struct SubMeshList<_ZK_VEC3D_F32> {
    // The vertex list has its own length in each sub-mesh, and a bad range on it reports the
    // vertex error.
    static constexpr int32_t kRangeError = ZK_MESH_E_VERT_RANGE;
    static uint32_t Count(const _ZK_MESH_VF_RES& sub) { return sub.NumVerts; }
    static _ZK_VEC3D_F32* Array(const _ZK_MESH_VF_RES& sub) { return sub.Verts; }
};
template <>
struct SubMeshList<_ZK_LFACE> {
    static constexpr int32_t kRangeError = ZK_MESH_E_FACE_RANGE;
    // Face lists have no length of their own: every allocated one has the mesh's NumFaces entries,
    // so the count comes from the parent.
    static uint32_t Count(const _ZK_MESH_VF_RES& sub) { return sub.Parent->NumFaces; }
    static _ZK_LFACE* Array(const _ZK_MESH_VF_RES& sub) { return sub.Faces; }
};

// The vertex and face accessors: the checks in their documented order, then
// one copy between the caller's buffer and the selected range (into the
// sub-mesh when kSet).
template <typename Elem, bool kSet>
int32_t CopySubMeshRange(HZK_MESH_VF handle, std::conditional_t<kSet, const Elem*, Elem*> buffer,
                         uint32_t first, uint32_t count) {
    using List = SubMeshList<Elem>;
    const _ZK_MESH_VF_RES* sub = ZK_Mesh_VF__Res(handle);
    if (sub == nullptr || buffer == nullptr) return ZK_MESH_E_HANDLE;
    // Comes before the range check, so a disabled map channel reports that it has no vertices, for
    // face access too, instead of a range error.
    if (sub->NumVerts == 0) return ZK_MESH_E_NO_VERTS;
    if (!ResolveRange(List::Count(*sub), first, count)) return List::kRangeError;
    Elem* list = List::Array(*sub);
    if (list == nullptr) return ZK_MESH_E_NO_ARRAY;
    // Widened before multiplying, since count times the element size can exceed 32 bits.
    const size_t bytes = size_t{count} * sizeof(Elem);
    if constexpr (kSet) {
        // memmove, because the caller's buffer may overlap this list, for example when it comes
        // from the pointers handed out by Get_PosMeshRaw_From_ZKMesh.
        std::memmove(list + first, buffer, bytes);
    } else {
        std::memcpy(buffer, list + first, bytes);
    }
    return ZK_MESH_OK;
}

} // namespace

extern "C" {

const char* ZK_Mesh_StatusString(int32_t status) {
    switch (status) {
    case ZK_MESH_OK: return "ZK_MESH_OK";
    case ZK_MESH_E_HANDLE: return "ZK_MESH_E_HANDLE";
    case ZK_MESH_E_VERT_RANGE: return "ZK_MESH_E_VERT_RANGE";
    case ZK_MESH_E_FACE_RANGE: return "ZK_MESH_E_FACE_RANGE";
    case ZK_MESH_E_CHANNEL: return "ZK_MESH_E_CHANNEL";
    case ZK_MESH_E_ALLOC: return "ZK_MESH_E_ALLOC";
    case ZK_MESH_E_NO_FACES: return "ZK_MESH_E_NO_FACES";
    case ZK_MESH_E_NO_ARRAY: return "ZK_MESH_E_NO_ARRAY";
    case ZK_MESH_E_NO_VERTS: return "ZK_MESH_E_NO_VERTS";
    case ZK_MESH_E_NO_SOURCES: return "ZK_MESH_E_NO_SOURCES";
    default: return "unknown";
    }
}

// Allocates everything first and builds the mesh once all of it is there, so a failure never
// leaves a half-built mesh. Except when out itself is null, *out is null on every failure.
int32_t ZK_Mesh_Create(HZK_MESH__** out, uint32_t numFaces, uint32_t numPos, uint32_t numNormX,
                       uint32_t numNormY, uint32_t numNormZ) {
    if (out == nullptr) return ZK_MESH_E_HANDLE;
    *out = nullptr;
    if (numFaces == 0) return ZK_MESH_E_NO_FACES;

    const uint32_t numVerts[ZK_MESH_NUM_FIXED_SUBMESHES] = {numPos, numNormX, numNormY, numNormZ};
    _ZK_LFACE* faces[ZK_MESH_NUM_FIXED_SUBMESHES];
    _ZK_VEC3D_F32* verts[ZK_MESH_NUM_FIXED_SUBMESHES];
    bool ok = true;
    // Doesn't stop at the first failure: every entry of both arrays must be assigned, because the
    // cleanup below frees all of them. A null result counts as failure even for a vertex count of
    // 0.
    for (uint32_t k = 0; k < ZK_MESH_NUM_FIXED_SUBMESHES; ++k) {
        faces[k] = static_cast<_ZK_LFACE*>(ZK_CAlloc(numFaces, sizeof(_ZK_LFACE)));
        verts[k] = static_cast<_ZK_VEC3D_F32*>(ZK_CAlloc(numVerts[k], sizeof(_ZK_VEC3D_F32)));
        ok = ok && faces[k] != nullptr && verts[k] != nullptr;
    }
    auto* matIDs = static_cast<int32_t*>(ZK_CAlloc(numFaces, sizeof(int32_t)));
    auto* objIDs = static_cast<int32_t*>(ZK_CAlloc(numFaces, sizeof(int32_t)));
    auto* mesh = static_cast<_ZK_MESH_RES*>(ZK_MAlloc(sizeof(_ZK_MESH_RES)));
    if (!ok || matIDs == nullptr || objIDs == nullptr || mesh == nullptr) {
        for (uint32_t k = 0; k < ZK_MESH_NUM_FIXED_SUBMESHES; ++k) {
            ZK_MFree(faces[k]);
            ZK_MFree(verts[k]);
        }
        ZK_MFree(matIDs);
        ZK_MFree(objIDs);
        ZK_MFree(mesh);
        return ZK_MESH_E_ALLOC;
    }

    ZK_ZeroResource_(mesh, ZK_KEY_MESH);
    mesh->NumFaces = numFaces;
    mesh->NumEnabledMaps = 0;
    mesh->FaceMatIDs = matIDs;
    mesh->FaceObjIDs = objIDs;
    // From here on the arrays belong to the mesh, and ZK_Mesh_Release frees them.
    for (uint32_t k = 0; k < ZK_MESH_NUM_FIXED_SUBMESHES; ++k)
        PrepareSubMesh(mesh, &mesh->SubMeshes[k], verts[k], faces[k], numVerts[k]);
    // Map channels start disabled, which means no arrays and a vertex count of 0, until
    // ZK_Mesh_SetMapEnable gives them lists.
    for (uint32_t k = ZK_MESH_NUM_FIXED_SUBMESHES; k < ZK_MESH_NUM_SUBMESHES; ++k)
        PrepareSubMesh(mesh, &mesh->SubMeshes[k], nullptr, nullptr, 0);
    *out = ZK_Mesh__Handle(mesh);
    return ZK_MESH_OK;
}

int32_t ZK_Mesh_Release(HZK_MESH__* handle) {
    _ZK_MESH_RES* mesh = ZK_Mesh__Res(handle);
    if (mesh == nullptr) return ZK_MESH_E_HANDLE;
    // The keys of the mesh and of all its sub-meshes are cleared before anything is freed, so none
    // of these handles has a valid key while the arrays go away.
    mesh->Key = 0;
    for (_ZK_MESH_VF_RES& sub : mesh->SubMeshes) sub.Key = 0;
    for (_ZK_MESH_VF_RES& sub : mesh->SubMeshes) {
        ZK_MFree(sub.Verts);
        ZK_MFree(sub.Faces);
        sub.Verts = nullptr;
        sub.Faces = nullptr;
        sub.NumVerts = 0;
    }
    ZK_MFree(mesh->FaceMatIDs);
    ZK_MFree(mesh->FaceObjIDs);
    mesh->NumFaces = 0;
    mesh->NumEnabledMaps = 0;
    // Goes last: the sub-meshes lie inside this block, so their handles end with it and need no
    // release of their own.
    ZK_MFree(mesh);
    return ZK_MESH_OK;
}

// Enables, resizes or disables a map channel. It keeps NumEnabledMaps equal to the number of
// channels whose vertex count is above 0.
int32_t ZK_Mesh_SetMapEnable(HZK_MESH__* handle, uint32_t channel, uint32_t numVerts) {
    _ZK_MESH_RES* mesh = ZK_Mesh__Res(handle);
    if (mesh == nullptr) return ZK_MESH_E_HANDLE;
    if (channel >= ZK_MESH_NUM_MAPS) return ZK_MESH_E_CHANNEL;
    _ZK_MESH_VF_RES& sub = mesh->SubMeshes[ZK_MESH_SUB_MAP0 + channel];
    // An unchanged count leaves the lists and their contents alone, so a repeated call does not
    // clear them.
    if (numVerts == sub.NumVerts) return ZK_MESH_OK;

    // Resizing drops the old contents. Going from 100 to 200 vertices frees both lists and lowers
    // the counter here, and raises it again once the new lists exist.
    if (sub.NumVerts > 0) {
        ZK_MFree(sub.Verts);
        ZK_MFree(sub.Faces);
        sub.Verts = nullptr;
        sub.Faces = nullptr;
        sub.NumVerts = 0;
        --mesh->NumEnabledMaps;
    }
    if (numVerts == 0) return ZK_MESH_OK;

    auto* verts = static_cast<_ZK_VEC3D_F32*>(ZK_CAlloc(numVerts, sizeof(_ZK_VEC3D_F32)));
    // The old lists are already gone at this point, so a failed resize leaves the channel disabled
    // with the counter matching.
    if (verts == nullptr) return ZK_MESH_E_ALLOC;
    auto* faces = static_cast<_ZK_LFACE*>(ZK_CAlloc(mesh->NumFaces, sizeof(_ZK_LFACE)));
    if (faces == nullptr) {
        ZK_MFree(verts);
        return ZK_MESH_E_ALLOC;
    }
    sub.Verts = verts;
    sub.Faces = faces;
    sub.NumVerts = numVerts;
    ++mesh->NumEnabledMaps;
    return ZK_MESH_OK;
}

int32_t ZK_Mesh_IsValidHandle(const HZK_MESH__* mesh) {
    return ZK_IsInvalidHandle_(mesh, ZK_KEY_MESH) ? 0 : 1;
}
int32_t ZK_Mesh_VF_IsValidHandle(HZK_MESH_VF subMesh) {
    return ZK_IsInvalidHandle_(subMesh, ZK_KEY_MESH_VF) ? 0 : 1;
}

uint32_t ZK_Mesh_GetNumFaces(const HZK_MESH__* handle) {
    const _ZK_MESH_RES* mesh = ZK_Mesh__Res(handle);
    return mesh != nullptr ? mesh->NumFaces : ZK_MESH_INVALID_COUNT;
}
uint32_t ZK_Mesh_GetNumEnabledMaps(const HZK_MESH__* handle) {
    const _ZK_MESH_RES* mesh = ZK_Mesh__Res(handle);
    return mesh != nullptr ? mesh->NumEnabledMaps : ZK_MESH_INVALID_COUNT;
}

int32_t ZK_Mesh_GetEnabledMapIndex(const HZK_MESH__* handle, uint32_t n) {
    const _ZK_MESH_RES* mesh = ZK_Mesh__Res(handle);
    if (mesh == nullptr) return -1;
    // n counts from 1, and 0 gives channel 0 whether or not it is enabled. With channels 0, 2 and
    // 5 enabled, n = 2 gives 2, n = 3 gives 5 and n = 4 gives -1.
    if (n == 0) return 0;
    uint32_t seen = 0;
    for (uint32_t c = 0; c < ZK_MESH_NUM_MAPS; ++c) {
        // The test order matters: seen goes up only for enabled channels.
        if (mesh->SubMeshes[ZK_MESH_SUB_MAP0 + c].NumVerts > 0 && ++seen == n)
            return static_cast<int32_t>(c);
    }
    return -1;
}

HZK_MESH__* ZK_Mesh_VF_GetParent(HZK_MESH_VF handle) {
    const _ZK_MESH_VF_RES* sub = ZK_Mesh_VF__Res(handle);
    return sub != nullptr ? ZK_Mesh__Handle(sub->Parent) : nullptr;
}
uint32_t ZK_Mesh_VF_GetNumVerts(HZK_MESH_VF handle) {
    const _ZK_MESH_VF_RES* sub = ZK_Mesh_VF__Res(handle);
    return sub != nullptr ? sub->NumVerts : ZK_MESH_INVALID_COUNT;
}
uint32_t ZK_Mesh_VF_GetNumFaces(HZK_MESH_VF handle) {
    const _ZK_MESH_VF_RES* sub = ZK_Mesh_VF__Res(handle);
    return sub != nullptr ? sub->Parent->NumFaces : ZK_MESH_INVALID_COUNT;
}

// The handle refers to memory inside the mesh, so it is usable until the mesh is released.
// Disabled map channels get a handle as well; their vertex count of 0 tells them apart.
HZK_MESH_VF ZK_Mesh_GetSubMesh(HZK_MESH__* handle, uint32_t k) {
    _ZK_MESH_RES* mesh = ZK_Mesh__Res(handle);
    if (mesh == nullptr || k >= ZK_MESH_NUM_SUBMESHES) return nullptr;
    return ZK_Mesh_VF__Handle(&mesh->SubMeshes[k]);
}
HZK_MESH_VF ZK_Mesh_GetSubMeshPos(HZK_MESH__* mesh) {
    return ZK_Mesh_GetSubMesh(mesh, ZK_MESH_SUB_POS);
}
HZK_MESH_VF ZK_Mesh_GetSubMeshNormX(HZK_MESH__* mesh) {
    return ZK_Mesh_GetSubMesh(mesh, ZK_MESH_SUB_NORMX);
}
HZK_MESH_VF ZK_Mesh_GetSubMeshNormY(HZK_MESH__* mesh) {
    return ZK_Mesh_GetSubMesh(mesh, ZK_MESH_SUB_NORMY);
}
HZK_MESH_VF ZK_Mesh_GetSubMeshNormZ(HZK_MESH__* mesh) {
    return ZK_Mesh_GetSubMesh(mesh, ZK_MESH_SUB_NORMZ);
}
HZK_MESH_VF ZK_Mesh_GetSubMeshNormal(HZK_MESH__* mesh, uint32_t axis) {
    // Checked here because GetSubMesh sees just the sum, and a larger axis could land on a
    // sub-mesh that is not a normal.
    if (axis > 2) return nullptr;
    return ZK_Mesh_GetSubMesh(mesh, ZK_MESH_SUB_NORMX + axis);
}
HZK_MESH_VF ZK_Mesh_GetSubMeshMap(HZK_MESH__* mesh, uint32_t channel) {
    // Checked before the addition, where a huge channel could wrap round to a valid index.
    if (channel >= ZK_MESH_NUM_MAPS) return nullptr;
    return ZK_Mesh_GetSubMesh(mesh, ZK_MESH_SUB_MAP0 + channel);
}

int32_t ZK_Mesh_VF_GetVerts(HZK_MESH_VF subMesh, _ZK_VEC3D_F32* buffer, uint32_t first,
                            uint32_t count) {
    return CopySubMeshRange<_ZK_VEC3D_F32, false>(subMesh, buffer, first, count);
}
int32_t ZK_Mesh_VF_SetVerts(HZK_MESH_VF subMesh, const _ZK_VEC3D_F32* buffer, uint32_t first,
                            uint32_t count) {
    return CopySubMeshRange<_ZK_VEC3D_F32, true>(subMesh, buffer, first, count);
}
int32_t ZK_Mesh_VF_GetFaces(HZK_MESH_VF subMesh, _ZK_LFACE* buffer, uint32_t first,
                            uint32_t count) {
    return CopySubMeshRange<_ZK_LFACE, false>(subMesh, buffer, first, count);
}
int32_t ZK_Mesh_VF_SetFaces(HZK_MESH_VF subMesh, const _ZK_LFACE* buffer, uint32_t first,
                            uint32_t count) {
    return CopySubMeshRange<_ZK_LFACE, true>(subMesh, buffer, first, count);
}

// Shared by the material (0) and object (1) getters. Any other selector is reported as a handle
// error, so FaceIDArray isn't asked for one.
int32_t ZK_Mesh__GetFaceIDs(const HZK_MESH__* handle, int32_t* buffer, uint32_t first,
                            uint32_t count, uint32_t which) {
    _ZK_MESH_RES* mesh = ZK_Mesh__Res(handle);
    if (mesh == nullptr || buffer == nullptr || which > 1) return ZK_MESH_E_HANDLE;
    if (!ResolveRange(mesh->NumFaces, first, count)) return ZK_MESH_E_FACE_RANGE;
    const int32_t* ids = FaceIDArray(mesh, which);
    if (ids == nullptr) return ZK_MESH_E_NO_ARRAY;
    std::memcpy(buffer, ids + first, size_t{count} * sizeof(int32_t));
    return ZK_MESH_OK;
}

// With fillOne set, src is a single value written to the whole range; otherwise it must hold count
// values, or all up to the last face when count is 0.
int32_t ZK_Mesh__SetFaceIDs(HZK_MESH__* handle, const int32_t* src, uint32_t first, uint32_t count,
                            int fillOne, uint32_t which) {
    _ZK_MESH_RES* mesh = ZK_Mesh__Res(handle);
    if (mesh == nullptr || src == nullptr || which > 1) return ZK_MESH_E_HANDLE;
    if (!ResolveRange(mesh->NumFaces, first, count)) return ZK_MESH_E_FACE_RANGE;
    int32_t* ids = FaceIDArray(mesh, which);
    if (ids == nullptr) return ZK_MESH_E_NO_ARRAY;
    if (fillOne) {
        // Read once before the loop, since src may point into the array being filled.
        const int32_t value = *src;
        for (uint32_t f = 0; f < count; ++f) ids[first + f] = value;
    } else {
        std::memmove(ids + first, src, size_t{count} * sizeof(int32_t));
    }
    return ZK_MESH_OK;
}

int32_t ZK_Mesh_GetFaceMatIDs(const HZK_MESH__* mesh, int32_t* buffer, uint32_t first,
                              uint32_t count) {
    return ZK_Mesh__GetFaceIDs(mesh, buffer, first, count, 0);
}
int32_t ZK_Mesh_GetFaceObjIDs(const HZK_MESH__* mesh, int32_t* buffer, uint32_t first,
                              uint32_t count) {
    return ZK_Mesh__GetFaceIDs(mesh, buffer, first, count, 1);
}
int32_t ZK_Mesh_SetFaceMatIDs(HZK_MESH__* mesh, const int32_t* src, uint32_t first,
                              uint32_t count) {
    return ZK_Mesh__SetFaceIDs(mesh, src, first, count, 0, 0);
}
int32_t ZK_Mesh_SetFaceObjIDs(HZK_MESH__* mesh, const int32_t* src, uint32_t first,
                              uint32_t count) {
    return ZK_Mesh__SetFaceIDs(mesh, src, first, count, 0, 1);
}
int32_t ZK_Mesh_SetFacesMatID(HZK_MESH__* mesh, int32_t value, uint32_t first, uint32_t count) {
    // The address of the parameter is enough, because fill mode reads one value and does so before
    // the call returns.
    return ZK_Mesh__SetFaceIDs(mesh, &value, first, count, 1, 0);
}
int32_t ZK_Mesh_SetFacesObjID(HZK_MESH__* mesh, int32_t value, uint32_t first, uint32_t count) {
    return ZK_Mesh__SetFaceIDs(mesh, &value, first, count, 1, 1);
}

// Hands out the position sub-mesh's own arrays, not copies, so they stay owned by the mesh and end
// with it. On an invalid handle the struct is cleared as well as null returned, so no old pointers
// remain in it.
_ZK_MESH_RAW_F32* Get_PosMeshRaw_From_ZKMesh(_ZK_MESH_RAW_F32* raw, HZK_MESH__* handle) {
    if (raw == nullptr) return nullptr;
    const _ZK_MESH_RES* mesh = ZK_Mesh__Res(handle);
    if (mesh == nullptr) {
        *raw = _ZK_MESH_RAW_F32{};
        return nullptr;
    }
    const _ZK_MESH_VF_RES& pos = mesh->SubMeshes[ZK_MESH_SUB_POS];
    raw->Positions = pos.Verts;
    raw->Faces = pos.Faces;
    raw->NumVerts = pos.NumVerts;
    raw->NumFaces = mesh->NumFaces;
    return raw;
}

} // extern "C"

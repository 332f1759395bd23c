// Render mesh builders: the subdivided rectangle and the join of several
// meshes into one.
#include <cstdint>
#include <cstring>

#include "render/zk_mesh.h"
#include "render/zk_mesh_internal.h"

namespace {

// Vertex indices are signed 32-bit, so no sub-mesh may hold more vertices
// than an index can name; face counts are unsigned 32-bit.
constexpr uint64_t kMaxVerts = uint64_t{INT32_MAX} + 1;
constexpr uint64_t kMaxFaces = UINT32_MAX;

// Casts three unsigned indices to the signed fields of a triple. The plane builder keeps its
// vertex counts at or below 2^31, so its largest index is INT32_MAX and the cast keeps the value.
_ZK_LFACE Face(uint32_t i0, uint32_t i1, uint32_t i2) {
    return _ZK_LFACE{static_cast<int32_t>(i0), static_cast<int32_t>(i1), static_cast<int32_t>(i2)};
}

// Appends one source sub-mesh to the result's sub-mesh at the running vertex
// offset, its n face triples at face F raised by that offset.
void AppendSubMesh(_ZK_MESH_VF_RES& dst, const _ZK_MESH_VF_RES& src, uint32_t vertOffset,
                   uint32_t faceOffset, uint32_t n) {
    // The caller passes a source with vertices and a destination sized to the sum over the
    // sources, so the block fits behind vertOffset. Widening to size_t first keeps the byte count
    // from wrapping at 32 bits.
    std::memcpy(dst.Verts + vertOffset, src.Verts, size_t{src.NumVerts} * sizeof(_ZK_VEC3D_F32));
    _ZK_LFACE* out = dst.Faces + faceOffset;
    // Unsigned arithmetic: an index that was already out of range in the
    // source stays wrong but never overflows a signed integer.
    for (uint32_t f = 0; f < n; ++f) {
        const _ZK_LFACE& in = src.Faces[f];
        out[f] = Face(static_cast<uint32_t>(in.i0) + vertOffset,
                      static_cast<uint32_t>(in.i1) + vertOffset,
                      static_cast<uint32_t>(in.i2) + vertOffset);
    }
}

} // namespace

extern "C" {

// Checks the counts in 64 bits, creates the mesh and the optional map, then writes straight into
// the record's arrays. The handle goes to *out at the very end, so an earlier return leaves null
// there.
int32_t ZK_Mesh_CreatePlane(HZK_MESH__** out, float cx, float cy, float width, float height,
                            uint32_t segX, uint32_t segY, int cornerNormals, int withMap) {
    if (out == nullptr) return ZK_MESH_E_HANDLE;
    *out = nullptr;
    if (segX == 0) segX = 1;
    if (segY == 0) segY = 1;
    // For huge segment counts the doubling can wrap even 64 bits, but the grid count is then at
    // least 2^63 and is refused. With both counts at 0xFFFFFFFF the grid product wraps to 0
    // instead, while the wrapped face count still lies far above its limit.
    const uint64_t numFaces = 2 * uint64_t{segX} * segY;
    const uint64_t numGrid = (uint64_t{segX} + 1) * (uint64_t{segY} + 1);
    const uint64_t numNormals = cornerNormals ? 3 * numFaces : 1;
    if (numFaces > kMaxFaces || numGrid > kMaxVerts || numNormals > kMaxVerts)
        return ZK_MESH_E_ALLOC;

    HZK_MESH__* handle = nullptr;
    const auto n = static_cast<uint32_t>(numNormals);
    int32_t status = ZK_Mesh_Create(&handle, static_cast<uint32_t>(numFaces),
                                    static_cast<uint32_t>(numGrid), n, n, n);
    if (status != ZK_MESH_OK) return status;
    if (withMap) {
        // *out is still null here, so the local handle is the sole reference to the mesh and a
        // failure must release it before returning.
        status = ZK_Mesh_SetMapEnable(handle, 0, static_cast<uint32_t>(numGrid));
        if (status != ZK_MESH_OK) {
            ZK_Mesh_Release(handle);
            return status;
        }
    }
    _ZK_MESH_RES* mesh = ZK_Mesh__Res(handle);
    _ZK_MESH_VF_RES& pos = mesh->SubMeshes[ZK_MESH_SUB_POS];
    _ZK_MESH_VF_RES* map = withMap ? &mesh->SubMeshes[ZK_MESH_SUB_MAP0] : nullptr;

    // Vertices per grid row, and so the index step from a vertex to the one above it. The sum
    // cannot wrap, because segX = 0xFFFFFFFF was refused by the count check.
    const uint32_t e = segX + 1;
    for (uint32_t i = 0; i <= segY; ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(segY);
        for (uint32_t j = 0; j <= segX; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(segX);
            const size_t k = size_t{i} * e + j;
            // With cx = 3 and width = 4, u = 0 gives x = 1 and u = 1 gives x = 5.
            pos.Verts[k] = _ZK_VEC3D_F32{(u - 0.5f) * width + cx, (v - 0.5f) * height + cy, 0.0f};
            if (map != nullptr) map->Verts[k] = _ZK_VEC3D_F32{u, v, 0.0f};
        }
    }

    _ZK_LFACE* faces = pos.Faces;
    for (uint32_t i = 0; i < segY; ++i) {
        for (uint32_t j = 0; j < segX; ++j) {
            // k is the cell's lower left vertex; its two faces share the diagonal from k + 1 to k
            // + e. For 2 x 1 segments e is 3, and cell j = 1 gives (1, 2, 4) and (5, 4, 2).
            const uint32_t k = i * e + j;
            *faces++ = Face(k, k + 1, k + e);
            *faces++ = Face(k + e + 1, k + e, k + 1);
        }
    }
    // Map vertices are numbered like the grid positions, so the same triples fit both.
    if (map != nullptr)
        std::memcpy(map->Faces, pos.Faces, size_t{mesh->NumFaces} * sizeof(_ZK_LFACE));

    const _ZK_VEC3D_F32 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (uint32_t a = 0; a < 3; ++a) {
        _ZK_MESH_VF_RES& sub = mesh->SubMeshes[ZK_MESH_SUB_NORMX + a];
        for (uint32_t k = 0; k < n; ++k) sub.Verts[k] = axes[a];
        // Without corner normals every triple stays (0, 0, 0) as created.
        if (cornerNormals) {
            for (uint32_t f = 0; f < mesh->NumFaces; ++f)
                sub.Faces[f] = Face(3 * f, 3 * f + 1, 3 * f + 2);
        }
    }
    *out = handle;
    return ZK_MESH_OK;
}

// Works in two passes over src: the first sums the counts, the second copies. Nothing is allocated
// until every handle and total has passed. The same handle may stand in src several times.
int32_t ZK_Mesh_CreateAttachedMeshs(HZK_MESH__** out, HZK_MESH__* const* src, uint32_t count,
                                    int objIdsFromIndex) {
    if (out == nullptr) return ZK_MESH_E_HANDLE;
    *out = nullptr;
    if (count == 0) return ZK_MESH_E_NO_SOURCES;
    if (src == nullptr) return ZK_MESH_E_HANDLE;
    for (uint32_t s = 0; s < count; ++s)
        if (!ZK_Mesh_IsValidHandle(src[s])) return ZK_MESH_E_HANDLE;

    // Totals in 64 bits: a sum that no longer fits the mesh's 32-bit counts
    // would otherwise wrap and leave the copies below writing past the arrays.
    uint64_t numFaces = 0;
    uint64_t numVerts[ZK_MESH_NUM_SUBMESHES] = {};
    for (uint32_t s = 0; s < count; ++s) {
        const _ZK_MESH_RES* m = ZK_Mesh__Res(src[s]);
        // At most 2^32 - 1 sources of at most 2^32 - 1 faces stay below 2^64, so the sum itself
        // cannot wrap.
        numFaces += m->NumFaces;
        for (uint32_t k = 0; k < ZK_MESH_NUM_SUBMESHES; ++k)
            numVerts[k] += m->SubMeshes[k].NumVerts;
    }
    if (numFaces > kMaxFaces) return ZK_MESH_E_ALLOC;
    for (uint64_t v : numVerts)
        if (v > kMaxVerts) return ZK_MESH_E_ALLOC;

    HZK_MESH__* handle = nullptr;
    int32_t status =
        ZK_Mesh_Create(&handle, static_cast<uint32_t>(numFaces), static_cast<uint32_t>(numVerts[0]),
                       static_cast<uint32_t>(numVerts[1]), static_cast<uint32_t>(numVerts[2]),
                       static_cast<uint32_t>(numVerts[3]));
    if (status != ZK_MESH_OK) return status;
    for (uint32_t c = 0; c < ZK_MESH_NUM_MAPS; ++c) {
        const auto v = static_cast<uint32_t>(numVerts[ZK_MESH_SUB_MAP0 + c]);
        if (v == 0) continue;
        status = ZK_Mesh_SetMapEnable(handle, c, v);
        if (status != ZK_MESH_OK) {
            ZK_Mesh_Release(handle);
            return status;
        }
    }

    _ZK_MESH_RES* dst = ZK_Mesh__Res(handle);
    // Vertex offsets run separately per sub-mesh because the sources' vertex counts differ between
    // sub-meshes; the face offset is shared, since a mesh has one face count.
    uint32_t vertOffset[ZK_MESH_NUM_SUBMESHES] = {};
    uint32_t faceOffset = 0;
    for (uint32_t s = 0; s < count; ++s) {
        const _ZK_MESH_RES* m = ZK_Mesh__Res(src[s]);
        const uint32_t n = m->NumFaces;
        for (uint32_t k = 0; k < ZK_MESH_NUM_SUBMESHES; ++k) {
            const _ZK_MESH_VF_RES& from = m->SubMeshes[k];
            _ZK_MESH_VF_RES& to = dst->SubMeshes[k];
            // Three cases: the source has the sub-mesh, another source has it, or none does. In
            // the last case the channel is disabled in the result and is left alone.
            if (from.NumVerts > 0) {
                AppendSubMesh(to, from, vertOffset[k], faceOffset, n);
                vertOffset[k] += from.NumVerts;
            } else if (to.NumVerts > 0) {
                // These zero triples name vertex 0 of the joined channel, which comes from the
                // first source that has the channel.
                std::memset(to.Faces + faceOffset, 0, size_t{n} * sizeof(_ZK_LFACE));
            }
        }
        std::memcpy(dst->FaceMatIDs + faceOffset, m->FaceMatIDs, size_t{n} * sizeof(int32_t));
        if (objIdsFromIndex == 0) {
            std::memcpy(dst->FaceObjIDs + faceOffset, m->FaceObjIDs, size_t{n} * sizeof(int32_t));
        } else {
            for (uint32_t f = 0; f < n; ++f)
                dst->FaceObjIDs[faceOffset + f] = static_cast<int32_t>(s);
        }
        // Raised after the inner loop, because the sub-meshes and both ID arrays of this source
        // use the same face offset.
        faceOffset += n;
    }
    *out = handle;
    return ZK_MESH_OK;
}

} // extern "C"

/*
 * Turns a render mesh into a flat byte blob and back. Encoding writes a header, one record per
 * sub-mesh with vertices, then two arrays of per-face IDs, and decoding reads them in that same
 * order. The decoder first stages everything in plain vectors, checking counts, indexes and
 * coordinates as it goes, and creates the mesh only once the whole blob has passed. Both
 * directions treat the first four sub-meshes as mandatory and the maps as optional, so a change to
 * the layout has to be made in both functions.
 */
#include "document/mesh_blob_internal.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "document/blob_io_internal.h"
#include "document/document_status.h"
#include "document/handle_ptr_internal.h"
#include "foundation/zk_types.h"

namespace torvane::document {

namespace {

// Names a sub-mesh for error messages. Map numbers start after the fixed sub-meshes, so index 4
// gives "Map 0".
std::string SubMeshName(uint32_t k) {
    static const char* const kFixed[] = {"Pos", "NormX", "NormY", "NormZ"};
    return k < ZK_MESH_NUM_FIXED_SUBMESHES
               ? std::string(kFixed[k])
               : "Map " + std::to_string(k - ZK_MESH_NUM_FIXED_SUBMESHES);
}

// One decoded record, kept until all are read, because ZK_Mesh_Create needs the vertex counts of
// all four fixed sub-meshes at once.
struct TSubMesh {
    uint32_t Index = 0;
    std::vector<_ZK_VEC3D_F32> Verts;
    std::vector<_ZK_LFACE> Faces;
};

} // namespace

bool EncodeMeshBlob(const HZK_MESH__* constMesh, std::vector<uint8_t>* out) {
    // The mesh interface takes non-const handles; nothing here changes it.
    HZK_MESH__* mesh = const_cast<HZK_MESH__*>(constMesh);
    const uint32_t numFaces = ZK_Mesh_GetNumFaces(mesh);
    // A mesh without faces is refused here because DecodeMeshBlob would not accept its blob
    // either.
    if (numFaces == ZK_MESH_INVALID_COUNT || numFaces == 0) return false;

    // Collected before writing, since the number of records stands in the header ahead of them. An
    // empty map is left out; an empty fixed sub-mesh fails the whole mesh.
    std::vector<uint32_t> present;
    for (uint32_t k = 0; k < ZK_MESH_NUM_SUBMESHES; ++k) {
        const uint32_t nv = ZK_Mesh_VF_GetNumVerts(ZK_Mesh_GetSubMesh(mesh, k));
        if (nv != 0 && nv != ZK_MESH_INVALID_COUNT)
            present.push_back(k);
        else if (k < ZK_MESH_NUM_FIXED_SUBMESHES)
            return false;
    }
    // Built apart from out, so a getter that fails halfway leaves out as it was.
    std::vector<uint8_t> blob;
    TBlobWriter w(&blob);
    w.Bytes(kMeshBlobMagic, 4);
    w.U32(kMeshBlobVersion);
    w.U32(numFaces);
    w.U32(static_cast<uint32_t>(present.size()));
    std::vector<_ZK_VEC3D_F32> verts;
    // Sized once for the whole loop: each sub-mesh has its own face array, but all have numFaces
    // entries.
    std::vector<_ZK_LFACE> faces(numFaces);
    for (uint32_t k : present) {
        HZK_MESH_VF sub = ZK_Mesh_GetSubMesh(mesh, k);
        const uint32_t nv = ZK_Mesh_VF_GetNumVerts(sub);
        verts.resize(nv);
        if (ZK_Mesh_VF_GetVerts(sub, verts.data(), 0, nv) != 0 ||
            ZK_Mesh_VF_GetFaces(sub, faces.data(), 0, numFaces) != 0)
            return false;
        w.U32(k);
        w.U32(nv);
        w.Words(verts.data(), size_t(nv) * 3);
        w.Words(faces.data(), size_t(numFaces) * 3);
    }
    std::vector<int32_t> ids(numFaces);
    // The order matters: DecodeMeshBlob takes the first array as material IDs and the second as
    // object IDs.
    for (uint32_t which = 0; which < 2; ++which) {
        if (ZK_Mesh__GetFaceIDs(mesh, ids.data(), 0, numFaces, which) != 0) return false;
        w.Words(ids.data(), numFaces);
    }
    out->insert(out->end(), blob.begin(), blob.end());
    return true;
}

HZK_MESH__* DecodeMeshBlob(const uint8_t* data, size_t size, int32_t* status, std::string* error) {
    auto fail = [&](std::string message) -> HZK_MESH__* {
        *status = DOC_E_FORMAT;
        *error = std::move(message);
        return nullptr;
    };
    TBlobReader r(data, size);
    char magic[4] = {};
    r.Bytes(magic, 4);
    const uint32_t version = r.U32();
    const uint32_t numFaces = r.U32();
    const uint32_t numSub = r.U32();
    if (!r.Ok() || std::memcmp(magic, kMeshBlobMagic, 4) != 0) return fail("not a mesh blob");
    if (version != kMeshBlobVersion)
        return fail("mesh blob version " + std::to_string(version) + " is not supported");
    if (numFaces == 0) return fail("a mesh without faces");
    if (numSub < ZK_MESH_NUM_FIXED_SUBMESHES || numSub > ZK_MESH_NUM_SUBMESHES)
        return fail(std::to_string(numSub) + " sub-meshes (4 ... 104 expected)");
    // Everything the counts promise must be in the blob before anything is
    // allocated for it.
    const uint64_t faceBytes = uint64_t(numFaces) * 12;
    // Vertex counts are not known yet, so this is a lower bound: 8 bytes of index and count plus
    // the faces per record, and two 4-byte IDs per face. With 4 sub-meshes and 2 faces that is 4 *
    // (8 + 24) + 16 = 144 bytes. The sum is taken in 64 bits so that a large face count cannot
    // wrap.
    if (!r.Has(uint64_t(numSub) * (8 + faceBytes) + uint64_t(numFaces) * 8))
        return fail("the blob ends early");

    std::vector<TSubMesh> subs(numSub);
    for (uint32_t s = 0; s < numSub; ++s) {
        TSubMesh& sub = subs[s];
        sub.Index = r.U32();
        const uint32_t nv = r.U32();
        // The first four records must carry indexes 0 to 3 exactly. Maps may leave gaps but must
        // rise, which also rules out duplicates: after index 5, 7 is accepted and 5 is not.
        const uint32_t expected = s < ZK_MESH_NUM_FIXED_SUBMESHES ? s : subs[s - 1].Index + 1;
        if (s < ZK_MESH_NUM_FIXED_SUBMESHES
                ? sub.Index != expected
                : sub.Index < expected || sub.Index >= ZK_MESH_NUM_SUBMESHES)
            return fail("sub-mesh " + std::to_string(s) + " has index " +
                        std::to_string(sub.Index) + " (Pos, NormX, NormY, NormZ, then maps in " +
                        "rising order)");
        const std::string name = SubMeshName(sub.Index);
        if (nv == 0) return fail(name + " has no vertices");
        // The earlier check left out the vertices, so each count is tested against the remaining
        // bytes before the vectors are resized.
        if (!r.Has(uint64_t(nv) * 12 + faceBytes)) return fail("the blob ends early in " + name);
        sub.Verts.resize(nv);
        sub.Faces.resize(numFaces);
        r.Words(sub.Verts.data(), size_t(nv) * 3);
        r.Words(sub.Faces.data(), size_t(numFaces) * 3);
        for (uint32_t v = 0; v < nv; ++v) {
            const _ZK_VEC3D_F32& p = sub.Verts[v];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return fail("vertex " + std::to_string(v) + " of " + name + " is not finite");
        }
        for (uint32_t f = 0; f < numFaces; ++f) {
            const _ZK_LFACE& face = sub.Faces[f];
            // As unsigned values, negative indexes turn huge (-1 becomes 4294967295), so the
            // single comparison with nv refuses them too.
            const uint32_t corners[3] = {uint32_t(face.i0), uint32_t(face.i1), uint32_t(face.i2)};
            for (uint32_t c : corners)
                if (c >= nv)
                    return fail("face " + std::to_string(f) + " of " + name + " names vertex " +
                                std::to_string(c) + " of " + std::to_string(nv));
        }
    }
    std::vector<int32_t> matIds(numFaces), objIds(numFaces);
    r.Words(matIds.data(), numFaces);
    r.Words(objIds.data(), numFaces);
    if (!r.Ok()) return fail("the blob ends early");
    // Leftover bytes mean the counts and the data disagree, so they are an error and not ignored.
    if (r.Remaining() != 0)
        return fail(std::to_string(r.Remaining()) + " bytes after the end of the mesh");

    HZK_MESH__* raw = nullptr;
    int32_t rc = ZK_Mesh_Create(&raw, numFaces, uint32_t(subs[0].Verts.size()),
                                uint32_t(subs[1].Verts.size()), uint32_t(subs[2].Verts.size()),
                                uint32_t(subs[3].Verts.size()));
    // Holds the handle through the steps below; only success hands it to the caller through
    // release().
    TMeshPtr mesh(raw);
    // Maps are enabled with their vertex counts before the next loop fills them. The call takes a
    // channel number, so sub-mesh 5 enables channel 1.
    for (size_t s = ZK_MESH_NUM_FIXED_SUBMESHES; rc == 0 && s < subs.size(); ++s)
        rc = ZK_Mesh_SetMapEnable(mesh.get(), subs[s].Index - ZK_MESH_NUM_FIXED_SUBMESHES,
                                  uint32_t(subs[s].Verts.size()));
    // The first nonzero rc stops this loop and skips the steps after it, so the code reported
    // below is that of the call that failed.
    for (size_t s = 0; rc == 0 && s < subs.size(); ++s) {
        HZK_MESH_VF sub = ZK_Mesh_GetSubMesh(mesh.get(), subs[s].Index);
        rc = ZK_Mesh_VF_SetVerts(sub, subs[s].Verts.data(), 0, uint32_t(subs[s].Verts.size()));
        if (rc == 0) rc = ZK_Mesh_VF_SetFaces(sub, subs[s].Faces.data(), 0, numFaces);
    }
    if (rc == 0) rc = ZK_Mesh_SetFaceMatIDs(mesh.get(), matIds.data(), 0, numFaces);
    if (rc == 0) rc = ZK_Mesh_SetFaceObjIDs(mesh.get(), objIds.data(), 0, numFaces);
    if (rc != 0) {
        *status = rc == ZK_MESH_E_ALLOC ? DOC_E_MEMORY : DOC_E_FORMAT;
        *error = std::string("the mesh cannot be built (") + ZK_Mesh_StatusString(rc) + ")";
        return nullptr;
    }
    return mesh.release();
}

} // namespace torvane::document

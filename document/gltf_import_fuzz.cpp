// libFuzzer target: glTF and GLB files from arbitrary bytes (data URIs only:
// a file in memory has no folder). Every input is refused with a message or
// gives meshes whose indices all name vertices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/exchange.h"
#include "render/zk_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TGltfImportLimits limits;
    limits.MaxTriangles = 1u << 20;
    limits.MaxNodes = 4096;
    TGltfImportResult r = Import_GltfMemory(data, size, limits);
    if (r.Ok() == r.Meshes.empty()) std::abort();
    for (const TImportedMesh& m : r.Meshes) {
        _ZK_MESH_RAW_F32 raw;
        HZK_MESH__* mesh = const_cast<HZK_MESH__*>(m.Object->GetMesh());
        if (Get_PosMeshRaw_From_ZKMesh(&raw, mesh) == nullptr) std::abort();
        for (uint32_t f = 0; f < raw.NumFaces; ++f)
            if (uint32_t(raw.Faces[f].i0) >= raw.NumVerts ||
                uint32_t(raw.Faces[f].i1) >= raw.NumVerts ||
                uint32_t(raw.Faces[f].i2) >= raw.NumVerts)
                std::abort();
    }
    return 0;
}

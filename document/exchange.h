// Exchange with other programs: the whole scene exported in world space as
// Wavefront OBJ with an MTL file, or as glTF 2.0 binary (.glb) with the
// materials' base colours and diffuse textures; glTF 2.0 files (.gltf, .glb)
// imported as fixed meshes with their base colour.
//
// Exports write complete files through a temporary file and a rename. Light
// planes are not exported: neither format has an area light.
//
// Imported files are outside input: every index, count and size is checked,
// and a .gltf file may name buffers and images only by data URIs or by
// relative paths that stay inside its own folder (no absolute paths, no
// ".."). The file's y-up coordinates become this program's z-up ones.
//
// Threads: any thread; the scene is only read (exports).
#ifndef TORVANE_DOCUMENT_EXCHANGE_H
#define TORVANE_DOCUMENT_EXCHANGE_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "document/document_status.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/scene3d.h"

struct TObjExportOptions {
    // false: coordinates as this program has them (z up), as its own OBJ
    // import places files. true: turned to y up (x, z, -y), as most other
    // programs read OBJ files.
    bool YUp = false;
};

// Writes objPath, its MTL file (same name, extension .mtl) and the diffuse,
// specular and normal pictures beside it as NAME_<n>.png. One OBJ object per
// geometry object, named after it, with its material.
TDocumentResult Export_SceneObj(const TScene3D& scene, const std::filesystem::path& objPath,
                                const TObjExportOptions& options = {});

// Writes the scene as one self-contained glTF 2.0 binary file: a node and a
// mesh per geometry object (vertices in world space, y up), a material per
// object with its diffuse colour (and diffuse picture) as the base colour.
TDocumentResult Export_SceneGlb(const TScene3D& scene, const std::filesystem::path& glbPath);
// The same file's bytes.
TDocumentResult Export_SceneGlbMemory(const TScene3D& scene, std::vector<uint8_t>* out);

// What an import accepts at most (the OBJ reader's limits: triangle and
// vertex counts an int32 index can name).
struct TGltfImportLimits {
    uint64_t MaxFileBytes = 2ull << 30;    // the file, and each external buffer
    uint64_t MaxTriangles = 0x7FFFFFFFull; // over all primitives
    uint32_t MaxNodes = 1u << 20;
};

struct TImportedMesh {
    std::unique_ptr<TGeomFixedMesh> Object; // world-space mesh, named, placed at the origin
    _ZK_VEC4D_F32 BaseColor;                // linear r, g, b and weight 1
};

struct TGltfImportResult : TDocumentResult {
    std::vector<TImportedMesh> Meshes; // one per triangle primitive of each placed mesh
};

// Reads a .gltf or .glb file (told apart by content).
TGltfImportResult Import_Gltf(const std::filesystem::path& path, const TGltfImportLimits& = {});
// Reads a glTF held in memory; it may use data URIs only.
TGltfImportResult Import_GltfMemory(const void* data, size_t size, const TGltfImportLimits& = {});

// Appends the imported objects to scene, each with a default material whose
// diffuse colour is its base colour; returns how many were added (the
// objects leave result).
unsigned int Import_AddToScene(TScene3D& scene, TGltfImportResult& result);

#endif

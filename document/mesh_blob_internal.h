// Fixed meshes in scene files: every sub-mesh of a render mesh that has
// vertices (positions, the three normal channels, the enabled texture
// channels) with its vertex and face arrays, and the per-face material and
// object IDs, as one little-endian blob. docs/scene-format.md gives the
// layout.
#ifndef TORVANE_DOCUMENT_MESH_BLOB_INTERNAL_H
#define TORVANE_DOCUMENT_MESH_BLOB_INTERNAL_H

#include <cstdint>
#include <string>
#include <vector>

#include "render/zk_mesh.h"

namespace torvane::document {

// The blob's first four bytes and its version.
inline constexpr char kMeshBlobMagic[4] = {'T', 'V', 'M', 'B'};
inline constexpr uint32_t kMeshBlobVersion = 1;

// Appends the blob of mesh to out; false (out unchanged) for an invalid mesh.
bool EncodeMeshBlob(const HZK_MESH__* mesh, std::vector<uint8_t>* out);

// A new mesh from a blob, or null with *status (DOC_E_FORMAT, DOC_E_MEMORY)
// and *error saying what is wrong ("face 7 of Map 0 names vertex 12 of 10").
// Every face index is checked against its sub-mesh's vertices and every
// vertex component must be finite.
HZK_MESH__* DecodeMeshBlob(const uint8_t* data, size_t size, int32_t* status, std::string* error);

} // namespace torvane::document

#endif

// A geometry object's render mesh in world space as plain arrays: what the
// exports write.
#ifndef TORVANE_DOCUMENT_WORLD_MESH_INTERNAL_H
#define TORVANE_DOCUMENT_WORLD_MESH_INTERNAL_H

#include <vector>

#include "foundation/zk_types.h"
#include "scene/object3d.h"

namespace torvane::document {

struct TWorldMesh {
    std::vector<_ZK_VEC3D_F32> Pos, Uv, Norm; // normals of unit length
    // Faces whose every index names a vertex (others are left out); UvFaces
    // is empty without texture channel 0.
    std::vector<_ZK_LFACE> PosFaces, UvFaces, NormFaces;
};

// False when obj is not geometry or has no mesh.
bool ReadWorldMesh(const TObject3D& obj, TWorldMesh* out);

} // namespace torvane::document

#endif

// The flat rectangle shared by the plane and the light plane.
#ifndef TORVANE_SCENE_GEOM_PLANE_INTERNAL_H
#define TORVANE_SCENE_GEOM_PLANE_INTERNAL_H

#include "foundation/zk_types.h"
#include "render/zk_mesh.h"
#include "scene/object3d.h"

namespace torvane::scene {

// A width x length rectangle on z = 0 centred on the origin: the corners
// (-w/2, l/2), (-w/2, -l/2), (w/2, -l/2), (w/2, l/2) as one two-sided quad;
// null on failure.
TGDIGeometry* CreateRectDrawGeometry(float width, float length);
// Its render mesh transformed by m; null on failure.
HZK_MESH__* CreateRectRenderMesh(float width, float length, const _ZK_MAT4X4_F32& m);

} // namespace torvane::scene

#endif

// The software displayer's geometry cache: one draw geometry per object slot
// of the scene, rebuilt only when the slot's object changes its MeshID (a
// new shape, or another object in the slot), so moving, rotating or scaling
// an object costs no rebuild.
//
// User-interface thread only (it calls the objects' CreateDrawGeometry).
#ifndef TORVANE_DISPLAY_GEOMETRY_CACHE_H
#define TORVANE_DISPLAY_GEOMETRY_CACHE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/object3d.h"

class TScene3D;

// _TGDIGEOMETRY_BY_ID: one cache entry.
struct _TGDIGEOMETRY_BY_ID {
    // The draw geometry built for the object in this slot; null when the slot
    // is empty (or the object has no shape).
    std::unique_ptr<TGDIGeometry> Geometry;
    // The object's MeshID when Geometry was built.
    uint64_t CachedMeshID = 0;
};

using TGDIGeometryCache = std::vector<_TGDIGEOMETRY_BY_ID>;

// Brings cache in line with scene: entries beyond the object count are
// destroyed and the cache takes the object count; a slot whose object is null
// is emptied; a slot that is empty or whose MeshID differs from its object's
// gets a new geometry (CreateDrawGeometry) and that MeshID. Returns the
// number of geometries built. May throw std::bad_alloc (the cache then holds
// what was done so far).
uint32_t GeometryCache_Update(TGDIGeometryCache& cache, const TScene3D& scene);

#endif

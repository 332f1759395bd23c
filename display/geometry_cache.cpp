// The geometry cache by object slot and MeshID.
#include "display/geometry_cache.h"

#include "scene/scene3d.h"

// Matches slots to objects by index alone, so an object that moves to another slot is rebuilt
// there unless the MeshIDs agree.
uint32_t GeometryCache_Update(TGDIGeometryCache& cache, const TScene3D& scene) {
    const unsigned int n = scene.GetNumObject3Ds();
    cache.resize(n); // destroys the geometries of the removed slots
    uint32_t built = 0;
    for (unsigned int i = 0; i < n; ++i) {
        _TGDIGEOMETRY_BY_ID& entry = cache[i];
        const TObject3D* object = scene.GetObject3Ds(i);
        if (object == nullptr) {
            entry.Geometry.reset();
            entry.CachedMeshID = 0;
            continue;
        }
        if (entry.Geometry == nullptr || entry.CachedMeshID != object->GetMeshID()) {
            // The old geometry is freed before the new one is built, so the two never coexist. If
            // building throws, the slot is left empty and the next update tries again.
            entry.Geometry.reset();
            entry.Geometry.reset(object->CreateDrawGeometry());
            entry.CachedMeshID = object->GetMeshID();
            ++built;
        }
    }
    return built;
}

// Test helpers both display test binaries share (the software and the
// hardware viewport's): an owning pointer for surfaces, a platform installed
// for a scope, and draw geometries from plain lists. Needs no Qt application.
#ifndef TORVANE_DISPLAY_DISPLAY_SHARED_TESTUTIL_H
#define TORVANE_DISPLAY_DISPLAY_SHARED_TESTUTIL_H

#include <cstdint>
#include <memory>
#include <vector>

#include "display/wgdi_bitmap.h"
#include "foundation/zk_core.h"
#include "platform/platform.h"
#include "scene/object3d.h"

namespace torvane::display::test {

// A surface released when it goes out of scope.
struct SurfaceDeleter {
    void operator()(_HWGDI_BITMAP__* s) const { WGDI_Bitmap_Release(s); }
};
using SurfacePtr = std::unique_ptr<_HWGDI_BITMAP__, SurfaceDeleter>;

// Installs a platform for the scope of a test.
class TPlatformScope {
public:
    explicit TPlatformScope(TPlatform* p) { TPlatform::Set(p); }
    ~TPlatformScope() { TPlatform::Set(nullptr); }
};

// A new draw geometry of the polygons given over verts (the caller owns it).
inline TGDIGeometry* NewDrawGeometry(const std::vector<_ZK_VEC3D_F32>& verts,
                                     const std::vector<std::vector<uint32_t>>& polys,
                                     uint32_t twoSided) {
    auto* v = static_cast<_ZK_VEC3D_F32*>(ZK_MAlloc(sizeof(_ZK_VEC3D_F32) * verts.size()));
    auto* p = static_cast<_GDI_GEOM_POLY*>(ZK_MAlloc(sizeof(_GDI_GEOM_POLY) * polys.size()));
    for (size_t i = 0; i < verts.size(); ++i) v[i] = verts[i];
    for (size_t i = 0; i < polys.size(); ++i) {
        p[i].NumVerts = uint32_t(polys[i].size());
        p[i].Indices = static_cast<uint32_t*>(ZK_MAlloc(sizeof(uint32_t) * polys[i].size()));
        for (size_t k = 0; k < polys[i].size(); ++k) p[i].Indices[k] = polys[i][k];
    }
    return new TGDIGeometry(uint32_t(verts.size()), uint32_t(polys.size()), v, p, twoSided);
}

} // namespace torvane::display::test

#endif

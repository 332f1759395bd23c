// Helpers the primitives build their shapes with: the parameter limits of the
// setters, the size limit, a draw geometry under construction, render-mesh
// channels assembled in scratch arrays and handed to the render mesh in one
// go, and the flat rectangle of the plane and the light plane.
#ifndef TORVANE_SCENE_GEOM_BUILD_INTERNAL_H
#define TORVANE_SCENE_GEOM_BUILD_INTERNAL_H

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <vector>

#include "foundation/zk_nothrow.h"
#include "foundation/zk_types.h"
#include "render/zk_mesh.h"
#include "scene/object3d.h"

namespace torvane::scene {

// A value as the setters store it: one that is not a finite number keeps
// current, so no shape or light is ever built from a NaN or an infinity.
// Constructors, which have no value yet, pass 0.
template <class R>
R FiniteOr(R v, R current) {
    return std::isfinite(v) ? v : current;
}

// Sizes below 0 become 0.
inline float NotNegative(float v) {
    return v < 0 ? 0.0f : v;
}

// Counts below least become least.
inline uint32_t AtLeast(uint32_t n, uint32_t least) {
    return n < least ? least : n;
}

// The largest vertex, face, polygon or texture-coordinate count one shape may
// have. Counts are derived in 64 bits from the sides and segments, which the
// setters accept unbounded; a shape beyond this (about 300 MB as a render
// mesh) is refused instead of overflowing or exhausting memory.
constexpr uint64_t kMaxGeomCount = uint64_t{1} << 22;

// True when every count is at most kMaxGeomCount.
bool GeomCountsFit(std::initializer_list<uint64_t> counts);

// A draw geometry under construction. Allocates the vertex and polygon
// arrays and owns them, and every index array, until Finish() hands them to a
// TGDIGeometry.
class TGDIGeometryBuilder {
public:
    TGDIGeometryBuilder(uint32_t numVerts, uint32_t numPolys);
    ~TGDIGeometryBuilder();
    TGDIGeometryBuilder(const TGDIGeometryBuilder&) = delete;
    TGDIGeometryBuilder& operator=(const TGDIGeometryBuilder&) = delete;

    // False when an allocation failed.
    bool Ok() const { return ok_; }
    // The vertex array (null unless Ok()).
    _ZK_VEC3D_F32* Verts() { return verts_; }
    // Gives polygon i the n indices (reversed when flip is set).
    void SetPoly(uint32_t i, const uint32_t* indices, uint32_t n, bool flip);
    void SetPoly(uint32_t i, std::initializer_list<uint32_t> indices, bool flip = false) {
        SetPoly(i, indices.begin(), static_cast<uint32_t>(indices.size()), flip);
    }
    // Polygon i's index array of n entries, to be filled by the caller; null
    // on failure (Ok() turns false).
    uint32_t* AllocPoly(uint32_t i, uint32_t n);
    // The finished geometry, or null when anything failed. The builder is
    // empty afterwards.
    TGDIGeometry* Finish(uint32_t twoSided);

private:
    uint32_t numVerts_;
    uint32_t numPolys_;
    _ZK_VEC3D_F32* verts_;
    _GDI_GEOM_POLY* polys_;
    bool ok_;
};

// One channel of a render mesh: its vertices and one index triple per face.
struct TMeshChannel {
    std::vector<_ZK_VEC3D_F32> Verts;
    std::vector<_ZK_LFACE> Faces;
};

// The three channels a primitive fills: positions, texture channel 0 and the
// shading normals (NormZ). Every channel has the same face count.
struct TMeshParts {
    TMeshChannel Pos;
    TMeshChannel Map;
    TMeshChannel Norm;

    // Sizes every channel for numFaces faces and the given vertex counts.
    void Resize(uint32_t numFaces, uint32_t numPos, uint32_t numMap, uint32_t numNorm);
};

// A new render mesh of the parts (NormX and NormY get one zero vertex each),
// or null when it cannot be created.
HZK_MESH__* CreateMeshFromParts(const TMeshParts& parts);

// Transforms points (homogeneous division included) / directions by the upper
// 3x3 block of m, each normalised after.
void TransformPoints(std::vector<_ZK_VEC3D_F32>& points, const _ZK_MAT4X4_F32& m);
void TransformNormals(std::vector<_ZK_VEC3D_F32>& normals, const _ZK_MAT4X4_F32& m);

// Builders return null when memory runs out (foundation/zk_nothrow.h).
using torvane::NullOnBadAlloc;

// The points of a ring of n steps by repeated rotation: point k is
// (radius, 0) turned counter-clockwise k times by 2 pi / n, in single
// precision with the library's 2x2 rotation.
std::vector<_ZK_VEC2D_F32> RingPoints(uint32_t n, float radius = 1);

// A width x length rectangle on z = 0 centred on the origin: the corners
// (-w/2, l/2), (-w/2, -l/2), (w/2, -l/2), (w/2, l/2) as one two-sided quad;
// null on failure.
TGDIGeometry* CreateRectDrawGeometry(float width, float length);
// Its render mesh transformed by m; null on failure.
HZK_MESH__* CreateRectRenderMesh(float width, float length, const _ZK_MAT4X4_F32& m);

} // namespace torvane::scene

#endif

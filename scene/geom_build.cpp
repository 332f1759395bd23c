// Shape-building helpers shared by the primitives.
#include <algorithm>
#include <numbers>

#include "foundation/hx3d_inline.hpp"
#include "foundation/zk_core.h"
#include "scene/geom_build_internal.h"

namespace torvane::scene {

// An empty list fits. Callers test their 64-bit counts here before using the 32-bit ones, so a
// product such as 4 * n + 2 cannot wrap unnoticed.
bool GeomCountsFit(std::initializer_list<uint64_t> counts) {
    return std::all_of(counts.begin(), counts.end(), [](uint64_t n) { return n <= kMaxGeomCount; });
}

// ---- TGDIGeometryBuilder ----

TGDIGeometryBuilder::TGDIGeometryBuilder(uint32_t numVerts, uint32_t numPolys)
    : numVerts_(numVerts), numPolys_(numPolys), verts_(nullptr), polys_(nullptr), ok_(false) {
    verts_ = static_cast<_ZK_VEC3D_F32*>(ZK_CAlloc(numVerts_, sizeof(_ZK_VEC3D_F32)));
    // Zero-filled, so a polygon left unset owns no index array.
    polys_ = static_cast<_GDI_GEOM_POLY*>(ZK_CAlloc(numPolys_, sizeof(_GDI_GEOM_POLY)));
    // A null array counts as failure only if elements were asked for, since an allocator may
    // answer a request for nothing with null.
    ok_ = (verts_ != nullptr || numVerts_ == 0) && (polys_ != nullptr || numPolys_ == 0);
}

TGDIGeometryBuilder::~TGDIGeometryBuilder() {
    if (polys_ != nullptr) {
        for (uint32_t i = 0; i < numPolys_; ++i) ZK_MFree(polys_[i].Indices);
    }
    ZK_MFree(polys_);
    ZK_MFree(verts_);
}

uint32_t* TGDIGeometryBuilder::AllocPoly(uint32_t i, uint32_t n) {
    // Failure sticks: a bad index or a failed allocation clears ok_, after which further calls
    // return null and Finish refuses. Callers may therefore set many polygons and check once at
    // the end.
    if (!ok_ || i >= numPolys_) {
        ok_ = false;
        return nullptr;
    }
    auto* indices = static_cast<uint32_t*>(ZK_MAlloc(size_t{n} * sizeof(uint32_t)));
    if (indices == nullptr) {
        ok_ = false;
        return nullptr;
    }
    // The old array goes only after the new one is in hand. A polygon can be set twice without a
    // leak, and a failed allocation leaves its indices and count matching.
    ZK_MFree(polys_[i].Indices);
    polys_[i].Indices = indices;
    polys_[i].NumVerts = n;
    return indices;
}

void TGDIGeometryBuilder::SetPoly(uint32_t i, const uint32_t* indices, uint32_t n, bool flip) {
    uint32_t* out = AllocPoly(i, n);
    if (out == nullptr) return;
    // Reversing the order reverses the winding and so the side the polygon faces: {0, 1, 5, 4}
    // becomes {4, 5, 1, 0}.
    if (flip) {
        std::reverse_copy(indices, indices + n, out);
    } else {
        std::copy(indices, indices + n, out);
    }
}

TGDIGeometry* TGDIGeometryBuilder::Finish(uint32_t twoSided) {
    if (!ok_) return nullptr;
    TGDIGeometry* geometry =
        new (std::nothrow) TGDIGeometry(numVerts_, numPolys_, verts_, polys_, twoSided);
    // The builder still owns the arrays at this point, and its destructor frees them.
    if (geometry == nullptr) return nullptr;
    // Ownership has passed to the geometry. Without this reset the destructor would free the
    // arrays a second time; clearing ok_ makes a repeated Finish return null.
    verts_ = nullptr;
    polys_ = nullptr;
    numVerts_ = numPolys_ = 0;
    ok_ = false;
    return geometry;
}

// ---- Render-mesh parts ----

void TMeshParts::Resize(uint32_t numFaces, uint32_t numPos, uint32_t numMap, uint32_t numNorm) {
    Pos.Verts.resize(numPos);
    Map.Verts.resize(numMap);
    Norm.Verts.resize(numNorm);
    Pos.Faces.resize(numFaces);
    Map.Faces.resize(numFaces);
    Norm.Faces.resize(numFaces);
}

namespace {

bool FillChannel(HZK_MESH_VF sub, const TMeshChannel& channel) {
    return ZK_Mesh_VF_SetVerts(sub, channel.Verts.data(), 0,
                               static_cast<uint32_t>(channel.Verts.size())) == ZK_MESH_OK &&
           ZK_Mesh_VF_SetFaces(sub, channel.Faces.data(), 0,
                               static_cast<uint32_t>(channel.Faces.size())) == ZK_MESH_OK;
}

} // namespace

HZK_MESH__* CreateMeshFromParts(const TMeshParts& parts) {
    const auto numFaces = static_cast<uint32_t>(parts.Pos.Faces.size());
    HZK_MESH__* mesh = nullptr;
    if (ZK_Mesh_Create(&mesh, numFaces, static_cast<uint32_t>(parts.Pos.Verts.size()), 1, 1,
                       static_cast<uint32_t>(parts.Norm.Verts.size())) != ZK_MESH_OK)
        return nullptr;
    // The && chain fixes the order: the map channel is enabled with its vertex count before its
    // sub-mesh is fetched and filled, and the first failure skips the rest.
    const bool ok = ZK_Mesh_SetMapEnable(mesh, 0, static_cast<uint32_t>(parts.Map.Verts.size())) ==
                        ZK_MESH_OK &&
                    FillChannel(ZK_Mesh_GetSubMeshPos(mesh), parts.Pos) &&
                    FillChannel(ZK_Mesh_GetSubMeshMap(mesh, 0), parts.Map) &&
                    FillChannel(ZK_Mesh_GetSubMeshNormZ(mesh), parts.Norm);
    if (!ok) {
        ZK_Mesh_Release(mesh);
        return nullptr;
    }
    return mesh;
}

void TransformPoints(std::vector<_ZK_VEC3D_F32>& points, const _ZK_MAT4X4_F32& m) {
    for (_ZK_VEC3D_F32& p : points) hx3d::HX3DVec3TransformCoord4x4_f32(&p, &p, &m);
}

void TransformNormals(std::vector<_ZK_VEC3D_F32>& normals, const _ZK_MAT4X4_F32& m) {
    for (_ZK_VEC3D_F32& n : normals) {
        hx3d::HX3DVec3TransformNormal4x4_f32(&n, &n, &m);
        // The matrix may scale, which changes a direction's length.
        hx3d::HX3DVec3Normalize_f32(&n, &n);
    }
}

std::vector<_ZK_VEC2D_F32> RingPoints(uint32_t n, float radius) {
    std::vector<_ZK_VEC2D_F32> points(n);
    // Leaves before the division by n below.
    if (n == 0) return points;
    _ZK_MAT2X2_F32 rot;
    hx3d::HX3DMatrix2x2Rotation_f32(&rot, 2 * std::numbers::pi_v<float> / static_cast<float>(n));
    _ZK_VEC2D_F32 p{radius, 0};
    for (uint32_t k = 0; k < n; ++k) {
        points[k] = p;
        // Each point is turned from the previous one, so rounding builds up along the ring. With n
        // = 4 and radius 1 the points are about (1, 0), (0, 1), (-1, 0) and (0, -1).
        hx3d::HX3DVec2Transform2x2_f32(&p, &p, &rot);
    }
    return points;
}

} // namespace torvane::scene

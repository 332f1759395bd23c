// The collision space's one algorithm over the precision T (double for the
// _f64 set, float for the _f32 twin): the records and constants of each
// precision, the flat node and face records the fast search walks, and the
// ray-triangle test every search shares. Private to render/zk_cspace_*.cpp.
#ifndef TORVANE_RENDER_ZK_CSPACE_CORE_INTERNAL_H
#define TORVANE_RENDER_ZK_CSPACE_CORE_INTERNAL_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "foundation/hx3d_overloads.h"
#include "foundation/zk_check.h"
#include "foundation/zk_core.h"
#include "foundation/zk_handle.h"
#include "render/binpix.h"
#include "render/zk_cspace.h"
#include "render/zk_cspace_internal.h"

namespace torvane::render {

// The records of each precision. The routines on them are the overloads of
// foundation/hx3d_overloads.h, chosen by record type.
template <typename T>
struct CSpaceRecords;
template <>
struct CSpaceRecords<double> {
    using V3 = _ZK_VEC3D_F64;
    using M4 = _ZK_MAT4X4_F64;
    using Ray = _ZK_RAY3D_F64;
    using Space = _ZK_CSPACE_F64;
    using Entry = _ZK_CSPACE_MESH_F64;
    using Pixel = _ZK_CSPACE_PIXEL_F64;
    using Params = _ZK_CSPACE_GEN_PARAMS_F64;
    using FlatC = _ZK_CSPACE_ACCEL_F64;
};
template <>
struct CSpaceRecords<float> {
    using V3 = _ZK_VEC3D_F32;
    using M4 = _ZK_MAT4X4_F32;
    using Ray = _ZK_RAY3D_F32;
    using Space = _ZK_CSPACE_F32;
    using Entry = _ZK_CSPACE_MESH_F32;
    using Pixel = _ZK_CSPACE_PIXEL_F32;
    using Params = _ZK_CSPACE_GEN_PARAMS_F32;
    using FlatC = _ZK_CSPACE_ACCEL_F32;
};
template <typename T>
using V3 = typename CSpaceRecords<T>::V3;
template <typename T>
using M4 = typename CSpaceRecords<T>::M4;
template <typename T>
using Ray3 = typename CSpaceRecords<T>::Ray;
template <typename T>
using Space = typename CSpaceRecords<T>::Space;
template <typename T>
using Entry = typename CSpaceRecords<T>::Entry;
template <typename T>
using Pixel = typename CSpaceRecords<T>::Pixel;
template <typename T>
using GenParams = typename CSpaceRecords<T>::Params;

// The constants of the build and the queries; in single precision each is
// the nearest float.
template <typename T>
inline constexpr T kSpaceBias = static_cast<T>(ZK_CSPACE_SPACE_BIAS);
template <typename T>
inline constexpr T kNodeBias = static_cast<T>(ZK_CSPACE_NODE_BIAS);
template <typename T>
inline constexpr T kMinHit = static_cast<T>(ZK_CSPACE_MIN_HIT_DIST);
template <typename T>
inline constexpr T kNearestStart = static_cast<T>(ZK_CSPACE_NEAREST_START);
template <typename T>
inline constexpr T kParallel = static_cast<T>(ZK_CSPACE_PARALLEL_LIMIT);
template <typename T>
inline constexpr T kRadiusFactor = static_cast<T>(ZK_CSPACE_RADIUS_FACTOR);

// Margins of the cheap box classification (zk_cspace_boxtest_internal.h):
// the relative margin, the smallest direction component whose square stays
// normal and whose length dwarfs the length guard, the largest coordinate
// whose squared differences stay finite, and the smallest absolute margin.
template <typename T>
inline constexpr T kMargin = std::is_same_v<T, double> ? T(1e-6) : T(2e-2);
template <typename T>
inline constexpr T kTiny = std::is_same_v<T, double> ? T(1e-100) : T(1e-6);
template <typename T>
inline constexpr T kMaxCoord = std::is_same_v<T, double> ? T(1e80) : T(1e15);
template <typename T>
inline constexpr T kMinMargin = std::is_same_v<T, double> ? T(1e-100) : T(1e-7);

// A float vertex in precision T (widened exactly to double).
template <typename T>
inline V3<T> Widen(const _ZK_VEC3D_F32& v) {
    return V3<T>{v.x, v.y, v.z};
}

template <typename T>
inline T Comp(const V3<T>& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The data block of a tree node (null when it has none).
template <typename T>
inline Pixel<T>* BlockOf(HBINPIX3D node) {
    return static_cast<Pixel<T>*>(BinPix3D_GetData(node));
}

// ---- Flat records walked by the queries ----

// The columns of a face's inverse matrix that the ray transform reads,
// gathered for the leaf test: h, u, v are columns 2, 0, 1 of the inverse
// (rows 0-3 each), rw the reciprocal of the homogeneous divisor of the point
// transform for any finite ray start (NaN when it depends on the start: the
// test then takes it from the mesh entry's matrix).
template <typename T>
struct alignas(64) FlatFace {
    T h[4];
    T rw;
    T u[4];
    T v[4];
    _ZK_FACE_INDEX face;
};

// The eight children of one interior node, in one cache line. Their boxes
// are not stored: ChildIntervals2 computes them from the node's cell exactly
// as the build computed the children's blocks. child[i] is the group of an
// interior child's own children, or where a leaf's list starts in
// FlatTree::refs (its length, then its faces).
struct alignas(64) FlatGroup {
    uint32_t src[3];  // the node's cell coordinates
    uint8_t level;    // the node's level
    uint8_t leafMask; // bit i: child i is a leaf
    uint8_t nonEmpty; // bit i: child i holds faces
    uint32_t child[8];
};

// Everything the fast query reads besides the mesh entries. All arrays come
// from ZK_MAlloc.
template <typename T>
struct FlatTree {
    T offset[3], scale[3]; // the space's Offset and Scale
    T rootMn[3];
    T rootMx[3];
    bool rootIsLeaf;
    bool rootHasFaces;
    uint32_t rootChild;        // the root's group, or the start of its face list
    uint32_t maxInteriorLevel; // deepest level of an interior node
    bool hasInterior;
    bool boxMarginsValid; // the scene is in the range the cheap box tests assume
    FlatGroup* groups;
    void* groupsBlock; // the allocation groups is aligned within
    uint32_t numGroups;
    uint32_t* refs; // leaf face lists, each its length and then indices into faces
    size_t numRefs;
    FlatFace<T>* faces;
    uint32_t numFaces;
    void* facesBlock; // the allocation faces is aligned within
};

// Makes space->Accel from the built tree on up to threads threads (0 with no
// tree); frees one. zk_cspace_flat.cpp. 0; -5 (what was made stays in
// space->Accel for the release).
template <typename T>
int32_t BuildFlatTree(Space<T>* space, uint32_t threads);
template <typename T>
void FreeFlatTree(FlatTree<T>* a);

// ---- Node boxes ----

// One axis of a node box: the tree interval [tlo, thi] mapped with scale and
// offset, then enlarged by bias times its extent, half on each side.
template <typename T>
inline void AxisInterval(double tlo, double thi, T scale, T offset, T bias, T* mn, T* mx) {
    const T lo = static_cast<T>(tlo) * scale + offset;
    const T hi = static_cast<T>(thi) * scale + offset;
    const T e = (hi - lo) * bias * T(0.5);
    *mn = lo - e;
    *mx = hi + e;
}

// The exact edge 2^-level of a cell at that level.
inline double CellSize(uint32_t level) {
    uint64_t bits = static_cast<uint64_t>(1023 - level) << 52; // level <= 31
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Axis k of the boxes of the children of node (src, level) in their lower
// (half 0) and upper (half 1) halves.
template <typename T>
inline void ChildInterval(const FlatTree<T>& a, const uint32_t src[3], uint32_t level, int k,
                          T mn[2], T mx[2]) {
    const double size = CellSize(level + 1);
    const double s = 2.0 * src[k];
    const double t0 = (s + 0.0) * size, t1 = (s + 1.0) * size, t2 = (s + 2.0) * size;
    AxisInterval<T>(t0, t1, a.scale[k], a.offset[k], kNodeBias<T>, &mn[0], &mx[0]);
    AxisInterval<T>(t1, t2, a.scale[k], a.offset[k], kNodeBias<T>, &mn[1], &mx[1]);
}

// ---- The ray against one triangle ----

// The ray (start o, direction d) in the face coordinates of a triangle, given
// the columns r of its face matrix's inverse and the point transform's
// reciprocal divisor rw: o' as a point, d' as a direction, with every
// operation of the HX3D transforms in their order. The ray misses when it
// runs parallel to the plane or moves away from it, or when its crossing
// (u, v) lies outside the triangle; edges and corners hit.
template <typename T>
inline bool RayFaceCoords(const T o[3], const T d[3], const FlatFace<T>& r, T rw, T* outU,
                          T* outV) {
    // Every value is computed before any is tested, so that the tests combine
    // without branches; a NaN passes them as it passes the early returns of
    // the test's description.
    const T dh = d[0] * r.h[0] + d[1] * r.h[1] + d[2] * r.h[2];
    const T oh = (o[0] * r.h[0] + o[1] * r.h[1] + o[2] * r.h[2] + r.h[3]) * rw;
    const T ou = (o[0] * r.u[0] + o[1] * r.u[1] + o[2] * r.u[2] + r.u[3]) * rw;
    const T ov = (o[0] * r.v[0] + o[1] * r.v[1] + o[2] * r.v[2] + r.v[3]) * rw;
    const T du = d[0] * r.u[0] + d[1] * r.u[1] + d[2] * r.u[2];
    const T dv = d[0] * r.v[0] + d[1] * r.v[1] + d[2] * r.v[2];
    const T t = -oh / dh;
    const T u = ou + t * du;
    const T v = ov + t * dv;
    const bool parallel = std::fabs(dh) < kParallel<T>;
    const bool away = dh * oh > T(0);
    const bool outside = (v > T(1) - u) | (v > T(1)) | (u > T(1)) | (u < T(0)) | (v < T(0));
    *outU = u;
    *outV = v;
    return !(parallel | away | outside);
}

// The world point (u, v, 0)·M of a hit and its distance from o. M is a face
// matrix, whose column 3 is (0, 0, 0, 1): the HX3D point transform's
// divisor is then exactly 1 for the finite (u, v) of a hit (and NaN with
// them), so the division it makes changes nothing and is left out.
template <typename T>
inline void FacePoint(const M4<T>& M, T u, T v, const T o[3], T* outDist, T outPos[3]) {
    const T zero = T(0);
    T p[3];
    for (int c = 0; c < 3; ++c) p[c] = u * M.m[0][c] + v * M.m[1][c] + zero * M.m[2][c] + M.m[3][c];
    const T dx = p[0] - o[0], dy = p[1] - o[1], dz = p[2] - o[2];
    *outDist = std::sqrt(dx * dx + dy * dy + dz * dz);
    outPos[0] = p[0];
    outPos[1] = p[1];
    outPos[2] = p[2];
}

// The columns of an inverse face matrix as RayFaceCoords reads them.
template <typename T>
inline void GatherInverse(FlatFace<T>* r, const M4<T>& inv) {
    for (int k = 0; k < 4; ++k) {
        r->h[k] = inv.m[k][2];
        r->u[k] = inv.m[k][0];
        r->v[k] = inv.m[k][1];
    }
}

// The point transform's reciprocal divisor for start o: 1 / (o·column 3), or
// NaN when that divisor is exactly 0 (the transform then gives NaNs).
template <typename T>
inline T PointDivisor(const T o[3], const M4<T>& inv) {
    const T w = o[0] * inv.m[0][3] + o[1] * inv.m[1][3] + o[2] * inv.m[2][3] + inv.m[3][3];
    return w == T(0) ? std::numeric_limits<T>::quiet_NaN() : T(1) / w;
}

// The same divisor when it is the same for every finite start (column 3 is
// (0, 0, 0, w), as it is for every invertible face matrix), else NaN.
template <typename T>
inline T FixedPointDivisor(const M4<T>& inv) {
    if (!(inv.m[0][3] == T(0) && inv.m[1][3] == T(0) && inv.m[2][3] == T(0)))
        return std::numeric_limits<T>::quiet_NaN();
    const T w = inv.m[3][3];
    return w == T(0) ? std::numeric_limits<T>::quiet_NaN() : T(1) / w;
}

// Mesh and face of a face index.
inline uint32_t MeshOf(_ZK_FACE_INDEX f) {
    return static_cast<uint32_t>(static_cast<uint64_t>(f));
}
inline uint32_t FaceOf(_ZK_FACE_INDEX f) {
    return static_cast<uint32_t>(static_cast<uint64_t>(f) >> 32);
}

// n elements of E from ZK_MAlloc, aligned as E asks; *block receives the
// allocation to free. Null when memory runs out.
template <typename E>
inline E* AlignedArray(uint64_t n, void** block) {
    *block = ZK_MAlloc(sizeof(E) * n + alignof(E));
    if (*block == nullptr) return nullptr;
    const uintptr_t p = reinterpret_cast<uintptr_t>(*block);
    return reinterpret_cast<E*>((p + alignof(E) - 1) & ~uintptr_t{alignof(E) - 1});
}

} // namespace torvane::render

#endif

// The records of the fast collision structure (render/zk_cspace_bvh.h): the
// eight-wide nodes, the four-triangle blocks the leaves live in, and the
// handle record, with the word layouts the build writes and the traversal
// reads. Private to render/zk_cspace_bvh_*.cpp and the module's tests.
#ifndef TORVANE_RENDER_ZK_CSPACE_BVH_INTERNAL_H
#define TORVANE_RENDER_ZK_CSPACE_BVH_INTERNAL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "foundation/zk_types.h"
#include "render/zk_cspace_bvh.h"
#include "render/zk_cspace_geom_internal.h"

namespace torvane::render {

// Children per interior node.
inline constexpr int kBvhWidth = 8;

// An interior node: the boxes of its children (lane c for child c, one
// array per axis) and what each child is. A missing child has an empty box
// (lo = +inf, hi = -inf) that no ray enters. Boxes bound the children's
// float corners exactly; the traversal widens them by its own margins.
struct alignas(64) BvhNode {
    float lo[3][kBvhWidth];
    float hi[3][kBvhWidth];
    uint32_t child[kBvhWidth];    // a child word (below)
    uint32_t reserved[kBvhWidth]; // zero
};
static_assert(sizeof(BvhNode) == 256);

// Child words: kBvhEmpty; an interior node's index; or a leaf, bit 31 set,
// with its count - 1 (bits 29-30), its first lane (27-28) and its block
// (0-26). A leaf's one to four triangles sit in consecutive lanes of one block.
inline constexpr uint32_t kBvhEmpty = 0xFFFFFFFFu;
inline constexpr uint32_t kBvhLeafBit = 0x80000000u;
inline constexpr uint32_t kBvhMaxBlocks = 1u << 27;
inline constexpr uint32_t kBvhLeafMax = 4;

inline uint32_t BvhLeafWord(uint32_t block, uint32_t lane, uint32_t count) {
    return kBvhLeafBit | ((count - 1) << 29) | (lane << 27) | block;
}
inline bool BvhIsLeaf(uint32_t word) {
    return (word & kBvhLeafBit) != 0;
}
inline uint32_t BvhLeafBlock(uint32_t word) {
    return word & (kBvhMaxBlocks - 1);
}
inline uint32_t BvhLeafLane(uint32_t word) {
    return (word >> 27) & 3u;
}
inline uint32_t BvhLeafCount(uint32_t word) {
    return ((word >> 29) & 3u) + 1;
}

// Four triangles: corner k's coordinate a of lane i is p[k][a][i], the
// mesh's float values exactly. face[i] is the triangle's number in the
// structure (its mesh's first number plus its face), with bit 31 set when
// the single-precision test cannot bound its error (corners beyond
// kBvhFloatRange, or edges below kBvhTinyEdge) and the exact test must run;
// kBvhNoFace marks a lane no leaf uses.
struct alignas(32) BvhBlock {
    float p[3][3][4];
    uint32_t face[4];
};
static_assert(sizeof(BvhBlock) == 160);

inline constexpr uint32_t kBvhNoFace = 0xFFFFFFFFu;
inline constexpr uint32_t kBvhForceExact = 0x80000000u;
inline constexpr uint32_t kBvhMaxFaces = 0x7FFFFFFFu; // numbers stay below this
inline constexpr float kBvhFloatRange = 0x1p40f;
inline constexpr float kBvhTinyEdge = 0x1p-40f;

// One input mesh as the structure keeps it: the borrowed arrays and the
// number of its first face.
struct BvhMesh {
    const _ZK_VEC3D_F32* Positions;
    const _ZK_LFACE* Faces;
    uint32_t NumVerts;
    uint32_t NumFaces;
    uint32_t Base;
};

// The handle record. Node 0 is the root whenever the structure holds a
// triangle (a scene of at most four gets a root with one leaf).
struct BvhRecord {
    BvhMesh* meshes;
    uint32_t numMeshes;
    BvhNode* nodes;
    uint64_t numNodes;
    BvhBlock* blocks;
    uint64_t numBlocks;
    uint64_t numTriangles;
    uint64_t numLeaves;
    uint32_t depth;
    float vmax;   // largest |coordinate| of an unforced triangle's corner
    float extent; // largest extent of the box of every triangle
    uint32_t Key;
};

inline constexpr uint32_t kBvhKey = (0x00C5u << 16) | offsetof(BvhRecord, Key);

// The mesh whose face numbers hold g: the last with Base <= g. g lies below
// the record's triangle count.
inline const BvhMesh* BvhMeshOfNumber(const BvhRecord& R, uint32_t g) {
    return std::upper_bound(R.meshes, R.meshes + R.numMeshes, g,
                            [](uint32_t x, const BvhMesh& e) { return x < e.Base; }) -
           1;
}

// The exact triangle test of the queries.
// RayTriangleByVertices<double> (zk_cspace_geom_internal.h) with its matrix
// work shared, bit for bit: the same face matrix; the minors of rows 2 and 3
// made once for the determinant and the inverse, every expression as the
// HX3D determinant and inverse write it; column 3 of the inverse left out.
// For a face matrix with finite entries that column is (+-0, +-0, +-0, w),
// so the point transform's divisor o0*0 + o1*0 + o2*0 + w is exactly w.
// Callers pass corners of faces whose determinant is finite and non-zero.
inline bool BvhExactTriangle(const _ZK_RAY3D_F64& ray, const _ZK_VEC3D_F32& P0,
                             const _ZK_VEC3D_F32& P1, const _ZK_VEC3D_F32& P2, double* outDist,
                             double outPos[3]) {
    _ZK_MAT4X4_F64 M;
    FaceMatrix<double>(&M, P0, P1, P2);
    const _ZK_MAT4X4_F64 s = M;
    const double b01 = s.m[2][0] * s.m[3][1] - s.m[2][1] * s.m[3][0];
    const double b02 = s.m[2][0] * s.m[3][2] - s.m[2][2] * s.m[3][0];
    const double b03 = s.m[2][0] * s.m[3][3] - s.m[2][3] * s.m[3][0];
    const double b12 = s.m[2][1] * s.m[3][2] - s.m[2][2] * s.m[3][1];
    const double b13 = s.m[2][1] * s.m[3][3] - s.m[2][3] * s.m[3][1];
    const double b23 = s.m[2][2] * s.m[3][3] - s.m[2][3] * s.m[3][2];
    const double a01 = s.m[0][0] * s.m[1][1] - s.m[0][1] * s.m[1][0];
    const double a02 = s.m[0][0] * s.m[1][2] - s.m[0][2] * s.m[1][0];
    const double a03 = s.m[0][0] * s.m[1][3] - s.m[0][3] * s.m[1][0];
    const double a12 = s.m[0][1] * s.m[1][2] - s.m[0][2] * s.m[1][1];
    const double a13 = s.m[0][1] * s.m[1][3] - s.m[0][3] * s.m[1][1];
    const double a23 = s.m[0][2] * s.m[1][3] - s.m[0][3] * s.m[1][2];
    const double c00 = (s.m[1][1] * b23 - s.m[1][2] * b13 + s.m[1][3] * b12);
    const double c01 = (-(s.m[1][0] * b23 - s.m[1][2] * b03 + s.m[1][3] * b02));
    const double c02 = (s.m[1][0] * b13 - s.m[1][1] * b03 + s.m[1][3] * b01);
    const double c03 = (-(s.m[1][0] * b12 - s.m[1][1] * b02 + s.m[1][2] * b01));
    const double det = s.m[0][0] * c00 + s.m[0][1] * c01 + s.m[0][2] * c02 + s.m[0][3] * c03;
    const double invDet = 1 / det;
    FlatFace<double> r;
    r.u[0] = c00 * invDet;
    r.u[1] = c01 * invDet;
    r.u[2] = c02 * invDet;
    r.u[3] = c03 * invDet;
    r.v[0] = -(s.m[0][1] * b23 - s.m[0][2] * b13 + s.m[0][3] * b12) * invDet;
    r.v[1] = (s.m[0][0] * b23 - s.m[0][2] * b03 + s.m[0][3] * b02) * invDet;
    r.v[2] = -(s.m[0][0] * b13 - s.m[0][1] * b03 + s.m[0][3] * b01) * invDet;
    r.v[3] = (s.m[0][0] * b12 - s.m[0][1] * b02 + s.m[0][2] * b01) * invDet;
    r.h[0] = (s.m[3][1] * a23 - s.m[3][2] * a13 + s.m[3][3] * a12) * invDet;
    r.h[1] = -(s.m[3][0] * a23 - s.m[3][2] * a03 + s.m[3][3] * a02) * invDet;
    r.h[2] = (s.m[3][0] * a13 - s.m[3][1] * a03 + s.m[3][3] * a01) * invDet;
    r.h[3] = -(s.m[3][0] * a12 - s.m[3][1] * a02 + s.m[3][2] * a01) * invDet;
    const double w = (s.m[2][0] * a12 - s.m[2][1] * a02 + s.m[2][2] * a01) * invDet;
    const double o[3] = {ray.Pos.x, ray.Pos.y, ray.Pos.z};
    const double d[3] = {ray.Dir.x, ray.Dir.y, ray.Dir.z};
    double u, v;
    if (!RayFaceCoords<double>(o, d, r, w == 0 ? std::numeric_limits<double>::quiet_NaN() : 1 / w,
                               &u, &v))
        return false;
    FacePoint<double>(M, u, v, o, outDist, outPos);
    return true;
}

// The record of a handle, or null for a handle of another kind.
const BvhRecord* BvhRecordOf(const HZK_CSPACE_BVH__* bvh);

} // namespace torvane::render

#endif

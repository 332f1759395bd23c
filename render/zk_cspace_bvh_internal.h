// The records of the fast collision structure (render/zk_cspace_bvh.h): the
// eight-wide nodes, the four-triangle blocks the leaves live in, and the
// handle record, with the word layouts the build writes and the traversal
// reads. Private to render/zk_cspace_bvh_*.cpp and the module's tests.
#ifndef TORVANE_RENDER_ZK_CSPACE_BVH_INTERNAL_H
#define TORVANE_RENDER_ZK_CSPACE_BVH_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "foundation/zk_types.h"
#include "render/zk_cspace_bvh.h"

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

// The record of a handle, or null for a handle of another kind.
const BvhRecord* BvhRecordOf(const HZK_CSPACE_BVH__* bvh);

} // namespace torvane::render

#endif

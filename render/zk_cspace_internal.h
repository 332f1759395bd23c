/* Internal functions of the collision space (render/zk_cspace.h): the build
 * steps, the literal tree search and the geometric helpers, exposed for the
 * library's own code and its tests. Application code uses zk_cspace.h.
 *
 * Every function exists for both precisions (_f64 / _f32) unless it does not
 * depend on one. Status results: 0 success, -1 null argument, -5 allocation
 * failure. Build functions run on the building thread only; the search and
 * the geometric helpers are thread-safe. */
#ifndef TORVANE_RENDER_ZK_CSPACE_INTERNAL_H
#define TORVANE_RENDER_ZK_CSPACE_INTERNAL_H

#include <stdint.h>

#include "render/zk_cspace.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Constants of the searches. */
#define ZK_CSPACE_NEAREST_START 1e16  /* initial best distance in a leaf */
#define ZK_CSPACE_PARALLEL_LIMIT 1e-7 /* |direction height| below this misses */
#define ZK_CSPACE_RADIUS_FACTOR 0.8660254037844386

/* Parameters of one subdivision pass. The build fills them; Frontier is the
 * build's own list of the leaves the next pass considers (null: every leaf
 * below the node). */
typedef struct _ZK_CSPACE_GEN_PARAMS_F64 {
    const _ZK_CSPACE_MESH_F64* Entries;
    _ZK_VEC3D_F64 Offset;
    _ZK_VEC3D_F64 Scale;
    uint32_t MaxLeafFaces;
    double NodeBias;
    uint32_t Threads;  /* threads of the pass, at least 1 */
    uint64_t MaxNodes; /* no split makes the tree larger than this */
    uint64_t NumNodes; /* nodes in the tree, kept up to date by the passes */
    void* Frontier;
} _ZK_CSPACE_GEN_PARAMS_F64;

typedef struct _ZK_CSPACE_GEN_PARAMS_F32 {
    const _ZK_CSPACE_MESH_F32* Entries;
    _ZK_VEC3D_F32 Offset;
    _ZK_VEC3D_F32 Scale;
    uint32_t MaxLeafFaces;
    float NodeBias;
    uint32_t Threads;
    uint64_t MaxNodes;
    uint64_t NumNodes;
    void* Frontier;
} _ZK_CSPACE_GEN_PARAMS_F32;

/* ---- Face lists ---- */

/* Allocates room for n face indices into *list and sets *count to n; n = 0
 * gives a null list. 0; -1; -5 (then *list is null and *count 0). */
int32_t ZK_CSpace__FaceIndices_Create(_ZK_FACE_INDEX** list, uint32_t* count, uint32_t n);
/* Frees *list and sets it to null; the count is left as it is. */
void ZK_CSpace__FaceIndices_Release(_ZK_FACE_INDEX** list);

/* ---- Geometric helpers ---- */

/* out = a * scale + offset, component by component; returns out. */
_ZK_VEC3D_F64* ZK_CSpace__Vec3D_Lerp_SO_f64(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* a,
                                            const _ZK_VEC3D_F64* scale,
                                            const _ZK_VEC3D_F64* offset);
_ZK_VEC3D_F32* ZK_CSpace__Vec3D_Lerp_SO_f32(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* a,
                                            const _ZK_VEC3D_F32* scale,
                                            const _ZK_VEC3D_F32* offset);
/* Enlarges the box by bias times its extent, half on each side of each axis. */
void ZK_CSpace__Box_SetBias_f64(_ZK_VEC3D_F64* min, _ZK_VEC3D_F64* max, double bias);
void ZK_CSpace__Box_SetBias_f32(_ZK_VEC3D_F32* min, _ZK_VEC3D_F32* max, float bias);
/* The face matrix of triangle (P0, P1, P2): rows P1 - P0, P2 - P0, the unit
 * normal of their cross product, P0 (column 3 = 0, 0, 0, 1); returns out. */
_ZK_MAT4X4_F64* ZK_CSPACE__CreateMatrix_f64_FromFace_f32(_ZK_MAT4X4_F64* out,
                                                         const _ZK_VEC3D_F32* P0,
                                                         const _ZK_VEC3D_F32* P1,
                                                         const _ZK_VEC3D_F32* P2);
_ZK_MAT4X4_F32* ZK_CSPACE__CreateMatrix_f32_FromFace_f32(_ZK_MAT4X4_F32* out,
                                                         const _ZK_VEC3D_F32* P0,
                                                         const _ZK_VEC3D_F32* P1,
                                                         const _ZK_VEC3D_F32* P2);
/* The ray against one triangle, both sides, edges included, no minimum
 * distance: 1 on a hit, writing the world point and its distance from the
 * ray start to the outputs that are not null; else 0. */
int32_t ZK_CSpace__Ray3IntersectTriangle_f32__ByMatrix_f64(double* outDepth, _ZK_VEC3D_F64* outPos,
                                                           const _ZK_RAY3D_F64* ray,
                                                           const _ZK_VEC3D_F32* P0,
                                                           const _ZK_VEC3D_F32* P1,
                                                           const _ZK_VEC3D_F32* P2);
int32_t ZK_CSpace__Ray3IntersectTriangle_f32__ByMatrix_f32(float* outDepth, _ZK_VEC3D_F32* outPos,
                                                           const _ZK_RAY3D_F32* ray,
                                                           const _ZK_VEC3D_F32* P0,
                                                           const _ZK_VEC3D_F32* P1,
                                                           const _ZK_VEC3D_F32* P2);

/* ---- Build steps ---- */

/* The scene cube of count entries: every position of every entry (used by a
 * face or not) bounds the box (lo, hi); with s its largest extent, Offset =
 * lo - bias * s and Scale = s + 2 * bias * s on every axis. No positions give
 * Offset (0, 0, 0) and Scale (0, 0, 0). 0; -1. */
int32_t ZK_CSpace__Vec3D_Find_OffsetScale_f64(_ZK_VEC3D_F64* outOffset, _ZK_VEC3D_F64* outScale,
                                              const _ZK_CSPACE_MESH_F64* entries, uint32_t count,
                                              double bias);
int32_t ZK_CSpace__Vec3D_Find_OffsetScale_f32(_ZK_VEC3D_F32* outOffset, _ZK_VEC3D_F32* outScale,
                                              const _ZK_CSPACE_MESH_F32* entries, uint32_t count,
                                              float bias);
/* Fills a block's Min, Max, Center, Size and Radius from the node's tree box
 * mapped to the world and enlarged by bias. 0; -1. */
int32_t ZK_CSpace__CalcPixelMinMax_f64(_ZK_CSPACE_PIXEL_F64* block, HBINPIX3D node,
                                       const _ZK_VEC3D_F64* scale, const _ZK_VEC3D_F64* offset,
                                       double bias);
int32_t ZK_CSpace__CalcPixelMinMax_f32(_ZK_CSPACE_PIXEL_F32* block, HBINPIX3D node,
                                       const _ZK_VEC3D_F32* scale, const _ZK_VEC3D_F32* offset,
                                       float bias);
/* Distributes a parent's list over eight child blocks: child i receives, in
 * the parent's order, every face whose flag has bit i set (a child no face
 * touches gets FaceCount 0 and a null list). 0; -1; -5 (the children's lists
 * are then all released). */
int32_t ZK_CSpace__FaceIndicesCreate8Sub_f64(_ZK_CSPACE_PIXEL_F64* const children[8],
                                             const uint8_t* flags, const _ZK_FACE_INDEX* parentList,
                                             uint32_t count);
int32_t ZK_CSpace__FaceIndicesCreate8Sub_f32(_ZK_CSPACE_PIXEL_F32* const children[8],
                                             const uint8_t* flags, const _ZK_FACE_INDEX* parentList,
                                             uint32_t count);
/* One subdivision pass: every leaf below node (or of params->Frontier) with
 * more than MaxLeafFaces faces is split into eight children, unless two or
 * more children would receive faces and each of them all of the node's, or
 * the split would take the tree past MaxNodes. Nodes made by the pass are not
 * split again in it. Returns the number of nodes created (8 per split), or
 * -5 on allocation failure (the tree stays consistent: the failing node is
 * left unsplit). */
int64_t ZK_CSpace__GenerateSubPixel_f64(HBINPIX3D node, _ZK_CSPACE_GEN_PARAMS_F64* params);
int64_t ZK_CSpace__GenerateSubPixel_f32(HBINPIX3D node, _ZK_CSPACE_GEN_PARAMS_F32* params);
/* Finds Offset and Scale, creates the root with every valid face and runs the
 * passes with threads threads (0: one per logical processor). Returns the
 * number of nodes created by splits, 0 at once when space or its entries are
 * missing, or -5 on allocation failure (the tree built so far stays in
 * space->Root). */
int64_t ZK_CSpace__GenerateSpace_f64(_ZK_CSPACE_F64* space, uint32_t passes, uint32_t threads);
int64_t ZK_CSpace__GenerateSpace_f32(_ZK_CSPACE_F32* space, uint32_t passes, uint32_t threads);
/* ZK_CSpace_Create_* with an explicit number of build threads (0: one per
 * logical processor). */
_ZK_CSPACE_F64* ZK_CSpace__Create_f64(_ZK_CSPACE_F64* space, const _ZK_MESH_RAW_F32* items,
                                      uint32_t count, uint32_t passes, uint32_t threads);
_ZK_CSPACE_F32* ZK_CSpace__Create_f32(_ZK_CSPACE_F32* space, const _ZK_MESH_RAW_F32* items,
                                      uint32_t count, uint32_t passes, uint32_t threads);
/* Frees the data blocks and face lists of node and everything below it and
 * clears their data pointers. */
void ZK_CSpace__DeletePixelData_f64(HBINPIX3D node);
void ZK_CSpace__DeletePixelData_f32(HBINPIX3D node);

/* ---- Queries on the tree itself ---- */

/* Pointers to a node's Min and Max, both null when it has no block. 0; -1. */
int32_t ZK_CSpace__GetPixelMinMax_Ptr_f64(const _ZK_CSPACE_F64* space, const _ZK_VEC3D_F64** minPtr,
                                          const _ZK_VEC3D_F64** maxPtr, HBINPIX3D node);
int32_t ZK_CSpace__GetPixelMinMax_Ptr_f32(const _ZK_CSPACE_F32* space, const _ZK_VEC3D_F32** minPtr,
                                          const _ZK_VEC3D_F32** maxPtr, HBINPIX3D node);
/* The nearest-hit search below one node, walking the tree and its blocks
 * step by step (the public query gives the same answers faster). The ray is
 * used as given. Returns the face index or -1 (or 0 at the LevelLimit stop). */
_ZK_FACE_INDEX ZK_CSpace__GetDepthByRay3D_FaceIndex_f64(const _ZK_CSPACE_F64* space,
                                                        _ZK_VEC3D_F64* outPos, double* outDepth,
                                                        HBINPIX3D node, const _ZK_RAY3D_F64* ray,
                                                        _ZK_FACE_INDEX ExcludeFace,
                                                        uint32_t LevelLimit, uint32_t reserved);
_ZK_FACE_INDEX ZK_CSpace__GetDepthByRay3D_FaceIndex_f32(const _ZK_CSPACE_F32* space,
                                                        _ZK_VEC3D_F32* outPos, float* outDepth,
                                                        HBINPIX3D node, const _ZK_RAY3D_F32* ray,
                                                        _ZK_FACE_INDEX ExcludeFace,
                                                        uint32_t LevelLimit, uint32_t reserved);

#ifdef __cplusplus
}
#endif

#endif

/* The collision space: the ray tracer's octree over the triangles of a set of
 * meshes, in world coordinates.
 *
 * The tree is a 3D binary pixel tree (render/binpix.h) over a cube that
 * encloses the scene. Every node carries a data block (_ZK_CSPACE_PIXEL_*)
 * with its world box, enlarged a little so that neighbouring boxes overlap,
 * and, while it is a leaf, the list of triangles that touch that box. A node
 * with more than 8 triangles is split in the next pass. Besides the tree the
 * space keeps for every triangle its face matrix (rows P1 - P0, P2 - P0, the
 * unit normal, P0) and that matrix's inverse, which the shading code reads to
 * turn a hit point into coordinates inside the triangle.
 *
 * Two precisions with one algorithm: the _f64 set (the renderer's) widens
 * every vertex to double; the _f32 twin works in floats throughout.
 *
 * Faces are named by face indices (foundation/zk_types.h): low 32 bits the
 * mesh's position in the input, high 32 bits the face's position in it.
 *
 * Threads: create and release on one thread, while nobody queries. Between
 * them a space is immutable and any number of threads may query it at once.
 *
 * Files:
 *   zk_cspace.h                  this interface
 *   zk_cspace_internal.h         the build steps and the tree search, for the
 *                                module and its tests
 *   zk_cspace_core_internal.h    records and constants per precision, the
 *                                flat copy's records, the triangle test
 *   zk_cspace_geom_internal.h    node boxes, face matrices, scene cube, lists
 *   zk_cspace_boxtest_internal.h the cheap ray-box classification
 *   zk_cspace_geom.cpp           the internal geometric functions
 *   zk_cspace_build.cpp          create, passes, release
 *   zk_cspace_flat.cpp           the flat copy the fast search walks
 *   zk_cspace_query.cpp          the tree search and the fast search
 *   zk_cspace_testutil.h         seeded meshes and rays (tests, bench, tool)
 * The renderer queries a faster structure with the same answers, the
 * bounding-volume hierarchy of zk_cspace_bvh.h (its files are listed there). */
#ifndef TORVANE_RENDER_ZK_CSPACE_H
#define TORVANE_RENDER_ZK_CSPACE_H

#include <stdint.h>

#include "foundation/zk_types.h"
#include "render/binpix.h"
#include "render/zk_mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Constants of the build and the queries. */
#define ZK_CSPACE_SPACE_BIAS 0.05      /* margin of the scene cube */
#define ZK_CSPACE_NODE_BIAS 0.0005     /* enlargement of every node box */
#define ZK_CSPACE_MAX_LEAF_FACES 8u    /* a node with at most 8 faces stays a leaf */
#define ZK_CSPACE_RENDER_PASSES 15u    /* the passes the renderer builds with */
#define ZK_CSPACE_MIN_HIT_DIST 0.00101 /* nearer hits are ignored */

/* Status codes of the internal functions (render/zk_cspace_internal.h). */
#define ZK_CSPACE_OK 0
#define ZK_CSPACE_E_ARG (-1)   /* null argument */
#define ZK_CSPACE_E_ALLOC (-5) /* allocation failure */

/* The input is one _ZK_MESH_RAW_F32 (render/zk_mesh.h) per mesh: borrowed
 * position and face arrays, as Get_PosMeshRaw_From_ZKMesh fills it. */

/* One entry per input mesh. Positions and Faces are borrowed and must outlive
 * the space; the three per-face arrays are owned by the space. */
typedef struct _ZK_CSPACE_MESH_F64 {
    const _ZK_VEC3D_F32* Positions;
    const _ZK_LFACE* Faces;
    uint32_t NumVerts;
    uint32_t NumFaces;
    _ZK_MAT4X4_F64* FaceMatrices;    /* face matrix of each face */
    _ZK_MAT4X4_F64* FaceInvMatrices; /* its inverse, or the identity when FaceValid is 0 */
    uint8_t* FaceValid;              /* 1 when the face matrix was invertible */
} _ZK_CSPACE_MESH_F64;

typedef struct _ZK_CSPACE_MESH_F32 {
    const _ZK_VEC3D_F32* Positions;
    const _ZK_LFACE* Faces;
    uint32_t NumVerts;
    uint32_t NumFaces;
    _ZK_MAT4X4_F32* FaceMatrices;
    _ZK_MAT4X4_F32* FaceInvMatrices;
    uint8_t* FaceValid;
} _ZK_CSPACE_MESH_F32;

/* The data block of one tree node. FaceList holds the FaceCount faces that
 * touch the box, in ascending order of mesh, then face; it is null once the
 * node has been split (FaceCount then keeps its last value). */
typedef struct _ZK_CSPACE_PIXEL_F64 {
    _ZK_VEC3D_F64 Min;    /* lower world corner of the enlarged box */
    _ZK_VEC3D_F64 Center; /* (Min + Max) / 2 */
    _ZK_VEC3D_F64 Max;    /* upper world corner of the enlarged box */
    double Size;          /* |Max.x - Min.x| */
    double Radius;        /* Size * sqrt(3) / 2 */
    uint32_t FaceCount;
    _ZK_FACE_INDEX* FaceList;
} _ZK_CSPACE_PIXEL_F64;

typedef struct _ZK_CSPACE_PIXEL_F32 {
    _ZK_VEC3D_F32 Min;
    _ZK_VEC3D_F32 Center;
    _ZK_VEC3D_F32 Max;
    float Size;
    float Radius;
    uint32_t FaceCount;
    _ZK_FACE_INDEX* FaceList;
} _ZK_CSPACE_PIXEL_F32;

/* The flat copy of the tree that the queries walk, with the face data they
 * read packed for them; private to the library. */
typedef struct _ZK_CSPACE_ACCEL_F64 _ZK_CSPACE_ACCEL_F64;
typedef struct _ZK_CSPACE_ACCEL_F32 _ZK_CSPACE_ACCEL_F32;

/* A collision space, owned by the caller and filled in place by the create
 * function. A tree coordinate p in [0, 1]^3 is the world point
 * p * Scale + Offset. */
typedef struct _ZK_CSPACE_F64 {
    HBINPIX3D Root;              /* null until built */
    _ZK_CSPACE_MESH_F64* Meshes; /* NumMeshes entries, in input order */
    uint32_t NumMeshes;
    _ZK_VEC3D_F64 Offset; /* world position of tree point (0, 0, 0) */
    _ZK_VEC3D_F64 Scale;  /* world size of the unit cube, equal on all axes */
    _ZK_CSPACE_ACCEL_F64* Accel;
} _ZK_CSPACE_F64;

typedef struct _ZK_CSPACE_F32 {
    HBINPIX3D Root;
    _ZK_CSPACE_MESH_F32* Meshes;
    uint32_t NumMeshes;
    _ZK_VEC3D_F32 Offset;
    _ZK_VEC3D_F32 Scale;
    _ZK_CSPACE_ACCEL_F32* Accel;
} _ZK_CSPACE_F32;

/* Builds the space over count meshes with the given number of subdivision
 * passes (the renderer passes 15) and returns space. The items are copied and
 * may be freed on return; the arrays they point to are borrowed. A face with
 * an index outside its mesh's positions, or whose face matrix is singular,
 * stays in its entry with FaceValid 0 and is never returned by a query.
 * Zero meshes give a space without a tree, on which every query misses.
 * Returns null, with nothing left allocated and the record cleared, when
 * space is null, items is null with count > 0, or memory runs out. Builds on
 * one thread per logical processor; the tree does not depend on their
 * number. Faces that no split separates (copies in place, stacked planes)
 * stay together in leaves of more than 8, and a tree never grows beyond
 * 32 nodes per face plus 65536 (and 2^26 in all). */
_ZK_CSPACE_F64* ZK_CSpace_Create_f64(_ZK_CSPACE_F64* space, const _ZK_MESH_RAW_F32* items,
                                     uint32_t count, uint32_t passes);
_ZK_CSPACE_F32* ZK_CSpace_Create_f32(_ZK_CSPACE_F32* space, const _ZK_MESH_RAW_F32* items,
                                     uint32_t count, uint32_t passes);

/* Frees everything the space owns and clears Root, Meshes, NumMeshes and
 * Accel. The input arrays are untouched. A null space or a cleared record is
 * allowed. */
void ZK_CSpace_Release_f64(_ZK_CSPACE_F64* space);
void ZK_CSpace_Release_f32(_ZK_CSPACE_F32* space);

/* The nearest triangle the ray meets at a distance of at least 0.00101 from
 * its start: returns its face index and writes the hit point and its world
 * distance from the ray start, or returns -1 and leaves both outputs
 * unchanged. normalizeDir non-zero normalises a copy of the direction first;
 * the distance is a world length either way. ExcludeFace: that face is
 * skipped, so the nearest other face is found (-1 excludes nothing). LevelLimit
 * non-zero stops at interior nodes of at least that level (returning 0 with
 * the nearest candidate cell's squared centre distance); the renderer passes
 * 0 or 15. reserved is unused. A null space, ray or output, or an empty
 * space, gives -1. Thread-safe. */
_ZK_FACE_INDEX ZK_CSpace_GetDepthByRay3D_FaceIndex_f64(
    const _ZK_CSPACE_F64* space, _ZK_VEC3D_F64* outPos, double* outDepth, const _ZK_RAY3D_F64* ray,
    _ZK_FACE_INDEX ExcludeFace, uint32_t LevelLimit, uint32_t reserved, int normalizeDir);
_ZK_FACE_INDEX ZK_CSpace_GetDepthByRay3D_FaceIndex_f32(
    const _ZK_CSPACE_F32* space, _ZK_VEC3D_F32* outPos, float* outDepth, const _ZK_RAY3D_F32* ray,
    _ZK_FACE_INDEX ExcludeFace, uint32_t LevelLimit, uint32_t reserved, int normalizeDir);

/* Tests the ray against the one triangle a face index names (the same test
 * as the queries, without the minimum distance): 1 on a hit, writing the
 * point and distance to the outputs that are given; 0 on a miss, for a null
 * space or ray, or for a face index outside the space. Thread-safe. */
int32_t ZK_CSpace_Ray3IntersectFace_f64(const _ZK_CSPACE_F64* space, double* outDepth,
                                        _ZK_VEC3D_F64* outPos, const _ZK_RAY3D_F64* ray,
                                        _ZK_FACE_INDEX face);
int32_t ZK_CSpace_Ray3IntersectFace_f32(const _ZK_CSPACE_F32* space, float* outDepth,
                                        _ZK_VEC3D_F32* outPos, const _ZK_RAY3D_F32* ray,
                                        _ZK_FACE_INDEX face);

/* Copies the Min and Max of a node's data block; both become (0, 0, 0) when
 * the node has no block. 0; -1 for a null argument. Thread-safe. */
int32_t ZK_CSpace_GetPixelMinMax_f64(const _ZK_CSPACE_F64* space, _ZK_VEC3D_F64* outMin,
                                     _ZK_VEC3D_F64* outMax, HBINPIX3D node);
int32_t ZK_CSpace_GetPixelMinMax_f32(const _ZK_CSPACE_F32* space, _ZK_VEC3D_F32* outMin,
                                     _ZK_VEC3D_F32* outMax, HBINPIX3D node);

#ifdef __cplusplus
}
#endif

#endif

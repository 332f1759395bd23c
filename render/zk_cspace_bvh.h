/* The renderer's fast collision structure: an eight-wide bounding-volume
 * hierarchy over the triangles of a set of meshes, answering the nearest-hit
 * query of the collision space (render/zk_cspace.h) with the same answers in
 * a fraction of its time and memory.
 *
 * The answer of a query is the nearest triangle the ray meets at a world
 * distance of at least 0.00101, found with the collision space's own
 * triangle test (the face matrix and its inverse, edges included, both
 * sides) and acceptance rules; among triangles at exactly the same distance
 * the first in mesh and face order. That is the octree's answer, except that
 * where triangles tie across its cells the octree may keep another of them. Boxes and a
 * single-precision test with error margins only rule out triangles that the exact test would
 * reject; every candidate left is decided by the exact test in double precision.
 *
 * Memory: about 60 bytes per triangle (the hierarchy, and each triangle's
 * three float corners with its number), about 70 at the build's peak; the
 * meshes' arrays are borrowed.
 * Face matrices are not stored: ZK_CSpaceBVH_GetFaceFrame_f64 makes the
 * matrix of a face when the shading asks for it.
 *
 * Faces are named by face indices (foundation/zk_types.h): low 32 bits the
 * mesh's position in the input, high 32 bits the face's position in it. The
 * structure exists in double precision only (the renderer's).
 *
 * Status codes: 0 success; -1 invalid handle or null argument;
 * ZK_CSPACE_BVH_E_FACE (-2) a face index outside the meshes;
 * ZK_CSPACE_BVH_E_ALLOC (-5) out of memory; ZK_CSPACE_BVH_E_SIZE (-6) more
 * triangles than the structure can number.
 *
 * Threads: create and release on one thread while nobody queries. Between
 * them the structure is immutable and any number of threads may query it.
 *
 * Files: zk_cspace_bvh.h (this interface), zk_cspace_bvh_internal.h (the
 * node, leaf and handle records, the margins), zk_cspace_bvh_build.cpp
 * (create, release, face frames), zk_cspace_bvh_query.cpp (the traversal and
 * the exact test). */
#ifndef TORVANE_RENDER_ZK_CSPACE_BVH_H
#define TORVANE_RENDER_ZK_CSPACE_BVH_H

#include <stdint.h>

#include "foundation/zk_types.h"
#include "render/zk_mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZK_CSPACE_BVH_E_FACE (-2)
#define ZK_CSPACE_BVH_E_ALLOC (-5)
#define ZK_CSPACE_BVH_E_SIZE (-6)

typedef struct HZK_CSPACE_BVH__ HZK_CSPACE_BVH__;

/* What a built structure holds, for tools and tests. */
typedef struct _ZK_CSPACE_BVH_STATS {
    uint64_t Triangles; /* triangles in the hierarchy (valid faces) */
    uint64_t Nodes;     /* eight-wide interior nodes */
    uint64_t Leaves;    /* leaves, one to four triangles each */
    uint64_t Blocks;    /* four-triangle blocks the leaves are packed into */
    uint64_t Bytes;     /* memory the structure owns */
    uint32_t Depth;     /* levels of interior nodes */
} _ZK_CSPACE_BVH_STATS;

/* Builds the structure over count meshes and stores its handle in *out. The
 * items are copied and may be freed on return; the arrays they point to are
 * borrowed and must outlive the structure. A face is left out when its
 * indices leave its mesh's positions, when an array is missing, when a
 * corner is not finite or when its face matrix is singular: the collision
 * space never returns such faces either. threads 0 builds on one thread per
 * logical processor; the structure does not depend on the number. Returns
 * 0, or -1 (out null, or items null with count > 0), -5 or -6 with *out
 * null and nothing left allocated. Zero meshes give a structure on which
 * every query misses. */
int32_t ZK_CSpaceBVH_Create_f64(HZK_CSPACE_BVH__** out, const _ZK_MESH_RAW_F32* items,
                                uint32_t count, uint32_t threads);

/* Frees the structure; null is allowed. 0; -1 for a handle of another kind. */
int32_t ZK_CSpaceBVH_Release_f64(HZK_CSPACE_BVH__* bvh);

/* The nearest triangle the ray meets at a distance of at least 0.00101 from
 * its start, other than ExcludeFace (-1 excludes nothing): returns its face
 * index and writes the hit point and its world distance from the ray start,
 * or returns -1 and leaves both outputs unchanged. normalizeDir non-zero
 * normalises a copy of the direction first; the distance is a world length
 * either way. These are the answers of ZK_CSpace_GetDepthByRay3D_FaceIndex_f64
 * with LevelLimit 0 or 15 on a space built with 15 passes. A null argument
 * or an invalid handle gives -1. Thread-safe. */
_ZK_FACE_INDEX ZK_CSpaceBVH_GetDepthByRay3D_FaceIndex_f64(const HZK_CSPACE_BVH__* bvh,
                                                          _ZK_VEC3D_F64* outPos, double* outDepth,
                                                          const _ZK_RAY3D_F64* ray,
                                                          _ZK_FACE_INDEX ExcludeFace,
                                                          int normalizeDir);

/* The face matrix of a face (rows P1 - P0, P2 - P0, the unit normal, P0) and
 * its inverse, or the identity when the matrix is singular: the values the
 * collision space stores in FaceMatrices and FaceInvMatrices, bit for bit.
 * Either output may be null. 0; -1; -2 for a face index outside the meshes
 * or a face whose indices leave its mesh. Thread-safe. */
int32_t ZK_CSpaceBVH_GetFaceFrame_f64(const HZK_CSPACE_BVH__* bvh, _ZK_FACE_INDEX face,
                                      _ZK_MAT4X4_F64* outFrame, _ZK_MAT4X4_F64* outFrameInv);

/* Fills *out with what the structure holds. 0; -1. Thread-safe. */
int32_t ZK_CSpaceBVH_GetStats(const HZK_CSPACE_BVH__* bvh, _ZK_CSPACE_BVH_STATS* out);

/* A fixed English text for a status code of this module. */
const char* ZK_CSpaceBVH_StatusString(int32_t code);

#ifdef __cplusplus
}
#endif

#endif

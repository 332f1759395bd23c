/* The render mesh: the one triangle-mesh container of the engine.
 *
 * A mesh is a set of 104 indexed sub-meshes sharing one face count: Pos (0),
 * NormX (1), NormY (2), NormZ (3) and the texture channels Map 0 ... Map 99
 * (4 ... 103). Each sub-mesh has its own vertex list (three floats per vertex)
 * and one index triple per face into that list, so positions, normals and
 * texture coordinates are indexed independently; face f is made of triple f of
 * every sub-mesh. Pos and the three normal sub-meshes always have vertices; a
 * map channel is enabled when it has vertices. Every face also carries a
 * material ID and an object ID (zero after creation).
 *
 * Handles follow the key convention of foundation/zk_handle.h. Status codes:
 * 0 success and the negative ZK_MESH_E_* codes below. A "first, count" pair
 * selects a range of vertices or faces; count 0 means from first to the end.
 *
 * Threads: meshes carry no locks. One thread builds and changes a mesh; any
 * number of threads may read it while nobody changes it. */
#ifndef TORVANE_RENDER_ZK_MESH_H
#define TORVANE_RENDER_ZK_MESH_H

#include <stdint.h>

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handles: a mesh, and one of its embedded sub-meshes. */
typedef struct HZK_MESH__ HZK_MESH__;
typedef struct HZK_MESH_VF__* HZK_MESH_VF;

/* Status codes. */
#define ZK_MESH_OK 0
#define ZK_MESH_E_HANDLE (-1)     /* invalid handle or null argument */
#define ZK_MESH_E_VERT_RANGE (-2) /* vertex range outside the list */
#define ZK_MESH_E_FACE_RANGE (-3) /* face range outside the list */
#define ZK_MESH_E_CHANNEL (-4)    /* map channel above 99 */
#define ZK_MESH_E_ALLOC (-5)      /* allocation failure (or a size beyond 32 bits) */
#define ZK_MESH_E_NO_FACES (-6)   /* zero face count */
#define ZK_MESH_E_NO_ARRAY (-7)   /* target array missing */
#define ZK_MESH_E_NO_VERTS (-8)   /* sub-mesh without vertices */
#define ZK_MESH_E_NO_SOURCES (-9) /* join of zero meshes */

/* Count getters return this for an invalid handle (-1 as unsigned). */
#define ZK_MESH_INVALID_COUNT 0xFFFFFFFFu

#define ZK_MESH_NUM_FIXED_SUBMESHES 4u
#define ZK_MESH_NUM_MAPS 100u
#define ZK_MESH_NUM_SUBMESHES 104u

/* The name of a status code ("ZK_MESH_E_FACE_RANGE"), "unknown" otherwise. */
const char* ZK_Mesh_StatusString(int32_t status);

/* ---- Creation and release ---- */

/* Creates a mesh with numFaces faces and the given vertex counts of Pos,
 * NormX, NormY and NormZ; all arrays zero-filled, no map channel enabled.
 * *out is set to null first. 0; -1 out null; -6 numFaces 0; -5 any
 * allocation failure, including a zero vertex count of a fixed sub-mesh. */
int32_t ZK_Mesh_Create(HZK_MESH__** out, uint32_t numFaces, uint32_t numPos, uint32_t numNormX,
                       uint32_t numNormY, uint32_t numNormZ);

/* Clears the keys of the mesh and its sub-meshes, frees every array and the
 * record. Handles to it or its sub-meshes are invalid afterwards. 0; -1. */
int32_t ZK_Mesh_Release(HZK_MESH__* mesh);

/* A width x height rectangle on z = 0 centred on (cx, cy), cut into segX by
 * segY cells of two faces each (0 counts as 1); grid vertices row by row from
 * the lower left corner. Normals NormX (1,0,0), NormY (0,1,0), NormZ (0,0,1):
 * one vertex shared by all faces, or with cornerNormals a copy per face
 * corner. withMap: Map 0 gets (u, v, 0) in [0, 1] per grid vertex with the
 * position triples. 0, or the failing call's code (-5 also when the counts
 * do not fit in 32 bits). */
int32_t ZK_Mesh_CreatePlane(HZK_MESH__** out, float cx, float cy, float width, float height,
                            uint32_t segX, uint32_t segY, int cornerNormals, int withMap);

/* One new mesh holding the count source meshes one after another: vertices
 * appended, face indices raised by the vertex counts before them, material
 * IDs copied, object IDs copied (objIdsFromIndex 0) or set to the source's
 * position in src. A map channel is enabled when any source has it; faces of
 * sources without it get (0, 0, 0). The sources are not changed; one source
 * with objIdsFromIndex 0 gives an exact copy. 0; -1 out null or a source
 * handle invalid; -9 count 0; -5 allocation failure or totals beyond 32
 * bits. *out is null on failure. */
int32_t ZK_Mesh_CreateAttachedMeshs(HZK_MESH__** out, HZK_MESH__* const* src, uint32_t count,
                                    int objIdsFromIndex);

/* Enables (numVerts > 0), resizes or disables (numVerts 0) a map channel. A
 * changed channel is reallocated zero-filled and loses its old contents; the
 * same vertex count keeps it unchanged. 0; -1; -4 channel > 99; -5
 * allocation failure (the channel is then disabled). */
int32_t ZK_Mesh_SetMapEnable(HZK_MESH__* mesh, uint32_t channel, uint32_t numVerts);

/* ---- Validity and counts ---- */

/* 1 when the handle's key matches, else 0. */
int32_t ZK_Mesh_IsValidHandle(const HZK_MESH__* mesh);
int32_t ZK_Mesh_VF_IsValidHandle(HZK_MESH_VF subMesh);

/* NumFaces / number of enabled map channels, or ZK_MESH_INVALID_COUNT. */
uint32_t ZK_Mesh_GetNumFaces(const HZK_MESH__* mesh);
uint32_t ZK_Mesh_GetNumEnabledMaps(const HZK_MESH__* mesh);

/* The channel number of the n-th enabled map counting from 1; n = 0 gives 0;
 * -1 when fewer than n channels are enabled or the handle is invalid. */
int32_t ZK_Mesh_GetEnabledMapIndex(const HZK_MESH__* mesh, uint32_t n);

/* The owning mesh, or null for an invalid handle. */
HZK_MESH__* ZK_Mesh_VF_GetParent(HZK_MESH_VF subMesh);
/* The sub-mesh's vertex count / the owning mesh's face count, or
 * ZK_MESH_INVALID_COUNT. */
uint32_t ZK_Mesh_VF_GetNumVerts(HZK_MESH_VF subMesh);
uint32_t ZK_Mesh_VF_GetNumFaces(HZK_MESH_VF subMesh);

/* ---- Sub-mesh handles: null for an invalid mesh or an index out of range.
 * They live exactly as long as the mesh. ---- */

HZK_MESH_VF ZK_Mesh_GetSubMeshPos(HZK_MESH__* mesh);
HZK_MESH_VF ZK_Mesh_GetSubMeshNormX(HZK_MESH__* mesh);
HZK_MESH_VF ZK_Mesh_GetSubMeshNormY(HZK_MESH__* mesh);
HZK_MESH_VF ZK_Mesh_GetSubMeshNormZ(HZK_MESH__* mesh);
/* Sub-mesh 1 + axis, axis 0 ... 2. */
HZK_MESH_VF ZK_Mesh_GetSubMeshNormal(HZK_MESH__* mesh, uint32_t axis);
/* Sub-mesh 4 + channel, channel 0 ... 99 (also when the channel is disabled). */
HZK_MESH_VF ZK_Mesh_GetSubMeshMap(HZK_MESH__* mesh, uint32_t channel);
/* Sub-mesh k, k 0 ... 103. */
HZK_MESH_VF ZK_Mesh_GetSubMesh(HZK_MESH__* mesh, uint32_t k);

/* ---- Vertex and face access on a sub-mesh ----
 * Checks in order: -1 invalid handle or null buffer; -8 the sub-mesh has no
 * vertices; -2 (vertices) / -3 (faces) when first is past the end or the range
 * runs past it; then count elements are copied and 0 returned. The setters
 * give -7 when the target array is missing. Face indices are not checked
 * against the vertex count. */

int32_t ZK_Mesh_VF_GetVerts(HZK_MESH_VF subMesh, _ZK_VEC3D_F32* buffer, uint32_t first,
                            uint32_t count);
int32_t ZK_Mesh_VF_SetVerts(HZK_MESH_VF subMesh, const _ZK_VEC3D_F32* buffer, uint32_t first,
                            uint32_t count);
int32_t ZK_Mesh_VF_GetFaces(HZK_MESH_VF subMesh, _ZK_LFACE* buffer, uint32_t first, uint32_t count);
int32_t ZK_Mesh_VF_SetFaces(HZK_MESH_VF subMesh, const _ZK_LFACE* buffer, uint32_t first,
                            uint32_t count);

/* ---- Face IDs: which 0 selects the material IDs, 1 the object IDs ----
 * -1 invalid handle, null buffer or another which; -3 face range outside the
 * list; -7 (setters) ID array missing; else 0. fillOne non-zero writes the
 * single value *src into every selected face. */

int32_t ZK_Mesh__GetFaceIDs(const HZK_MESH__* mesh, int32_t* buffer, uint32_t first, uint32_t count,
                            uint32_t which);
int32_t ZK_Mesh__SetFaceIDs(HZK_MESH__* mesh, const int32_t* src, uint32_t first, uint32_t count,
                            int fillOne, uint32_t which);
int32_t ZK_Mesh_GetFaceMatIDs(const HZK_MESH__* mesh, int32_t* buffer, uint32_t first,
                              uint32_t count);
int32_t ZK_Mesh_GetFaceObjIDs(const HZK_MESH__* mesh, int32_t* buffer, uint32_t first,
                              uint32_t count);
int32_t ZK_Mesh_SetFaceMatIDs(HZK_MESH__* mesh, const int32_t* src, uint32_t first, uint32_t count);
int32_t ZK_Mesh_SetFaceObjIDs(HZK_MESH__* mesh, const int32_t* src, uint32_t first, uint32_t count);
/* value written into every selected face. */
int32_t ZK_Mesh_SetFacesMatID(HZK_MESH__* mesh, int32_t value, uint32_t first, uint32_t count);
int32_t ZK_Mesh_SetFacesObjID(HZK_MESH__* mesh, int32_t value, uint32_t first, uint32_t count);

/* ---- Raw position view for the collision space ---- */

/* One triangle mesh as borrowed flat arrays. */
typedef struct _ZK_MESH_RAW_F32 {
    const _ZK_VEC3D_F32* Positions; /* NumVerts positions */
    const _ZK_LFACE* Faces;         /* NumFaces index triples into Positions */
    uint32_t NumVerts;
    uint32_t NumFaces;
} _ZK_MESH_RAW_F32;

/* Fills raw with Pos's vertices and faces, Pos's vertex count and the mesh's
 * face count (the arrays stay owned by the mesh) and returns raw. For an
 * invalid mesh, raw is zero-filled and the result is null; a null raw gives
 * null. */
_ZK_MESH_RAW_F32* Get_PosMeshRaw_From_ZKMesh(_ZK_MESH_RAW_F32* raw, HZK_MESH__* mesh);

#ifdef __cplusplus
}
#endif

#endif

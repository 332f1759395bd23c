/* The OBJ reader: Wavefront OBJ text to a render mesh with positions, one
 * texture-coordinate channel (Map 0) and normals (NormZ).
 *
 * Two ways lead to the same mesh. Create_ZKMesh_From_OBJ3D_A/W and the _Ex
 * forms read the text straight into the mesh, on all processors for large
 * texts. Create_ZKMesh_From_BinOBJ3D builds the mesh from a parsed file
 * (io/obj_parse.h), a list of element records.
 *
 * Polygons are fan-triangulated in the file's winding; indices are resolved
 * against the lists read so far (negative ones count back) and checked
 * against the file's whole lists. Texture coordinates are stored as
 * (u, 1 - v, w). A triangle with a position index outside the positions is
 * left out. A texture index that is absent or outside reads as texture
 * coordinate 0 ((0, 0, 0) when the file has none). A corner whose normal
 * index is absent, 0 or outside gets its triangle's geometric normal (unit
 * length, right-hand rule on the file's winding; (0, 0, 1) for a triangle
 * without area): these flat normals follow the file's normals in NormZ, one
 * per triangle that needs one, in triangle order. Every index of the mesh is
 * valid.
 *
 * Reentrant: any thread may call; the mesh belongs to the caller, who
 * releases it with ZK_Mesh_Release. */
#ifndef TORVANE_IO_OBJ_READER_H
#define TORVANE_IO_OBJ_READER_H

#include <stdint.h>
#include <uchar.h>

#include "foundation/zk_types.h"
#include "io/obj_parse.h"
#include "render/zk_mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the zero-terminated text into a mesh, on one thread per logical
 * processor for large texts: 0 and the mesh in *out, or -1 (out untouched)
 * when the text or out is null, nothing was recognised, there is no vertex or
 * no valid triangle, or memory ran out. The W form reads UTF-16 text. */
int32_t Create_ZKMesh_From_OBJ3D_A(const char* text, HZK_MESH__** out);
int32_t Create_ZKMesh_From_OBJ3D_W(const char16_t* text, HZK_MESH__** out);

/* As above for length units of text (length <= 0: up to the terminating
 * zero; zero units inside end a line), on at most threads threads (0: the
 * platform's processor count; 1: the calling thread only). Texts below about
 * a million units are read on the calling thread. The mesh does not depend on
 * the thread count. */
int32_t Create_ZKMesh_From_OBJ3D_Ex_A(const char* text, int64_t length, uint32_t threads,
                                      HZK_MESH__** out);
int32_t Create_ZKMesh_From_OBJ3D_Ex_W(const char16_t* text, int64_t length, uint32_t threads,
                                      HZK_MESH__** out);

/* Builds a mesh from a parsed file, on the calling thread: 0 and the mesh in
 * *out, or -1 (out untouched) for a null file or out, no vertex, no valid
 * triangle, or a mesh that cannot be created. */
int32_t Create_ZKMesh_From_BinOBJ3D(const _OBJ3D_BFIM_FILE* file, HZK_MESH__** out);

/* Triangle k of the polygon's fan, (vertex 0, vertex k + 1, vertex k + 2),
 * with its indices resolved against nV positions, nVT texture coordinates and
 * nVN normals read so far (Get_ReleativeIndex); null outputs are skipped. 0;
 * -1 for a null polygon or k outside 0 ... Count - 3. The indices are not
 * range-checked here. */
int32_t Get_TriFace(const _OBJ3D_ELEMENT_POLYGON* polygon, int32_t k, int32_t nV, int32_t nVT,
                    int32_t nVN, _ZK_LFACE* facePos, _ZK_LFACE* faceUV, _ZK_LFACE* faceNorm);

/* An index as written in the file made 0-based: negative counts back from
 * count (count + index), 0 stays 0, positive gives index - 1. */
int32_t Get_ReleativeIndex(int32_t index, int32_t count);

#ifdef __cplusplus
}
#endif

#endif

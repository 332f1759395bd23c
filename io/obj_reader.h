/* The OBJ reader: Wavefront OBJ text to a render mesh with positions, one
 * texture-coordinate channel (Map 0) and normals (NormZ).
 *
 * Reading has two stages: the parse (io/obj_parse.h) turns the text into a
 * list of element records; the build counts them, fan-triangulates the
 * polygons, resolves the indices and fills a new mesh. Texture coordinates
 * are stored as (u, 1 - v, w). Faces without texture or normal references use
 * texture coordinate 0 and normal 0, which is (0, 0, 1) when the file has no
 * normals. A triangle with a position, texture or normal index outside the
 * file's lists is left out, so every index of the mesh is valid.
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

/* Parses the zero-terminated text, builds the mesh and releases the parsed
 * file: 0 and the mesh in *out, or -1 (out untouched) when the text or out is
 * null, nothing was recognised, there is no vertex or no valid triangle, or
 * memory ran out. The W form reads UTF-16 text. */
int32_t Create_ZKMesh_From_OBJ3D_A(const char* text, HZK_MESH__** out);
int32_t Create_ZKMesh_From_OBJ3D_W(const char16_t* text, HZK_MESH__** out);

/* Builds a mesh from a parsed file: 0 and the mesh in *out, or -1 (out
 * untouched) for a null file or out, no vertex, no valid triangle, or a mesh
 * that cannot be created. */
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

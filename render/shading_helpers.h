/* Helpers of the ray shading: the vertex normals and texture frame of a mesh
 * face, the interpolated normal and texture coordinates at a point of a face,
 * mirror reflection, and the pattern picker of the lights.
 *
 * All functions are reentrant: they read the mesh and write only their
 * outputs, so any number of render workers may call them at once. */
#ifndef TORVANE_RENDER_SHADING_HELPERS_H
#define TORVANE_RENDER_SHADING_HELPERS_H

#include <stdint.h>

#include "foundation/zk_types.h"
#include "render/zk_mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The three vertex normals of a face (sub-mesh NormZ), in the face's corner
 * order, widened to double. Returns the OR of the four mesh calls' statuses:
 * 0, or negative when the mesh is invalid, the face is out of range or a
 * corner names a missing normal; a normal that could not be read is
 * (0, 0, 0). na, nb and nc must not be null. */
int32_t Mesh_Get_Face_Normals_f64(HZK_MESH__* mesh, _ZK_VEC3D_F64* na, _ZK_VEC3D_F64* nb,
                                  _ZK_VEC3D_F64* nc, uint32_t face);

/* The texture frame of a face in map channel map: with t0, t1, t2 the face's
 * texture coordinates (widened), the rows (t1 - t0, 0), (t2 - t0, 0),
 * (normalize((t1 - t0) x (t2 - t0)), 0), (t0, 1), so that face coordinates
 * (a, b, c) map to t0 + a (t1 - t0) + b (t2 - t0) + c n. Returns the OR of the
 * mesh calls' statuses; coordinates that could not be read count as
 * (0, 0, 0) (a mesh without the channel gives texture coordinates 0). out
 * must not be null. */
int32_t Mesh_Get_Face_UVW_Matrix_f64(HZK_MESH__* mesh, _ZK_MAT4X4_F64* out, uint32_t face,
                                     uint32_t map);

/* At world point of face: the unit normal interpolated from the face's
 * vertex normals, and the texture coordinates of map channel 0. faceFrameInv
 * maps world points to face coordinates (a, b, c): along the edges P1 - P0
 * and P2 - P0 and along the face normal. Returns normal. */
_ZK_VEC3D_F64* PointOnFace_Get_Normal_And_UVW_f64(_ZK_VEC3D_F64* normal, _ZK_VEC3D_F64* uvw,
                                                  HZK_MESH__* mesh, uint32_t face,
                                                  const _ZK_VEC3D_F64* point,
                                                  const _ZK_MAT4X4_F64* faceFrameInv);

/* out = d - 2 (d . n) n, the mirror image of direction d about unit normal
 * n. out may alias d or n. Returns out. */
_ZK_VEC3D_F64* __hx3d_Vec3Reflect_f64(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* d,
                                      const _ZK_VEC3D_F64* n);

/* One step of a pattern picker: *counter becomes the 16-bit hash of its low
 * 16 bits (ZK_iRand16_1i_u16, zero-extended); returns *counter mod n (0 for
 * n = 0). Needs ZK_iRand_Initialize. */
uint32_t ____ZK_UpdateRandCounter(uint32_t* counter, uint32_t n);

#ifdef __cplusplus
}
#endif

#endif

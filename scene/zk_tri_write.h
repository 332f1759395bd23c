/* Face-writing routines of the primitives: single triangles, quad grids and
 * fans as _ZK_LFACE index triples. A reversed triangle (flip non-zero) is
 * (c, b, a) instead of (a, b, c). Indices are written as given; nothing is
 * checked. Reentrant; any thread may call. */
#ifndef TORVANE_SCENE_ZK_TRI_WRITE_H
#define TORVANE_SCENE_ZK_TRI_WRITE_H

#include <stdint.h>

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Stores (a, b, c), or (c, b, a) when flip is non-zero; returns face. */
_ZK_LFACE* My_ZK_LFace_Set_Ex(_ZK_LFACE* face, uint32_t a, uint32_t b, uint32_t c, uint32_t flip);

/* Triangulates a grid of cols x rows quads over vertices whose row i starts
 * at base + rowStride * i (rowStride may be negative). wrapCols joins the last
 * column to column 0, wrapRows the last row to row 0. Quad (i, j) with corners
 * a = r0 + j, b = r1 + j, c = r1 + jn, d = r0 + jn gives (a, b, c), (a, c, d),
 * or (d, c, b), (d, b, a) with flip; rows in order, columns in order within a
 * row. Returns faces + 2 * cols * rows (faces when either count is 0). */
_ZK_LFACE* ZK_Tri_Write_Plane(_ZK_LFACE* faces, uint32_t base, int32_t rowStride, uint32_t cols,
                              uint32_t rows, uint32_t wrapCols, uint32_t wrapRows, uint32_t flip);

/* count triangles (center, first + k, first + k + 1), or (center, next, cur)
 * with flip; wrap makes the last one end at first. Returns faces + count. */
_ZK_LFACE* ZK_Tri_Write_Fan(_ZK_LFACE* faces, uint32_t center, uint32_t first, uint32_t count,
                            uint32_t wrap, uint32_t flip);

#ifdef __cplusplus
}
#endif

#endif

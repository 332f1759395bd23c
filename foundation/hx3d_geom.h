/* HX3D geometric queries: yes/no and where questions about rays, lines,
 * segments, planes, axis-aligned rectangles and boxes, triangles, spheres and
 * circles, on the value types of zk_types.h and the conventions of hx3d.h.
 *
 * Every routine exists as a double-precision form (suffix _f64) and a
 * single-precision twin (_f32) with the same algorithm; the declarations of
 * one twin are written once in hx3d_geom_decl.inc. Rays and lines come as a
 * ray record (Pos then Dir), as a point and a direction (names ending in PD)
 * or as two points (PP). No routine reports errors or allocates; degenerate
 * input is answered as documented (zero-area triangles by 0 or by the
 * determinant threshold, parallel lines by null, near-zero divisors through
 * the signed-ε guard). All may be called from any thread. */
#ifndef TORVANE_FOUNDATION_HX3D_GEOM_H
#define TORVANE_FOUNDATION_HX3D_GEOM_H

#include <stdint.h>

#include "foundation/hx3d.h"
#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The order of these includes matters: parameters, declarations, end. */
/* clang-format off */
#include "foundation/hx3d_twin_f64.inc"
#include "foundation/hx3d_geom_decl.inc"
#include "foundation/hx3d_twin_end.inc"

#include "foundation/hx3d_twin_f32.inc"
#include "foundation/hx3d_geom_decl.inc"
#include "foundation/hx3d_twin_end.inc"
/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif

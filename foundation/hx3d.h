/* HX3D: the vector and matrix library. Scalar helpers, 2-, 3- and 4-component
 * vectors, 2×2, 3×3 and 4×4 matrices, transforms of points and directions,
 * Bézier and Hermite curves, and multilinear interpolation tables, on the
 * value types of zk_types.h.
 *
 * Every routine exists as a double-precision form (suffix _f64, on the _F64
 * types) and a single-precision twin (suffix _f32, on the _F32 types) with the
 * same algorithm; the twins differ only in the element type and the length
 * guard ε (1e-150 / 1e-16) added to lengths before they divide. The
 * declarations of one twin are written once in hx3d_decl.inc, read with the
 * suffix of the twin you call (HX3D_FN(HX3DVec3Add) is HX3DVec3Add_f64).
 *
 * Conventions: matrices are row-major and multiply row vectors from the right
 * (v' = v·M), the translation is in the last row, and Multiply(out, A, B) is
 * A·B, so A is applied first. Every routine writes through its first argument
 * and returns it; outputs may alias inputs. No routine reports errors or
 * allocates; all may be called from any thread.
 *
 * Engine code in C++ that calls these in hot loops can include
 * foundation/hx3d_inline.hpp for inline copies of the same routines in
 * namespace hx3d. */
#ifndef TORVANE_FOUNDATION_HX3D_H
#define TORVANE_FOUNDATION_HX3D_H

#include <stdint.h>

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version number, 140003040030. */
int64_t HX3D_Version(void);

/* The order of these includes matters: parameters, twin text, end. */
/* clang-format off */
#include "foundation/hx3d_twin_f64.inc"
#include "foundation/hx3d_decl.inc"
#include "foundation/hx3d_twin_end.inc"

#include "foundation/hx3d_twin_f32.inc"
#include "foundation/hx3d_decl.inc"
#include "foundation/hx3d_twin_end.inc"
/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif

// Inline copies of the HX3D vector and matrix routines and geometric queries
// for engine code that calls them in hot loops: the same twin texts as the
// exported C functions (hx3d_twin.inc, hx3d_geom_twin.inc), compiled as inline
// functions in namespace hx3d, so hx3d::HX3DVec3Dot_f64 gives bit for bit what
// ::HX3DVec3Dot_f64 gives. Names, arguments and results are those documented
// in hx3d.h and hx3d_geom.h.
#ifndef TORVANE_FOUNDATION_HX3D_INLINE_HPP
#define TORVANE_FOUNDATION_HX3D_INLINE_HPP

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "foundation/zk_types.h"

namespace hx3d {

#define HX3D_API inline
#define HX3D_INTERNAL inline

// The order of these includes matters: parameters, twin text, end.
// clang-format off
#include "foundation/hx3d_twin_f64.inc"
#include "foundation/hx3d_twin.inc"
#include "foundation/hx3d_geom_twin.inc"
#include "foundation/hx3d_twin_end.inc"

#include "foundation/hx3d_twin_f32.inc"
#include "foundation/hx3d_twin.inc"
#include "foundation/hx3d_geom_twin.inc"
#include "foundation/hx3d_twin_end.inc"
// clang-format on

#undef HX3D_API
#undef HX3D_INTERNAL

} // namespace hx3d

#endif

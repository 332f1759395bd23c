// The exported C functions of the HX3D geometric queries: the twin text
// hx3d_geom_twin.inc compiled once per precision.
//
// The queries are built from the vector routines. So that those inline here
// as they do in hx3d_inline.hpp, this file compiles private copies of them
// (the same twin text, hx3d_twin.inc) into namespace hx3d_geom_impl and
// defines the C functions inside that namespace, where unqualified calls
// find the private copies first. A C function keeps its one global name
// wherever it is defined.
#include "foundation/hx3d_geom.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

namespace hx3d_geom_impl {

#define HX3D_API static inline
#define HX3D_INTERNAL static inline

// The order of these includes matters: parameters, twin text, end.
// clang-format off
#include "foundation/hx3d_twin_f64.inc"
#include "foundation/hx3d_twin.inc"
#include "foundation/hx3d_twin_end.inc"

#include "foundation/hx3d_twin_f32.inc"
#include "foundation/hx3d_twin.inc"
#include "foundation/hx3d_twin_end.inc"
// clang-format on

#undef HX3D_API
#undef HX3D_INTERNAL

extern "C" {

#define HX3D_API
#define HX3D_INTERNAL static inline

// clang-format off
#include "foundation/hx3d_twin_f64.inc"
#include "foundation/hx3d_geom_twin.inc"
#include "foundation/hx3d_twin_end.inc"

#include "foundation/hx3d_twin_f32.inc"
#include "foundation/hx3d_geom_twin.inc"
#include "foundation/hx3d_twin_end.inc"
// clang-format on

#undef HX3D_API
#undef HX3D_INTERNAL

} // extern "C"

} // namespace hx3d_geom_impl

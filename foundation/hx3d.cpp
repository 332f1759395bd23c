// The exported C functions of the HX3D vector and matrix library: the twin
// text hx3d_twin.inc compiled once per precision.
#include "foundation/hx3d.h"

#include <math.h>
#include <string.h>

extern "C" {

int64_t HX3D_Version(void) {
    return 140003040030;
}

#define HX3D_API
#define HX3D_INTERNAL static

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

} // extern "C"

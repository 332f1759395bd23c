// The orbit camera functions: the twin text c3dtm_twin.inc compiled once per
// precision.
#include "viewport/c3dtm.h"

#include <cmath>

#include "foundation/hx3d.h"
#include "foundation/zk_core.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi * 0.5;

// The twins evaluate their trigonometry in double precision.
double Tan(double a) {
    return std::tan(a);
}
double Sin(double a) {
    return std::sin(a);
}
double Atan(double a) {
    return std::atan(a);
}
using std::isfinite;

} // namespace

extern "C" {

// The order of these includes matters: parameters, twin text, end.
// clang-format off
#include "foundation/hx3d_twin_f64.inc"
#define C3DTM_TD C3DTM_TransData
#define C3DTM_FN(name) name##_f64
#include "viewport/c3dtm_twin.inc"
#undef C3DTM_TD
#undef C3DTM_FN
#include "foundation/hx3d_twin_end.inc"

#include "foundation/hx3d_twin_f32.inc"
#define C3DTM_TD C3DTM_TransData_F32
#define C3DTM_FN(name) name##_f32
#include "viewport/c3dtm_twin.inc"
#undef C3DTM_TD
#undef C3DTM_FN
#include "foundation/hx3d_twin_end.inc"
// clang-format on

} // extern "C"

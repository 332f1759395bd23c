// The orbit camera functions: one template per function over the record type,
// and the two named twins of each as one-line wrappers.
#include "viewport/c3dtm.h"

#include <cmath>
#include <numbers>
#include <type_traits>

#include "foundation/hx3d_overloads.h"
#include "foundation/zk_core.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = kPi * 0.5;

// The trigonometry runs in double precision in both twins: these take and
// return double, whatever the record's precision.
double Tan(double a) {
    return std::tan(a);
}
double Sin(double a) {
    return std::sin(a);
}
double Atan(double a) {
    return std::atan(a);
}

double LimitToRange(double x, double lo, double hi) {
    return ZK_LimitToRange_f64(x, lo, hi);
}
float LimitToRange(float x, float lo, float hi) {
    return ZK_LimitToRange_f32(x, lo, hi);
}

// The scalar type and matrix record of a C3DTM_TransData or its float twin.
template <class TD>
using Real = decltype(TD::FOV01);
template <class TD>
using Mat4 = std::conditional_t<std::is_same_v<Real<TD>, double>, _ZK_MAT4X4_F64, _ZK_MAT4X4_F32>;

template <class TD, class R = Real<TD>>
TD* SetTransData(TD* td, R offsetX, R offsetY, R offsetZ, R angleZ1, R angleX, R angleZ2, R targetX,
                 R targetY, R targetZ, R fov01) {
    hx3d::HX3DVec3SetVal(&td->Offset, offsetX, offsetY, offsetZ);
    td->AngleZ1 = angleZ1;
    td->AngleX = angleX;
    td->AngleZ2 = angleZ2;
    hx3d::HX3DVec3SetVal(&td->Target, targetX, targetY, targetZ);
    td->FOV01 = fov01;
    return td;
}

template <class TD, class R = Real<TD>>
Mat4<TD>* GetMatrixFromViewTD(Mat4<TD>* out, const TD* td) {
    // T(offset) * Rz(z1) * Rx(x) * Rz(z2) * T(target)
    Mat4<TD> m, r;
    hx3d::HX3DMatrix4x4Translation(&m, td->Offset.x, td->Offset.y, td->Offset.z);
    hx3d::HX3DMatrix4x4RotationZ(&r, static_cast<R>(td->AngleZ1 * kPi));
    hx3d::HX3DMatrix4x4Multiply(&m, &m, &r);
    hx3d::HX3DMatrix4x4RotationX(&r, static_cast<R>(td->AngleX * kPi));
    hx3d::HX3DMatrix4x4Multiply(&m, &m, &r);
    hx3d::HX3DMatrix4x4RotationZ(&r, static_cast<R>(td->AngleZ2 * kPi));
    hx3d::HX3DMatrix4x4Multiply(&m, &m, &r);
    hx3d::HX3DMatrix4x4Translation(&r, td->Target.x, td->Target.y, td->Target.z);
    return hx3d::HX3DMatrix4x4Multiply(out, &m, &r);
}

template <class R>
R GetDistanceFromFOV(R fovA, R dist, R fovB) {
    const R ta = static_cast<R>(Tan(fovA * kHalfPi));
    const R tb = static_cast<R>(Tan(fovB * kHalfPi));
    return ta * dist / tb;
}

template <class TD, class V4>
TD* SetFocus(TD* td, const V4* sphere) {
    using R = Real<TD>;
    const R radius = sphere->w;
    td->AngleZ1 = 0;
    hx3d::HX3DVec3SetVal(&td->Target, sphere->x, sphere->y, sphere->z);
    hx3d::HX3DVec3SetVal(&td->Offset, 0, 0,
                         static_cast<R>(1.25) * radius / static_cast<R>(Sin(td->FOV01 * kHalfPi)));
    return td;
}

template <class TD, class V3>
TD* SwitchTarget(TD* td, const V3* p) {
    using R = Real<TD>;
    const V3 pivot = *p;
    Mat4<TD> m, r;
    GetMatrixFromViewTD(&m, td);
    // The eye relative to the new pivot, then the rotations undone: what is
    // left in the translation row is the offset in the camera's frame.
    m.m[3][0] -= pivot.x;
    m.m[3][1] -= pivot.y;
    m.m[3][2] -= pivot.z;
    hx3d::HX3DMatrix4x4RotationZ(&r, static_cast<R>(-td->AngleZ2 * kPi));
    hx3d::HX3DMatrix4x4Multiply(&m, &m, &r);
    hx3d::HX3DMatrix4x4RotationX(&r, static_cast<R>(-td->AngleX * kPi));
    hx3d::HX3DMatrix4x4Multiply(&m, &m, &r);
    hx3d::HX3DMatrix4x4RotationZ(&r, static_cast<R>(-td->AngleZ1 * kPi));
    hx3d::HX3DMatrix4x4Multiply(&m, &m, &r);
    hx3d::HX3DVec3SetVal(&td->Offset, m.m[3][0], m.m[3][1], m.m[3][2]);
    td->Target = pivot;
    return td;
}

template <class TD, class R = Real<TD>>
TD* Rotate(TD* td, R a, R b, R c) {
    td->AngleZ2 += a;
    td->AngleX += b;
    td->AngleZ1 += c;
    return td;
}

template <class TD, class R = Real<TD>>
TD* Pan(TD* td, R dx, R dy, R dz) {
    hx3d::HX3DVec3MoveXYZ(&td->Offset, &td->Offset, dx, dy, dz);
    return td;
}

template <class TD, class R = Real<TD>>
TD* Dolly(TD* td, R amount, R lo, R hi) {
    const R fov = td->FOV01 + static_cast<R>(Sin(td->FOV01 * kPi)) * amount;
    td->FOV01 = LimitToRange(fov, lo, hi);
    return td;
}

template <class TD, class R = Real<TD>>
TD* ChangeTransData(TD* td, unsigned int flags, R dx, R dy, R width, R height,
                    unsigned int useHeight, R fovLo, R fovHi, unsigned int perspective) {
    const R inv = 1 / (useHeight ? height : width);
    // A client size of 0 has no pixel scale: the steps measured in pixels
    // (pan, dolly) then leave the record alone rather than fill it with
    // infinities and NaNs that no later gesture could remove.
    const bool scaled = std::isfinite(inv);
    const R oldDist = td->Offset.z;
    R dist = oldDist;
    if (flags & C3DTM_ORBIT) {
        td->AngleX -= static_cast<R>(0.005) * dy;
        td->AngleZ2 -= static_cast<R>(0.005) * dx;
    }
    if (flags & C3DTM_ROLL) td->AngleZ1 += static_cast<R>(0.01) * dy;
    if ((flags & C3DTM_PAN) && scaled) {
        // World units per pixel at the pivot's depth.
        const R k = perspective
                        ? 2 * inv * std::fabs(static_cast<R>(Tan(td->FOV01 * kHalfPi)) * dist)
                        : 2 * inv * dist;
        td->Offset.x -= dx * k;
        td->Offset.y += dy * k;
    }
    if (flags & C3DTM_FOV) {
        const R old = td->FOV01;
        const R fov = old + static_cast<R>(Sin(old * kPi)) * (static_cast<R>(0.005) * dy);
        td->FOV01 = LimitToRange(fov, fovLo, fovHi);
        if (flags & C3DTM_DOLLY) dist = GetDistanceFromFOV(old, dist, td->FOV01);
    } else if ((flags & C3DTM_DOLLY) && scaled) {
        const R step = 1 + 10 * inv * dy;
        if (perspective) {
            // dist / step, in the form that keeps the view width at the pivot
            // when the field of view's tangent is scaled by step.
            const R t = static_cast<R>(Tan(td->FOV01 * kHalfPi));
            dist = t * dist / static_cast<R>(Tan(Atan(t * step)));
        } else {
            dist = dist * (1 - 10 * inv * dy);
        }
    }
    // A zero or non-finite distance would leave a degenerate projection that
    // no later dolly could leave (it only scales the distance).
    td->Offset.z = (dist != 0 && std::isfinite(dist)) ? dist : oldDist;
    return td;
}

} // namespace

extern "C" {

C3DTM_TransData* C3DTM_SetTransData_f64(C3DTM_TransData* td, double offsetX, double offsetY,
                                        double offsetZ, double angleZ1, double angleX,
                                        double angleZ2, double targetX, double targetY,
                                        double targetZ, double fov01) {
    return SetTransData(td, offsetX, offsetY, offsetZ, angleZ1, angleX, angleZ2, targetX, targetY,
                        targetZ, fov01);
}
C3DTM_TransData_F32* C3DTM_SetTransData_f32(C3DTM_TransData_F32* td, float offsetX, float offsetY,
                                            float offsetZ, float angleZ1, float angleX,
                                            float angleZ2, float targetX, float targetY,
                                            float targetZ, float fov01) {
    return SetTransData(td, offsetX, offsetY, offsetZ, angleZ1, angleX, angleZ2, targetX, targetY,
                        targetZ, fov01);
}

_ZK_MAT4X4_F64* C3DTM_GetMatrixFromViewTD_f64(_ZK_MAT4X4_F64* out, const C3DTM_TransData* td) {
    return GetMatrixFromViewTD(out, td);
}
_ZK_MAT4X4_F32* C3DTM_GetMatrixFromViewTD_f32(_ZK_MAT4X4_F32* out, const C3DTM_TransData_F32* td) {
    return GetMatrixFromViewTD(out, td);
}

double C3DTM_GetDistanceFromFOV_f64(double fovA, double dist, double fovB) {
    return GetDistanceFromFOV(fovA, dist, fovB);
}
float C3DTM_GetDistanceFromFOV_f32(float fovA, float dist, float fovB) {
    return GetDistanceFromFOV(fovA, dist, fovB);
}

C3DTM_TransData* C3DTM_SetFocus_f64(C3DTM_TransData* td, const _ZK_VEC4D_F64* sphere) {
    return SetFocus(td, sphere);
}
C3DTM_TransData_F32* C3DTM_SetFocus_f32(C3DTM_TransData_F32* td, const _ZK_VEC4D_F32* sphere) {
    return SetFocus(td, sphere);
}

C3DTM_TransData* C3DTM_SwitchTarget_f64(C3DTM_TransData* td, const _ZK_VEC3D_F64* p) {
    return SwitchTarget(td, p);
}
C3DTM_TransData_F32* C3DTM_SwitchTarget_f32(C3DTM_TransData_F32* td, const _ZK_VEC3D_F32* p) {
    return SwitchTarget(td, p);
}

C3DTM_TransData* C3DTM_Rotate_f64(C3DTM_TransData* td, double a, double b, double c) {
    return Rotate(td, a, b, c);
}
C3DTM_TransData_F32* C3DTM_Rotate_f32(C3DTM_TransData_F32* td, float a, float b, float c) {
    return Rotate(td, a, b, c);
}

C3DTM_TransData* C3DTM_Pan_f64(C3DTM_TransData* td, double dx, double dy, double dz) {
    return Pan(td, dx, dy, dz);
}
C3DTM_TransData_F32* C3DTM_Pan_f32(C3DTM_TransData_F32* td, float dx, float dy, float dz) {
    return Pan(td, dx, dy, dz);
}

C3DTM_TransData* C3DTM_Dolly_f64(C3DTM_TransData* td, double amount, double lo, double hi) {
    return Dolly(td, amount, lo, hi);
}
C3DTM_TransData_F32* C3DTM_Dolly_f32(C3DTM_TransData_F32* td, float amount, float lo, float hi) {
    return Dolly(td, amount, lo, hi);
}

// x and y are part of the interface and not used.
C3DTM_TransData* C3DTM_ChangeTransData_f64(C3DTM_TransData* td, unsigned int flags, double, double,
                                           double dx, double dy, double width, double height,
                                           unsigned int useHeight, double fovLo, double fovHi,
                                           unsigned int perspective) {
    return ChangeTransData(td, flags, dx, dy, width, height, useHeight, fovLo, fovHi, perspective);
}
C3DTM_TransData_F32* C3DTM_ChangeTransData_f32(C3DTM_TransData_F32* td, unsigned int flags, float,
                                               float, float dx, float dy, float width, float height,
                                               unsigned int useHeight, float fovLo, float fovHi,
                                               unsigned int perspective) {
    return ChangeTransData(td, flags, dx, dy, width, height, useHeight, fovLo, fovHi, perspective);
}

} // extern "C"

// Cameras: the look-at camera and the viewport snapshot used by renders.
#include "scene/camera.h"

#include <cmath>
#include <numbers>
#include <type_traits>

// The ray mappings run once per sample of every render: inline copies of the
// vector routines (hx3d_inline.hpp), chosen by precision through their
// overloads.
#include "foundation/hx3d_overloads.h"
#include "foundation/zk_core.h"
#include "viewport/viewport3d.h"

namespace {

constexpr float kPiF = std::numbers::pi_v<float>;

// |z . (0, 0, 1)| above this: the camera looks straight up or down.
constexpr float kVerticalCos = 0.99999f;

// Added to the radius of the angular mapping before it divides.
template <class R>
constexpr R AngularEps() {
    // Keeps sin(t) / r finite at the image centre. With x = y = 0 the radius is this value alone,
    // the quotient comes to about angle / 2, and the zero x and y multiply it away, leaving (0, 0,
    // -1). Single precision needs its own number because 1e-100 would round to zero there.
    if constexpr (std::is_same_v<R, double>) {
        return 1e-100;
    } else {
        return 1e-16f;
    }
}

// The matrix record of precision R.
template <class R>
using Mat4 = std::conditional_t<std::is_same_v<R, double>, _ZK_MAT4X4_F64, _ZK_MAT4X4_F32>;

// The single-precision camera fields in the precision of a ray mapping.
_ZK_MAT4X4_F64* Widen(_ZK_MAT4X4_F64* out, const _ZK_MAT4X4_F32* in) {
    return ZK_Mat4x4_F32_to_F64(out, in);
}
_ZK_MAT4X4_F32* Widen(_ZK_MAT4X4_F32* out, const _ZK_MAT4X4_F32* in) {
    return ZK_Mat4x4_F32_to_F32(out, in);
}
_ZK_VEC3D_F64* Widen(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F32* in) {
    return ZK_Vec3D_F32_to_F64(out, in);
}
_ZK_VEC3D_F32* Widen(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* in) {
    return ZK_Vec3D_F32_to_F32(out, in);
}

// Works in polar form: t is the angle off the -z axis, and scaling x and y by sin(t) / r keeps
// their bearing while giving them length sin(t). Together with -cos(t) that makes a unit vector.
// For (0.5, 0) and angle pi / 2, t is pi / 8 and the result is about (0.383, 0, -0.924).
template <class V3, class R>
V3* PerspectiveCorrectionPoint(V3* out, const V3* in, R angle) {
    const R x = in->x, y = in->y;
    const R r = std::sqrt(x * x + y * y) + AngularEps<R>();
    const R t = static_cast<R>(0.5) * angle * r;
    const R s = std::sin(t) / r;
    return hx3d::HX3DVec3SetVal(out, x * s, y * s, -std::cos(t));
}

// Image position -> ray through the render camera's device-to-world matrix.
template <class Ray, class R, class M4>
Ray* UnprojectRay(Ray* ray, R x, R y, R width, R height, const M4& unproject) {
    using V3 = decltype(Ray::Pos);
    // Image y points down, device y up; the image covers the device square.
    const R nx = 2 * x / width - 1;
    const R ny = -(2 * y / height - 1);
    // One image position at depth 0 and at depth 1. Taking both points to world space and joining
    // them gives the ray for perspective and parallel projections alike, with no test of the view
    // type.
    const V3 d0 = {nx, ny, 0}, d1 = {nx, ny, 1};
    V3 p0, p1;
    hx3d::HX3DVec3TransformCoord4x4(&p0, &d0, &unproject);
    hx3d::HX3DVec3TransformCoord4x4(&p1, &d1, &unproject);
    hx3d::HX3DVec3NormalBetween(&ray->Dir, &p0, &p1);
    ray->Pos = p0;
    return ray;
}

} // namespace

_ZK_VEC3D_F32* View_PerspectiveCorrectionPoint_f32(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* in,
                                                   float angle) {
    return PerspectiveCorrectionPoint(out, in, angle);
}
_ZK_VEC3D_F64* View_PerspectiveCorrectionPoint_f64(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* in,
                                                   double angle) {
    return PerspectiveCorrectionPoint(out, in, angle);
}

// ---- TCamera ----

TCamera::TCamera()
    : ViewType(CAMERA_VIEW_ANGULAR), FovAngle(kPiF / 2), TanHalfFov(1.0f), HalfExtent(0),
      FovByX(1), CameraPos{100, 100, 100}, TargetPos{0, 0, 0}, ViewDir{0, 0, -1}, TransMatrix{},
      Roll01(0) {
    // HalfExtent, ViewDir and TransMatrix get their real values here. The call reads TanHalfFov,
    // whose 1.0 has to match FovAngle: tan(pi / 4).
    __UpdateTransMatrix();
}

float TCamera::Get_FOV01() const {
    return FovAngle / kPiF;
}

float TCamera::Set_FOV01(float fov01) {
    // The angular view reads FovAngle and the perspective view TanHalfFov, so both change
    // together. HalfExtent comes last as it needs the new tangent: 0.25 gives pi / 4 radians, a
    // tangent of 0.414 and a half extent of 0.414 times the eye-to-target distance.
    FovAngle = kPiF * fov01;
    TanHalfFov = std::tan(FovAngle * 0.5f);
    HalfExtent = hx3d::HX3DVec3Distance(&TargetPos, &CameraPos) * TanHalfFov;
    return fov01;
}

_ZK_MAT4X4_F32* TCamera::Get_TransMatrix(_ZK_MAT4X4_F32* out) const {
    *out = TransMatrix;
    return out;
}
_ZK_VEC3D_F32* TCamera::Get_CameraPos(_ZK_VEC3D_F32* out) const {
    *out = CameraPos;
    return out;
}
_ZK_VEC3D_F32* TCamera::Get_TargetPos(_ZK_VEC3D_F32* out) const {
    *out = TargetPos;
    return out;
}
void TCamera::Set_CameraPos(const _ZK_VEC3D_F32* pos) {
    CameraPos = *pos;
    __UpdateTransMatrix();
}
void TCamera::Set_TargetPos(const _ZK_VEC3D_F32* pos) {
    TargetPos = *pos;
    __UpdateTransMatrix();
}
float TCamera::Set_Roll01(float roll01) {
    Roll01 = roll01;
    __UpdateTransMatrix();
    return Roll01;
}

void TCamera::__UpdateTransMatrix() {
    // HalfExtent and ViewDir are set before the vertical test, since that branch returns early. z
    // points from the target back to the eye, which puts the target on the camera's -z side.
    HalfExtent = hx3d::HX3DVec3Distance(&TargetPos, &CameraPos) * TanHalfFov;
    _ZK_VEC3D_F32 z;
    hx3d::HX3DVec3NormalBetween_f32(&z, &TargetPos, &CameraPos);
    hx3d::HX3DVec3Scale_f32(&ViewDir, &z, -1);
    const _ZK_VEC3D_F32& p = CameraPos;
    if (std::fabs(z.z) > kVerticalCos) {
        // Straight up or down: world +z cannot serve as the up direction.
        if (z.z < 0) {
            // A half turn about world x: y and z both change sign, so the frame stays right-handed
            // and -z looks up.
            hx3d::HX3DMatrix4x4SetVal_f32(&TransMatrix, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, p.x,
                                          p.y, p.z, 1);
        } else {
            hx3d::HX3DMatrix4x4Translation_f32(&TransMatrix, p.x, p.y, p.z);
        }
        return;
    }
    const _ZK_VEC3D_F32 up = {0, 0, 1};
    _ZK_VEC3D_F32 x, y;
    // up x z is (-z.y, z.x, 0): horizontal, but shorter than 1 unless z is horizontal too, hence
    // the normalization. It shrinks to zero as z nears the vertical, which is why the branch above
    // takes those cases.
    hx3d::HX3DVec3Cross_f32(&x, &up, &z);
    hx3d::HX3DVec3Normalize_f32(&x, &x);
    hx3d::HX3DVec3Cross_f32(&y, &z, &x);
    hx3d::HX3DVec3Normalize_f32(&y, &y);
    hx3d::HX3DMatrix4x4SetVal_f32(&TransMatrix, x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z,
                                  0, p.x, p.y, p.z, 1);
}

// ---- TViewport3DRenderCamera ----

TViewport3DRenderCamera::TViewport3DRenderCamera(const TViewport3D* viewport) {
    // Declared outside the if because viewport may point to it for the rest of the constructor.
    TViewport3D fallback;
    if (!viewport) {
        fallback.View_SetType(VIEW3D_PERSPECTIVE);
        viewport = &fallback;
    }
    viewport->GetTM_Cam_f64(&TM_Cam);
    viewport->GetTM_invCam_f64(&TM_invCam);
    viewport->GetTM_Proj_f64(&TM_Proj);
    viewport->GetTM_invProj_f64(&TM_invProj);
    // Row vectors meet the left factor first: device to camera, then camera to world. The
    // single-precision copy is made from this product, so it has to follow.
    hx3d::HX3DMatrix4x4Multiply_f64(&TM_Unproject, &TM_invProj, &TM_Cam);
    __Update32BitMatrixes();
}

void TViewport3DRenderCamera::__Update32BitMatrixes() {
    ZK_Mat4x4_F64_to_F32(&unprojectF32_, &TM_Unproject);
}

template <class Ray, class R>
Ray* TCamera::RayAt(Ray* ray, R x, R y, R width, R height) const {
    using V3 = decltype(Ray::Pos);
    Mat4<R> m;
    Widen(&m, &TransMatrix);
    // u, v: -0.5 ... 0.5 across the reference dimension, v up.
    const R d = FovByX ? width : height;
    // In a 200 x 100 image with FovByX set, x = 200 gives u = 0.5 and y = 0 gives v = 0.25; with
    // the height as reference they are 1 and 0.5.
    const R u = (x - width * static_cast<R>(0.5)) / d;
    const R v = -(y - height * static_cast<R>(0.5)) / d;
    V3 q;
    // The orthographic case moves the origin and returns at once with a fixed direction. The
    // others leave a camera-space direction in q for the shared code below and start at the eye.
    switch (ViewType) {
    case CAMERA_VIEW_ORTHOGRAPHIC: {
        const R e = HalfExtent;
        const V3 axisX = {m.m[0][0], m.m[0][1], m.m[0][2]};
        const V3 axisY = {m.m[1][0], m.m[1][1], m.m[1][2]};
        V3 pos;
        Widen(&pos, &CameraPos);
        hx3d::HX3DVec3MoveDir(&pos, &pos, &axisX, e * u);
        hx3d::HX3DVec3MoveDir(&ray->Pos, &pos, &axisY, e * v);
        Widen(&ray->Dir, &ViewDir);
        return ray;
    }
    case CAMERA_VIEW_PERSPECTIVE: {
        const R t = TanHalfFov;
        hx3d::HX3DVec3SetVal(&q, u * t, v * t, -1);
        break;
    }
    case CAMERA_VIEW_ANGULAR: {
        const V3 plane = {u, v, 0};
        PerspectiveCorrectionPoint(&q, &plane, static_cast<R>(FovAngle));
        break;
    }
    // An unknown view type acts as a pin-hole camera with tangent 1, whatever the field of view.
    default: hx3d::HX3DVec3SetVal(&q, u, v, -1); break;
    }
    hx3d::HX3DVec3TransformNormal4x4(&q, &q, &m);
    // Only the angular case hands over a unit vector; (u * t, v * t, -1) is longer than 1 away
    // from the centre.
    hx3d::HX3DVec3Normalize(&ray->Dir, &q);
    const R invW = 1 / m.m[3][3];
    hx3d::HX3DVec3SetVal(&ray->Pos, m.m[3][0] * invW, m.m[3][1] * invW, m.m[3][2] * invW);
    return ray;
}

_ZK_RAY3D_F32* TCamera::ViewXY_To_WorldRay3D_f32(_ZK_RAY3D_F32* ray, float x, float y, float width,
                                                 float height) const {
    return RayAt(ray, x, y, width, height);
}
_ZK_RAY3D_F64* TCamera::ViewXY_To_WorldRay3D_f64(_ZK_RAY3D_F64* ray, double x, double y,
                                                 double width, double height) const {
    return RayAt(ray, x, y, width, height);
}

_ZK_RAY3D_F32* TViewport3DRenderCamera::ViewXY_To_WorldRay3D_f32(_ZK_RAY3D_F32* ray, float x,
                                                                 float y, float width,
                                                                 float height) const {
    return UnprojectRay(ray, x, y, width, height, unprojectF32_);
}
_ZK_RAY3D_F64* TViewport3DRenderCamera::ViewXY_To_WorldRay3D_f64(_ZK_RAY3D_F64* ray, double x,
                                                                 double y, double width,
                                                                 double height) const {
    return UnprojectRay(ray, x, y, width, height, TM_Unproject);
}

// Cameras: the look-at camera and the viewport snapshot used by renders.
#include "scene/camera.h"

#include <cmath>

#include "foundation/hx3d_inline.hpp"
#include "foundation/zk_core.h"
#include "viewport/viewport3d.h"

// The ray mappings run once per sample of every render: inline copies of the
// vector routines.
using namespace hx3d;

namespace {
constexpr float kPiF = 3.14159265358979323846f;
} // namespace

// ---- TCamera ----

TCamera::TCamera()
    : ViewType(CAMERA_VIEW_ANGULAR), FovAngle(kPiF / 2), TanHalfFov(1.0f), HalfExtent(0),
      FovByX(1), CameraPos{100, 100, 100}, TargetPos{0, 0, 0}, ViewDir{0, 0, -1}, TransMatrix{},
      Roll01(0) {
    __UpdateTransMatrix();
}

float TCamera::Get_FOV01() const {
    return FovAngle / kPiF;
}

float TCamera::Set_FOV01(float fov01) {
    FovAngle = kPiF * fov01;
    TanHalfFov = std::tan(FovAngle * 0.5f);
    HalfExtent = HX3DVec3Distance_f32(&TargetPos, &CameraPos) * TanHalfFov;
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
    HalfExtent = HX3DVec3Distance_f32(&TargetPos, &CameraPos) * TanHalfFov;
    _ZK_VEC3D_F32 z;
    HX3DVec3NormalBetween_f32(&z, &TargetPos, &CameraPos);
    HX3DVec3Scale_f32(&ViewDir, &z, -1);
    const _ZK_VEC3D_F32& p = CameraPos;
    if (std::fabs(z.z) > 0.99999f) {
        // Straight up or down: world +z cannot serve as the up direction.
        if (z.z < 0) {
            HX3DMatrix4x4SetVal_f32(&TransMatrix, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, p.x, p.y,
                                    p.z, 1);
        } else {
            HX3DMatrix4x4Translation_f32(&TransMatrix, p.x, p.y, p.z);
        }
        return;
    }
    const _ZK_VEC3D_F32 up = {0, 0, 1};
    _ZK_VEC3D_F32 x, y;
    HX3DVec3Cross_f32(&x, &up, &z);
    HX3DVec3Normalize_f32(&x, &x);
    HX3DVec3Cross_f32(&y, &z, &x);
    HX3DVec3Normalize_f32(&y, &y);
    HX3DMatrix4x4SetVal_f32(&TransMatrix, x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, p.x,
                            p.y, p.z, 1);
}

// ---- TViewport3DRenderCamera ----

TViewport3DRenderCamera::TViewport3DRenderCamera(const TViewport3D* viewport) {
    TViewport3D fallback;
    if (!viewport) {
        fallback.View_SetType(VIEW3D_PERSPECTIVE);
        viewport = &fallback;
    }
    viewport->GetTM_Cam_f64(&TM_Cam);
    viewport->GetTM_invCam_f64(&TM_invCam);
    viewport->GetTM_Proj_f64(&TM_Proj);
    viewport->GetTM_invProj_f64(&TM_invProj);
    HX3DMatrix4x4Multiply_f64(&TM_Unproject, &TM_invProj, &TM_Cam);
    __Update32BitMatrixes();
}

void TViewport3DRenderCamera::__Update32BitMatrixes() {
    ZK_Mat4x4_F64_to_F32(&TM_Cam_f32, &TM_Cam);
    ZK_Mat4x4_F64_to_F32(&TM_invCam_f32, &TM_invCam);
    ZK_Mat4x4_F64_to_F32(&TM_Proj_f32, &TM_Proj);
    ZK_Mat4x4_F64_to_F32(&TM_invProj_f32, &TM_invProj);
    ZK_Mat4x4_F64_to_F32(&TM_Unproject_f32, &TM_Unproject);
}

// ---- Ray mappings and the angular correction, both precisions ----

// The order of these includes matters: parameters, twin text, end.
// clang-format off
#include "foundation/hx3d_twin_f64.inc"
#define CAMERA_FN(name) name##_f64
#define CAMERA_WIDEN(name) name##_F32_to_F64
#define CAMERA_ANGULAR_EPS 1e-100
#define CAMERA_UNPROJECT TM_Unproject
#include "scene/camera_twin.inc"
#undef CAMERA_FN
#undef CAMERA_WIDEN
#undef CAMERA_ANGULAR_EPS
#undef CAMERA_UNPROJECT
#include "foundation/hx3d_twin_end.inc"

#include "foundation/hx3d_twin_f32.inc"
#define CAMERA_FN(name) name##_f32
#define CAMERA_WIDEN(name) name##_F32_to_F32
#define CAMERA_ANGULAR_EPS 1e-16f
#define CAMERA_UNPROJECT TM_Unproject_f32
#include "scene/camera_twin.inc"
#undef CAMERA_FN
#undef CAMERA_WIDEN
#undef CAMERA_ANGULAR_EPS
#undef CAMERA_UNPROJECT
#include "foundation/hx3d_twin_end.inc"
// clang-format on

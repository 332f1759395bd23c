// The interactive viewport: matrices, client rectangle, head lights and
// camera operations (the caption menus are in viewport3d_menus.cpp).
#include "viewport/viewport3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/hx3d.h"
#include "foundation/zk_core.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The roll divides its angle by this number, deliberately a little below pi
// (not the double nearest it).
constexpr double kRollAngleDivisor = 3.141592653587979;

// Below this length (pixels) the direction from the pivot's screen point to
// the cursor is undefined and a roll would jump.
constexpr double kRollMinLength = 1e-3;

} // namespace

double __HalfFOVPI_W2H(double halfFovRad, unsigned int width, unsigned int height) {
    const double ratio = static_cast<double>(std::max(height, 1u)) / std::max(width, 1u);
    return std::atan(std::tan(halfFovRad) * ratio);
}

double __FOV01_W2H(double fov01, unsigned int width, unsigned int height) {
    return __HalfFOVPI_W2H(fov01 * kPi * 0.5, width, height) * 2 / kPi;
}

TViewport3D::TViewport3D() {
    C3DTM_SetTransData_f64(&ViewTD, 0, 0, 150, 0, 0.35, 0.25, 0, 0, 0, 0.5);
    __UpdateViewTM();
}

// ---- Type, style, options ----

_VIEW3D_TYPE TViewport3D::View_SetType(_VIEW3D_TYPE type) {
    ViewType = type;
    __UpdateViewTM();
    return ViewType;
}

_VIEWPORT3D_SHADE_STYLE TViewport3D::ShadeStyle_Set(_VIEWPORT3D_SHADE_STYLE style) {
    ShadeStyle = style;
    return ShadeStyle;
}

unsigned int TViewport3D::DrawOptions_Set(unsigned int bits) {
    return DrawOptions = bits;
}
unsigned int TViewport3D::DrawOptions_SetEnable(unsigned int bits) {
    return DrawOptions |= bits;
}
unsigned int TViewport3D::DrawOptions_SetDisable(unsigned int bits) {
    return DrawOptions &= ~bits;
}
unsigned int TViewport3D::DrawOptions_SetNotCurrent(unsigned int bits) {
    return DrawOptions ^= bits;
}

// ---- Sizes and depth range ----

unsigned int TViewport3D::View_SetShowSafeFrame(unsigned int show) {
    ShowSafeFrame = show;
    __UpdateViewTM();
    return ShowSafeFrame;
}

void TViewport3D::View_SetWH(unsigned int refWidth, unsigned int refHeight,
                             unsigned int windowWidth, unsigned int windowHeight) {
    if (refWidth) SafeFrameRefWidth = refWidth;
    if (refHeight) SafeFrameRefHeight = refHeight;
    if (windowWidth) WindowWidth = windowWidth;
    if (windowHeight) WindowHeight = windowHeight;
    __UpdateViewTM();
}

void TViewport3D::View_SetZ_Range(double a, double b) {
    if (a == Z_Min && b == Z_Max) return;
    Z_Min = std::min(a, b);
    Z_Max = std::max(a, b);
    __UpdateViewTM();
}

void TViewport3D::____UpdateViewWH() {
    const uint64_t w = WindowWidth, h = WindowHeight;
    const uint64_t refW = SafeFrameRefWidth, refH = SafeFrameRefHeight;
    uint64_t cw = w, ch = h;
    if (ShowSafeFrame) {
        // 64-bit products: a large reference size times a large window cannot wrap.
        if (static_cast<double>(refW) / static_cast<double>(refH) >
            static_cast<double>(w) / static_cast<double>(h)) {
            ch = refH * w / refW;
        } else {
            cw = refW * h / refH;
        }
    }
    // A window much narrower or flatter than the reference would otherwise
    // get an empty client rectangle and infinite projection scales.
    cw = std::max<uint64_t>(cw, 1);
    ch = std::max<uint64_t>(ch, 1);
    ClientWidth = static_cast<uint32_t>(cw);
    ClientHeight = static_cast<uint32_t>(ch);
    ClientLeft = static_cast<uint32_t>(cw < w ? (w - cw) / 2 : 0);
    ClientTop = static_cast<uint32_t>(ch < h ? (h - ch) / 2 : 0);
}

void TViewport3D::__UpdateViewTM() {
    ____UpdateViewWH();
    const double cw = ClientWidth, ch = ClientHeight;

    // Device (-1, -1) ... (1, 1) onto the client rectangle, centred in the
    // window, y down; depth unchanged.
    HX3DMatrix4x4SetVal_f64(&TM_View, cw / 2, 0, 0, 0, 0, -ch / 2, 0, 0, 0, 0, 1, 0,
                            WindowWidth / 2.0, WindowHeight / 2.0, 0, 1);

    if (View_IsPerspective()) {
        // Horizontal field of view FOV01*pi across the client width; depth 0
        // at Z_Min, 1 at Z_Max.
        const double k = 2 * std::tan(ViewTD.FOV01 * kPi / 2);
        HX3DMatrix4x4PerspectiveRH_f64(&TM_Proj, k, k * ch / cw, Z_Min, Z_Max);
    } else {
        // x from -d to d across the client width (d = camera distance: the
        // dolly zooms), camera z from Z_Max (behind the eye) to -Z_Max onto
        // depth 0 ... 1.
        const double d = ViewTD.Offset.z;
        _ZK_MAT4X4_F64 deviceToCamera;
        HX3DMatrix4x4SetVal_f64(&deviceToCamera, d, 0, 0, 0, 0, d * ch / cw, 0, 0, 0, 0, -2 * Z_Max,
                                0, 0, 0, Z_Max, 1);
        HX3DMatrix4x4Inverse_f64(&TM_Proj, nullptr, &deviceToCamera);
    }
    HX3DMatrix4x4Multiply_f64(&TM_CPV, &TM_Proj, &TM_View);

    // The top and left views fix the orientation on every update.
    if (ViewType == VIEW3D_TOP) {
        ViewTD.AngleZ1 = ViewTD.AngleX = ViewTD.AngleZ2 = 0;
    } else if (ViewType == VIEW3D_LEFT) {
        ViewTD.AngleZ1 = 0;
        ViewTD.AngleX = 0.5;
        ViewTD.AngleZ2 = 0;
    }

    C3DTM_GetMatrixFromViewTD_f64(&TM_Cam, &ViewTD);
    HX3DMatrix4x4Inverse_f64(&TM_invCam, nullptr, &TM_Cam);
    HX3DMatrix4x4Multiply_f64(&TM_CPV, &TM_invCam, &TM_CPV);

    HX3DMatrix4x4Inverse_f64(&TM_invView, nullptr, &TM_View);
    HX3DMatrix4x4Inverse_f64(&TM_invProj, nullptr, &TM_Proj);
    HX3DMatrix4x4Multiply_f64(&TM_invCPV, &TM_invView, &TM_invProj);
    HX3DMatrix4x4Multiply_f64(&TM_invCPV, &TM_invCPV, &TM_Cam);

    // Above, right of and behind the eye, in camera space.
    const _ZK_VEC3D_F64 light = {5000, 5000, 10000};
    for (_ZK_VEC3D_F64& p : HeadLightPos) HX3DVec3TransformCoord4x4_f64(&p, &light, &TM_Cam);
}

// ---- Matrices ----

#define TORVANE_VIEWPORT_MATRIX_GETTERS(name)                                                      \
    _ZK_MAT4X4_F64* TViewport3D::GetTM_##name##_f64(_ZK_MAT4X4_F64* out) const {                   \
        *out = TM_##name;                                                                          \
        return out;                                                                                \
    }                                                                                              \
    _ZK_MAT4X4_F32* TViewport3D::GetTM_##name##_f32(_ZK_MAT4X4_F32* out) const {                   \
        return ZK_Mat4x4_F64_to_F32(out, &TM_##name);                                              \
    }
TORVANE_VIEWPORT_MATRIX_GETTERS(Cam)
TORVANE_VIEWPORT_MATRIX_GETTERS(invCam)
TORVANE_VIEWPORT_MATRIX_GETTERS(View)
TORVANE_VIEWPORT_MATRIX_GETTERS(invView)
TORVANE_VIEWPORT_MATRIX_GETTERS(Proj)
TORVANE_VIEWPORT_MATRIX_GETTERS(invProj)
TORVANE_VIEWPORT_MATRIX_GETTERS(CPV)
TORVANE_VIEWPORT_MATRIX_GETTERS(invCPV)
#undef TORVANE_VIEWPORT_MATRIX_GETTERS

// ---- Screen mapping ----

_ZK_VEC3D_F64* TViewport3D::Math_WorldVec3D_To_ScreenVec3D(_ZK_VEC3D_F64* out,
                                                           const _ZK_VEC3D_F64* world) const {
    return HX3DVec3TransformCoord4x4_f64(out, world, &TM_CPV);
}

_ZK_RAY3D_F64* TViewport3D::Math_ScreenXY_To_WorldRay3D(_ZK_RAY3D_F64* out, double x,
                                                        double y) const {
    const _ZK_VEC3D_F64 s0 = {x, y, 0}, s1 = {x, y, 1};
    _ZK_VEC3D_F64 p0, p1, dir;
    HX3DVec3TransformCoord4x4_f64(&p0, &s0, &TM_invCPV);
    HX3DVec3TransformCoord4x4_f64(&p1, &s1, &TM_invCPV);
    HX3DVec3NormalBetween_f64(&dir, &p0, &p1);
    const _ZK_VEC3D_F64 eye = {TM_Cam.m[3][0], TM_Cam.m[3][1], TM_Cam.m[3][2]};
    if (View_IsPerspective()) {
        out->Pos = eye; // every ray of the view passes through the eye
    } else {
        // Parallel rays: start where the cursor's line crosses the eye's plane.
        _ZK_VEC3D_F64 toEye;
        HX3DVec3Subtract_f64(&toEye, &eye, &p0);
        HX3DVec3MoveDir_f64(&out->Pos, &p0, &dir, HX3DVec3Dot_f64(&toEye, &dir));
    }
    out->Dir = dir;
    return out;
}

// ---- Head lights ----

_ZK_VEC3D_F64* TViewport3D::GetLightPos_f64(unsigned int i, _ZK_VEC3D_F64* out) const {
    if (i > 3) return nullptr;
    *out = HeadLightPos[i];
    return out;
}

_ZK_VEC3D_F32* TViewport3D::GetLightPos_f32(unsigned int i, _ZK_VEC3D_F32* out) const {
    if (i > 3) return nullptr;
    return ZK_Vec3D_F64_to_F32(out, &HeadLightPos[i]);
}

// ---- Field of view ----

double TViewport3D::ConvertFOV01(double fov01, unsigned int fromAxis, unsigned int toAxis) const {
    if (fromAxis == toAxis) return fov01;
    return fromAxis == 0 ? __FOV01_W2H(fov01, ClientWidth, ClientHeight)
                         : __FOV01_W2H(fov01, ClientHeight, ClientWidth);
}

double TViewport3D::GetFOV01_W() const {
    return ConvertFOV01(ViewTD.FOV01, FovAxis, 0);
}
double TViewport3D::GetFOV01_H() const {
    return ConvertFOV01(ViewTD.FOV01, FovAxis, 1);
}
double TViewport3D::View_GetFOV01_W() const {
    return View_IsPerspective() ? GetFOV01_W() : 0.5;
}
double TViewport3D::View_GetFOV01_H() const {
    return View_IsPerspective() ? GetFOV01_H() : 0.5;
}
double TViewport3D::View_GetFOV_W() const {
    return View_GetFOV01_W() * kPi;
}
double TViewport3D::View_GetFOV_H() const {
    return View_GetFOV01_H() * kPi;
}

double TViewport3D::StoreFOV01(double fov01, unsigned int axis) {
    ViewTD.FOV01 = ConvertFOV01(std::clamp(fov01, kFovLo, kFovHi), axis, FovAxis);
    __UpdateViewTM();
    return ViewTD.FOV01;
}
double TViewport3D::SetFOV01_W(double fov01) {
    return StoreFOV01(fov01, 0);
}
double TViewport3D::SetFOV01_H(double fov01) {
    return StoreFOV01(fov01, 1);
}

// ---- Camera operations ----

void TViewport3D::ChangeTransData(unsigned int flags, double dx, double dy,
                                  unsigned int perspective) {
    C3DTM_ChangeTransData_f64(&ViewTD, flags, 0, 0, dx, dy, ClientWidth, ClientHeight, FovAxis,
                              kFovLo, kFovHi, perspective);
    __UpdateViewTM();
}

void TViewport3D::Camera_Orbit(double dx, double dy) {
    ChangeTransData(C3DTM_ORBIT, dx, dy, View_IsPerspective());
}
void TViewport3D::Camera_Pan(double dx, double dy) {
    ChangeTransData(C3DTM_PAN, dx, dy, View_IsPerspective());
}
void TViewport3D::Camera_Dolly(double d) {
    ChangeTransData(C3DTM_DOLLY, 0, d, View_IsPerspective());
}
void TViewport3D::Camera_Zoom(double d) {
    ChangeTransData(C3DTM_FOV, 0, d, View_IsPerspective());
}
void TViewport3D::Camera_ZoomDolly(double d) {
    ChangeTransData(C3DTM_FOV | C3DTM_DOLLY, 0, d, View_IsPerspective());
}

void TViewport3D::Camera_Change(unsigned int flags, double x, double y, double dx, double dy) {
    C3DTM_ChangeTransData_f64(&ViewTD, flags, x - ClientLeft, y - ClientTop, dx, dy, ClientWidth,
                              ClientHeight, FovAxis, kFovLo, kFovHi, View_IsPerspective());
    __UpdateViewTM();
}

void TViewport3D::Camera_Roll(double x, double y, double dx, double dy) {
    _ZK_VEC3D_F64 pivot;
    Math_WorldVec3D_To_ScreenVec3D(&pivot, &ViewTD.Target);
    _ZK_VEC2D_F64 p = {x - pivot.x, y - pivot.y};
    _ZK_VEC2D_F64 q = {p.x + dx, p.y + dy};
    // On the pivot's point (or a NaN projection) the sweep has no direction.
    if (!(HX3DVec2Length_f64(&p) >= kRollMinLength && HX3DVec2Length_f64(&q) >= kRollMinLength))
        return;
    HX3DVec2Normalize_f64(&p, &p);
    HX3DVec2Normalize_f64(&q, &q);
    double angle = std::acos(std::clamp(HX3DVec2Dot_f64(&p, &q), -1.0, 1.0)) / kRollAngleDivisor;
    if (HX3DVec2CrossZ_f64(&p, &q) < 0) angle = -angle;
    ViewTD.AngleZ1 += angle;
    __UpdateViewTM();
}

void TViewport3D::Camera_Dolly2XY(double d, double x, double y) {
    if (!View_IsPerspective()) {
        // Bring the point under the mouse to the centre, dolly, and take it
        // back with the new scale, so it returns under the mouse.
        const double ox = x - WindowWidth / 2.0, oy = y - WindowHeight / 2.0;
        ChangeTransData(C3DTM_PAN, -ox, -oy, 0);
        ChangeTransData(C3DTM_DOLLY, 0, d, 0);
        ChangeTransData(C3DTM_PAN, ox, oy, 0);
        return;
    }
    // Move the eye along the mouse ray instead of the viewing axis.
    const double d0 = ViewTD.Offset.z;
    const _ZK_VEC3D_F64 s0 = {x, y, 0}, s1 = {x, y, 1};
    _ZK_VEC3D_F64 p0, p1, r;
    HX3DVec3TransformCoord4x4_f64(&p0, &s0, &TM_invCPV);
    HX3DVec3TransformCoord4x4_f64(&p1, &s1, &TM_invCPV);
    HX3DVec3NormalBetween_f64(&r, &p0, &p1);
    HX3DVec3TransformNormal4x4_f64(&r, &r, &TM_invCam);
    ChangeTransData(C3DTM_DOLLY, 0, d, 1);
    const double k = (ViewTD.Offset.z - d0) / r.z;
    ViewTD.Offset.x += r.x * k;
    ViewTD.Offset.y += r.y * k;
    __UpdateViewTM();
}

void TViewport3D::Camera_SetFocus(const _ZK_VEC4D_F64* sphere) {
    C3DTM_SetFocus_f64(&ViewTD, sphere);
    __UpdateViewTM();
}

void TViewport3D::Camera_SetTransData(const C3DTM_TransData& td) {
    ViewTD = td;
    __UpdateViewTM();
}

void TViewport3D::Camera_SwitchTarget(const _ZK_VEC3D_F64* p) {
    const double dist = ViewTD.Offset.z;
    C3DTM_SwitchTarget_f64(&ViewTD, p);
    // The parallel views zoom with the distance: keep it.
    if (!View_IsPerspective()) ViewTD.Offset.z = dist;
    __UpdateViewTM();
}

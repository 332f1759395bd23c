#include "interaction/mouse_tool.h"

#include <cmath>

#include "foundation/hx3d.h"

namespace {

// A mouse ray parallel to the ground has no height difference between its two
// points; this stands in for it so the ground point lands far away instead of
// dividing by zero.
constexpr double kParallelRayDz = 1e-16;

// Window depths of the two points taken on the mouse ray.
constexpr double kRayDepthA = -1.0;
constexpr double kRayDepthB = 0.0;

_ZK_VEC3D_F64 WindowToWorld(const _ZK_MAT4X4_F64& inv, double x, double y, double depth) {
    const _ZK_VEC3D_F64 w = {x, y, depth};
    _ZK_VEC3D_F64 out;
    HX3DVec3TransformCoord4x4_f64(&out, &w, &inv);
    return out;
}

struct TRay {
    _ZK_VEC3D_F64 Origin; // the depth-0 point
    _ZK_VEC3D_F64 Dir;    // unit direction towards the depth-1 point
};

TRay WindowRay(const _ZK_MAT4X4_F64& inv, double x, double y) {
    TRay ray;
    ray.Origin = WindowToWorld(inv, x, y, 0.0);
    const _ZK_VEC3D_F64 end = WindowToWorld(inv, x, y, 1.0);
    _ZK_VEC3D_F64 d;
    HX3DVec3Subtract_f64(&d, &end, &ray.Origin);
    HX3DVec3Normalize_f64(&ray.Dir, &d);
    return ray;
}

_ZK_VEC3D_F64 PointOnRay(const TRay& ray, double t) {
    return {ray.Origin.x + ray.Dir.x * t, ray.Origin.y + ray.Dir.y * t,
            ray.Origin.z + ray.Dir.z * t};
}

} // namespace

TMouseTool::TMouseTool(TScene3D* scene) : scene(scene) {
    HX3DMatrix4x4Identity_f64(&InvCPV);
}

void TMouseTool::KeepClick() {
    ViewXY_Prev = ViewXY;
    WorldPos_Prev = WorldPos;
    ViewDist_Prev = ViewDist;
}

void TMouseTool::MouseDown(const _MOUSE_DMU_INPUT* input, const _ZK_MAT4X4_F64* cpv) {
    __UpdatePoints(input, cpv);
    if (NumClick != 0) return;
    NumClick = 1;
    On_Mouse_Point();
    KeepClick();
}

void TMouseTool::MouseMove(const _MOUSE_DMU_INPUT* input, const _ZK_MAT4X4_F64* cpv) {
    __UpdatePoints(input, cpv);
    On_Mouse_Move();
}

void TMouseTool::MouseUp(const _MOUSE_DMU_INPUT* input, const _ZK_MAT4X4_F64* cpv) {
    __UpdatePoints(input, cpv);
    // Only a press starts a sequence: a release after the sequence was ended
    // from outside (the object deleted while the button was held) must not
    // start a new one at the release point.
    if (NumClick == 0) return;
    NumClick += 1;
    On_Mouse_Point();
    KeepClick();
}

unsigned int TMouseTool::Finish() {
    On_Finish();
    NumClick = 0;
    return 0;
}

_ZK_VEC2D_F64* TMouseTool::GetViewXY(_ZK_VEC2D_F64* out) const {
    *out = ViewXY;
    return out;
}

_ZK_VEC2D_F64* TMouseTool::GetViewWH(_ZK_VEC2D_F64* out) const {
    *out = ViewWH;
    return out;
}

_ZK_VEC3D_F64* TMouseTool::GetWorldPos(_ZK_VEC3D_F64* out) const {
    *out = WorldPos;
    return out;
}

_ZK_VEC2D_F64* TMouseTool::GetViewXY_Prev(_ZK_VEC2D_F64* out) const {
    *out = ViewXY_Prev;
    return out;
}

_ZK_VEC3D_F64* TMouseTool::GetWorldPos_Prev(_ZK_VEC3D_F64* out) const {
    *out = WorldPos_Prev;
    return out;
}

void TMouseTool::__UpdatePoints(const _MOUSE_DMU_INPUT* input, const _ZK_MAT4X4_F64* cpv) {
    if (input == nullptr || cpv == nullptr) return;
    HX3DMatrix4x4Inverse_f64(&InvCPV, nullptr, cpv);
    ViewXY = {static_cast<double>(input->x), static_cast<double>(input->y)};
    ViewWH = {static_cast<double>(input->width), static_cast<double>(input->height)};

    // Two points on the mouse ray, then where the line through them meets
    // z = 0.
    const _ZK_VEC3D_F64 a = WindowToWorld(InvCPV, ViewXY.x, ViewXY.y, kRayDepthA);
    const _ZK_VEC3D_F64 b = WindowToWorld(InvCPV, ViewXY.x, ViewXY.y, kRayDepthB);
    _ZK_VEC3D_F64 d;
    HX3DVec3Subtract_f64(&d, &a, &b);
    if (d.z == 0.0) d.z = kParallelRayDz;
    const double t = a.z / d.z;
    WorldPos = {a.x - d.x * t, a.y - d.y * t, 0.0};
    ViewDist = HX3DVec3Distance_f64(&WorldPos, &b);
}

double TMouseTool::GetViewHeight_InDepth(double depth) const {
    const double w = ViewWH.x;
    const double h = ViewWH.y;
    const TRay centre = WindowRay(InvCPV, w / 2.0, h / 2.0);
    const TRay top = WindowRay(InvCPV, w / 2.0, 0.0);
    // The top ray is followed to the plane through the centre point at the
    // same depth, perpendicular to the centre ray.
    const _ZK_VEC3D_F64 pA = PointOnRay(centre, depth);
    const _ZK_VEC3D_F64 pB = PointOnRay(top, depth / HX3DVec3Dot_f64(&centre.Dir, &top.Dir));
    return 2.0 * HX3DVec3Distance_f64(&pA, &pB);
}

unsigned int TMouseTool::On_Mouse_Point() {
    return NumClick;
}
unsigned int TMouseTool::On_Mouse_Move() {
    return NumClick;
}
unsigned int TMouseTool::On_Finish() {
    return NumClick;
}

TMouseTool::TGroundRect TMouseTool::GroundRect() const {
    return {std::fabs(WorldPos.x - WorldPos_Prev.x),
            std::fabs(WorldPos.y - WorldPos_Prev.y),
            {(WorldPos.x + WorldPos_Prev.x) / 2.0, (WorldPos.y + WorldPos_Prev.y) / 2.0, 0.0}};
}

double TMouseTool::GroundDist() const {
    return HX3DVec3Distance_f64(&WorldPos, &WorldPos_Prev);
}

double TMouseTool::WorldPerPixel() const {
    return GetViewHeight_InDepth(ViewDist_Prev) / ViewWH.y;
}

double TMouseTool::ScreenUp() const {
    return (ViewXY_Prev.y - ViewXY.y) * WorldPerPixel();
}

// Test helpers of the interaction tests: what a viewport shows under a window
// pixel, worked out from the viewport's own ray and camera rather than from
// the tools' arithmetic, and a small driver that feeds mouse events.
#ifndef TORVANE_INTERACTION_INTERACTION_TESTUTIL_H
#define TORVANE_INTERACTION_INTERACTION_TESTUTIL_H

#include <cmath>
#include <numbers>

#include "foundation/hx3d.h"
#include "interaction/mouse_tool.h"
#include "viewport/viewport3d.h"

namespace torvane::interaction::test {

struct TPixel {
    int x, y;
};

inline _ZK_RAY3D_F64 RayAt(const TViewport3D& vp, TPixel p) {
    _ZK_RAY3D_F64 ray;
    vp.Math_ScreenXY_To_WorldRay3D(&ray, p.x, p.y);
    return ray;
}

// Where the ray under pixel p meets the ground plane z = 0.
inline _ZK_VEC3D_F64 GroundAt(const TViewport3D& vp, TPixel p) {
    const _ZK_RAY3D_F64 ray = RayAt(vp, p);
    const double t = -ray.Pos.z / ray.Dir.z;
    return {ray.Pos.x + ray.Dir.x * t, ray.Pos.y + ray.Dir.y * t, 0.0};
}

// The camera's viewing direction (its -z axis) in world space.
inline _ZK_VEC3D_F64 Forward(const TViewport3D& vp) {
    _ZK_MAT4X4_F64 cam;
    vp.GetTM_Cam_f64(&cam);
    return {-cam.m[2][0], -cam.m[2][1], -cam.m[2][2]};
}

// Distance from the ray's point at window depth 0 (the near plane; in the
// parallel views Z_Max behind the eye) to the ground point under p.
inline double NearDistAt(const TViewport3D& vp, TPixel p) {
    const _ZK_RAY3D_F64 ray = RayAt(vp, p);
    const _ZK_VEC3D_F64 fwd = Forward(vp);
    const double along = vp.View_IsPerspective()
                             ? vp.View_GetZ_Min() / HX3DVec3Dot_f64(&ray.Dir, &fwd)
                             : -vp.View_GetZ_Max();
    const _ZK_VEC3D_F64 nearPoint = {ray.Pos.x + ray.Dir.x * along, ray.Pos.y + ray.Dir.y * along,
                                     ray.Pos.z + ray.Dir.z * along};
    const _ZK_VEC3D_F64 g = GroundAt(vp, p);
    return HX3DVec3Distance_f64(&nearPoint, &g);
}

// The height the client area covers in world units at distance depth from
// the near plane along the view.
inline double ViewHeightAt(const TViewport3D& vp, double depth) {
    const double aspect = static_cast<double>(vp.View_GetClientHeight()) /
                          static_cast<double>(vp.View_GetClientWidth());
    const C3DTM_TransData& td = vp.Camera_GetTransData();
    if (!vp.View_IsPerspective()) return 2.0 * td.Offset.z * aspect;
    return 2.0 * (vp.View_GetZ_Min() + depth) * std::tan(td.FOV01 * std::numbers::pi / 2.0) *
           aspect;
}

// World units per pixel at the depth of pixel p's ground point.
inline double WorldPerPixelAt(const TViewport3D& vp, TPixel p) {
    return ViewHeightAt(vp, NearDistAt(vp, p)) / vp.View_GetClientHeight();
}

inline double Dist2D(const _ZK_VEC3D_F64& a, const _ZK_VEC3D_F64& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Feeds mouse events to a tool the way the main window does: the position,
// the viewport's client size and its current world-to-window matrix.
template <class Tool>
struct TMouseDriver {
    Tool& tool;
    const TViewport3D& vp;

    _MOUSE_DMU_INPUT Input(TPixel p) const {
        return {p.x, p.y, vp.View_GetClientWidth(), vp.View_GetClientHeight()};
    }
    _ZK_MAT4X4_F64 Cpv() const {
        _ZK_MAT4X4_F64 m;
        vp.GetTM_CPV_f64(&m);
        return m;
    }
    void Down(TPixel p) {
        const auto in = Input(p);
        const auto m = Cpv();
        tool.MouseDown(&in, &m);
    }
    void Move(TPixel p) {
        const auto in = Input(p);
        const auto m = Cpv();
        tool.MouseMove(&in, &m);
    }
    void Up(TPixel p) {
        const auto in = Input(p);
        const auto m = Cpv();
        tool.MouseUp(&in, &m);
    }
    // Press and release at one spot.
    void Click(TPixel p) {
        Down(p);
        Up(p);
    }
    // Moves to p and clicks there.
    void MoveClick(TPixel p) {
        Move(p);
        Click(p);
    }
};

} // namespace torvane::interaction::test

#endif

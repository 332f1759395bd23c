// The interactive 3D viewport: view camera, projection, mapping onto the
// window, drawing style, head lights and the in-viewport caption menus.
//
// Matrices are 4x4 doubles used with row vectors (v' = v * M). Device
// coordinates run from -1 to 1 in x and y with y up, depth from 0 to 1.
// Window coordinates are pixels with (0, 0) at the top-left corner of the
// viewport window and y down. The viewport is content, not chrome: nothing in
// it mirrors for a right-to-left interface.
//
// All derived matrices are consistent whenever a public setter returns.
// User-interface thread only; a render takes its own copy of the matrices.
#ifndef TORVANE_VIEWPORT_VIEWPORT3D_H
#define TORVANE_VIEWPORT_VIEWPORT3D_H

#include <cstdint>

#include "foundation/zk_types.h"
#include "viewport/c3dtm.h"

enum _VIEW3D_TYPE : uint32_t {
    VIEW3D_PERSPECTIVE = 0, // the only perspective projection
    VIEW3D_ORTHOGRAPHIC = 1,
    VIEW3D_TOP = 2,  // orthographic, looking straight down
    VIEW3D_LEFT = 3, // orthographic, looking horizontally along +y
    VIEW3D_RIGHT = 4,
    VIEW3D_FRONT = 5,
    VIEW3D_BACK = 6,
    VIEW3D_BOTTOM = 7,
    VIEW3D_CAMERA = 8, // 4 to 8 behave like VIEW3D_ORTHOGRAPHIC
};

enum _VIEWPORT3D_SHADE_STYLE : uint32_t {
    SHADE_FLATCOLOR = 0,
    SHADE_SOLID = 1,
    SHADE_SMOOTH = 2,
    SHADE_CARTOON = 3,
};

// Draw option bits.
constexpr unsigned int DRAWOPT_WIREFRAME = 1; // draw edges
constexpr unsigned int DRAWOPT_SOLID = 2;     // draw faces

// Converts half a horizontal field of view (radians) into half the vertical
// one of a width x height area (and the other way round with the sizes
// swapped): atan(tan(half) * height / width).
double __HalfFOVPI_W2H(double halfFovRad, unsigned int width, unsigned int height);
// The same for a whole field of view in units of pi.
double __FOV01_W2H(double fov01, unsigned int width, unsigned int height);

class TViewport3D {
public:
    // Perspective view from distance 150 onto the origin, tilted 0.35 pi and
    // turned 0.25 pi, 90 degree horizontal field of view; window and safe
    // frame reference 1024 x 512; depth range 1 ... 100000.
    TViewport3D();

    // ---- View type, style, options ----
    _VIEW3D_TYPE View_GetType() const { return ViewType; }
    // Stores the type and updates; returns the stored type. Top (2) and
    // left (3) views also fix the camera's angles on every update.
    _VIEW3D_TYPE View_SetType(_VIEW3D_TYPE type);
    // 1 for the perspective type (0), else 0.
    unsigned int View_IsPerspective() const { return ViewType == VIEW3D_PERSPECTIVE ? 1u : 0u; }

    _VIEWPORT3D_SHADE_STYLE ShadeStyle_Get() const { return ShadeStyle; }
    _VIEWPORT3D_SHADE_STYLE ShadeStyle_Set(_VIEWPORT3D_SHADE_STYLE style);

    // DRAWOPT_* bits. The setters return the new set.
    unsigned int DrawOptions_Get() const { return DrawOptions; }
    unsigned int DrawOptions_Set(unsigned int bits);
    unsigned int DrawOptions_SetEnable(unsigned int bits);
    unsigned int DrawOptions_SetDisable(unsigned int bits);
    unsigned int DrawOptions_SetNotCurrent(unsigned int bits); // toggles
    // The set ANDed with bits: non-zero when any of them is set.
    unsigned int DrawOptions_IsEnable(unsigned int bits) const { return DrawOptions & bits; }

    // ---- Sizes ----
    // Non-zero: the client rectangle keeps the aspect ratio of the safe frame
    // reference size, centred in the window. The setter updates and returns
    // the stored flag.
    unsigned int View_GetShowSafeFrame() const { return ShowSafeFrame; }
    unsigned int View_SetShowSafeFrame(unsigned int show);
    // Reference width and height, window width and height; a 0 argument
    // keeps the previous value. Updates.
    void View_SetWH(unsigned int refWidth, unsigned int refHeight, unsigned int windowWidth,
                    unsigned int windowHeight);
    // The drawable rectangle inside the window (the safe frame when shown).
    // Width and height are at least 1 pixel, however narrow the window.
    unsigned int View_GetClientLeft() const { return ClientLeft; }
    unsigned int View_GetClientTop() const { return ClientTop; }
    unsigned int View_GetClientWidth() const { return ClientWidth; }
    unsigned int View_GetClientHeight() const { return ClientHeight; }
    unsigned int View_GetWindowWidth() const { return WindowWidth; }
    unsigned int View_GetWindowHeight() const { return WindowHeight; }
    // The safe frame's reference size (the render's output size).
    unsigned int View_GetRefWidth() const { return SafeFrameRefWidth; }
    unsigned int View_GetRefHeight() const { return SafeFrameRefHeight; }

    // ---- Depth range ----
    double View_GetZ_Min() const { return Z_Min; }
    double View_GetZ_Max() const { return Z_Max; }
    // Z_Min = min(a, b), Z_Max = max(a, b) and update; nothing happens when
    // (a, b) already equals (Z_Min, Z_Max).
    void View_SetZ_Range(double a, double b);

    // ---- Matrices: copy out and return the pointer ----
    // Cam: camera to world. Proj: camera space to device coordinates.
    // View: device coordinates to window pixels. CPV: world to window
    // (inverse(Cam) * Proj * View). inv*: the inverses.
    _ZK_MAT4X4_F64* GetTM_Cam_f64(_ZK_MAT4X4_F64* out) const;
    _ZK_MAT4X4_F64* GetTM_invCam_f64(_ZK_MAT4X4_F64* out) const;
    _ZK_MAT4X4_F64* GetTM_View_f64(_ZK_MAT4X4_F64* out) const;
    _ZK_MAT4X4_F64* GetTM_invView_f64(_ZK_MAT4X4_F64* out) const;
    _ZK_MAT4X4_F64* GetTM_Proj_f64(_ZK_MAT4X4_F64* out) const;
    _ZK_MAT4X4_F64* GetTM_invProj_f64(_ZK_MAT4X4_F64* out) const;
    _ZK_MAT4X4_F64* GetTM_CPV_f64(_ZK_MAT4X4_F64* out) const;
    _ZK_MAT4X4_F64* GetTM_invCPV_f64(_ZK_MAT4X4_F64* out) const;
    // The same converted element by element to single precision.
    _ZK_MAT4X4_F32* GetTM_Cam_f32(_ZK_MAT4X4_F32* out) const;
    _ZK_MAT4X4_F32* GetTM_invCam_f32(_ZK_MAT4X4_F32* out) const;
    _ZK_MAT4X4_F32* GetTM_View_f32(_ZK_MAT4X4_F32* out) const;
    _ZK_MAT4X4_F32* GetTM_invView_f32(_ZK_MAT4X4_F32* out) const;
    _ZK_MAT4X4_F32* GetTM_Proj_f32(_ZK_MAT4X4_F32* out) const;
    _ZK_MAT4X4_F32* GetTM_invProj_f32(_ZK_MAT4X4_F32* out) const;
    _ZK_MAT4X4_F32* GetTM_CPV_f32(_ZK_MAT4X4_F32* out) const;
    _ZK_MAT4X4_F32* GetTM_invCPV_f32(_ZK_MAT4X4_F32* out) const;

    // ---- Screen mapping ----
    // world point -> (window x, window y in pixels, depth 0 ... 1); returns out.
    _ZK_VEC3D_F64* Math_WorldVec3D_To_ScreenVec3D(_ZK_VEC3D_F64* out,
                                                  const _ZK_VEC3D_F64* world) const;
    // The world ray under window position (x, y): unit direction from depth 0
    // to depth 1. In the perspective view it starts at the eye; in the
    // parallel views it starts where the cursor's line crosses the plane of
    // the eye. Returns out.
    _ZK_RAY3D_F64* Math_ScreenXY_To_WorldRay3D(_ZK_RAY3D_F64* out, double x, double y) const;

    // ---- Head lights: four positions that move with the camera ----
    // Copies light i (0 ... 3) out and returns out; null for i > 3.
    _ZK_VEC3D_F64* GetLightPos_f64(unsigned int i, _ZK_VEC3D_F64* out) const;
    _ZK_VEC3D_F32* GetLightPos_f32(unsigned int i, _ZK_VEC3D_F32* out) const;

    // ---- Field of view (units of pi; the stored one is horizontal) ----
    // View_ forms: 0.5 for the parallel views.
    double View_GetFOV01_W() const;
    double View_GetFOV01_H() const;
    double View_GetFOV_W() const; // radians
    double View_GetFOV_H() const; // radians
    double GetFOV01_W() const;
    double GetFOV01_H() const;
    // Clamp to 0.0001 ... 0.999, store (converted to the stored axis),
    // update; return the stored value.
    double SetFOV01_W(double fov01);
    double SetFOV01_H(double fov01);

    // ---- Camera operations (each ends with an update) ----
    // Mouse deltas in pixels; the field of view stays within 0.0001 ... 0.999
    // (units of pi). Orbit: heading and tilt follow the mouse.
    void Camera_Orbit(double dx, double dy);
    // The content at the pivot's depth follows the mouse.
    void Camera_Pan(double dx, double dy);
    // Positive d moves the eye towards the pivot.
    void Camera_Dolly(double d);
    // Positive d widens the field of view.
    void Camera_Zoom(double d);
    // Field of view and distance together: the pivot keeps its size on screen.
    void Camera_ZoomDolly(double d);
    // Any gesture of C3DTM_ChangeTransData_f64; (x, y) in window pixels.
    void Camera_Change(unsigned int flags, double x, double y, double dx, double dy);
    // Rolls by the angle the mouse sweeps around the pivot's point on the
    // screen as it moves from (x, y) by (dx, dy), in window pixels. No roll
    // when the mouse is (almost) on that point.
    void Camera_Roll(double x, double y, double dx, double dy);
    // Dolly by d towards window position (x, y), keeping the scene point
    // under it in place.
    void Camera_Dolly2XY(double d, double x, double y);
    // Frames the sphere (centre x, y, z, radius w).
    void Camera_SetFocus(const _ZK_VEC4D_F64* sphere);
    // Moves the pivot to p without moving the view; the parallel views keep
    // their zoom (the camera distance).
    void Camera_SwitchTarget(const _ZK_VEC3D_F64* p);
    // The camera record.
    const C3DTM_TransData& Camera_GetTransData() const { return ViewTD; }
    // Replaces the camera record (a saved view) and updates; the top and left
    // views then fix the angles again.
    void Camera_SetTransData(const C3DTM_TransData& td);
    // The field of view (FOV01) the gestures keep to: the interval keeps the
    // tangent finite and non-zero, so the projection never degenerates and
    // the field of view can always be widened or narrowed again (at 0 its
    // growth term sin(fov*pi) would be 0 for ever).
    static constexpr double kFovLo = 0.0001;
    static constexpr double kFovHi = 0.999;

    // ---- In-viewport menus: a strip along the top edge, laid out from the
    // right edge leftwards ----
    static unsigned int MenuUI_GetNumMenu() { return 3; }
    static int MenuUI_GetHeight() { return 40; }
    // Rectangle of menu i (0, 1, 2 from the right); for another index only
    // Top and Bottom are written. Returns r.
    _ZK_LRECT* MenuUI_GetMenuRect(_ZK_LRECT* r, unsigned int i) const;
    // The rectangle holding all three menus.
    _ZK_LRECT* MenuUI_GetAllMenuRect(_ZK_LRECT* r) const;
    // Index of the menu with Left <= x < Right and 0 <= y < 40, or -1.
    int MenuUI_FindMenueIndexByXY(int x, int y) const;
    // The same hit test; the result becomes the highlighted menu.
    int MenuUI_SelectMenuByXY(int x, int y);
    int MenuUI_GetSelectedMenuIndex() const { return MenuSelected; }
    // Packed colour: 0xFF00C0FF for the highlighted menu, else 0xFFAAAAAA.
    uint32_t MenuUI_GetMenuTextColor(unsigned int i) const;
    // The fixed caption text (UTF-8), the same for every index.
    static const char* MenuUI_GetMenuCaption(unsigned int i);

    // Recomputes the client rectangle alone.
    void ____UpdateViewWH();

private:
    void __UpdateViewTM();
    double ConvertFOV01(double fov01, unsigned int fromAxis, unsigned int toAxis) const;
    double StoreFOV01(double fov01, unsigned int axis);
    // A gesture of the wrappers: client size, FovAxis, the wrappers' limits.
    void ChangeTransData(unsigned int flags, double dx, double dy, unsigned int perspective);

    _VIEW3D_TYPE ViewType = VIEW3D_PERSPECTIVE;
    uint32_t ShowSafeFrame = 1;
    uint32_t ClientLeft = 0, ClientTop = 0, ClientWidth = 1024, ClientHeight = 512;
    uint32_t SafeFrameRefWidth = 1024, SafeFrameRefHeight = 512;
    uint32_t WindowWidth = 1024, WindowHeight = 512;
    double Z_Min = 1.0, Z_Max = 100000.0;
    uint32_t DrawOptions = 6;
    _VIEWPORT3D_SHADE_STYLE ShadeStyle = SHADE_SMOOTH;
    uint32_t MenuWidths[3] = {100, 220, 100};
    int32_t MenuSelected = -1;
    C3DTM_TransData ViewTD;
    _ZK_MAT4X4_F64 TM_Cam, TM_Proj, TM_View, TM_CPV;
    _ZK_MAT4X4_F64 TM_invCam, TM_invProj, TM_invView, TM_invCPV;
    uint32_t FovAxis = 0; // 0: the stored field of view is horizontal
    _ZK_VEC3D_F64 HeadLightPos[4];
};

#endif

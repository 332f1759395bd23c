// TMouseTool: the base of the viewport's mouse tools. It turns raw mouse
// positions into points on the ground plane (world z = 0) and into heights
// measured on the screen, counts the clicks of the current sequence and hands
// control to the concrete tool at each click and each move.
//
// A sequence runs: press -> NumClick 1 (On_Mouse_Point); release ->
// NumClick 2 (On_Mouse_Point); every later release adds one (presses are
// ignored while a sequence runs); moves in between call On_Mouse_Move with
// the current count. The "previous" values are those of the last press or
// release. NumClick 0 means no sequence is running.
//
// The matrix passed with every event is the viewport's world-to-window matrix
// (TViewport3D::GetTM_CPV_f64) at the time of the event; the input record
// carries the mouse position in window pixels and the viewport's client size.
//
// Threads: user-interface thread only.
#ifndef TORVANE_INTERACTION_MOUSE_TOOL_H
#define TORVANE_INTERACTION_MOUSE_TOOL_H

#include <cstdint>

#include "foundation/zk_types.h"

class TScene3D;

// The input record of every mouse event.
struct _MOUSE_DMU_INPUT {
    int32_t x;       // mouse x in window pixels
    int32_t y;       // mouse y in window pixels (down)
    uint32_t width;  // the viewport's client width
    uint32_t height; // the viewport's client height (at least 1)
};

class TMouseTool {
public:
    // No sequence; view size (1, 1), positions and ground points 0,
    // distances 1, identity matrix.
    explicit TMouseTool(TScene3D* scene);
    TMouseTool(const TMouseTool&) = delete;
    TMouseTool& operator=(const TMouseTool&) = delete;

    TScene3D* GetScene3D() const { return scene; }

    // A press: updates the points; when no sequence runs, starts one
    // (NumClick 1, On_Mouse_Point) and makes the current values the previous
    // ones. A press during a sequence only updates the points.
    void MouseDown(const _MOUSE_DMU_INPUT* input, const _ZK_MAT4X4_F64* cpv);
    // A move: updates the points, then On_Mouse_Move.
    void MouseMove(const _MOUSE_DMU_INPUT* input, const _ZK_MAT4X4_F64* cpv);
    // A release: updates the points; during a sequence, NumClick + 1,
    // On_Mouse_Point, and the current values become the previous ones. A
    // release with no sequence running (one that was ended while the button
    // was held) only updates the points.
    void MouseUp(const _MOUSE_DMU_INPUT* input, const _ZK_MAT4X4_F64* cpv);
    // Ends the sequence from outside: On_Finish (a creation tool cancels the
    // object it is building), then NumClick 0. Returns 0.
    unsigned int Finish();

    unsigned int GetNumClick() const { return NumClick; }
    // Copy the value out and return the pointer.
    _ZK_VEC2D_F64* GetViewXY(_ZK_VEC2D_F64* out) const;
    _ZK_VEC2D_F64* GetViewWH(_ZK_VEC2D_F64* out) const;
    _ZK_VEC3D_F64* GetWorldPos(_ZK_VEC3D_F64* out) const;
    _ZK_VEC2D_F64* GetViewXY_Prev(_ZK_VEC2D_F64* out) const;
    _ZK_VEC3D_F64* GetWorldPos_Prev(_ZK_VEC3D_F64* out) const;
    // Distance from the near-plane point of the mouse ray to the ground point
    // under the mouse, now and at the last click.
    double GetViewDist() const { return ViewDist; }
    double GetViewDist_Prev() const { return ViewDist_Prev; }
    // The height of the view in world units at the given distance along the
    // view, measured between the rays through the centre and the top edge of
    // the last event's client size. Divided by the client height it gives
    // world units per pixel at that distance.
    double GetViewHeight_InDepth(double depth) const;

    // Takes the event's input and matrix: the inverse matrix, the mouse
    // position and size, the ground point under the mouse (where the mouse
    // ray meets z = 0; a ray parallel to the ground gives a far-away point,
    // never a division by zero) and the distance to it.
    void __UpdatePoints(const _MOUSE_DMU_INPUT* input, const _ZK_MAT4X4_F64* cpv);

protected:
    // Not deleted through this class: the owner holds the concrete tool.
    ~TMouseTool() = default;

    // Hooks of the concrete tools, called with NumClick already counted. The
    // base versions return NumClick and do nothing else.
    virtual unsigned int On_Mouse_Point();
    virtual unsigned int On_Mouse_Move();
    virtual unsigned int On_Finish();

    // Shapes measured from the last click (p) to the mouse (c), for the
    // creation tools.
    struct TGroundRect {
        double Width;  // |c.x - p.x| on the ground
        double Length; // |c.y - p.y| on the ground
        _ZK_VEC3D_F64 Center;
    };
    TGroundRect GroundRect() const;
    // Distance between the two ground points.
    double GroundDist() const;
    // World units per pixel at the depth of the last click.
    double WorldPerPixel() const;
    // Screen distance the mouse moved up since the last click, in world
    // units at the depth of the last click (negative when it moved down).
    double ScreenUp() const;

    TScene3D* scene;
    uint32_t NumClick = 0;
    _ZK_VEC2D_F64 ViewWH = {1.0, 1.0};
    _ZK_VEC2D_F64 ViewXY = {0.0, 0.0};
    _ZK_VEC3D_F64 WorldPos = {0.0, 0.0, 0.0};
    _ZK_VEC2D_F64 ViewXY_Prev = ViewXY;
    _ZK_VEC3D_F64 WorldPos_Prev = WorldPos;
    double ViewDist = 1.0;
    double ViewDist_Prev = 1.0;
    _ZK_MAT4X4_F64 InvCPV;

private:
    // The previous values take the current ones (after a click).
    void KeepClick();
};

#endif

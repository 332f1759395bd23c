// The ground grid of the hardware viewport: axes and lines in the plane
// z = 0, each segment cut at the camera's near plane and drawn as a thin
// screen-space quad of its width in pixels (a core context has no wide
// lines), blended by its colour's alpha, anti-aliased by the framebuffer's
// multisampling.
//
// The grid is depth tested against the objects but pushed slightly back, so
// that a surface lying in the grid's plane covers it and whatever stands on
// the ground hides the lines behind it. It writes no depth.
//
// Made, used and destroyed while the device's context is current;
// user-interface thread only.
#ifndef TORVANE_DISPLAY_GL_GL_GRID_H
#define TORVANE_DISPLAY_GL_GL_GRID_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/gl/gl_device.h"
#include "foundation/zk_types.h"

namespace torvane::display_gl {

// TGLGridLines: the line object the grid is drawn with. Segments are
// collected, then drawn in one go with a transform.
class TGLGridLines {
public:
    // Null with the compiler's messages in error.
    static std::unique_ptr<TGLGridLines> Create(TGLDevice& device, std::string* error);
    ~TGLGridLines();

    // Where the lines land: viewportToTarget as the viewport effect's
    // parameter of that name (client clip space to the framebuffer), the
    // framebuffer's size, and its pixels per window pixel (the widths
    // scale with it).
    void SetTarget(const _ZK_VEC4D_F32& viewportToTarget, int32_t fbWidth, int32_t fbHeight,
                   float scale);
    // Starts a new set of segments.
    void Begin();
    // A segment from a to b (world), width window pixels wide, colour
    // 0xAARRGGBB.
    void Add(const _ZK_VEC3D_F32& a, const _ZK_VEC3D_F32& b, float width, uint32_t colour);
    // Draws the segments through transform (world to client clip space, row
    // vectors).
    void Draw(const _ZK_MAT4X4_F32& transform);
    // Segments collected since Begin.
    size_t Count() const;

private:
    explicit TGLGridLines(TGLDevice& device);
    struct TImpl;
    TGLDevice& device_;
    std::unique_ptr<TImpl> impl_;
};

} // namespace torvane::display_gl

// Cuts the segment points[0], points[1] (world) at the plane z = -0.001 of
// camera space (worldToCamera): the end behind it moves onto it along the
// segment; a segment with both ends on one side keeps them. Both ends come
// back to world space through cameraToWorld.
void __dx_grid3d_clip_line(_ZK_VEC3D_F32 points[2], const _ZK_MAT4X4_F32& cameraToWorld,
                           const _ZK_MAT4X4_F32& worldToCamera);

// The grid through transform (world to client clip space), worldToCamera
// deciding the cut: with c = a * d, the x and y axes from c to -c (black, 2
// pixels), then for each of +x, -x, +y, -y and t = 1 ... a with u = t * d a
// line at +-u across -c ... c (0xFF606060, 1 pixel) followed by s - 1 lines
// at +-(u - j * d / s), j = 1 ... s - 1 (0x60606060, 1 pixel).
void DX_Grid3D_Draw(torvane::display_gl::TGLGridLines& line, const _ZK_MAT4X4_F32& transform,
                    const _ZK_MAT4X4_F32& worldToCamera, uint32_t majorCount, uint32_t subdivisions,
                    float spacing);

#endif

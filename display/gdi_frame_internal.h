// The operations of a software viewport frame: the ground grid, the objects'
// polygons (culled, lit, projected) and the frame's bands, appended to draw
// list chunks (display/draw_list_internal.h).
#ifndef TORVANE_DISPLAY_GDI_FRAME_INTERNAL_H
#define TORVANE_DISPLAY_GDI_FRAME_INTERNAL_H

#include <cstdint>

#include "display/draw_list_internal.h"
#include "foundation/zk_types.h"

class TGDIGeometry;
class TMaterial;
class TObject3D;
class TViewport3D;

namespace torvane::display {

// Draw flags of an object: bit 1 always, bit 2 when it is the selection
// (outlined in black).
constexpr unsigned int kDrawFlagsObject = 1;
constexpr unsigned int kDrawFlagSelected = 2;

// What drawing one object needs, read on the user-interface thread from the
// viewport, the object and its material; the polygons can then be produced on
// any thread.
struct TObjectDrawSetup {
    const TGDIGeometry* Geometry;
    _ZK_MAT4X4_F32 M;        // object to world
    _ZK_MAT4X4_F32 MC;       // object to window pixels: M x CPV
    _ZK_VEC3D_F32 CameraPos; // TM_Cam row 3
    _ZK_VEC3D_F32 CameraZ;   // TM_Cam row 2
    _ZK_VEC3D_F32 LightPos;  // head light 0
    _ZK_VEC3D_F32 BaseColor; // red, green, blue in 0 ... 1
    bool Perspective;
    bool TwoSided;
    bool Outline; // a one-pixel black outline
};

// Fills setup for object with its material and geometry; false (nothing to
// draw) when the object or the geometry is null. A light object takes its
// wire colour, any other object its material's diffuse colour (grey 0.7 when
// the material is missing).
bool ObjectDrawSetup_Make(TObjectDrawSetup& setup, const TViewport3D& viewport,
                          const TObject3D* object, const TMaterial* material,
                          unsigned int drawFlags, const TGDIGeometry* geometry);

// The pixel of a vertex that cannot be drawn: outside the depth range 0 ... 1
// or with a window position that is not finite.
constexpr int32_t kNoPixel = INT32_MIN;

// Vertices [first, last) of the setup's geometry: world[v] = vertex v moved
// by M, pixel[v] = its window pixel by MC (trunc(x + 0.5), trunc(y + 0.5)),
// or kNoPixel in x when it cannot be drawn. Each polygon's vertices are
// transformed once this way instead of once per polygon, with the same
// results. Writes only [first, last) of both arrays.
void ProjectVertices(const TObjectDrawSetup& setup, uint32_t first, uint32_t last,
                     _ZK_VEC3D_F32* world, _ZK_VEC2D_I32* pixel);

// Appends polygons [first, last) of the setup's geometry, in order, from the
// projected vertices (all of them, ProjectVertices): each one's back face
// culled unless the geometry is two-sided, its colour the base colour times
// |cos| between its normal and the direction to the light, and dropped when
// a vertex cannot be drawn. Reads only: chunks may be filled on several
// threads at once.
void EmitObjectPolygons(const TObjectDrawSetup& setup, const _ZK_VEC3D_F32* world,
                        const _ZK_VEC2D_I32* pixel, uint32_t first, uint32_t last,
                        TDrawChunk& chunk);

// Appends the ground grid: the lines y = 2d, then x = 2d (d = -25 ... 25) of
// the plane z = 0, each in 50 segments; a segment is left out when an end
// lies outside the depth range or off the window's coordinates.
void EmitGrid(const TViewport3D& viewport, TDrawChunk& chunk);

// Appends the four bands of width pixels inside rect, in colour (COLORREF):
// left, right, top, bottom.
void EmitRectBorder(TDrawChunk& chunk, const _ZK_LRECT& rect, int32_t width, uint32_t colour);

} // namespace torvane::display

#endif

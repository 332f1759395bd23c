// The operations of a software viewport frame: grid, objects, bands.
#include "display/gdi_frame_internal.h"

#include <algorithm>
#include <cmath>

#include "display/raster_internal.h"
#include "foundation/hx3d.h"
#include "foundation/hx3d_inline.hpp"
#include "foundation/zk_color.h"
#include "render/material.h"
#include "scene/object3d.h"
#include "viewport/viewport3d.h"

namespace torvane::display {

namespace {

// Grid: lines every 2 units from -50 to 50; every fifth brighter, the axes
// black and twice as wide.
constexpr int kGridHalfLines = 25;
constexpr float kGridStep = 2.0f;
constexpr uint32_t kGridAxisColour = 0x000000u;
constexpr uint32_t kGridMajorColour = 0x606060u;
constexpr uint32_t kGridMinorColour = 0x404040u;
constexpr int32_t kGridAxisWidth = 2;
// Counted in lines, so with a step of 2 a brighter line comes every 10 units.
constexpr int kGridMajorEvery = 5;

// The diffuse grey of a default material, for an object without one.
constexpr float kMissingMaterialGrey = 0.7f;
// Black, for the selection's outline.
constexpr uint32_t kOutlineColour = 0x000000u;

// Both ends of the range, 0 and 1, count as inside.
bool InDepthRange(const _ZK_VEC3D_F32& p) {
    return !(p.z > 1.0f || p.z < 0.0f);
}

// Window coordinates that can become pixel coordinates (the depth test above
// lets NaN through, as comparisons with NaN are false).
bool Finite(const _ZK_VEC3D_F32& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A window coordinate as a pixel coordinate: trunc(v + 0.5), clamped to
// +-kCoordLimit. v must be finite.
int32_t PixelCoordOf(float v) {
    // 2.4 becomes 2 and 2.5 becomes 3. Truncation goes towards zero, so -1.4 gives 0. The limits
    // are compared as floats before the cast, because converting a float outside the range of
    // int32_t is undefined.
    const float t = v + 0.5f;
    constexpr float kLimit = float(kCoordLimit);
    return t <= -kLimit ? -kCoordLimit : t >= kLimit ? kCoordLimit : int32_t(t);
}

} // namespace

// Copies the matrices, light and colour into setup, so the later steps need neither the viewport
// nor the material. The geometry is kept as a pointer and must outlive every use of setup. On
// false, setup is left untouched.
bool ObjectDrawSetup_Make(TObjectDrawSetup& setup, const TViewport3D& viewport,
                          const TObject3D* object, const TMaterial* material,
                          unsigned int drawFlags, const TGDIGeometry* geometry) {
    if (object == nullptr || geometry == nullptr) return false;
    setup.Geometry = geometry;
    _ZK_MAT4X4_F32 cpv, cam;
    viewport.GetTM_CPV_f32(&cpv);
    viewport.GetTM_Cam_f32(&cam);
    viewport.GetLightPos_f32(0, &setup.LightPos);
    // Both are kept for the culling in EmitObjectPolygons, which uses the position in a
    // perspective view and the axis otherwise.
    setup.CameraPos = {cam.m[3][0], cam.m[3][1], cam.m[3][2]};
    setup.CameraZ = {cam.m[2][0], cam.m[2][1], cam.m[2][2]};
    setup.Perspective = viewport.View_IsPerspective() != 0;
    setup.Outline = (drawFlags & kDrawFlagSelected) != 0;

    uint32_t base;
    // A light's wire colour wins even when a material is passed.
    if (object->GetObject3DClassType() == OBJ3D_CLASS_LIGHT) {
        base = object->GetWireColorL();
    } else if (material != nullptr) {
        _MATERIAL_STRUCT m;
        material->GetMaterialStruct(&m);
        base = ZK_Clr_RGBA_F32_to_ULONG(&m.DiffuseColor);
    } else {
        const _ZK_VEC4D_F32 grey = {kMissingMaterialGrey, kMissingMaterialGrey,
                                    kMissingMaterialGrey, 1.0f};
        base = ZK_Clr_RGBA_F32_to_ULONG(&grey);
    }
    // All three sources end in the same packed form, so one conversion serves them all.
    ZK_Clr_ULONG_to_RGB_F32(&setup.BaseColor, base);

    object->GetTransform(&setup.M);
    // Combined once per object, so each vertex reaches the window in one transform instead of two.
    HX3DMatrix4x4Multiply_f32(&setup.MC, &setup.M, &cpv);
    setup.TwoSided = geometry->GetTwoSide() != 0;
    return true;
}

// Both arrays are indexed by the vertex number itself, not from first, so they need room for the
// whole geometry and separate ranges can be filled at once. last may exceed the vertex count; it
// is cut back.
void ProjectVertices(const TObjectDrawSetup& setup, uint32_t first, uint32_t last,
                     _ZK_VEC3D_F32* world, _ZK_VEC2D_I32* pixel) {
    const _ZK_VEC3D_F32* verts = setup.Geometry->GetVerts();
    last = std::min(last, setup.Geometry->GetNumVerts());
    for (uint32_t v = first; v < last; ++v) {
        hx3d::HX3DVec3TransformCoord4x4_f32(&world[v], &verts[v], &setup.M);
        _ZK_VEC3D_F32 s;
        hx3d::HX3DVec3TransformCoord4x4_f32(&s, &verts[v], &setup.MC);
        // The sentinel cannot be mistaken for a real pixel, as PixelCoordOf stays within
        // +-kCoordLimit and INT32_MIN is below any such value. world[v] is filled in either case.
        if (InDepthRange(s) && Finite(s))
            pixel[v] = {PixelCoordOf(s.x), PixelCoordOf(s.y)};
        else
            pixel[v] = {kNoPixel, kNoPixel};
    }
}

// Needs ProjectVertices to have finished for every vertex the polygons use, not just for a
// matching range. The chunk receives copies of the pixels, so both arrays can be reused
// afterwards.
void EmitObjectPolygons(const TObjectDrawSetup& setup, const _ZK_VEC3D_F32* world,
                        const _ZK_VEC2D_I32* pixel, uint32_t first, uint32_t last,
                        TDrawChunk& chunk) {
    const TGDIGeometry& geometry = *setup.Geometry;
    last = std::min(last, geometry.GetNumPolys());
    const int32_t outlineWidth = setup.Outline ? 1 : 0;
    const uint32_t outlinePixel = PixelOfColorRef(kOutlineColour);

    for (uint32_t p = first; p < last; ++p) {
        // TGDIGeometry keeps only polygons whose indices all name a vertex.
        const _GDI_GEOM_POLY& poly = *geometry.GetPoly(p);
        if (poly.NumVerts < 3) continue;
        const uint32_t n = poly.NumVerts;
        const uint32_t* idx = poly.Indices;
        bool usable = true;
        // Polygons are not clipped against the depth range: one vertex without a pixel drops the
        // whole polygon. Testing x is enough, since the sentinel is written to both coordinates.
        for (uint32_t k = 0; k < n && usable; ++k) usable = pixel[idx[k]].x != kNoPixel;
        if (!usable) continue;

        // Face normal from the first three vertices in world space.
        const _ZK_VEC3D_F32& w0 = world[idx[0]];
        _ZK_VEC3D_F32 e1, e2, normal;
        // The order of the edges fixes which side is the front. For (0,0,0), (1,0,0), (0,1,0) the
        // normal is (0,0,1), so the front is the side from which the vertices run
        // counter-clockwise.
        hx3d::HX3DVec3Subtract_f32(&e1, &world[idx[1]], &w0);
        hx3d::HX3DVec3Subtract_f32(&e2, &world[idx[2]], &w0);
        hx3d::HX3DVec3Cross_f32(&normal, &e1, &e2);
        hx3d::HX3DVec3Normalize_f32(&normal, &normal);

        // In a perspective view the direction to the camera differs from face to face and is taken
        // at the first vertex; in a parallel view one axis serves them all. A negative dot product
        // means the face points away. A face seen exactly edge-on gives 0 and is kept.
        if (!setup.TwoSided) {
            _ZK_VEC3D_F32 view;
            if (setup.Perspective)
                hx3d::HX3DVec3NormalBetween_f32(&view, &w0, &setup.CameraPos);
            else
                view = setup.CameraZ;
            if (hx3d::HX3DVec3Dot_f32(&normal, &view) < 0) continue;
        }

        // Lambert factor with the absolute cosine: both sides are lit alike.
        _ZK_VEC3D_F32 toLight;
        hx3d::HX3DVec3NormalBetween_f32(&toLight, &w0, &setup.LightPos);
        // One factor for the whole polygon, taken at its first vertex, gives flat shading. A
        // cosine of -0.5 counts as 0.5 and turns a base channel of 0.8 into 0.4.
        const float b = std::fabs(hx3d::HX3DVec3Dot_f32(&normal, &toLight));
        const _ZK_VEC3D_F32 lit = {std::min(setup.BaseColor.x * b, 1.0f),
                                   std::min(setup.BaseColor.y * b, 1.0f),
                                   std::min(setup.BaseColor.z * b, 1.0f)};
        const uint32_t fill = PixelOfColorRef(ZK_Clr_RGB_F32_to_ULONG(&lit, 0));

        // Begun only once the polygon is certain to be drawn, and filled and committed before
        // anything else touches the chunk.
        _ZK_VEC2D_I32* out = chunk.BeginPolygon(n);
        for (uint32_t k = 0; k < n; ++k) out[k] = pixel[idx[k]];
        chunk.CommitPolygon(fill, outlineWidth, outlinePixel);
    }
}

// Each line is projected as 51 points and drawn as 50 segments, so a line running out of the depth
// range loses only the segments concerned. At most 2 x 51 x 50 = 5100 lines are added.
void EmitGrid(const TViewport3D& viewport, TDrawChunk& chunk) {
    _ZK_MAT4X4_F32 cpv;
    viewport.GetTM_CPV_f32(&cpv);
    constexpr int kPoints = 2 * kGridHalfLines + 1;
    _ZK_VEC3D_F32 screen[kPoints];
    // Later lines paint over earlier ones, so the lines of the second pass cover those of the
    // first where they cross, the black axis included.
    for (int pass = 0; pass < 2; ++pass) {
        for (int d = -kGridHalfLines; d <= kGridHalfLines; ++d) {
            const int32_t width = d == 0 ? kGridAxisWidth : 1;
            // The remainder of a negative multiple is also 0 in C++, so d = -10 is brighter just
            // as d = 10 is.
            const uint32_t colour = d == 0                     ? kGridAxisColour
                                    : d % kGridMajorEvery == 0 ? kGridMajorColour
                                                               : kGridMinorColour;
            const float across = kGridStep * float(d);
            for (int k = -kGridHalfLines; k <= kGridHalfLines; ++k) {
                const float along = kGridStep * float(k);
                // Pass 0: lines parallel to the x axis (y fixed); pass 1: to y.
                const _ZK_VEC3D_F32 world =
                    pass == 0 ? _ZK_VEC3D_F32{along, across, 0} : _ZK_VEC3D_F32{across, along, 0};
                hx3d::HX3DVec3TransformCoord4x4_f32(&screen[k + kGridHalfLines], &world, &cpv);
            }
            const uint32_t pixel = PixelOfColorRef(colour);
            // Neighbouring segments share a point. As AddLine leaves out the last pixel, the next
            // segment supplies it.
            for (int k = 0; k + 1 < kPoints; ++k) {
                const _ZK_VEC3D_F32& a = screen[k];
                const _ZK_VEC3D_F32& b = screen[k + 1];
                if (!InDepthRange(a) || !InDepthRange(b) || !Finite(a) || !Finite(b)) continue;
                chunk.AddLine(PixelCoordOf(a.x), PixelCoordOf(a.y), PixelCoordOf(b.x),
                              PixelCoordOf(b.y), width, pixel);
            }
        }
    }
}

// For a rectangle from (0, 0) to (100, 50) and width 3, the columns are [0, 3) and [97, 100), the
// rows [0, 3) and [47, 50). The corners are filled twice in the same colour. A width of 0 makes
// four empty rectangles, which AddFillRect ignores.
void EmitRectBorder(TDrawChunk& chunk, const _ZK_LRECT& r, int32_t width, uint32_t colour) {
    const uint32_t pixel = PixelOfColorRef(colour);
    chunk.AddFillRect(r.Left, r.Top, r.Left + width, r.Bottom, pixel);
    chunk.AddFillRect(r.Right - width, r.Top, r.Right, r.Bottom, pixel);
    chunk.AddFillRect(r.Left, r.Top, r.Right, r.Top + width, pixel);
    chunk.AddFillRect(r.Left, r.Bottom - width, r.Right, r.Bottom, pixel);
}

} // namespace torvane::display

// TGeomPlane: a flat rectangle on z = 0, Width along x and Length along y,
// centred on the origin and visible from both sides.
#ifndef TORVANE_SCENE_GEOM_PLANE_H
#define TORVANE_SCENE_GEOM_PLANE_H

#include <span>

#include "scene/object3d.h"
#include "scene/object3d_properties.h"

class TGeomPlane : public torvane::scene::TObject3D_Properties<TGeomPlane, TGeom_Object> {
public:
    // Width and length, stored as given (no limit; a negative size mirrors;
    // a non-finite one is 0).
    TGeomPlane(float width, float length);

    // 4 vertices, one quad, two-sided.
    TGDIGeometry* CreateDrawGeometry() const override;
    // Two triangles, texture channel 0 with u along +x and v = 0 at the +y
    // edge, one normal (0, 0, 1) transformed.
    HZK_MESH__* CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const override;
    std::u16string _GetClassName() const override { return u"TGeomPlane"; }

    float GetWidth() const { return Width; }
    float GetLength() const { return Length; }
    // Store (a non-finite value keeps the old one) and renew MeshID; return
    // the stored value.
    float SetWidth(float width);
    float SetLength(float length);

    // 0: "Width" (float), 1: "Length" (float).
    static std::span<const torvane::scene::TPropertyDesc<TGeomPlane>> PropertyTable();

private:
    float Width;
    float Length;
};

#endif

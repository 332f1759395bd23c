// Cone and cylinder: a solid of Sides steps between the circle of Radius1 on
// z = 0 and the circle of Radius2 on z = Height, closed by flat caps. With
// ForceCylinder set the top radius equals Radius1. A negative height builds
// the solid downwards with every face reversed, so it still faces outwards.
#ifndef TORVANE_SCENE_GEOM_CONE_H
#define TORVANE_SCENE_GEOM_CONE_H

#include <span>

#include "scene/object3d.h"
#include "scene/object3d_properties.h"

class TGeomCone_Base : public TGeom_Object {
public:
    // Bottom radius, top radius, height, sides; radii below 0 become 0, sides
    // below 3 become 3. ForceCylinder 0.
    TGeomCone_Base(float radius1, float radius2, float height, unsigned int sides);

    // 2 * Sides vertices (bottom ring, top ring), Sides side quads, then the
    // bottom and top polygons; one-sided. Null beyond the shape limit.
    TGDIGeometry* CreateDrawGeometry() const override;
    // 4 * Sides - 4 triangles: bottom fan, top fan, side; flat caps and a
    // smooth side. Null beyond the shape limit.
    HZK_MESH__* CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const override;

    float __GetRadius1() const { return Radius1; }
    float __GetRadius2() const { return Radius2; }
    float GetHeight() const { return Height; }
    unsigned int GetSides() const { return Sides; }
    unsigned int __GetForceCylinder() const { return ForceCylinder; }
    // Store with the limits (a non-finite size keeps the old one), renew
    // MeshID, return the stored value.
    float __SetRadius1(float radius);
    float __SetRadius2(float radius);
    float SetHeight(float height);
    unsigned int SetSides(unsigned int sides);
    unsigned int __SetForceCylinder(unsigned int forceCylinder);

protected:
    // The same with an initial ForceCylinder (the cylinder's constructor).
    TGeomCone_Base(float radius1, float radius2, float height, unsigned int sides,
                   uint32_t forceCylinder);

private:
    float Radius1;
    float Radius2;
    float Height;
    uint32_t Sides;
    uint32_t ForceCylinder;
};

class TGeomCone : public torvane::scene::TObject3D_Properties<TGeomCone, TGeomCone_Base> {
public:
    using TObject3D_Properties::TObject3D_Properties;
    std::u16string _GetClassName() const override { return u"TGeomCone"; }
    // 0: "Radius1", 1: "Radius2", 2: "Height" (floats), 3: "Sides" (unsigned),
    // 4: "ForceCylinder" (flag).
    static std::span<const torvane::scene::TPropertyDesc<TGeomCone>> PropertyTable();
};

// A cylinder: ForceCylinder is set on construction; Radius2 never counts.
class TGeomCylinder : public torvane::scene::TObject3D_Properties<TGeomCylinder, TGeomCone_Base> {
public:
    TGeomCylinder(float radius1, float radius2, float height, unsigned int sides);
    std::u16string _GetClassName() const override { return u"TGeomCylinder"; }
    // 0: "Radius" (float) -> Radius1, 1: "Height" (float), 2: "Sides"
    // (unsigned).
    static std::span<const torvane::scene::TPropertyDesc<TGeomCylinder>> PropertyTable();
};

#endif

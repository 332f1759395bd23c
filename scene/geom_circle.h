// TGeomCircle: a flat regular polygon of Sides corners on z = 0, Radius from
// the origin to each corner (the first on +x), visible from both sides.
#ifndef TORVANE_SCENE_GEOM_CIRCLE_H
#define TORVANE_SCENE_GEOM_CIRCLE_H

#include <span>

#include "scene/object3d.h"
#include "scene/object3d_properties.h"

class TGeomCircle : public torvane::scene::TObject3D_Properties<TGeomCircle, TGeom_Object> {
public:
    // Radius below 0 becomes 0, sides below 3 become 3.
    TGeomCircle(float radius, unsigned int sides);

    // Sides vertices, one two-sided polygon.
    TGDIGeometry* CreateDrawGeometry() const override;
    // A fan of Sides - 2 triangles from vertex 0, one normal (0, 0, 1).
    HZK_MESH__* CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const override;
    std::u16string _GetClassName() const override { return u"TGeomCircle"; }

    float GetRadius() const { return Radius; }
    unsigned int GetSides() const { return Sides; }
    // Store with the limits (a non-finite size keeps the old one), renew
    // MeshID, return the stored value.
    float SetRadius(float radius);
    unsigned int SetSides(unsigned int sides);

    // 0: "Radius" (float), 1: "Sides" (unsigned).
    static std::span<const torvane::scene::TPropertyDesc<TGeomCircle>> PropertyTable();

private:
    float Radius;
    uint32_t Sides;
};

#endif

// TGeomTorus: a ring around the z axis. Radius1 is the distance from the
// centre to the middle of the tube, Radius2 the tube's radius; Segments steps
// go around the ring and Sides steps around the tube.
#ifndef TORVANE_SCENE_GEOM_TORUS_H
#define TORVANE_SCENE_GEOM_TORUS_H

#include <span>

#include "scene/object3d.h"
#include "scene/object3d_properties.h"

class TGeomTorus : public torvane::scene::TObject3D_Properties<TGeomTorus, TGeom_Object> {
public:
    // Radii below 0 become 0, counts below 3 become 3.
    TGeomTorus(float radius1, float radius2, unsigned int segments, unsigned int sides);

    // Segments * Sides vertices and as many one-sided quads. Null beyond the
    // shape limit.
    TGDIGeometry* CreateDrawGeometry() const override;
    // 2 * Segments * Sides triangles with smooth normals; the texture wraps
    // once around the tube (u) and once around the ring (v). Null beyond the
    // shape limit.
    HZK_MESH__* CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const override;
    std::u16string _GetClassName() const override { return u"TGeomTorus"; }

    float GetRadius1() const { return Radius1; }
    float GetRadius2() const { return Radius2; }
    unsigned int GetSegments() const { return Segments; }
    unsigned int GetSides() const { return Sides; }
    // Store with the limits (a non-finite size keeps the old one), renew
    // MeshID, return the stored value.
    float SetRadius1(float radius);
    float SetRadius2(float radius);
    unsigned int SetSegments(unsigned int segments);
    unsigned int SetSides(unsigned int sides);

    // 0: "Radius1", 1: "Radius2" (floats), 2: "Segments", 3: "Sides"
    // (unsigned).
    static std::span<const torvane::scene::TPropertyDesc<TGeomTorus>> PropertyTable();

private:
    float Radius1;
    float Radius2;
    uint32_t Segments;
    uint32_t Sides;
};

#endif

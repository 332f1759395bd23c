// TGeomSphere: a UV sphere of Radius around the origin with Segments steps
// around the equator and Segments / 2 bands from pole to pole (+z is north).
#ifndef TORVANE_SCENE_GEOM_SPHERE_H
#define TORVANE_SCENE_GEOM_SPHERE_H

#include <span>

#include "scene/object3d.h"
#include "scene/object3d_properties.h"

class TGeomSphere : public torvane::scene::TObject3D_Properties<TGeomSphere, TGeom_Object> {
public:
    // Radius below 0 becomes 0, segments below 4 become 4.
    TGeomSphere(float radius, unsigned int segments);

    // With N = Segments and m = N / 2 - 1 latitude rings: m * N + 2 vertices
    // (north pole, rings, south pole), N triangles per cap and quads between
    // the rings, one-sided. Null when the counts exceed the shape limit.
    TGDIGeometry* CreateDrawGeometry() const override;
    // 2 * N * m triangles with smooth normals and a texture wrapped once
    // around (u) and from pole to pole (v). Null beyond the shape limit.
    HZK_MESH__* CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const override;
    std::u16string _GetClassName() const override { return u"TGeomSphere"; }

    float GetRadius() const { return Radius; }
    unsigned int GetSegments() const { return Segments; }
    // Store with the limits (a non-finite size keeps the old one), renew
    // MeshID, return the stored value.
    float SetRadius(float radius);
    unsigned int SetSegments(unsigned int segments);

    // 0: "Radius" (float), 1: "Segments" (unsigned).
    static std::span<const torvane::scene::TPropertyDesc<TGeomSphere>> PropertyTable();

private:
    float Radius;
    uint32_t Segments;
};

#endif

// TGeomFixedMesh: an object that carries its own copy of a triangle mesh (an
// imported OBJ file). It has no parameters.
#ifndef TORVANE_SCENE_GEOM_FIXED_MESH_H
#define TORVANE_SCENE_GEOM_FIXED_MESH_H

#include <cstdint>
#include <span>

#include "scene/object3d.h"
#include "scene/object3d_properties.h"

class TGeomFixedMesh : public torvane::scene::TObject3D_Properties<TGeomFixedMesh, TGeom_Object> {
public:
    // No mesh yet.
    TGeomFixedMesh();
    ~TGeomFixedMesh() override;

    // Null without a mesh; else the mesh's positions as stored (object space)
    // and one one-sided triangle per face. A face with a position index
    // outside the vertex list is left out.
    TGDIGeometry* CreateDrawGeometry() const override;
    // A copy of the mesh with positions transformed as points and the NormZ
    // normals as directions (not normalised); faces, texture channels and face
    // IDs unchanged. Null without a mesh.
    HZK_MESH__* CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const override;
    std::u16string _GetClassName() const override { return u"TGeomFixedMesh"; }

    // Replaces the object's mesh by its own copy of src (the caller keeps src)
    // and renews MeshID; returns 0, or the copy's negative ZK_MESH_E_* code,
    // leaving the object unchanged.
    int32_t SetMesh(HZK_MESH__* src);
    // The object's mesh (owned by the object), or null.
    const HZK_MESH__* GetMesh() const { return Mesh; }

    // No properties.
    static std::span<const torvane::scene::TPropertyDesc<TGeomFixedMesh>> PropertyTable() {
        return {};
    }

private:
    HZK_MESH__* Mesh;
};

#endif

// TGeomFixedMesh: an object that carries its own copy of a triangle mesh (an
// imported OBJ file). It has no parameters.
//
// The mesh never changes once set: SetMesh replaces it by another. A render
// may therefore share it (GetSharedMesh) and keep reading it after the
// object has been given a new mesh or destroyed; the last owner frees it.
#ifndef TORVANE_SCENE_GEOM_FIXED_MESH_H
#define TORVANE_SCENE_GEOM_FIXED_MESH_H

#include <cstdint>
#include <memory>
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
    const HZK_MESH__* GetMesh() const { return mesh_.get(); }
    // The object's mesh, shared: it stays valid (and unchanged) for as long as
    // the caller holds it, whatever happens to the object. Null without a
    // mesh. Read it only (no ZK_Mesh_ setter may touch it).
    std::shared_ptr<HZK_MESH__> GetSharedMesh() const { return mesh_; }

    // A new mesh: mesh with its positions transformed by m as points and its
    // NormZ normals as directions (not normalised), everything else copied.
    // Null when mesh is null or memory runs out. Any thread.
    static HZK_MESH__* CreatePlacedMesh(HZK_MESH__* mesh, const _ZK_MAT4X4_F32& m);

    // No properties.
    static std::span<const torvane::scene::TPropertyDesc<TGeomFixedMesh>> PropertyTable() {
        return {};
    }

private:
    std::shared_ptr<HZK_MESH__> mesh_;
};

#endif

// Box and pyramid: a solid between the base rectangle Width1 x Length1 on
// z = 0 and the top rectangle Width2 x Length2 on z = Height, both centred on
// the z axis (widths along x, lengths along y). With ForceBox set the top
// equals the base. A negative height builds the solid downwards with every
// face reversed, so it still faces outwards.
#ifndef TORVANE_SCENE_GEOM_PYRAMID_H
#define TORVANE_SCENE_GEOM_PYRAMID_H

#include <span>

#include "scene/object3d.h"
#include "scene/object3d_properties.h"

class TGeomPyramid_Base : public TGeom_Object {
public:
    // Base width and length, top width and length, height; sizes below 0
    // become 0. ForceBox 0.
    TGeomPyramid_Base(float width1, float length1, float width2, float length2, float height);

    // 8 vertices, 6 one-sided quads (bottom, -x, -y, +y, +x, top).
    TGDIGeometry* CreateDrawGeometry() const override;
    // 12 triangles, the whole texture once on each side, one flat normal per
    // side.
    HZK_MESH__* CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const override;

    float __GetWidth1() const { return Width1; }
    float __GetLength1() const { return Length1; }
    float __GetWidth2() const { return Width2; }
    float __GetLength2() const { return Length2; }
    float GetHeight() const { return Height; }
    unsigned int __GetForceBox() const { return ForceBox; }
    // Store (sizes below 0 become 0; the height is free; a non-finite value
    // keeps the old one), renew MeshID and return the stored value.
    float __SetWidth1(float width);
    float __SetLength1(float length);
    float __SetWidth2(float width);
    float __SetLength2(float length);
    float SetHeight(float height);
    unsigned int __SetForceBox(unsigned int forceBox);

private:
    float Width1;
    float Length1;
    float Width2;
    float Length2;
    float Height;
    uint32_t ForceBox;

protected:
    // The same with an initial ForceBox (the box's constructor).
    TGeomPyramid_Base(float width1, float length1, float width2, float length2, float height,
                      uint32_t forceBox);
};

// A box: ForceBox is set on construction. Width2 and Length2 are ignored.
class TGeomBox : public torvane::scene::TObject3D_Properties<TGeomBox, TGeomPyramid_Base> {
public:
    TGeomBox(float width1, float length1, float width2, float length2, float height);
    std::u16string _GetClassName() const override { return u"TGeomBox"; }
    // 0: "Width" (float) -> Width1, 1: "Length" (float) -> Length1,
    // 2: "Height" (float).
    static std::span<const torvane::scene::TPropertyDesc<TGeomBox>> PropertyTable();
};

class TGeomPyramid : public torvane::scene::TObject3D_Properties<TGeomPyramid, TGeomPyramid_Base> {
public:
    using TObject3D_Properties::TObject3D_Properties;
    std::u16string _GetClassName() const override { return u"TGeomPyramid"; }
    // 0: "Width1", 1: "Length1", 2: "Width2", 3: "Length2", 4: "Height"
    // (floats), 5: "ForceBox" (flag).
    static std::span<const torvane::scene::TPropertyDesc<TGeomPyramid>> PropertyTable();
};

#endif

// Lights of the scene. TLight_Object is the base of the objects that emit
// light; TLightPlane, the only one, is a rectangle in its own xy plane
// (Width along x, Length along y, centred on the origin) that the scene turns
// into an area light of the renderer when it is enabled.
#ifndef TORVANE_SCENE_LIGHT_PLANE_H
#define TORVANE_SCENE_LIGHT_PLANE_H

#include <cstdint>
#include <span>

#include "foundation/zk_types.h"
#include "render/zk_light.h"
#include "scene/object3d.h"
#include "scene/object3d_properties.h"

// Results of TLight_Object::GetLightType().
enum : unsigned int {
    OBJ3D_LIGHT_PLANE = 1, // a rectangular area light (TLightPlane)
};

class TLight_Object : public TObject3D {
public:
    TLight_Object();
    unsigned int GetObject3DClassType() const override { return OBJ3D_CLASS_LIGHT; }

    // Non-zero: the light takes part in renders. The setter returns the
    // value and does not renew MeshID.
    unsigned int GetEnabled() const { return Enabled; }
    unsigned int SetEnabled(unsigned int enabled);
    // The kind of light: OBJ3D_LIGHT_PLANE.
    virtual unsigned int GetLightType() const = 0;
    // A new light for the render engine, independent of the object and owned
    // by the caller (ZK_Light_Release); null on failure. Only reads the
    // object.
    virtual HZK_LIGHT CreateRenderLight() const = 0;

private:
    uint32_t Enabled;
};

class TLightPlane : public torvane::scene::TObject3D_Properties<TLightPlane, TLight_Object> {
public:
    // Width and length as given; enabled, white, multiplier 1, 4 x 4 samples,
    // 64 patterns, wire colour 0x0000E0FF.
    TLightPlane(float width, float length);

    unsigned int GetLightType() const override { return OBJ3D_LIGHT_PLANE; }
    // The rectangle exactly as TGeomPlane draws and renders it.
    TGDIGeometry* CreateDrawGeometry() const override;
    HZK_MESH__* CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const override;
    // An area light (type 1) of Width_Samples x Length_Samples points per
    // pattern and NumPatterns patterns on the rectangle placed by Transform,
    // with the colour (R, G, B, Multiplier) in single precision. Null when the
    // light library refuses it (too many points, memory exhausted).
    HZK_LIGHT CreateRenderLight() const override;
    std::u16string _GetClassName() const override { return u"TLightPlane"; }

    // Colour and intensity factor: stored as given, MeshID unchanged; a value
    // with a non-finite component keeps the old one.
    double GetMultiplier() const { return Multiplier; }
    double SetMultiplier(double multiplier);
    _ZK_VEC3D_F64* GetColor(_ZK_VEC3D_F64* out) const;
    void SetColor(const _ZK_VEC3D_F64* color);
    // Size: stored as given (a non-finite value keeps the old one), MeshID
    // renewed; the setters return the stored value.
    float GetWidth() const { return Width; }
    float GetLength() const { return Length; }
    float SetWidth(float width);
    float SetLength(float length);
    // Sample counts along the width and length and the number of patterns:
    // 0 becomes 1, MeshID renewed; the setters return the stored value.
    unsigned int GetNumXSamples() const { return Width_Samples; }
    unsigned int GetNumYSamples() const { return Length_Samples; }
    unsigned int GetNumPatterns() const { return NumPatterns; }
    unsigned int SetNumXSamples(unsigned int n);
    unsigned int SetNumYSamples(unsigned int n);
    unsigned int SetNumPatterns(unsigned int n);

    // 0: "Enabled" (flag), 1: "Multiplier" (double), 2: "Color" (three
    // doubles), 3: "Width", 4: "Length" (floats), 5: "Width_Samples",
    // 6: "Length_Samples", 7: "NumPatterns" (unsigned). Setting 0 ... 2 keeps
    // MeshID.
    static std::span<const torvane::scene::TPropertyDesc<TLightPlane>> PropertyTable();

private:
    _ZK_VEC3D_F64 Color;
    double Multiplier;
    float Width;
    float Length;
    uint32_t Width_Samples;
    uint32_t Length_Samples;
    uint32_t NumPatterns;
};

#endif

// TLight_Object and TLightPlane.
#include "scene/light_plane.h"

#include <cmath>

#include "foundation/zk_color.h"
#include "foundation/zk_core.h"
#include "scene/geom_build_internal.h"

using namespace torvane::scene;

TLight_Object::TLight_Object() : Enabled(1) {}

unsigned int TLight_Object::SetEnabled(unsigned int enabled) {
    // Assigned directly and not through SetShapeParam, which would renew MeshID. The value is not
    // reduced to 0 or 1: passing 5 stores and returns 5.
    Enabled = enabled;
    return Enabled;
}

// Only non-finite sizes are replaced; a negative width or length is stored as it is, unlike the
// radii of the torus.
TLightPlane::TLightPlane(float width, float length)
    : Color{1, 1, 1}, Multiplier(1.0), Width(FiniteOr(width, 0.0f)), Length(FiniteOr(length, 0.0f)),
      Width_Samples(4), Length_Samples(4), NumPatterns(64) {
    // Replaces the random colour chosen by the TObject3D constructor. In the packed order this is
    // red 0xFF, green 0xE0, blue 0 and alpha 0.
    SetWireColorL(0x0000E0FFu);
}

TGDIGeometry* TLightPlane::CreateDrawGeometry() const {
    return CreateRectDrawGeometry(Width, Length);
}

HZK_MESH__* TLightPlane::CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const {
    return CreateRectRenderMesh(Width, Length, RenderMatrix(tm));
}

// Enabled is not consulted here, so a caller that wants to leave out disabled lights must check it
// first.
HZK_LIGHT TLightPlane::CreateRenderLight() const {
    _ZK_MAT4X4_F32 transform32;
    _ZK_MAT4X4_F64 transform;
    // GetTransform fills transform32 and returns its address, which lets the matrix be widened to
    // double in one call.
    ZK_Mat4x4_F32_to_F64(&transform, GetTransform(&transform32));
    HZK_LIGHT light = nullptr;
    if (ZK_Light_CreateAreaPlanarLight(&light, NumPatterns, Width, Length, Width_Samples,
                                       Length_Samples, &transform) != ZK_LIGHT_OK)
        return nullptr;
    ZK_Light_SetType(light, ZK_LIGHT_TYPE_POSITIONS);
    // The fourth component of the light's colour carries the multiplier.
    const _ZK_VEC4D_F64 color{Color.x, Color.y, Color.z, Multiplier};
    _ZK_VEC4D_F32 color32;
    ZK_Light_SetColor(light, ZK_Clr_RGBA_F64_to_RGBA_F32(&color32, &color));
    return light;
}

double TLightPlane::SetMultiplier(double multiplier) {
    Multiplier = FiniteOr(multiplier, Multiplier);
    return Multiplier;
}

_ZK_VEC3D_F64* TLightPlane::GetColor(_ZK_VEC3D_F64* out) const {
    *out = Color;
    return out;
}

void TLightPlane::SetColor(const _ZK_VEC3D_F64* color) {
    // All or nothing: one non-finite component rejects the whole colour, so old and new components
    // never mix. Negative values and values above 1 are accepted.
    if (!std::isfinite(color->x) || !std::isfinite(color->y) || !std::isfinite(color->z)) return;
    Color = *color;
}

float TLightPlane::SetWidth(float width) {
    return SetShapeParam(Width, FiniteOr(width, Width));
}

float TLightPlane::SetLength(float length) {
    return SetShapeParam(Length, FiniteOr(length, Length));
}

unsigned int TLightPlane::SetNumXSamples(unsigned int n) {
    // There is no upper limit here; a count that is too large only shows when CreateRenderLight
    // returns null.
    return SetShapeParam(Width_Samples, AtLeast(n, 1));
}

unsigned int TLightPlane::SetNumYSamples(unsigned int n) {
    return SetShapeParam(Length_Samples, AtLeast(n, 1));
}

unsigned int TLightPlane::SetNumPatterns(unsigned int n) {
    return SetShapeParam(NumPatterns, AtLeast(n, 1));
}

std::span<const TPropertyDesc<TLightPlane>> TLightPlane::PropertyTable() {
    using T = TLightPlane;
    // Row order is the property index. The names of rows 5 and 6 follow the fields, while their
    // accessors say X for the width and Y for the length.
    static constexpr TPropertyDesc<T> kTable[] = {
        MakeProperty<T, PROP_TYPE_BOOL, &T::GetEnabled, &T::SetEnabled>(u"Enabled"),
        MakeProperty<T, PROP_TYPE_DOUBLE, &T::GetMultiplier, &T::SetMultiplier>(u"Multiplier"),
        MakeProperty<T, PROP_TYPE_VEC3D_F64, &T::GetColor, &T::SetColor>(u"Color"),
        MakeProperty<T, PROP_TYPE_FLOAT, &T::GetWidth, &T::SetWidth>(u"Width"),
        MakeProperty<T, PROP_TYPE_FLOAT, &T::GetLength, &T::SetLength>(u"Length"),
        MakeProperty<T, PROP_TYPE_UINT, &T::GetNumXSamples, &T::SetNumXSamples>(u"Width_Samples"),
        MakeProperty<T, PROP_TYPE_UINT, &T::GetNumYSamples, &T::SetNumYSamples>(u"Length_Samples"),
        MakeProperty<T, PROP_TYPE_UINT, &T::GetNumPatterns, &T::SetNumPatterns>(u"NumPatterns"),
    };
    return kTable;
}

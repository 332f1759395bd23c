#include "render/material.h"

#include <cmath>

#include "foundation/hx3d_inline.hpp"
#include "foundation/zk_core.h"

namespace {

constexpr uint32_t kSteps = TMaterial::kCurveSteps;

// One curve lookup for both precisions. A NaN cosine (a degenerate normal
// or direction upstream) reads the start of the curve like a negative one.
template <class Real, class Table>
Real ReadCurve(const Table& table, Real c) {
    if (!(c >= 0)) return static_cast<Real>(table[0]);
    if (c > 1) return static_cast<Real>(table[kSteps]);
    return static_cast<Real>(table[static_cast<uint32_t>(static_cast<Real>(kSteps) * c)]);
}

template <class Table>
void BuildCurve(Table& table, double level, double up, double down) {
    const double step = 1.0 / (kSteps + 1e-9);
    for (uint32_t i = 0; i <= kSteps; ++i) {
        table[i] = level * std::pow(1.0 - std::pow(1.0 - i * step, up), down);
    }
}

// The map's bilinear texel at the hit's (u, v); false without a usable map,
// which the material then treats as absent.
bool LookUpTexel(HZK_BITMAP__* map, const _ZK_VEC3D_F64& uvw, _ZK_VEC4D_F32* texel) {
    return map != nullptr && ZK_Bitmap_Tex01(map, texel, static_cast<float>(uvw.x),
                                             static_cast<float>(uvw.y)) != nullptr;
}

// colour.rgb = texel.rgb + (colour.rgb - texel.rgb) * colour.w, in single
// precision: colour.w = 1 keeps the colour, 0 takes the texel.
_ZK_VEC4D_F32 BlendTexel(const _ZK_VEC4D_F32& texel, const _ZK_VEC4D_F32& colour) {
    _ZK_VEC4D_F32 out = texel;
    out.x = texel.x + (colour.x - texel.x) * colour.w;
    out.y = texel.y + (colour.y - texel.y) * colour.w;
    out.z = texel.z + (colour.z - texel.z) * colour.w;
    return out;
}

// The texture coordinates of the face's three corners in map channel 0. A
// mesh without that channel, or a face or corner outside it, gives
// (0, 0, 0) corners.
void GetFaceTexCorners(HZK_MESH__* mesh, uint32_t face, _ZK_VEC3D_F32 corners[3]) {
    corners[0] = corners[1] = corners[2] = _ZK_VEC3D_F32{0, 0, 0};
    HZK_MESH_VF map = ZK_Mesh_GetSubMeshMap(mesh, 0);
    _ZK_LFACE f;
    if (map == nullptr || ZK_Mesh_VF_GetFaces(map, &f, face, 1) != 0) return;
    const int32_t index[3] = {f.i0, f.i1, f.i2};
    for (int k = 0; k < 3; ++k) {
        if (ZK_Mesh_VF_GetVerts(map, &corners[k], static_cast<uint32_t>(index[k]), 1) != 0) {
            corners[0] = corners[1] = corners[2] = _ZK_VEC3D_F32{0, 0, 0};
            return;
        }
    }
}

// Below this length a bent normal has no usable direction.
constexpr double kMinBentLength = 1e-12;

_ZK_VEC3D_F64 Combine(const _ZK_VEC3D_F64& a, double sa, const _ZK_VEC3D_F64& b, double sb,
                      const _ZK_VEC3D_F64& c, double sc) {
    return {a.x * sa + b.x * sb + c.x * sc, a.y * sa + b.y * sb + c.y * sc,
            a.z * sa + b.z * sb + c.z * sc};
}

} // namespace

void MaterialStruct_HoldMaps(const _MATERIAL_STRUCT& m) {
    for (HZK_BITMAP__* map : {m.DiffuseMap, m.SpecularMap, m.NormalMap})
        if (map != nullptr) ZK_Bitmap_AddHolder(map);
}

void MaterialStruct_DropMaps(const _MATERIAL_STRUCT& m) {
    for (HZK_BITMAP__* map : {m.DiffuseMap, m.SpecularMap, m.NormalMap})
        if (map != nullptr) ZK_Bitmap_Release(map);
}

TMaterial::TMaterial() : matStruct_(DefaultMaterialStruct()) {
    __UpdateSpecs_01();
    __UpdateReflect_01();
}

TMaterial::TMaterial(const TMaterial& other)
    : _I_MATERIAL(other), matStruct_(other.matStruct_), specularTable_(other.specularTable_),
      reflectionTable_(other.reflectionTable_) {
    MaterialStruct_HoldMaps(matStruct_);
}

TMaterial& TMaterial::operator=(const TMaterial& other) {
    // Hold first: other may name the same maps.
    MaterialStruct_HoldMaps(other.matStruct_);
    MaterialStruct_DropMaps(matStruct_);
    matStruct_ = other.matStruct_;
    specularTable_ = other.specularTable_;
    reflectionTable_ = other.reflectionTable_;
    return *this;
}

TMaterial::~TMaterial() {
    MaterialStruct_DropMaps(matStruct_);
}

_MATERIAL_STRUCT TMaterial::DefaultMaterialStruct() {
    _MATERIAL_STRUCT m{};
    m.DiffuseColor = {0.7f, 0.7f, 0.7f, 1.0f};
    m.DiffuseMap = nullptr;
    m.SpecularEnable = 1;
    m.Specular_Level = 0.1f;
    m.Specular_PwrUp = 2.0f;
    m.Specular_PwrDn = 2.0f;
    m.SpecularColor = {1.0f, 1.0f, 1.0f, 1.0f};
    m.SpecularMap = nullptr;
    m.NormalMap = nullptr;
    m.ReflectionEnable = 0;
    m.Reserved1_Vec = {1.0f, 1.0f, 1.0f, 0.0f};
    m.Reserved1_Float = 1.0f;
    m.Reserved1_Int = 2;
    m.Reserved1_Ptr = nullptr;
    m.Reserved1_Int2 = 0;
    m.Reserved2_Vec = {1.0f, 1.0f, 1.0f, 0.0f};
    m.Reserved2_Float = 1.0f;
    m.Reserved2_Int = 2;
    m.Reserved2_Ptr = nullptr;
    return m;
}

_MATERIAL_STRUCT* TMaterial::GetMaterialStruct(_MATERIAL_STRUCT* out) const {
    *out = matStruct_;
    return out;
}

void TMaterial::SetMaterialStruct(const _MATERIAL_STRUCT* in) {
    // Hold first: the new record may name the maps of the old one.
    MaterialStruct_HoldMaps(*in);
    MaterialStruct_DropMaps(matStruct_);
    matStruct_ = *in;
    __UpdateSpecs_01();
    __UpdateReflect_01();
}

void TMaterial::__UpdateSpecs_01() {
    BuildCurve(specularTable_, matStruct_.Specular_Level, matStruct_.Specular_PwrUp,
               matStruct_.Specular_PwrDn);
}

// The reflection curve follows the specular fields.
void TMaterial::__UpdateReflect_01() {
    BuildCurve(reflectionTable_, matStruct_.Specular_Level, matStruct_.Specular_PwrUp,
               matStruct_.Specular_PwrDn);
}

_ZK_VEC4D_F32* TMaterial::GetDiffuse_f32(_ZK_VEC4D_F32*, const _MATERIAL_RENDER_INPUT_F32*) const {
    return nullptr;
}

_ZK_VEC4D_F64* TMaterial::GetDiffuse_f64(_ZK_VEC4D_F64* out,
                                         const _MATERIAL_RENDER_INPUT_F64* in) const {
    _ZK_VEC4D_F32 texel;
    if (!LookUpTexel(matStruct_.DiffuseMap, in->UVW, &texel)) {
        return ZK_Vec4D_F32_to_F64(out, &matStruct_.DiffuseColor);
    }
    // Diffuse textures are stored for display: back to linear light.
    texel.x = std::pow(texel.x, 2.2f);
    texel.y = std::pow(texel.y, 2.2f);
    texel.z = std::pow(texel.z, 2.2f);
    texel.w = std::pow(texel.w, 2.2f);
    const _ZK_VEC4D_F32 diffuse = BlendTexel(texel, matStruct_.DiffuseColor);
    return ZK_Vec4D_F32_to_F64(out, &diffuse);
}

float TMaterial::CalcSpecular_f32(float c, const _MATERIAL_RENDER_INPUT_F32*) const {
    return ReadCurve(specularTable_, c);
}

double TMaterial::CalcSpecular_f64(double c, const _MATERIAL_RENDER_INPUT_F64*) const {
    return ReadCurve(specularTable_, c);
}

float TMaterial::CalcReflection_f32(float c, const _MATERIAL_RENDER_INPUT_F32*) const {
    return ReadCurve(reflectionTable_, c);
}

double TMaterial::CalcReflection_f64(double c, const _MATERIAL_RENDER_INPUT_F64*) const {
    return ReadCurve(reflectionTable_, c);
}

_ZK_VEC3D_F32* TMaterial::GetNormal_f32(_ZK_VEC3D_F32* out,
                                        const _MATERIAL_RENDER_INPUT_F32*) const {
    return out;
}

_ZK_VEC3D_F64* TMaterial::GetNormal_f64(_ZK_VEC3D_F64* out,
                                        const _MATERIAL_RENDER_INPUT_F64* in) const {
    *out = in->Normal;
    _ZK_VEC4D_F32 texel;
    if (!LookUpTexel(matStruct_.NormalMap, in->UVW, &texel) || in->FaceFrame == nullptr) {
        return out;
    }
    // The tangent-space normal the texel encodes.
    const double nx = 2.0 * texel.x - 1.0, ny = 2.0 * texel.y - 1.0, nz = 2.0 * texel.z - 1.0;

    // The face's texture-space edges D; its inverse maps a step in (u, v) to
    // a step along the face's edges, the tangent (+u) and bitangent (+v).
    _ZK_VEC3D_F32 t[3];
    GetFaceTexCorners(in->Mesh, in->Face, t);
    _ZK_MAT2X2_F64 d;
    d.m[0][0] = t[1].x - t[0].x;
    d.m[0][1] = t[1].y - t[0].y;
    d.m[1][0] = t[2].x - t[0].x;
    d.m[1][1] = t[2].y - t[0].y;
    const double det = hx3d::HX3DMatrix2x2Determinant_f64(&d);
    if (!(std::fabs(det) > 0.00001)) return out; // no texture frame (or NaN coordinates)
    _ZK_MAT2X2_F64 inv;
    hx3d::HX3DMatrix2x2Inverse_ByInvDet_f64(&inv, &d, 1.0 / det);

    const _ZK_VEC3D_F64 tangentFace{inv.m[0][0], inv.m[0][1], 0.0};
    const _ZK_VEC3D_F64 bitangentFace{inv.m[1][0], inv.m[1][1], 0.0};
    _ZK_VEC3D_F64 tangent, bitangent, tmp;
    hx3d::HX3DVec3TransformNormal4x4_f64(&tangent, &tangentFace, in->FaceFrame);
    hx3d::HX3DVec3TransformNormal4x4_f64(&bitangent, &bitangentFace, in->FaceFrame);
    hx3d::HX3DVec3Normalize_f64(&tangent, &tangent);
    hx3d::HX3DVec3Normalize_f64(&bitangent, &bitangent);

    // Both made perpendicular to the shading normal.
    const _ZK_VEC3D_F64& n = in->Normal;
    hx3d::HX3DVec3Cross_f64(&tmp, &n, &tangent);
    hx3d::HX3DVec3Cross_f64(&tangent, &tmp, &n);
    hx3d::HX3DVec3Normalize_f64(&tangent, &tangent);
    hx3d::HX3DVec3Cross_f64(&tmp, &bitangent, &n);
    hx3d::HX3DVec3Cross_f64(&bitangent, &n, &tmp);
    hx3d::HX3DVec3Normalize_f64(&bitangent, &bitangent);

    // The bent normal, made unit length again: the tangent and bitangent of
    // a skewed texture layout are not perpendicular, and a texel's vector is
    // not exactly unit, yet the shading takes the result as its unit normal.
    // A texel with no direction (mid grey) leaves the normal as it is.
    _ZK_VEC3D_F64 bent = Combine(tangent, nx, bitangent, ny, n, nz);
    const double length = hx3d::HX3DVec3Length_f64(&bent);
    if (!(length > kMinBentLength)) return out;
    hx3d::HX3DVec3Scale_f64(out, &bent, 1.0 / length);
    return out;
}

int32_t TMaterial::PreRender_f32(_MATERIAL_PRERENDER_STRUCT* out,
                                 const _MATERIAL_RENDER_INPUT_F32*) const {
    return PreRender_f64(out, nullptr);
}

int32_t TMaterial::PreRender_f64(_MATERIAL_PRERENDER_STRUCT* out,
                                 const _MATERIAL_RENDER_INPUT_F64*) const {
    *out = _MATERIAL_PRERENDER_STRUCT{matStruct_.SpecularEnable, 1, 1, 0, 0, 0, 0};
    return 0;
}

int32_t TMaterial::Render_f32(_MATERIAL_RENDER_OUTPUT_F32*,
                              const _MATERIAL_RENDER_INPUT_F32*) const {
    return 0;
}

int32_t TMaterial::Render_f64(_MATERIAL_RENDER_OUTPUT_F64* out,
                              const _MATERIAL_RENDER_INPUT_F64* in) const {
    GetDiffuse_f64(&out->Diffuse, in);
    const _ZK_VEC4D_F64& diffuse = out->Diffuse;
    out->Color.x = (in->AreaLight.x + in->SkyLight.x + in->BounceLight.x) * diffuse.x;
    out->Color.y = (in->AreaLight.y + in->SkyLight.y + in->BounceLight.y) * diffuse.y;
    out->Color.z = (in->AreaLight.z + in->SkyLight.z + in->BounceLight.z) * diffuse.z;
    out->Color.w = 1.0;

    out->Specular = _ZK_VEC4D_F64{0.0, 0.0, 0.0, 1.0};
    if (matStruct_.SpecularEnable != 0) {
        // Specular maps hold weights, not display colours: no power 2.2.
        _ZK_VEC4D_F32 s = matStruct_.SpecularColor, texel;
        if (LookUpTexel(matStruct_.SpecularMap, in->UVW, &texel)) {
            s = BlendTexel(texel, matStruct_.SpecularColor);
        }
        out->Specular.x = in->SpecularLight.x * s.x;
        out->Specular.y = in->SpecularLight.y * s.y;
        out->Specular.z = in->SpecularLight.z * s.z;
        out->Color.x += out->Specular.x;
        out->Color.y += out->Specular.y;
        out->Color.z += out->Specular.z;
    }

    out->Reflection = _ZK_VEC4D_F64{0.0, 0.0, 0.0, 1.0};
    if (matStruct_.ReflectionEnable != 0) {
        out->Reflection = in->ReflectionLight;
        out->Color.x += in->ReflectionLight.x;
        out->Color.y += in->ReflectionLight.y;
        out->Color.z += in->ReflectionLight.z;
    }
    return 0;
}

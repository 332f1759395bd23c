// TObject3D: placement, identity and the class-independent part of the
// property protocol; TGDIGeometry.
#include "scene/object3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/hx3d.h"
#include "foundation/zk_color.h"
#include "foundation/zk_core.h"
#include "foundation/zk_irand.h"

namespace {

// Degrees to radians, in double precision before rounding to single.
constexpr double kDegToRad = 0.017453292519943278;
constexpr double kRadToDeg = 57.295779513082323;
// Added to a length before it divides (the library's guard in double).
constexpr double kLengthGuard = 1e-150;

float Radians(float degrees) {
    return static_cast<float>(static_cast<double>(degrees) * kDegToRad);
}

// A bright random colour: three uniform channels scaled to length 2 and
// clamped to 1, so the largest channel is always exactly 1; alpha 0.
uint32_t RandomWireColor() {
    _ZK_VEC3D_F32 c;
    c.x = ZK_Random_f32(0, 1);
    c.y = ZK_Random_f32(0, 1);
    c.z = ZK_Random_f32(0, 1);
    HX3DVec3SetLength_f32(&c, &c, 2);
    _ZK_VEC4D_F32 rgba;
    rgba.x = ZK_Min_f32(c.x, 1);
    rgba.y = ZK_Min_f32(c.y, 1);
    rgba.z = ZK_Min_f32(c.z, 1);
    rgba.w = 0;
    return ZK_Clr_RGBA_F32_to_ULONG(&rgba);
}

} // namespace

// ---- TGDIGeometry ----

TGDIGeometry::TGDIGeometry()
    : numVerts_(0), numPolys_(0), verts_(nullptr), polys_(nullptr), twoSided_(0) {}

TGDIGeometry::TGDIGeometry(uint32_t numVerts, uint32_t numPolys, _ZK_VEC3D_F32* verts,
                           _GDI_GEOM_POLY* polys, uint32_t twoSided)
    : numVerts_(verts != nullptr ? numVerts : 0), numPolys_(polys != nullptr ? numPolys : 0),
      verts_(verts), polys_(polys), twoSided_(twoSided) {
    // Keep only the polygons whose indices all name a vertex, in their order,
    // so that GetPolyVertsPos never reads outside the vertex array.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < numPolys_; ++i) {
        const _GDI_GEOM_POLY& poly = polys_[i];
        const bool inside = poly.NumVerts == 0 ||
                            (poly.Indices != nullptr &&
                             std::all_of(poly.Indices, poly.Indices + poly.NumVerts,
                                         [this](uint32_t index) { return index < numVerts_; }));
        if (inside) {
            polys_[kept++] = poly;
        } else {
            ZK_MFree(poly.Indices);
        }
    }
    numPolys_ = kept;
}

TGDIGeometry::~TGDIGeometry() {
    if (polys_ != nullptr) {
        for (uint32_t i = 0; i < numPolys_; ++i) ZK_MFree(polys_[i].Indices);
    }
    ZK_MFree(polys_);
    ZK_MFree(verts_);
}

const _GDI_GEOM_POLY* TGDIGeometry::GetPoly(uint32_t i) const {
    return i < numPolys_ ? &polys_[i] : nullptr;
}

uint32_t TGDIGeometry::GetPolyNumVerts(uint32_t i) const {
    return i < numPolys_ ? polys_[i].NumVerts : 0;
}

_ZK_VEC3D_F32* TGDIGeometry::GetPolyVertsPos(_ZK_VEC3D_F32* out, uint32_t i) const {
    if (i >= numPolys_ || out == nullptr) return nullptr;
    const _GDI_GEOM_POLY& poly = polys_[i];
    for (uint32_t k = 0; k < poly.NumVerts; ++k) out[k] = verts_[poly.Indices[k]];
    return out;
}

// ---- TObject3D ----

TObject3D::TObject3D()
    : Pos{0, 0, 0}, Rot{0, 0, 0}, Scl{1, 1, 1}, Transform{}, WireColorL(RandomWireColor()),
      MeshID(0) {
    ZK_iRand_Initialize();
    __UpdateTransform();
    __UpdateCurrentMeshID();
}

TObject3D::~TObject3D() = default;

std::u16string TObject3D::_GetClassName() const {
    return u"TObject3D";
}

unsigned int TObject3D::Property_GetIndexByName(const char16_t* name) const {
    if (name == nullptr) return PROP_INDEX_NONE;
    const std::u16string wanted(name);
    const unsigned int n = Property_GetNumProperties();
    for (unsigned int i = 0; i < n; ++i) {
        if (Property_GetName(i) == wanted) return i;
    }
    return PROP_INDEX_NONE;
}

_ZK_VEC3D_F32* TObject3D::GetPos(_ZK_VEC3D_F32* out) const {
    *out = Pos;
    return out;
}

_ZK_VEC3D_F32* TObject3D::GetRot(_ZK_VEC3D_F32* out) const {
    *out = Rot;
    return out;
}

_ZK_VEC3D_F32* TObject3D::GetScl(_ZK_VEC3D_F32* out) const {
    *out = Scl;
    return out;
}

void TObject3D::SetPos(const _ZK_VEC3D_F32* pos) {
    Pos = *pos;
    __UpdateTransform();
}

void TObject3D::SetRot(const _ZK_VEC3D_F32* rotDegrees) {
    Rot = *rotDegrees;
    __UpdateTransform();
}

void TObject3D::SetScl(const _ZK_VEC3D_F32* scale) {
    Scl = *scale;
    __UpdateTransform();
}

_ZK_MAT4X4_F32* TObject3D::GetTransform(_ZK_MAT4X4_F32* out) const {
    *out = Transform;
    return out;
}

// Row i of the upper 3x3 block is the object's axis i scaled by Scl[i] and
// turned by R = Rx * Ry * Rz, whose elements give the angles back:
// R02 = -sin y, R12 = sin x cos y, R22 = cos x cos y, R01 = sin z cos y,
// R00 = cos y cos z. At cos y = 0 only x + z or x - z is defined; z is then 0.
unsigned int TObject3D::SetTransform(const _ZK_MAT4X4_F32* m) {
    if (m == nullptr || m->m[3][3] == 0) return 0;
    double a[4][3];
    const double w = m->m[3][3];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            a[r][c] = m->m[r][c] / w;
            if (!std::isfinite(a[r][c])) return 0;
        }
    }
    double scale[3];
    for (int r = 0; r < 3; ++r) {
        scale[r] = std::sqrt(a[r][0] * a[r][0] + a[r][1] * a[r][1] + a[r][2] * a[r][2]);
        const double inv = 1 / (scale[r] + kLengthGuard);
        for (int c = 0; c < 3; ++c) a[r][c] *= inv;
    }
    // A mirroring matrix: the x axis takes the negative scale.
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (det < 0) {
        scale[0] = -scale[0];
        for (int c = 0; c < 3; ++c) a[0][c] = -a[0][c];
    }
    const double sinY = ZK_LimitToRange_f64(-a[0][2], -1, 1);
    const double ry = std::asin(sinY);
    double rx, rz;
    if (std::sqrt(a[1][2] * a[1][2] + a[2][2] * a[2][2]) > 1e-6) {
        rx = std::atan2(a[1][2], a[2][2]);
        rz = std::atan2(a[0][1], a[0][0]);
    } else {
        // Gimbal lock: with z = 0, R10 = sin x sin y and R11 = cos x.
        rx = std::atan2(a[1][0] * sinY, a[1][1]);
        rz = 0;
    }
    Pos = {static_cast<float>(a[3][0]), static_cast<float>(a[3][1]), static_cast<float>(a[3][2])};
    Scl = {static_cast<float>(scale[0]), static_cast<float>(scale[1]),
           static_cast<float>(scale[2])};
    Rot = {static_cast<float>(rx * kRadToDeg), static_cast<float>(ry * kRadToDeg),
           static_cast<float>(rz * kRadToDeg)};
    __UpdateTransform();
    return 1;
}

void TObject3D::SetName(const char16_t* name) {
    if (name == nullptr) {
        Name.clear();
    } else {
        Name.assign(name);
    }
}

unsigned int TObject3D::SetWireColorL(unsigned int color) {
    WireColorL = color;
    return color;
}

void TObject3D::__UpdateTransform() {
    HX3DMatrix4x4SclRotPos3D_f32(&Transform, Scl.x, Scl.y, Scl.z, Radians(Rot.x), Radians(Rot.y),
                                 Radians(Rot.z), Pos.x, Pos.y, Pos.z);
}

void TObject3D::__UpdateCurrentMeshID() {
    const uint64_t low = ZK_iRand32_0i_u32();
    const uint64_t high = ZK_iRand32_0i_u32();
    MeshID = low | (high << 32);
}

TGDIGeometry* TObject3D::__CreateGDIGeometry(uint32_t numVerts, uint32_t numPolys,
                                             _ZK_VEC3D_F32* verts, _GDI_GEOM_POLY* polys,
                                             uint32_t twoSided) {
    return new TGDIGeometry(numVerts, numPolys, verts, polys, twoSided);
}

const _ZK_MAT4X4_F32& TObject3D::RenderMatrix(const _ZK_MAT4X4_F32* tm) const {
    return tm != nullptr ? *tm : Transform;
}

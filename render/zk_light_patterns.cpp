// The light kinds and their sample patterns: sky light (relaxed directions
// over the sphere, rotated copies), planar area light (jittered strata), sun
// light (directions in a cone) and circular area light (a flattened cone).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "foundation/hx3d_inline.hpp"
#include "foundation/zk_core.h"
#include "foundation/zk_irand.h"
#include "render/zk_light.h"
#include "render/zk_light_internal.h"

using zk_light::HandleOf;

namespace {

constexpr double kPi = std::numbers::pi;
// Half-angle of the cone the circular light is flattened from.
constexpr double kDiskCone = 0.00001;

double RandomSigned() {
    return ZK_iRand16_0i_a2b_f64(-1.0, 1.0);
}

_ZK_VEC3D_F64 PointAt(const double* points, uint32_t i) {
    const double* p = points + size_t{i} * ZK_LIGHT_POINT_DOUBLES;
    return {p[0], p[1], p[2]};
}

void SetPointAt(double* points, uint32_t i, const _ZK_VEC3D_F64& v) {
    double* p = points + size_t{i} * ZK_LIGHT_POINT_DOUBLES;
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

void SetAllToPole(double* points, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) SetPointAt(points, i, {0.0, 0.0, 1.0});
}

// A new record of the given type for a creator; the handle on success.
int32_t NewLight(ZK_LIGHT_RECORD** r, uint32_t type, uint32_t numPatterns, uint32_t numPoints) {
    ZK_iRand_Initialize();
    const int32_t rc = ZK_Light__CreateCoustomLightRes(r, numPatterns, numPoints);
    if (rc == ZK_LIGHT_OK) (*r)->Type = type;
    return rc;
}

// Releases a half-built light and passes its failure on.
int32_t Discard(ZK_LIGHT_RECORD* r, int32_t rc) {
    ZK_Light_Release(HandleOf(r));
    return rc;
}

// The cap of pass j of a sun light: from the whole sphere (j = 0) to the cone
// (j = passes). With no passes to spread over, the single pass uses the cone.
double SunCap(uint32_t j, uint32_t passes, double coneCos) {
    if (passes == 0) return coneCos;
    return hx3d::HX3D_Lerp_f64(-1.0, coneCos, static_cast<double>(j) / passes);
}

} // namespace

void ZK_Light__CopyRandomRot(void* dst, const void* src, uint32_t n, uint32_t stride) {
    _ZK_VEC3D_F64 axis{};
    axis.x = RandomSigned();
    axis.y = RandomSigned();
    axis.z = RandomSigned();
    hx3d::HX3DVec3Normalize_f64(&axis, &axis);
    const double angle = kPi * RandomSigned();
    _ZK_MAT4X4_F64 rot;
    hx3d::HX3DMatrix4x4RotationAxis_f64(&rot, &axis, angle);
    for (uint32_t i = 0; i < n; ++i) {
        _ZK_VEC3D_F64 v;
        std::memcpy(&v, static_cast<const char*>(src) + size_t{i} * stride, sizeof(v));
        hx3d::HX3DVec3TransformNormal4x4_f64(&v, &v, &rot);
        std::memcpy(static_cast<char*>(dst) + size_t{i} * stride, &v, sizeof(v));
    }
}

extern "C" {

int32_t ZK_Light_CreateSkyLight(HZK_LIGHT* out, uint32_t numPatterns, uint32_t numPoints,
                                uint32_t passes) {
    if (!out) return ZK_LIGHT_E_HANDLE;
    *out = nullptr;
    ZK_LIGHT_RECORD* r = nullptr;
    int32_t rc = NewLight(&r, ZK_LIGHT_TYPE_DIRECTIONS, numPatterns, numPoints);
    if (rc != ZK_LIGHT_OK) return rc;

    // Pattern 0: all points at the pole, spread by the relaxation (its first
    // pass separates the coincident points).
    const uint32_t n = r->NumPoints;
    double* first = zk_light::PatternPoints(*r, 0);
    SetAllToPole(first, n);
    zk_light::TSphereRelaxer relaxer;
    rc = relaxer.Load(first, n);
    if (rc != ZK_LIGHT_OK) return Discard(r, rc);
    for (uint32_t pass = 0; pass < passes; ++pass) relaxer.Pass(-1.0);
    relaxer.Store(first);

    // The other patterns: randomly rotated copies of pattern 0.
    for (uint32_t p = 1; p < r->NumPatterns; ++p) {
        ZK_Light__CopyRandomRot(zk_light::PatternPoints(*r, p), first, n, ZK_LIGHT_POINT_STRIDE);
    }
    *out = HandleOf(r);
    return ZK_LIGHT_OK;
}

int32_t ZK_Light_CheckAreaPlanarLightSize(uint32_t numPatterns, uint32_t nx, uint32_t ny) {
    const uint64_t patterns = numPatterns == 0 ? 1 : numPatterns;
    // nx * ny in 64 bits: a count beyond 32 bits is over any budget.
    const uint64_t perPattern = uint64_t{nx == 0 ? 1 : nx} * (ny == 0 ? 1 : ny);
    if (perPattern > UINT32_MAX) return ZK_LIGHT_E_TOO_LARGE;
    return ZK_Light__PointBytesFit(patterns, perPattern) ? ZK_LIGHT_OK : ZK_LIGHT_E_TOO_LARGE;
}

int32_t ZK_Light_CreateAreaPlanarLight(HZK_LIGHT* out, uint32_t numPatterns, double width,
                                       double height, uint32_t nx, uint32_t ny,
                                       const _ZK_MAT4X4_F64* transform) {
    if (!out) return ZK_LIGHT_E_HANDLE;
    *out = nullptr;
    if (!transform) return ZK_LIGHT_E_HANDLE;
    int32_t rc = ZK_Light_CheckAreaPlanarLightSize(numPatterns, nx, ny);
    if (rc != ZK_LIGHT_OK) return rc;
    if (nx == 0) nx = 1;
    if (ny == 0) ny = 1;
    ZK_LIGHT_RECORD* r = nullptr;
    rc = NewLight(&r, ZK_LIGHT_TYPE_POSITIONS, numPatterns, nx * ny);
    if (rc != ZK_LIGHT_OK) return rc;

    // One point per cell of the nx x ny grid, row by row: the cell centre
    // with a single pattern, a jittered position (u first, then v) otherwise.
    const bool single = r->NumPatterns == 1;
    for (uint32_t p = 0; p < r->NumPatterns; ++p) {
        double* points = zk_light::PatternPoints(*r, p);
        for (uint32_t j = 0; j < ny; ++j) {
            for (uint32_t k = 0; k < nx; ++k) {
                const double u = single ? 0.5 : ZK_iRand16_0i_a2b_f64(0.0, 1.0);
                const double v = single ? 0.5 : ZK_iRand16_0i_a2b_f64(0.0, 1.0);
                const _ZK_VEC3D_F64 local{((u + k) / nx - 0.5) * width,
                                          ((v + j) / ny - 0.5) * height, 0.0};
                _ZK_VEC3D_F64 world;
                hx3d::HX3DVec3TransformCoord4x4_f64(&world, &local, transform);
                SetPointAt(points, j * nx + k, world);
            }
        }
    }
    *out = HandleOf(r);
    return ZK_LIGHT_OK;
}

int32_t ZK_Light_CreateSunLight(HZK_LIGHT* out, uint32_t numPatterns, uint32_t numPoints,
                                double angle, const _ZK_VEC3D_F64* direction, uint32_t passes) {
    if (!out) return ZK_LIGHT_E_HANDLE;
    *out = nullptr;
    if (!direction) return ZK_LIGHT_E_HANDLE;
    ZK_LIGHT_RECORD* r = nullptr;
    int32_t rc = NewLight(&r, ZK_LIGHT_TYPE_DIRECTIONS, numPatterns, numPoints);
    if (rc != ZK_LIGHT_OK) return rc;

    // Every pattern is relaxed on its own, the cap shrinking pass by pass.
    const uint32_t n = r->NumPoints;
    const double coneCos = std::cos(angle);
    zk_light::TSphereRelaxer relaxer;
    for (uint32_t p = 0; p < r->NumPatterns; ++p) {
        double* points = zk_light::PatternPoints(*r, p);
        SetAllToPole(points, n);
        rc = relaxer.Load(points, n);
        if (rc != ZK_LIGHT_OK) return Discard(r, rc);
        for (uint32_t j = 0; j <= passes; ++j) relaxer.Pass(SunCap(j, passes, coneCos));
        relaxer.Store(points);
    }

    // Turn the cone's axis from +z to the direction: rows r0, r1, r2 of the
    // frame, points as row vectors. A direction straight down is a half turn
    // about x; straight up (or zero) needs no turn.
    const _ZK_VEC3D_F64 d = *direction;
    _ZK_MAT3X3_F64 frame{};
    if (d.x != 0.0 || d.y != 0.0) {
        _ZK_VEC3D_F64 r0{d.y, -d.x, 0.0}, r1, r2;
        hx3d::HX3DVec3Normalize_f64(&r0, &r0);
        hx3d::HX3DVec3Normalize_f64(&r2, &d);
        hx3d::HX3DVec3Cross_f64(&r1, &r2, &r0);
        hx3d::HX3DVec3Normalize_f64(&r1, &r1);
        frame = {{{r0.x, r0.y, r0.z}, {r1.x, r1.y, r1.z}, {r2.x, r2.y, r2.z}}};
    } else if (d.z < 0.0) {
        frame = {{{1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}, {0.0, 0.0, -1.0}}};
    } else {
        *out = HandleOf(r);
        return ZK_LIGHT_OK;
    }
    for (uint32_t p = 0; p < r->NumPatterns; ++p) {
        double* points = zk_light::PatternPoints(*r, p);
        for (uint32_t i = 0; i < n; ++i) {
            _ZK_VEC3D_F64 v = PointAt(points, i);
            hx3d::HX3DVec3Transform3x3_f64(&v, &v, &frame);
            SetPointAt(points, i, v);
        }
    }
    *out = HandleOf(r);
    return ZK_LIGHT_OK;
}

int32_t ZK_Light_CreateAreaCircularLight(HZK_LIGHT* out, uint32_t numPatterns, uint32_t numPoints,
                                         double radius, const _ZK_MAT4X4_F64* transform,
                                         uint32_t passes) {
    if (!out) return ZK_LIGHT_E_HANDLE;
    *out = nullptr;
    if (!transform) return ZK_LIGHT_E_HANDLE;
    // A sun light in a tiny cone around +z, flattened onto the disk.
    const _ZK_VEC3D_F64 up{0.0, 0.0, 1.0};
    HZK_LIGHT h = nullptr;
    const int32_t rc = ZK_Light_CreateSunLight(&h, numPatterns, numPoints, kDiskCone, &up, passes);
    if (rc != ZK_LIGHT_OK) return rc;
    ZK_LIGHT_RECORD* r = zk_light::RecordOf(h);
    const double s = radius / std::sin(kDiskCone);
    for (uint32_t p = 0; p < r->NumPatterns; ++p) {
        double* points = zk_light::PatternPoints(*r, p);
        for (uint32_t i = 0; i < r->NumPoints; ++i) {
            const _ZK_VEC3D_F64 v = PointAt(points, i);
            const _ZK_VEC3D_F64 local{v.x * s, v.y * s, 0.0};
            _ZK_VEC3D_F64 world;
            hx3d::HX3DVec3TransformCoord4x4_f64(&world, &local, transform);
            SetPointAt(points, i, world);
        }
    }
    *out = h;
    return ZK_LIGHT_OK;
}

} // extern "C"

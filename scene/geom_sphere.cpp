// TGeomSphere.
#include "scene/geom_sphere.h"

#include <numbers>

#include "foundation/hx3d_inline.hpp"
#include "scene/geom_build_internal.h"
#include "scene/zk_tri_write.h"

using namespace torvane::scene;

namespace {

// The layout of a sphere of n segments.
struct TSphereLayout {
    uint32_t N;     // vertices per ring
    uint32_t Rings; // latitude rings m = N / 2 - 1
    uint64_t NumVerts() const { return uint64_t{Rings} * N + 2; }
    uint32_t South() const { return Rings * N + 1; }
    // First vertex of the last ring.
    uint32_t LastRing() const { return 1 + (Rings - 1) * N; }
};

TSphereLayout Layout(uint32_t segments) {
    return {segments, segments / 2 - 1};
}

// Unit positions: north pole, rings from north to south (ring k at polar
// angle (k + 1) * a, its points at azimuths j * a from +x), south pole. Each
// ring's first point is the previous one turned by a along the meridian, the
// others are turned about z.
void UnitPositions(const TSphereLayout& s, _ZK_VEC3D_F32* out) {
    _ZK_MAT2X2_F32 rot;
    hx3d::HX3DMatrix2x2Rotation_f32(&rot, 2 * std::numbers::pi_v<float> / static_cast<float>(s.N));
    out[0] = {0, 0, 1};
    _ZK_VEC2D_F32 meridian{1, 0}; // (cos, sin) of the polar angle
    for (uint32_t k = 0; k < s.Rings; ++k) {
        hx3d::HX3DVec2Transform2x2_f32(&meridian, &meridian, &rot);
        _ZK_VEC2D_F32 p{meridian.y, 0};
        _ZK_VEC3D_F32* ring = out + 1 + k * s.N;
        for (uint32_t j = 0; j < s.N; ++j) {
            ring[j] = {p.x, p.y, meridian.x};
            hx3d::HX3DVec2Transform2x2_f32(&p, &p, &rot);
        }
    }
    out[s.South()] = {0, 0, -1};
}

} // namespace

TGeomSphere::TGeomSphere(float radius, unsigned int segments)
    : Radius(NotNegative(FiniteOr(radius, 0.0f))), Segments(AtLeast(segments, 4)) {}

TGDIGeometry* TGeomSphere::CreateDrawGeometry() const {
    const TSphereLayout s = Layout(Segments);
    const uint64_t numPolys = uint64_t{Segments / 2} * s.N;
    if (!GeomCountsFit({s.NumVerts(), numPolys})) return nullptr;
    TGDIGeometryBuilder builder(static_cast<uint32_t>(s.NumVerts()),
                                static_cast<uint32_t>(numPolys));
    if (!builder.Ok()) return nullptr;
    _ZK_VEC3D_F32* v = builder.Verts();
    UnitPositions(s, v);
    for (uint32_t i = 0; i < s.NumVerts(); ++i) hx3d::HX3DVec3Scale_f32(&v[i], &v[i], Radius);

    const uint32_t N = s.N;
    uint32_t poly = 0;
    for (uint32_t i = 0; i < N; ++i) builder.SetPoly(poly++, {(i + 1) % N + 1, 0, i + 1});
    for (uint32_t k = 0; k + 1 < s.Rings; ++k) {
        const uint32_t r = 1 + k * N;
        for (uint32_t j = 0; j < N; ++j) {
            const uint32_t jn = (j + 1) % N;
            builder.SetPoly(poly++, {r + N + j, r + N + jn, r + jn, r + j});
        }
    }
    const uint32_t t = s.LastRing(), south = s.South();
    for (uint32_t j = 0; j < N; ++j) builder.SetPoly(poly++, {t + j, south, t + (j + 1) % N});
    return builder.Finish(0);
}

HZK_MESH__* TGeomSphere::CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const {
    const TSphereLayout s = Layout(Segments);
    const uint32_t N = s.N, m = s.Rings;
    const uint64_t numFaces = 2 * uint64_t{N} * m;
    const uint64_t numMap = (uint64_t{N} + 1) * m + 2 * uint64_t{N};
    if (!GeomCountsFit({s.NumVerts(), numFaces, numMap})) return nullptr;
    const _ZK_MAT4X4_F32& M = RenderMatrix(tm);
    return NullOnBadAlloc([&]() -> HZK_MESH__* {
        const auto numVerts = static_cast<uint32_t>(s.NumVerts());
        TMeshParts parts;
        parts.Resize(static_cast<uint32_t>(numFaces), numVerts, static_cast<uint32_t>(numMap),
                     numVerts);

        // The normal is the unit position turned by M; the position is that
        // direction times the radius, moved by M's translation.
        UnitPositions(s, parts.Norm.Verts.data());
        const _ZK_VEC3D_F32 move{M.m[3][0], M.m[3][1], M.m[3][2]};
        for (uint32_t i = 0; i < numVerts; ++i) {
            _ZK_VEC3D_F32& n = parts.Norm.Verts[i];
            hx3d::HX3DVec3TransformNormal4x4_f32(&n, &n, &M);
            _ZK_VEC3D_F32& p = parts.Pos.Verts[i];
            hx3d::HX3DVec3Scale_f32(&p, &n, Radius);
            hx3d::HX3DVec3Add_f32(&p, &p, &move);
            hx3d::HX3DVec3Normalize_f32(&n, &n);
        }

        // Positions: north cap, bands, south cap.
        _ZK_LFACE* f = parts.Pos.Faces.data();
        for (uint32_t i = 0; i < N; ++i) My_ZK_LFace_Set_Ex(f++, i + 1, (i + 1) % N + 1, 0, 0);
        f = ZK_Tri_Write_Plane(f, 1, static_cast<int32_t>(N), N, m - 1, 1, 0, 0);
        const uint32_t t = s.LastRing(), south = s.South();
        for (uint32_t j = 0; j < N; ++j) My_ZK_LFace_Set_Ex(f++, south, t + (j + 1) % N, t + j, 0);
        parts.Norm.Faces = parts.Pos.Faces;

        // Texture: N north-pole copies, m rings of N + 1 (the seam twice), N
        // south-pole copies.
        const float n = static_cast<float>(N);
        _ZK_VEC3D_F32* uv = parts.Map.Verts.data();
        for (uint32_t j = 0; j < N; ++j) *uv++ = {static_cast<float>(j) / n, 0, 0};
        for (uint32_t k = 0; k < m; ++k) {
            const float v = static_cast<float>(2 * (k + 1)) / n;
            for (uint32_t j = 0; j <= N; ++j) *uv++ = {static_cast<float>(j) / n, v, 0};
        }
        for (uint32_t j = 0; j < N; ++j) *uv++ = {static_cast<float>(j) / n, 1, 0};

        _ZK_LFACE* g = parts.Map.Faces.data();
        for (uint32_t i = 0; i < N; ++i) My_ZK_LFace_Set_Ex(g++, N + i, N + i + 1, i, 0);
        g = ZK_Tri_Write_Plane(g, N, static_cast<int32_t>(N + 1), N, m - 1, 0, 0, 0);
        const uint32_t last = N + (m - 1) * (N + 1), pole = N + m * (N + 1);
        for (uint32_t j = 0; j < N; ++j)
            My_ZK_LFace_Set_Ex(g++, pole + j, last + j + 1, last + j, 0);
        return CreateMeshFromParts(parts);
    });
}

float TGeomSphere::SetRadius(float radius) {
    return SetShapeParam(Radius, NotNegative(FiniteOr(radius, Radius)));
}

unsigned int TGeomSphere::SetSegments(unsigned int segments) {
    return SetShapeParam(Segments, AtLeast(segments, 4));
}

std::span<const TPropertyDesc<TGeomSphere>> TGeomSphere::PropertyTable() {
    using T = TGeomSphere;
    static constexpr TPropertyDesc<T> kTable[] = {
        MakeProperty<T, PROP_TYPE_FLOAT, &T::GetRadius, &T::SetRadius>(u"Radius"),
        MakeProperty<T, PROP_TYPE_UINT, &T::GetSegments, &T::SetSegments>(u"Segments"),
    };
    return kTable;
}

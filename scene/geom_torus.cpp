// TGeomTorus.
#include "scene/geom_torus.h"

#include <numbers>

#include "foundation/hx3d_inline.hpp"
#include "scene/geom_build_internal.h"
#include "scene/zk_tri_write.h"

using namespace torvane::scene;

namespace {

// Fills the S * D vertices (and, when normals is not null, their tube
// directions): the first tube circle lies in the xz plane around (r1, 0, 0),
// each later circle is the one before turned about z by 2 pi / S.
void TorusVertices(uint32_t S, uint32_t D, float r1, float r2, _ZK_VEC3D_F32* verts,
                   _ZK_VEC3D_F32* normals) {
    // Two rings of D points: tube carries the radius r2 and places the vertices, while dir is made
    // without r2, so the normals do not shrink with the tube and still have a direction when
    // Radius2 is 0.
    const std::vector<_ZK_VEC2D_F32> tube = RingPoints(D, r2);
    const std::vector<_ZK_VEC2D_F32> dir = RingPoints(D);
    for (uint32_t k = 0; k < D; ++k) {
        verts[k] = {r1 + tube[k].x, 0, tube[k].y};
        if (normals != nullptr) normals[k] = {dir[k].x, 0, dir[k].y};
    }
    _ZK_MAT2X2_F32 rot;
    hx3d::HX3DMatrix2x2Rotation_f32(&rot, 2 * std::numbers::pi_v<float> / static_cast<float>(S));
    auto turn = [&rot](_ZK_VEC3D_F32& out, const _ZK_VEC3D_F32& in) {
        _ZK_VEC2D_F32 xy{in.x, in.y};
        hx3d::HX3DVec2Transform2x2_f32(&xy, &xy, &rot);
        out = {xy.x, xy.y, in.z};
    };
    // Each vertex is made from the one D places earlier, so the first circle must be complete and
    // i must rise. With S = 3 and D = 4, vertices 4 to 7 come from 0 to 3, then 8 to 11 from 4 to
    // 7. Rounding adds up from circle to circle, but no closing circle is stored: the faces lead
    // back to circle 0.
    for (size_t i = D, n = size_t{S} * D; i < n; ++i) {
        turn(verts[i], verts[i - D]);
        if (normals != nullptr) turn(normals[i], normals[i - D]);
    }
}

} // namespace

// FiniteOr runs first, so NaN or infinity becomes 0 before the sign is looked at.
TGeomTorus::TGeomTorus(float radius1, float radius2, unsigned int segments, unsigned int sides)
    : Radius1(NotNegative(FiniteOr(radius1, 0.0f))), Radius2(NotNegative(FiniteOr(radius2, 0.0f))),
      Segments(AtLeast(segments, 3)), Sides(AtLeast(sides, 3)) {}

TGDIGeometry* TGeomTorus::CreateDrawGeometry() const {
    // The product is taken in 64 bits and checked before it is narrowed to n: 65536 * 65536 would
    // be 0 in 32 bits.
    const uint64_t count = uint64_t{Segments} * Sides;
    if (!GeomCountsFit({count})) return nullptr;
    return NullOnBadAlloc([&]() -> TGDIGeometry* {
        const uint32_t S = Segments, D = Sides;
        const auto n = static_cast<uint32_t>(count);
        TGDIGeometryBuilder builder(n, n);
        if (!builder.Ok()) return nullptr;
        TorusVertices(S, D, Radius1, Radius2, builder.Verts(), nullptr);
        for (uint32_t i = 0; i < S; ++i) {
            // a and b are the first vertices of circle i and the next one; the modulo joins the
            // last circle to the first, as kn does around the tube. With S = 3, D = 4, i = 2 and k
            // = 3, a is 8, b is 0 and kn is 0, so polygon 11 is {11, 3, 0, 8}.
            const uint32_t a = i * D, b = ((i + 1) % S) * D;
            for (uint32_t k = 0; k < D; ++k) {
                const uint32_t kn = (k + 1) % D;
                builder.SetPoly(a + k, {a + k, b + k, b + kn, a + kn});
            }
        }
        return builder.Finish(0);
    });
}

HZK_MESH__* TGeomTorus::CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const {
    const uint64_t count = uint64_t{Segments} * Sides;
    // Texture vertices need one more row and column than positions, because a seam point has
    // coordinate 0 on one side and 1 on the other. S = 3 and D = 4 give 12 positions but 20
    // texture vertices.
    const uint64_t numMap = (uint64_t{Segments} + 1) * (uint64_t{Sides} + 1);
    if (!GeomCountsFit({2 * count, numMap})) return nullptr;
    const _ZK_MAT4X4_F32& M = RenderMatrix(tm);
    return NullOnBadAlloc([&]() -> HZK_MESH__* {
        const uint32_t S = Segments, D = Sides;
        const auto n = static_cast<uint32_t>(count);
        TMeshParts parts;
        parts.Resize(2 * n, n, static_cast<uint32_t>(numMap), n);
        TorusVertices(S, D, Radius1, Radius2, parts.Pos.Verts.data(), parts.Norm.Verts.data());
        const int32_t stride = static_cast<int32_t>(D);
        ZK_Tri_Write_Plane(parts.Pos.Faces.data(), 0, stride, D, S, 1, 1, 0);
        // Every position has one normal at the same index, so both can use the same face list.
        parts.Norm.Faces = parts.Pos.Faces;

        // (k / D, i / S), both by repeated addition; the seams twice.
        const float du = 1.0f / static_cast<float>(D), dv = 1.0f / static_cast<float>(S);
        _ZK_VEC3D_F32* uv = parts.Map.Verts.data();
        float v = 0;
        for (uint32_t i = 0; i <= S; ++i, v += dv) {
            float u = 0;
            for (uint32_t k = 0; k <= D; ++k, u += du) *uv++ = {u, v, 0};
        }
        // Same D by S grid as the position faces, so that triangle t has matching corners in both
        // lists; the stride is D + 1 and nothing wraps, since the seam points are stored twice.
        ZK_Tri_Write_Plane(parts.Map.Faces.data(), 0, stride + 1, D, S, 0, 0, 0);

        TransformPoints(parts.Pos.Verts, M);
        TransformNormals(parts.Norm.Verts, M);
        return CreateMeshFromParts(parts);
    });
}

float TGeomTorus::SetRadius1(float radius) {
    // The current radius is the fallback, so NaN leaves it alone while -1 becomes 0. MeshID is
    // renewed in either case.
    return SetShapeParam(Radius1, NotNegative(FiniteOr(radius, Radius1)));
}

float TGeomTorus::SetRadius2(float radius) {
    return SetShapeParam(Radius2, NotNegative(FiniteOr(radius, Radius2)));
}

unsigned int TGeomTorus::SetSegments(unsigned int segments) {
    return SetShapeParam(Segments, AtLeast(segments, 3));
}

unsigned int TGeomTorus::SetSides(unsigned int sides) {
    return SetShapeParam(Sides, AtLeast(sides, 3));
}

std::span<const TPropertyDesc<TGeomTorus>> TGeomTorus::PropertyTable() {
    using T = TGeomTorus;
    // A row's place is its property index, so inserting or reordering rows changes the index
    // callers use. Static storage keeps the returned span valid.
    static constexpr TPropertyDesc<T> kTable[] = {
        MakeProperty<T, PROP_TYPE_FLOAT, &T::GetRadius1, &T::SetRadius1>(u"Radius1"),
        MakeProperty<T, PROP_TYPE_FLOAT, &T::GetRadius2, &T::SetRadius2>(u"Radius2"),
        MakeProperty<T, PROP_TYPE_UINT, &T::GetSegments, &T::SetSegments>(u"Segments"),
        MakeProperty<T, PROP_TYPE_UINT, &T::GetSides, &T::SetSides>(u"Sides"),
    };
    return kTable;
}

// TGeomCircle.
#include "scene/geom_circle.h"

#include "scene/geom_build_internal.h"
#include "scene/zk_tri_write.h"

using namespace torvane::scene;

TGeomCircle::TGeomCircle(float radius, unsigned int sides)
    : Radius(NotNegative(FiniteOr(radius, 0.0f))), Sides(AtLeast(sides, 3)) {}

TGDIGeometry* TGeomCircle::CreateDrawGeometry() const {
    const uint64_t n = Sides;
    if (!GeomCountsFit({n})) return nullptr;
    return NullOnBadAlloc([&]() -> TGDIGeometry* {
        // The outline turns the point (Radius, 0) itself.
        const std::vector<_ZK_VEC2D_F32> ring = RingPoints(Sides, Radius);
        TGDIGeometryBuilder builder(Sides, 1);
        uint32_t* poly = builder.AllocPoly(0, Sides);
        // AllocPoly also returns null when the builder's constructor ran out of memory, so this
        // one test covers the vertex array written below.
        if (poly == nullptr) return nullptr;
        _ZK_VEC3D_F32* v = builder.Verts();
        for (uint32_t i = 0; i < Sides; ++i) {
            v[i] = {ring[i].x, ring[i].y, 0};
            poly[i] = i;
        }
        return builder.Finish(1);
    });
}

HZK_MESH__* TGeomCircle::CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const {
    const uint64_t n = Sides;
    if (!GeomCountsFit({n})) return nullptr;
    const _ZK_MAT4X4_F32& M = RenderMatrix(tm);
    return NullOnBadAlloc([&]() -> HZK_MESH__* {
        const std::vector<_ZK_VEC2D_F32> ring = RingPoints(Sides);
        TMeshParts parts;
        // Sides is at least 3, so Sides - 2 cannot wrap; a hexagon gives 4 triangles.
        parts.Resize(Sides - 2, Sides, Sides, 1);
        // Positions come from the texture coordinates, so both agree exactly.
        const float r = Radius, d = 2 * Radius;
        for (uint32_t i = 0; i < Sides; ++i) {
            // v runs against y. With Radius 2 the ring point (0, 1) gives u = 0.5 and v = 0, and
            // from these the position 4 * 0.5 - 2 = 0 and 2 - 4 * 0 = 2.
            const float u = 0.5f + 0.5f * ring[i].x, v = 0.5f - 0.5f * ring[i].y;
            parts.Map.Verts[i] = {u, v, 0};
            parts.Pos.Verts[i] = {d * u - r, r - d * v, 0};
        }
        ZK_Tri_Write_Fan(parts.Pos.Faces.data(), 0, 1, Sides - 2, 0, 0);
        // Corner i has the same index in both channels, so the triangles can be shared.
        parts.Map.Faces = parts.Pos.Faces;
        parts.Norm.Verts[0] = {0, 0, 1};
        TransformPoints(parts.Pos.Verts, M);
        TransformNormals(parts.Norm.Verts, M);
        return CreateMeshFromParts(parts);
    });
}

float TGeomCircle::SetRadius(float radius) {
    // The finite test comes before the clamp: minus infinity keeps the old radius, while -2
    // becomes 0.
    return SetShapeParam(Radius, NotNegative(FiniteOr(radius, Radius)));
}

unsigned int TGeomCircle::SetSides(unsigned int sides) {
    return SetShapeParam(Sides, AtLeast(sides, 3));
}

std::span<const TPropertyDesc<TGeomCircle>> TGeomCircle::PropertyTable() {
    using T = TGeomCircle;
    // The returned span points into this table, so it needs static storage to outlive the call.
    static constexpr TPropertyDesc<T> kTable[] = {
        MakeProperty<T, PROP_TYPE_FLOAT, &T::GetRadius, &T::SetRadius>(u"Radius"),
        MakeProperty<T, PROP_TYPE_UINT, &T::GetSides, &T::SetSides>(u"Sides"),
    };
    return kTable;
}

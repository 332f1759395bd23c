// TGeomPlane and the rectangle it shares with the light plane.
#include "scene/geom_plane.h"

#include "scene/geom_build_internal.h"

namespace torvane::scene {

TGDIGeometry* CreateRectDrawGeometry(float width, float length) {
    const float hw = width * 0.5f, hl = length * 0.5f;
    TGDIGeometryBuilder b(4, 1);
    if (!b.Ok()) return nullptr;
    _ZK_VEC3D_F32* v = b.Verts();
    // The corners run counter-clockwise seen from +z, starting at the (-x, +y) corner; width 2 and
    // length 4 give (-1, 2), (-1, -2), (1, -2), (1, 2).
    v[0] = {-hw, hl, 0};
    v[1] = {-hw, -hl, 0};
    v[2] = {hw, -hl, 0};
    v[3] = {hw, hl, 0};
    b.SetPoly(0, {0, 1, 2, 3});
    return b.Finish(1);
}

HZK_MESH__* CreateRectRenderMesh(float width, float length, const _ZK_MAT4X4_F32& m) {
    return NullOnBadAlloc([&]() -> HZK_MESH__* {
        const float hw = width * 0.5f, hl = length * 0.5f;
        TMeshParts parts;
        // These corners go row by row from the -y edge, unlike the outline's walk round the edge,
        // so indices cannot be carried from one to the other.
        parts.Pos.Verts = {{-hw, -hl, 0}, {hw, -hl, 0}, {-hw, hl, 0}, {hw, hl, 0}};
        parts.Pos.Faces = {{0, 1, 2}, {1, 3, 2}};
        // Entry i belongs to position i, which lets the texture reuse the position faces; position
        // 2, at (-hw, hl), gets (0, 0).
        parts.Map.Verts = {{0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}};
        parts.Map.Faces = parts.Pos.Faces;
        parts.Norm.Verts = {{0, 0, 1}};
        parts.Norm.Faces = {{0, 0, 0}, {0, 0, 0}};
        TransformPoints(parts.Pos.Verts, m);
        TransformNormals(parts.Norm.Verts, m);
        return CreateMeshFromParts(parts);
    });
}

} // namespace torvane::scene

using namespace torvane::scene;

TGeomPlane::TGeomPlane(float width, float length)
    : Width(FiniteOr(width, 0.0f)), Length(FiniteOr(length, 0.0f)) {}

TGDIGeometry* TGeomPlane::CreateDrawGeometry() const {
    return CreateRectDrawGeometry(Width, Length);
}

HZK_MESH__* TGeomPlane::CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const {
    return CreateRectRenderMesh(Width, Length, RenderMatrix(tm));
}

float TGeomPlane::SetWidth(float width) {
    // A NaN or infinite width is replaced by the current one before it is stored.
    return SetShapeParam(Width, FiniteOr(width, Width));
}

float TGeomPlane::SetLength(float length) {
    return SetShapeParam(Length, FiniteOr(length, Length));
}

std::span<const TPropertyDesc<TGeomPlane>> TGeomPlane::PropertyTable() {
    using T = TGeomPlane;
    // The returned span points into this table, so it must be static; the row order is the
    // property index.
    static constexpr TPropertyDesc<T> kTable[] = {
        MakeProperty<T, PROP_TYPE_FLOAT, &T::GetWidth, &T::SetWidth>(u"Width"),
        MakeProperty<T, PROP_TYPE_FLOAT, &T::GetLength, &T::SetLength>(u"Length"),
    };
    return kTable;
}

// Cone and cylinder: the shared solid of TGeomCone_Base and the two property
// tables.
#include "scene/geom_cone.h"

#include <cmath>

#include "scene/geom_build_internal.h"
#include "scene/zk_tri_write.h"

using namespace torvane::scene;

TGeomCone_Base::TGeomCone_Base(float radius1, float radius2, float height, unsigned int sides)
    : TGeomCone_Base(radius1, radius2, height, sides, 0) {}

TGeomCone_Base::TGeomCone_Base(float radius1, float radius2, float height, unsigned int sides,
                               uint32_t forceCylinder)
    : Radius1(NotNegative(FiniteOr(radius1, 0.0f))), Radius2(NotNegative(FiniteOr(radius2, 0.0f))),
      Height(FiniteOr(height, 0.0f)), Sides(AtLeast(sides, 3)), ForceCylinder(forceCylinder) {}

TGDIGeometry* TGeomCone_Base::CreateDrawGeometry() const {
    const uint64_t n64 = Sides;
    // Two rings of N vertices, and N side quads plus two caps. At N = 2^21 the vertex count just
    // reaches the limit.
    if (!GeomCountsFit({2 * n64, n64 + 2})) return nullptr;
    return NullOnBadAlloc([&]() -> TGDIGeometry* {
        const uint32_t N = Sides;
        // A forced cylinder ignores Radius2 but leaves it stored, so clearing the flag brings the
        // cone back.
        const float r1 = Radius1, r2 = ForceCylinder ? Radius1 : Radius2;
        // A negative height puts the second ring below the first, which would turn the solid
        // inside out, so the order of indices is reversed throughout.
        const bool flip = Height < 0;
        // One unit ring serves both ends. Corner k then has the same angle at the bottom and the
        // top, and the side quads line up.
        const std::vector<_ZK_VEC2D_F32> ring = RingPoints(N);
        TGDIGeometryBuilder builder(2 * N, N + 2);
        if (!builder.Ok()) return nullptr;
        _ZK_VEC3D_F32* v = builder.Verts();
        for (uint32_t k = 0; k < N; ++k) {
            v[k] = {r1 * ring[k].x, r1 * ring[k].y, 0};
            v[N + k] = {r2 * ring[k].x, r2 * ring[k].y, Height};
        }
        for (uint32_t i = 0; i < N; ++i) {
            // The modulo closes the ring: with N = 4 the last quad is {3, 0, 4, 7}.
            const uint32_t in = (i + 1) % N;
            builder.SetPoly(i, {i, in, N + in, N + i}, flip);
        }
        // Bottom (N - 1, ..., 0) and top (N, ..., 2N - 1), both reversed when
        // the solid hangs down.
        uint32_t* bottom = builder.AllocPoly(N, N);
        uint32_t* top = builder.AllocPoly(N + 1, N);
        // A failed SetPoly in the loop above also ends here, because the builder stays failed.
        if (bottom == nullptr || top == nullptr) return nullptr;
        for (uint32_t k = 0; k < N; ++k) {
            // With N = 4 the bottom reads 3, 2, 1, 0 and the top 4, 5, 6, 7. When flipped they
            // read 0, 1, 2, 3 and 7, 6, 5, 4.
            bottom[k] = flip ? k : N - 1 - k;
            top[k] = flip ? 2 * N - 1 - k : N + k;
        }
        return builder.Finish(0);
    });
}

HZK_MESH__* TGeomCone_Base::CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const {
    const uint64_t n64 = Sides;
    // The texture vertices, 4N + 2, are the largest of the counts passed to Resize, so testing
    // them covers the faces, positions and normals too.
    if (!GeomCountsFit({4 * n64 + 2})) return nullptr;
    const _ZK_MAT4X4_F32& M = RenderMatrix(tm);
    return NullOnBadAlloc([&]() -> HZK_MESH__* {
        const uint32_t N = Sides;
        const float r1 = Radius1, r2 = ForceCylinder ? Radius1 : Radius2;
        const uint32_t f = Height < 0 ? 1 : 0;
        const std::vector<_ZK_VEC2D_F32> ring = RingPoints(N);
        TMeshParts parts;
        // For N = 4 this is 12 faces (2 for each cap, 8 for the side), 8 positions, 18 texture
        // vertices (4 for each cap, 5 for each side row) and 6 normals (4 around the side, 2 for
        // the caps).
        parts.Resize(4 * N - 4, 2 * N, 4 * N + 2, N + 2);

        // Texture: bottom cap, top cap (v mirrored), side rows at v = 0 and
        // v = 1 with the seam twice. Cap positions come from the cap
        // coordinates, so both agree exactly.
        std::vector<_ZK_VEC3D_F32>& uv = parts.Map.Verts;
        std::vector<_ZK_VEC3D_F32>& pos = parts.Pos.Verts;
        for (uint32_t k = 0; k < N; ++k) {
            const float u = 0.5f + 0.5f * ring[k].x;
            const float vb = 0.5f + 0.5f * ring[k].y, vt = 0.5f - 0.5f * ring[k].y;
            uv[k] = {u, vb, 0};
            uv[N + k] = {u, vt, 0};
            pos[k] = {2 * r1 * u - r1, 2 * r1 * vb - r1, 0};
            pos[N + k] = {2 * r2 * u - r2, r2 - 2 * r2 * vt, Height};
        }
        const float du = 1.0f / static_cast<float>(N);
        float u = 0;
        // The loop includes k = N because the seam corner needs u = 0 in the first column and u =
        // 1 in the last, which one texture vertex cannot hold. With N = 4 the rows occupy 8 to 12
        // and 13 to 17.
        for (uint32_t k = 0; k <= N; ++k, u += du) {
            uv[2 * N + k] = {u, 0, 0};
            uv[3 * N + 1 + k] = {u, 1, 0};
        }

        // Side normals lean by the radius difference; then down and up.
        const float a = std::fabs(Height);
        // Makes the normal perpendicular to the slope. With radii 3 and 1 and height 4 the edge
        // runs (-2, 4) outward and up, the normal is (4, 2), and their product is -8 + 8 = 0. For
        // height -4 the edge is (-2, -4) and the normal (4, -2). TransformNormals brings them to
        // unit length later.
        const float d = f ? r2 - r1 : r1 - r2;
        for (uint32_t k = 0; k < N; ++k) parts.Norm.Verts[k] = {a * ring[k].x, a * ring[k].y, d};
        parts.Norm.Verts[N] = {0, 0, -1};
        parts.Norm.Verts[N + 1] = {0, 0, 1};

        // Faces: bottom fan, top fan, side (two per column).
        const uint32_t caps = N - 2;
        // The caps face opposite ways, so their last arguments always differ, and a negative
        // height swaps them.
        ZK_Tri_Write_Fan(parts.Pos.Faces.data(), 0, 1, caps, 0, f ? 0 : 1);
        ZK_Tri_Write_Fan(parts.Pos.Faces.data() + caps, N, N + 1, caps, 0, f);
        // Cap corners use indices 0 to 2N - 1 in both channels, so their faces carry over. The
        // side faces cannot, since the texture rows have one column more.
        std::copy(parts.Pos.Faces.begin(), parts.Pos.Faces.begin() + 2 * caps,
                  parts.Map.Faces.begin());
        // When the solid hangs down, the cap at z = 0 is the upper one and takes the upward
        // normal.
        const uint32_t bottomNormal = f ? N + 1 : N, topNormal = f ? N : N + 1;
        for (uint32_t k = 0; k < caps; ++k) {
            My_ZK_LFace_Set_Ex(&parts.Norm.Faces[k], bottomNormal, bottomNormal, bottomNormal, 0);
            My_ZK_LFace_Set_Ex(&parts.Norm.Faces[caps + k], topNormal, topNormal, topNormal, 0);
        }
        const uint32_t sideFlip = f ? 0 : 1;
        // Signed, because the texture rows below are walked with a negative stride.
        const int32_t stride = static_cast<int32_t>(N);
        ZK_Tri_Write_Plane(parts.Pos.Faces.data() + 2 * caps, 0, stride, N, 1, 1, 0, sideFlip);
        // The side texture runs from v = 1 at z = 0 to v = 0 at z = Height.
        ZK_Tri_Write_Plane(parts.Map.Faces.data() + 2 * caps, 3 * N + 1, -(stride + 1), N, 1, 0, 0,
                           sideFlip);
        // Stride 0: each corner takes its column's normal.
        ZK_Tri_Write_Plane(parts.Norm.Faces.data() + 2 * caps, 0, 0, N, 1, 1, 0, sideFlip);

        TransformPoints(parts.Pos.Verts, M);
        TransformNormals(parts.Norm.Verts, M);
        return CreateMeshFromParts(parts);
    });
}

float TGeomCone_Base::__SetRadius1(float radius) {
    return SetShapeParam(Radius1, NotNegative(FiniteOr(radius, Radius1)));
}

float TGeomCone_Base::__SetRadius2(float radius) {
    return SetShapeParam(Radius2, NotNegative(FiniteOr(radius, Radius2)));
}

float TGeomCone_Base::SetHeight(float height) {
    // There is no clamp at 0: a negative height is a valid shape, and both builders read its sign.
    return SetShapeParam(Height, FiniteOr(height, Height));
}

unsigned int TGeomCone_Base::SetSides(unsigned int sides) {
    return SetShapeParam(Sides, AtLeast(sides, 3));
}

unsigned int TGeomCone_Base::__SetForceCylinder(unsigned int forceCylinder) {
    // The value is stored as given, and the builders treat any nonzero one as set.
    return SetShapeParam(ForceCylinder, forceCylinder);
}

std::span<const TPropertyDesc<TGeomCone>> TGeomCone::PropertyTable() {
    using T = TGeomCone;
    static constexpr TPropertyDesc<T> kTable[] = {
        MakeProperty<T, PROP_TYPE_FLOAT, &T::__GetRadius1, &T::__SetRadius1>(u"Radius1"),
        MakeProperty<T, PROP_TYPE_FLOAT, &T::__GetRadius2, &T::__SetRadius2>(u"Radius2"),
        MakeProperty<T, PROP_TYPE_FLOAT, &T::GetHeight, &T::SetHeight>(u"Height"),
        MakeProperty<T, PROP_TYPE_UINT, &T::GetSides, &T::SetSides>(u"Sides"),
        MakeProperty<T, PROP_TYPE_BOOL, &T::__GetForceCylinder, &T::__SetForceCylinder>(
            u"ForceCylinder"),
    };
    return kTable;
}

TGeomCylinder::TGeomCylinder(float radius1, float radius2, float height, unsigned int sides)
    : TObject3D_Properties(radius1, radius2, height, sides, 1) {}

std::span<const TPropertyDesc<TGeomCylinder>> TGeomCylinder::PropertyTable() {
    using T = TGeomCylinder;
    // Radius1 appears here as plain Radius. Radius2 and the cylinder flag are left out, as
    // changing Radius2 would have no visible effect and clearing the flag would turn the shape
    // into a cone.
    static constexpr TPropertyDesc<T> kTable[] = {
        MakeProperty<T, PROP_TYPE_FLOAT, &T::__GetRadius1, &T::__SetRadius1>(u"Radius"),
        MakeProperty<T, PROP_TYPE_FLOAT, &T::GetHeight, &T::SetHeight>(u"Height"),
        MakeProperty<T, PROP_TYPE_UINT, &T::GetSides, &T::SetSides>(u"Sides"),
    };
    return kTable;
}

// Box and pyramid: the shared solid of TGeomPyramid_Base and the two property
// tables.
#include "scene/geom_pyramid.h"

#include <cmath>

#include "foundation/zk_core.h"
#include "scene/geom_build_internal.h"
#include "scene/zk_tri_write.h"

using namespace torvane::scene;

namespace {

// Vertex numbering of both outputs: base corners 0 ... 3, top corners 4 ... 7,
// each set as (-x, -y), (+x, -y), (-x, +y), (+x, +y).
void Corners(_ZK_VEC3D_F32* v, float b, float l, float t, float m, float h) {
    // The arguments are half extents and the signed height. In the index, bit 0 picks +x, bit 1
    // picks +y and bit 2 the top, so vertex 6 = 4 + 2 is (-t, +m, h). Both face tables rely on
    // this.
    v[0] = {-b, -l, 0};
    v[1] = {b, -l, 0};
    v[2] = {-b, l, 0};
    v[3] = {b, l, 0};
    v[4] = {-t, -m, h};
    v[5] = {t, -m, h};
    v[6] = {-t, m, h};
    v[7] = {t, m, h};
}

// The outline's quads: bottom, -x, -y, +y, +x, top.
constexpr uint32_t kQuads[6][4] = {{0, 2, 3, 1}, {0, 4, 6, 2}, {1, 5, 4, 0},
                                   {2, 6, 7, 3}, {3, 7, 5, 1}, {6, 4, 5, 7}};

// The render mesh's triangle pairs and the normal of each pair: bottom, -x,
// -y, +x, +y, top.
struct TSidePair {
    uint32_t Tri[2][3];
    // Index into the normal list that CreateRenderMesh fills: -x, +x, -y, +y, bottom, top.
    uint32_t Normal;
};
// Each pair splits a side A, B, C, D into A B C and A C D, seen counter-clockwise from outside
// when the height is positive. Keep that pattern in every row, because all sides share one pair of
// texture triangles.
constexpr TSidePair kPairs[6] = {
    {{{1, 0, 2}, {1, 2, 3}}, 4}, {{{2, 0, 4}, {2, 4, 6}}, 0}, {{{0, 1, 5}, {0, 5, 4}}, 2},
    {{{1, 3, 7}, {1, 7, 5}}, 1}, {{{3, 2, 6}, {3, 6, 7}}, 3}, {{{4, 5, 7}, {4, 7, 6}}, 5},
};

} // namespace

TGeomPyramid_Base::TGeomPyramid_Base(float width1, float length1, float width2, float length2,
                                     float height)
    : TGeomPyramid_Base(width1, length1, width2, length2, height, 0) {}

// There is no earlier value to fall back on, so a non-finite argument becomes 0. The height keeps
// its sign, which selects the build direction.
TGeomPyramid_Base::TGeomPyramid_Base(float width1, float length1, float width2, float length2,
                                     float height, uint32_t forceBox)
    : Width1(NotNegative(FiniteOr(width1, 0.0f))), Length1(NotNegative(FiniteOr(length1, 0.0f))),
      Width2(NotNegative(FiniteOr(width2, 0.0f))), Length2(NotNegative(FiniteOr(length2, 0.0f))),
      Height(FiniteOr(height, 0.0f)), ForceBox(forceBox) {}

TGDIGeometry* TGeomPyramid_Base::CreateDrawGeometry() const {
    // The displayers need a top face with an area, even for a pointed
    // pyramid, so no half extent is below 0.00001 here.
    const float minHalf = 0.00001f;
    const float b = ZK_Max_f32(Width1 * 0.5f, minHalf);
    const float l = ZK_Max_f32(Length1 * 0.5f, minHalf);
    const float t = ZK_Max_f32((ForceBox ? Width1 : Width2) * 0.5f, minHalf);
    const float m = ZK_Max_f32((ForceBox ? Length1 : Length2) * 0.5f, minHalf);
    // A negative height puts the top below the base, which would turn every quad inside out, so
    // the corner order is reversed.
    const bool flip = Height < 0;
    TGDIGeometryBuilder builder(8, 6);
    if (!builder.Ok()) return nullptr;
    Corners(builder.Verts(), b, l, t, m, Height);
    for (uint32_t s = 0; s < 6; ++s) builder.SetPoly(s, kQuads[s], 4, flip);
    return builder.Finish(0);
}

HZK_MESH__* TGeomPyramid_Base::CreateRenderMesh(const _ZK_MAT4X4_F32* tm) const {
    const _ZK_MAT4X4_F32& M = RenderMatrix(tm);
    return NullOnBadAlloc([&]() -> HZK_MESH__* {
        // The stored top size is only bypassed, not overwritten, so clearing ForceBox brings it
        // back.
        const float width2 = ForceBox ? Width1 : Width2;
        const float length2 = ForceBox ? Length1 : Length2;
        const uint32_t flip = Height < 0 ? 1 : 0;
        TMeshParts parts;
        parts.Resize(12, 8, 4, 6);
        // No minimum applies here, unlike in CreateDrawGeometry: with a top of 0 x 0, vertices 4
        // to 7 coincide at the tip.
        Corners(parts.Pos.Verts.data(), Width1 * 0.5f, Length1 * 0.5f, width2 * 0.5f,
                length2 * 0.5f, Height);
        parts.Map.Verts = {{0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}};

        // Side normals lean by the full difference of the extents.
        float dw = Width1 - width2, dl = Length1 - length2;
        // Sides of a solid with the wider base lean towards its top, which lies below for a
        // negative height, so the z part changes sign.
        if (flip) {
            dw = -dw;
            dl = -dl;
        }
        const float a = std::fabs(Height);
        // When the solid hangs below z = 0 the base is its upper end, so the base normal points
        // up.
        const float down = flip ? 1.0f : -1.0f;
        parts.Norm.Verts = {{-a, 0, dw}, {a, 0, dw},   {0, -a, dl},
                            {0, a, dl},  {0, 0, down}, {0, 0, -down}};

        for (uint32_t s = 0; s < 6; ++s) {
            const TSidePair& side = kPairs[s];
            for (uint32_t k = 0; k < 2; ++k) {
                // Side 3 fills faces 6 and 7. Face f must mean the same triangle in the position,
                // normal and texture lists.
                const uint32_t f = 2 * s + k;
                My_ZK_LFace_Set_Ex(&parts.Pos.Faces[f], side.Tri[k][0], side.Tri[k][1],
                                   side.Tri[k][2], flip);
                // All three corners share one normal, so their order is irrelevant and no flip is
                // needed.
                My_ZK_LFace_Set_Ex(&parts.Norm.Faces[f], side.Normal, side.Normal, side.Normal, 0);
            }
            // The same flip as for the positions keeps each texture corner on its vertex.
            My_ZK_LFace_Set_Ex(&parts.Map.Faces[2 * s], 0, 1, 3, flip);
            My_ZK_LFace_Set_Ex(&parts.Map.Faces[2 * s + 1], 0, 3, 2, flip);
        }
        TransformPoints(parts.Pos.Verts, M);
        TransformNormals(parts.Norm.Verts, M);
        return CreateMeshFromParts(parts);
    });
}

// The non-finite check runs first with the current value as fallback: NaN leaves Width1 unchanged,
// while -3 is stored as 0.
float TGeomPyramid_Base::__SetWidth1(float width) {
    return SetShapeParam(Width1, NotNegative(FiniteOr(width, Width1)));
}

float TGeomPyramid_Base::__SetLength1(float length) {
    return SetShapeParam(Length1, NotNegative(FiniteOr(length, Length1)));
}

// The value is stored even while ForceBox is set, but shapes the solid only once the flag is 0.
float TGeomPyramid_Base::__SetWidth2(float width) {
    return SetShapeParam(Width2, NotNegative(FiniteOr(width, Width2)));
}

float TGeomPyramid_Base::__SetLength2(float length) {
    return SetShapeParam(Length2, NotNegative(FiniteOr(length, Length2)));
}

float TGeomPyramid_Base::SetHeight(float height) {
    return SetShapeParam(Height, FiniteOr(height, Height));
}

// Stored as given; the builders treat any non-zero value as set.
unsigned int TGeomPyramid_Base::__SetForceBox(unsigned int forceBox) {
    return SetShapeParam(ForceBox, forceBox);
}

TGeomBox::TGeomBox(float width1, float length1, float width2, float length2, float height)
    : TObject3D_Properties(width1, length1, width2, length2, height, 1) {}

std::span<const TPropertyDesc<TGeomBox>> TGeomBox::PropertyTable() {
    using T = TGeomBox;
    // The table is static because the returned span only points to it. Row order defines the
    // property indices.
    static constexpr TPropertyDesc<T> kTable[] = {
        MakeProperty<T, PROP_TYPE_FLOAT, &T::__GetWidth1, &T::__SetWidth1>(u"Width"),
        MakeProperty<T, PROP_TYPE_FLOAT, &T::__GetLength1, &T::__SetLength1>(u"Length"),
        MakeProperty<T, PROP_TYPE_FLOAT, &T::GetHeight, &T::SetHeight>(u"Height"),
    };
    return kTable;
}

std::span<const TPropertyDesc<TGeomPyramid>> TGeomPyramid::PropertyTable() {
    using T = TGeomPyramid;
    static constexpr TPropertyDesc<T> kTable[] = {
        MakeProperty<T, PROP_TYPE_FLOAT, &T::__GetWidth1, &T::__SetWidth1>(u"Width1"),
        MakeProperty<T, PROP_TYPE_FLOAT, &T::__GetLength1, &T::__SetLength1>(u"Length1"),
        MakeProperty<T, PROP_TYPE_FLOAT, &T::__GetWidth2, &T::__SetWidth2>(u"Width2"),
        MakeProperty<T, PROP_TYPE_FLOAT, &T::__GetLength2, &T::__SetLength2>(u"Length2"),
        MakeProperty<T, PROP_TYPE_FLOAT, &T::GetHeight, &T::SetHeight>(u"Height"),
        MakeProperty<T, PROP_TYPE_BOOL, &T::__GetForceBox, &T::__SetForceBox>(u"ForceBox"),
    };
    return kTable;
}

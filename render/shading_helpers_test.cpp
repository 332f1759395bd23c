/*
 * Checks the shading helpers against values worked out by hand on a single triangle. The fixture
 * pairs a mesh with the face frame of the same corners, so a world point and its expected normal
 * and texture coordinates can be stated directly. Failed reads, in-place reflection and the
 * counter's hash chain have their own cases.
 */
#include "render/shading_helpers.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "foundation/zk_irand.h"
#include "testing/shading_world.h"

using shading_test::MakeFaceFrame;
using shading_test::MakeTriangles;
using shading_test::TMeshPtr;

namespace {

// A tolerance of 0 demands equal values, which suits results that involve no rounding.
void ExpectVec(const _ZK_VEC3D_F64& v, double x, double y, double z, double tol = 1e-12) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// One triangle (0,0,0), (2,0,0), (0,2,0) whose corners have three different
// normals and texture coordinates, so a swapped corner shows.
struct TFaceFixture {
    TMeshPtr Mesh =
        MakeTriangles({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                      {{0.1f, 0.2f, 0}, {0.9f, 0.2f, 0}, {0.1f, 0.6f, 0}});
    // Must use the same corners as Mesh. The edges are 2 long, so world (1, 0, 0) has face
    // coordinate a = 0.5.
    shading_test::TFaceFrame Frame = MakeFaceFrame({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
};

TEST(ShadingHelpers, FaceNormalsInCornerOrder) {
    TFaceFixture fx;
    _ZK_VEC3D_F64 a, b, c;
    EXPECT_EQ(Mesh_Get_Face_Normals_f64(fx.Mesh.get(), &a, &b, &c, 0), 0);
    ExpectVec(a, 0, 0, 1, 0);
    ExpectVec(b, 1, 0, 0, 0);
    ExpectVec(c, 0, 1, 0, 0);
}

TEST(ShadingHelpers, FaceNormalsOfMissingFaceAreZeroWithNegativeStatus) {
    TFaceFixture fx;
    // Starting from 5 shows that the failed call really writes zeros instead of leaving its
    // outputs alone. The mesh has only face 0, so face 1 is out of range.
    _ZK_VEC3D_F64 a = {5, 5, 5}, b = a, c = a;
    EXPECT_LT(Mesh_Get_Face_Normals_f64(fx.Mesh.get(), &a, &b, &c, 1), 0);
    ExpectVec(a, 0, 0, 0, 0);
    ExpectVec(c, 0, 0, 0, 0);
    EXPECT_LT(Mesh_Get_Face_Normals_f64(nullptr, &a, &b, &c, 0), 0);
}

TEST(ShadingHelpers, UvwMatrixRows) {
    TFaceFixture fx;
    _ZK_MAT4X4_F64 m;
    EXPECT_EQ(Mesh_Get_Face_UVW_Matrix_f64(fx.Mesh.get(), &m, 0, 0), 0);
    // 0.1f widened differs from the double 0.1 by about 1.5e-9, far more than the 1e-12 tolerance,
    // so double literals would fail here.
    const double f = 0.1f, g = 0.2f, u = 0.9f, v = 0.6f; // the float corners, widened
    const double expected[4][4] = {{u - f, 0, 0, 0}, {0, v - g, 0, 0}, {0, 0, 1, 0}, {f, g, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], expected[r][c], 1e-12) << r << c;
    }
}

TEST(ShadingHelpers, UvwMatrixOfMeshWithoutMapGivesZeroCoordinates) {
    TMeshPtr mesh =
        MakeTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    _ZK_MAT4X4_F64 m;
    // Both texture edges are zero, and so is their cross product; the exact comparison below also
    // requires that normalizing it gives 0 and not NaN. Only the 1 in the last row remains.
    EXPECT_LT(Mesh_Get_Face_UVW_Matrix_f64(mesh.get(), &m, 0, 0), 0);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], r == 3 && c == 3 ? 1.0 : 0.0);
    }
}

TEST(ShadingHelpers, PointOnFaceInterpolatesNormalAndUvw) {
    TFaceFixture fx;
    const double s = std::sqrt(0.5);
    struct TCase {
        _ZK_VEC3D_F64 Point;
        _ZK_VEC3D_F64 Normal;
        _ZK_VEC3D_F64 Uvw;
    };
    const double f = 0.1f, g = 0.2f, u = 0.9f, v = 0.6f;
    // For the middle of edge 0-1, a = 0.5 and b = 0, so u = 0.5 and the blend of (0, 0, 1) and (1,
    // 0, 0) is (0.5, 0, 0.5), which normalizes to (s, 0, s). Raising that point by 0.5 leaves the
    // normal as it is and shows up only in w.
    const TCase cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {f, g, 0}},               // corner 0
        {{2, 0, 0}, {1, 0, 0}, {u, g, 0}},               // corner 1
        {{0, 2, 0}, {0, 1, 0}, {f, v, 0}},               // corner 2 (b = 1)
        {{1, 0, 0}, {s, 0, s}, {(f + u) / 2, g, 0}},     // middle of edge 0-1
        {{0, 1, 0}, {0, s, s}, {f, (g + v) / 2, 0}},     // middle of edge 0-2
        {{1, 0, 0.5}, {s, 0, s}, {(f + u) / 2, g, 0.5}}, // above the plane: w = height
    };
    for (const TCase& c : cases) {
        _ZK_VEC3D_F64 n, uvw;
        EXPECT_EQ(PointOnFace_Get_Normal_And_UVW_f64(&n, &uvw, fx.Mesh.get(), 0, &c.Point,
                                                     &fx.Frame.Inverse),
                  &n);
        ExpectVec(n, c.Normal.x, c.Normal.y, c.Normal.z, 1e-9);
        ExpectVec(uvw, c.Uvw.x, c.Uvw.y, c.Uvw.z, 1e-9);
    }
}

TEST(ShadingHelpers, InterpolatedNormalHasUnitLength) {
    TFaceFixture fx;
    // Here a = 0.25 and b = 0.35, leaving 0.4 for corner 0. The point is inside the face, so all
    // three corner normals contribute and each component must be positive.
    const _ZK_VEC3D_F64 p = {0.5, 0.7, 0};
    _ZK_VEC3D_F64 n, uvw;
    PointOnFace_Get_Normal_And_UVW_f64(&n, &uvw, fx.Mesh.get(), 0, &p, &fx.Frame.Inverse);
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0, 1e-12);
    EXPECT_GT(n.x, 0);
    EXPECT_GT(n.y, 0);
    EXPECT_GT(n.z, 0);
}

TEST(ShadingHelpers, ReflectMirrorsAboutTheNormal) {
    const _ZK_VEC3D_F64 n = {0, 0, 1};
    _ZK_VEC3D_F64 d = {1, -2, -3};
    _ZK_VEC3D_F64 out;
    EXPECT_EQ(__hx3d_Vec3Reflect_f64(&out, &d, &n), &out);
    // d . n = -3, so k = -6 and z becomes -3 + 6 = 3, while x and y are untouched.
    ExpectVec(out, 1, -2, 3, 0);
    // In place.
    __hx3d_Vec3Reflect_f64(&d, &d, &n);
    ExpectVec(d, 1, -2, 3, 0);
}

TEST(ShadingHelpers, RandCounterStepsTheSixteenBitHash) {
    // The tables must be set up before either the helper or the direct hash calls that give the
    // expected values.
    ZK_iRand_Initialize();
    uint32_t counter = 0x12345u; // only the low 16 bits feed the hash
    const uint32_t h1 = ZK_iRand16_1i_u16(0x2345u);
    EXPECT_EQ(____ZK_UpdateRandCounter(&counter, 7), h1 % 7);
    EXPECT_EQ(counter, h1); // the full hash value is kept
    // The second step hashes h1 itself, not h1 % 7, so the sequence does not depend on the n
    // passed earlier.
    const uint32_t h2 = ZK_iRand16_1i_u16(static_cast<uint16_t>(h1));
    EXPECT_EQ(____ZK_UpdateRandCounter(&counter, 512), h2 % 512);
    EXPECT_EQ(counter, h2);
    EXPECT_EQ(____ZK_UpdateRandCounter(&counter, 0), 0u);
}

} // namespace

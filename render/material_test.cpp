/*
 * Checks the material against values worked out by hand or by a second copy of its formulas. The
 * fixtures build one-row float maps, one-triangle meshes and face frames; a test puts a map into a
 * parameter record, hands the record to WithStruct and calls the const shading methods with a
 * hand-filled hit. Exact comparison is used where the same arithmetic is repeated or a value must
 * pass through untouched, and a tolerance where normalising or a decimal figure rounds. The maps
 * and meshes belong to the test's own smart pointers, so they must outlive the shading calls that
 * read them. The last test counts holders instead of looking at colours.
 */
#include "render/material.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/handle_ptr.h"

namespace {

// ---- Fixtures ----

using handle_ptr::TBitmapPtr;
using handle_ptr::TMeshPtr;

// A float RGBA map of width x 1 texels, left to right.
TBitmapPtr MakeMap(const std::vector<_ZK_VEC4D_F32>& texels) {
    // The map is one row high, so v = 0.5 is the middle of the row and u alone picks the texel.
    // Failures are reported with EXPECT because the ASSERT forms can't be used in a function that
    // returns a value.
    const _ZK_BITMAP_STRUCT desc{uint32_t(texels.size()), 1, ZK_PIXFMT_RGBA_F32};
    HZK_BITMAP__* bitmap = nullptr;
    EXPECT_EQ(ZK_Bitmap_Create(&bitmap, &desc), 0);
    EXPECT_EQ(ZK_Bitmap_SetPixelsData(bitmap, texels.data(), 0, 0, 0), 0);
    return TBitmapPtr(bitmap);
}

// One triangle P0 P1 P2 with texture coordinates t0 t1 t2 in map channel 0
// (no map channel when withMap is false).
TMeshPtr MakeTriangle(const _ZK_VEC3D_F32 (&p)[3], const _ZK_VEC3D_F32 (&t)[3],
                      bool withMap = true) {
    HZK_MESH__* mesh = nullptr;
    EXPECT_EQ(ZK_Mesh_Create(&mesh, 1, 3, 1, 1, 1), 0);
    // The same corner indices serve positions and texture coordinates, so corner k of the face
    // pairs p[k] with t[k].
    const _ZK_LFACE face{0, 1, 2};
    EXPECT_EQ(ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshPos(mesh), p, 0, 3), 0);
    EXPECT_EQ(ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshPos(mesh), &face, 0, 1), 0);
    if (withMap) {
        // Channel 0 gets its three vertices here, before they are filled. A mesh that skips this
        // block gives GetNormal_f64 no texture corners to work with.
        EXPECT_EQ(ZK_Mesh_SetMapEnable(mesh, 0, 3), 0);
        EXPECT_EQ(ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshMap(mesh, 0), t, 0, 3), 0);
        EXPECT_EQ(ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshMap(mesh, 0), &face, 0, 1), 0);
    }
    return TMeshPtr(mesh);
}

// The face frame of a triangle: rows P1 - P0, P2 - P0, the unit normal, P0.
_ZK_MAT4X4_F64 FaceFrame(const _ZK_VEC3D_F32 (&p)[3]) {
    // The first operand is widened before the subtraction, so the edges are formed in double
    // precision. For corners (1,1,0), (3,1,0), (1,4,0) they are (2,0,0) and (0,3,0), the cross
    // product is (0,0,6), and dividing by its length 6 gives the normal (0,0,1).
    const double e1[3] = {double(p[1].x) - p[0].x, double(p[1].y) - p[0].y,
                          double(p[1].z) - p[0].z};
    const double e2[3] = {double(p[2].x) - p[0].x, double(p[2].y) - p[0].y,
                          double(p[2].z) - p[0].z};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& c : n) c /= len;
    // Face coordinates (a, b, 0) taken as a direction through this matrix become a times the first
    // edge plus b times the second, which is how GetNormal_f64 turns texture steps into world
    // directions. The last column is 0 for directions and 1 for the point P0.
    return _ZK_MAT4X4_F64{{{e1[0], e1[1], e1[2], 0},
                           {e2[0], e2[1], e2[2], 0},
                           {n[0], n[1], n[2], 0},
                           {p[0].x, p[0].y, p[0].z, 1}}};
}

// The material holds the record's maps itself. Should the return make a copy, the copy takes its
// own holds and the local one drops its own, so the holder counts come out the same either way.
TMaterial WithStruct(const _MATERIAL_STRUCT& m) {
    TMaterial material;
    material.SetMaterialStruct(&m);
    return material;
}

// The curve by its definition, entry i.
double CurveEntry(double level, double up, double down, uint32_t i) {
    // The operations follow the same order as the table builder, so entries can be compared
    // exactly. The 1e-9 keeps 1000 * step just below 1 (about 1 - 1e-12), so the inner power gets
    // a tiny positive base and not a negative one, which a fractional power would turn into NaN.
    const double step = 1.0 / (1000 + 1e-9);
    return level * std::pow(1.0 - std::pow(1.0 - i * step, up), down);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// ---- Parameters ----

TEST(Material, DefaultsAndStructRoundTrip) {
    TMaterial material;
    _MATERIAL_STRUCT m;
    // The returned pointer must be the one passed in, so that the call can be used inside an
    // expression.
    EXPECT_EQ(material.GetMaterialStruct(&m), &m);
    EXPECT_EQ(m.DiffuseColor.x, 0.7f);
    EXPECT_EQ(m.DiffuseColor.y, 0.7f);
    EXPECT_EQ(m.DiffuseColor.z, 0.7f);
    EXPECT_EQ(m.DiffuseColor.w, 1.0f);
    EXPECT_EQ(m.DiffuseMap, nullptr);
    EXPECT_EQ(m.SpecularEnable, 1u);
    EXPECT_EQ(m.Specular_Level, 0.1f);
    EXPECT_EQ(m.Specular_PwrUp, 2.0f);
    EXPECT_EQ(m.Specular_PwrDn, 2.0f);
    EXPECT_EQ(m.SpecularColor.x, 1.0f);
    EXPECT_EQ(m.SpecularColor.w, 1.0f);
    EXPECT_EQ(m.SpecularMap, nullptr);
    EXPECT_EQ(m.NormalMap, nullptr);
    EXPECT_EQ(m.ReflectionEnable, 0u);
    EXPECT_EQ(m.Reserved1_Vec.x, 1.0f);
    EXPECT_EQ(m.Reserved1_Vec.w, 0.0f);
    EXPECT_EQ(m.Reserved1_Float, 1.0f);
    EXPECT_EQ(m.Reserved1_Int, 2u);
    EXPECT_EQ(m.Reserved1_Ptr, nullptr);
    EXPECT_EQ(m.Reserved1_Int2, 0u);
    EXPECT_EQ(m.Reserved2_Vec.z, 1.0f);
    EXPECT_EQ(m.Reserved2_Float, 1.0f);
    EXPECT_EQ(m.Reserved2_Int, 2u);
    EXPECT_EQ(m.Reserved2_Ptr, nullptr);

    // Every byte of the record goes in and comes out, reserved ones included.
    _MATERIAL_STRUCT in;
    std::memset(&in, 0, sizeof in);
    in = TMaterial::DefaultMaterialStruct();
    // The three values differ from the defaults, so a field that is not carried through shows up.
    // ReflectionEnable = 3 also proves that a flag is stored as given and not reduced to 1.
    in.Specular_Level = 0.75f;
    in.ReflectionEnable = 3;
    in.Reserved2_Int = 99;
    const TMaterial copy = WithStruct(in);
    _MATERIAL_STRUCT out;
    copy.GetMaterialStruct(&out);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

// ---- Specular and reflection curves ----

TEST(MaterialCurves, DefaultSpecularCurve) {
    const TMaterial material;
    // Widening 0.1f gives about 0.1000000015, so a plain double 0.1 here would fail the exact
    // comparisons below.
    const double level = 0.1f; // the level as float32, widened
    const struct {
        double c, want;
    } cases[] = {
        {1.0, level},
        {3.0, level},
        {kInf, level},
        {0.5, CurveEntry(level, 2, 2, 500)},
        {0.0019, CurveEntry(level, 2, 2, 1)}, // trunc(1.9): entry 1, not 2
        {0.0, 0.0},
        {-0.2, 0.0},
        {-kInf, 0.0},
        {kNaN, 0.0}, // a NaN cosine reads entry 0
    };
    // The curve lookups ignore their input record, so null is enough. The tables hold doubles for
    // both precisions; the float form reads the same entry and narrows it, hence the cast of the
    // expected value.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "c = " << c.c);
        EXPECT_EQ(material.CalcSpecular_f64(c.c, nullptr), c.want);
        EXPECT_EQ(material.CalcReflection_f64(c.c, nullptr), c.want);
        EXPECT_EQ(material.CalcSpecular_f32(float(c.c), nullptr), float(c.want));
    }
    // By hand: 1 - 0.5 = 0.5, squared 0.25, 1 - 0.25 = 0.75, squared 0.5625, times level 0.1 gives
    // 0.05625. This ties the curve to a figure that does not come from CurveEntry.
    EXPECT_NEAR(material.CalcSpecular_f64(0.5, nullptr), 0.05625, 1e-4);
    // Entries 1 and 2 are about 4.0e-7 and 1.6e-6. If they were equal, the 0.0019 case could not
    // tell truncation from rounding.
    EXPECT_NE(CurveEntry(level, 2, 2, 1), CurveEntry(level, 2, 2, 2));
}

// The reflection curve has no parameters of its own, so changing the specular level and powers
// must move both curves alike.
TEST(MaterialCurves, CurvesFollowTheSpecularFields) {
    _MATERIAL_STRUCT m = TMaterial::DefaultMaterialStruct();
    m.Specular_Level = 2.0f;
    m.Specular_PwrUp = 0.5f;
    m.Specular_PwrDn = 3.0f;
    const TMaterial material = WithStruct(m);
    EXPECT_EQ(material.CalcReflection_f64(1.0, nullptr), CurveEntry(2.0, 0.5, 3.0, 1000));
    // The last entry falls just short of the level: the tiny base 1e-12 to the power 0.5 is 1e-6,
    // and 2 * (1 - 1e-6)^3 is about 1.999994.
    EXPECT_NEAR(material.CalcReflection_f64(1.0, nullptr), 2.0, 1e-4);
    for (double c : {0.0, 0.001, 0.25, 0.3333, 0.9999, 1.0}) {
        SCOPED_TRACE(c);
        // Truncates like the lookup does: 0.3333 gives entry 333 and 0.9999 gives 999, not 1000.
        const uint32_t i = uint32_t(1000 * c);
        EXPECT_EQ(material.CalcSpecular_f64(c, nullptr), CurveEntry(2.0, 0.5, 3.0, i));
        EXPECT_EQ(material.CalcReflection_f64(c, nullptr), material.CalcSpecular_f64(c, nullptr));
    }

    // A copy keeps its own tables.
    TMaterial original = WithStruct(m);
    // Copying takes the tables over along with the record, and the later SetMaterialStruct
    // rebuilds those of the original alone: 4 there, still 2 here.
    const TMaterial copy = original;
    m.Specular_Level = 4.0f;
    original.SetMaterialStruct(&m);
    EXPECT_NEAR(original.CalcSpecular_f64(1.0, nullptr), 4.0, 1e-3);
    EXPECT_NEAR(copy.CalcSpecular_f64(1.0, nullptr), 2.0, 1e-3);
}

// ---- Diffuse ----

TEST(MaterialDiffuse, ColourOrMapTexelToThePower22) {
    // With two texels, u = 0.25 and u = 0.75 are the texel centres, so bilinear filtering returns
    // one texel unmixed and the results can be compared exactly.
    const TBitmapPtr map = MakeMap({{0.5f, 0.25f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.0f, 1.0f}});
    // A readable word that is not a bitmap's key. The handle fails the key check when it is held,
    // looked up and dropped, so the material falls back to its colour. The word has to stay alive
    // as long as the materials that name it.
    uint32_t wrongKey = 0xDEADBEEF;
    HZK_BITMAP__* invalid = reinterpret_cast<HZK_BITMAP__*>(&wrongKey);
    // Worked out in single precision, as the material does, since a double power would differ in
    // the last bits.
    const float p5 = std::pow(0.5f, 2.2f), p25 = std::pow(0.25f, 2.2f);
    const struct {
        const char* name;
        HZK_BITMAP__* map;
        _ZK_VEC4D_F32 colour;
        double u;
        _ZK_VEC4D_F32 want;
    } cases[] = {
        {"no map", nullptr, {0.2f, 0.4f, 0.6f, 0.0f}, 0.25, {0.2f, 0.4f, 0.6f, 0.0f}},
        {"an invalid map counts as none",
         invalid,
         {0.2f, 0.4f, 0.6f, 0.0f},
         0.25,
         {0.2f, 0.4f, 0.6f, 0.0f}},
        {"map only", map.get(), {0.9f, 0.9f, 0.9f, 0.0f}, 0.25, {p5, p25, 1.0f, p5}},
        {"colour only", map.get(), {0.9f, 0.8f, 0.7f, 1.0f}, 0.25, {0.9f, 0.8f, 0.7f, p5}},
        {"half and half",
         map.get(),
         {1.0f, 1.0f, 0.0f, 0.5f},
         0.25,
         {p5 + (1.0f - p5) * 0.5f, p25 + (1.0f - p25) * 0.5f, 0.5f, p5}},
        {"right texel", map.get(), {0.0f, 0.0f, 0.0f, 0.0f}, 0.75, {0.0f, 1.0f, 0.0f, 1.0f}},
    };
    // The blend changes only r, g and b: with a map, w comes from the texel after the power, and
    // the colour's own w serves as the weight. Half and half gives red 0.2176 + (1 - 0.2176) * 0.5
    // = 0.6088 and w 0.2176. Without a map the colour is returned whole, its w of 0 included.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _MATERIAL_STRUCT m = TMaterial::DefaultMaterialStruct();
        m.DiffuseMap = c.map;
        m.DiffuseColor = c.colour;
        const TMaterial material = WithStruct(m);
        _MATERIAL_RENDER_INPUT_F64 in{};
        in.UVW = {c.u, 0.5, 0.0};
        _ZK_VEC4D_F64 out;
        EXPECT_EQ(material.GetDiffuse_f64(&out, &in), &out);
        EXPECT_EQ(out.x, double(c.want.x));
        EXPECT_EQ(out.y, double(c.want.y));
        EXPECT_EQ(out.z, double(c.want.z));
        EXPECT_EQ(out.w, double(c.want.w));
    }
    // Pins the power 2.2 to a known figure, as the expected values above use the same power call
    // as the material.
    EXPECT_NEAR(p5, 0.2176, 1e-4);
}

// ---- Normal map ----

struct TNormalCase {
    const char* name;
    // A channel t encodes the component 2t - 1: 0.5 is 0, 1 is +1 and 0 is -1.
    _ZK_VEC4D_F32 texel;
    _ZK_VEC3D_F32 uv[3];
    _ZK_VEC3D_F64 normal;
    _ZK_VEC3D_F64 want;
};

TEST(MaterialNormal, NormalMapInTheFaceTextureFrame) {
    // A triangle in the plane z = 0, edges along +x and +y.
    const _ZK_VEC3D_F32 p[3] = {{1, 1, 0}, {3, 1, 0}, {1, 4, 0}};
    // These coordinates make the texture edges the unit matrix, so +u runs along the first edge
    // and +v along the second. The lengths 2 and 3 of the edges drop out when the directions are
    // normalised.
    const _ZK_VEC3D_F32 straight[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const _ZK_VEC3D_F32 turned[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}; // u along +y
    // Scaled coordinates with determinant 0.25 * 0.1 = 0.025, well above the 0.00001 limit. Their
    // inverse stretches by 4 and 10, which must not reach the result.
    const _ZK_VEC3D_F32 squeezed[3] = {{0.5f, 0.5f, 0}, {0.75f, 0.5f, 0}, {0.5f, 0.6f, 0}};
    // For the tilted case, the tangent (1,0,0) less its part along (s,0,s) is (0.5,0,-0.5), which
    // has unit form (s,0,-s). The texel's z of 0.5 adds nothing of the normal itself.
    const double s = 1 / std::sqrt(2.0);
    const TNormalCase cases[] = {
        {"flat texel keeps the normal", {0.5f, 0.5f, 1.0f, 1}, {}, {0, 0, 1}, {0, 0, 1}},
        {"+u texel gives the tangent", {1.0f, 0.5f, 0.5f, 1}, {}, {0, 0, 1}, {1, 0, 0}},
        {"+v texel gives the bitangent", {0.5f, 1.0f, 0.5f, 1}, {}, {0, 0, 1}, {0, 1, 0}},
        {"-u texel", {0.0f, 0.5f, 0.5f, 1}, {}, {0, 0, 1}, {-1, 0, 0}},
        {"sum made unit length", {1.0f, 0.5f, 1.0f, 1}, {}, {0, 0, 1}, {s, 0, s}},
        // The tangent is made perpendicular to a tilted shading normal.
        {"tilted normal", {1.0f, 0.5f, 0.5f, 1}, {}, {s, 0, s}, {s, 0, -s}},
    };
    const _ZK_VEC3D_F32(*uvSets[])[3] = {&straight, &turned, &squeezed};
    for (const TNormalCase& c : cases) {
        // The turned set expects x and y swapped, which holds only while the normal is +z. With
        // the normal (s,0,s) the tangent would be (0,1,0), but swapping (s,0,-s) would give
        // (0,s,-s).
        for (int set = 0; set < 3; ++set) {
            // Turned coordinates swap the tangent and the bitangent; checked
            // with the untilted normal only.
            if (set == 1 && c.normal.z != 1) continue;
            SCOPED_TRACE(testing::Message() << c.name << ", uv set " << set);
            const auto& uv = *uvSets[set];
            // A single-texel map gives the same texel wherever it is read, so the hit's
            // coordinates can stay zero.
            const TBitmapPtr map = MakeMap({c.texel});
            const TMeshPtr mesh = MakeTriangle(p, uv);
            const _ZK_MAT4X4_F64 frame = FaceFrame(p);
            _MATERIAL_STRUCT m = TMaterial::DefaultMaterialStruct();
            m.NormalMap = map.get();
            const TMaterial material = WithStruct(m);
            _MATERIAL_RENDER_INPUT_F64 in{};
            in.Mesh = mesh.get();
            in.Normal = c.normal;
            in.FaceFrame = &frame;
            _ZK_VEC3D_F64 want = c.want;
            if (set == 1) want = {want.y, want.x, want.z};
            _ZK_VEC3D_F64 out{};
            EXPECT_EQ(material.GetNormal_f64(&out, &in), &out);
            EXPECT_NEAR(out.x, want.x, 1e-12);
            EXPECT_NEAR(out.y, want.y, 1e-12);
            EXPECT_NEAR(out.z, want.z, 1e-12);
        }
    }
}

TEST(MaterialNormal, BentNormalsAreUnitLengthInSkewedLayouts) {
    // A face whose texture layout is skewed against its edges: the tangent
    // and bitangent are not perpendicular in world space.
    const _ZK_VEC3D_F32 p[3] = {{1, 1, 0}, {3, 1, 0}, {1, 4, 0}};
    // The inverse of these edges gives the bitangent -0.6 * (2,0,0) + (0,3,0) = (-1.2,3,0), or
    // (-0.371,0.928,0) at unit length, against the tangent (1,0,0). Their plain sum is about 1.12
    // long and their difference about 1.66, so a missing final normalisation would show.
    const _ZK_VEC3D_F32 skewed[3] = {{0, 0, 0}, {1, 0, 0}, {0.6f, 1, 0}};
    const TMeshPtr mesh = MakeTriangle(p, skewed);
    const _ZK_MAT4X4_F64 frame = FaceFrame(p);
    const double s = 1 / std::sqrt(2.0);
    const _ZK_VEC3D_F64 normals[] = {{0, 0, 1}, {s, 0, s}};
    // The third texel decodes to about (0.8,0.6,0.4), length 1.08, so it is not unit even before
    // the skew. It is checked for length only, while the others also have a known angle to the
    // normal.
    const _ZK_VEC4D_F32 texels[] = {
        {1.0f, 1.0f, 0.5f, 1}, {1.0f, 0.0f, 0.5f, 1}, {0.9f, 0.8f, 0.7f, 1}, {0.5f, 0.5f, 1.0f, 1}};
    for (const _ZK_VEC3D_F64& normal : normals) {
        for (const _ZK_VEC4D_F32& texel : texels) {
            SCOPED_TRACE(testing::Message() << "texel " << texel.x << " " << texel.y << " "
                                            << texel.z << ", normal z " << normal.z);
            const TBitmapPtr map = MakeMap({texel});
            _MATERIAL_STRUCT m = TMaterial::DefaultMaterialStruct();
            m.NormalMap = map.get();
            const TMaterial material = WithStruct(m);
            _MATERIAL_RENDER_INPUT_F64 in{};
            in.Mesh = mesh.get();
            in.Normal = normal;
            in.FaceFrame = &frame;
            _ZK_VEC3D_F64 out{};
            material.GetNormal_f64(&out, &in);
            EXPECT_NEAR(out.x * out.x + out.y * out.y + out.z * out.z, 1.0, 1e-12);
            // A flat texel keeps the normal; one in the surface's plane bends
            // it onto the plane.
            const double along = out.x * normal.x + out.y * normal.y + out.z * normal.z;
            if (texel.z == 1.0f) {
                EXPECT_NEAR(along, 1.0, 1e-12);
            } else if (texel.z == 0.5f) {
                EXPECT_NEAR(along, 0.0, 1e-12);
            }
        }
    }
    // A mid-grey texel has no direction: the normal stays.
    const TBitmapPtr grey = MakeMap({{0.5f, 0.5f, 0.5f, 1}});
    _MATERIAL_STRUCT m = TMaterial::DefaultMaterialStruct();
    // All three components decode to 0, so the bent vector has length 0. GetNormal_f64 must return
    // before it divides by that length, or the result would be NaN.
    m.NormalMap = grey.get();
    const TMaterial material = WithStruct(m);
    _MATERIAL_RENDER_INPUT_F64 in{};
    in.Mesh = mesh.get();
    in.Normal = {s, 0, s};
    in.FaceFrame = &frame;
    _ZK_VEC3D_F64 out{};
    material.GetNormal_f64(&out, &in);
    // Exact, because the output starts as a copy of the input normal and is not touched again on
    // this path.
    EXPECT_EQ(out.x, s);
    EXPECT_EQ(out.z, s);
}

TEST(MaterialNormal, WithoutATextureFrameTheNormalStays) {
    const _ZK_VEC3D_F32 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const _ZK_VEC3D_F32 uv[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Equal corners make the texture edges zero, so the determinant is 0 and there is no inverse
    // to take.
    const _ZK_VEC3D_F32 same[3] = {{0.3f, 0.3f, 0}, {0.3f, 0.3f, 0}, {0.3f, 0.3f, 0}};
    const _ZK_VEC3D_F32 thin[3] = {{0, 0, 0}, {0.001f, 0, 0}, {0, 0.009f, 0}}; // det 9e-6
    const TMeshPtr good = MakeTriangle(p, uv);
    const TMeshPtr equal = MakeTriangle(p, same);
    const TMeshPtr tiny = MakeTriangle(p, thin);
    const TMeshPtr noMap = MakeTriangle(p, uv, false);
    // A map whose corner indices point past its vertices.
    const TMeshPtr broken = MakeTriangle(p, uv);
    const _ZK_LFACE past{0, 1, 7};
    // Only the map's face is changed; the position face stays valid. Reading corner 7 of 3 fails,
    // the corners fall back to zeros, and the zero determinant then stops the bending.
    ASSERT_EQ(ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshMap(broken.get(), 0), &past, 0, 1), 0);

    // This texel decodes to about (1,-0.6,0.4) and would clearly bend the normal, so an unchanged
    // result means that the frame was rejected.
    const TBitmapPtr map = MakeMap({{1.0f, 0.2f, 0.7f, 1.0f}});
    const _ZK_MAT4X4_F64 frame = FaceFrame(p);
    const struct {
        const char* name;
        HZK_MESH__* mesh;
        uint32_t face;
        HZK_BITMAP__* map;
        const _ZK_MAT4X4_F64* frame;
    } cases[] = {
        {"no normal map", good.get(), 0, nullptr, &frame},
        {"equal texture coordinates", equal.get(), 0, map.get(), &frame},
        {"determinant below the threshold", tiny.get(), 0, map.get(), &frame},
        {"mesh without map channel 0", noMap.get(), 0, map.get(), &frame},
        {"no mesh", nullptr, 0, map.get(), &frame},
        {"face outside the mesh", good.get(), 1, map.get(), &frame},
        {"corner outside the map", broken.get(), 0, map.get(), &frame},
        {"no face frame", good.get(), 0, map.get(), nullptr},
    };
    const _ZK_VEC3D_F64 normal{0.6, 0.0, 0.8};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _MATERIAL_STRUCT m = TMaterial::DefaultMaterialStruct();
        m.NormalMap = c.map;
        const TMaterial material = WithStruct(m);
        _MATERIAL_RENDER_INPUT_F64 in{};
        in.Mesh = c.mesh;
        in.Face = c.face;
        in.Normal = normal;
        in.FaceFrame = c.frame;
        _ZK_VEC3D_F64 out{};
        material.GetNormal_f64(&out, &in);
        // Exact comparison, as the normal must be passed through and not normalised again.
        EXPECT_EQ(out.x, normal.x);
        EXPECT_EQ(out.y, normal.y);
        EXPECT_EQ(out.z, normal.z);
    }
}

// ---- Combining the light ----

TEST(MaterialRender, CombinesTheGatheredLight) {
    const TBitmapPtr specMap = MakeMap({{0.2f, 0.4f, 0.6f, 1.0f}});
    // The three lights differ per channel and add up to (1,2,4), so leaving one out or swapping
    // channels changes the colour.
    const _ZK_VEC4D_F64 area{1, 0, 0.5, 1}, sky{0, 2, 0.5, 1}, bounce{0, 0, 3, 1};
    // The reflection's w of 0.5 shows that the light is copied whole into the output when enabled.
    // When disabled the output is black with w = 1.
    const _ZK_VEC4D_F64 specular{0.1, 0.2, 0.3, 1}, reflection{0.01, 0.02, 0.03, 0.5};
    const _ZK_VEC4D_F32 diffuse{0.5f, 0.25f, 1.0f, 1.0f};
    // The blue weight 2 checks that specular colours are not clamped to 1. Blended half and half
    // with the map, the weights become 0.35, 0.7 and 1.3.
    const _ZK_VEC4D_F32 specColour{0.5f, 1.0f, 2.0f, 1.0f};
    const struct {
        const char* name;
        uint32_t specOn, reflOn;
        HZK_BITMAP__* specMap;
        float specWeight;
        _ZK_VEC3D_F64 s; // the specular colour expected
    } cases[] = {
        {"diffuse only", 0, 0, nullptr, 1.0f, {0, 0, 0}},
        {"specular colour", 1, 0, nullptr, 1.0f, {0.5, 1.0, 2.0}},
        {"specular map, no power 2.2", 1, 0, specMap.get(), 0.0f, {0.2f, 0.4f, 0.6f}},
        {"specular map and colour",
         1,
         1,
         specMap.get(),
         0.5f,
         {0.2f + (0.5f - 0.2f) * 0.5f, 0.4f + (1.0f - 0.4f) * 0.5f, 0.6f + (2.0f - 0.6f) * 0.5f}},
        {"reflection", 0, 1, nullptr, 1.0f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _MATERIAL_STRUCT m = TMaterial::DefaultMaterialStruct();
        m.DiffuseColor = diffuse;
        m.SpecularEnable = c.specOn;
        m.SpecularColor = specColour;
        m.SpecularColor.w = c.specWeight;
        m.SpecularMap = c.specMap;
        m.ReflectionEnable = c.reflOn;
        const TMaterial material = WithStruct(m);
        _MATERIAL_RENDER_INPUT_F64 in{};
        in.UVW = {0.5, 0.5, 0};
        in.AreaLight = area;
        in.SkyLight = sky;
        in.BounceLight = bounce;
        in.SpecularLight = specular;
        in.ReflectionLight = reflection;
        _MATERIAL_RENDER_OUTPUT_F64 out;
        // Fills the output with a pattern, so a part that is left unwritten when its term is off
        // can't pass for zero.
        std::memset(&out, 0xCD, sizeof out);
        ASSERT_EQ(material.Render_f64(&out, &in), 0);

        const double d[3] = {0.5, 0.25, 1.0};
        const double light[3] = {1, 2, 4};
        const double wantSpecular[3] = {0.1 * c.s.x, 0.2 * c.s.y, 0.3 * c.s.z};
        const double refl[3] = {0.01, 0.02, 0.03};
        EXPECT_EQ(out.Diffuse.x, d[0]);
        EXPECT_EQ(out.Diffuse.z, d[2]);
        EXPECT_EQ(out.Specular.x, wantSpecular[0]);
        EXPECT_EQ(out.Specular.y, wantSpecular[1]);
        EXPECT_EQ(out.Specular.z, wantSpecular[2]);
        EXPECT_EQ(out.Specular.w, 1.0);
        EXPECT_EQ(out.Reflection.x, c.reflOn ? refl[0] : 0.0);
        EXPECT_EQ(out.Reflection.w, c.reflOn ? 0.5 : 1.0);
        for (int k = 0; k < 3; ++k) {
            // For red with specular map, colour and reflection: 1 * 0.5 + 0.1 * 0.35 + 0.01 =
            // 0.545.
            const double want = light[k] * d[k] + wantSpecular[k] + (c.reflOn ? refl[k] : 0.0);
            EXPECT_DOUBLE_EQ((&out.Color.x)[k], want) << "channel " << k;
        }
        EXPECT_EQ(out.Color.w, 1.0);
    }
}

TEST(MaterialRender, NoLightIsBlack) {
    _MATERIAL_STRUCT m = TMaterial::DefaultMaterialStruct();
    // Specular is on by default, so with this the three terms all run on zero light; none may add
    // anything of its own, and w still has to be 1.
    m.ReflectionEnable = 1;
    const TMaterial material = WithStruct(m);
    _MATERIAL_RENDER_INPUT_F64 in{};
    _MATERIAL_RENDER_OUTPUT_F64 out;
    ASSERT_EQ(material.Render_f64(&out, &in), 0);
    EXPECT_EQ(out.Color.x, 0.0);
    EXPECT_EQ(out.Color.y, 0.0);
    EXPECT_EQ(out.Color.z, 0.0);
    EXPECT_EQ(out.Color.w, 1.0);
}

TEST(MaterialRender, PreRenderNeverAsksForReflections) {
    for (uint32_t specOn : {0u, 1u, 7u}) {
        _MATERIAL_STRUCT m = TMaterial::DefaultMaterialStruct();
        m.SpecularEnable = specOn;
        // Enabling reflection does not make PreRender ask for rays: the request stays 0, and the
        // flag only decides whether Render_f64 adds the reflection light it is given.
        m.ReflectionEnable = 1;
        const TMaterial material = WithStruct(m);
        _MATERIAL_PRERENDER_STRUCT p64, p32;
        std::memset(&p64, 0xCD, sizeof p64);
        std::memset(&p32, 0xCD, sizeof p32);
        EXPECT_EQ(material.PreRender_f64(&p64, nullptr), 0);
        EXPECT_EQ(material.PreRender_f32(&p32, nullptr), 0);
        // The record is seven 32-bit fields without padding, so it can be compared as bytes. The
        // value 7 must come through as 7, not as 1, and the single-precision call gives the same
        // answer because it forwards to the double one.
        const uint32_t want[7] = {specOn, 1, 1, 0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(&p64, want, sizeof want), 0);
        EXPECT_EQ(std::memcmp(&p32, want, sizeof want), 0);
    }
}

TEST(MaterialRender, SinglePrecisionShadingSlotsWriteNothing) {
    const TMaterial material;
    _MATERIAL_RENDER_INPUT_F32 in{};
    // The nines and the byte pattern are marks that must survive. The return values differ: null
    // from the diffuse call, the caller's own pointer from the normal call, and 0 from the render
    // call.
    _ZK_VEC4D_F32 diffuse{9, 9, 9, 9};
    _ZK_VEC3D_F32 normal{9, 9, 9};
    _MATERIAL_RENDER_OUTPUT_F32 out;
    std::memset(&out, 0xCD, sizeof out);
    const _MATERIAL_RENDER_OUTPUT_F32 before = out;
    EXPECT_EQ(material.GetDiffuse_f32(&diffuse, &in), nullptr);
    EXPECT_EQ(material.GetNormal_f32(&normal, &in), &normal);
    EXPECT_EQ(material.Render_f32(&out, &in), 0);
    EXPECT_EQ(diffuse.x, 9.0f);
    EXPECT_EQ(normal.z, 9.0f);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
}

TEST(MaterialRender, WorkersShareOneMaterial) {
    // The render path only reads: many threads get what one thread gets.
    const _ZK_VEC3D_F32 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const _ZK_VEC3D_F32 uv[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const TMeshPtr mesh = MakeTriangle(p, uv);
    const _ZK_MAT4X4_F64 frame = FaceFrame(p);
    const TBitmapPtr diffuse = MakeMap({{0.1f, 0.5f, 0.9f, 1}, {0.8f, 0.3f, 0.2f, 1}});
    const TBitmapPtr normals = MakeMap({{0.7f, 0.4f, 0.9f, 1}, {0.2f, 0.6f, 0.8f, 1}});
    _MATERIAL_STRUCT m = TMaterial::DefaultMaterialStruct();
    m.DiffuseMap = diffuse.get();
    m.DiffuseColor.w = 0.3f;
    m.NormalMap = normals.get();
    const TMaterial material = WithStruct(m);

    // The result depends on i alone, so a thread can repeat any hit. Over 2000 hits u climbs to
    // about 26 and v to about 14, and the cosine passes 1 halfway, so both the table steps and the
    // upper clamp are read.
    auto shade = [&](int i, _ZK_VEC3D_F64* n, _MATERIAL_RENDER_OUTPUT_F64* out) {
        _MATERIAL_RENDER_INPUT_F64 in{};
        in.Mesh = mesh.get();
        in.Normal = {0, 0, 1};
        in.FaceFrame = &frame;
        in.UVW = {i * 0.013, i * 0.007, 0};
        in.SkyLight = {1, 1, 1, 1};
        in.SpecularLight = {0.5, 0.5, 0.5, 1};
        material.GetNormal_f64(n, &in);
        material.Render_f64(out, &in);
        return material.CalcSpecular_f64(i / 1000.0, &in);
    };
    const int kHits = 2000, kThreads = 4;
    std::vector<_ZK_VEC3D_F64> wantN(kHits);
    std::vector<_MATERIAL_RENDER_OUTPUT_F64> wantOut(kHits);
    std::vector<double> wantS(kHits);
    // The expected results are made on one thread before the workers start, which then only read
    // them.
    for (int i = 0; i < kHits; ++i) wantS[i] = shade(i, &wantN[i], &wantOut[i]);

    // One counter per thread, so the workers share no written element; they are read after the
    // joins.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run. The references
        // stay valid since the threads are joined before the test ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kHits; ++i) {
                _ZK_VEC3D_F64 n;
                _MATERIAL_RENDER_OUTPUT_F64 out;
                const double s = shade(i, &n, &out);
                // Compared byte for byte, with no tolerance: the same reads and arithmetic must
                // give the same bits on any thread.
                mismatches[t] += s != wantS[i] || std::memcmp(&n, &wantN[i], sizeof n) != 0 ||
                                 std::memcmp(&out, &wantOut[i], sizeof out) != 0;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace

// ---- Maps and their holders ----

// A material holds each map its record names: copies and assignments hold
// them too, a new record drops the old maps, destruction drops the rest. A
// map named twice is held twice.
TEST(MaterialMaps, MaterialsHoldTheMapsTheyName) {
    const TBitmapPtr a = MakeMap({{1, 0, 0, 1}});
    const TBitmapPtr b = MakeMap({{0, 1, 0, 1}});
    const auto holders = [](const TBitmapPtr& p) { return ZK_Bitmap_GetHolderCount(p.get()); };
    _MATERIAL_STRUCT m = TMaterial::DefaultMaterialStruct();
    m.DiffuseMap = a.get();
    // The same map sits in two slots, so one material accounts for two of its holders.
    m.SpecularMap = a.get();
    m.NormalMap = b.get();
    {
        TMaterial first = WithStruct(m);
        EXPECT_EQ(holders(a), 3u); // its maker and both slots
        EXPECT_EQ(holders(b), 2u);
        // The new holds come before the old drops, so the count of a goes 3, 5, 3 and does not dip
        // below where it started.
        first.SetMaterialStruct(&m); // the same record again changes nothing
        EXPECT_EQ(holders(a), 3u);
        {
            const TMaterial copy = first;
            TMaterial assigned;
            // The target held no maps, so this adds two holders of a: 3 with the first material, 5
            // with the copy, 7 now.
            assigned = first;
            EXPECT_EQ(holders(a), 7u);
            assigned = assigned; // self-assignment keeps the count
            EXPECT_EQ(holders(a), 7u);
            // The temporary names no maps, so assigning it releases the two holds on a and adds
            // none.
            assigned = TMaterial();
            EXPECT_EQ(holders(a), 5u);
        }
        EXPECT_EQ(holders(b), 2u);
        _MATERIAL_STRUCT cleared = m;
        cleared.SpecularMap = nullptr;
        cleared.NormalMap = a.get();
        // Map a moves from the specular to the normal slot and is still named twice, so its count
        // stays at 3, while b loses the material and keeps only its maker.
        first.SetMaterialStruct(&cleared);
        EXPECT_EQ(holders(a), 3u);
        EXPECT_EQ(holders(b), 1u);
    }
    // With the materials gone only the makers' holders remain; a higher count would mean a leaked
    // hold, a lower one a drop too many.
    EXPECT_EQ(holders(a), 1u);
    EXPECT_EQ(holders(b), 1u);
}

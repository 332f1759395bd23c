#include "io/obj_reader.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/obj_mesh_testutil.h"

namespace torvane::io::test {
namespace {

// Reads text into a mesh and returns its contents; fails the test when the
// reader fails, or when the build from a parsed file or a read in small
// pieces gives another mesh.
MeshData Read(const std::string& text) {
    HZK_MESH__* mesh = nullptr;
    EXPECT_EQ(Create_ZKMesh_From_OBJ3D_A(text.c_str(), &mesh), 0) << text;
    if (mesh == nullptr) return {};
    MeshData d = Extract(mesh);
    EXPECT_EQ(ZK_Mesh_Release(mesh), 0);
    EXPECT_TRUE(ReadByParsedFile(text) == d) << text;
    for (int64_t piece : {1, 7})
        EXPECT_TRUE(ReadInPieces(text, piece, 1) == d) << piece << "\n" << text;
    return d;
}

constexpr float kZero = 1e-32f; // what a written 0 reads as

} // namespace

TEST(ObjIndices, RelativeIndexRule) {
    struct Case {
        int32_t index, count, want;
    } cases[] = {{1, 0, 0},
                 {5, 3, 4},
                 {0, 7, 0},
                 {-1, 3, 2},
                 {-3, 3, 0},
                 {-4, 3, -1},
                 {-2147483647 - 1, 5, -2147483643},
                 {2147483647, 0, 2147483646}};
    for (const Case& c : cases)
        EXPECT_EQ(Get_ReleativeIndex(c.index, c.count), c.want) << c.index << " " << c.count;
}

TEST(ObjIndices, TriFaceWalksTheFan) {
    _OBJ3D_ELEMENT* e = OBJ3D_Read_Line_PolygonA("1/2/3 4/5/6 7/8/9 -1/-2/-3", 0, 0);
    ASSERT_NE(e, nullptr);
    const auto* p = reinterpret_cast<const _OBJ3D_ELEMENT_POLYGON*>(e);
    _ZK_LFACE fp, ft, fn;
    ASSERT_EQ(Get_TriFace(p, 0, 10, 20, 30, &fp, &ft, &fn), 0);
    EXPECT_EQ((Face{fp.i0, fp.i1, fp.i2}), (Face{0, 3, 6}));
    EXPECT_EQ((Face{ft.i0, ft.i1, ft.i2}), (Face{1, 4, 7}));
    EXPECT_EQ((Face{fn.i0, fn.i1, fn.i2}), (Face{2, 5, 8}));
    ASSERT_EQ(Get_TriFace(p, 1, 10, 20, 30, &fp, nullptr, nullptr), 0);
    EXPECT_EQ((Face{fp.i0, fp.i1, fp.i2}), (Face{0, 6, 9}));
    ASSERT_EQ(Get_TriFace(p, 1, 10, 20, 30, nullptr, &ft, nullptr), 0);
    EXPECT_EQ((Face{ft.i0, ft.i1, ft.i2}), (Face{1, 7, 18}));
    EXPECT_EQ(Get_TriFace(p, 2, 10, 20, 30, &fp, &ft, &fn), -1);
    EXPECT_EQ(Get_TriFace(p, -1, 10, 20, 30, &fp, &ft, &fn), -1);
    EXPECT_EQ(Get_TriFace(nullptr, 0, 10, 20, 30, &fp, &ft, &fn), -1);
    OBJ3D_BFIM_ReleaseElement(e);
}

TEST(ObjBuild, QuadsAreFannedInWindingOrder) {
    const MeshData d = Read("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    EXPECT_EQ(d.faces, 2u);
    EXPECT_EQ(d.facePos, (std::vector<Face>{{0, 1, 2}, {0, 2, 3}}));
    EXPECT_EQ(d.pos[2], (Vec{1, 1, kZero}));
    // No vt or vn in the file: one texture coordinate, index 0, and a flat
    // normal for each triangle.
    EXPECT_EQ(d.tex, (std::vector<Vec>{{0, 0, 0}}));
    EXPECT_EQ(d.nrm, (std::vector<Vec>{{0, 0, 1}, {0, 0, 1}}));
    EXPECT_EQ(d.faceTex, (std::vector<Face>{{0, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(d.faceNrm, (std::vector<Face>{{0, 0, 0}, {1, 1, 1}}));
    EXPECT_EQ(d.maps, 1u);
    EXPECT_EQ(d.normX, 1u);
    EXPECT_EQ(d.normY, 1u);
}

TEST(ObjBuild, NegativeIndicesCountBackFromWhatWasReadSoFar) {
    const MeshData d = Read("v 1 1 1\nv 2 2 2\nv 3 3 3\nf -3 -2 -1\n"
                            "v 4 4 4\nv 5 5 5\nv 6 6 6\nf -3 -2 -1\nf -1 -4 1\n");
    EXPECT_EQ(d.facePos, (std::vector<Face>{{0, 1, 2}, {3, 4, 5}, {5, 2, 0}}));
}

TEST(ObjBuild, TextureCoordinatesAreFlippedAndNormalsKept) {
    const MeshData d = Read("v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                            "vt 0.25 0.75 0.5\nvt 1 1\nvt 0.5\n"
                            "vn 0 0 -1\nvn 1 0 0\n"
                            "f 1/1/2 2/2/1 3/3/2\nf 1//2 2//1 3//2\n");
    EXPECT_EQ(d.tex, (std::vector<Vec>{{0.25f, 0.25f, 0.5f}, {1, 1.0f - 1, 0}, {0.5f, 1, 0}}));
    EXPECT_EQ(d.nrm, (std::vector<Vec>{{kZero, kZero, -1}, {1, kZero, kZero}}));
    EXPECT_EQ(d.faceTex, (std::vector<Face>{{0, 1, 2}, {0, 0, 0}}));
    EXPECT_EQ(d.faceNrm, (std::vector<Face>{{1, 0, 1}, {1, 0, 1}}));
}

TEST(ObjBuild, UnreadableStatementsDoNotCount) {
    // "v 9 9" has too few numbers: the relative indices skip it.
    const MeshData d = Read("v 1 1 1\nv 9 9\nv 2 2 2\nv 3 3 3\nf -3 -2 -1\ng\ns on\nf\n");
    EXPECT_EQ(d.pos.size(), 3u);
    EXPECT_EQ(d.pos[1], (Vec{2, 2, 2}));
    EXPECT_EQ(d.facePos, (std::vector<Face>{{0, 1, 2}}));
}

TEST(ObjBuild, PositiveIndicesMayReferToLaterVertices) {
    const MeshData d = Read("f 1 2 3\nv 1 1 1\nv 2 2 2\nv 3 3 3\n");
    EXPECT_EQ(d.facePos, (std::vector<Face>{{0, 1, 2}}));
}

TEST(ObjBuild, TrianglesWithPositionIndicesOutsideAreLeftOut) {
    const std::string verts = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvn 0 0 1\n";
    struct Case {
        const char* faces;
        std::vector<Face> want;
    } cases[] = {
        {"f 1 2 3 9\n", {{0, 1, 2}}},         // the fan's second triangle names vertex 9
        {"f 9 1 2\nf 1 2 3\n", {{0, 1, 2}}},  //
        {"f -5 1 2\nf 2 3 4\n", {{1, 2, 3}}}, // counts back past the first vertex
        {"f 2147483647 1 2\nf -2147483648 1 2\nf 1 2 3\n", {{0, 1, 2}}},
        {"f 0 1 2\n", {{0, 0, 1}}}, // 0 stays 0, like an absent index
    };
    for (const Case& c : cases) EXPECT_EQ(Read(verts + c.faces).facePos, c.want) << c.faces;
}

// Texture and normal indices outside their lists do not drop the triangle:
// the texture coordinate is 0, the corner gets the flat normal.
TEST(ObjBuild, TextureAndNormalIndicesOutsideKeepTheTriangle) {
    const std::string verts = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.5\nvt 1 1\nvn 1 0 0\n";
    struct Case {
        const char* faces;
        Face tex, nrm;
    } cases[] = {
        {"f 1/2/1 2/3/1 3/-3/1\n", {1, 0, 0}, {0, 0, 0}}, // vt 3 of 2, vt -3 of 2
        {"f 1/1/1 2/1/2 3/1/-2\n", {0, 0, 0}, {0, 1, 1}}, // vn 2 of 1, vn -2 of 1
        {"f 1/1/0 2/2/1 3/1/9\n", {0, 1, 0}, {1, 0, 1}},  // vn 0 counts as absent
        {"f 1//1 2 3/2\n", {0, 0, 1}, {0, 1, 1}},         // mixed forms
        {"f 1/0 2/2147483647 3\n", {0, 0, 0}, {1, 1, 1}}, //
    };
    for (const Case& c : cases) {
        const MeshData d = Read(verts + c.faces);
        ASSERT_EQ(d.faces, 1u) << c.faces;
        EXPECT_EQ(d.faceTex[0], c.tex) << c.faces;
        EXPECT_EQ(d.faceNrm[0], c.nrm) << c.faces;
        const bool flat = c.nrm[0] == 1 || c.nrm[1] == 1 || c.nrm[2] == 1;
        EXPECT_EQ(d.nrm.size(), flat ? 2u : 1u) << c.faces;
        if (flat) {
            EXPECT_EQ(d.nrm[1], (Vec{0, 0, 1})) << c.faces;
        }
    }
}

// A corner without a normal gets its triangle's geometric normal, by the
// right-hand rule on the file's winding; the flat normals follow the file's
// normals in triangle order, one per triangle that needs one.
TEST(ObjBuild, CornersWithoutANormalGetTheFlatNormal) {
    const MeshData d = Read("v 0 0 0\nv 2 0 0\nv 0 0 3\nv 0 4 0\nvn 0.6 0.8 0\n"
                            "f 1 2 3\n"          // in the x-z plane: (0, -1, 0)
                            "f 1 3 2\n"          // reversed: (0, 1, 0)
                            "f 1//1 2//1 4//1\n" // every corner has one: no flat normal
                            "f 1//1 4 3\n"       // corners 1 and 2 only: (1, 0, 0)
                            "f 1 2 2\n"          // no area: (0, 0, 1)
    );
    EXPECT_EQ(d.nrm,
              (std::vector<Vec>{{0.6f, 0.8f, kZero}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}));
    EXPECT_EQ(d.faceNrm,
              (std::vector<Face>{{1, 1, 1}, {2, 2, 2}, {0, 0, 0}, {0, 3, 3}, {4, 4, 4}}));
    // The largest coordinates the reader gives still make a unit normal.
    const MeshData big = Read("v -1e32 -1e32 0\nv 1e32 -1e32 0\nv 1e32 1e32 1e32\nf 1 2 3\n");
    ASSERT_EQ(big.nrm.size(), 1u);
    const Vec n = big.nrm[0];
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-6f);
    EXPECT_NEAR(n[2], -2 * n[1], 1e-6f);
    EXPECT_EQ(n[0], 0.0f);
}

// A torus exported with v/vt/vn faces but no vn lines: every triangle is
// read, and its flat normal points out of the tube.
TEST(ObjFiles, TorusThatNamesNormalsItNeverLists) {
    const MeshData d = Read(TorusWithoutNormals(8, 4));
    ASSERT_EQ(d.faces, 64u);
    ASSERT_EQ(d.nrm.size(), 64u);
    EXPECT_EQ(d.tex.size(), 45u);
    for (uint32_t f = 0; f < d.faces; ++f) {
        EXPECT_EQ(d.faceNrm[f], (Face{int32_t(f), int32_t(f), int32_t(f)}));
        double c[3] = {0, 0, 0};
        for (int32_t i : d.facePos[f])
            for (int k = 0; k < 3; ++k) c[k] += d.pos[size_t(i)][size_t(k)] / 3.0;
        const double ring = std::hypot(c[0], c[1]);
        const double out[3] = {c[0] - 2 * c[0] / ring, c[1] - 2 * c[1] / ring, c[2]};
        const Vec& n = d.nrm[f];
        EXPECT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0.0) << f;
    }
}

// Exporters that separate values with tabs give the mesh of the same file
// written with spaces.
TEST(ObjBuild, TabsSeparateValuesLikeSpaces) {
    const std::string spaces = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.5\nvn 0 0 1\n"
                               "g  name\nf 1/1/1 2/1/1 3/1/1\n";
    std::string tabs = spaces;
    for (char& ch : tabs)
        if (ch == ' ') ch = '\t';
    const MeshData d = Read(tabs);
    EXPECT_EQ(d.pos[1], (Vec{1, kZero, kZero}));
    EXPECT_EQ(d.tex, (std::vector<Vec>{{0.25f, 0.5f, 0}}));
    EXPECT_EQ(d.faceNrm, (std::vector<Face>{{0, 0, 0}}));
    EXPECT_TRUE(d == Read(spaces));
    EXPECT_TRUE(Read("v\t \t1 \t2\t 3\nv 4 5 6\nv 7 8 9\nf \t1\t 2 \t3\t\n") ==
                Read("v 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3\n"));
}

TEST(ObjBuild, FilesWithoutAVertexOrATriangleFail) {
    const char* texts[] = {
        "",                            // nothing recognised
        "o only\n",                    //
        "v 1 2 3\nv 4 5 6\nv 7 8 9\n", // no face
        "v 1 2 3\nv 4 5 6\nf 1 2\n",   // no polygon with three vertices
        "vt 1 2\nf 1 2 3\n",           // no vertex
        "v 1 2 3\nf 1 2 9\nf 7 8 9\n", // every triangle names a missing vertex
        "v 1 2\nf 1 1 1\n",            // the only v is unreadable
    };
    for (const char* text : texts) {
        HZK_MESH__* mesh = reinterpret_cast<HZK_MESH__*>(0x1);
        EXPECT_EQ(Create_ZKMesh_From_OBJ3D_A(text, &mesh), -1) << text;
        EXPECT_EQ(mesh, reinterpret_cast<HZK_MESH__*>(0x1)) << text;
    }
    HZK_MESH__* mesh = nullptr;
    EXPECT_EQ(Create_ZKMesh_From_OBJ3D_A(nullptr, &mesh), -1);
    EXPECT_EQ(Create_ZKMesh_From_OBJ3D_A("v 1 2 3\nf 1 1 1\n", nullptr), -1);
    EXPECT_EQ(Create_ZKMesh_From_OBJ3D_W(nullptr, &mesh), -1);
    EXPECT_EQ(Create_ZKMesh_From_BinOBJ3D(nullptr, &mesh), -1);
    EXPECT_EQ(mesh, nullptr);
}

TEST(ObjBuild, Utf16TextGivesTheSameMesh) {
    const std::string text = Slurp("teapot.obj");
    const std::u16string wide(text.begin(), text.end());
    HZK_MESH__* mesh = nullptr;
    ASSERT_EQ(Create_ZKMesh_From_OBJ3D_W(wide.c_str(), &mesh), 0);
    const MeshData d = Extract(mesh);
    ZK_Mesh_Release(mesh);
    EXPECT_TRUE(d == Read(text));
    EXPECT_TRUE(ReadByParsedFile(wide) == d);
    EXPECT_TRUE(ReadInPieces(wide, 100, 1) == d);
}

TEST(ObjFiles, TeapotQuadsWithTextureAndNormals) {
    const MeshData d = Read(Slurp("teapot.obj"));
    EXPECT_EQ(d.faces, 1284u); // 642 quads
    EXPECT_EQ(d.pos.size(), 672u);
    EXPECT_EQ(d.tex.size(), 893u);
    EXPECT_EQ(d.nrm.size(), 527u);
    EXPECT_EQ(d.pos[0], (Vec{0.020283f, kZero, -0.046747f}));
    EXPECT_EQ(d.pos[671], (Vec{-0.072023f, 0.107274f, 0.008037f}));
    EXPECT_EQ(d.nrm[0], (Vec{-0.9225f, 0.0539f, -0.3821f}));
    EXPECT_EQ(d.tex[0], (Vec{0.538295f, 1.0f - 0.080892f, 0}));
    // "f 481/1/1 194/2/2 197/3/3 475/4/4"
    EXPECT_EQ(d.facePos[0], (Face{480, 193, 196}));
    EXPECT_EQ(d.facePos[1], (Face{480, 196, 474}));
    EXPECT_EQ(d.faceTex[1], (Face{0, 2, 3}));
    EXPECT_EQ(d.faceNrm[1], (Face{0, 2, 3}));
}

TEST(ObjFiles, BunnyTrianglesWithAMissingMaterialLibrary) {
    const MeshData d = Read(Slurp("bunny.obj"));
    EXPECT_EQ(d.faces, 4968u);
    EXPECT_EQ(d.pos.size(), 2503u);
    EXPECT_EQ(d.tex.size(), 1u);
    EXPECT_EQ(d.nrm.size(), 6503u);
    EXPECT_EQ(d.pos[0], (Vec{-0.086562f, 0.039417f, 0.008433f}));
    EXPECT_EQ(d.pos[1], (Vec{-0.089698f, 0.036638f, 0.013775f}));
    EXPECT_EQ(d.nrm[6502], (Vec{-0.344299f, -0.925030f, 0.160556f}));
    // "f 1416//6501 1687//6502 2503//6503"
    EXPECT_EQ(d.facePos[4967], (Face{1415, 1686, 2502}));
    EXPECT_EQ(d.faceNrm[4967], (Face{6500, 6501, 6502}));
    EXPECT_EQ(d.faceTex[4967], (Face{0, 0, 0}));
}

namespace {

// Makes a locale with a decimal comma available, generating it when the
// system lacks it (possible as root). Returns the name, or "" with a reason.
std::string CommaLocale(std::string* why) {
    const char* name = "de_DE.UTF-8";
    if (std::setlocale(LC_ALL, name) == nullptr) {
        // A fixed command with fixed arguments: nothing here comes from outside.
        // localedef may report warnings through its exit status and still make
        // the locale, so only the second setlocale decides.
        const int rc = std::system("localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1");
        (void)rc;
        if (std::setlocale(LC_ALL, name) == nullptr) {
            *why = "the locale de_DE.UTF-8 is missing and localedef could not generate it";
            std::setlocale(LC_ALL, "C");
            return "";
        }
    }
    const bool comma = std::localeconv()->decimal_point[0] == ',';
    std::setlocale(LC_ALL, "C");
    if (!comma) {
        *why = "de_DE.UTF-8 does not use a decimal comma here";
        return "";
    }
    return name;
}

} // namespace

TEST(ObjFiles, ADecimalCommaLocaleGivesTheSameMesh) {
    std::string why;
    const std::string locale = CommaLocale(&why);
    if (locale.empty()) GTEST_SKIP() << why;
    const std::string text = Slurp("teapot.obj") + "v 1.5 -2.25e-1 3\nf -1 -2 -3\n";
    const MeshData plain = Read(text);
    ASSERT_NE(std::setlocale(LC_ALL, locale.c_str()), nullptr);
    const MeshData comma = Read(text);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(comma.pos.back(), (Vec{1.5f, -0.225f, 3}));
    EXPECT_TRUE(comma == plain);
}

} // namespace torvane::io::test

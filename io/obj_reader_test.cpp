#include "io/obj_reader.h"

#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Face = std::array<int32_t, 3>;
using Vec = std::array<float, 3>;

// Everything the reader puts into a mesh, copied out for comparison.
struct MeshData {
    uint32_t faces = 0;
    std::vector<Vec> pos, tex, nrm;
    std::vector<Face> facePos, faceTex, faceNrm;
    uint32_t maps = 0, normX = 0, normY = 0;
    bool operator==(const MeshData&) const = default;
};

// A sub-mesh's vertices (Vec) or index triples (Face) as arrays.
template <class Out, class Rec, class Count, class Get>
std::vector<Out> Copy(HZK_MESH_VF sub, Count count, Get get) {
    std::vector<Rec> recs(count(sub));
    EXPECT_EQ(get(sub, recs.data(), 0, 0), 0);
    std::vector<Out> out(recs.size());
    static_assert(sizeof(Rec) == sizeof(Out));
    if (!recs.empty()) std::memcpy(out.data(), recs.data(), recs.size() * sizeof(Rec));
    return out;
}
std::vector<Vec> Verts(HZK_MESH_VF sub) {
    return Copy<Vec, _ZK_VEC3D_F32>(sub, ZK_Mesh_VF_GetNumVerts, ZK_Mesh_VF_GetVerts);
}
std::vector<Face> Faces(HZK_MESH_VF sub) {
    return Copy<Face, _ZK_LFACE>(sub, ZK_Mesh_VF_GetNumFaces, ZK_Mesh_VF_GetFaces);
}

MeshData Extract(HZK_MESH__* mesh) {
    MeshData d;
    d.faces = ZK_Mesh_GetNumFaces(mesh);
    d.pos = Verts(ZK_Mesh_GetSubMeshPos(mesh));
    d.tex = Verts(ZK_Mesh_GetSubMeshMap(mesh, 0));
    d.nrm = Verts(ZK_Mesh_GetSubMeshNormZ(mesh));
    d.facePos = Faces(ZK_Mesh_GetSubMeshPos(mesh));
    d.faceTex = Faces(ZK_Mesh_GetSubMeshMap(mesh, 0));
    d.faceNrm = Faces(ZK_Mesh_GetSubMeshNormZ(mesh));
    d.maps = ZK_Mesh_GetNumEnabledMaps(mesh);
    d.normX = ZK_Mesh_VF_GetNumVerts(ZK_Mesh_GetSubMeshNormX(mesh));
    d.normY = ZK_Mesh_VF_GetNumVerts(ZK_Mesh_GetSubMeshNormY(mesh));
    return d;
}

// Reads text into a mesh and returns its contents; fails the test when the
// reader fails.
MeshData Read(const std::string& text) {
    HZK_MESH__* mesh = nullptr;
    EXPECT_EQ(Create_ZKMesh_From_OBJ3D_A(text.c_str(), &mesh), 0) << text;
    if (mesh == nullptr) return {};
    MeshData d = Extract(mesh);
    EXPECT_EQ(ZK_Mesh_Release(mesh), 0);
    return d;
}

std::string Slurp(const std::string& name) {
    std::ifstream in(std::string(TORVANE_TESTDATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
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
    // No vt or vn in the file: one texture coordinate and the preset normal, both index 0.
    EXPECT_EQ(d.tex, (std::vector<Vec>{{0, 0, 0}}));
    EXPECT_EQ(d.nrm, (std::vector<Vec>{{0, 0, 1}}));
    EXPECT_EQ(d.faceTex, (std::vector<Face>{{0, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(d.faceNrm, (std::vector<Face>{{0, 0, 0}, {0, 0, 0}}));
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

TEST(ObjBuild, TrianglesWithIndicesOutsideTheirListsAreLeftOut) {
    const std::string verts = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvn 0 0 1\n";
    struct Case {
        const char* faces;
        std::vector<Face> want;
    } cases[] = {
        {"f 1 2 3 9\n", {{0, 1, 2}}},                 // the fan's second triangle names vertex 9
        {"f 9 1 2\nf 1 2 3\n", {{0, 1, 2}}},          //
        {"f -5 1 2\nf 2 3 4\n", {{1, 2, 3}}},         // counts back past the first vertex
        {"f 1/2 2/1 3/1\nf 2 3 4\n", {{1, 2, 3}}},    // texture coordinate 2 of 1
        {"f 1//2 2//1 3//1\nf 2 3 4\n", {{1, 2, 3}}}, // normal 2 of 1
        {"f 2147483647 1 2\nf -2147483648 1 2\nf 1 2 3\n", {{0, 1, 2}}},
        {"f 0 1 2\n", {{0, 0, 1}}}, // 0 stays 0, like an absent index
    };
    for (const Case& c : cases) EXPECT_EQ(Read(verts + c.faces).facePos, c.want) << c.faces;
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
    EXPECT_TRUE(Extract(mesh) == Read(text));
    ZK_Mesh_Release(mesh);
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

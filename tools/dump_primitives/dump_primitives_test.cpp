/*
 * Checks the catalogue and the OBJ writer together. The catalogue is searched for the class names
 * it must hold, then each sample goes through CreateRenderMesh, MeshToOBJ and the OBJ reader, and
 * the result is compared with the mesh it came from. The last test pins parts of the text itself
 * and how WriteTextFile ends on success and on failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "io/obj_reader.h"
#include "scene/scene_testutil.h"
#include "tools/dump_primitives/obj_writer.h"
#include "tools/dump_primitives/primitive_catalog.h"

namespace {

using namespace dump_primitives;

using torvane::scene::test::Channel;

_ZK_VEC3D_F32 CornerVert(const Channel& c, size_t f, int k) {
    return c.Verts[torvane::scene::test::Corner(c.Faces[f], k)];
}

// The reader stores magnitudes below 1e-32 as 1e-32, so zero comes back as
// a tiny value; everything else within float rounding.
bool Same(float a, float b) {
    // The tolerance is absolute up to magnitude 1 and relative above it: near 0.5 it is 1e-6, at
    // 50 it is 5e-5. A NaN on either side makes the comparison false and so counts as a mismatch.
    return std::fabs(a - b) <= 1e-6f * std::fmax(1.0f, std::fabs(a));
}
bool Same(const _ZK_VEC3D_F32& a, const _ZK_VEC3D_F32& b) {
    return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z);
}

TEST(DumpPrimitives, EveryKindIsInTheCatalogue) {
    std::vector<std::u16string> classes;
    for (const TPrimitiveSample& s : PrimitiveCatalog())
        classes.push_back(s.Object->_GetClassName());
    // The catalogue leaves out null samples and has a single fixed mesh entry, so a failed
    // GridMesh shows up here as a missing class.
    for (const char16_t* name :
         {u"TGeomPlane", u"TGeomBox", u"TGeomPyramid", u"TGeomCircle", u"TGeomSphere", u"TGeomCone",
          u"TGeomCylinder", u"TGeomTorus", u"TGeomFixedMesh", u"TLightPlane"})
        EXPECT_NE(std::find(classes.begin(), classes.end(), name), classes.end());
}

// Written and read back, every primitive has the same triangles with the
// same corner positions, texture coordinates and normals.
TEST(DumpPrimitives, ObjRoundTripKeepsTrianglesAndPositions) {
    for (const TPrimitiveSample& s : PrimitiveCatalog()) {
        SCOPED_TRACE(s.Name);
        HZK_MESH__* mesh = s.Object->CreateRenderMesh(nullptr);
        ASSERT_NE(mesh, nullptr);
        const std::string text = MeshToOBJ(mesh, s.Name);
        HZK_MESH__* back = nullptr;
        ASSERT_EQ(Create_ZKMesh_From_OBJ3D_A(text.c_str(), &back), 0);
        ASSERT_EQ(ZK_Mesh_GetNumFaces(back), ZK_Mesh_GetNumFaces(mesh));
        const torvane::scene::test::MeshData a = torvane::scene::test::ReadMesh(mesh),
                                             b = torvane::scene::test::ReadMesh(back);
        int mismatches = 0;
        // Corners are compared through the faces, not vertex by vertex, so the reader may number
        // vertices differently. The equal face counts asserted above let f index both meshes.
        for (size_t f = 0; f < a.NumFaces; ++f)
            for (int k = 0; k < 3; ++k) {
                mismatches += !Same(CornerVert(a.Pos, f, k), CornerVert(b.Pos, f, k));
                mismatches += !Same(CornerVert(a.Map, f, k), CornerVert(b.Map, f, k));
                mismatches += !Same(CornerVert(a.Norm, f, k), CornerVert(b.Norm, f, k));
            }
        EXPECT_EQ(mismatches, 0);
        ZK_Mesh_Release(back);
        ZK_Mesh_Release(mesh);
    }
}

TEST(DumpPrimitives, TextFormatAndAtomicWrite) {
    HZK_MESH__* mesh = nullptr;
    ASSERT_EQ(ZK_Mesh_CreatePlane(&mesh, 0, 0, 2, 1, 1, 1, 0, 1), 0);
    const std::string text = MeshToOBJ(mesh, "grid");
    // A 2 x 1 plane centred on the origin starts at (-1, -0.5). Finding it right after the o line
    // also pins the short number form, without trailing zeros.
    EXPECT_NE(text.find("o grid\nv -1 -0.5 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nf 1/1/1 "), std::string::npos) << text;
    EXPECT_TRUE(MeshToOBJ(nullptr, "x").empty());
    ZK_Mesh_Release(mesh);

    const std::string path = ::testing::TempDir() + "dump_primitives_test.obj";
    ASSERT_TRUE(WriteTextFile(path, text));
    std::ifstream in(path, std::ios::binary);
    std::stringstream back;
    back << in.rdbuf();
    EXPECT_EQ(back.str(), text);
    EXPECT_FALSE(std::ifstream(path + ".tmp").good());
    std::remove(path.c_str());
    // The folder does not exist, so the write has to report false.
    EXPECT_FALSE(WriteTextFile("/nonexistent-folder/x.obj", text));
}

} // namespace

// Vertex buffers of one object: counts, and faces whose indices name no
// vertex.
#include "display/gl/gl_mesh_cache.h"

#include <gtest/gtest.h>

#include "display/gl/gl_testutil.h"

namespace torvane::display_gl::test {
namespace {

TEST(GLMeshCache, BuffersCountEdgesAndTrianglesAndDropBadFaces) {
    TORVANE_GL_TARGET_OR_SKIP(target, 8, 8, 0);
    std::string error;
    auto device = TGLDevice::Create(&error);
    ASSERT_NE(device, nullptr) << error;
    const std::vector<_ZK_VEC3D_F32> verts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<_ZK_VEC3D_F32> normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    struct TCase {
        const char* Name;
        std::vector<_ZK_LFACE> Faces;
        uint32_t Triangles;
    };
    const TCase cases[] = {
        {"two good faces", {{0, 1, 2}, {0, 2, 3}}, 2},
        {"an index past the vertices", {{0, 1, 2}, {0, 2, 99}, {1, 2, 3}}, 2},
        {"a negative index", {{0, -1, 2}, {0, 2, 3}}, 1},
        {"every face bad", {{4, 5, 6}}, 0},
    };
    // A triangle and a quad: 3 + 4 edges.
    const auto outline = MakeGeometry(verts, {{0, 1, 2}, {0, 1, 2, 3}});
    for (const TCase& c : cases) {
        HZK_MESH__* mesh = MakeMesh(verts, normals, c.Faces);
        ASSERT_NE(mesh, nullptr) << c.Name;
        TDX9PolygonalMesh buffers(*device, mesh, outline.get(), 42);
        ZK_Mesh_Release(mesh);
        EXPECT_EQ(buffers.GetTriangleCount(), c.Triangles) << c.Name;
        EXPECT_EQ(buffers.GetWireLineCount(), 7u) << c.Name;
        EXPECT_EQ(buffers.GetMeshID(), 42u) << c.Name;
        buffers.DrawTriangles(); // draws only what was kept
    }
    // Neither a mesh nor an outline: nothing to draw.
    TDX9PolygonalMesh empty(*device, nullptr, nullptr, 7);
    EXPECT_EQ(empty.GetTriangleCount(), 0u);
    EXPECT_EQ(empty.GetWireLineCount(), 0u);
    EXPECT_EQ(__CreateDX9PolygonalMesh_From_Object3D(*device, nullptr, nullptr), 0);
}

} // namespace
} // namespace torvane::display_gl::test

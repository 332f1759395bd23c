// Test helpers of the hardware viewport: one QGuiApplication for the test
// binary, an offscreen target (or a skip that says why there is none), small
// meshes and outlines, and pixel access.
#ifndef TORVANE_DISPLAY_GL_GL_TESTUTIL_H
#define TORVANE_DISPLAY_GL_GL_TESTUTIL_H

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "display/display_shared_testutil.h"
#include "display/gl/gl_context.h"
#include "foundation/zk_core.h"
#include "render/zk_mesh.h"
#include "scene/object3d.h"

namespace torvane::display_gl::test {

// One QGuiApplication for the binary. OpenGL needs a display (Xvfb in CI);
// without one the offscreen platform starts and the OpenGL tests skip.
class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "display_gl_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};
inline ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

// An offscreen target of w x h with samples samples (-1: the most the
// context accepts), current and bound; the calling test is skipped with the
// reason when there is no OpenGL 3.3 here.
#define TORVANE_GL_TARGET_OR_SKIP(target, w, h, samples)                                           \
    std::string target##Error;                                                                     \
    std::unique_ptr<TGLOffscreenTarget> target =                                                   \
        TGLOffscreenTarget::Create((w), (h), (samples), &target##Error);                           \
    if (target == nullptr) GTEST_SKIP() << "no OpenGL 3.3 context here: " << target##Error;        \
    ASSERT_TRUE(target->Begin())

// The colour of a pixel as 0xRRGGBB.
inline uint32_t Rgb(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFFu;
}
inline int Red(uint32_t rgb) {
    return int(rgb >> 16) & 0xFF;
}
inline int Green(uint32_t rgb) {
    return int(rgb >> 8) & 0xFF;
}
inline int Blue(uint32_t rgb) {
    return int(rgb) & 0xFF;
}
// The largest difference of one channel.
inline int ChannelDistance(uint32_t a, uint32_t b) {
    return std::max(
        {std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))});
}

// A render mesh of triangles over verts, each corner with the normal of its
// vertex; map channel 0 when uvw is not empty (one entry per vertex).
inline HZK_MESH__* MakeMesh(const std::vector<_ZK_VEC3D_F32>& verts,
                            const std::vector<_ZK_VEC3D_F32>& normals,
                            const std::vector<_ZK_LFACE>& faces,
                            const std::vector<_ZK_VEC3D_F32>& uvw = {}) {
    HZK_MESH__* mesh = nullptr;
    if (ZK_Mesh_Create(&mesh, uint32_t(faces.size()), uint32_t(verts.size()), 1, 1,
                       uint32_t(normals.size())) != 0)
        return nullptr;
    ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshPos(mesh), verts.data(), 0, uint32_t(verts.size()));
    ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshPos(mesh), faces.data(), 0, uint32_t(faces.size()));
    ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshNormZ(mesh), normals.data(), 0, uint32_t(normals.size()));
    ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshNormZ(mesh), faces.data(), 0, uint32_t(faces.size()));
    if (!uvw.empty()) {
        ZK_Mesh_SetMapEnable(mesh, 0, uint32_t(uvw.size()));
        ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshMap(mesh, 0), uvw.data(), 0, uint32_t(uvw.size()));
        ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshMap(mesh, 0), faces.data(), 0,
                            uint32_t(faces.size()));
    }
    return mesh;
}

// A draw geometry of the polygons given over verts.
inline std::unique_ptr<TGDIGeometry> MakeGeometry(const std::vector<_ZK_VEC3D_F32>& verts,
                                                  const std::vector<std::vector<uint32_t>>& polys) {
    return std::unique_ptr<TGDIGeometry>(torvane::display::test::NewDrawGeometry(verts, polys, 0u));
}

} // namespace torvane::display_gl::test

#endif

// The demo scene exported for other programs reads back with the same
// triangles at the same world positions: OBJ through the project's reader,
// glTF through tinygltf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <tiny_gltf.h>

#include "app/render_tool_scene.h"
#include "document/exchange.h"
#include "io/obj_reader.h"
#include "render/zk_mesh.h"
#include "scene/scene3d.h"

namespace {

namespace fs = std::filesystem;

// The world-space corner of every triangle of the scene's render meshes.
std::vector<_ZK_VEC3D_F32> Corners(const TScene3D& scene) {
    std::vector<_ZK_VEC3D_F32> out;
    for (unsigned int i = 0; i < scene.GetNumObject3Ds(); ++i) {
        const TObject3D* o = scene.GetObject3Ds(i);
        if (o->GetObject3DClassType() != OBJ3D_CLASS_GEOMETRY) continue;
        // The mesh belongs to this loop and is released at its end, whether or not its raw form
        // could be had. The corners are copied out before that.
        HZK_MESH__* mesh = o->CreateRenderMesh(nullptr);
        _ZK_MESH_RAW_F32 raw;
        if (Get_PosMeshRaw_From_ZKMesh(&raw, mesh) != nullptr)
            for (uint32_t f = 0; f < raw.NumFaces; ++f)
                for (int32_t k : {raw.Faces[f].i0, raw.Faces[f].i1, raw.Faces[f].i2})
                    out.push_back(raw.Positions[k]);
        ZK_Mesh_Release(mesh);
    }
    return out;
}

void ExpectNear(const std::vector<_ZK_VEC3D_F32>& a, const std::vector<_ZK_VEC3D_F32>& b,
                float tolerance) {
    // A failed assertion here leaves this helper, not the test that called it, so the lines after
    // the call still run. The size check must come first, because the loop indexes b by the size
    // of a.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // The tolerance grows with the coordinate: 1e-6 allows 1e-6 at 0 and 1e-4 at 99. A
        // tolerance of 0 asks for equal values.
        ASSERT_NEAR(a[i].x, b[i].x, tolerance * (1 + std::fabs(a[i].x))) << i;
        ASSERT_NEAR(a[i].y, b[i].y, tolerance * (1 + std::fabs(a[i].y))) << i;
        ASSERT_NEAR(a[i].z, b[i].z, tolerance * (1 + std::fabs(a[i].z))) << i;
    }
}

TEST(DemoSceneExport, ObjAndGlbReadBackWithTheSameTriangles) {
    TScene3D scene;
    RenderTool_BuildDemoScene(scene);
    const std::vector<_ZK_VEC3D_F32> expected = Corners(scene);
    // Keeps the comparisons below from passing on empty lists; 3000 corners are 1000 triangles.
    ASSERT_GT(expected.size(), 3000u);
    // The process id in the name keeps two runs at the same time out of each other's folder.
    const fs::path dir =
        fs::temp_directory_path() / ("torvane_demo_export_" + std::to_string(getpid()));
    fs::create_directories(dir);

    ASSERT_TRUE(Export_SceneObj(scene, dir / "demo.obj").Ok());
    std::ifstream in(dir / "demo.obj", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    HZK_MESH__* mesh = nullptr;
    ASSERT_EQ(Create_ZKMesh_From_OBJ3D_A(text.c_str(), &mesh), 0);
    _ZK_MESH_RAW_F32 raw;
    ASSERT_NE(Get_PosMeshRaw_From_ZKMesh(&raw, mesh), nullptr);
    std::vector<_ZK_VEC3D_F32> obj;
    for (uint32_t f = 0; f < raw.NumFaces; ++f)
        for (int32_t k : {raw.Faces[f].i0, raw.Faces[f].i1, raw.Faces[f].i2})
            obj.push_back(raw.Positions[k]);
    ZK_Mesh_Release(mesh);
    EXPECT_EQ(obj.size(), expected.size());
    // OBJ holds decimal text, hence the small tolerance. Corners are compared index by index, so
    // the export has to keep the order of objects, faces and corners.
    ExpectNear(expected, obj, 1e-6f);

    ASSERT_TRUE(Export_SceneGlb(scene, dir / "demo.glb").Ok());
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &err, &warn, (dir / "demo.glb").string())) << err;
    std::vector<_ZK_VEC3D_F32> glb;
    // No node transform is applied to what is read here, so the stored positions must already be
    // world positions.
    for (int n : model.scenes[size_t(model.defaultScene)].nodes) {
        const tinygltf::Primitive& p =
            model.meshes[size_t(model.nodes[size_t(n)].mesh)].primitives[0];
        const tinygltf::Accessor& ia = model.accessors[size_t(p.indices)];
        const tinygltf::Accessor& pa = model.accessors[size_t(p.attributes.at("POSITION"))];
        const auto& iv = model.bufferViews[size_t(ia.bufferView)];
        const auto& pv = model.bufferViews[size_t(pa.bufferView)];
        // Positions are read from this buffer too, so the test relies on indices and positions
        // sharing it.
        const auto& data = model.buffers[size_t(iv.buffer)].data;
        for (size_t i = 0; i < ia.count; ++i) {
            uint32_t k;
            // Indices are read as tightly packed 32-bit values and positions as three packed
            // floats, 12 bytes a vertex. Vertex 2 starts 24 bytes into its view.
            std::memcpy(&k, data.data() + iv.byteOffset + 4 * i, 4);
            ASSERT_LT(k, pa.count);
            float v[3];
            std::memcpy(v, data.data() + pv.byteOffset + 12 * k, 12);
            // A scene point (1, 2, 3) is stored as (1, 3, -2), and this line turns it back into
            // (1, 2, 3).
            glb.push_back({v[0], -v[2], v[1]}); // the file is y up
        }
    }
    EXPECT_EQ(glb.size(), expected.size());
    // Swapping axes and flipping a sign loses no bits, so the tolerance can be 0.
    ExpectNear(expected, glb, 0);
    EXPECT_EQ(model.materials.size(), 6u); // six geometry objects; the light is not exported
    fs::remove_all(dir);
}

} // namespace

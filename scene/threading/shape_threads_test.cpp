// The shape operations only read their object: built from several threads
// at once they give the same meshes and lights as on one thread.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "render/zk_light.h"
#include "scene/geom_cone.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"
#include "scene/light_plane.h"
#include "scene/scene_testutil.h"

namespace torvane::scene::test {

namespace {

// Positions of every face corner, flattened.
std::vector<float> Corners(HZK_MESH__* mesh) {
    const MeshData m = ReadMesh(mesh);
    std::vector<float> out;
    // Corners come out in face order, nine floats per face, and a vertex shared by several faces
    // is repeated. Comparing two results therefore catches a changed face order or winding as well
    // as a moved vertex.
    for (const _ZK_LFACE& f : m.Pos.Faces)
        for (int k = 0; k < 3; ++k) {
            const _ZK_VEC3D_F32& v = m.Pos.Verts[Corner(f, k)];
            out.insert(out.end(), {v.x, v.y, v.z});
        }
    return out;
}

// One thread first builds each object's mesh as the reference; then four threads repeat the builds
// on the same shared objects and light.
TEST(ShapeThreads, ConcurrentBuildsMatchASingleBuild) {
    std::vector<std::unique_ptr<TObject3D>> objects;
    objects.push_back(std::make_unique<TGeomPlane>(2, 3));
    objects.push_back(std::make_unique<TGeomPyramid>(2, 2, 1, 0, 2));
    objects.push_back(std::make_unique<TGeomSphere>(1, 24));
    objects.push_back(std::make_unique<TGeomCone>(1, 0.5f, -2, 16));
    objects.push_back(std::make_unique<TGeomTorus>(2, 0.5f, 24, 12));
    {
        HZK_MESH__* src = nullptr;
        ASSERT_EQ(ZK_Mesh_CreatePlane(&src, 0, 0, 1, 1, 3, 3, 0, 1), 0);
        auto fixed = std::make_unique<TGeomFixedMesh>();
        ASSERT_EQ(fixed->SetMesh(src), 0);
        // The test gives up its own hold here, so the later builds rest on what the object kept
        // from SetMesh.
        ZK_Mesh_Release(src);
        objects.push_back(std::move(fixed));
    }
    const _ZK_VEC3D_F32 pos{1, 2, 3}, rot{10, 20, 30};
    // All setters run before the first thread starts; from then on the threads only call the
    // Create methods.
    for (auto& o : objects) {
        o->SetPos(&pos);
        o->SetRot(&rot);
    }
    TLightPlane light(2, 1);
    light.SetNumPatterns(4);

    std::vector<std::vector<float>> expected;
    // expected[i] belongs to objects[i], the pairing the threads index by. A null mesh ends the
    // test here, before any thread exists.
    for (const auto& o : objects) {
        TMeshPtr mesh(o->CreateRenderMesh(nullptr));
        ASSERT_NE(mesh, nullptr);
        expected.push_back(Corners(mesh.get()));
    }

    constexpr int kThreads = 4;
    // Sized up front, with each thread writing only its own element, so the counters need no lock.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while earlier threads still run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (size_t i = 0; i < objects.size(); ++i) {
                    HZK_MESH__* mesh = objects[i]->CreateRenderMesh(nullptr);
                    // The floats must match exactly, with no tolerance. A null mesh counts as a
                    // mismatch without reaching Corners.
                    if (mesh == nullptr || Corners(mesh) != expected[i]) ++mismatches[t];
                    if (mesh != nullptr) ZK_Mesh_Release(mesh);
                    // The draw geometry is only built and destroyed alongside the other threads'
                    // work; its contents are not compared.
                    delete objects[i]->CreateDrawGeometry();
                }
                HZK_LIGHT l = light.CreateRenderLight();
                if (l == nullptr || ZK_Light_GetNumPoints(l) != 16) ++mismatches[t];
                if (l != nullptr) ZK_Light_Release(l);
            }
        });
    }
    // The counters are read only after every join, which also keeps the objects and the light
    // alive until no thread uses them.
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace

} // namespace torvane::scene::test

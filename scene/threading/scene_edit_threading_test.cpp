// Editing the real document while renders of it run: deleting and adding
// objects, importing a mesh, editing materials and their textures, orbiting
// the viewport. The render works on its frozen copy, so none of this may
// race with it (ThreadSanitizer) or free what it reads (AddressSanitizer).
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/platform_headless.h"
#include "render/render_manager.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/light_plane.h"
#include "scene/scene3d.h"
#include "scene/threading/scene_threading_testutil.h"
#include "testing/render_fakes.h"

namespace {

// What the material editor does: a new diffuse map for material i, the old
// one released.
void SetTexture(TScene3D& scene, unsigned int i, float grey) {
    TMaterial* material = scene.GetMaterials(i);
    if (material == nullptr) return;
    _MATERIAL_STRUCT m;
    material->GetMaterialStruct(&m);
    HZK_BITMAP__* old = m.DiffuseMap;
    HZK_BITMAP__* map = scene_threading_testutil::NewTexture(static_cast<uint8_t>(grey * 255.0f));
    ASSERT_NE(map, nullptr);
    m.DiffuseMap = map;
    m.DiffuseColor.w = 0.5f;
    m.Specular_Level = grey;
    material->SetMaterialStruct(&m);
    if (old != nullptr) ZK_Bitmap_Release(old);
}

// Releases every texture the test gave the scene's materials.
void ReleaseTextures(TScene3D& scene) {
    for (unsigned int i = 0; i < scene.GetNumMaterials(); ++i) {
        _MATERIAL_STRUCT m;
        scene.GetMaterials(i)->GetMaterialStruct(&m);
        if (m.DiffuseMap != nullptr) ZK_Bitmap_Release(m.DiffuseMap);
        m.DiffuseMap = nullptr;
        scene.GetMaterials(i)->SetMaterialStruct(&m);
    }
}

void AddObject(TScene3D& scene, int kind) {
    TObject3D* object = nullptr;
    if (kind == 0) {
        object = new TGeomBox(20.0f, 20.0f, 20.0f, 20.0f, 20.0f);
    } else if (kind == 1) {
        object = new TGeomSphere(12.0f, 12);
    } else {
        // An imported mesh: a fixed mesh holding its own copy.
        HZK_MESH__* mesh = nullptr;
        ASSERT_EQ(ZK_Mesh_CreatePlane(&mesh, 0.0f, 0.0f, 30.0f, 30.0f, 6, 6, 0, 1), 0);
        TGeomFixedMesh* fixed = new TGeomFixedMesh();
        EXPECT_EQ(fixed->SetMesh(mesh), 0);
        ZK_Mesh_Release(mesh);
        object = fixed;
    }
    const _ZK_VEC3D_F32 pos = {static_cast<float>(kind * 25 - 25), 10.0f, 0.0f};
    object->SetPos(&pos);
    ASSERT_GE(scene.PushBackObject3D(object), 0);
    SetTexture(scene, scene.GetNumMaterials() - 1, 0.3f + 0.2f * kind);
}

TEST(SceneEditDuringRender, EditsWhileRendersRunAreSafe) {
    PlatformHeadless().SetEcho(false);
    PlatformHeadless().ClearMessages();
    TScene3D scene;
    scene.SetSkyLightQuality(8);
    ASSERT_GE(scene.PushBackObject3D(new TGeomPlane(200.0f, 200.0f)), 0);
    TLightPlane* light = new TLightPlane(40.0f, 40.0f);
    const _ZK_VEC3D_F32 up = {0.0f, 0.0f, 80.0f};
    light->SetPos(&up);
    ASSERT_GE(scene.PushBackObject3D(light), 0);
    for (int k = 0; k < 3; ++k) AddObject(scene, k);
    const _ZK_VEC4D_F64 focus = {0.0, 0.0, 0.0, 100.0};
    scene.VP3D_GetViewport(0)->Camera_SetFocus(&focus);

    TRenderManager manager;
    _RENDER_SETTINGS_PARAM s = render_test::Settings(96, 64, 1);
    int edits = 0;
    for (int round = 0; round < 5; ++round) {
        s.SuperSampling = 1 + round % 2;
        ASSERT_EQ(manager.Render(&scene, &s), 0);
        while (manager.IsRendering()) {
            const int step = edits++;
            switch (step % 6) {
            case 0: // delete the newest object with its material
                if (scene.GetNumObject3Ds() > 3) {
                    const unsigned int last = scene.GetNumObject3Ds() - 1;
                    _MATERIAL_STRUCT m;
                    scene.GetMaterials(last)->GetMaterialStruct(&m);
                    scene._SetSelectedIndex(static_cast<int>(last));
                    scene._DeleteSelection();
                    if (m.DiffuseMap != nullptr) ZK_Bitmap_Release(m.DiffuseMap);
                }
                break;
            case 1: AddObject(scene, step % 3); break;
            case 2:
                SetTexture(scene, static_cast<unsigned int>(step) % scene.GetNumMaterials(),
                           0.1f * static_cast<float>(step % 10));
                break;
            case 3: scene.VP3D_GetViewport(0)->Camera_Orbit(5.0, 2.0); break;
            case 4: light->SetWidth(30.0f + static_cast<float>(step % 20)); break;
            default: scene.SetSkyLightQuality(4 + step % 8); break;
            }
            std::this_thread::yield();
        }
        manager.WaitForRender();
        EXPECT_NE(manager.GetLastRenderResult(), TRenderResult::Failed);
    }
    EXPECT_GT(edits, 0);
    EXPECT_TRUE(PlatformHeadless().Messages().empty());
    ReleaseTextures(scene);
    PlatformHeadless().SetEcho(true);
}

} // namespace

namespace {

TEST(SceneEditDuringRender, DeletingTheWholeSceneDuringARenderIsSafe) {
    PlatformHeadless().SetEcho(false);
    PlatformHeadless().ClearMessages();
    TRenderManager manager;
    for (int round = 0; round < 3; ++round) {
        auto scene = std::make_unique<TScene3D>();
        scene->SetSkyLightQuality(16);
        ASSERT_GE(scene->PushBackObject3D(new TGeomPlane(200.0f, 200.0f)), 0);
        AddObject(*scene, 1);
        AddObject(*scene, 2); // an imported mesh, shared with the render
        ASSERT_GE(scene->PushBackObject3D(new TLightPlane(40.0f, 40.0f)), 0);
        const _ZK_VEC4D_F64 focus = {0.0, 0.0, 0.0, 100.0};
        scene->VP3D_GetViewport(0)->Camera_SetFocus(&focus);
        const _RENDER_SETTINGS_PARAM s = render_test::Settings(128, 64, 1 + round % 2);
        ASSERT_EQ(manager.Render(scene.get(), &s), 0);
        // The document goes away at once (the application closing, say):
        // the render keeps its own copy and frees it itself.
        ReleaseTextures(*scene);
        scene.reset();
        manager.WaitForRender();
        EXPECT_EQ(manager.GetLastRenderResult(), TRenderResult::Finished);
    }
    EXPECT_TRUE(PlatformHeadless().Messages().empty());
    PlatformHeadless().SetEcho(true);
}

} // namespace

// The material editor's texture work while renders run: textures loaded,
// replaced and cleared through the editor's working copy and written back,
// objects with textured materials deleted, all during renders of the same
// document. Each render works on its frozen copy, which holds the textures
// it names: nothing may free a texture a render reads (AddressSanitizer),
// race on a holder count (ThreadSanitizer), or outlive its last holder
// (LeakSanitizer at exit, and the watched counts below).
#include <gtest/gtest.h>

#include <thread>

#include "platform/platform_headless.h"
#include "render/material_working_copy.h"
#include "render/render_manager.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/scene3d.h"
#include "scene/threading/scene_threading_testutil.h"
#include "testing/render_fakes.h"

namespace {

using scene_threading_testutil::NewTexture;

// One session of the editor on material i: open, change the maps, close.
void EditTextures(TScene3D& scene, unsigned int i, int step) {
    TMaterial* material = scene.GetMaterials(i);
    if (material == nullptr) return;
    TMaterialWorkingCopy copy(TMaterial::DefaultMaterialStruct());
    copy.Load(*material);
    const uint8_t grey = static_cast<uint8_t>(40 + 20 * (step % 10));
    switch (step % 3) {
    case 0: // a new diffuse texture, the specular one cleared
        copy.SetMap(TMaterialMap::Diffuse, NewTexture(grey));
        copy.SetMap(TMaterialMap::Specular, nullptr);
        break;
    case 1: // a specular texture and a normal map
        copy.SetMap(TMaterialMap::Specular, NewTexture(grey));
        copy.SetMap(TMaterialMap::Normal, NewTexture(128));
        break;
    default: // every texture removed
        copy.SetMap(TMaterialMap::Diffuse, nullptr);
        copy.SetMap(TMaterialMap::Specular, nullptr);
        copy.SetMap(TMaterialMap::Normal, nullptr);
        break;
    }
    _MATERIAL_STRUCT fields = copy.Get();
    fields.DiffuseColor.w = copy.GetMap(TMaterialMap::Diffuse) != nullptr ? 0.0f : 1.0f;
    copy.SetFields(fields);
    copy.WriteTo(*material);
}

TObject3D* NewObject(int kind) {
    TObject3D* object = nullptr;
    if (kind % 2 == 0)
        object = new TGeomBox(20.0f, 20.0f, 20.0f, 20.0f, 20.0f);
    else
        object = new TGeomSphere(12.0f, 12);
    const _ZK_VEC3D_F32 pos = {static_cast<float>(kind % 3) * 25.0f - 25.0f, 10.0f, 0.0f};
    object->SetPos(&pos);
    return object;
}

TEST(TextureEditDuringRender, ReplacedRemovedAndDeletedTexturesAreFreedSafely) {
    PlatformHeadless().SetEcho(false);
    PlatformHeadless().ClearMessages();
    TScene3D scene;
    scene.SetSkyLightQuality(8);
    ASSERT_GE(scene.PushBackObject3D(new TGeomPlane(200.0f, 200.0f)), 0);
    for (int k = 0; k < 3; ++k) {
        ASSERT_GE(scene.PushBackObject3D(NewObject(k)), 0);
        EditTextures(scene, scene.GetNumMaterials() - 1, 0);
    }
    const _ZK_VEC4D_F64 focus = {0.0, 0.0, 0.0, 100.0};
    scene.VP3D_GetViewport(0)->Camera_SetFocus(&focus);

    // A watched texture on the plane, removed while the first render reads
    // it: once that render has let go, the watcher is its only holder.
    HZK_BITMAP__* watched = NewTexture(200);
    ZK_Bitmap_AddHolder(watched);
    {
        TMaterialWorkingCopy copy(TMaterial::DefaultMaterialStruct());
        copy.Load(*scene.GetMaterials(0));
        copy.SetMap(TMaterialMap::Diffuse, watched);
        copy.WriteTo(*scene.GetMaterials(0));
    }

    TRenderManager manager;
    _RENDER_SETTINGS_PARAM s = render_test::Settings(64, 48, 1);
    int edits = 0;
    for (int round = 0; round < 4; ++round) {
        ASSERT_EQ(manager.Render(&scene, &s), 0);
        if (round == 0) {
            // The render holds the watched texture; the plane lets go of it.
            EXPECT_EQ(ZK_Bitmap_GetHolderCount(watched), 3u);
            EditTextures(scene, 0, 2);
            EXPECT_EQ(ZK_Bitmap_GetHolderCount(watched), 2u);
        }
        while (manager.IsRendering()) {
            const int step = edits++;
            if (step % 4 == 3 && scene.GetNumObject3Ds() > 2) {
                // Delete the newest object with its textured material.
                scene._SetSelectedIndex(static_cast<int>(scene.GetNumObject3Ds() - 1));
                scene._DeleteSelection();
            } else if (step % 4 == 2) {
                ASSERT_GE(scene.PushBackObject3D(NewObject(step)), 0);
                EditTextures(scene, scene.GetNumMaterials() - 1, step);
            } else {
                EditTextures(scene, static_cast<unsigned int>(step) % scene.GetNumMaterials(),
                             step);
            }
            std::this_thread::yield();
        }
        manager.WaitForRender();
        EXPECT_NE(manager.GetLastRenderResult(), TRenderResult::Failed);
        if (round == 0) {
            EXPECT_EQ(ZK_Bitmap_GetHolderCount(watched), 1u);
        }
    }
    EXPECT_GT(edits, 0);
    EXPECT_TRUE(PlatformHeadless().Messages().empty());
    EXPECT_EQ(ZK_Bitmap_Release(watched), 0);
    PlatformHeadless().SetEcho(true);
    // The scene's materials free the textures they still hold when the scene
    // goes; LeakSanitizer reports any that nobody freed.
}

} // namespace

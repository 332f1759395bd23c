// The editor's working copy as one holder among the material, a render's
// frozen copy and whoever made a map: replacing, clearing and writing back
// drop exactly the holds they should, and a map nobody names is freed.
#include "render/material_working_copy.h"

#include <gtest/gtest.h>

#include "render/render_snapshot.h"
#include "testing/render_scene.h"

namespace {

using torvane::render::TRenderSnapshot;

HZK_BITMAP__* NewMap() {
    const _ZK_BITMAP_STRUCT desc{2, 2, ZK_PIXFMT_RGBA_U8};
    HZK_BITMAP__* map = nullptr;
    EXPECT_EQ(ZK_Bitmap_Create(&map, &desc), 0);
    return map;
}

// The texture of a material through the editor's steps: load, replace,
// clear, write back, reset; then the material goes (an object deleted). An
// extra holder watches each map so that its count can still be read once
// everything else has let go.
TEST(MaterialWorkingCopy, EditorStepsHoldAndDropTheRightMaps) {
    HZK_BITMAP__* first = NewMap();
    HZK_BITMAP__* second = NewMap();
    ZK_Bitmap_AddHolder(first);  // the watcher
    ZK_Bitmap_AddHolder(second); // the watcher
    auto* material = new TMaterial();
    TMaterialWorkingCopy copy(TMaterial::DefaultMaterialStruct());

    copy.SetMap(TMaterialMap::Diffuse, first); // a loaded picture: its maker's hold passes
    EXPECT_EQ(copy.GetMap(TMaterialMap::Diffuse), first);
    copy.WriteTo(*material);
    copy.Reset(TMaterial::DefaultMaterialStruct()); // the editor closes
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(first), 2u); // the material and the watcher

    copy.Load(*material); // opened again
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(first), 3u);
    _MATERIAL_STRUCT fields = copy.Get();
    fields.Specular_Level = 1.5f;
    fields.DiffuseMap = nullptr; // SetFields never touches the maps
    copy.SetFields(fields);
    EXPECT_EQ(copy.Get().Specular_Level, 1.5f);
    EXPECT_EQ(copy.GetMap(TMaterialMap::Diffuse), first);
    copy.SetMap(TMaterialMap::Diffuse, second); // replaced: the material still names first
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(first), 2u);
    copy.SetMap(TMaterialMap::Normal, nullptr); // clearing an empty slot
    copy.WriteTo(*material);
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(first), 1u); // only the watcher is left
    copy.Reset(TMaterial::DefaultMaterialStruct());
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(second), 2u);

    delete material; // the object and its material are deleted
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(second), 1u);
    EXPECT_EQ(ZK_Bitmap_Release(first), 0);  // freed now
    EXPECT_EQ(ZK_Bitmap_Release(second), 0); // freed now
}

// A render's frozen copy names the scene's texture itself (no second copy of
// the pixels) and keeps it alive after the material drops it; releasing the
// copy frees it.
TEST(MaterialWorkingCopy, FrozenRenderCopyHoldsTheTextureItNames) {
    render_test::TTestScene scene;
    _MATERIAL_STRUCT m;
    scene.Material.GetMaterialStruct(&m);
    HZK_BITMAP__* const texture = m.DiffuseMap;
    ASSERT_NE(texture, nullptr);
    ZK_Bitmap_AddHolder(texture); // the watcher
    const uint32_t before = ZK_Bitmap_GetHolderCount(texture);
    std::unique_ptr<TRenderSnapshot> snapshot = TRenderSnapshot::Take(&scene);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(texture), before + 1);
    _RENDER_SCENE rs;
    ASSERT_EQ(snapshot->CreateRenderScene(&rs), 0);
    ASSERT_EQ(rs.NumMeshes, 1u);
    const auto* frozen = dynamic_cast<const TMaterial*>(rs.Meshes[0].Material);
    ASSERT_NE(frozen, nullptr);
    EXPECT_NE(frozen, &scene.Material);
    _MATERIAL_STRUCT got;
    EXPECT_EQ(frozen->GetMaterialStruct(&got)->DiffuseMap, texture);

    scene.EditMaterial(0.25f); // the editor replaces it: material and maker let go
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(texture), 2u); // the frozen copy and the watcher
    snapshot->ReleaseRenderScene(&rs);
    snapshot.reset();
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(texture), 1u);
    EXPECT_EQ(ZK_Bitmap_Release(texture), 0);
}

} // namespace

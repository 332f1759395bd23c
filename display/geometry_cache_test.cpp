// The displayer's geometry cache: rebuilt by MeshID, not by placement.
#include <gtest/gtest.h>

#include <memory>

#include "display/display_testutil.h"
#include "display/displayer3d_gdi.h"
#include "display/geometry_cache.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/scene3d.h"

namespace torvane::display::test {
namespace {

// Checks the geometry cache through a small scene: each test changes the scene, brings the cache
// up to date, then looks at the number of entries rebuilt, the entries themselves and the objects'
// own build counts. Cache slot i stands for object i of the scene, so adding or deleting objects
// shifts which slot an object uses. Objects are made with new and handed to the scene, and the
// tests keep raw pointers only to query them.
TTestPolyObject* Triangle() {
    return new TTestPolyObject({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}}, 0);
}

TEST(GeometryCache, AShapeChangeRebuildsTheEntryAPlacementChangeDoesNot) {
    TScene3D scene;
    TTestPolyObject* object = Triangle();
    scene.PushBackObject3D(object);
    TGDIGeometryCache cache;
    EXPECT_EQ(GeometryCache_Update(cache, scene), 1u);
    ASSERT_EQ(cache.size(), 1u);
    // Kept only to compare addresses later: an unchanged pointer shows the entry was left alone.
    const TGDIGeometry* built = cache[0].Geometry.get();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(cache[0].CachedMeshID, object->GetMeshID());

    const _ZK_VEC3D_F32 pos = {5, 6, 7}, rot = {0, 0, 45}, scl = {2, 2, 2};
    object->SetPos(&pos);
    object->SetRot(&rot);
    object->SetScl(&scl);
    EXPECT_EQ(GeometryCache_Update(cache, scene), 0u);
    EXPECT_EQ(cache[0].Geometry.get(), built);
    EXPECT_EQ(object->Builds(), 1);

    object->RenewShape();
    EXPECT_EQ(GeometryCache_Update(cache, scene), 1u);
    EXPECT_EQ(object->Builds(), 2);
    EXPECT_EQ(cache[0].CachedMeshID, object->GetMeshID());
}

TEST(GeometryCache, FollowsObjectsAddedAndDeleted) {
    TScene3D scene;
    TTestPolyObject* a = Triangle();
    TTestPolyObject* b = Triangle();
    TTestPolyObject* c = Triangle();
    scene.PushBackObject3D(a);
    scene.PushBackObject3D(b);
    scene.PushBackObject3D(c);
    TGDIGeometryCache cache;
    GeometryCache_Update(cache, scene);
    ASSERT_EQ(cache.size(), 3u);
    const TGDIGeometry* first = cache[0].Geometry.get();

    // Deleting the last object shrinks the cache; the others stay as built.
    scene._SetSelectedIndex(2);
    scene._DeleteSelection();
    // The result counts rebuilt entries, not dropped ones, so going from 3 slots to 2 gives 0.
    EXPECT_EQ(GeometryCache_Update(cache, scene), 0u);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].Geometry.get(), first);

    // Deleting the first moves b into slot 0, whose entry is rebuilt for it.
    scene._SetSelectedIndex(0);
    scene._DeleteSelection();
    EXPECT_EQ(GeometryCache_Update(cache, scene), 1u);
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache[0].CachedMeshID, b->GetMeshID());
    // Geometry does not move between slots with its object: b was built once for slot 1 and again
    // for slot 0, giving 2.
    EXPECT_EQ(b->Builds(), 2);

    // Popping hands the object back to the caller, who must delete it.
    delete scene.PopBackObject3D();
    GeometryCache_Update(cache, scene);
    EXPECT_TRUE(cache.empty());
}

TEST(GeometryCache, AnObjectWithoutShapeLeavesItsSlotEmpty) {
    TScene3D scene;
    scene.PushBackObject3D(new TGeomFixedMesh()); // no mesh yet
    scene.PushBackObject3D(Triangle());
    std::unique_ptr<TDisplayer3D_GDI> displayer(Displayer3D_Create_GDI(nullptr, 320, 160));
    TViewport3D* vp = scene.VP3D_GetViewport(0);
    vp->View_SetWH(1024, 512, 320, 160);
    // Drawing fills the displayer's own cache, with no separate update call here.
    displayer->DrawViewport3D(&scene, vp, nullptr, nullptr);
    const TGDIGeometryCache& cache = displayer->GetGeometryCache();
    // The shapeless object still takes slot 0, which keeps the triangle at its scene index, 1.
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].Geometry, nullptr);
    EXPECT_NE(cache[1].Geometry, nullptr);
}

} // namespace
} // namespace torvane::display::test

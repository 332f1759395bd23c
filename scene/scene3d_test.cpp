/*
 * Checks how a scene keeps its objects, their materials and the selection in step, and what it
 * hands to the renderer. The list tests push, take, insert or delete objects and then look at both
 * parallel lists by index. The render tests build a _RENDER_SCENE from a scene, inspect it and
 * give it back to the same scene for release, through TRenderSceneHolder where possible. The
 * snapshot tests read a render scene out into plain arrays, change and destroy the source, and
 * compare the arrays with what the snapshot builds from the same random seed.
 */
#include "scene/scene3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/zk_irand.h"
#include "platform/platform_headless.h"
#include "render/render_manager.h"
#include "render/render_snapshot.h"
#include "render/zk_light.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/light_plane.h"
#include "testing/render_fakes.h"
#include "texts/ui_texts.h"

namespace {

// Gives material i the diffuse colour (i / 10, 0, 0), so a material that
// moved to another index shows.
void TagMaterials(TScene3D& scene) {
    for (unsigned int i = 0; i < scene.GetNumMaterials(); ++i) {
        _MATERIAL_STRUCT s;
        // The record is read, changed and written back, so the material's other values survive the
        // tagging.
        scene.GetMaterials(i)->GetMaterialStruct(&s);
        s.DiffuseColor = {static_cast<float>(i) / 10, 0, 0, 1};
        scene.GetMaterials(i)->SetMaterialStruct(&s);
    }
}

// Reads back the red value TagMaterials wrote: 0.2 marks the material that was at index 2 when the
// tags were given.
float MaterialTag(const TMaterial* m) {
    _MATERIAL_STRUCT s;
    m->GetMaterialStruct(&s);
    return s.DiffuseColor.x;
}

// The caller owns the box until a scene takes it with PushBackObject3D. The render tests count on
// it giving a mesh of 12 faces.
TObject3D* NewBox() {
    return new TGeomBox(10, 10, 10, 10, 10);
}

// A render scene released by the scene that made it.
struct TRenderSceneHolder {
    // Held by reference, so the scene must outlive the holder. Declaring the scene first is
    // enough, because locals are destroyed in reverse order.
    TScene3D& Scene;
    _RENDER_SCENE Rs{};
    explicit TRenderSceneHolder(TScene3D& scene, bool withTextures = false) : Scene(scene) {
        // An empty path gives a build without environment pictures, so its result doesn't depend
        // on files beside the executable.
        const int32_t r = withTextures ? Scene.CreateRenderScene(&Rs)
                                       : Scene.CreateRenderSceneFrom(&Rs, std::filesystem::path());
        EXPECT_EQ(r, 0);
    }
    // Releasing in the destructor also covers a test that a failed ASSERT leaves early.
    ~TRenderSceneHolder() { EXPECT_EQ(Scene.ReleaseRenderScene(&Rs), 0); }
};

TEST(Scene3D, StartsEmptyWithOnePerspectiveViewport) {
    TScene3D scene;
    EXPECT_EQ(scene.GetNumObject3Ds(), 0u);
    EXPECT_EQ(scene.GetNumMaterials(), 0u);
    EXPECT_EQ(scene._GetSelectedIndex(), -1);
    _ZK_VEC4D_F32 c;
    // The getter fills the caller's record and returns that same pointer.
    EXPECT_EQ(scene.GetEnvironmentColor(&c), &c);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.w, 1.0f);
    EXPECT_EQ(scene.GetSkyLightQuality(), 32u);
    ASSERT_EQ(scene.VP3D_GetNumViewports(), 1u);
    EXPECT_EQ(scene.VP3D_GetViewport(0)->View_GetType(), VIEW3D_PERSPECTIVE);
    EXPECT_EQ(scene.VP3D_GetViewport(1), nullptr);
    EXPECT_EQ(scene.VP3D_GetRenderViewportIndex(), 0u);
    // The setter returns the index in force afterwards: viewport 1 does not exist, so index 0
    // stays.
    EXPECT_EQ(scene.VP3D_SetRenderViewportIndex(1), 0u) << "only existing viewports";
    EXPECT_EQ(scene.GetObject3Ds(0), nullptr);
    EXPECT_EQ(scene.GetMaterials(0), nullptr);
}

TEST(Scene3D, PushAndPopKeepObjectsAndMaterialsTogether) {
    TScene3D scene;
    TObject3D* a = NewBox();
    TObject3D* b = new TLightPlane(5, 5);
    // A push returns the new object's index; a null object is refused with -1 and adds no
    // material, which the count of 2 below confirms.
    EXPECT_EQ(scene.PushBackObject3D(a), 0);
    EXPECT_EQ(scene.PushBackObject3D(b), 1);
    EXPECT_EQ(scene.PushBackObject3D(nullptr), -1);
    EXPECT_EQ(scene.GetNumMaterials(), 2u);
    // The light plane counts as a light and not as a geometry, yet it has a material like the box:
    // two materials for one geometry and one light.
    EXPECT_EQ(scene.GetNumGeometrys(), 1u);
    EXPECT_EQ(scene.GetNumLights(), 1u);
    EXPECT_EQ(scene.GetObject3Ds(1), b);

    // Object 0 is selected but object 1 is popped, so the -1 below shows that a pop clears the
    // selection even when the selected object stays.
    scene._SetSelectedIndex(0);
    std::unique_ptr<TObject3D> popped(scene.PopBackObject3D()); // the caller keeps it
    EXPECT_EQ(popped.get(), b);
    EXPECT_EQ(scene.GetNumObject3Ds(), 1u);
    EXPECT_EQ(scene.GetNumMaterials(), 1u);
    EXPECT_EQ(scene._GetSelectedIndex(), -1);
    // The material goes with its object: after this pop the material count is 0, and a further pop
    // returns null.
    std::unique_ptr<TObject3D> last(scene.PopBackObject3D());
    EXPECT_EQ(last.get(), a);
    EXPECT_EQ(scene.PopBackObject3D(), nullptr);
    EXPECT_EQ(scene.GetNumMaterials(), 0u);
}

TEST(Scene3D, SelectionRules) {
    TScene3D scene;
    for (int i = 0; i < 3; ++i) scene.PushBackObject3D(NewBox());
    struct TCase {
        int Set;
        int Expected;
    };
    // Applied in order: each starts from the previous selection.
    const TCase cases[] = {{1, 1}, {-7, -1}, {2, 2}, {3, 2}, {100, 2}, {-1, -1}, {0, 0}};
    // With three objects the valid indices are 0 to 2. A negative index clears the selection and
    // is stored as -1, so -7 reads back as -1; an index past the end is ignored, so 3 and 100
    // leave 2 selected.
    for (const TCase& c : cases) {
        EXPECT_EQ(scene._SetSelectedIndex(c.Set), c.Expected) << c.Set;
        EXPECT_EQ(scene._GetSelectedIndex(), c.Expected) << c.Set;
    }
}

TEST(Scene3D, DeleteSelectionRemovesTheObjectWithItsOwnMaterial) {
    TScene3D scene;
    TObject3D* objects[3];
    for (TObject3D*& o : objects) {
        o = NewBox();
        scene.PushBackObject3D(o);
    }
    TagMaterials(scene);
    // The return value is the number of objects left: 3 here, then 2 once object 1 is deleted.
    EXPECT_EQ(scene._DeleteSelection(), 3) << "no selection: nothing changes";
    scene._SetSelectedIndex(1);
    EXPECT_EQ(scene._DeleteSelection(), 2);
    EXPECT_EQ(scene._GetSelectedIndex(), -1);
    ASSERT_EQ(scene.GetNumMaterials(), 2u);
    // objects[1] has been destroyed by now, so the checks use just the two surviving pointers.
    EXPECT_EQ(scene.GetObject3Ds(0), objects[0]);
    EXPECT_EQ(scene.GetObject3Ds(1), objects[2]);
    EXPECT_FLOAT_EQ(MaterialTag(scene.GetMaterials(0)), 0.0f);
    // The tag 0.2 at index 1 shows that material 1 was removed and material 2 moved down with its
    // object. Dropping the last material instead would leave 0.1 here.
    EXPECT_FLOAT_EQ(MaterialTag(scene.GetMaterials(1)), 0.2f);
}

TEST(Scene3D, TakeAndInsertMoveAnObjectWithItsMaterialAndKeepTheSelectionOnItsObject) {
    TScene3D scene;
    TObject3D* objects[3];
    for (TObject3D*& o : objects) {
        o = NewBox();
        scene.PushBackObject3D(o);
    }
    TagMaterials(scene);
    scene._SetSelectedIndex(2);

    // The entry now owns both the object and its material. The objects behind it move down by one,
    // so the selection has to go from 2 to 1 to stay on objects[2].
    TScene3D::TObjectEntry taken = scene.TakeObject3D(0);
    EXPECT_EQ(taken.Object.get(), objects[0]);
    ASSERT_NE(taken.Material, nullptr);
    EXPECT_FLOAT_EQ(MaterialTag(taken.Material.get()), 0.0f);
    ASSERT_EQ(scene.GetNumObject3Ds(), 2u);
    ASSERT_EQ(scene.GetNumMaterials(), 2u);
    EXPECT_EQ(scene._GetSelectedIndex(), 1) << "still the same object";
    EXPECT_EQ(scene.GetObject3Ds(1), objects[2]);

    // Two objects remain, so index 2 is already one past the end for taking.
    EXPECT_EQ(scene.TakeObject3D(2).Object, nullptr) << "out of range";
    EXPECT_EQ(scene.GetNumObject3Ds(), 2u);
    // Inserting accepts one index more than taking does: with two objects, 2 would append and 3 is
    // refused.
    EXPECT_EQ(scene.InsertObject3D(3, taken), -1) << "beyond the end";
    EXPECT_NE(taken.Object, nullptr) << "a refused entry stays with the caller";

    // A successful insert empties the caller's entry, which is how ownership passes to the scene.
    EXPECT_EQ(scene.InsertObject3D(0, taken), 0);
    EXPECT_EQ(taken.Object, nullptr);
    EXPECT_EQ(taken.Material, nullptr);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.GetObject3Ds(i), objects[i]) << i;
        EXPECT_FLOAT_EQ(MaterialTag(scene.GetMaterials(i)), 0.1f * static_cast<float>(i)) << i;
    }
    // Inserting at 0 pushes the selected object from index 1 back to 2, and the selection follows
    // it.
    EXPECT_EQ(scene._GetSelectedIndex(), 2);

    // Taking the selected object clears the selection; an entry without a
    // material gets a default one; inserting at the end appends.
    TScene3D::TObjectEntry selected = scene.TakeObject3D(2);
    EXPECT_EQ(scene._GetSelectedIndex(), -1);
    // Dropping the material leaves an entry with an object alone, which the scene accepts. An
    // entry without an object is refused at the end of the test.
    selected.Material.reset();
    EXPECT_EQ(scene.InsertObject3D(2, selected), 2);
    ASSERT_EQ(scene.GetNumMaterials(), 3u);
    EXPECT_NE(scene.GetMaterials(2), nullptr);
    TScene3D::TObjectEntry empty;
    EXPECT_EQ(scene.InsertObject3D(0, empty), -1);
}

TEST(Scene3D, SkyLightQualityIsLimited) {
    TScene3D scene;
    // Values above 1024 are cut to 1024, and the setter returns the value it stored. Zero is
    // allowed and turns the sky light off in the render scene.
    EXPECT_EQ(scene.SetSkyLightQuality(5000), 1024u);
    EXPECT_EQ(scene.GetSkyLightQuality(), 1024u);
    EXPECT_EQ(scene.SetSkyLightQuality(0), 0u);
    EXPECT_EQ(scene.SetSkyLightQuality(1024), 1024u);
}

// A box, a disabled light plane and an enabled one.
struct TLitScene {
    TScene3D Scene;
    // Scene owns both planes once the constructor has pushed them. The raw pointers stay for the
    // tests to use and must not be deleted.
    TLightPlane* Disabled = new TLightPlane(4, 4);
    TLightPlane* Enabled = new TLightPlane(6, 6);
    TLitScene() {
        Scene.PushBackObject3D(NewBox());
        Scene.PushBackObject3D(Disabled);
        Scene.PushBackObject3D(Enabled);
        Disabled->SetEnabled(0);
    }
};

TEST(Scene3D, RenderSceneHasGeometryMeshesSkyLightAndEnabledLights) {
    TLitScene lit;
    TRenderSceneHolder h(lit.Scene);
    const _RENDER_SCENE& rs = h.Rs;
    // Of the three objects just the box gives a mesh; the light planes appear among the lights.
    ASSERT_EQ(rs.NumMeshes, 1u);
    EXPECT_EQ(ZK_Mesh_GetNumFaces(rs.Meshes[0].Mesh), 12u);
    EXPECT_EQ(rs.Meshes[0].Material, lit.Scene.GetMaterials(0)) << "paired with material 0";
    // The sky light comes first and the disabled plane is missing, which leaves the sky and the
    // enabled plane.
    ASSERT_EQ(rs.NumLights, 2u);
    EXPECT_EQ(rs.Lights[0].FromObject, 0u);
    EXPECT_EQ(ZK_Light_GetType(rs.Lights[0].Light), 0u);
    // The number of sky points is the scene's sky light quality, which starts at 32.
    EXPECT_EQ(ZK_Light_GetNumPoints(rs.Lights[0].Light), 32u);
    EXPECT_EQ(ZK_Light_GetNumPatterns(rs.Lights[0].Light), 512u);
    // FromObject is a flag, not an index: the light comes from object 2 and the value is 1. The
    // sky light has 0.
    EXPECT_EQ(rs.Lights[1].FromObject, 1u);
    EXPECT_EQ(ZK_Light_GetType(rs.Lights[1].Light), 1u);
    // The enabled plane's light: 4 x 4 samples on its 6 x 6 rectangle (the
    // disabled plane's would all lie within 2 of the centre).
    ASSERT_EQ(ZK_Light_GetNumPoints(rs.Lights[1].Light), 16u);
    // Collects the largest distance from the centre along x. A 6 wide plane reaches at most 3 and
    // a 4 wide one at most 2, so a value above 2 can't come from the disabled plane.
    double reach = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        _ZK_VEC3D_F64 p;
        ASSERT_EQ(ZK_Light_GetPointPos(rs.Lights[1].Light, &p, 0, i), 0);
        reach = std::max(reach, std::fabs(p.x));
    }
    EXPECT_GT(reach, 2.0);
    EXPECT_LE(reach, 3.0);
    EXPECT_NE(rs.Camera, nullptr);
    EXPECT_EQ(rs.EnvironmentMap, nullptr);
}

TEST(Scene3D, RenderSceneWithoutSkyLight) {
    TLitScene lit;
    // Quality 0 drops the sky light altogether, so the object light moves up to index 0.
    lit.Scene.SetSkyLightQuality(0);
    TRenderSceneHolder h(lit.Scene);
    ASSERT_EQ(h.Rs.NumLights, 1u);
    EXPECT_EQ(h.Rs.Lights[0].FromObject, 1u);
    EXPECT_EQ(ZK_Light_GetType(h.Rs.Lights[0].Light), 1u);
}

TEST(Scene3D, SkyLightColourComesFromTheEnvironment) {
    TLitScene lit;
    // The components are fractions that a float holds exactly, so the checks below can compare
    // with EXPECT_EQ and no tolerance.
    const _ZK_VEC4D_F32 grey = {0.5f, 0.5f, 0.5f, 1.0f};
    lit.Scene.SetEnvironmentColor(&grey);
    struct TCase {
        const char* What;
        bool WithTextures;
        _ZK_VEC4D_F32 Sky;
    };
    const TCase cases[] = {
        {"no environment pictures: the colour, intensity x 4", false, {0.5f, 0.5f, 0.5f, 4.0f}},
        {"the project's pair beside the executable", true, {1.0f, 1.0f, 1.0f, 3.5f}},
    };
    // Both cases build from the same scene. Without pictures the sky takes the scene's grey and w
    // becomes 1 x 4 = 4; with them it is white with w 3.5. The scene's own EnvironmentColor stays
    // 0.5 with w 1 in both.
    for (const TCase& c : cases) {
        TRenderSceneHolder h(lit.Scene, c.WithTextures);
        EXPECT_EQ(h.Rs.EnvironmentMap != nullptr, c.WithTextures) << c.What;
        _ZK_VEC4D_F32 sky;
        ASSERT_NE(ZK_Light_GetColor(h.Rs.Lights[0].Light, &sky), nullptr);
        EXPECT_EQ(sky.x, c.Sky.x) << c.What;
        EXPECT_EQ(sky.y, c.Sky.y) << c.What;
        EXPECT_EQ(sky.z, c.Sky.z) << c.What;
        EXPECT_EQ(sky.w, c.Sky.w) << c.What;
        EXPECT_EQ(h.Rs.EnvironmentColor.x, 0.5f) << c.What;
        EXPECT_EQ(h.Rs.EnvironmentColor.w, 1.0f) << c.What;
    }
}

TEST(Scene3D, ObjectsWhoseRenderDataFailsAreLeftOut) {
    // A fixed mesh without a mesh between two boxes, and a light plane whose
    // light exceeds the light library's budget.
    TScene3D scene;
    scene.PushBackObject3D(NewBox());
    scene.PushBackObject3D(new TGeomFixedMesh());
    scene.PushBackObject3D(new TGeomPlane(3, 3));
    auto* huge = new TLightPlane(1, 1);
    // 4000 x 4000 samples make 16,000,000 points for a single pattern.
    huge->SetNumXSamples(4000);
    huge->SetNumYSamples(4000);
    scene.PushBackObject3D(huge);
    scene.PushBackObject3D(new TLightPlane(1, 1));
    scene.SetSkyLightQuality(0);
    TRenderSceneHolder h(scene);
    ASSERT_EQ(h.Rs.NumMeshes, 2u);
    EXPECT_EQ(ZK_Mesh_GetNumFaces(h.Rs.Meshes[0].Mesh), 12u);
    EXPECT_EQ(h.Rs.Meshes[0].Material, scene.GetMaterials(0));
    EXPECT_EQ(ZK_Mesh_GetNumFaces(h.Rs.Meshes[1].Mesh), 2u);
    // Meshes are packed without gaps while materials keep their object's index, so mesh 1 pairs
    // with material 2. Pairing by mesh index would give the plane the failed object's material.
    EXPECT_EQ(h.Rs.Meshes[1].Material, scene.GetMaterials(2)) << "the plane keeps its own";
    ASSERT_EQ(h.Rs.NumLights, 1u);
    // The 16 points are the default 4 x 4 samples, so the light that remains is the last one and
    // not the huge one.
    EXPECT_EQ(ZK_Light_GetNumPoints(h.Rs.Lights[0].Light), 16u);
}

// Lights whose points exceed the light library's budget are left out of the
// render, and the user is told once per render with each such light's
// index and name; disabled lights and lights that fit say nothing.
TEST(Scene3D, LightsOverTheBudgetAreNamedInOneMessage) {
    using namespace torvane::texts::ui;
    // The lambda returns a light that nobody owns yet; each call below passes it straight to
    // PushBackObject3D.
    const auto light = [](const char16_t* name, uint32_t samples, bool enabled) {
        auto* l = new TLightPlane(1, 1);
        l->SetName(name);
        l->SetNumXSamples(samples);
        l->SetNumYSamples(samples);
        l->SetEnabled(enabled ? 1 : 0);
        return l;
    };
    const struct {
        const char* what;
        bool firstBig, secondBig, secondEnabled;
        unsigned int lights;
        // The number before each name is the object's index in the scene, so the box at 0 makes
        // the first light 1. The escaped bytes are the second light's UTF-16 name written as
        // UTF-8.
        std::string message;
    } cases[] = {
        {"every light fits", false, false, true, 3, ""},
        {"one light over the budget", true, false, false, 1,
         std::string(kLightOverBudget) + "\n1: big"},
        {"two lights over the budget", true, true, true, 1,
         std::string(kLightsOverBudget) + "\n1: big\n2: " + "\xD9\x86\xD9\x88\xD8\xB1"},
    };
    // The echo switch and the stored messages outlive this test, so both are reset at its end.
    PlatformHeadless().SetEcho(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlatformHeadless().ClearMessages();
        TScene3D scene;
        scene.SetSkyLightQuality(0);
        scene.PushBackObject3D(NewBox());
        scene.PushBackObject3D(light(u"big", c.firstBig ? 4000 : 4, true));
        // 100000 x 100000 is 10,000,000,000 points, more than 32 bits can hold, so this case also
        // needs a budget check whose product does not wrap.
        scene.PushBackObject3D(light(u"نور", c.secondBig ? 100000 : 4, c.secondEnabled));
        scene.PushBackObject3D(light(u"small", 4, true));
        scene.PushBackObject3D(light(u"off and big", 4000, false));
        {
            // The inner block releases the render scene before the messages are read, so the count
            // covers the build and the release.
            TRenderSceneHolder h(scene);
            EXPECT_EQ(h.Rs.NumLights, c.lights);
        }
        const std::vector<std::string> messages = PlatformHeadless().Messages();
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.message);
        }
    }

    // Through the render manager the render goes on without the light and
    // the message comes once.
    PlatformHeadless().ClearMessages();
    TScene3D scene;
    scene.SetSkyLightQuality(4);
    scene.PushBackObject3D(NewBox());
    scene.PushBackObject3D(light(u"big", 4000, true));
    // Declared after the scene, so the manager is destroyed before it.
    TRenderManager manager;
    const _RENDER_SETTINGS_PARAM settings = render_test::Settings(32, 16, 1);
    ASSERT_EQ(manager.Render(&scene, &settings), 0);
    // Render returns while the work may still be running; the result and the messages are read
    // after the wait.
    manager.WaitForRender();
    EXPECT_EQ(manager.GetLastRenderResult(), TRenderResult::Finished);
    EXPECT_EQ(PlatformHeadless().Messages().size(), 1u);
    PlatformHeadless().ClearMessages();
    PlatformHeadless().SetEcho(true);
}

TEST(Scene3D, EmptySceneAndRelease) {
    TScene3D scene;
    scene.SetSkyLightQuality(0);
    _RENDER_SCENE rs;
    // An empty scene is a valid render scene: the build succeeds with no meshes and no lights but
    // still supplies a camera.
    ASSERT_EQ(scene.CreateRenderSceneFrom(&rs, {}), 0);
    EXPECT_EQ(rs.NumMeshes, 0u);
    EXPECT_EQ(rs.NumLights, 0u);
    EXPECT_NE(rs.Lights, nullptr) << "room for two entries";
    EXPECT_NE(rs.Camera, nullptr);
    // Release also clears the pointers in the record, so a released record holds no stale handles.
    EXPECT_EQ(scene.ReleaseRenderScene(&rs), 0);
    EXPECT_EQ(rs.Meshes, nullptr);
    EXPECT_EQ(rs.Lights, nullptr);
    EXPECT_EQ(rs.Camera, nullptr);
    EXPECT_EQ(rs.EnvironmentMap, nullptr);
    EXPECT_EQ(scene.CreateRenderScene(nullptr), -1);
    EXPECT_EQ(scene.ReleaseRenderScene(nullptr), -1);
}

// ---- Frozen copies for renders ----

// What a render scene holds, read out so two can be compared after either is
// gone: every mesh's positions and normals, every light's colour and points,
// a few camera rays, each mesh's material record.
struct TRenderSceneContent {
    // Parallel arrays: entry i of Positions, Normals and Materials describes mesh i, and entry i
    // of FromObject, LightColors and LightPoints describes light i.
    std::vector<std::vector<_ZK_VEC3D_F32>> Positions, Normals;
    std::vector<_MATERIAL_STRUCT> Materials;
    std::vector<uint32_t> FromObject;
    std::vector<_ZK_VEC4D_F32> LightColors;
    std::vector<std::vector<double>> LightPoints;
    std::vector<_ZK_RAY3D_F64> Rays;
    bool HasEnvironment = false;
};

// Uses EXPECT because gtest's ASSERT macros return without a value and so can't stand in a
// function that returns one.
std::vector<_ZK_VEC3D_F32> Verts(HZK_MESH_VF sub) {
    std::vector<_ZK_VEC3D_F32> v(ZK_Mesh_VF_GetNumVerts(sub));
    EXPECT_EQ(ZK_Mesh_VF_GetVerts(sub, v.data(), 0, static_cast<uint32_t>(v.size())), 0);
    return v;
}

TRenderSceneContent ReadOut(const _RENDER_SCENE& rs) {
    TRenderSceneContent c;
    for (uint32_t i = 0; i < rs.NumMeshes; ++i) {
        c.Positions.push_back(Verts(ZK_Mesh_GetSubMeshPos(rs.Meshes[i].Mesh)));
        c.Normals.push_back(Verts(ZK_Mesh_GetSubMeshNormZ(rs.Meshes[i].Mesh)));
        const auto* m = dynamic_cast<const TMaterial*>(rs.Meshes[i].Material);
        EXPECT_NE(m, nullptr);
        // The record starts zeroed and is pushed even if the cast fails, so Materials keeps one
        // entry per mesh.
        _MATERIAL_STRUCT record{};
        if (m != nullptr) m->GetMaterialStruct(&record);
        c.Materials.push_back(record);
    }
    for (uint32_t i = 0; i < rs.NumLights; ++i) {
        const HZK_LIGHT h = rs.Lights[i].Light;
        c.FromObject.push_back(rs.Lights[i].FromObject);
        _ZK_VEC4D_F32 color;
        c.LightColors.push_back(*ZK_Light_GetColor(h, &color));
        // Counts the points of all patterns together: 5 patterns of 12 points give 60, each taking
        // ZK_LIGHT_POINT_DOUBLES doubles.
        const uint32_t n = ZK_Light_GetNumPatterns(h) * ZK_Light_GetNumPoints(h);
        std::vector<double> points(static_cast<size_t>(n) * ZK_LIGHT_POINT_DOUBLES);
        // Pattern p starts after p whole patterns, so with 12 points each, pattern 2 starts at
        // point 24. The size_t cast widens the offset before it is multiplied.
        for (uint32_t p = 0; p < ZK_Light_GetNumPatterns(h); ++p)
            ZK_Light_GetPattern(h,
                                points.data() + static_cast<size_t>(p) * ZK_Light_GetNumPoints(h) *
                                                    ZK_LIGHT_POINT_DOUBLES,
                                p);
        c.LightPoints.push_back(points);
    }
    // Three rays through a 64 x 32 view, at (0, 0), (31.5, 15.75) and (64, 32): two opposite
    // corners and a point near the centre are enough to show a moved camera.
    for (double x : {0.0, 31.5, 64.0}) {
        _ZK_RAY3D_F64 ray;
        rs.Camera->ViewXY_To_WorldRay3D_f64(&ray, x, x / 2, 64, 32);
        c.Rays.push_back(ray);
    }
    c.HasEnvironment = rs.EnvironmentMap != nullptr;
    return c;
}

bool SameBytes(const void* a, const void* b, size_t n) {
    // Compares bits, with no tolerance: the smallest rounding difference fails, and so would 0.0
    // against -0.0.
    return std::memcmp(a, b, n) == 0;
}

void ExpectSameContent(const TRenderSceneContent& a, const TRenderSceneContent& b) {
    // Sizes are asserted before the loops index both sides. A failed ASSERT leaves this function
    // alone; the calling test goes on.
    ASSERT_EQ(a.Positions.size(), b.Positions.size());
    for (size_t i = 0; i < a.Positions.size(); ++i) {
        ASSERT_EQ(a.Positions[i].size(), b.Positions[i].size()) << "mesh " << i;
        EXPECT_TRUE(SameBytes(a.Positions[i].data(), b.Positions[i].data(),
                              a.Positions[i].size() * sizeof(_ZK_VEC3D_F32)))
            << "mesh " << i;
        ASSERT_EQ(a.Normals[i].size(), b.Normals[i].size()) << "mesh " << i;
        EXPECT_TRUE(SameBytes(a.Normals[i].data(), b.Normals[i].data(),
                              a.Normals[i].size() * sizeof(_ZK_VEC3D_F32)))
            << "mesh " << i;
        EXPECT_EQ(a.Materials[i].DiffuseColor.x, b.Materials[i].DiffuseColor.x) << "mesh " << i;
        EXPECT_EQ(a.Materials[i].Specular_Level, b.Materials[i].Specular_Level) << "mesh " << i;
    }
    EXPECT_EQ(a.FromObject, b.FromObject);
    ASSERT_EQ(a.LightPoints.size(), b.LightPoints.size());
    for (size_t i = 0; i < a.LightPoints.size(); ++i) {
        EXPECT_TRUE(SameBytes(&a.LightColors[i], &b.LightColors[i], sizeof(_ZK_VEC4D_F32)))
            << "light " << i;
        EXPECT_EQ(a.LightPoints[i], b.LightPoints[i]) << "light " << i;
    }
    ASSERT_EQ(a.Rays.size(), b.Rays.size());
    for (size_t i = 0; i < a.Rays.size(); ++i)
        EXPECT_TRUE(SameBytes(&a.Rays[i], &b.Rays[i], sizeof(_ZK_RAY3D_F64))) << "ray " << i;
    EXPECT_EQ(a.HasEnvironment, b.HasEnvironment);
}

// A fixed mesh of a 3 x 2 grid, placed at pos.
TGeomFixedMesh* NewFixedMesh(const _ZK_VEC3D_F32& pos) {
    HZK_MESH__* src = nullptr;
    EXPECT_EQ(ZK_Mesh_CreatePlane(&src, 1, 2, 6, 4, 3, 2, 0, 1), 0);
    auto* fixed = new TGeomFixedMesh();
    EXPECT_EQ(fixed->SetMesh(src), 0);
    // The source can be released at once because the fixed mesh does not depend on the caller's
    // handle after SetMesh.
    ZK_Mesh_Release(src);
    fixed->SetPos(&pos);
    return fixed;
}

TEST(Scene3DSnapshot, BuildsWhatTheSceneBuildsWhateverHappensToTheSceneAfterwards) {
    // A box, a fixed mesh where it stands and a moved one, a disabled and an
    // enabled light plane (placed and tinted), the sky; tagged materials.
    auto scene = std::make_unique<TScene3D>();
    scene->PushBackObject3D(NewBox());
    scene->PushBackObject3D(NewFixedMesh({0, 0, 0}));
    scene->PushBackObject3D(NewFixedMesh({5, -3, 2}));
    auto* off = new TLightPlane(4, 4);
    off->SetEnabled(0);
    scene->PushBackObject3D(off);
    auto* light = new TLightPlane(6, 3);
    const _ZK_VEC3D_F32 lightPos = {1, 2, 30}, lightRot = {10, 20, 30};
    light->SetPos(&lightPos);
    light->SetRot(&lightRot);
    light->SetMultiplier(2.5);
    const _ZK_VEC3D_F64 tint = {0.9, 0.5, 0.2};
    light->SetColor(&tint);
    // 3 samples in x with the default 4 in y give 12 points per pattern.
    light->SetNumXSamples(3);
    light->SetNumPatterns(5);
    scene->PushBackObject3D(light);
    scene->SetSkyLightQuality(16);
    const _ZK_VEC4D_F32 env = {0.5f, 0.25f, 0.125f, 1.0f};
    scene->SetEnvironmentColor(&env);
    // Tagging comes after the last push, so all five materials get a tag, from 0 to 0.4.
    TagMaterials(*scene);
    ZK_iRand_Initialize();

    // What the scene builds itself, from a known random state.
    ZK_iRand16_0i_a2b_f64____SetSeed(777);
    _RENDER_SCENE direct{};
    ASSERT_EQ(scene->CreateRenderSceneFrom(&direct, {}), 0);
    // Copies everything out, because the render scene is released a few lines below.
    const TRenderSceneContent expected = ReadOut(direct);
    ASSERT_EQ(expected.Positions.size(), 3u);
    // The sky light and the enabled plane; the disabled one is absent.
    ASSERT_EQ(expected.FromObject, (std::vector<uint32_t>{0, 1}));
    scene->ReleaseRenderScene(&direct);

    std::unique_ptr<torvane::render::TRenderSnapshot> snapshot = scene->TakeRenderSnapshotFrom({});
    ASSERT_NE(snapshot, nullptr);
    // Kept just to compare addresses later. The mesh itself survives the scene because the
    // snapshot shares it.
    const HZK_MESH__* standing =
        dynamic_cast<const TGeomFixedMesh*>(scene->GetObject3Ds(1))->GetMesh();
    // Everything changes, then the scene goes.
    light->SetWidth(40);
    light->SetMultiplier(9);
    const _ZK_VEC3D_F32 elsewhere = {-50, 0, 0};
    scene->GetObject3Ds(0)->SetPos(&elsewhere);
    scene->SetSkyLightQuality(3);
    const _ZK_VEC4D_F32 dark = {0, 0, 0, 1};
    scene->SetEnvironmentColor(&dark);
    _MATERIAL_STRUCT m;
    scene->GetMaterials(0)->GetMaterialStruct(&m);
    m.DiffuseColor.x = 0.99f;
    scene->GetMaterials(0)->SetMaterialStruct(&m);
    scene->VP3D_GetViewport(0)->Camera_Orbit(0.3, 0.1);
    // Index 2 is the moved fixed mesh, so one object is already gone before the whole scene is.
    scene->_SetSelectedIndex(2);
    scene->_DeleteSelection();
    scene.reset();

    // The snapshot builds what the scene built (the same random state).
    ZK_iRand16_0i_a2b_f64____SetSeed(777);
    _RENDER_SCENE frozen{};
    ASSERT_EQ(snapshot->CreateRenderScene(&frozen), 0);
    ExpectSameContent(ReadOut(frozen), expected);
    // The fixed mesh where it stands is used as it is; the moved one and
    // the box are the record's own.
    EXPECT_EQ(frozen.Meshes[1].Mesh, standing);
    // Once only.
    _RENDER_SCENE again{};
    // A snapshot can build its render scene a single time; the second call returns -1 and leaves
    // the record empty.
    EXPECT_EQ(snapshot->CreateRenderScene(&again), -1);
    EXPECT_EQ(again.NumMeshes, 0u);
    EXPECT_EQ(snapshot->ReleaseRenderScene(&frozen), 0);
    EXPECT_EQ(frozen.NumMeshes, 0u);
    EXPECT_EQ(frozen.Meshes, nullptr);
    snapshot.reset(); // frees the shared mesh, the copies of the lights and materials
}

TEST(Scene3DSnapshot, AFixedMeshKeepsItsSharedMeshWhenGivenANewOne) {
    // No scene takes this object, so the test deletes it itself.
    auto* fixed = NewFixedMesh({0, 0, 0});
    std::shared_ptr<HZK_MESH__> shared = fixed->GetSharedMesh();
    const std::vector<_ZK_VEC3D_F32> before = Verts(ZK_Mesh_GetSubMeshPos(shared.get()));
    HZK_MESH__* other = nullptr;
    ASSERT_EQ(ZK_Mesh_CreatePlane(&other, 0, 0, 1, 1, 1, 1, 0, 1), 0);
    ASSERT_EQ(fixed->SetMesh(other), 0);
    ZK_Mesh_Release(other);
    // The old mesh is still held through shared, so its address can't have been reused and the
    // comparison is meaningful.
    EXPECT_NE(fixed->GetMesh(), shared.get());
    // With its object gone, the mesh is kept alive by shared.
    delete fixed;
    // The holder's mesh is unchanged and still valid.
    ASSERT_EQ(ZK_Mesh_IsValidHandle(shared.get()), 1);
    const std::vector<_ZK_VEC3D_F32> after = Verts(ZK_Mesh_GetSubMeshPos(shared.get()));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(SameBytes(after.data(), before.data(), after.size() * sizeof(_ZK_VEC3D_F32)));
}

} // namespace

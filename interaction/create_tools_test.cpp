#include "interaction/create_tools.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interaction/creation_palette.h"
#include "interaction/interaction_testutil.h"
#include "scene/geom_circle.h"
#include "scene/geom_cone.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"
#include "scene/light_plane.h"
#include "scene/object3d_names.h"
#include "scene/scene3d.h"

namespace torvane::interaction::test {
namespace {

// Sizes are stored in single precision.
constexpr double kTol = 2e-4;

using TDriver = TMouseDriver<TTool_Create_Base>;

// What the viewport shows under each click point of a script.
struct TClickPoints {
    std::vector<TPixel> px;
    std::vector<_ZK_VEC3D_F64> g; // ground point
    std::vector<double> k;        // world units per pixel at its depth

    TClickPoints(const TViewport3D& vp, std::vector<TPixel> points) : px(std::move(points)) {
        for (TPixel p : px) {
            g.push_back(GroundAt(vp, p));
            k.push_back(WorldPerPixelAt(vp, p));
        }
    }
    // Screen distance moved up from click i to click j, in world units.
    double Up(size_t i, size_t j) const { return (px[i].y - px[j].y) * k[i]; }
};

_ZK_VEC3D_F64 PosOf(const TObject3D* object) {
    _ZK_VEC3D_F32 p;
    object->GetPos(&p);
    return {p.x, p.y, p.z};
}

// The rectangle between the ground points of clicks 0 and 1: its corners are
// those two points.
void ExpectRect(const TObject3D* object, double width, double length, const TClickPoints& c) {
    const _ZK_VEC3D_F64 pos = PosOf(object);
    EXPECT_NEAR(pos.x - width / 2, std::min(c.g[0].x, c.g[1].x), kTol);
    EXPECT_NEAR(pos.x + width / 2, std::max(c.g[0].x, c.g[1].x), kTol);
    EXPECT_NEAR(pos.y - length / 2, std::min(c.g[0].y, c.g[1].y), kTol);
    EXPECT_NEAR(pos.y + length / 2, std::max(c.g[0].y, c.g[1].y), kTol);
    EXPECT_EQ(pos.z, 0.0);
}

void ExpectAtClick0(const TObject3D* object, const TClickPoints& c) {
    const _ZK_VEC3D_F64 pos = PosOf(object);
    EXPECT_NEAR(pos.x, c.g[0].x, kTol);
    EXPECT_NEAR(pos.y, c.g[0].y, kTol);
    EXPECT_EQ(pos.z, 0.0);
}

struct TToolCase {
    const char* name;
    int cell;
    unsigned int createClick;   // 1: at the first press, 2: at its release
    std::vector<TPixel> points; // click points; the last click finishes
    const char16_t* className;
    const char16_t* objectName;
    std::function<void(const TObject3D*, const TClickPoints&, const TViewport3D&)> check;
};

std::vector<TToolCase> ToolCases() {
    const TPixel a = {430, 300}, b = {590, 352}, c = {596, 250}, d = {650, 210};
    return {
        {"plane",
         0,
         1,
         {a, b},
         u"TGeomPlane",
         kObjName_Plane,
         [](const TObject3D* o, const TClickPoints& p, const TViewport3D&) {
             auto* plane = dynamic_cast<const TGeomPlane*>(o);
             ASSERT_NE(plane, nullptr);
             ExpectRect(o, plane->GetWidth(), plane->GetLength(), p);
         }},
        // Up by one client height: the height is the view height at the depth
        // of the click that fixed the base.
        {"box",
         1,
         1,
         {a, b, {b.x + 7, b.y - 512}},
         u"TGeomBox",
         kObjName_Box,
         [](const TObject3D* o, const TClickPoints& p, const TViewport3D& vp) {
             auto* box = dynamic_cast<const TGeomPyramid_Base*>(o);
             ASSERT_NE(box, nullptr);
             ExpectRect(o, box->__GetWidth1(), box->__GetLength1(), p);
             const double viewHeight = ViewHeightAt(vp, NearDistAt(vp, p.px[1]));
             EXPECT_NEAR(box->GetHeight(), viewHeight, kTol * viewHeight);
             EXPECT_NEAR(box->GetHeight(), p.Up(1, 2), kTol * viewHeight);
             EXPECT_EQ(box->__GetForceBox(), 1u);
         }},
        {"pyramid",
         2,
         2,
         {a, b, c, d},
         u"TGeomPyramid",
         kObjName_Pyramid,
         [](const TObject3D* o, const TClickPoints& p, const TViewport3D&) {
             auto* pyr = dynamic_cast<const TGeomPyramid*>(o);
             ASSERT_NE(pyr, nullptr);
             ExpectRect(o, pyr->__GetWidth1(), pyr->__GetLength1(), p);
             EXPECT_NEAR(pyr->GetHeight(), p.Up(1, 2), kTol);
             // The top grows with the moves right and up after click 4.
             EXPECT_NEAR(pyr->__GetWidth2(), pyr->__GetWidth1() + (p.px[3].x - p.px[2].x) * p.k[2],
                         kTol);
             EXPECT_NEAR(pyr->__GetLength2(), pyr->__GetLength1() + p.Up(2, 3), kTol);
             EXPECT_EQ(pyr->__GetForceBox(), 0u);
         }},
        {"circle",
         3,
         2,
         {a, b},
         u"TGeomCircle",
         kObjName_Circle,
         [](const TObject3D* o, const TClickPoints& p, const TViewport3D&) {
             auto* circle = dynamic_cast<const TGeomCircle*>(o);
             ASSERT_NE(circle, nullptr);
             ExpectAtClick0(o, p);
             EXPECT_NEAR(circle->GetRadius(), Dist2D(p.g[0], p.g[1]), kTol);
             EXPECT_EQ(circle->GetSides(), 32u);
         }},
        // Moving down after the base gives a negative height.
        {"cylinder",
         4,
         2,
         {a, b, {b.x - 5, b.y + 60}},
         u"TGeomCylinder",
         kObjName_Cylinder,
         [](const TObject3D* o, const TClickPoints& p, const TViewport3D&) {
             auto* cyl = dynamic_cast<const TGeomCylinder*>(o);
             ASSERT_NE(cyl, nullptr);
             ExpectAtClick0(o, p);
             EXPECT_NEAR(cyl->__GetRadius1(), Dist2D(p.g[0], p.g[1]), kTol);
             EXPECT_LT(cyl->GetHeight(), 0.0f);
             EXPECT_NEAR(cyl->GetHeight(), p.Up(1, 2), kTol);
             EXPECT_EQ(cyl->__GetForceCylinder(), 1u);
             EXPECT_EQ(cyl->GetSides(), 32u);
         }},
        {"cone",
         5,
         2,
         {a, b, c, d},
         u"TGeomCone",
         kObjName_Cone,
         [](const TObject3D* o, const TClickPoints& p, const TViewport3D&) {
             auto* cone = dynamic_cast<const TGeomCone*>(o);
             ASSERT_NE(cone, nullptr);
             ExpectAtClick0(o, p);
             EXPECT_NEAR(cone->__GetRadius1(), Dist2D(p.g[0], p.g[1]), kTol);
             EXPECT_NEAR(cone->GetHeight(), p.Up(1, 2), kTol);
             EXPECT_NEAR(cone->__GetRadius2(), cone->__GetRadius1() + p.Up(2, 3), kTol);
             EXPECT_EQ(cone->__GetForceCylinder(), 0u);
         }},
        // The centre is the creation point on the ground: half the sphere lies
        // below z = 0.
        {"sphere",
         6,
         2,
         {a, b},
         u"TGeomSphere",
         kObjName_Sphere,
         [](const TObject3D* o, const TClickPoints& p, const TViewport3D&) {
             auto* sphere = dynamic_cast<const TGeomSphere*>(o);
             ASSERT_NE(sphere, nullptr);
             ExpectAtClick0(o, p);
             EXPECT_NEAR(sphere->GetRadius(), Dist2D(p.g[0], p.g[1]), kTol);
             EXPECT_EQ(sphere->GetSegments(), 32u);
         }},
        // The tube radius is how far the mouse moved away from the centre
        // since the click that fixed the ring.
        {"torus",
         7,
         2,
         {a, b, c},
         u"TGeomTorus",
         kObjName_Torus,
         [](const TObject3D* o, const TClickPoints& p, const TViewport3D&) {
             auto* torus = dynamic_cast<const TGeomTorus*>(o);
             ASSERT_NE(torus, nullptr);
             ExpectAtClick0(o, p);
             const double ring = Dist2D(p.g[0], p.g[1]);
             EXPECT_NEAR(torus->GetRadius1(), ring, kTol);
             EXPECT_NEAR(torus->GetRadius2(), std::fabs(ring - Dist2D(p.g[0], p.g[2])), kTol);
             EXPECT_EQ(torus->GetSegments(), 48u);
             EXPECT_EQ(torus->GetSides(), 24u);
         }},
        {"light plane",
         8,
         1,
         {a, b},
         u"TLightPlane",
         kObjName_LightPlane,
         [](const TObject3D* o, const TClickPoints& p, const TViewport3D&) {
             auto* light = dynamic_cast<const TLightPlane*>(o);
             ASSERT_NE(light, nullptr);
             ExpectRect(o, light->GetWidth(), light->GetLength(), p);
             EXPECT_EQ(light->GetObject3DClassType(), OBJ3D_CLASS_LIGHT);
             EXPECT_NE(light->GetEnabled(), 0u);
         }},
    };
}

// Every tool, click by click, in a perspective and a top view: when the
// object appears, the click count after every click, and the finished shape.
TEST(CreateTools, ClickSequences) {
    for (_VIEW3D_TYPE view : {VIEW3D_PERSPECTIVE, VIEW3D_TOP}) {
        for (const TToolCase& tc : ToolCases()) {
            SCOPED_TRACE(testing::Message() << tc.name << (view == VIEW3D_TOP ? ", top" : ""));
            TScene3D scene;
            TViewport3D& vp = *scene.VP3D_GetViewport(0);
            vp.View_SetType(view);
            std::unique_ptr<TTool_Create_Base> tool = Palette_CreateTool(tc.cell, &scene);
            ASSERT_NE(tool, nullptr);
            TDriver mouse{*tool, vp};
            const TClickPoints p(vp, tc.points);

            mouse.Down(p.px[0]);
            EXPECT_EQ(scene.GetNumObject3Ds(), tc.createClick == 1 ? 1u : 0u);
            EXPECT_EQ(tool->FinishedCreation(), tc.createClick == 1 ? 0u : 1u);
            mouse.Up(p.px[0]);
            ASSERT_EQ(scene.GetNumObject3Ds(), 1u);
            EXPECT_EQ(scene._GetSelectedIndex(), 0);
            TObject3D* object = scene.GetObject3Ds(0);
            EXPECT_EQ(tool->__GetObj3D(), object);
            EXPECT_EQ(object->_GetClassName(), tc.className);
            EXPECT_EQ(object->GetName(), tc.objectName);
            EXPECT_EQ(object->GetObject3DClassType(), tool->GetObject3DClassType());
            EXPECT_EQ(tool->GetNumClick(), 2u);

            for (size_t i = 1; i < p.px.size(); ++i) {
                mouse.MoveClick(p.px[i]);
                const bool last = i + 1 == p.px.size();
                EXPECT_EQ(tool->GetNumClick(), last ? 0u : i + 2) << "after click " << i + 2;
                EXPECT_EQ(tool->FinishedCreation(), last ? 1u : 0u);
            }
            ASSERT_EQ(scene.GetNumObject3Ds(), 1u);
            EXPECT_EQ(scene._GetSelectedIndex(), 0);
            tc.check(object, p, vp);

            // The finished object is no longer the tool's.
            const uint64_t meshId = object->GetMeshID();
            mouse.Move({p.px[0].x + 40, p.px[0].y + 30});
            EXPECT_EQ(object->GetMeshID(), meshId);
        }
    }
}

// Pyramid and cone tops are freed at click 4 and start equal to the base, so
// the shape does not jump.
TEST(CreateTools, TopsStartAtTheBase) {
    for (int cell : {2, 5}) {
        SCOPED_TRACE(cell);
        TScene3D scene;
        TViewport3D& vp = *scene.VP3D_GetViewport(0);
        auto tool = Palette_CreateTool(cell, &scene);
        TDriver mouse{*tool, vp};
        mouse.Click({430, 300});
        mouse.MoveClick({590, 352});
        mouse.MoveClick({596, 250});
        ASSERT_EQ(tool->GetNumClick(), 4u);
        if (auto* pyr = dynamic_cast<TGeomPyramid*>(scene.GetObject3Ds(0))) {
            EXPECT_EQ(pyr->__GetForceBox(), 0u);
            EXPECT_EQ(pyr->__GetWidth2(), pyr->__GetWidth1());
            EXPECT_EQ(pyr->__GetLength2(), pyr->__GetLength1());
            EXPECT_GT(pyr->__GetWidth1(), 0.0f);
        } else {
            auto* cone = dynamic_cast<TGeomCone*>(scene.GetObject3Ds(0));
            ASSERT_NE(cone, nullptr);
            EXPECT_EQ(cone->__GetForceCylinder(), 0u);
            EXPECT_EQ(cone->__GetRadius2(), cone->__GetRadius1());
            EXPECT_GT(cone->__GetRadius1(), 0.0f);
        }
    }
}

// A finished sequence leaves the tool ready: the next press starts the next
// object, which becomes the selection; the first keeps its shape. Destroying
// the tool mid-sequence keeps the object as shaped.
TEST(CreateTools, SequencesFollowOneAnother) {
    TScene3D scene;
    TViewport3D& vp = *scene.VP3D_GetViewport(0);
    auto tool = Palette_CreateTool(0, &scene);
    TDriver mouse{*tool, vp};
    mouse.Click({430, 300});
    mouse.MoveClick({590, 352});
    auto* first = dynamic_cast<TGeomPlane*>(scene.GetObject3Ds(0));
    ASSERT_NE(first, nullptr);
    const float firstWidth = first->GetWidth();

    mouse.Click({200, 400});
    mouse.Move({260, 450});
    ASSERT_EQ(scene.GetNumObject3Ds(), 2u);
    EXPECT_EQ(scene._GetSelectedIndex(), 1);
    EXPECT_EQ(first->GetWidth(), firstWidth);
    auto* second = dynamic_cast<TGeomPlane*>(scene.GetObject3Ds(1));
    ASSERT_NE(second, nullptr);
    const float secondWidth = second->GetWidth();
    EXPECT_GT(secondWidth, 0.0f);

    tool.reset();
    ASSERT_EQ(scene.GetNumObject3Ds(), 2u);
    EXPECT_EQ(scene.GetObject3Ds(1), second);
    EXPECT_EQ(second->GetWidth(), secondWidth);
}

// A scene that already holds one object (a sphere, not selected), with a box
// tool on it.
struct TBoxOnBusyScene {
    TScene3D scene;
    TViewport3D& vp = *scene.VP3D_GetViewport(0);
    TObject3D* existing = new TGeomSphere(3.0f, 8);
    std::unique_ptr<TTool_Create_Base> tool = Palette_CreateTool(1, &scene);
    TDriver mouse{*tool, vp};

    TBoxOnBusyScene() { scene.PushBackObject3D(existing); }
    // The box under construction after its base was fixed (NumClick 3).
    TGeomBox* BoxWithBase() {
        mouse.Click({430, 300});
        mouse.MoveClick({590, 352});
        return dynamic_cast<TGeomBox*>(scene.GetObject3Ds(1));
    }
};

// Cancelling after the first click removes that box, and only it.
TEST(CreateTools, CancelAfterTheFirstBoxClickRemovesThatBox) {
    TBoxOnBusyScene f;
    f.mouse.Down({430, 300});
    ASSERT_EQ(f.scene.GetNumObject3Ds(), 2u);
    EXPECT_EQ(f.scene._GetSelectedIndex(), 1);
    EXPECT_EQ(f.tool->GetNumClick(), 1u);

    EXPECT_EQ(f.tool->Finish(), 0u);
    EXPECT_EQ(f.tool->GetNumClick(), 0u);
    EXPECT_EQ(f.tool->FinishedCreation(), 1u);
    ASSERT_EQ(f.scene.GetNumObject3Ds(), 1u);
    EXPECT_EQ(f.scene.GetObject3Ds(0), f.existing);
    EXPECT_EQ(f.scene._GetSelectedIndex(), -1);

    // The release of that press starts nothing; the next press a new box.
    f.mouse.Up({430, 300});
    EXPECT_EQ(f.scene.GetNumObject3Ds(), 1u);
    f.mouse.Down({500, 320});
    EXPECT_EQ(f.scene.GetNumObject3Ds(), 2u);
    EXPECT_EQ(f.tool->GetNumClick(), 1u);
}

// The user selects something else during a sequence: the sequence ends, the
// box keeps the shape it reached, and a cancel afterwards deletes neither the
// box nor the user's selection.
TEST(CreateTools, SelectionChangeEndsTheSequence) {
    for (int newSelection : {0, -1}) {
        for (bool moveFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << "selection " << newSelection
                                            << (moveFirst ? ", moved" : ", cancelled at once"));
            TBoxOnBusyScene f;
            TGeomBox* box = f.BoxWithBase();
            ASSERT_NE(box, nullptr);
            const uint64_t boxMesh = box->GetMeshID();
            const uint64_t existingMesh = f.existing->GetMeshID();

            f.scene._SetSelectedIndex(newSelection);
            if (moveFirst) {
                f.mouse.Move({596, 250});
                EXPECT_EQ(f.tool->GetNumClick(), 0u);
                EXPECT_EQ(f.tool->FinishedCreation(), 1u);
                EXPECT_EQ(f.tool->__GetObj3D(), nullptr);
                EXPECT_EQ(box->GetMeshID(), boxMesh);
                EXPECT_EQ(box->GetHeight(), 0.0f);
            }

            f.tool->Finish();
            EXPECT_EQ(f.tool->GetNumClick(), 0u);
            ASSERT_EQ(f.scene.GetNumObject3Ds(), 2u);
            EXPECT_EQ(f.scene.GetObject3Ds(0), f.existing);
            EXPECT_EQ(f.scene.GetObject3Ds(1), box);
            EXPECT_EQ(f.scene._GetSelectedIndex(), newSelection);
            EXPECT_EQ(f.existing->GetMeshID(), existingMesh);
        }
    }
}

// The object under construction is deleted behind the tool's back (the
// Delete key) between clicks or while the button is held: the tool never
// touches it again, the sequence is over, the release creates nothing, and a
// later cancel leaves the user's new selection alone.
TEST(CreateTools, DeletedObjectIsNeverUsed) {
    struct Case {
        const char* name;
        bool buttonHeld; // deleted between the press and its release
        bool events;     // mouse events reach the tool before the cancel
    };
    const Case cases[] = {
        {"between clicks", false, true},
        {"button held", true, true},
        {"cancelled at once", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBoxOnBusyScene f;
        if (c.buttonHeld) {
            f.mouse.Down({430, 300});
        } else {
            f.BoxWithBase();
        }
        ASSERT_EQ(f.scene._GetSelectedIndex(), 1);
        f.scene._DeleteSelection();
        ASSERT_EQ(f.scene.GetNumObject3Ds(), 1u);

        if (c.events) {
            f.mouse.Move({596, 250});
            f.mouse.Up({596, 250});
            EXPECT_EQ(f.tool->GetNumClick(), 0u);
            EXPECT_EQ(f.tool->FinishedCreation(), 1u);
            EXPECT_EQ(f.scene.GetNumObject3Ds(), 1u);
        }

        f.scene._SetSelectedIndex(0);
        f.tool->Finish();
        EXPECT_EQ(f.tool->GetNumClick(), 0u);
        ASSERT_EQ(f.scene.GetNumObject3Ds(), 1u);
        EXPECT_EQ(f.scene.GetObject3Ds(0), f.existing);
        EXPECT_EQ(f.scene._GetSelectedIndex(), 0);
    }
}

// The main window tells the tool before it deletes the selection: the tool
// lets go first, the box stays as shaped until the deletion, and the tool is
// ready for a new sequence.
TEST(CreateTools, OnSceneChangedEndsTheSequenceFirst) {
    TBoxOnBusyScene f;
    EXPECT_EQ(f.tool->OnSceneChanged(), 0u);
    TGeomBox* box = f.BoxWithBase();
    ASSERT_NE(box, nullptr);
    f.mouse.Move({596, 250});
    const float height = box->GetHeight();
    EXPECT_GT(height, 0.0f);

    EXPECT_EQ(f.tool->OnSceneChanged(), 1u);
    EXPECT_EQ(f.tool->GetNumClick(), 0u);
    EXPECT_EQ(f.tool->__GetObj3D(), nullptr);
    EXPECT_EQ(box->GetHeight(), height);
    EXPECT_EQ(f.scene._GetSelectedIndex(), 1);

    f.scene._DeleteSelection();
    f.mouse.Move({600, 200});
    f.tool->Finish();
    ASSERT_EQ(f.scene.GetNumObject3Ds(), 1u);
    EXPECT_EQ(f.scene.GetObject3Ds(0), f.existing);
    f.mouse.Down({500, 320});
    EXPECT_EQ(f.scene.GetNumObject3Ds(), 2u);
    EXPECT_EQ(f.scene._GetSelectedIndex(), 1);
}

} // namespace
} // namespace torvane::interaction::test

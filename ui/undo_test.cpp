// Undo and redo in the real main window: every kind of change a user makes
// is one step, and walking the steps back and forth gives the same scene
// at every step; the Edit menu names the step; the keys; a creation
// sequence still running; undo while a render runs.
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QUndoStack>

#include "foundation/zk_bitmap.h"
#include "scene/geom_pyramid.h"
#include "scene/light_plane.h"
#include "texts/ui_texts.h"
#include "ui/actions.h"
#include "ui/creation_controller.h"
#include "ui/scene_editor.h"
#include "ui/undo_testutil.h"

namespace torvane::ui::test {
namespace {

namespace tx = torvane::texts::ui;

QString T(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class UndoTest : public SceneEditingTest {
protected:
    QUndoStack& Stack() { return form_->Editor().Stack(); }
    uint64_t MeshId(unsigned index) { return Scene().GetObject3Ds(index)->GetMeshID(); }
};

// Create, move, drag, edit, recolour, change the settings, import and
// delete; then undo everything and redo everything. Each change is exactly
// one step and every state comes back bit for bit, in both directions.
TEST_F(UndoTest, EveryChangeIsOneStepAndWalkingBackAndForthGivesTheSameScenes) {
    struct TStep {
        const char* Name;
        std::function<void()> Do;
    };
    QWidget holder; // pressed while "dragging" a spinner
    holder.resize(20, 20);
    holder.show();
    const TStep steps[] = {
        {"draw a box",
         [&] {
             DrawBox({300, 330}, {420, 380}, 90);
         }},
        {"draw a light plane",
         [&] {
             DrawLightPlane({200, 200}, {260, 240});
             ASSERT_EQ(Scene().GetNumObject3Ds(), 2u);
             EXPECT_GT(dynamic_cast<TLightPlane&>(*Scene().GetObject3Ds(1)).GetWidth(), 1.0f);
         }},
        {"move the box",
         [&] {
             EditObject(0, [](TObject3D& o) {
                 const _ZK_VEC3D_F32 p = {5, -7, 2};
                 o.SetPos(&p);
             });
         }},
        {"drag the box's rotation",
         [&] {
             // Every change while the mouse button stays down is one step.
             form_->ComboBox1Change(0);
             QTest::mousePress(&holder, Qt::LeftButton);
             for (int i = 1; i <= 5; ++i) {
                 const _ZK_VEC3D_F32 r = {0, 0, 10.0f * static_cast<float>(i)};
                 Scene().GetObject3Ds(0)->SetRot(&r);
                 tools_->Edited();
             }
             QTest::mouseRelease(&holder, Qt::LeftButton);
         }},
        {"change the box's height",
         [&] { EditObject(0, [](TObject3D& o) { dynamic_cast<TGeomBox&>(o).SetHeight(33.5f); }); }},
        {"switch the light off",
         [&] { EditObject(1, [](TObject3D& o) { dynamic_cast<TLightPlane&>(o).SetEnabled(0); }); }},
        {"edit the box's material",
         [&] {
             form_->ComboBox1Change(0);
             tools_->OnMaterialEditor = [](TMaterial* m) {
                 _MATERIAL_STRUCT s;
                 m->GetMaterialStruct(&s);
                 s.DiffuseColor = {0.25f, 0.5f, 0.125f, 1};
                 s.Specular_PwrUp = 7;
                 m->SetMaterialStruct(&s);
             };
             form_->Button3Click();
         }},
        {"pick the sky colour", [&] { form_->SetEnvironmentSwatchColor(0x00336699u); }},
        {"sky light quality", [&] { form_->SkyLightQualityBar()->setValue(64); }},
        {"pixel samples", [&] { form_->SuperSamplingBar()->setValue(3); }},
        {"view type", [&] { form_->Actions().Get(TActionId::ViewTop)->trigger(); }},
        {"shading", [&] { form_->Actions().Get(TActionId::ShadeCartoon)->trigger(); }},
        {"safe frame", [&] { form_->Actions().Get(TActionId::ViewSafeFrame)->trigger(); }},
        {"import an OBJ file",
         [&] {
             ASSERT_TRUE(form_->ImportObjFile(QStringLiteral(TORVANE_TESTDATA_DIR "/teapot.obj")));
         }},
        {"delete the box",
         [&] {
             form_->ComboBox1Change(0);
             form_->DeleteSelection();
         }},
    };
    const int n = static_cast<int>(std::size(steps));
    std::vector<std::string> states = {SceneFingerprint(*form_)};
    for (const TStep& step : steps) {
        step.Do();
        const std::string now = SceneFingerprint(*form_);
        EXPECT_NE(now, states.back()) << step.Name << " changed nothing";
        states.push_back(now);
        EXPECT_EQ(Stack().count(), static_cast<int>(states.size()) - 1) << step.Name;
        EXPECT_EQ(Stack().index(), Stack().count()) << step.Name;
    }
    ASSERT_EQ(Stack().count(), n);
    for (int i = n; i > 0; --i) {
        form_->Editor().Undo();
        EXPECT_EQ(SceneFingerprint(*form_), states[i - 1]) << "undoing " << steps[i - 1].Name;
        EXPECT_EQ(form_->ObjectList()->count(), static_cast<int>(Scene().GetNumObject3Ds()));
    }
    EXPECT_FALSE(Stack().canUndo());
    for (int i = 1; i <= n; ++i) {
        form_->Editor().Redo();
        EXPECT_EQ(SceneFingerprint(*form_), states[i]) << "redoing " << steps[i - 1].Name;
    }
    EXPECT_FALSE(Stack().canRedo());
}

// Undo keeps the MeshID rules: taking back a move leaves the shape's id,
// taking back a shape change renews it, and so does redoing it.
TEST_F(UndoTest, UndoRenewsTheMeshIdExactlyWhenTheShapeChanges) {
    DrawBox({300, 330}, {420, 380}, 90);
    ASSERT_EQ(Scene().GetNumObject3Ds(), 1u);
    const uint64_t drawn = MeshId(0);
    EditObject(0, [](TObject3D& o) {
        const _ZK_VEC3D_F32 p = {1, 2, 3};
        o.SetPos(&p);
    });
    EXPECT_EQ(MeshId(0), drawn);
    form_->Editor().Undo();
    EXPECT_EQ(MeshId(0), drawn) << "undoing a move";
    form_->Editor().Redo();
    EXPECT_EQ(MeshId(0), drawn) << "redoing a move";

    EditObject(0, [](TObject3D& o) { dynamic_cast<TGeomBox&>(o).__SetWidth1(12); });
    const uint64_t widened = MeshId(0);
    EXPECT_NE(widened, drawn);
    form_->Editor().Undo();
    const uint64_t narrowed = MeshId(0);
    EXPECT_NE(narrowed, widened) << "undoing a shape change";
    EXPECT_NE(narrowed, drawn) << "a new id, not the old one";
    form_->Editor().Redo();
    EXPECT_NE(MeshId(0), narrowed) << "redoing a shape change";
    // A tool-window callback that changed nothing makes no step.
    const int steps = Stack().count();
    tools_->Edited();
    EXPECT_EQ(Stack().count(), steps);
}

// The Edit menu names the step undo and redo would take; Ctrl+Z,
// Ctrl+Shift+Z and Ctrl+Y, also by the Persian layout's letters on those
// keys.
TEST_F(UndoTest, EditMenuNamesTheStepAndTheKeysWalkTheSteps) {
    QAction* undo = form_->Actions().Get(TActionId::Undo);
    QAction* redo = form_->Actions().Get(TActionId::Redo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), T(tx::kMenuUndo));
    DrawBox({300, 330}, {420, 380}, 90);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QString::fromUtf8("واگرد: ساختن مکعب"));
    form_->SetEnvironmentSwatchColor(0x00102030u);
    EXPECT_EQ(undo->text(), QString::fromUtf8("واگرد: رنگ نور آسمان"));

    struct TKey {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Mods;
        int IndexAfter;
    };
    const TKey keys[] = {
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, 1},
        {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {"Ctrl+Persian Z", 0x0638, Qt::ControlModifier, 1},
        {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, 2},
        {"Ctrl+Z again", Qt::Key_Z, Qt::ControlModifier, 1},
        {"Ctrl+Persian Y", 0x063A, Qt::ControlModifier, 2},
        {"Ctrl+Z to the first step", Qt::Key_Z, Qt::ControlModifier, 1},
        {"Ctrl+Z to the start", Qt::Key_Z, Qt::ControlModifier, 0},
        {"Ctrl+Z with nothing left", Qt::Key_Z, Qt::ControlModifier, 0},
    };
    for (const TKey& k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.Key, k.Mods);
        EXPECT_TRUE(form_->Actions().TriggerByKey(press) || k.IndexAfter == 0) << k.Name;
        EXPECT_EQ(Stack().index(), k.IndexAfter) << k.Name;
    }
    EXPECT_EQ(Scene().GetNumObject3Ds(), 0u);
    EXPECT_EQ(redo->text(), QString::fromUtf8("ازنو: ساختن مکعب"));
    EXPECT_FALSE(undo->isEnabled());
    // "z" alone still frames the selection, and Ctrl+Shift+S is not Ctrl+S.
    QKeyEvent z(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    EXPECT_EQ(form_->Actions().MatchKey(z), TActionId::FrameSelection);
    QKeyEvent saveAs(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form_->Actions().MatchKey(saveAs), TActionId::SaveSceneAs);
    QKeyEvent save(QEvent::KeyPress, 0x0633, Qt::ControlModifier);
    EXPECT_EQ(form_->Actions().MatchKey(save), TActionId::SaveScene);
}

// Undo in the middle of a click sequence takes back the object being drawn
// (the sequence becomes its step first) and the tool starts afresh; a
// right-button cancel leaves no step.
TEST_F(UndoTest, UndoDuringACreationSequenceTakesBackItsObject) {
    ChooseCell(1);
    Drag({300, 330}, {420, 380});
    ASSERT_EQ(Scene().GetNumObject3Ds(), 1u);
    EXPECT_FALSE(form_->Creation().FinishedCreation());
    EXPECT_EQ(Stack().count(), 0);
    form_->Editor().Undo();
    EXPECT_EQ(Scene().GetNumObject3Ds(), 0u);
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_TRUE(form_->Creation().FinishedCreation());
    // The tool is ready for a new box, and redo brings the first one back.
    DrawBox({300, 330}, {420, 380}, 90);
    ASSERT_EQ(Scene().GetNumObject3Ds(), 1u);
    EXPECT_EQ(Stack().count(), 1) << "the new box replaced the undone step";
    // A cancelled sequence: nothing recorded.
    Drag({100, 100}, {150, 150});
    ASSERT_EQ(Scene().GetNumObject3Ds(), 2u);
    Mouse(QEvent::MouseButtonPress, {150, 150}, Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, {150, 150}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(Scene().GetNumObject3Ds(), 1u);
    EXPECT_EQ(Stack().count(), 1);
}

// A texture taken off a material, or gone with its deleted object, comes
// back with undo: the steps hold the picture while they may need it, and
// it is freed once no step, material or editor holds it.
TEST_F(UndoTest, TexturesComeBackWithUndoAndAreFreedWithTheirLastStep) {
    DrawBox({300, 330}, {420, 380}, 90);
    HZK_BITMAP__* picture = nullptr;
    const _ZK_BITMAP_STRUCT desc = {4, 4, ZK_PIXFMT_RGB_U8};
    ASSERT_EQ(ZK_Bitmap_Create(&picture, &desc), 0);
    auto setMap = [&](HZK_BITMAP__* map) {
        tools_->OnMaterialEditor = [map](TMaterial* m) {
            _MATERIAL_STRUCT s;
            m->GetMaterialStruct(&s);
            s.DiffuseMap = map;
            m->SetMaterialStruct(&s);
        };
        form_->ComboBox1Change(0);
        form_->Button3Click();
    };
    auto map = [&] {
        _MATERIAL_STRUCT s;
        Scene().GetMaterials(0)->GetMaterialStruct(&s);
        return s.DiffuseMap;
    };
    setMap(picture);
    ZK_Bitmap_AddHolder(picture); // this test's own hold, to look at the count
    ZK_Bitmap_Release(picture);   // the loader's hold: the scene's is left
    const uint32_t held = ZK_Bitmap_GetHolderCount(picture);
    setMap(nullptr);
    EXPECT_EQ(map(), nullptr);
    EXPECT_GE(ZK_Bitmap_GetHolderCount(picture), 2u) << "the steps hold it for undo";
    form_->ComboBox1Change(0);
    form_->DeleteSelection();
    ASSERT_EQ(Scene().GetNumObject3Ds(), 0u);
    form_->Editor().Undo(); // the object comes back
    form_->Editor().Undo(); // and its texture
    EXPECT_EQ(map(), picture);
    // Walking away from the steps that name it: a new step drops the undone
    // ones; clearing the history drops the rest.
    form_->Editor().Undo(); // the texture's first setting
    EXPECT_EQ(map(), nullptr);
    form_->SetEnvironmentSwatchColor(0x00112233u);
    form_->Editor().Clear();
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(picture), 1u) << "only this test holds it now";
    EXPECT_GT(held, 1u);
    ZK_Bitmap_Release(picture);
}

// A render works on its own copy of the scene: undoing and redoing every
// step, deleting and creating while it runs leaves it to finish normally.
TEST_F(UndoTest, UndoAndRedoWhileARenderRuns) {
    DrawBox({300, 330}, {420, 380}, 90);
    EditObject(0, [](TObject3D& o) { dynamic_cast<TGeomBox&>(o).SetHeight(20); });
    form_->ComboBox1Change(0);
    form_->Button3Click(); // the material editor stand-in changes nothing
    QSignalSpy ended(form_.get(), &TForm1::renderEnded);
    QTest::mouseClick(form_->RenderButton(), Qt::LeftButton);
    ASSERT_TRUE(form_->RenderManager().IsRendering());
    for (int round = 0; round < 3; ++round) {
        while (Stack().canUndo()) form_->Editor().Undo();
        while (Stack().canRedo()) form_->Editor().Redo();
    }
    form_->ComboBox1Change(0);
    form_->DeleteSelection();
    form_->Editor().Undo();
    EXPECT_TRUE(ended.count() > 0 || ended.wait(60000));
    EXPECT_EQ(form_->RenderManager().GetLastRenderResult(), TRenderResult::Finished);
    EXPECT_EQ(Scene().GetNumObject3Ds(), 1u);
}

} // namespace
} // namespace torvane::ui::test

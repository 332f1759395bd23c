// Undo of the tool windows' edits, in the real windows of the main window:
// a dragged offset spinner is one step however many values it passes, a
// typed value is one, a properties row is one (and undoing it renews the
// shape's MeshID), the material editor's close is one; walking back and
// forth gives the same scenes.
#include <QComboBox>
#include <QTimer>
#include <QUndoStack>

#include "scene/geom_circle.h"
#include "scene/geom_pyramid.h"
#include "ui/material_editor.h"
#include "ui/object_properties_window.h"
#include "ui/scene_editor.h"
#include "ui/tool_windows_testutil.h"
#include "ui/transform_window.h"
#include "ui/undo_testutil.h"

namespace torvane::ui::test {
namespace {

class ToolWindowUndoTest : public MainWindowTest {
protected:
    QUndoStack& Stack() { return form_->Editor().Stack(); }
    TGeomBox& Box() { return dynamic_cast<TGeomBox&>(*Scene().GetObject3Ds(1)); }
    template <class T>
    T* Window() {
        return form_->findChild<T*>();
    }
};

TEST_F(ToolWindowUndoTest, EachEditInTheToolWindowsIsOneStep) {
    AddBoxOnPlane();
    form_->ComboBox1Change(1);
    form_->Button1Click();
    form_->Button4Click();
    auto* transform = Window<TForm_TransformTool>();
    auto* properties = Window<TForm_Object3D_Properties>();
    auto* editor = Window<TForm_Material_Editor>();
    ASSERT_TRUE(transform && properties && editor);
    ASSERT_TRUE(transform->isVisible());

    std::vector<std::string> states = {SceneFingerprint(*form_)};
    auto stepDone = [&](const char* name) {
        states.push_back(SceneFingerprint(*form_));
        EXPECT_NE(states.back(), states[states.size() - 2]) << name << " changed nothing";
        EXPECT_EQ(Stack().count(), static_cast<int>(states.size()) - 1) << name;
    };

    // Drag the x offset's up arrow: many values, one step.
    TUISpinnerVCL* offset = transform->Spin_PosOff[0];
    QWidget* up = reinterpret_cast<QWidget*>(offset->UpButton);
    QTest::mousePress(up, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    for (int dy = 5; dy <= 30; dy += 5) QTest::mouseMove(up, QPoint(4, 4 - dy));
    QTest::mouseRelease(up, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4 - 30));
    _ZK_VEC3D_F32 p;
    EXPECT_GT(Box().GetPos(&p)->x, 0.5f) << "the drag moved the box";
    stepDone("dragging the x offset");
    EXPECT_EQ(Stack().undoText(),
              QString::fromUtf8("تبدیل ") + QString::fromStdU16String(Box().GetName()));

    // A drag given up with the right button (the spinner restores its value)
    // leaves no step at all.
    QTest::mousePress(up, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QTest::mouseMove(up, QPoint(4, -6));
    QTest::mousePress(up, Qt::RightButton, Qt::NoModifier, QPoint(4, -6));
    QTest::mouseRelease(up, Qt::RightButton, Qt::NoModifier, QPoint(4, -6));
    QTest::mouseRelease(up, Qt::LeftButton, Qt::NoModifier, QPoint(4, -6));
    EXPECT_EQ(SceneFingerprint(*form_), states.back());
    EXPECT_EQ(Stack().count(), 1) << "a cancelled drag";

    // A typed rotation: one step.
    TypeInto(transform->Spin_RotAbs[2], QStringLiteral("45"));
    stepDone("typing a rotation");

    // A properties row: the box's height.
    ASSERT_EQ(properties->UI_Spinners.size(), 3u);
    const uint64_t before = Box().GetMeshID();
    TypeInto(properties->UI_Spinners[2], QStringLiteral("12.5"));
    EXPECT_EQ(Box().GetHeight(), 12.5f);
    EXPECT_NE(Box().GetMeshID(), before);
    stepDone("typing the height");

    // The material editor: its close is one step.
    QTimer::singleShot(0, editor, [&] {
        editor->TrackBar_Spec_Level->setValue(1000);
        editor->TrackBar_Spec_Pwr_Up->setValue(500);
        editor->close();
    });
    form_->Button3Click();
    stepDone("the material editor");
    // Closing it again without a change adds nothing.
    QTimer::singleShot(0, editor, [&] { editor->close(); });
    form_->Button3Click();
    EXPECT_EQ(Stack().count(), 4);

    const int n = Stack().count();
    for (int i = n; i > 0; --i) {
        form_->Editor().Undo();
        EXPECT_EQ(SceneFingerprint(*form_), states[i - 1]) << "undo " << i;
    }
    // The windows show what undo restored.
    _ZK_VEC3D_F32 restored;
    Box().GetPos(&restored);
    EXPECT_EQ(transform->Spin_PosAbs[0]->fValue, restored.x);
    EXPECT_EQ(properties->UI_Spinners[2]->fValue, Box().GetHeight());
    for (int i = 1; i <= n; ++i) {
        form_->Editor().Redo();
        EXPECT_EQ(SceneFingerprint(*form_), states[i]) << "redo " << i;
    }
}

// A typed value the spinner rounds is one step holding the rounded value,
// in the properties window (a circle's sides) and in the transform window.
TEST_F(ToolWindowUndoTest, ATypedValueIsOneStepWithTheRoundedValue) {
    Scene().PushBackObject3D(new TGeomPlane(200, 120));
    Scene().PushBackObject3D(new TGeomCircle(10, 12));
    form_->SceneChanged();
    form_->ComboBox1Change(1);
    form_->Button1Click();
    form_->Button4Click();
    auto* transform = Window<TForm_TransformTool>();
    auto* properties = Window<TForm_Object3D_Properties>();
    ASSERT_TRUE(transform && properties);
    ASSERT_EQ(properties->UI_Spinners.size(), 2u);
    auto& circle = dynamic_cast<TGeomCircle&>(*Scene().GetObject3Ds(1));

    TypeInto(properties->UI_Spinners[1], QStringLiteral("5.7"));
    EXPECT_EQ(circle.GetSides(), 6);
    EXPECT_EQ(Stack().count(), 1) << "typing the sides";
    form_->Editor().Undo();
    EXPECT_EQ(circle.GetSides(), 12);
    form_->Editor().Redo();

    TypeInto(transform->Spin_PosAbs[0], QStringLiteral("1.234567"));
    _ZK_VEC3D_F32 p;
    EXPECT_EQ(circle.GetPos(&p)->x, 1.23457f);
    EXPECT_EQ(Stack().count(), 2) << "typing the x position";
}

} // namespace
} // namespace torvane::ui::test

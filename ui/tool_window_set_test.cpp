// The tool windows from the main window: its buttons open them on the
// scene, the selection and the object list refresh them, and the material
// button edits the selected object's material in the modal editor.
#include "ui/tool_window_set.h"

#include <QComboBox>
#include <QSlider>
#include <QTimer>

#include "ui/main_window_testutil.h"
#include "ui/material_editor.h"
#include "ui/object_properties_window.h"
#include "ui/tool_windows_testutil.h"
#include "ui/transform_window.h"
#include "ui/ui_spinner.h"

namespace torvane::ui::test {
namespace {

TEST_F(MainWindowTest, ToolWindowsFollowTheSelection) {
    AddBoxOnPlane();
    auto* transform = form_->findChild<TForm_TransformTool*>();
    auto* properties = form_->findChild<TForm_Object3D_Properties*>();
    ASSERT_NE(transform, nullptr);
    ASSERT_NE(properties, nullptr);
    EXPECT_FALSE(transform->isVisible());
    form_->ComboBox1Change(1);

    form_->Button1Click();
    EXPECT_TRUE(transform->isVisible());
    EXPECT_EQ(transform->Scene, form_->Scene());
    form_->Button4Click();
    EXPECT_TRUE(properties->isVisible());
    ASSERT_EQ(properties->UI_Spinners.size(), 3u) << "the box's rows";
    EXPECT_EQ(properties->UI_Spinners[0]->fValue, 40.0);

    // Editing through the windows reaches the selected box.
    TypeInto(transform->Spin_PosOff[1], "12");
    _ZK_VEC3D_F32 p;
    Scene().GetObject3Ds(1)->GetPos(&p);
    EXPECT_EQ(p.y, 12.0f);
    TypeInto(properties->UI_Spinners[2], "55");
    EXPECT_EQ(static_cast<TGeomBox*>(Scene().GetObject3Ds(1))->GetHeight(), 55.0f);

    // Another selection from the list: both windows follow.
    form_->ComboBox1Change(0);
    EXPECT_EQ(properties->UI_Spinners.size(), 2u) << "the plane's rows";
    EXPECT_EQ(transform->Spin_PosAbs[1]->fValue, 0.0);

    // Deleting the selection: the transform window shows 0 / 0 / 1, the
    // properties window keeps the plane's rows and edits nothing.
    form_->DeleteSelection();
    EXPECT_EQ(Scene().GetNumObject3Ds(), 1u);
    EXPECT_EQ(transform->Spin_SclAbs[0]->fValue, 1.0);
    EXPECT_EQ(transform->Spin_PosAbs[1]->fValue, 0.0);
    ASSERT_EQ(properties->UI_Spinners.size(), 2u);
    TypeInto(properties->UI_Spinners[0], "3");
    EXPECT_EQ(static_cast<TGeomBox*>(Scene().GetObject3Ds(0))->__GetWidth1(), 40.0f);

    form_->Button1Click();
    form_->Button4Click();
    EXPECT_FALSE(transform->isVisible());
    EXPECT_FALSE(properties->isVisible());
}

// A hidden properties window keeps its rows through selection changes and
// shows the selected object's rows when it opens again.
TEST_F(MainWindowTest, HiddenPropertiesWindowIsRebuiltWhenShown) {
    AddBoxOnPlane();
    auto* properties = form_->findChild<TForm_Object3D_Properties*>();
    ASSERT_NE(properties, nullptr);
    form_->ComboBox1Change(1);
    form_->Button4Click();
    ASSERT_TRUE(properties->isVisible());
    form_->Button4Click();
    ASSERT_FALSE(properties->isVisible());
    ASSERT_EQ(properties->UI_Spinners.size(), 3u) << "the box's rows";
    TUISpinnerVCL* boxRow = properties->UI_Spinners[0];

    form_->ComboBox1Change(0);
    ASSERT_EQ(properties->UI_Spinners.size(), 3u) << "not rebuilt while hidden";
    EXPECT_EQ(properties->UI_Spinners[0], boxRow);
    form_->Button4Click();
    EXPECT_TRUE(properties->isVisible());
    EXPECT_EQ(properties->UI_Spinners.size(), 2u) << "the plane's rows";
    TypeInto(properties->UI_Spinners[0], "150");
    EXPECT_EQ(static_cast<TGeomPlane*>(Scene().GetObject3Ds(0))->GetWidth(), 150.0f);
}

TEST_F(MainWindowTest, MaterialButtonEditsTheSelectedMaterial) {
    AddBoxOnPlane();
    form_->ComboBox1Change(1);
    auto* editor = form_->findChild<TForm_Material_Editor*>();
    ASSERT_NE(editor, nullptr);
    bool shown = false;
    QTimer::singleShot(0, editor, [&] {
        shown = editor->isVisible() && editor->isModal();
        editor->TrackBar_Spec_Level->setValue(1000);
        editor->close();
    });
    form_->Button3Click(); // returns once the editor has closed
    EXPECT_TRUE(shown);
    _MATERIAL_STRUCT m;
    Scene().GetMaterials(1)->GetMaterialStruct(&m);
    EXPECT_EQ(m.Specular_Level, 0.0f);
    Scene().GetMaterials(0)->GetMaterialStruct(&m);
    EXPECT_EQ(m.Specular_Level, 0.1f) << "the plane's material is untouched";
}

} // namespace
} // namespace torvane::ui::test

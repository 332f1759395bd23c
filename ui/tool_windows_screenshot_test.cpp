// Pictures of the three tool windows as a user sees them, in the
// application's look: saved as PNG files into the folder named by
// TORVANE_SCREENSHOT_DIR (run under xvfb-run); without it the test only
// checks that each window paints.
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSlider>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/qt/qt_testutil.h"
#include "render/material.h"
#include "scene/geom_pyramid.h"
#include "scene/light_plane.h"
#include "scene/scene3d.h"
#include "ui/material_editor.h"
#include "ui/material_preview.h"
#include "ui/object_properties_window.h"
#include "ui/transform_window.h"
#include "ui/ui_rollout.h"
#include "ui/ui_style.h"

namespace torvane::ui::test {
namespace {

QString ShotFolder() {
    const char* dir = std::getenv("TORVANE_SCREENSHOT_DIR");
    return dir != nullptr ? QString::fromLocal8Bit(dir) : QString();
}

void Save(QWidget& window, const char* name) {
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    ASSERT_FALSE(image.isNull()) << name;
    const QString folder = ShotFolder();
    if (!folder.isEmpty()) {
        EXPECT_TRUE(image.save(QDir(folder).filePath(QString::fromLatin1(name))));
    }
}

TEST(ToolWindowPictures, EachWindowAsAUserSeesIt) {
    QApplication& app = torvane::platform_qt::test::TestApp();
    if (!ShotFolder().isEmpty()) UI_ApplyApplicationStyle(app);
    TScene3D scene;
    auto* box = new TGeomBox(40, 30, 40, 30, 25);
    const _ZK_VEC3D_F32 pos = {12.5f, -4, 0}, rot = {0, 0, 30}, scl = {1, 1, 1.5f};
    box->SetPos(&pos);
    box->SetRot(&rot);
    box->SetScl(&scl);
    scene.PushBackObject3D(box);
    auto* light = new TLightPlane(40, 40);
    const _ZK_VEC3D_F64 warm = {1.0, 0.8, 0.55};
    light->SetColor(&warm);
    scene.PushBackObject3D(light);

    TForm_TransformTool transform;
    transform.Scene = &scene;
    scene._SetSelectedIndex(0);
    transform.show();
    transform.Spinners_Update();
    Save(transform, "transform_window.png");

    TForm_Object3D_Properties properties;
    properties.Scene = &scene;
    properties.show();
    properties.UpdateUIs();
    Save(properties, "properties_box.png");
    scene._SetSelectedIndex(1);
    properties.UpdateUIs();
    Save(properties, "properties_light_plane.png");

    // The editor on a material with the wood picture as its diffuse
    // texture and a bump map from the leather depth picture.
    TMaterial material;
    TForm_Material_Editor editor;
    TMaterial* current = &material;
    editor.SetCurrentMaterialPtr(&current);
    editor.Dialogs.PickPicture = [](QWidget*) {
        return QStringLiteral(TORVANE_TESTDATA_DIR "/wood.png");
    };
    editor.PopupImage = editor.Image_Diffuse_Tex;
    editor.Load_TextureClick();
    editor.Dialogs.PickPicture = [](QWidget*) {
        return QStringLiteral(TORVANE_TESTDATA_DIR "/leather_depth.png");
    };
    editor.Button1Click();
    editor.TrackBar_Spec_Level->setValue(400);
    editor.TrackBar_Spec_Pwr_Dn->setValue(300);
    editor.show();
    QSignalSpy finished(editor.Preview, &TMaterialPreview::finished);
    ASSERT_TRUE(finished.wait(60000));
    Save(editor, "material_editor.png");
    editor.Rollouts[0]->__RolloutHeaderOnMouseDown();
    editor.Rollouts[1]->__RolloutHeaderOnMouseDown();
    Save(editor, "material_editor_bump.png");
    editor.close();
}

} // namespace
} // namespace torvane::ui::test

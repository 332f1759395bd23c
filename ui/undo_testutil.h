// Test helpers for scene files and undo: a main window whose tool windows
// are stand-ins that change the selected object the way the real ones do
// (through the setters, then the window's callback), a flat description of
// everything the user can change in the scene, and mouse helpers for the
// creation tools. Settings and autosaves go to a temporary home.
#ifndef TORVANE_UI_UNDO_TESTUTIL_H
#define TORVANE_UI_UNDO_TESTUTIL_H

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include <QDir>
#include <QMouseEvent>
#include <QSlider>
#include <QTemporaryDir>

#include "document/scene_document.h"
#include "render/material.h"
#include "scene/scene3d.h"
#include "ui/creation_controller.h"
#include "ui/main_window_testutil.h"
#include "ui/tool_windows.h"
#include "viewport/viewport3d.h"

namespace torvane::ui::test {

// Tool windows that open nothing: tests play their part.
class TStandInToolWindows final : public TToolWindows {
public:
    void ShowMaterialEditor(TMaterial** material) override {
        if (OnMaterialEditor) OnMaterialEditor(*material);
    }
    void ToggleTransformWindow(TScene3D* scene, std::function<void()> edited) override {
        Scene = scene;
        Edited = std::move(edited);
    }
    void TogglePropertiesWindow(TScene3D* scene, std::function<void()> edited) override {
        Scene = scene;
        Edited = std::move(edited);
    }
    void UpdateAll() override { ++Refreshes; }
    void SetScene(TScene3D* scene) override { Scene = scene; }

    TScene3D* Scene = nullptr;
    std::function<void()> Edited;
    // What the material editor does to the material before it closes.
    std::function<void(TMaterial*)> OnMaterialEditor;
    int Refreshes = 0;
};

template <class V>
std::string Bits(const V& v) {
    static const char* hex = "0123456789abcdef";
    unsigned char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    std::string s;
    for (unsigned char c : b) {
        s += hex[c >> 4];
        s += hex[c & 15];
    }
    return s;
}

// Everything a user can change, one line per item, values as their bits:
// objects through the property protocol, materials, the environment, the
// track bars, the viewport's settings, and with withCamera its camera. The
// selection is left out, and the camera unless asked for: choosing an
// object and looking around are not undo steps (choosing one moves the
// camera's pivot).
inline std::string SceneFingerprint(TForm1& form, bool withCamera = false) {
    TScene3D& scene = *form.Scene();
    std::string s;
    for (unsigned i = 0; i < scene.GetNumObject3Ds(); ++i) {
        const TObject3D& o = *scene.GetObject3Ds(i);
        _ZK_VEC3D_F32 p, r, c;
        o.GetPos(&p);
        o.GetRot(&r);
        o.GetScl(&c);
        s += "object " + std::to_string(i) + " " +
             QString::fromStdU16String(o._GetClassName()).toStdString() + " '" +
             QString::fromStdU16String(o.GetName()).toStdString() + "' wire " +
             Bits(o.GetWireColorL()) + " at " + Bits(p) + " " + Bits(r) + " " + Bits(c) + "\n";
        for (unsigned k = 0; k < o.Property_GetNumProperties(); ++k) {
            unsigned char value[24] = {};
            o.Property_GetValue(k, value);
            s += "  " + QString::fromStdU16String(o.Property_GetName(k)).toStdString() + " " +
                 Bits(value) + "\n";
        }
        _MATERIAL_STRUCT m;
        scene.GetMaterials(i)->GetMaterialStruct(&m);
        s += "  material " + Bits(m.DiffuseColor) + " " + Bits(m.SpecularColor) + " " +
             Bits(m.Specular_Level) + Bits(m.Specular_PwrUp) + Bits(m.Specular_PwrDn) + " maps " +
             std::to_string(m.DiffuseMap != nullptr) + std::to_string(m.SpecularMap != nullptr) +
             std::to_string(m.NormalMap != nullptr) + "\n";
    }
    _ZK_VEC4D_F32 env;
    scene.GetEnvironmentColor(&env);
    s += "environment " + Bits(env) + " swatch " + Bits(form.EnvironmentSwatchColor()) + "\n";
    s += "sky " + std::to_string(form.SkyLightQualityBar()->value()) + " samples " +
         std::to_string(form.SuperSamplingBar()->value()) + "\n";
    const TViewport3D& v = *form.GetActiveViewport3D();
    s += "view " + std::to_string(v.View_GetType()) + " " + std::to_string(v.ShadeStyle_Get()) +
         " " + std::to_string(v.DrawOptions_Get()) + " " +
         std::to_string(v.View_GetShowSafeFrame()) + "\n";
    if (withCamera) s += "camera " + Bits(v.Camera_GetTransData()) + "\n";
    return s;
}

// The environment variable naming the home of a test's child process (see
// AutosaveTest): the child works in its parent's temporary home.
inline constexpr char kChildHomeVariable[] = "TORVANE_TEST_CHILD_HOME";

class SceneEditingTest : public MainWindowTest {
protected:
    void SetUp() override {
        const QString childHome = qEnvironmentVariable(kChildHomeVariable);
        if (childHome.isEmpty()) {
            temporaryHome_.emplace();
            ASSERT_TRUE(temporaryHome_->isValid());
            home_ = temporaryHome_->path();
        } else {
            home_ = childHome;
        }
        qputenv("XDG_CONFIG_HOME", Home("config").toUtf8());
        qputenv("XDG_DATA_HOME", Home("data").toUtf8());
        MainWindowTest::SetUp();
        auto windows = std::make_unique<TStandInToolWindows>();
        tools_ = windows.get();
        form_->SetToolWindows(std::move(windows));
        // The transform button hands the stand-in the window's callback.
        form_->Button1Click();
        ASSERT_TRUE(tools_->Edited);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    QString Home(const char* name) const { return QDir(home_).filePath(QString::fromUtf8(name)); }

    // ---- The creation tools, by mouse ----
    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* panel = &form_->ViewportPanel();
        QMouseEvent e(type, QPointF(p), QPointF(panel->mapToGlobal(p)), button, held,
                      Qt::NoModifier);
        QApplication::sendEvent(panel, &e);
    }
    void Click(QPoint p) {
        Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }
    void ChooseCell(int cell) {
        if (form_->Creation().Selected() != cell) form_->Panel_CreateObjects3DMouseDown(cell);
    }
    // A rectangle's drag: press, move, release.
    void Drag(QPoint from, QPoint to) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // A box: the base dragged, a click, then a click raised by raise pixels.
    void DrawBox(QPoint from, QPoint to, int raise) {
        ChooseCell(1);
        Drag(from, to);
        Click(to + QPoint(10, 10));
        Click(to + QPoint(10, 10 - raise));
    }
    // A light plane: a click at one corner, a click at the other.
    void DrawLightPlane(QPoint from, QPoint to) {
        ChooseCell(8);
        Click(from);
        Click(to);
    }

    // ---- The tool windows' part ----
    // Changes object index through change, as a tool window does.
    void EditObject(unsigned index, const std::function<void(TObject3D&)>& change) {
        form_->ComboBox1Change(static_cast<int>(index));
        change(*Scene().GetObject3Ds(index));
        tools_->Edited();
    }

    std::optional<QTemporaryDir> temporaryHome_;
    QString home_;
    TStandInToolWindows* tools_ = nullptr;
};

} // namespace torvane::ui::test

#endif

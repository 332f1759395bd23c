// TToolWindowSet: the three tool windows of the main window - the material
// editor, the transform window and the object properties window, created in
// that order with the main window as their parent - behind the interface the
// main window calls (ui/tool_windows.h).
//
// User-interface thread only.
#ifndef TORVANE_UI_TOOL_WINDOW_SET_H
#define TORVANE_UI_TOOL_WINDOW_SET_H

#include <functional>

#include <QPointer>

#include "ui/tool_windows.h"

class QWidget;
class TForm_Material_Editor;
class TForm_Object3D_Properties;
class TForm_TransformTool;

class TToolWindowSet final : public TToolWindows {
public:
    // The transform and properties windows get their redraw callbacks when
    // toggled; the caller redraws after the material editor.
    explicit TToolWindowSet(QWidget* owner);
    // Destroys the windows (before the scene they point to goes).
    ~TToolWindowSet() override;
    TToolWindowSet(const TToolWindowSet&) = delete;
    TToolWindowSet& operator=(const TToolWindowSet&) = delete;

    // Edits *material in the modal editor; returns once it is closed (the
    // record written back).
    void ShowMaterialEditor(TMaterial** material) override;
    void ToggleTransformWindow(TScene3D* scene, std::function<void()> redraw) override;
    void TogglePropertiesWindow(TScene3D* scene, std::function<void()> redraw) override;
    void UpdateAll() override;
    void SetScene(TScene3D* scene) override;

    TForm_Material_Editor& MaterialEditor();
    TForm_TransformTool& TransformWindow();
    TForm_Object3D_Properties& PropertiesWindow();

private:
    QPointer<TForm_Material_Editor> editor_;
    QPointer<TForm_TransformTool> transform_;
    QPointer<TForm_Object3D_Properties> properties_;
};

#endif

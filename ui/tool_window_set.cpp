// TToolWindowSet: creating, toggling and refreshing the tool windows.
#include "ui/tool_window_set.h"

#include "ui/material_editor.h"
#include "ui/object_properties_window.h"
#include "ui/transform_window.h"

TToolWindowSet::TToolWindowSet(QWidget* owner)
    : editor_(new TForm_Material_Editor(owner)), transform_(new TForm_TransformTool(owner)),
      properties_(new TForm_Object3D_Properties(owner)) {}

// A window the owner has destroyed already is not deleted twice.
TToolWindowSet::~TToolWindowSet() {
    delete properties_.data();
    delete transform_.data();
    delete editor_.data();
}

void TToolWindowSet::ShowMaterialEditor(TMaterial** material) {
    editor_->SetCurrentMaterialPtr(material);
    editor_->exec();
}

void TToolWindowSet::ToggleTransformWindow(TScene3D* scene, std::function<void()> redraw) {
    transform_->OnRedraw = std::move(redraw);
    transform_->Scene = scene;
    transform_->setVisible(!transform_->isVisible());
    transform_->Spinners_Update();
}

void TToolWindowSet::TogglePropertiesWindow(TScene3D* scene, std::function<void()> redraw) {
    properties_->OnRedraw = std::move(redraw);
    properties_->Scene = scene;
    properties_->UpdateUIs();
    properties_->setVisible(!properties_->isVisible());
}

void TToolWindowSet::UpdateAll() {
    transform_->Spinners_Update();
    // Rebuilding the rows is costly and runs after every viewport click; a
    // hidden window is rebuilt when it is shown again.
    if (properties_->isVisible()) properties_->UpdateUIs();
}

void TToolWindowSet::SetScene(TScene3D* scene) {
    transform_->Scene = scene;
    properties_->Scene = scene;
    UpdateAll();
}

TForm_Material_Editor& TToolWindowSet::MaterialEditor() {
    return *editor_;
}
TForm_TransformTool& TToolWindowSet::TransformWindow() {
    return *transform_;
}
TForm_Object3D_Properties& TToolWindowSet::PropertiesWindow() {
    return *properties_;
}

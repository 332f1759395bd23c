// TCreationController: the current creation tool.
#include "ui/creation_controller.h"

#include "scene/scene3d.h"
#include "viewport/viewport3d.h"

TCreationController::TCreationController(TScene3D& scene, QObject* parent)
    : QObject(parent), scene_(scene) {}

TCreationController::~TCreationController() = default;

void TCreationController::SelectCell(int cell) {
    const int next = (cell >= 0 && cell < 9) ? cell : -1;
    if (next == selected_) return;
    selected_ = next;
    emit selectionChanged(selected_);
}

bool TCreationController::HasTool() const {
    return false;
}

bool TCreationController::FinishedCreation() const {
    return true;
}

void TCreationController::CancelObject() {}

void TCreationController::OnSceneChanged() {}

void TCreationController::MouseDown(int, int, const TViewport3D&) {}
void TCreationController::MouseMove(int, int, const TViewport3D&) {}
void TCreationController::MouseUp(int, int, const TViewport3D&) {}

// TCreationController: the current creation tool.
#include "ui/creation_controller.h"

#include "interaction/creation_palette.h"
#include "scene/scene3d.h"
#include "viewport/viewport3d.h"

// Keeps one creation tool in step with the selected palette cell and passes it the mouse.
// SelectCell replaces the tool; the three mouse methods share Send, which does nothing without a
// tool and otherwise adds the client size and the view's current matrix to the position.
TCreationController::TCreationController(TScene3D& scene, QObject* parent)
    : QObject(parent), scene_(scene) {}

// Defined here, where the tool class is complete: unique_ptr cannot delete a type the header only
// forward-declares.
TCreationController::~TCreationController() = default;

void TCreationController::SelectCell(int cell) {
    const int next = (cell >= 0 && cell < kPaletteNumCells) ? cell : -1;
    if (next == selected_) return;
    selected_ = next;
    // The old tool goes first: an object it was building stays as shaped.
    tool_.reset();
    if (selected_ >= 0) tool_ = Palette_CreateTool(selected_, &scene_);
    // Emitted last, so a slot that asks Selected() or Tool() already sees the new state.
    emit selectionChanged(selected_);
}

bool TCreationController::FinishedCreation() const {
    // No tool counts as finished.
    return tool_ == nullptr || tool_->FinishedCreation() != 0;
}

void TCreationController::CancelObject() {
    if (tool_) tool_->Finish();
}

void TCreationController::OnSceneChanged() {
    if (tool_) tool_->OnSceneChanged();
}

void TCreationController::Send(void (TTool_Create_Base::*event)(const _MOUSE_DMU_INPUT*,
                                                                const _ZK_MAT4X4_F64*),
                               int x, int y, const TViewport3D& viewport) {
    if (!tool_) return;
    const _MOUSE_DMU_INPUT input = {x, y, viewport.View_GetClientWidth(),
                                    viewport.View_GetClientHeight()};
    _ZK_MAT4X4_F64 cpv;
    viewport.GetTM_CPV_f64(&cpv);
    (tool_.get()->*event)(&input, &cpv);
}

void TCreationController::MouseDown(int x, int y, const TViewport3D& viewport) {
    Send(&TTool_Create_Base::MouseDown, x, y, viewport);
}

void TCreationController::MouseMove(int x, int y, const TViewport3D& viewport) {
    Send(&TTool_Create_Base::MouseMove, x, y, viewport);
}

void TCreationController::MouseUp(int x, int y, const TViewport3D& viewport) {
    Send(&TTool_Create_Base::MouseUp, x, y, viewport);
}

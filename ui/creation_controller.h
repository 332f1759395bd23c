// TCreationController: the palette's current creation tool. It owns the
// tool of the selected palette cell (none while no cell is selected) and
// feeds it the viewport's mouse presses, moves and releases with the
// viewport's world-to-window matrix.
//
// User-interface thread only.
#ifndef TORVANE_UI_CREATION_CONTROLLER_H
#define TORVANE_UI_CREATION_CONTROLLER_H

#include <memory>

#include <QObject>

#include "foundation/zk_types.h"

struct _MOUSE_DMU_INPUT;
class TScene3D;
class TTool_Create_Base;
class TViewport3D;

class TCreationController final : public QObject {
    Q_OBJECT
public:
    explicit TCreationController(TScene3D& scene, QObject* parent = nullptr);
    ~TCreationController() override;

    // The selected palette cell 0 ... 8, or -1.
    int Selected() const { return selected_; }
    // Selects a cell: the previous tool goes, the cell's tool comes (none
    // for -1). Emits selectionChanged when the cell changes.
    void SelectCell(int cell);

    // A tool exists (a cell is selected and its tool could be made).
    bool HasTool() const { return tool_ != nullptr; }
    // The current tool, or null.
    TTool_Create_Base* Tool() const { return tool_.get(); }
    // 1 when the tool has no object under construction.
    bool FinishedCreation() const;
    // Cancels the object under construction (it leaves the scene); the
    // tool stays.
    void CancelObject();
    // The scene changed under the tool (Delete, another selection): a
    // running sequence ends.
    void OnSceneChanged();

    // Mouse events in viewport window pixels.
    void MouseDown(int x, int y, const TViewport3D& viewport);
    void MouseMove(int x, int y, const TViewport3D& viewport);
    void MouseUp(int x, int y, const TViewport3D& viewport);

signals:
    void selectionChanged(int cell);

private:
    void Send(void (TTool_Create_Base::*event)(const _MOUSE_DMU_INPUT*, const _ZK_MAT4X4_F64*),
              int x, int y, const TViewport3D& viewport);

    TScene3D& scene_;
    int selected_ = -1;
    std::unique_ptr<TTool_Create_Base> tool_;
};

#endif

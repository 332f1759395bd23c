// TCreationController: the palette's current creation tool. It owns the
// tool of the selected palette cell (none while no cell is selected) and
// feeds it the viewport's mouse presses, moves and releases with the
// viewport's world-to-window matrix.
//
// It also watches the click sequences: when one ends with its object still
// in the scene (the finishing click, another cell, OnSceneChanged), it
// emits objectCreated, so that the whole sequence becomes one undo step. A
// sequence cancelled with the right button leaves nothing to record.
//
// User-interface thread only.
#ifndef TORVANE_UI_CREATION_CONTROLLER_H
#define TORVANE_UI_CREATION_CONTROLLER_H

#include <memory>

#include <QObject>

#include "foundation/zk_types.h"

struct _MOUSE_DMU_INPUT;
class TObject3D;
class TScene3D;
class TTool_Create_Base;
class TViewport3D;

class TCreationController final : public QObject {
    Q_OBJECT
public:
    explicit TCreationController(TScene3D& scene, QObject* parent = nullptr);
    ~TCreationController() override;

    // The scene was replaced (new, open): the tool of the selected cell is
    // made again for scene; a sequence running in the old scene is dropped.
    void SetScene(TScene3D& scene);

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
    // The scene changed under the tool (Delete, another selection, undo): a
    // running sequence ends, and its object, when still in the scene, is
    // announced by objectCreated.
    void OnSceneChanged();
    // A click sequence has made an object that is still being shaped.
    bool SequenceRunning() const { return pending_ != nullptr; }

    // Mouse events in viewport window pixels.
    void MouseDown(int x, int y, const TViewport3D& viewport);
    void MouseMove(int x, int y, const TViewport3D& viewport);
    void MouseUp(int x, int y, const TViewport3D& viewport);

signals:
    void selectionChanged(int cell);
    // A click sequence ended with object index in the scene; selectionBefore
    // is the scene's selection before the sequence's first click.
    void objectCreated(unsigned int index, int selectionBefore);
    // A mouse event reached the tool (it may have reshaped its object).
    void toolEventDone();

private:
    void Send(void (TTool_Create_Base::*event)(const _MOUSE_DMU_INPUT*, const _ZK_MAT4X4_F64*),
              int x, int y, const TViewport3D& viewport);
    // The sequence of pending_ has ended: announce its object if it is still
    // in the scene.
    void FinishPending();

    TScene3D* scene_;
    TObject3D* pending_ = nullptr; // only compared, never followed
    int pendingSelectionBefore_ = -1;
    int selected_ = -1;
    std::unique_ptr<TTool_Create_Base> tool_;
};

#endif

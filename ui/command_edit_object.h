// TEditObjectCommand: a change of one object's placement, parameters, name
// or wire colour, made by a tool window through the object's setters and
// recorded afterwards (the first redo does nothing). Undo and redo apply
// the state before or after (see TObjectState: only what differs is set, so
// MeshID is renewed exactly when the shape changes).
//
// A drag is one step: a command merges with the edit of the same object
// before it when both carry the same non-zero gesture key; a merge that
// leads back to where the drag began leaves no step at all.
//
// User-interface thread only.
#ifndef TORVANE_UI_COMMAND_EDIT_OBJECT_H
#define TORVANE_UI_COMMAND_EDIT_OBJECT_H

#include <cstdint>

#include <QUndoCommand>

#include "ui/object_state.h"

class TUndoContext;

class TEditObjectCommand final : public QUndoCommand {
public:
    TEditObjectCommand(TUndoContext& context, unsigned int index, TObjectState before,
                       TObjectState after, uint64_t gesture, const QString& text);

    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;
    void undo() override;
    void redo() override;

private:
    void Apply(const TObjectState& state);

    TUndoContext& context_;
    unsigned int index_;
    TObjectState before_;
    TObjectState after_;
    uint64_t gesture_;
    bool applied_ = true;
};

#endif

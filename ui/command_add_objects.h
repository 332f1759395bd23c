// TAddObjectsCommand: objects that came into the scene in one step (a
// creation tool's click sequence, an OBJ or glTF import). It is recorded
// once they are in place: the first redo does nothing. Undo takes them out
// with their materials and keeps them; redo puts them back at the same
// indices.
//
// User-interface thread only.
#ifndef TORVANE_UI_COMMAND_ADD_OBJECTS_H
#define TORVANE_UI_COMMAND_ADD_OBJECTS_H

#include <vector>

#include <QUndoCommand>

#include "scene/scene3d.h"

class TUndoContext;

class TAddObjectsCommand final : public QUndoCommand {
public:
    // Objects first ... first + count - 1 of the context's scene were just
    // added; selectionBefore is the selection they replaced (the scene's
    // selection now is the one redo restores).
    TAddObjectsCommand(TUndoContext& context, unsigned int first, unsigned int count,
                       int selectionBefore, const QString& text);

    void undo() override;
    void redo() override;

private:
    TUndoContext& context_;
    unsigned int first_;
    unsigned int count_;
    int selectionBefore_;
    int selectionAfter_;
    bool inScene_ = true;
    std::vector<TScene3D::TObjectEntry> taken_; // while undone, in index order
};

#endif

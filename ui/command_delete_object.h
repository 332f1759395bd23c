// TDeleteObjectCommand: deleting one object. Redo takes the object and its
// material out of the scene and keeps them; undo puts them back at their
// index and selects the object again.
//
// User-interface thread only.
#ifndef TORVANE_UI_COMMAND_DELETE_OBJECT_H
#define TORVANE_UI_COMMAND_DELETE_OBJECT_H

#include <QUndoCommand>

#include "scene/scene3d.h"

class TUndoContext;

class TDeleteObjectCommand final : public QUndoCommand {
public:
    // Deletes object index of the context's scene when pushed.
    TDeleteObjectCommand(TUndoContext& context, unsigned int index, const QString& text);

    void undo() override;
    void redo() override;

private:
    TUndoContext& context_;
    unsigned int index_;
    int selectionBefore_;
    TScene3D::TObjectEntry taken_; // while done
};

#endif

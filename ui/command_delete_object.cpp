// TDeleteObjectCommand: a deleted object kept for undo.
#include "ui/command_delete_object.h"

#include "ui/undo_context.h"

// Moves one object between the scene and this command: redo takes it out into taken_, undo inserts
// it again at index_. Both test taken_.Object first, redo returning when an object is already held
// and undo when none is. The selection is read at construction, before redo clears it.
TDeleteObjectCommand::TDeleteObjectCommand(TUndoContext& context, unsigned int index,
                                           const QString& text)
    : QUndoCommand(text), context_(context), index_(index),
      selectionBefore_(context.UndoScene()._GetSelectedIndex()) {}

void TDeleteObjectCommand::redo() {
    TScene3D& scene = context_.UndoScene();
    if (taken_.Object != nullptr) return;
    taken_ = scene.TakeObject3D(index_);
    if (taken_.Object == nullptr) return;
    // As deleting the selection does: nothing is selected afterwards.
    scene._SetSelectedIndex(-1);
    context_.ObjectListChanged();
}

void TDeleteObjectCommand::undo() {
    TScene3D& scene = context_.UndoScene();
    if (taken_.Object == nullptr) return;
    if (scene.InsertObject3D(index_, taken_) < 0) return;
    scene._SetSelectedIndex(selectionBefore_);
    context_.ObjectListChanged();
}

// TAddObjectsCommand: added objects taken out and put back.
#include "ui/command_add_objects.h"

#include "ui/undo_context.h"

TAddObjectsCommand::TAddObjectsCommand(TUndoContext& context, unsigned int first,
                                       unsigned int count, int selectionBefore, const QString& text)
    : QUndoCommand(text), context_(context), first_(first), count_(count),
      selectionBefore_(selectionBefore), selectionAfter_(context.UndoScene()._GetSelectedIndex()) {}

void TAddObjectsCommand::undo() {
    TScene3D& scene = context_.UndoScene();
    if (!inScene_ || first_ + count_ > scene.GetNumObject3Ds()) return;
    taken_.clear();
    taken_.resize(count_);
    for (unsigned int k = count_; k-- > 0;) taken_[k] = scene.TakeObject3D(first_ + k);
    inScene_ = false;
    scene._SetSelectedIndex(selectionBefore_);
    context_.ObjectListChanged();
}

void TAddObjectsCommand::redo() {
    if (inScene_) return; // the first redo: the objects are already there
    TScene3D& scene = context_.UndoScene();
    if (first_ > scene.GetNumObject3Ds()) return;
    for (unsigned int k = 0; k < count_; ++k) {
        // Insertion only fails when memory runs out: the object then stays
        // with the command, and the indices after it stay consistent.
        if (scene.InsertObject3D(first_ + k, taken_[k]) < 0) {
            count_ = k;
            break;
        }
    }
    taken_.clear();
    inScene_ = true;
    scene._SetSelectedIndex(selectionAfter_);
    context_.ObjectListChanged();
}

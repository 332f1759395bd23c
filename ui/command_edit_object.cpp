// TEditObjectCommand: an object's state before and after an edit.
#include "ui/command_edit_object.h"

#include "scene/scene3d.h"
#include "ui/undo_context.h"

// Applies a kept object state to the object at index_ and reports the change only when ApplyTo
// returns true. mergeWith, which Qt calls on the earlier command when both ids match, folds a
// later edit into this one: before_ stays, after_ moves on.
TEditObjectCommand::TEditObjectCommand(TUndoContext& context, unsigned int index,
                                       TObjectState before, TObjectState after, uint64_t gesture,
                                       const QString& text)
    : QUndoCommand(text), context_(context), index_(index), before_(std::move(before)),
      after_(std::move(after)), gesture_(gesture) {}

int TEditObjectCommand::id() const {
    return kUndoIdEditObject;
}

bool TEditObjectCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = dynamic_cast<const TEditObjectCommand*>(other);
    if (next == nullptr || gesture_ == 0 || next->gesture_ != gesture_ || next->index_ != index_)
        return false;
    after_ = next->after_;
    setText(next->text());
    // A value dragged from 10 to 15 and back to 10 leaves after_ equal to before_, and the stack
    // then drops the step.
    setObsolete(after_ == before_);
    return true;
}

void TEditObjectCommand::Apply(const TObjectState& state) {
    TObject3D* object = context_.UndoScene().GetObject3Ds(index_);
    if (object == nullptr || !state.ApplyTo(*object)) return;
    context_.ObjectChanged();
}

void TEditObjectCommand::undo() {
    Apply(before_);
    applied_ = false;
}

void TEditObjectCommand::redo() {
    if (applied_) return; // the first redo: the edit is already made
    Apply(after_);
    applied_ = true;
}

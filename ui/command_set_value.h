// TSetValueCommand: a setting of the scene or the window held as a plain
// value (environment colour, sky light quality, pixel samples, the
// viewport's view type and shading). Pushing it applies the new value;
// undo applies the old one. The apply function sets the control and the
// scene together, with the control's own change handler kept quiet.
//
// Changes of one kind with the same non-zero gesture key in a row (a
// slider dragged, a swatch picked again) merge into one step; a merge back
// to the starting value leaves no step.
//
// User-interface thread only.
#ifndef TORVANE_UI_COMMAND_SET_VALUE_H
#define TORVANE_UI_COMMAND_SET_VALUE_H

#include <cstdint>
#include <functional>

#include <QUndoCommand>

template <class T>
class TSetValueCommand final : public QUndoCommand {
public:
    using TApply = std::function<void(const T&)>;

    TSetValueCommand(int id, T before, T after, TApply apply, uint64_t gesture, const QString& text)
        : QUndoCommand(text), id_(id), before_(before), after_(after), apply_(std::move(apply)),
          gesture_(gesture) {}

    int id() const override { return id_; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = dynamic_cast<const TSetValueCommand*>(other);
        if (next == nullptr || gesture_ == 0 || next->gesture_ != gesture_) return false;
        after_ = next->after_;
        setObsolete(after_ == before_);
        return true;
    }
    void undo() override { apply_(before_); }
    void redo() override { apply_(after_); }

private:
    int id_;
    T before_;
    T after_;
    TApply apply_;
    uint64_t gesture_;
};

#endif

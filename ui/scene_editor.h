// TSceneEditor: the undo stack of the main window and the one way every
// change a user makes to the scene reaches it. Each entry point below is
// one undo step (a QUndoCommand on Stack()); Undo and Redo walk the steps.
//
// Two kinds of entry points:
// - Record...: the change has already been made by its owner (a creation
//   tool's click sequence, an import, a tool window's setter, the material
//   editor's close); the step starts from the state given and ends at the
//   scene as it is now.
// - DeleteObject and PushSetting make the change themselves.
//
// For the tool windows, NoteSelectedObjectEdited is all the wiring needed:
// call it after each change of the selected object (the windows' redraw
// callback does). It compares the object with the state taken at the last
// TakeEditBase (after every selection change, refresh, undo and redo) and
// records the difference. Changes made while a mouse button stays held (a
// spinner dragged) are one step.
//
// Before any step that touches objects, a creation sequence still running
// is ended and recorded first, so the indices the steps keep stay right.
//
// User-interface thread only.
#ifndef TORVANE_UI_SCENE_EDITOR_H
#define TORVANE_UI_SCENE_EDITOR_H

#include <cstdint>
#include <optional>

#include <QObject>
#include <QUndoStack>

#include "ui/command_set_value.h"
#include "ui/object_state.h"
#include "ui/undo_context.h"

class TMaterial;

// What the editor asks of the window that owns the scene.
class TSceneEditorHost {
public:
    virtual ~TSceneEditorHost() = default;
    virtual TScene3D& EditedScene() = 0;
    // Ends a running creation sequence (its object is then recorded through
    // RecordCreation).
    virtual void EndCreationSequence() = 0;
    // After undo or redo added or removed objects: the creation tool is told
    // (OnSceneChanged), the list, the tool windows and the viewport follow.
    virtual void AfterObjectListChanged() = 0;
    // After undo or redo changed an object or a material.
    virtual void AfterObjectChanged() = 0;
};

class TSceneEditor final : public QObject, public TUndoContext {
    Q_OBJECT
public:
    // Steps kept; older ones are dropped.
    static constexpr int kUndoLimit = 256;

    explicit TSceneEditor(TSceneEditorHost& host, QObject* parent = nullptr);
    ~TSceneEditor() override;

    QUndoStack& Stack() { return stack_; }
    // Undoes / redoes one step (a running creation sequence is recorded
    // first, so Undo takes back the object being drawn).
    void Undo();
    void Redo();
    // Forgets every step: the scene was replaced (new, open).
    void Clear();
    // Ends a creation sequence still running, which becomes its step (before
    // the scene is saved or replaced).
    void EndCreationSequence() { host_.EndCreationSequence(); }

    // ---- Changes already made ----
    // The creation tool finished object index; selectionBefore is the
    // selection before its first click.
    void RecordCreation(unsigned int index, int selectionBefore);
    // An import appended count objects from first on (fileName names the
    // step).
    void RecordImport(unsigned int first, unsigned int count, int selectionBefore,
                      const QString& fileName);
    // Object index was changed through its setters from before. Nothing
    // when it is unchanged. Edits of the same object with the same non-zero
    // gesture in a row are one step (see Gesture).
    void RecordObjectEdit(unsigned int index, const TObjectState& before, uint64_t gesture);
    // The material of object index was changed from before.
    void RecordMaterialEdit(unsigned int index, const TMaterial& before);

    // ---- Changes the editor makes ----
    // Deletes object index as one step; false (no step) when there is no
    // such object.
    bool DeleteObject(unsigned int index);
    // A setting changed from before to after: pushes a step whose redo is
    // apply(after) (run now) and whose undo is apply(before). Nothing when
    // the two are equal.
    template <class T>
    void PushSetting(int id, const QString& text, const T& before, const T& after,
                     typename TSetValueCommand<T>::TApply apply, uint64_t gesture) {
        if (before == after) return;
        stack_.push(new TSetValueCommand<T>(id, before, after, std::move(apply), gesture, text));
    }

    // ---- Tool windows ----
    // The selected object's state becomes the base of the next edit.
    void TakeEditBase();
    // A tool window changed the selected object: one step from the base to
    // the object as it is now (merged with the previous one while a mouse
    // button stays held).
    void NoteSelectedObjectEdited();

    // A gesture key for a change made now: while a mouse button is held,
    // every change from the first button's press to the last one's release
    // gets the same key (a drag is one step, and so is a drag cancelled with
    // the other button); otherwise each change gets a key of its own.
    uint64_t Gesture();
    // The same with the held state given (a slider's isSliderDown).
    uint64_t Gesture(bool held);

    // ---- TUndoContext ----
    TScene3D& UndoScene() override { return host_.EditedScene(); }
    void ObjectListChanged() override;
    void ObjectChanged() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString ObjectName(unsigned int index) const;

    TSceneEditorHost& host_;
    QUndoStack stack_;
    std::optional<TObjectState> base_;
    int baseIndex_ = -1;
    uint64_t keys_ = 0;    // the last gesture key handed out
    uint64_t heldKey_ = 0; // the key of changes until the next press or release
};

#endif

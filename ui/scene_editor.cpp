// TSceneEditor: the undo stack and its entry points.
#include "ui/scene_editor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>

#include "render/material.h"
#include "scene/scene3d.h"
#include "texts/ui_texts.h"
#include "ui/command_add_objects.h"
#include "ui/command_delete_object.h"
#include "ui/command_edit_material.h"
#include "ui/command_edit_object.h"

namespace {

namespace tx = torvane::texts::ui;

// Turns changes of the scene into steps on one undo stack. The recording methods check their
// input, let the host finish a running creation sequence, then push a command that holds the state
// before and after. For tool windows a base snapshot of the selected object is kept: an edit is
// the difference between base and object, and the base is taken again after each step, undo or
// redo. Gesture keys, moved on by an application-wide event filter, tell which edits belong to one
// drag.
QString Step(const char* text, const QString& name) {
    return QString::fromUtf8(text).arg(name);
}

} // namespace

TSceneEditor::TSceneEditor(TSceneEditorHost& host, QObject* parent) : QObject(parent), host_(host) {
    stack_.setUndoLimit(kUndoLimit);
    // Presses and releases anywhere in the program end a drag's gesture.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TSceneEditor::~TSceneEditor() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    // The commands hold taken-out objects; they go before the scene does.
    stack_.clear();
}

// Only watches: the event goes on to the base class and is not consumed. The same press may pass
// here more than once on its way through windows and widgets; that merely moves the key on before
// the change it causes.
bool TSceneEditor::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The first button down starts a gesture; another one pressed
        // meanwhile (a right click that restores a dragged spinner) belongs
        // to it.
        const auto* e = static_cast<const QMouseEvent*>(event);
        // buttons() already includes the button just pressed. Left alone gives Left without Left,
        // so nothing remains and a new key starts; Right pressed while Left is down leaves Left,
        // so the key stays.
        if ((e->buttons() & ~e->button()) == Qt::NoButton) heldKey_ = ++keys_;
        break;
    }
    case QEvent::MouseButtonRelease:
        // The last button up ends it.
        if (static_cast<const QMouseEvent*>(event)->buttons() == Qt::NoButton) heldKey_ = ++keys_;
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchEnd: heldKey_ = ++keys_; break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

uint64_t TSceneEditor::Gesture() {
    return Gesture(QGuiApplication::mouseButtons() != Qt::NoButton);
}

uint64_t TSceneEditor::Gesture(bool held) {
    if (!held) return ++keys_;
    // Zero means that no press or release has been seen yet. Keys start at 1, so zero is never
    // handed out as a gesture.
    if (heldKey_ == 0) heldKey_ = ++keys_;
    return heldKey_;
}

QString TSceneEditor::ObjectName(unsigned int index) const {
    const TObject3D* object = host_.EditedScene().GetObject3Ds(index);
    return object ? QString::fromStdU16String(object->GetName()) : QString();
}

void TSceneEditor::Undo() {
    // Ending the sequence pushes its step, so it must come before undo() picks the step to take
    // back.
    host_.EndCreationSequence();
    stack_.undo();
}

void TSceneEditor::Redo() {
    host_.EndCreationSequence();
    stack_.redo();
}

void TSceneEditor::Clear() {
    stack_.clear();
    base_.reset();
    baseIndex_ = -1;
}

// Does not end the creation sequence itself, because the host calls this method while ending one.
void TSceneEditor::RecordCreation(unsigned int index, int selectionBefore) {
    if (index >= host_.EditedScene().GetNumObject3Ds()) return;
    stack_.push(new TAddObjectsCommand(*this, index, 1, selectionBefore,
                                       Step(tx::kUndoCreate, ObjectName(index))));
    TakeEditBase();
}

void TSceneEditor::RecordImport(unsigned int first, unsigned int count, int selectionBefore,
                                const QString& fileName) {
    // The range must already be in the scene: with 3 objects before and 2 imported, first is 3,
    // count is 2, and 5 may not exceed the object count.
    if (count == 0 || first + count > host_.EditedScene().GetNumObject3Ds()) return;
    host_.EndCreationSequence();
    stack_.push(new TAddObjectsCommand(*this, first, count, selectionBefore,
                                       Step(tx::kUndoImport, fileName)));
    TakeEditBase();
}

void TSceneEditor::RecordObjectEdit(unsigned int index, const TObjectState& before,
                                    uint64_t gesture) {
    const TObject3D* object = host_.EditedScene().GetObject3Ds(index);
    if (object == nullptr) return;
    TObjectState after = TObjectState::Capture(*object);
    // Setters that left the object as it was add no step, so they do not cut off the redo steps
    // either.
    if (after == before) return;
    // A creation sequence still running is recorded first: its step must
    // come before an edit of its object.
    host_.EndCreationSequence();
    const char* text = before.SameShapeAndLook(after) ? tx::kUndoTransform : tx::kUndoProperties;
    // The gesture goes into the command, where the stack can use it to merge this edit with the
    // previous one.
    stack_.push(new TEditObjectCommand(*this, index, before, std::move(after), gesture,
                                       Step(text, ObjectName(index))));
}

void TSceneEditor::RecordMaterialEdit(unsigned int index, const TMaterial& before) {
    const TMaterial* material = host_.EditedScene().GetMaterials(index);
    if (material == nullptr || TEditMaterialCommand::SameMaterial(before, *material)) return;
    host_.EndCreationSequence();
    stack_.push(new TEditMaterialCommand(*this, index, before, *material,
                                         Step(tx::kUndoMaterial, ObjectName(index))));
}

bool TSceneEditor::DeleteObject(unsigned int index) {
    host_.EndCreationSequence();
    if (index >= host_.EditedScene().GetNumObject3Ds()) return false;
    // push() runs the command's redo at once, and that is what deletes the object. The name is
    // read while the object is still there.
    stack_.push(new TDeleteObjectCommand(*this, index, Step(tx::kUndoDelete, ObjectName(index))));
    return true;
}

void TSceneEditor::TakeEditBase() {
    TScene3D& scene = host_.EditedScene();
    // base_ and baseIndex_ change together: either both describe the selected object, or base_ is
    // empty and the index is -1.
    baseIndex_ = scene._GetSelectedIndex();
    const TObject3D* object =
        baseIndex_ >= 0 ? scene.GetObject3Ds(static_cast<unsigned>(baseIndex_)) : nullptr;
    if (object == nullptr) {
        base_.reset();
        baseIndex_ = -1;
        return;
    }
    base_ = TObjectState::Capture(*object);
}

void TSceneEditor::NoteSelectedObjectEdited() {
    const int selected = host_.EditedScene()._GetSelectedIndex();
    if (selected < 0) {
        base_.reset();
        baseIndex_ = -1;
        return;
    }
    if (!base_ || baseIndex_ != selected) {
        // The selection moved without a refresh: nothing to compare with.
        TakeEditBase();
        return;
    }
    // A copy, not a reference: RecordObjectEdit may end a creation sequence, whose recording calls
    // TakeEditBase and overwrites base_.
    const TObjectState before = *base_;
    RecordObjectEdit(static_cast<unsigned>(selected), before, Gesture());
    TakeEditBase();
}

// Commands call this after undo or redo. The host goes first, so the base is taken from the
// selection it leaves behind.
void TSceneEditor::ObjectListChanged() {
    host_.AfterObjectListChanged();
    TakeEditBase();
}

void TSceneEditor::ObjectChanged() {
    host_.AfterObjectChanged();
    TakeEditBase();
}

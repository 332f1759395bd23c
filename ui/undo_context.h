// TUndoContext: what the undo commands reach. A command keeps no pointer to
// the scene or its objects (the scene is replaced when a file is opened,
// and objects leave and come back); it names objects by their index and
// asks the context for the scene each time it runs. The stack is emptied
// whenever the scene is replaced, so the indices always refer to the scene
// the command was made in.
//
// User-interface thread only.
#ifndef TORVANE_UI_UNDO_CONTEXT_H
#define TORVANE_UI_UNDO_CONTEXT_H

class TScene3D;

class TUndoContext {
public:
    virtual ~TUndoContext() = default;
    // The scene the commands edit.
    virtual TScene3D& UndoScene() = 0;
    // After a command added or removed objects: the creation tool lets go
    // of its object, the object list, the tool windows and the viewport
    // follow.
    virtual void ObjectListChanged() = 0;
    // After a command changed an object or a material: the list, the tool
    // windows and the viewport follow.
    virtual void ObjectChanged() = 0;
};

// The ids QUndoStack merges by (a command of one kind merges only with the
// one of the same kind before it).
enum TUndoCommandId : int {
    kUndoIdEditObject = 1,
    kUndoIdEnvironmentColor,
    kUndoIdSkyLightQuality,
    kUndoIdPixelSamples,
    kUndoIdViewSettings,
};

#endif

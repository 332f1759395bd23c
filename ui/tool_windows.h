// The tool windows the main window opens and refreshes: the material
// editor, the transform window and the object properties window. The main
// window reaches them only through this interface; TNoToolWindows stands in
// until the windows exist (its buttons then open nothing).
//
// Undo: the windows change the selected object through its setters and then
// call the callback they were handed (the main window's "edited" hook),
// which records the change as an undo step (a drag, made while the mouse
// button stays held, is one step) and redraws. The material editor's
// changes are recorded when it closes. The windows themselves need no undo
// code; they must only call the callback after every change and never keep
// object pointers across a refresh (undo may replace the object list).
#ifndef TORVANE_UI_TOOL_WINDOWS_H
#define TORVANE_UI_TOOL_WINDOWS_H

#include <functional>

class TMaterial;
class TScene3D;

class TToolWindows {
public:
    virtual ~TToolWindows() = default;
    // Shows the material editor modally on *material (Button3).
    virtual void ShowMaterialEditor(TMaterial** material) = 0;
    // Hands a window the scene and the redraw callback, toggles its
    // visibility and refreshes it (Button1, Button4).
    virtual void ToggleTransformWindow(TScene3D* scene, std::function<void()> redraw) = 0;
    virtual void TogglePropertiesWindow(TScene3D* scene, std::function<void()> redraw) = 0;
    // Refreshes both windows after the selection or the objects changed
    // (Spinners_Update, UpdateUIs; a hidden properties window is refreshed
    // when toggled visible).
    virtual void UpdateAll() = 0;
    // The scene was replaced (new, open): the windows edit scene from now
    // on and refresh; the old scene is destroyed right after this call.
    virtual void SetScene(TScene3D* scene) = 0;
};

class TNoToolWindows final : public TToolWindows {
public:
    void ShowMaterialEditor(TMaterial**) override {}
    void ToggleTransformWindow(TScene3D*, std::function<void()>) override {}
    void TogglePropertiesWindow(TScene3D*, std::function<void()>) override {}
    void UpdateAll() override {}
    void SetScene(TScene3D*) override {}
};

#endif

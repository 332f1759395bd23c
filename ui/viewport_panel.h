// TViewportPanel: the viewport's window (Panel_Viewport_A). Displayers
// present frames into it; it turns the mouse into camera operations of the
// viewport or into input for the current creation tool.
//
// A press is dispatched in this order: on a caption menu it opens that
// menu's popup and nothing else happens; with the right button while a
// palette cell is selected (Alt up) it cancels the creation; to the
// creation tool while one exists (Alt up); otherwise it starts navigating
// until every button is up. Navigating, with the cursor's motion since the
// last move in pixels: left button orbits (Shift: rolls around the pivot's
// point on the screen), right button dollies towards the pressed point
// (Shift: zoom, Ctrl: dolly, both: dolly-zoom), middle button pans.
// Navigation is live while Alt is down or no palette cell is selected; a
// left-button navigation first moves the pivot to the selected object.
// The wheel dollies towards the point under the cursor. A resize sets the
// viewport's window size (render frame reference 1024 x 512).
//
// The panel is content: left to right. User-interface thread only.
#ifndef TORVANE_UI_VIEWPORT_PANEL_H
#define TORVANE_UI_VIEWPORT_PANEL_H

#include <QPoint>

#include "platform/qt/present_widget.h"

class TCreationController;
class TScene3D;
class TViewport3D;

// Moves the camera's pivot to the selected object's position; nothing
// without a scene or a selection.
void MoveTargetToSelection(const TScene3D* scene, TViewport3D& viewport);

// What the panel asks of the window that hosts it.
class TViewportHost {
public:
    virtual ~TViewportHost() = default;
    virtual TScene3D* Scene() = 0;
    // The viewport the panel shows (GetActiveViewport3D), or null.
    virtual TViewport3D* ActiveViewport() = 0;
    virtual TCreationController& Creation() = 0;
    // Every change ends here.
    virtual void Redraw() = 0;
    // The tool windows and the object list follow the scene.
    virtual void UpdateToolWindows() = 0;
    virtual void UpdateObjectsList() = 0;
    // Opens caption menu 0 (view type), 1 (shading) or 2 (driver) at a
    // point on the screen.
    virtual void OpenCaptionMenu(int menu, QPoint globalPos) = 0;
};

class TViewportPanel final : public TPresentWidget {
    Q_OBJECT
public:
    // The factor from wheel angle (1/8 degree) to dolly pixels.
    static constexpr double kWheelDolly = 0.025;

    TViewportPanel(TPlatformQt& platform, TViewportHost& host, QWidget* parent = nullptr);

    // Panel position of the last press (MouseDown_CurrentXY).
    QPoint LastPress() const { return MouseDown_CurrentXY; }
    // True between a press handed to the creation tool and its release.
    bool ToolPressPending() const { return MouseTool_DownUnUped != 0; }
    // True while a navigation drag runs.
    bool Navigating() const { return navigating_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Navigate(QMouseEvent* event);

    TViewportHost& host_;
    QPoint MouseDown_CurrentXY;
    int MouseTool_DownUnUped = 0;
    bool navigating_ = false;
    QPoint prev_; // cursor at the last navigation step, panel pixels
};

#endif

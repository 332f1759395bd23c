// TViewportPanel: mouse input of the viewport.
#include "ui/viewport_panel.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include "scene/object3d.h"
#include "scene/scene3d.h"
#include "ui/creation_controller.h"
#include "ui/render_window.h"
#include "viewport/viewport3d.h"

namespace {

// Turns the panel's mouse events into viewport and creation tool calls. A press decides who owns
// the gesture and records it: navigating_ marks a camera drag, MouseTool_DownUnUped a tool press
// that still waits for its release. Moves and releases read that state instead of deciding again.
// The viewport is fetched from the host in each event and may be null, in which case no camera or
// tool call is made. Handlers that change the picture end by asking the host for a redraw.
bool AltDown(const QInputEvent* e) {
    return (e->modifiers() & Qt::AltModifier) != 0;
}

} // namespace

TViewportPanel::TViewportPanel(TPlatformQt& platform, TViewportHost& host, QWidget* parent)
    : TPresentWidget(platform, parent), host_(host) {
    setObjectName(QStringLiteral("Panel_Viewport_A"));
    // Without tracking, Qt sends moves only while a button is held, and neither the tool nor the
    // caption highlight would follow a hovering cursor.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void MoveTargetToSelection(const TScene3D* scene, TViewport3D& viewport) {
    // The sign is tested before the cast below, since -1 as unsigned would become a huge index.
    if (scene == nullptr || scene->_GetSelectedIndex() < 0) return;
    const TObject3D* object =
        scene->GetObject3Ds(static_cast<unsigned>(scene->_GetSelectedIndex()));
    if (object == nullptr) return;
    _ZK_VEC3D_F32 p;
    object->GetPos(&p);
    const _ZK_VEC3D_F64 target = {p.x, p.y, p.z};
    viewport.Camera_SwitchTarget(&target);
}

void TViewportPanel::mousePressEvent(QMouseEvent* event) {
    TViewport3D* viewport = host_.ActiveViewport();
    if (viewport == nullptr) return;
    // Further buttons pressed during a drag belong to that drag.
    if (navigating_) return;
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    // Stored before the menu test, so a press on a caption counts as the last press too. Presses
    // during a drag return earlier, which keeps this point fixed as the drag's dolly anchor.
    MouseDown_CurrentXY = pos;

    const int menu = viewport->MenuUI_SelectMenuByXY(pos.x(), pos.y());
    if (menu >= 0) {
        _ZK_LRECT r;
        viewport->MenuUI_GetMenuRect(&r, static_cast<unsigned>(menu));
        host_.Redraw();
        host_.OpenCaptionMenu(menu, mapToGlobal(QPoint(r.Right, r.Bottom)));
        return;
    }
    TCreationController& creation = host_.Creation();
    const bool alt = AltDown(event);
    // buttons() holds every button now down, so a left press with the right one already held also
    // passes.
    if (creation.Selected() >= 0 && !alt && (event->buttons() & Qt::RightButton)) {
        if (!creation.HasTool() || creation.FinishedCreation()) {
            // There is no return here: the same press goes on to the tests below, which see the
            // state after the deselection.
            creation.SelectCell(-1);
        } else {
            // The right button only cancels: it neither starts a new object
            // nor lets the pending release reach the tool.
            creation.CancelObject();
            MouseTool_DownUnUped = 0;
            host_.UpdateToolWindows();
            host_.Redraw();
            return;
        }
    }

    if (MouseTool_DownUnUped == 0 && creation.HasTool() && !alt) {
        MouseTool_DownUnUped = 1;
        creation.MouseDown(pos.x(), pos.y(), *viewport);
        host_.UpdateToolWindows();
        // Runs after MouseDown so that it uses the selection as the press left it.
        MoveTargetToSelection(host_.Scene(), *viewport);
        host_.Redraw();
        return;
    }

    navigating_ = true;
    prev_ = pos;
    // The drag starts even when it is not live; Navigate repeats the test at each move, so Alt can
    // switch the camera motion on or off midway.
    const bool live = alt || creation.Selected() < 0;
    if (live && (event->buttons() & Qt::LeftButton))
        MoveTargetToSelection(host_.Scene(), *viewport);
}

void TViewportPanel::Navigate(QMouseEvent* event) {
    TViewport3D* viewport = host_.ActiveViewport();
    if (viewport == nullptr) return;
    const bool live = AltDown(event) || host_.Creation().Selected() < 0;
    if (!live) return;
    const QPoint cur = event->position().toPoint();
    // From (100, 80) to (103, 78) the step is dx = 3, dy = -2.
    const double dx = cur.x() - prev_.x(), dy = cur.y() - prev_.y();
    const Qt::MouseButtons buttons = event->buttons();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    // One gesture at a time, the left button first, then the right, then
    // the middle one.
    if (buttons & Qt::LeftButton) {
        if (shift)
            viewport->Camera_Roll(cur.x(), cur.y(), dx, dy);
        else
            viewport->Camera_Orbit(dx, dy);
    } else if (buttons & Qt::RightButton) {
        // Both modifiers are tested first, or Shift alone would catch the pair. The plain dolly
        // aims at the centre of the pressed pixel: a press at (40, 30) gives (40.5, 30.5).
        if (shift && ctrl)
            viewport->Camera_ZoomDolly(dy);
        else if (shift)
            viewport->Camera_Zoom(dy);
        else if (ctrl)
            viewport->Camera_Dolly(dy);
        else
            viewport->Camera_Dolly2XY(dy, MouseDown_CurrentXY.x() + 0.5,
                                      MouseDown_CurrentXY.y() + 0.5);
    } else if (buttons & Qt::MiddleButton) {
        viewport->Camera_Pan(dx, dy);
    } else {
        return;
    }
    prev_ = cur;
    host_.Redraw();
}

void TViewportPanel::mouseMoveEvent(QMouseEvent* event) {
    if (navigating_) {
        Navigate(event);
        return;
    }
    TViewport3D* viewport = host_.ActiveViewport();
    if (viewport == nullptr) return;
    const QPoint pos = event->position().toPoint();
    TCreationController& creation = host_.Creation();
    if (creation.HasTool() && !AltDown(event)) {
        creation.MouseMove(pos.x(), pos.y(), *viewport);
        host_.Redraw();
        return;
    }
    // Read before MenuUI_SelectMenuByXY changes the selection; moving within one caption then
    // costs no redraw.
    const int before = viewport->MenuUI_GetSelectedMenuIndex();
    if (before != viewport->MenuUI_SelectMenuByXY(pos.x(), pos.y())) host_.Redraw();
}

void TViewportPanel::mouseReleaseEvent(QMouseEvent* event) {
    // On a release, buttons() no longer contains the released button: with left and right down,
    // letting go of right leaves left, and the drag goes on. This precedes the viewport test, so a
    // drag also ends without a viewport.
    if (navigating_ && event->buttons() == Qt::NoButton) navigating_ = false;
    TViewport3D* viewport = host_.ActiveViewport();
    TCreationController& creation = host_.Creation();
    if (viewport != nullptr && MouseTool_DownUnUped == 1 && creation.HasTool() && !AltDown(event)) {
        MouseTool_DownUnUped = 0;
        const QPoint pos = event->position().toPoint();
        creation.MouseUp(pos.x(), pos.y(), *viewport);
        creation.FinishedCreation();
        host_.Redraw();
    }
    host_.UpdateObjectsList();
    setFocus(Qt::MouseFocusReason);
}

void TViewportPanel::wheelEvent(QWheelEvent* event) {
    TViewport3D* viewport = host_.ActiveViewport();
    if (viewport == nullptr) return;
    // The point under the cursor in the viewport's own window coordinates.
    const QPointF pos = event->position();
    // A common wheel notch of 120 units gives 120 * 0.025 = 3 dolly pixels.
    viewport->Camera_Dolly2XY(event->angleDelta().y() * kWheelDolly, pos.x(), pos.y());
    host_.Redraw();
    event->accept();
}

void TViewportPanel::resizeEvent(QResizeEvent* event) {
    TPresentWidget::resizeEvent(event);
    if (TViewport3D* viewport = host_.ActiveViewport()) {
        viewport->View_SetWH(TRenderWindow::kWidth, TRenderWindow::kHeight,
                             static_cast<unsigned>(width()), static_cast<unsigned>(height()));
        host_.Redraw();
    }
}

void TViewportPanel::leaveEvent(QEvent* event) {
    // No caption stays highlighted once the cursor has left the view.
    if (TViewport3D* viewport = host_.ActiveViewport()) {
        if (viewport->MenuUI_GetSelectedMenuIndex() >= 0) {
            // A point outside the panel hits no caption, which clears the highlight.
            viewport->MenuUI_SelectMenuByXY(-1, -1);
            host_.Redraw();
        }
    }
    TPresentWidget::leaveEvent(event);
}

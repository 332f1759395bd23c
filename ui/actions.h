// TActions: every menu item, popup item and keyboard shortcut of the main
// window, registered in one place, with the menus built from them.
//
// Shortcuts are QAction shortcuts of the main window (so Qt's shortcut map
// also finds them through the Latin key of the same physical key when a
// Persian keyboard layout is active) and are matched once more by
// MatchKey, by key code or by the character typed, for key presses that
// reach the window without a shortcut taking them: "z" frames the
// selection, Delete deletes it, Escape cancels a render.
//
// User-interface thread only.
#ifndef TORVANE_UI_ACTIONS_H
#define TORVANE_UI_ACTIONS_H

#include <array>
#include <optional>

#include <QObject>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QWidget;

enum class TActionId {
    // Main menu
    ImportObj,  // ":OBJ خواندن از فایل " (OBJ1Click)
    SaveRender, // "ذخیره تصویر نهایی" (Save_Rendered_ImageClick)
    About,      // "درباره ما" (AboutClick)
    // Keyboard only
    DeleteSelection, // Delete (FormKeyDown)
    FrameSelection,  // "z" (FormKeyPress)
    CancelRender,    // Escape
    // View type popup (PopupMenu_ViewportType)
    ViewPerspective,
    ViewTop,
    ViewOrthographic,
    ViewSafeFrame,
    // Shading popup (PopupMenu_Shadeing)
    ShadeSmooth,
    ShadeSolid,
    ShadeFlatColor,
    ShadeCartoon,
    DrawSolid,
    DrawWire,
    DrawSolidWire,
    // Driver popup (PopupMenu_SetDriver)
    DriverGdi,
    DriverOpenGL,
    Count
};

class TActions final : public QObject {
    Q_OBJECT
public:
    // Creates every action, owned by window; the shortcut actions are added
    // to window (shortcut context: the window and its children).
    explicit TActions(QWidget* window);

    QAction* Get(TActionId id) const { return actions_[static_cast<size_t>(id)]; }

    // The main menu bar ("پرونده", "راهنما"), right to left.
    QMenuBar* BuildMenuBar(QWidget* parent) const;
    // The three caption popups, right to left.
    QMenu* BuildViewTypeMenu(QWidget* parent) const;
    QMenu* BuildShadingMenu(QWidget* parent) const;
    QMenu* BuildDriverMenu(QWidget* parent) const;

    // The shortcut action a key press names, by key code or by character
    // ("z" or "Z"); none when modifiers other than Shift are held.
    std::optional<TActionId> MatchKey(const QKeyEvent& event) const;
    // Triggers the matching, enabled action; true when one was triggered.
    bool TriggerByKey(const QKeyEvent& event) const;

private:
    std::array<QAction*, static_cast<size_t>(TActionId::Count)> actions_{};
};

#endif

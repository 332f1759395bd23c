// TActions: the registry of menu items and shortcuts.
#include "ui/actions.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "texts/ui_texts.h"

namespace {

namespace tx = torvane::texts::ui;

// Builds the main window's actions from two constant tables and hands them out through menus and
// key matching. The constructor first makes one QAction per row of the action table, then attaches
// the shortcut rows to those actions, so the menu builders and the key functions rely on a
// finished registry. The builders create new menus around the same shared QAction objects, so
// text, enabled state and check marks agree wherever an action appears. A key press passed to
// TriggerByKey goes through MatchKey, which scans the shortcut table again, and ends in the
// trigger of the action found.
struct TActionDesc {
    TActionId Id;
    const char* Text; // UTF-8, or null for keyboard-only actions
    bool Checkable;
};

// Row order is free, because the constructor files each action under its Id. An id without a row
// would leave a null pointer in actions_, which Get returns unchecked.
constexpr TActionDesc kActions[] = {
    {TActionId::NewScene, tx::kMenuNew, false},
    {TActionId::OpenScene, tx::kMenuOpen, false},
    {TActionId::SaveScene, tx::kMenuSave, false},
    {TActionId::SaveSceneAs, tx::kMenuSaveAs, false},
    {TActionId::ImportObj, tx::kMenuImportObj, false},
    {TActionId::ImportGltf, tx::kMenuImportGltf, false},
    {TActionId::ExportObj, tx::kMenuExportObj, false},
    {TActionId::ExportGltf, tx::kMenuExportGltf, false},
    {TActionId::SaveRender, tx::kMenuSaveRender, false},
    {TActionId::Quit, tx::kMenuQuit, false},
    {TActionId::Undo, tx::kMenuUndo, false},
    {TActionId::Redo, tx::kMenuRedo, false},
    {TActionId::DeleteSelection, tx::kMenuDelete, false},
    {TActionId::About, tx::kMenuAbout, false},
    {TActionId::FrameSelection, nullptr, false},
    {TActionId::CancelRender, nullptr, false},
    {TActionId::ViewPerspective, tx::kViewPerspective, true},
    {TActionId::ViewTop, tx::kViewTop, true},
    {TActionId::ViewOrthographic, tx::kViewOrthographic, true},
    {TActionId::ViewSafeFrame, tx::kViewSafeFrame, true},
    {TActionId::ShadeSmooth, tx::kShadeSmooth, true},
    {TActionId::ShadeSolid, tx::kShadeSolid, true},
    {TActionId::ShadeFlatColor, tx::kShadeFlatColor, true},
    {TActionId::ShadeCartoon, tx::kShadeCartoon, true},
    {TActionId::DrawSolid, tx::kDrawSolid, true},
    {TActionId::DrawWire, tx::kDrawWire, true},
    {TActionId::DrawSolidWire, tx::kDrawSolidWire, true},
    {TActionId::DriverGdi, tx::kDriverGdi, true},
    {TActionId::DriverOpenGL, tx::kDriverOpenGL, true},
};

// The keyboard: each shortcut by key code and by the characters that name
// it. An action may have several; the first is the one menus show.
struct TShortcutDesc {
    TActionId Id;
    // Carries the modifiers as well as the key; MatchKey tests the modifiers before it looks at
    // the key, PersianKey or Characters.
    QKeyCombination Keys;
    const char* Characters; // typed characters that also match, or null
    // The key code a standard Persian layout gives the same physical key
    // (Qt names a letter key by its character), or 0.
    char16_t PersianKey;
};

// The letters of the standard Persian layout on the keys N, O, S, Z, Y, Q.
constexpr char16_t kPersianN = u'\u062F'; // dal
constexpr char16_t kPersianO = u'\u062E'; // khah
constexpr char16_t kPersianS = u'\u0633'; // seen
constexpr char16_t kPersianZ = u'\u0638'; // zah
constexpr char16_t kPersianY = u'\u063A'; // ghain
constexpr char16_t kPersianQ = u'\u0636'; // dad

// MatchKey returns the first row that fits, so two rows with the same keys would leave the later
// one unreachable there.
const TShortcutDesc kShortcuts[] = {
    {TActionId::DeleteSelection, QKeyCombination(Qt::Key_Delete), nullptr, 0},
    {TActionId::FrameSelection, QKeyCombination(Qt::Key_Z), "zZ", 0},
    {TActionId::CancelRender, QKeyCombination(Qt::Key_Escape), nullptr, 0},
    {TActionId::NewScene, QKeyCombination(Qt::ControlModifier, Qt::Key_N), nullptr, kPersianN},
    {TActionId::OpenScene, QKeyCombination(Qt::ControlModifier, Qt::Key_O), nullptr, kPersianO},
    {TActionId::SaveScene, QKeyCombination(Qt::ControlModifier, Qt::Key_S), nullptr, kPersianS},
    {TActionId::SaveSceneAs, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S),
     nullptr, kPersianS},
    {TActionId::Undo, QKeyCombination(Qt::ControlModifier, Qt::Key_Z), nullptr, kPersianZ},
    {TActionId::Redo, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z), nullptr,
     kPersianZ},
    {TActionId::Redo, QKeyCombination(Qt::ControlModifier, Qt::Key_Y), nullptr, kPersianY},
    {TActionId::Quit, QKeyCombination(Qt::ControlModifier, Qt::Key_Q), nullptr, kPersianQ},
};

// Sets the direction on the menu itself, since a menu is a window of its own and does not inherit
// its parent's layout direction.
QMenu* NewMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setLayoutDirection(Qt::RightToLeft);
    return menu;
}

} // namespace

// The window must not be null. It is the parent of this object and of the actions, so Qt deletes
// them along with it.
TActions::TActions(QWidget* window) : QObject(window) {
    for (const TActionDesc& d : kActions) {
        auto* action = new QAction(window);
        if (d.Text != nullptr) action->setText(QString::fromUtf8(d.Text));
        action->setCheckable(d.Checkable);
        // Menus show the texts alone, without icons.
        action->setIconVisibleInMenu(false);
        actions_[static_cast<size_t>(d.Id)] = action;
    }
    // Has to follow the loop above: Get returns null until an action's slot is filled.
    for (const TShortcutDesc& s : kShortcuts) {
        QAction* action = Get(s.Id);
        // Appends to the existing list instead of replacing it. Redo has two rows, so its list
        // grows from Ctrl+Shift+Z to Ctrl+Shift+Z, Ctrl+Y.
        QList<QKeySequence> keys = action->shortcuts();
        keys << QKeySequence(s.Keys);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only once its action belongs to a widget, and FrameSelection and
        // CancelRender are in no menu. The test keeps Redo's second row from adding it twice.
        if (!window->actions().contains(action)) window->addAction(action);
    }
}

// The bar owns its submenus, while the actions stay owned by the window.
QMenuBar* TActions::BuildMenuBar(QWidget* parent, QMenu** recent) const {
    auto* bar = new QMenuBar(parent);
    bar->setLayoutDirection(Qt::RightToLeft);
    QMenu* file = bar->addMenu(QString::fromUtf8(tx::kMenuFile));
    file->setLayoutDirection(Qt::RightToLeft);
    file->addAction(Get(TActionId::NewScene));
    file->addAction(Get(TActionId::OpenScene));
    QMenu* recentMenu = file->addMenu(QString::fromUtf8(tx::kMenuRecent));
    recentMenu->setLayoutDirection(Qt::RightToLeft);
    // The submenu is left empty here; a caller that wants to fill it passes recent, others may
    // pass null.
    if (recent != nullptr) *recent = recentMenu;
    file->addAction(Get(TActionId::SaveScene));
    file->addAction(Get(TActionId::SaveSceneAs));
    file->addSeparator();
    file->addAction(Get(TActionId::ImportObj));
    file->addAction(Get(TActionId::ImportGltf));
    file->addAction(Get(TActionId::ExportObj));
    file->addAction(Get(TActionId::ExportGltf));
    file->addSeparator();
    file->addAction(Get(TActionId::SaveRender));
    file->addSeparator();
    file->addAction(Get(TActionId::Quit));
    QMenu* edit = bar->addMenu(QString::fromUtf8(tx::kMenuEdit));
    edit->setLayoutDirection(Qt::RightToLeft);
    edit->addAction(Get(TActionId::Undo));
    edit->addAction(Get(TActionId::Redo));
    edit->addSeparator();
    edit->addAction(Get(TActionId::DeleteSelection));
    QMenu* help = bar->addMenu(QString::fromUtf8(tx::kMenuHelp));
    help->setLayoutDirection(Qt::RightToLeft);
    help->addAction(Get(TActionId::About));
    return bar;
}

QMenu* TActions::BuildViewTypeMenu(QWidget* parent) const {
    QMenu* menu = NewMenu(parent);
    menu->addAction(Get(TActionId::ViewPerspective));
    menu->addAction(Get(TActionId::ViewTop));
    menu->addAction(Get(TActionId::ViewOrthographic));
    menu->addSeparator();
    menu->addAction(Get(TActionId::ViewSafeFrame));
    return menu;
}

// Holds two separate sets of checkable items, shading above the separator and drawing below.
// Triggering a checkable action by itself flips only its own check, and no exclusive group is made
// here.
QMenu* TActions::BuildShadingMenu(QWidget* parent) const {
    QMenu* menu = NewMenu(parent);
    menu->addAction(Get(TActionId::ShadeSmooth));
    menu->addAction(Get(TActionId::ShadeSolid));
    menu->addAction(Get(TActionId::ShadeFlatColor));
    menu->addAction(Get(TActionId::ShadeCartoon));
    menu->addSeparator();
    menu->addAction(Get(TActionId::DrawSolid));
    menu->addAction(Get(TActionId::DrawWire));
    menu->addAction(Get(TActionId::DrawSolidWire));
    return menu;
}

QMenu* TActions::BuildDriverMenu(QWidget* parent) const {
    QMenu* menu = NewMenu(parent);
    menu->addAction(Get(TActionId::DriverGdi));
    menu->addAction(Get(TActionId::DriverOpenGL));
    return menu;
}

std::optional<TActionId> TActions::MatchKey(const QKeyEvent& event) const {
    // Keypad keys carry an extra modifier flag; dropping it lets Delete on the keypad match like
    // the main one.
    const Qt::KeyboardModifiers all = event.modifiers() & ~Qt::KeypadModifier;
    const Qt::KeyboardModifiers noShift = all & ~Qt::ShiftModifier;
    const QString text = event.text();
    for (const TShortcutDesc& s : kShortcuts) {
        // Shift tells Ctrl shortcuts apart; the plain keys take either case.
        const bool withCtrl = (s.Keys.keyboardModifiers() & Qt::ControlModifier) != 0;
        // Modifiers must be equal, not just included. Ctrl+Shift+Z skips FrameSelection (Ctrl is
        // left over) and Undo (Shift is extra), then matches Redo; Shift+Z loses its Shift and
        // matches FrameSelection.
        if ((withCtrl ? all : noShift) != s.Keys.keyboardModifiers()) continue;
        if (event.key() == s.Keys.key()) return s.Id;
        // The zero test matters because Qt can report key 0 for an unknown key, which would
        // otherwise match rows without a Persian key.
        if (s.PersianKey != 0 && event.key() == s.PersianKey) return s.Id;
        // The size test comes before at(0), as keys such as Shift produce no text.
        if (s.Characters != nullptr && text.size() == 1 &&
            QString::fromLatin1(s.Characters).contains(text.at(0)))
            return s.Id;
    }
    return std::nullopt;
}

bool TActions::TriggerByKey(const QKeyEvent& event) const {
    const std::optional<TActionId> id = MatchKey(event);
    if (!id) return false;
    QAction* action = Get(*id);
    // A disabled action counts as not handled, so the result is false although a shortcut matched;
    // no later row is tried.
    if (!action->isEnabled()) return false;
    action->trigger();
    return true;
}

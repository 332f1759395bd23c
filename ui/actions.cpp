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

struct TActionDesc {
    TActionId Id;
    const char* Text; // UTF-8, or null for keyboard-only actions
    bool Checkable;
};

constexpr TActionDesc kActions[] = {
    {TActionId::ImportObj, tx::kMenuImportObj, false},
    {TActionId::SaveRender, tx::kMenuSaveRender, false},
    {TActionId::About, tx::kMenuAbout, false},
    {TActionId::DeleteSelection, nullptr, false},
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

// The keyboard: each shortcut by key code and by the characters that name it.
struct TShortcutDesc {
    TActionId Id;
    QKeyCombination Keys;
    const char* Characters; // typed characters that also match, or null
};

const TShortcutDesc kShortcuts[] = {
    {TActionId::DeleteSelection, QKeyCombination(Qt::Key_Delete), nullptr},
    {TActionId::FrameSelection, QKeyCombination(Qt::Key_Z), "zZ"},
    {TActionId::CancelRender, QKeyCombination(Qt::Key_Escape), nullptr},
    {TActionId::ImportObj, QKeyCombination(Qt::ControlModifier, Qt::Key_O), nullptr},
    {TActionId::SaveRender, QKeyCombination(Qt::ControlModifier, Qt::Key_S), nullptr},
};

QMenu* NewMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setLayoutDirection(Qt::RightToLeft);
    return menu;
}

} // namespace

TActions::TActions(QWidget* window) : QObject(window) {
    for (const TActionDesc& d : kActions) {
        auto* action = new QAction(window);
        if (d.Text != nullptr) action->setText(QString::fromUtf8(d.Text));
        action->setCheckable(d.Checkable);
        // Texts carry no mnemonics: an "&" must show as itself.
        action->setIconVisibleInMenu(false);
        actions_[static_cast<size_t>(d.Id)] = action;
    }
    for (const TShortcutDesc& s : kShortcuts) {
        QAction* action = Get(s.Id);
        action->setShortcut(QKeySequence(s.Keys));
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
    }
}

QMenuBar* TActions::BuildMenuBar(QWidget* parent) const {
    auto* bar = new QMenuBar(parent);
    bar->setLayoutDirection(Qt::RightToLeft);
    QMenu* file = bar->addMenu(QString::fromUtf8(tx::kMenuFile));
    file->setLayoutDirection(Qt::RightToLeft);
    file->addAction(Get(TActionId::ImportObj));
    file->addAction(Get(TActionId::SaveRender));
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
    const Qt::KeyboardModifiers mods =
        event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = event.text();
    for (const TShortcutDesc& s : kShortcuts) {
        if (mods != s.Keys.keyboardModifiers()) continue;
        if (event.key() == s.Keys.key()) return s.Id;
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
    if (!action->isEnabled()) return false;
    action->trigger();
    return true;
}

// The standard dialogs the tool windows open: the colour dialog and the
// picture-open dialog. Each window keeps a TToolDialogs; tests replace its
// functions to answer without a modal dialog.
//
// User-interface thread only.
#ifndef TORVANE_UI_TOOL_DIALOGS_H
#define TORVANE_UI_TOOL_DIALOGS_H

#include <functional>
#include <optional>

#include <QColor>
#include <QString>

class QWidget;

struct TToolDialogs {
    // The colour the user confirmed, starting from initial; nothing when the
    // dialog was cancelled. Default: the full colour dialog.
    std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)> PickColor;
    // The picture file the user chose, or an empty string when cancelled.
    // Default: the picture-open dialog with the picture formats' filter.
    std::function<QString(QWidget* parent)> PickPicture;

    // Both defaults.
    TToolDialogs();
};

#endif

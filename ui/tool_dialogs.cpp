// TToolDialogs: the colour and picture-open dialogs by default.
#include "ui/tool_dialogs.h"

#include <QColorDialog>
#include <QFileDialog>

#include "texts/ui_texts.h"

// Fills both callbacks with capture-free lambdas that block in Qt's modal dialogs until the user
// answers.
TToolDialogs::TToolDialogs() {
    PickColor = [](const QColor& initial, QWidget* parent) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, parent);
        // Qt returns an invalid colour on cancel, not initial, so validity alone tells cancelling
        // from confirming an unchanged colour.
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    };
    PickPicture = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(
            parent, QString(), QString(), QString::fromUtf8(torvane::texts::ui::kMatPictureFilter));
    };
}

// The application's look.
#include "ui/ui_style.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>

namespace {

// Graphite greys and gold accents, for what the style sheet leaves to the
// palette (dialogs, item views, disabled text).
QPalette GraphitePalette() {
    QPalette p;
    const QColor window(0x3a, 0x3a, 0x3c), base(0x24, 0x24, 0x26), text(0xe6, 0xe2, 0xd8);
    const QColor gold(0xb8, 0x90, 0x2a);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    // darker(110) divides the brightness by 1.1, so the window grey's value of 60 drops to about
    // 54 and alternate rows stay only slightly apart from it.
    p.setColor(QPalette::AlternateBase, window.darker(110));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x4a, 0x4a, 0x4e));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xf0, 0xd2, 0x7a));
    p.setColor(QPalette::Highlight, gold);
    p.setColor(QPalette::HighlightedText, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Link, QColor(0xe3, 0xc5, 0x6a));
    p.setColor(QPalette::ToolTipBase, QColor(0xe3, 0xc5, 0x6a));
    p.setColor(QPalette::ToolTipText, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Light, QColor(0x6a, 0x6a, 0x6e));
    p.setColor(QPalette::Midlight, QColor(0x56, 0x56, 0x5a));
    p.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2c));
    p.setColor(QPalette::Dark, QColor(0x22, 0x22, 0x24));
    p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    // The calls above name no colour group and so set the role for every group; these three must
    // follow them, or the grey for disabled text would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return p;
}

} // namespace

QString UI_PersianFontFamily() {
    const QStringList installed = QFontDatabase::families();
    // List order is the preference: with both Homa and Sahel installed, Homa wins. Case is ignored
    // in the match, and the spelling returned is the one listed here.
    for (const char* family :
         {"Nazli", "Homa", "Vazirmatn", "Sahel", "Noto Sans Arabic", "DejaVu Sans"})
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive))
            return QLatin1String(family);
    return QString();
}

QString UI_StyleSheet() {
    QFile file(QStringLiteral(":/ui/golden_graphite.qss"));
    // If the resource can't be opened the sheet is empty, which leaves the Fusion style and the
    // palette to give the look.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    return QString::fromUtf8(file.readAll());
}

void UI_ApplyApplicationStyle(QApplication& app) {
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // create() returns null for a style it doesn't know; the current style then stays. setStyle()
    // takes ownership of the new one.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(GraphitePalette());
    QFont font = QApplication::font();
    const QString family = UI_PersianFontFamily();
    if (!family.isEmpty()) font.setFamily(family);
    // A pixel size replaces the point size the copied font came with, so text height doesn't
    // follow the screen's DPI.
    font.setPixelSize(16);
    QApplication::setFont(font);
    app.setStyleSheet(UI_StyleSheet());
}

void UI_PaintSwatch(QPushButton* button, const QColor& colour, const QColor* text) {
    // The fragment carries its own leading space and semicolon, so the rule below stays valid when
    // it is empty.
    const QString caption =
        text != nullptr ? QStringLiteral(" color: %1;").arg(text->name()) : QString();
    // For a button named "sw", red with white text, this gives "#sw { background: #ff0000; color:
    // #ffffff; border: 1px solid #1c1c1e; }". The object name must therefore be set beforehand,
    // and any earlier sheet on the button is replaced.
    button->setStyleSheet(QStringLiteral("#%1 { background: %2;%3 border: 1px solid #1c1c1e; }")
                              .arg(button->objectName(), colour.name(), caption));
}

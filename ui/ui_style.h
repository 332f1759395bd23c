// The application's look: right to left, a Persian font from the system
// (Debian's fonts-farsiweb), and the project's own style sheet "Golden
// Graphite" (graphite greys with gold accents) on the Fusion style, applied
// to every window.
#ifndef TORVANE_UI_UI_STYLE_H
#define TORVANE_UI_UI_STYLE_H

#include <QString>

class QApplication;
class QColor;
class QPushButton;

// The first installed family of the Persian fonts the application prefers,
// or an empty string when none is installed (Qt's own fallback then shapes
// the text).
QString UI_PersianFontFamily();

// The style sheet text (from the application's resources).
QString UI_StyleSheet();

// Applies the look to the whole application: reading direction, font (16
// pixels), style, palette and style sheet. Call once after the
// QApplication exists and before windows are created.
void UI_ApplyApplicationStyle(QApplication& app);

// Paints a colour swatch: the button (addressed by its object name) gets a
// style sheet of its own with the colour as background, the caption in text
// when given, and a thin dark border, so the application's style does not
// paint over the colour.
void UI_PaintSwatch(QPushButton* button, const QColor& colour, const QColor* text = nullptr);

#endif

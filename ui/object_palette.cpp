// TObjectPalette: the palette picture and its cells.
#include "ui/object_palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr QRgb kSelectedFrame = 0xFF008000; // green
constexpr QRgb kFrame = 0xFFC0C0C0;         // silver

} // namespace

TObjectPalette::TObjectPalette(QWidget* parent) : QWidget(parent) {
    setLayoutDirection(Qt::LeftToRight);
    setFixedSize(3 * kCellSize, 3 * kCellSize);
    setCursor(Qt::PointingHandCursor);
    Image_Object3D_All_Icons =
        QImage(QStringLiteral(":/icons/palette_icons.png")).convertToFormat(QImage::Format_RGB32);
    Panel_Create_Display();
}

// Cells are numbered row by row: (250, 120) gives (120 / 100) * 3 + 250 / 100 = 5. Negative
// positions must be refused before the division, since -50 / 100 truncates to 0 and would count as
// the first column or row.
int TObjectPalette::CellAt(int x, int y) {
    if (x < 0 || y < 0 || x >= 3 * kCellSize || y >= 3 * kCellSize) return -1;
    return (y / kCellSize) * 3 + x / kCellSize;
}

void TObjectPalette::SetSelected(int cell) {
    // An out-of-range cell clears the selection instead of being kept.
    Object3D_Creation_Selected_Item = (cell >= 0 && cell < kCells) ? cell : -1;
    Panel_Create_Display();
}

void TObjectPalette::Panel_Create_Display() {
    picture_ = QImage(3 * kCellSize, 3 * kCellSize, QImage::Format_RGB32);
    picture_.fill(Qt::black);
    QPainter painter(&picture_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < kCells; ++i) {
        const int left = kCellSize * (i % 3), top = kCellSize * (i / 3);
        const bool selected = i == Object3D_Creation_Selected_Item;
        // Icons lie side by side, with the highlighted row one icon height down: selected cell 4
        // reads from (600, 150), unselected from (600, 0).
        const QRect source(kIconSize * i, selected ? kIconSize : 0, kIconSize, kIconSize);
        // Without the icon strip the cells stay black but still get their frames.
        if (!Image_Object3D_All_Icons.isNull())
            painter.drawImage(QRect(left, top, kCellSize, kCellSize), Image_Object3D_All_Icons,
                              source);
    }
    // Frames inside the rectangle from (left + 1, top + 1) to (left + 100,
    // top + 100), end excluded; the selected one last, over its neighbours.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kCells; ++i) {
            const bool selected = i == Object3D_Creation_Selected_Item;
            // Pass 0 lets only unselected cells through, pass 1 only the selected one.
            if (selected != (pass == 1)) continue;
            const int l = kCellSize * (i % 3) + 1, t = kCellSize * (i / 3) + 1;
            // Cell 4 has l = 101 and r = 200, so its frame covers columns 101 to 199; when
            // selected, its right bar starts at 198.
            const int r = l + kCellSize - 1, b = t + kCellSize - 1; // excluded
            const int w = selected ? 2 : 1;
            const QColor c = QColor::fromRgb(selected ? kSelectedFrame : kFrame);
            painter.fillRect(l, t, r - l, w, c);
            painter.fillRect(l, b - w, r - l, w, c);
            painter.fillRect(l, t, w, b - t, c);
            painter.fillRect(r - w, t, w, b - t, c);
        }
    painter.end();
    update();
}

void TObjectPalette::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void TObjectPalette::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const int cell = CellAt(p.x(), p.y());
    if (cell < 0) return;
    // Assigned directly, since a press toggles. The picture is rebuilt before the signal, so a
    // slot that reads Picture() or Selected() sees the new state.
    Object3D_Creation_Selected_Item = cell == Object3D_Creation_Selected_Item ? -1 : cell;
    Panel_Create_Display();
    emit selectionChanged(Object3D_Creation_Selected_Item);
}

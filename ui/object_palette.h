// TObjectPalette: the creation palette, 3 x 3 cells of 100 x 100 pixels
// showing the nine object kinds (plane, box, pyramid, circle, cylinder,
// cone, sphere, torus, light plane). The selected cell shows the
// highlighted icon in a 2-pixel green frame; the others a 1-pixel silver
// frame. A press on the selected cell clears the selection; a press on
// another cell selects it; a press outside the grid changes nothing.
//
// The palette is a picture, not chrome: its cells run left to right in
// either reading direction. User-interface thread only.
#ifndef TORVANE_UI_OBJECT_PALETTE_H
#define TORVANE_UI_OBJECT_PALETTE_H

#include <QImage>
#include <QWidget>

class TObjectPalette final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCells = 9;
    static constexpr int kCellSize = 100;
    static constexpr int kIconSize = 150; // in the icon strip

    explicit TObjectPalette(QWidget* parent = nullptr);

    // The selected cell 0 ... 8, or -1.
    int Selected() const { return Object3D_Creation_Selected_Item; }
    // Selects a cell (-1 clears) and repaints; no signal.
    void SetSelected(int cell);
    // The cell under a palette position, -1 outside the grid.
    static int CellAt(int x, int y);

    // Rebuilds the palette picture from the icon strip and the selection.
    void Panel_Create_Display();
    const QImage& Picture() const { return picture_; }
    // The icon strip: nine 150 x 150 icons in row 0, highlighted in row 150.
    const QImage& Icons() const { return Image_Object3D_All_Icons; }

signals:
    // After a press changed the selection (the new cell, or -1).
    void selectionChanged(int cell);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage Image_Object3D_All_Icons;
    QImage picture_;
    int Object3D_Creation_Selected_Item = -1;
};

#endif

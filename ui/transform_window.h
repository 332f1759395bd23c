// TForm_TransformTool: the transform window. It shows the selected object's
// absolute position, rotation (degrees) and scale, and three offset groups
// that move, turn and multiply it: a value typed into an offset spinner is
// applied and folded into the absolute one at once (the offset returns to 0,
// the scale factor to 1); while an offset spinner's arrow is dragged the
// object follows live from the value it had when the drag began, and the
// offset is folded in when the button is released.
//
// Values the object receives stay within the absolute spinners' ranges, so
// the window always shows what the object holds. With nothing selected the
// spinners show 0 (scale 1) and editing them changes nothing.
//
// User-interface thread only.
#ifndef TORVANE_UI_TRANSFORM_WINDOW_H
#define TORVANE_UI_TRANSFORM_WINDOW_H

#include <array>
#include <functional>

#include <QWidget>

class QGroupBox;
class TObject3D;
class TScene3D;
class TUISpinnerVCL;

class TForm_TransformTool final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 389;
    static constexpr int kClientHeight = 428;

    // Builds the six groups and eighteen spinners (a tool window of parent);
    // hidden until shown.
    explicit TForm_TransformTool(QWidget* parent = nullptr);
    // The spinners stop calling back before the window's fields go.
    ~TForm_TransformTool() override;

    // Updating 0, Scene null; the spinners read left to right whatever the
    // window's direction.
    void FormCreate();
    // Loads the selected object's transform into the spinners (0 / 0 / 1
    // without a selection); nothing without a scene.
    void Spinners_Update();
    // The change handler of all eighteen spinners (the sender is not read).
    void onChange_spin_PosRotScl_AbsOff_XYZ(TUISpinnerVCL* sender);

    QGroupBox* GroupBox_PosAbs;
    QGroupBox* GroupBox_PosOff;
    QGroupBox* GroupBox_RotAbs;
    QGroupBox* GroupBox_RotOff;
    QGroupBox* GroupBox_SclAbs;
    QGroupBox* GroupBox_SclOff;
    std::array<TUISpinnerVCL*, 3> Spin_PosAbs{};
    std::array<TUISpinnerVCL*, 3> Spin_PosOff{};
    std::array<TUISpinnerVCL*, 3> Spin_RotAbs{};
    std::array<TUISpinnerVCL*, 3> Spin_RotOff{};
    std::array<TUISpinnerVCL*, 3> Spin_SclAbs{};
    std::array<TUISpinnerVCL*, 3> Spin_SclOff{};
    // The eighteen above: position x, y, z; position offset x, y, z;
    // rotation; rotation offset; scale; scale factor.
    std::array<TUISpinnerVCL*, 18> AllSpinners{};
    int Updating = 0;
    TScene3D* Scene = nullptr;
    std::function<void()> OnRedraw;

private:
    TObject3D* SelectedObject() const;
};

#endif

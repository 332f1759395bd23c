// TForm_TransformTool: absolute and offset spinners for position, rotation
// and scale, folded into the selected object.
#include "ui/transform_window.h"

#include <algorithm>

#include <QFont>
#include <QGroupBox>

#include "scene/object3d.h"
#include "scene/scene3d.h"
#include "texts/ui_texts.h"
#include "ui/ui_spinner.h"
#include "ui/ui_strings.h"

namespace {

namespace tx = torvane::texts::ui;

// One group of the window: its box, where its spinners go and their range.
struct TGroupLayout {
    const char* Caption;
    int Left, Top;
    // Window coordinates, not box coordinates, because the spinners are children of the window.
    // With Left 198 and SpinLeft 210 the spinners start 12 pixels inside their box.
    int SpinLeft;
    int SpinTop; // of the x spinner; y and z follow 32 pixels apart
    // The spinner factory takes these in another order: Min, Initial, Max, Step.
    double Min, Max, Initial, Step;
};

// Two columns at x 8 and 198 and rows 141 pixels apart leave gaps of 15 and 11 pixels between
// boxes of this size.
constexpr int kGroupWidth = 175;
constexpr int kGroupHeight = 130;
constexpr int kSpinnerWidth = 120;
constexpr int kSpinnerPitch = 32;

// The absolute value an axis gets: the absolute spinner's value plus the
// offset (position, rotation) or times the factor (scale), in single
// precision like the object's fields, and within the absolute spinner's
// range. Unless the offset spinner is being dragged, the offset is folded
// into the absolute spinner and returns to its identity.
float FoldAxis(TUISpinnerVCL* absolute, TUISpinnerVCL* offset, bool multiply) {
    // Worked out in double and narrowed only after the clamp: 5 with offset 2 gives 7, scale 1.5
    // with factor 2 gives 3.
    const double combined =
        multiply ? absolute->fValue * offset->fValue : absolute->fValue + offset->fValue;
    // The limits come from the spinner itself, so the object never gets a finite value the spinner
    // could not show: 1000000 times 1000000 ends at 1000000. std::clamp requires lo <= hi, which
    // the std::max below guarantees.
    const double lo = absolute->__ToReal(absolute->iMin);
    const double hi = absolute->__ToReal(absolute->iMax);
    const float value = static_cast<float>(std::clamp(combined, lo, std::max(lo, hi)));
    // During a drag the absolute spinner must keep its starting value, since each callback adds
    // the whole offset again. From 5, offsets 0.1 and then 0.2 give 5.1 and 5.2; folding at each
    // step would add them up to 5.3.
    if (!offset->Dragging) {
        absolute->SetValue(value);
        offset->SetValue(multiply ? 1.0 : 0.0);
    }
    return value;
}

// Folds all three axes whichever one changed. An axis whose offset is at its identity just yields
// its absolute value again.
_ZK_VEC3D_F32 FoldGroup(const std::array<TUISpinnerVCL*, 3>& absolute,
                        const std::array<TUISpinnerVCL*, 3>& offset, bool multiply) {
    const float x = FoldAxis(absolute[0], offset[0], multiply);
    const float y = FoldAxis(absolute[1], offset[1], multiply);
    const float z = FoldAxis(absolute[2], offset[2], multiply);
    return {x, y, z};
}

// Callers set Updating to 1 first, so that loading spinners is not taken for user edits.
void SetGroup(const std::array<TUISpinnerVCL*, 3>& spinners, const _ZK_VEC3D_F32& v) {
    spinners[0]->SetValue(v.x);
    spinners[1]->SetValue(v.y);
    spinners[2]->SetValue(v.z);
}

void SetGroup(const std::array<TUISpinnerVCL*, 3>& spinners, double v) {
    for (TUISpinnerVCL* s : spinners) s->SetValue(v);
}

} // namespace

TForm_TransformTool::TForm_TransformTool(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("Form_TransformTool"));
    setWindowTitle(T(tx::kTransformCaption));
    setLayoutDirection(Qt::RightToLeft);
    // The size is fixed because the children have hand-set pixel positions and no layout would
    // move them.
    setFixedSize(kClientWidth, kClientHeight);
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);

    // The row order must match boxes and groups below, and it also fixes the index order of
    // AllSpinners. Scale rows start at 1, the others at 0.
    const TGroupLayout layouts[6] = {
        {tx::kGroupPosAbs, 198, 8, 210, 35, -10000000.0, 10000000.0, 0.0, 0.1},
        {tx::kGroupPosOff, 8, 8, 20, 35, -10000000.0, 10000000.0, 0.0, 0.1},
        {tx::kGroupRotAbs, 198, 149, 210, 176, -36000000.0, 36000000.0, 0.0, 0.1},
        {tx::kGroupRotOff, 8, 149, 20, 176, -36000000.0, 36000000.0, 0.0, 0.1},
        {tx::kGroupSclAbs, 198, 290, 210, 317, -1000000.0, 1000000.0, 1.0, 0.01},
        {tx::kGroupSclOff, 8, 290, 20, 317, -1000000.0, 1000000.0, 1.0, 0.01},
    };
    QGroupBox** boxes[6] = {&GroupBox_PosAbs, &GroupBox_PosOff, &GroupBox_RotAbs,
                            &GroupBox_RotOff, &GroupBox_SclAbs, &GroupBox_SclOff};
    std::array<TUISpinnerVCL*, 3>* groups[6] = {&Spin_PosAbs, &Spin_PosOff, &Spin_RotAbs,
                                                &Spin_RotOff, &Spin_SclAbs, &Spin_SclOff};
    const char* axes[3] = {tx::kAxisX, tx::kAxisY, tx::kAxisZ};
    // Only the boxes get this larger font. The spinners inherit the window's 11 pixel font, being
    // its children and not the boxes'.
    QFont boxFont = this->font();
    boxFont.setPixelSize(16);
    boxFont.setBold(true);
    // The boxes first, so the spinners (children of the window itself) lie
    // above them.
    for (int g = 0; g < 6; ++g) {
        auto* box = new QGroupBox(T(layouts[g].Caption), this);
        box->setGeometry(layouts[g].Left, layouts[g].Top, kGroupWidth, kGroupHeight);
        box->setLayoutDirection(Qt::RightToLeft);
        box->setFont(boxFont);
        *boxes[g] = box;
    }
    // For g = 3 and a = 2 this makes the z rotation offset spinner at (20, 176 + 64 = 240) and
    // stores it as AllSpinners[11].
    for (int g = 0; g < 6; ++g) {
        const TGroupLayout& l = layouts[g];
        for (int a = 0; a < 3; ++a) {
            (*groups[g])[a] = __Ui_CreateSpinnerByName(
                T(axes[a]), l.SpinLeft, l.SpinTop + a * kSpinnerPitch, kSpinnerWidth, l.Min,
                l.Initial, l.Max, l.Step, false, this,
                [this](TUISpinnerVCL* s) { onChange_spin_PosRotScl_AbsOff_XYZ(s); });
            AllSpinners[g * 3 + a] = (*groups[g])[a];
        }
    }
    // Has to come last, as it uses every entry of AllSpinners without a null check.
    FormCreate();
}

TForm_TransformTool::~TForm_TransformTool() {
    // The child spinners are deleted by QWidget's destructor, which runs after this class's own
    // members are gone, while their callbacks hold this window's pointer.
    for (TUISpinnerVCL* s : AllSpinners)
        if (s != nullptr) s->OnChange = nullptr;
}

void TForm_TransformTool::FormCreate() {
    Updating = 0;
    // Scene is cleared here, so it has to be assigned after construction.
    Scene = nullptr;
    for (TUISpinnerVCL* s : AllSpinners) s->setLayoutDirection(Qt::LeftToRight);
}

// Looks the object up afresh on each call, so no pointer is kept while the object list changes. A
// negative index means no selection and must be caught before the cast to unsigned.
TObject3D* TForm_TransformTool::SelectedObject() const {
    if (Scene == nullptr) return nullptr;
    const int selected = Scene->_GetSelectedIndex();
    return selected < 0 ? nullptr : Scene->GetObject3Ds(static_cast<unsigned int>(selected));
}

void TForm_TransformTool::Spinners_Update() {
    if (Scene == nullptr) return;
    // Without this lock a SetValue that reports a change would run the handler on half-loaded
    // spinners and write the previous object's values into the new one.
    Updating = 1;
    if (const TObject3D* object = SelectedObject()) {
        // One buffer serves all three getters, as each group is in its spinners before the next
        // call.
        _ZK_VEC3D_F32 v;
        SetGroup(Spin_PosAbs, *object->GetPos(&v));
        SetGroup(Spin_PosOff, 0.0);
        SetGroup(Spin_RotAbs, *object->GetRot(&v));
        SetGroup(Spin_RotOff, 0.0);
        SetGroup(Spin_SclAbs, *object->GetScl(&v));
        SetGroup(Spin_SclOff, 1.0);
    } else {
        // Indices 0 to 11 are position and rotation with their offsets, 12 to 17 scale and its
        // factor.
        for (int i = 0; i < 12; ++i) AllSpinners[i]->SetValue(0.0);
        for (int i = 12; i < 18; ++i) AllSpinners[i]->SetValue(1.0);
    }
    Updating = 0;
}

void TForm_TransformTool::onChange_spin_PosRotScl_AbsOff_XYZ(TUISpinnerVCL*) {
    // Folding sets spinners itself, and this stops those changes from starting a second fold.
    if (Updating == 1) return;
    Updating = 1;
    if (TObject3D* object = SelectedObject()) {
        const _ZK_VEC3D_F32 pos = FoldGroup(Spin_PosAbs, Spin_PosOff, false);
        object->SetPos(&pos);
        const _ZK_VEC3D_F32 rot = FoldGroup(Spin_RotAbs, Spin_RotOff, false);
        object->SetRot(&rot);
        const _ZK_VEC3D_F32 scl = FoldGroup(Spin_SclAbs, Spin_SclOff, true);
        object->SetScl(&scl);
        // Runs after all three setters, so the callback sees the complete transform. Without a
        // selection it is not called.
        if (OnRedraw) OnRedraw();
    }
    Updating = 0;
}

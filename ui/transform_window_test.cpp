// The transform window on a real scene: loading the selection, folding
// typed offsets into the absolute values, following a dragged offset live,
// keeping values that are not finite numbers, and doing nothing without a
// selection.
#include "ui/transform_window.h"

#include <cmath>
#include <memory>

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "platform/qt/qt_testutil.h"
#include "scene/geom_pyramid.h"
#include "scene/scene3d.h"
#include "ui/tool_windows_testutil.h"
#include "ui/ui_spinner.h"

namespace torvane::ui::test {
namespace {

class TransformWindow : public ::testing::Test {
protected:
    void SetUp() override {
        torvane::platform_qt::test::TestApp();
        box_ = new TGeomBox(10, 10, 10, 10, 10);
        const _ZK_VEC3D_F32 pos = {5, -2, 1}, rot = {0, 30, 0}, scl = {1, 1, 1.5f};
        box_->SetPos(&pos);
        box_->SetRot(&rot);
        box_->SetScl(&scl);
        scene_.PushBackObject3D(box_);
        scene_._SetSelectedIndex(0);
        window = std::make_unique<TForm_TransformTool>();
        window->Scene = &scene_;
        window->OnRedraw = [this] { ++redraws_; };
        window->show();
        window->Spinners_Update();
    }
    _ZK_VEC3D_F32 Pos() const {
        _ZK_VEC3D_F32 v;
        return *box_->GetPos(&v);
    }
    _ZK_VEC3D_F32 Rot() const {
        _ZK_VEC3D_F32 v;
        return *box_->GetRot(&v);
    }
    _ZK_VEC3D_F32 Scl() const {
        _ZK_VEC3D_F32 v;
        return *box_->GetScl(&v);
    }

    TScene3D scene_;
    TGeomBox* box_ = nullptr;
    std::unique_ptr<TForm_TransformTool> window;
    int redraws_ = 0;
};

TEST_F(TransformWindow, LayoutAndTheSelectionsTransform) {
    EXPECT_EQ(window->size(), QSize(389, 428));
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
    const std::array<TUISpinnerVCL*, 18>& all = window->AllSpinners;
    const double want[18] = {5, -2, 1, 0, 0, 0, 0, 30, 0, 0, 0, 0, 1, 1, 1.5, 1, 1, 1};
    for (int i = 0; i < 18; ++i) {
        EXPECT_DOUBLE_EQ(all[i]->fValue, want[i]) << "spinner " << i;
        EXPECT_EQ(all[i]->layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(all[i]->width(), 120);
    }
    // Right column absolute, left column offsets; x, y, z 32 pixels apart.
    EXPECT_EQ(window->Spin_PosAbs[0]->geometry(), QRect(210, 35, 120, 30));
    EXPECT_EQ(window->Spin_RotOff[2]->geometry(), QRect(20, 240, 120, 30));
    EXPECT_EQ(window->Spin_SclAbs[1]->geometry(), QRect(210, 349, 120, 30));
    // The ranges of the three kinds.
    EXPECT_DOUBLE_EQ(window->Spin_PosOff[0]->__ToReal(window->Spin_PosOff[0]->iMax), 1e7);
    EXPECT_DOUBLE_EQ(window->Spin_RotAbs[0]->__ToReal(window->Spin_RotAbs[0]->iMin), -3.6e7);
    EXPECT_DOUBLE_EQ(window->Spin_SclOff[0]->__ToReal(window->Spin_SclOff[0]->iMax), 1e6);
    EXPECT_EQ(redraws_, 0) << "loading writes nothing";
}

// A value typed into an absolute spinner, an offset or a scale factor: the
// object's value, what the absolute spinner shows after, and the offset
// back at its identity.
TEST_F(TransformWindow, TypedOffsetsFoldIntoTheAbsoluteValue) {
    struct TCase {
        const char* what;
        int spinner; // index in AllSpinners
        const char* typed;
        int absolute; // the absolute spinner of the same axis
        double want;  // the object's value afterwards
        double offsetAfter;
        const char* absoluteFirst = nullptr; // typed into the absolute spinner first
    } cases[] = {
        {"x offset 2 on 5", 3, "2", 0, 7, 0},
        {"y offset -0.5 on -2", 4, "-0.5", 1, -2.5, 0},
        {"rotation y offset -45 on 30", 10, "-45", 7, -15, 0},
        {"absolute z typed", 2, "12.25", 2, 12.25, 0},
        {"scale z factor 2 on 1.5", 17, "2", 14, 3, 1},
        {"scale x factor -1 on 1 (mirror)", 15, "-1", 12, -1, 1},
        {"a product beyond the scale range stays at its edge", 16, "1000000", 13, 1000000, 1,
         "1000000"},
    };
    const auto objectValue = [this](int absolute) {
        const _ZK_VEC3D_F32 v = absolute < 3 ? Pos() : absolute < 9 ? Rot() : Scl();
        const float c[3] = {v.x, v.y, v.z};
        return double(c[absolute % 3]);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.absoluteFirst != nullptr)
            TypeInto(window->AllSpinners[c.absolute], QString::fromUtf8(c.absoluteFirst));
        const int before = redraws_;
        TypeInto(window->AllSpinners[c.spinner], QString::fromUtf8(c.typed));
        EXPECT_NEAR(objectValue(c.absolute), c.want, 1e-5);
        EXPECT_NEAR(window->AllSpinners[c.absolute]->fValue, c.want, 1e-5);
        if (c.spinner != c.absolute) {
            EXPECT_EQ(window->AllSpinners[c.spinner]->fValue, c.offsetAfter);
        }
        EXPECT_GT(redraws_, before);
    }
}

// Typed text that is not a finite number keeps the value shown and the
// object's transform.
TEST_F(TransformWindow, TextThatIsNotAFiniteNumberKeepsTheValue) {
    for (const char* text : {"nan", "inf", "-inf", "1e999", "abc", "", "--3"}) {
        SCOPED_TRACE(text);
        TypeInto(window->Spin_PosAbs[0], QString::fromUtf8(text));
        TypeInto(window->Spin_SclOff[2], QString::fromUtf8(text));
        EXPECT_EQ(window->Spin_PosAbs[0]->fValue, 5.0);
        EXPECT_EQ(Pos().x, 5.0f);
        EXPECT_EQ(Scl().z, 1.5f);
        EXPECT_EQ(window->Spin_SclOff[2]->fValue, 1.0);
    }
}

// Holding an offset spinner's arrow moves the object live from the value it
// had when the drag began; the absolute spinner keeps that base until the
// button is released, when the offset is folded in.
TEST_F(TransformWindow, DraggedOffsetMovesTheObjectLiveAndFoldsOnRelease) {
    TUISpinnerVCL* offset = window->Spin_PosOff[0];
    QWidget* up = reinterpret_cast<QWidget*>(offset->UpButton);
    const QPoint origin(400, 400);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(origin), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(up, &press);
    EXPECT_TRUE(offset->Dragging);
    EXPECT_NEAR(Pos().x, 5.1, 1e-6) << "the press steps once";
    EXPECT_EQ(window->Spin_PosAbs[0]->fValue, 5.0);
    // Ten pixels up: two steps from the value before the press.
    QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), QPointF(origin - QPoint(0, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(up, &move);
    EXPECT_NEAR(Pos().x, 5.2, 1e-6);
    EXPECT_EQ(window->Spin_PosAbs[0]->fValue, 5.0);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(origin), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(up, &release);
    EXPECT_FALSE(offset->Dragging);
    EXPECT_NEAR(Pos().x, 5.2, 1e-6);
    EXPECT_NEAR(window->Spin_PosAbs[0]->fValue, 5.2, 1e-6);
    EXPECT_EQ(offset->fValue, 0.0);
}

TEST_F(TransformWindow, WithoutASelectionShowsZeroZeroOneAndChangesNothing) {
    scene_._SetSelectedIndex(-1);
    window->Spinners_Update();
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(window->AllSpinners[i]->fValue, i < 12 ? 0.0 : 1.0) << "spinner " << i;
    TypeInto(window->Spin_PosAbs[0], "9");
    TypeInto(window->Spin_RotOff[1], "45");
    TypeInto(window->Spin_SclOff[2], "3");
    EXPECT_EQ(Pos().x, 5.0f);
    EXPECT_EQ(Rot().y, 30.0f);
    EXPECT_EQ(Scl().z, 1.5f);
    EXPECT_EQ(redraws_, 0);
    // Without a scene nothing is loaded either.
    window->Scene = nullptr;
    window->Spin_PosAbs[0]->SetValue(4);
    window->Spinners_Update();
    EXPECT_EQ(window->Spin_PosAbs[0]->fValue, 4.0);
}

} // namespace
} // namespace torvane::ui::test

// Creating objects in the viewport with the palette's tools, in real
// widgets: the box of a press / move / release / move / click, Delete, the
// right-button cancel, Alt navigating while a tool is chosen.
#include <QComboBox>
#include <QMouseEvent>

#include "interaction/create_tools.h"
#include "scene/geom_pyramid.h"
#include "ui/creation_controller.h"
#include "ui/main_window_testutil.h"
#include "ui/object_palette.h"
#include "viewport/viewport3d.h"

namespace torvane::ui::test {
namespace {

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

class CreationTest : public MainWindowTest {
protected:
    QWidget* Panel() { return &form_->ViewportPanel(); }
    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton,
               Qt::KeyboardModifiers m = Qt::NoModifier) {
        SendMouse(Panel(), QEvent::MouseButtonPress, p, b, b, m);
    }
    void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton,
                 Qt::KeyboardModifiers m = Qt::NoModifier) {
        SendMouse(Panel(), QEvent::MouseButtonRelease, p, b, Qt::NoButton, m);
    }
    void Move(QPoint p, Qt::MouseButtons held = Qt::NoButton,
              Qt::KeyboardModifiers m = Qt::NoModifier) {
        SendMouse(Panel(), QEvent::MouseMove, p, Qt::NoButton, held, m);
    }
    void ChooseCell(int cell) {
        QTest::mouseClick(&form_->Palette(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(100 * (cell % 3) + 50, 100 * (cell / 3) + 50));
        ASSERT_EQ(form_->Creation().Selected(), cell);
        ASSERT_TRUE(form_->Creation().HasTool());
    }
};

// Press, move, release, move, click draws the base from the press to the
// click; a move up then raises it and a second click finishes it. The box
// has the size a box tool gives for the same events in the same view.
TEST_F(CreationTest, BoxFromPressMoveReleaseMoveClick) {
    ChooseCell(1);
    const QPoint a(300, 330), b(420, 380), c(430, 390), d(430, 300);
    Press(a);
    Move(b, Qt::LeftButton);
    Release(b);
    Move(c);
    Press(c);
    Release(c);
    ASSERT_EQ(Scene().GetNumObject3Ds(), 1u);
    EXPECT_FALSE(form_->Creation().FinishedCreation()); // the height comes next
    Move(d);
    Press(d);
    Release(d);
    ASSERT_EQ(Scene().GetNumObject3Ds(), 1u);
    const auto* box = dynamic_cast<const TGeomBox*>(Scene().GetObject3Ds(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetName(), u"مکعب");
    EXPECT_TRUE(form_->Creation().FinishedCreation());
    EXPECT_EQ(form_->ObjectList()->count(), 1);
    EXPECT_EQ(Scene()._GetSelectedIndex(), 0);

    // The same events straight into a box tool over the same view.
    TScene3D reference;
    TTool_CreateBox tool(&reference);
    const TViewport3D& v = Viewport();
    _ZK_MAT4X4_F64 cpv;
    v.GetTM_CPV_f64(&cpv);
    auto in = [&](QPoint p) {
        return _MOUSE_DMU_INPUT{p.x(), p.y(), v.View_GetClientWidth(), v.View_GetClientHeight()};
    };
    const _MOUSE_DMU_INPUT ia = in(a), ib = in(b), ic = in(c), id = in(d);
    tool.MouseDown(&ia, &cpv);
    tool.MouseMove(&ib, &cpv);
    tool.MouseUp(&ib, &cpv);
    tool.MouseMove(&ic, &cpv);
    tool.MouseDown(&ic, &cpv);
    tool.MouseUp(&ic, &cpv);
    tool.MouseMove(&id, &cpv);
    tool.MouseDown(&id, &cpv);
    tool.MouseUp(&id, &cpv);
    ASSERT_EQ(reference.GetNumObject3Ds(), 1u);
    const auto* expected = dynamic_cast<const TGeomBox*>(reference.GetObject3Ds(0));
    ASSERT_NE(expected, nullptr);
    EXPECT_GT(box->__GetWidth1(), 1.0f);
    EXPECT_GT(box->__GetLength1(), 1.0f);
    EXPECT_GT(box->GetHeight(), 1.0f);
    EXPECT_EQ(box->__GetWidth1(), expected->__GetWidth1());
    EXPECT_EQ(box->__GetLength1(), expected->__GetLength1());
    EXPECT_EQ(box->GetHeight(), expected->GetHeight());

    // Delete removes it.
    QTest::keyClick(form_.get(), Qt::Key_Delete);
    EXPECT_EQ(Scene().GetNumObject3Ds(), 0u);
    EXPECT_EQ(form_->ObjectList()->count(), 0);
}

// The right button during an unfinished creation removes the object under
// construction and keeps the tool, without starting a new object; once the
// tool has nothing under construction it clears the palette.
TEST_F(CreationTest, RightButtonCancels) {
    ChooseCell(1);
    Press(QPoint(300, 330));
    Move(QPoint(400, 380), Qt::LeftButton);
    Release(QPoint(400, 380));
    ASSERT_EQ(Scene().GetNumObject3Ds(), 1u);
    Press(QPoint(410, 300), Qt::RightButton);
    Release(QPoint(410, 300), Qt::RightButton);
    EXPECT_EQ(Scene().GetNumObject3Ds(), 0u);
    EXPECT_EQ(form_->Creation().Selected(), 1);
    EXPECT_TRUE(form_->Creation().HasTool());
    EXPECT_TRUE(form_->Creation().FinishedCreation());
    EXPECT_FALSE(form_->ViewportPanel().ToolPressPending());
    // A second right press: nothing under construction, the palette clears.
    Press(QPoint(410, 300), Qt::RightButton);
    Release(QPoint(410, 300), Qt::RightButton);
    EXPECT_EQ(form_->Creation().Selected(), -1);
    EXPECT_EQ(form_->Palette().Selected(), -1);
    EXPECT_FALSE(form_->Creation().HasTool());
    EXPECT_EQ(Scene().GetNumObject3Ds(), 0u);
}

// With a tool chosen, Alt + drag orbits and creates nothing; a cell pressed
// twice clears the tool.
TEST_F(CreationTest, AltNavigatesWhileAToolIsChosen) {
    ChooseCell(6);
    TViewport3D expected = Viewport();
    expected.Camera_Orbit(30, 0);
    Press(QPoint(300, 300), Qt::LeftButton, Qt::AltModifier);
    Move(QPoint(330, 300), Qt::LeftButton, Qt::AltModifier);
    Release(QPoint(330, 300), Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(Scene().GetNumObject3Ds(), 0u);
    EXPECT_NEAR(Viewport().Camera_GetTransData().AngleZ2, expected.Camera_GetTransData().AngleZ2,
                1e-12);
    QTest::mouseClick(&form_->Palette(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 250));
    EXPECT_EQ(form_->Creation().Selected(), -1);
    EXPECT_FALSE(form_->Creation().HasTool());
}

} // namespace
} // namespace torvane::ui::test

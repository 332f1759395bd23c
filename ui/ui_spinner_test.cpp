// The spinner: its value model as a table of cases, clicks with modifiers,
// vertical drags, right clicks, typing in the user's locale, and the arrow
// column's place in both reading directions.
#include "ui/ui_spinner.h"

#include <cmath>
#include <limits>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/qt/qt_testutil.h"

namespace torvane::ui::test {
namespace {

using torvane::platform_qt::test::TestApp;

struct TSpinnerSetup {
    double Min, Value, Max, Step;
    bool Loop;
};

TUISpinnerVCL* MakeSpinner(QWidget* parent, const TSpinnerSetup& s,
                           TUISpinnerVCL::TOnChange onChange = nullptr) {
    return ui_Create_Spinner(10, 10, 150, s.Min, s.Value, s.Max, s.Step, s.Loop, parent,
                             std::move(onChange));
}

void Press(QWidget* w, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint global,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(global), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}
void Move(QWidget* w, Qt::MouseButtons buttons, QPoint global,
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseMove, QPointF(4, 4), QPointF(global), Qt::NoButton, buttons, mods);
    QApplication::sendEvent(w, &e);
}
void Release(QWidget* w, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint global) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(global), button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void Click(QWidget* w, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPoint g(500, 500);
    Press(w, button, button, g, mods);
    Release(w, button, Qt::NoButton, g);
}

class Spinner : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        window_ = std::make_unique<QWidget>();
        window_->resize(300, 100);
    }
    std::unique_ptr<QWidget> window_;
};

// Construction order and defaults: no change callback fires while a spinner
// is created; the defaults are those of a new spinner.
TEST_F(Spinner, CreationCallsNoCallbackAndKeepsTheDefaults) {
    TUISpinnerVCL plain(window_.get());
    EXPECT_EQ(plain.FracMulti, 1e-5);
    EXPECT_EQ(plain.iMin, -100000000);
    EXPECT_EQ(plain.iMax, 100000000);
    EXPECT_EQ(plain.iStep, 1000);
    EXPECT_EQ(plain.fValue, 0.0);
    EXPECT_FALSE(plain.Loop);
    EXPECT_EQ(plain.height(), 30);
    int calls = 0;
    TUISpinnerVCL* s =
        MakeSpinner(window_.get(), {0, 5, 10, 1, false}, [&](TUISpinnerVCL*) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(s->fValue, 5.0);
    EXPECT_EQ(s->Edit->text(), QStringLiteral("5"));
    Click(s->UpButton, Qt::LeftButton);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(s->fValue, 6.0);
}

// Clicks on the arrows, as a table: limits, wrap-around, modifiers.
struct TClickCase {
    const char* Name;
    TSpinnerSetup Setup;
    bool Up;
    Qt::KeyboardModifiers Mods;
    int Clicks;
    double Expected;
};

TEST_F(Spinner, ArrowClicks) {
    const std::vector<TClickCase> cases = {
        {"loop 0..360 at 359 up 1 wraps to 0", {0, 359, 360, 1, true}, true, Qt::NoModifier, 1, 0},
        {"loop 0..360 at 0 down 1 wraps to 359",
         {0, 0, 360, 1, true},
         false,
         Qt::NoModifier,
         1,
         359},
        {"loop 0..360 at 350 up 25 wraps to 15",
         {0, 350, 360, 25, true},
         true,
         Qt::NoModifier,
         1,
         15},
        {"clamped at the maximum", {0, 9.5, 10, 1, false}, true, Qt::NoModifier, 1, 10},
        {"clamped at the minimum", {-2, -1.5, 10, 1, false}, false, Qt::NoModifier, 3, -2},
        {"Alt steps a tenth", {-100, 1, 100, 1, false}, true, Qt::AltModifier, 1, 1.1},
        {"Ctrl steps tenfold", {-100, 1, 100, 1, false}, false, Qt::ControlModifier, 1, -9},
        {"steps add exactly", {0, 0, 10, 0.1, false}, true, Qt::NoModifier, 3, 0.3},
        {"equal limits with loop stay at the limit",
         {4, 4, 4, 1, true},
         true,
         Qt::NoModifier,
         2,
         4},
    };
    for (const TClickCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUISpinnerVCL* s = MakeSpinner(window_.get(), c.Setup);
        for (int i = 0; i < c.Clicks; ++i)
            Click(c.Up ? static_cast<QWidget*>(s->UpButton) : s->DownButton, Qt::LeftButton,
                  c.Mods);
        EXPECT_DOUBLE_EQ(s->fValue, c.Expected);
        EXPECT_EQ(s->Edit->text(), QLocale().toString(c.Expected, 'g', 15));
        EXPECT_FALSE(s->Dragging);
    }
}

// A right click sets 0, or the nearest limit when 0 is out of range.
TEST_F(Spinner, RightClickSetsZeroWithinTheLimits) {
    struct {
        TSpinnerSetup Setup;
        double Expected;
    } cases[] = {
        {{-10, 7, 10, 1, false}, 0}, {{2, 7, 10, 1, false}, 2}, {{-10, -7, -3, 1, false}, -3}};
    for (const auto& c : cases) {
        TUISpinnerVCL* s = MakeSpinner(window_.get(), c.Setup);
        Click(s->DownButton, Qt::RightButton);
        EXPECT_EQ(s->fValue, c.Expected);
        EXPECT_EQ(s->fValueRestore, c.Expected);
    }
}

// Dragging with the left button: five pixels per step from the value before
// the press, up raises it; the cursor goes back to where it was pressed once
// it is three pixels away. A right click during the drag restores the value
// from before the drag.
TEST_F(Spinner, VerticalDragScrubsFivePixelsPerStep) {
    TUISpinnerVCL* s = MakeSpinner(window_.get(), {-100, 10, 100, 1, false});
    const QPoint p0(400, 400);
    Press(s->UpButton, Qt::LeftButton, Qt::LeftButton, p0);
    EXPECT_EQ(s->fValue, 11.0); // the press itself steps once
    EXPECT_TRUE(s->Dragging);
    // 10 pixels up as a real cursor would report them after each recentring.
    for (int dy : {-2, -4, -2, -4, -2}) Move(s->UpButton, Qt::LeftButton, p0 + QPoint(0, dy));
    EXPECT_EQ(s->fValue, 12.0); // two steps above the value before the press
    // Down again by 20 pixels: four steps below that.
    for (int i = 0; i < 10; ++i) Move(s->UpButton, Qt::LeftButton, p0 + QPoint(0, i % 2 ? 4 : 2));
    EXPECT_EQ(s->fValue, 8.0);
    // Ctrl makes each step tenfold.
    Move(s->UpButton, Qt::LeftButton, p0 + QPoint(0, -2), Qt::ControlModifier);
    EXPECT_EQ(s->fValue, -10.0); // 10 px down in all: k = 2, base 10 - 10 * 2
    Release(s->UpButton, Qt::LeftButton, Qt::NoButton, p0);
    EXPECT_FALSE(s->Dragging);
    EXPECT_EQ(s->fValueRestore, s->fValue);

    // Right button during a drag: back to the value before the drag.
    const double before = s->fValue;
    Press(s->DownButton, Qt::LeftButton, Qt::LeftButton, p0);
    Move(s->DownButton, Qt::LeftButton, p0 + QPoint(0, -2));
    Move(s->DownButton, Qt::LeftButton, p0 + QPoint(0, -4));
    Move(s->DownButton, Qt::LeftButton, p0 + QPoint(0, -2));
    EXPECT_NE(s->fValue, before);
    Press(s->DownButton, Qt::RightButton, Qt::LeftButton | Qt::RightButton, p0);
    EXPECT_EQ(s->fValue, before);
    // The drag is over: further moves change nothing.
    Move(s->DownButton, Qt::LeftButton, p0 + QPoint(0, -2));
    Move(s->DownButton, Qt::LeftButton, p0 + QPoint(0, -4));
    EXPECT_EQ(s->fValue, before);
    Release(s->DownButton, Qt::RightButton, Qt::LeftButton, p0);
    Release(s->DownButton, Qt::LeftButton, Qt::NoButton, p0);
    EXPECT_FALSE(s->Dragging);
}

// Without wrap-around a drag past a limit is not accumulated, so moving back
// answers at once; with wrap-around it runs on around the range.
TEST_F(Spinner, DragPastALimit) {
    TUISpinnerVCL* s = MakeSpinner(window_.get(), {0, 9, 10, 1, false});
    const QPoint p0(400, 400);
    Press(s->UpButton, Qt::LeftButton, Qt::LeftButton, p0);
    for (int i = 0; i < 20; ++i) Move(s->UpButton, Qt::LeftButton, p0 + QPoint(0, i % 2 ? -4 : -2));
    EXPECT_EQ(s->fValue, 10.0);
    // The clamped moves were not counted: 4 px down already leave the limit.
    for (int dy : {2, 4}) Move(s->UpButton, Qt::LeftButton, p0 + QPoint(0, dy));
    EXPECT_EQ(s->fValue, 9.0);
    Release(s->UpButton, Qt::LeftButton, Qt::NoButton, p0);

    TUISpinnerVCL* w = MakeSpinner(window_.get(), {0, 358, 360, 1, true});
    Press(w->UpButton, Qt::LeftButton, Qt::LeftButton, p0);
    for (int dy : {-2, -4, -2, -4, -2, -4, -2, -4, -2, -4, -2, -4, -2, -4, -2})
        Move(w->UpButton, Qt::LeftButton, p0 + QPoint(0, dy));
    EXPECT_EQ(w->fValue, 4.0); // 30 px up: 358 + 6 wraps to 4
    Release(w->UpButton, Qt::LeftButton, Qt::NoButton, p0);
}

// Typing: Enter or leaving the field reads the text; text that is not a
// finite number keeps the value; the user's locale decides the decimal sign.
TEST_F(Spinner, TypedText) {
    struct {
        const char* Locale;
        const char* Text;
        TSpinnerSetup Setup;
        double Expected;
    } cases[] = {
        {"C", "5000", {-1000, 1, 1000, 1, false}, 1000},
        {"C", "-12.25", {-1000, 1, 1000, 1, false}, -12.25},
        {"C", "abc", {-1000, 3, 1000, 1, false}, 3},
        {"C", "", {-1000, 3, 1000, 1, false}, 3},
        {"C", "inf", {-1000, 3, 1000, 1, false}, 3},
        {"C", "nan", {-1000, 3, 1000, 1, false}, 3},
        {"C", "1e400", {-1000, 3, 1000, 1, false}, 3},
        {"C", "0.000004", {-1000, 3, 1000, 1, false}, 0},    // below half a quantum
        {"de_DE", "1,5", {-1000, 3, 1000, 1, false}, 1.5},   // the user's decimal comma
        {"de_DE", "2.75", {-1000, 3, 1000, 1, false}, 2.75}, // a point still reads
        {"fa_IR", "۱۲٫۵", {-1000, 3, 1000, 1, false}, 12.5}, // Persian digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Locale) + " '" + c.Text + "'");
        QLocale::setDefault(QLocale(QString::fromLatin1(c.Locale)));
        TUISpinnerVCL* s = MakeSpinner(window_.get(), c.Setup);
        s->Edit->setText(QString::fromUtf8(c.Text));
        QTest::keyClick(s->Edit, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(s->fValue, c.Expected);
        EXPECT_EQ(s->fValueRestore, s->fValue);
        EXPECT_EQ(s->Edit->text(),
                  QLocale().toString(c.Expected, 'g', 15).remove(QLocale().groupSeparator()));
    }
    QLocale::setDefault(QLocale::c());
    // Leaving the field reads it too.
    window_->show();
    TUISpinnerVCL* s = MakeSpinner(window_.get(), {-1000, 3, 1000, 1, false});
    QLineEdit other(window_.get());
    s->show();
    other.show();
    s->Edit->setFocus();
    s->Edit->setText(QStringLiteral("42"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(s->Edit, &out);
    EXPECT_EQ(s->fValue, 42.0);
}

// Each change reaches OnChange once, with the value the field then shows:
// typed text (never first unrounded), a value set by code, each step of a
// drag. A click is a press that steps and a release that reports the value
// once more, as the end of a drag does.
TEST_F(Spinner, EachChangeCallsOnChangeOnceWithTheShownValue) {
    std::vector<double> seen;
    TUISpinnerVCL* s = MakeSpinner(window_.get(), {0, 3, 10, 1, false},
                                   [&](TUISpinnerVCL* sender) { seen.push_back(sender->fValue); });
    s->SetFracMulti(1.0);
    seen.clear();
    using V = std::vector<double>;

    s->Edit->setText(QStringLiteral("5.7"));
    QTest::keyClick(s->Edit, Qt::Key_Return);
    EXPECT_EQ(seen, V({6})) << "typed";
    seen.clear();

    Click(s->UpButton, Qt::LeftButton);
    EXPECT_EQ(seen, V({7, 7})) << "clicked";
    seen.clear();

    s->SetValue(2.4);
    EXPECT_EQ(seen, V({2})) << "set by code";
    seen.clear();

    const QPoint p0(400, 400);
    Press(s->UpButton, Qt::LeftButton, Qt::LeftButton, p0);
    for (int dy : {-2, -4, -2, -4, -2}) Move(s->UpButton, Qt::LeftButton, p0 + QPoint(0, dy));
    Release(s->UpButton, Qt::LeftButton, Qt::NoButton, p0);
    EXPECT_EQ(seen, V({3, 2, 2, 3, 3, 4, 4})) << "dragged: the press, each move, the release";
}

// A coarser quantum keeps the real limits, value and step.
TEST_F(Spinner, ChangingTheQuantumKeepsRealValues) {
    TUISpinnerVCL* s = MakeSpinner(window_.get(), {3, 17, 100, 1, false});
    s->SetFracMulti(1.0);
    EXPECT_EQ(s->iMin, 3);
    EXPECT_EQ(s->iMax, 100);
    EXPECT_EQ(s->iValue, 17);
    EXPECT_EQ(s->iStep, 1);
    EXPECT_EQ(s->fValue, 17.0);
    s->SetValue(5.6);
    EXPECT_EQ(s->fValue, 6.0);
    // Limits that cross: the other one follows.
    s->SetMax(1.0);
    EXPECT_EQ(s->iMin, 1);
    EXPECT_EQ(s->fValue, 1.0);
    // Values far beyond what quanta can count are clamped, not overflowed.
    s->SetFracMulti(1e-5);
    s->SetMax(1e300);
    s->SetValue(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isfinite(s->fValue));
    EXPECT_GT(s->fValue, 1e13);
}

// The arrow column sits at the trailing edge in both reading directions.
TEST_F(Spinner, ArrowsFollowTheReadingDirection) {
    window_->show();
    for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        window_->setLayoutDirection(dir);
        TUISpinnerVCL* s = MakeSpinner(window_.get(), {0, 1, 10, 1, false});
        s->show();
        const QRect arrows = s->ArrowsPanel->geometry();
        const QRect edit = s->Edit->geometry();
        EXPECT_EQ(arrows.width(), 16);
        EXPECT_EQ(edit.width(), 150 - 16);
        EXPECT_EQ(s->UpButton->height(), 14);
        EXPECT_EQ(s->DownButton->height(), 16);
        if (dir == Qt::LeftToRight) {
            EXPECT_EQ(arrows.left(), 134);
            EXPECT_EQ(edit.left(), 0);
        } else {
            EXPECT_EQ(arrows.left(), 0);
            EXPECT_EQ(edit.left(), 16);
        }
    }
}

} // namespace
} // namespace torvane::ui::test

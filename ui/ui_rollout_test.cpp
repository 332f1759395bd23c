// Rollouts: opening and closing, stacking in the container, the scroll bar
// appearing only while the rollouts do not fit, scrolling by wheel and by
// code, both reading directions, and a rollout destroyed by its owner.
#include "ui/ui_rollout.h"

#include <memory>

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "platform/qt/qt_testutil.h"

namespace torvane::ui::test {
namespace {

using torvane::platform_qt::test::TestApp;

// Title bar 16 + borders 2 * 2 around the content.
constexpr int kChrome = TUIRolloutVCL::kHeaderHeight + 2 * TUIRolloutVCL::kBorderWidth;

class Rollouts : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        window_ = std::make_unique<QWidget>();
        window_->resize(300, 200);
        floater_ = new TUIRolloutFloaterVCL(window_.get());
        floater_->setGeometry(0, 0, 300, 200);
        window_->show();
    }
    void Wheel(int angle) {
        QWheelEvent e(QPointF(50, 50), QPointF(floater_->mapToGlobal(QPoint(50, 50))), QPoint(),
                      QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(floater_, &e);
    }
    std::unique_ptr<QWidget> window_;
    TUIRolloutFloaterVCL* floater_;
};

TEST_F(Rollouts, OpenAndCloseByTheTitleBar) {
    auto* r = new TUIRolloutVCL(window_.get(), floater_, true, 0, 100, QStringLiteral("کره"));
    EXPECT_EQ(r->Floater, floater_);
    EXPECT_TRUE(r->Closed);
    EXPECT_EQ(r->height(), kChrome);
    EXPECT_EQ(r->SignPanel->text(), QStringLiteral("+"));
    QTest::mouseClick(r->HeaderPanel, Qt::LeftButton, Qt::NoModifier, QPoint(100, 8));
    EXPECT_FALSE(r->Closed);
    EXPECT_EQ(r->height(), kChrome + 100);
    EXPECT_EQ(r->SignPanel->text(), QStringLiteral("-"));
    EXPECT_EQ(r->ContentPanel->height(), 100);
    QTest::mouseClick(r->SignPanel, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_TRUE(r->Closed);
    EXPECT_EQ(r->height(), kChrome);
}

// Rollouts stack in the order added; adding one twice adds it once; a
// rollout that is toggled moves the ones below it.
TEST_F(Rollouts, StackInTheOrderAdded) {
    auto* a = new TUIRolloutVCL(window_.get(), floater_, false, 0, 50, QStringLiteral("a"));
    auto* b = new TUIRolloutVCL(window_.get(), floater_, false, 10, 30, QStringLiteral("b"));
    EXPECT_FALSE(floater_->AddRollout(a));
    ASSERT_EQ(floater_->Rollouts().size(), 2u);
    EXPECT_EQ(a->parentWidget(), floater_->RollsPanel);
    EXPECT_EQ(a->y(), 0);
    EXPECT_EQ(b->y(), kChrome + 50);
    EXPECT_EQ(floater_->RollsPanel->height(), 2 * kChrome + 80);
    EXPECT_EQ(a->width(), 300);
    a->__RolloutHeaderOnMouseDown();
    EXPECT_EQ(b->y(), kChrome);
    EXPECT_EQ(floater_->RollsPanel->height(), 2 * kChrome + 30);
    EXPECT_EQ(floater_->RemoveRollout(a), 0);
    EXPECT_EQ(floater_->Rollouts().size(), 2u);
}

// The scroll bar shows while the rollouts are taller than the client area:
// closing them all hides it, opening them shows it again. The wheel and
// Roll_ScrollDown scroll within the range.
TEST_F(Rollouts, ScrollBarAndScrolling) {
    std::vector<TUIRolloutVCL*> rs;
    for (int i = 0; i < 3; ++i)
        rs.push_back(new TUIRolloutVCL(window_.get(), floater_, false, 0, 80, QString::number(i)));
    const int total = 3 * (kChrome + 80); // 300 > 200
    EXPECT_TRUE(floater_->ScrollBar->isVisible());
    EXPECT_EQ(floater_->ScrollBar->width(), 8);
    EXPECT_EQ(floater_->ClientPanel->width(), 292);
    EXPECT_EQ(rs[0]->width(), 292);
    EXPECT_EQ(floater_->ScrollBar->maximum(), total - 200);

    Wheel(-120); // one notch down: 120 / 20 pixels
    EXPECT_EQ(floater_->ScrollPos, 6);
    EXPECT_EQ(floater_->RollsPanel->y(), -6);
    Wheel(120);
    EXPECT_EQ(floater_->ScrollPos, 0);
    floater_->Roll_ScrollDown(10000);
    EXPECT_EQ(floater_->ScrollPos, total - 200);
    EXPECT_EQ(floater_->RollsPanel->y(), -(total - 200));
    floater_->Roll_ScrollDown(-10000);
    EXPECT_EQ(floater_->ScrollPos, 0);

    // Scrolled to the end, then everything closes: the title bars fit, the
    // bar goes and the panel is back at the top.
    floater_->Roll_ScrollDown(10000);
    for (auto* r : rs) r->__RolloutHeaderOnMouseDown();
    EXPECT_FALSE(floater_->ScrollBar->isVisible());
    EXPECT_EQ(floater_->ScrollPos, 0);
    EXPECT_EQ(floater_->RollsPanel->y(), 0);
    EXPECT_EQ(floater_->ClientPanel->width(), 300);
    for (auto* r : rs) r->__RolloutHeaderOnMouseDown();
    EXPECT_TRUE(floater_->ScrollBar->isVisible());

    // A taller container fits them all.
    floater_->resize(300, 400);
    EXPECT_FALSE(floater_->ScrollBar->isVisible());
}

// Chrome mirrors: the scroll bar and the sign square sit at the trailing and
// leading edges of the reading direction.
TEST_F(Rollouts, BothReadingDirections) {
    auto* r = new TUIRolloutVCL(window_.get(), floater_, false, 0, 300, QStringLiteral("r"));
    for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        window_->setLayoutDirection(dir);
        QApplication::processEvents();
        const int barX = floater_->ScrollBar->x();
        const int clientX = floater_->ClientPanel->x();
        const int signX = r->SignPanel->x();
        if (dir == Qt::LeftToRight) {
            EXPECT_EQ(barX, 292);
            EXPECT_EQ(clientX, 0);
            EXPECT_EQ(signX, 0);
        } else {
            EXPECT_EQ(barX, 0);
            EXPECT_EQ(clientX, 8);
            EXPECT_EQ(signX, r->HeaderPanel->width() - TUIRolloutVCL::kHeaderHeight);
        }
    }
}

// The owner destroys a rollout (the properties window does so when the
// selection changes); the container forgets it instead of reading freed
// memory when it lays out again.
TEST_F(Rollouts, DestroyedRolloutIsForgotten) {
    auto* a = new TUIRolloutVCL(window_.get(), floater_, false, 0, 50, QStringLiteral("a"));
    auto* b = new TUIRolloutVCL(window_.get(), floater_, false, 0, 60, QStringLiteral("b"));
    delete a;
    QApplication::processEvents();
    ASSERT_EQ(floater_->Rollouts().size(), 1u);
    EXPECT_EQ(b->y(), 0);
    EXPECT_EQ(floater_->RollsPanel->height(), kChrome + 60);
}

} // namespace
} // namespace torvane::ui::test

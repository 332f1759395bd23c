// Messages raised on other threads: served by the running event loop, and
// while the user-interface thread waits for a render thread to end (the
// closing window), and released when the platform goes away. Runs under
// ThreadSanitizer on the offscreen platform.
#include "platform/qt/platform_qt.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "platform/qt/qt_testutil.h"

namespace torvane::platform_qt::test {
namespace {

class PlatformQtMessages : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp(/*offscreen=*/true);
        platform_ = std::make_unique<TPlatformQt>();
        platform_->SetMessagePresenter(
            [this](const QString& text, const QString&, TMessageKind) { shown_.push_back(text); });
    }
    std::unique_ptr<TPlatformQt> platform_;
    std::vector<QString> shown_; // user-interface thread only
};

// The closing window's pattern: a render thread raises a message while the
// user-interface thread has cancelled and waits for it to end. Waiting must
// serve the message, or the two would wait on each other for ever.
TEST_F(PlatformQtMessages, MessageFromAnotherThreadIsServedWhileTheWindowWaitsForIt) {
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        platform_->Message_Show("Failed CreateRenderer!");
        platform_->Message_Show("second");
        ended = true;
    });
    platform_->WaitServing([&] { return ended.load(); });
    worker.join();
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0], QStringLiteral("Failed CreateRenderer!"));
    EXPECT_EQ(shown_[1], QStringLiteral("second"));
}

// While the event loop runs, the service timer shows queued messages.
TEST_F(PlatformQtMessages, MessageFromAnotherThreadIsShownByTheRunningEventLoop) {
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        platform_->Message_Show("ذخیره تصویر انجام نشد:\nx.rfb");
        ended = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, 5000));
    worker.join();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], QString::fromUtf8("ذخیره تصویر انجام نشد:\nx.rfb"));
}

// A message raised on the user-interface thread is shown at once.
TEST_F(PlatformQtMessages, MessageOnTheUserInterfaceThreadIsShownAtOnce) {
    platform_->Message_Show("In Proccess");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], QStringLiteral("In Proccess"));
}

// Destroying the platform releases a caller that still waits, and later
// callers do not wait at all.
TEST_F(PlatformQtMessages, DestructionReleasesWaitingCallers) {
    std::atomic<int> returned{0};
    std::thread worker([&] {
        platform_->Message_Show("waits");
        ++returned;
    });
    // The request reaches the queue; no event loop serves it.
    while (platform_->PendingMessages() == 0) std::this_thread::yield();
    EXPECT_EQ(returned.load(), 0);
    platform_.reset();
    worker.join();
    EXPECT_EQ(returned.load(), 1);
    EXPECT_TRUE(shown_.empty());
}

} // namespace
} // namespace torvane::platform_qt::test

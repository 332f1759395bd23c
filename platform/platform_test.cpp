/*
 * Checks that the headless platform is the fallback and records messages, then that the display
 * bitmap sizes itself and counts and enforces its lock. The message test uses its own platform
 * object, so the shared one gathers no texts from it. The bitmap tests rely on SetSize leaving the
 * pixels at zero.
 */
#include "platform/platform.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display_bitmap.h"
#include "platform/platform_headless.h"

TEST(Platform, HeadlessIsTheDefault) {
    // Drops any platform installed earlier in the process, so the fallback is what gets tested.
    TPlatform::Set(nullptr);
    EXPECT_EQ(&TPlatform::Get(), &PlatformHeadless());
    EXPECT_GE(TPlatform::Get().System_GetProcessorCount(), 1u);
}

TEST(Platform, HeadlessRecordsMessagesAndEscape) {
    TPlatformHeadless p;
    p.SetEcho(false);
    p.Message_Show("Failed CreateRenderer!");
    p.Message_Show("In Proccess", "Torvane", TMessageKind::Warning);
    ASSERT_EQ(p.Messages().size(), 2u);
    EXPECT_EQ(p.Messages()[0], "Failed CreateRenderer!");
    EXPECT_EQ(p.Messages()[1], "In Proccess");
    EXPECT_FALSE(p.Key_IsEscapeDown());
    p.Key_SetEscapeDown(true);
    EXPECT_TRUE(p.Key_IsEscapeDown());
    p.ClearMessages();
    EXPECT_TRUE(p.Messages().empty());
}

TEST(DisplayBitmap, SizeAndLockCount) {
    TDisplayBitmap bmp;
    ASSERT_TRUE(bmp.SetSize(6, 5));
    EXPECT_EQ(bmp.Width(), 6);
    EXPECT_EQ(bmp.Height(), 5);
    // Counted in pixels, not bytes: 4 rows of 6 pixels with no padding make 24.
    EXPECT_EQ(bmp.Row(4) - bmp.Row(0), 24);
    EXPECT_EQ(bmp.Row(4)[5], 0u);
    EXPECT_EQ(bmp.LockCount(), 0);
    {
        TDisplayBitmapLock outer(bmp);
        TDisplayBitmapLock inner(bmp); // recursive in one thread
        EXPECT_EQ(bmp.LockCount(), 2);
    }
    EXPECT_EQ(bmp.LockCount(), 0);
    // A negative width is accepted and gives an empty bitmap.
    ASSERT_TRUE(bmp.SetSize(-3, 4));
    EXPECT_EQ(bmp.Width(), 0);
}

TEST(DisplayBitmap, LockSerialisesWriters) {
    TDisplayBitmap bmp;
    ASSERT_TRUE(bmp.SetSize(64, 1));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&bmp] {
            for (int i = 0; i < 1000; ++i) {
                TDisplayBitmapLock lock(bmp);
                // A read-modify-write on shared pixels: without the lock, increments would get
                // lost and the sum would miss 4 x 1000.
                for (int x = 0; x < 64; ++x) bmp.Row(0)[x] += 1;
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int x = 0; x < 64; ++x) EXPECT_EQ(bmp.Row(0)[x], 4000u);
}

#include "platform/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform_headless.h"

namespace torvane::platform::test {
namespace {

// Every index of the range is visited exactly once, whatever the range, the
// grain and the thread count, with and without a pool scope.
TEST(ParallelFor, VisitsEveryIndexOnce) {
    struct Case {
        size_t n, grain;
        uint32_t threads;
    };
    const Case cases[] = {{0, 1, 4},   {1, 1, 4},     {7, 3, 0},   {100, 1, 1},
                          {100, 7, 3}, {4096, 64, 8}, {5, 100, 4}, {1000, 0, 2}};
    for (bool scoped : {false, true}) {
        for (const Case& c : cases) {
            std::vector<std::atomic<int>> seen(c.n);
            auto visit = [&](size_t b, size_t e) {
                EXPECT_LT(b, e);
                EXPECT_LE(e - b, std::max<size_t>(c.grain, 1));
                for (size_t i = b; i < e; ++i) seen[i].fetch_add(1);
            };
            if (scoped) {
                TWorkerPoolScope scope(c.threads);
                ParallelFor(c.n, c.grain, c.threads, visit);
                ParallelFor(c.n, c.grain, visit); // a second loop on the same pool
            } else {
                ParallelFor(c.n, c.grain, c.threads, visit);
                ParallelFor(c.n, c.grain, visit);
            }
            for (size_t i = 0; i < c.n; ++i)
                ASSERT_EQ(seen[i].load(), 2)
                    << "n " << c.n << " grain " << c.grain << " index " << i;
        }
    }
}

// The default thread count follows the platform, so a tool's --threads
// reaches every loop.
TEST(ParallelFor, DefaultThreadsFollowThePlatform) {
    struct TFixedCount : TPlatformHeadless {
        uint32_t System_GetProcessorCount() override { return 3; }
    } fixed;
    TPlatform::Set(&fixed);
    EXPECT_EQ(ParallelFor_DefaultThreads(), 3u);
    std::mutex m;
    std::vector<std::thread::id> ids;
    ParallelFor(64, 1, [&](size_t, size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::mutex> lock(m);
        if (std::find(ids.begin(), ids.end(), std::this_thread::get_id()) == ids.end())
            ids.push_back(std::this_thread::get_id());
    });
    TPlatform::Set(nullptr);
    EXPECT_LE(ids.size(), 3u);
}

// A loop started from a loop body on the scope's own thread finishes and
// visits everything: the pool holds one loop at a time, so the inner loop
// runs without it.
TEST(ParallelFor, NestedLoopInsideAScopeFinishes) {
    std::vector<std::atomic<int>> outer(64), inner(64 * 100);
    {
        TWorkerPoolScope scope(4);
        ParallelFor(outer.size(), 1, [&](size_t b, size_t e) {
            for (size_t i = b; i < e; ++i) {
                outer[i].fetch_add(1);
                ParallelFor(100, 7, 3, [&](size_t ib, size_t ie) {
                    for (size_t j = ib; j < ie; ++j) inner[i * 100 + j].fetch_add(1);
                });
            }
        });
        // The pool still serves the loops that follow.
        ParallelFor(outer.size(), 1, [&](size_t b, size_t e) {
            for (size_t i = b; i < e; ++i) outer[i].fetch_add(1);
        });
    }
    for (size_t i = 0; i < outer.size(); ++i) ASSERT_EQ(outer[i].load(), 2) << "outer " << i;
    for (size_t i = 0; i < inner.size(); ++i) ASSERT_EQ(inner[i].load(), 1) << "inner " << i;
}

// Loops started at once on different threads do not mix their work.
TEST(ParallelFor, ConcurrentLoopsAreIndependent) {
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            TWorkerPoolScope scope(3);
            for (int round = 0; round < 20; ++round) {
                std::vector<int> out(500, -1);
                ParallelFor(out.size(), 16, [&](size_t b, size_t e) {
                    for (size_t i = b; i < e; ++i) out[i] = t * 1000 + static_cast<int>(i);
                });
                for (size_t i = 0; i < out.size(); ++i)
                    if (out[i] != t * 1000 + static_cast<int>(i)) wrong.fetch_add(1);
            }
        });
    }
    for (std::thread& c : callers) c.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace torvane::platform::test

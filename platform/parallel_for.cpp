// The worker pool behind ParallelFor: threads started once per scope (or once
// per loop without a scope) take the loop's chunks from one atomic counter.
#include "platform/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace torvane {

namespace {

// The pool of the innermost scope on this thread, if any.
thread_local TWorkerPoolScope::TPool* t_pool = nullptr;

// Takes chunks from next until none is left and runs fn on each.
void RunChunks(const TRangeFn& fn, size_t n, size_t grain, size_t chunks,
               std::atomic<size_t>& next) {
    for (size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;)
        fn(c * grain, std::min(n, (c + 1) * grain));
}

} // namespace

class TWorkerPoolScope::TPool {
public:
    explicit TPool(uint32_t threads) {
        try {
            for (uint32_t i = 1; i < threads; ++i) workers_.emplace_back([this] { Work(); });
        } catch (...) {
            // Fewer threads than asked for: the ones there are share the work.
        }
    }
    ~TPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    // Runs fn over [0, n) in chunks of grain on the workers and the caller.
    // The pool holds one loop at a time, so while fn runs here a loop it
    // starts itself takes the path without a pool.
    void For(size_t n, size_t grain, const TRangeFn& fn) {
        TPool* const owner = t_pool;
        t_pool = nullptr;
        ForAlone(n, grain, fn);
        t_pool = owner;
    }

private:
    void ForAlone(size_t n, size_t grain, const TRangeFn& fn) {
        const size_t chunks = (n + grain - 1) / grain;
        if (chunks <= 1 || workers_.empty()) {
            for (size_t b = 0; b < n; b += grain) fn(b, std::min(n, b + grain));
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = &fn;
            n_ = n;
            grain_ = grain;
            chunks_ = chunks;
            next_.store(0, std::memory_order_relaxed);
            pending_ = workers_.size();
            ++generation_;
        }
        wake_.notify_all();
        RunChunks(fn, n, grain, chunks, next_);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
        job_ = nullptr;
    }

    void Work() {
        uint64_t seen = 0;
        for (;;) {
            const TRangeFn* job;
            size_t n, grain, chunks;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
                job = job_;
                n = n_;
                grain = grain_;
                chunks = chunks_;
            }
            RunChunks(*job, n, grain, chunks, next_);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--pending_ == 0) done_.notify_one();
        }
    }

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const TRangeFn* job_ = nullptr;
    size_t n_ = 0, grain_ = 1, chunks_ = 0, pending_ = 0;
    std::atomic<size_t> next_{0};
    uint64_t generation_ = 0;
    bool stop_ = false;
};

uint32_t ParallelFor_DefaultThreads() {
    return std::max<uint32_t>(TPlatform::Get().System_GetProcessorCount(), 1u);
}

void ParallelFor_Run(size_t n, size_t grain, uint32_t threads, const TRangeFn& fn) {
    if (t_pool != nullptr) {
        t_pool->For(n, grain, fn);
        return;
    }
    if (threads == 0) threads = ParallelFor_DefaultThreads();
    const size_t chunks = (n + grain - 1) / grain;
    const size_t workers = std::min<size_t>(threads, chunks);
    std::atomic<size_t> next{0};
    auto run = [&]() { RunChunks(fn, n, grain, chunks, next); };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(workers - 1);
        for (size_t i = 1; i < workers; ++i) helpers.emplace_back(run);
    } catch (...) {
        // Fewer threads than asked for: the ones there are share the work.
    }
    run();
    for (std::thread& t : helpers) t.join();
}

TWorkerPoolScope::TWorkerPoolScope(uint32_t threads)
    : pool_(std::make_unique<TPool>(threads != 0 ? threads : ParallelFor_DefaultThreads())),
      previous_(t_pool) {
    t_pool = pool_.get();
}

TWorkerPoolScope::~TWorkerPoolScope() {
    t_pool = previous_;
}

} // namespace torvane

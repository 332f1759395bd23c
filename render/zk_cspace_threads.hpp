// Threads of the collision space's build: a pool of workers kept for one
// build, and the parallel loop the build's steps run on. Private to
// render/zk_cspace_*.cpp.
#ifndef TORVANE_RENDER_ZK_CSPACE_THREADS_HPP
#define TORVANE_RENDER_ZK_CSPACE_THREADS_HPP

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cspace {

// Worker threads kept for the length of one build, so that its many short
// parallel steps do not each start threads. The thread that creates the pool
// runs its share of every step too.
class WorkerPool {
public:
    explicit WorkerPool(uint32_t threads) {
        try {
            for (uint32_t i = 1; i < threads; ++i) workers_.emplace_back([this] { Work(); });
        } catch (...) {
            // Fewer threads than asked for: the ones there are share the work.
        }
    }
    ~WorkerPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs fn(begin, end) over [0, n) in chunks of at most grain items.
    void For(size_t n, size_t grain, const std::function<void(size_t, size_t)>& fn) {
        const size_t chunks = (n + grain - 1) / grain;
        if (chunks <= 1 || workers_.empty()) {
            if (n > 0) fn(0, n);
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
        RunChunks(fn, n, grain, chunks);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
        job_ = nullptr;
    }

private:
    void RunChunks(const std::function<void(size_t, size_t)>& fn, size_t n, size_t grain,
                   size_t chunks) {
        for (size_t c; (c = next_.fetch_add(1, std::memory_order_relaxed)) < chunks;)
            fn(c * grain, std::min(n, (c + 1) * grain));
    }
    void Work() {
        uint64_t seen = 0;
        for (;;) {
            const std::function<void(size_t, size_t)>* job;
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
            RunChunks(*job, n, grain, chunks);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--pending_ == 0) done_.notify_one();
        }
    }

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(size_t, size_t)>* job_ = nullptr;
    size_t n_ = 0, grain_ = 1, chunks_ = 0, pending_ = 0;
    std::atomic<size_t> next_{0};
    uint64_t generation_ = 0;
    bool stop_ = false;
};

// The pool of the build running on this thread, if any.
inline thread_local WorkerPool* t_pool = nullptr;

class PoolScope {
public:
    explicit PoolScope(uint32_t threads) : pool_(threads), prev_(t_pool) { t_pool = &pool_; }
    ~PoolScope() { t_pool = prev_; }

private:
    WorkerPool pool_;
    WorkerPool* prev_;
};

// Runs fn(begin, end) over [0, n) in chunks of at most grain items on the
// build's pool, or on up to threads threads started for it (the caller's
// included). fn must not throw.
template <typename F>
void ParallelFor(size_t n, size_t grain, uint32_t threads, const F& fn) {
    if (n == 0) return;
    if (t_pool != nullptr) {
        t_pool->For(n, grain, std::function<void(size_t, size_t)>(std::cref(fn)));
        return;
    }
    const size_t chunks = (n + grain - 1) / grain;
    const size_t workers = std::min<size_t>(std::max<uint32_t>(threads, 1u), chunks);
    std::atomic<size_t> next{0};
    auto run = [&]() {
        for (size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;)
            fn(c * grain, std::min(n, (c + 1) * grain));
    };
    std::vector<std::thread> pool;
    try {
        pool.reserve(workers - 1);
        for (size_t i = 1; i < workers; ++i) pool.emplace_back(run);
    } catch (...) {
        // Fewer threads than asked for: the ones there are share the work.
    }
    run();
    for (std::thread& t : pool) t.join();
}

} // namespace cspace

#endif

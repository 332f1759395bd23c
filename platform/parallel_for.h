// One parallel loop over a range of indices for every part of the program
// that splits plain work across the processors: collision-space builds,
// display conversion of a whole image, normal maps from depth pictures, file
// reading. (The renderer's block workers are threads of their own.)
//
//   torvane::ParallelFor(n, grain, fn)           one thread per logical processor
//   torvane::ParallelFor(n, grain, threads, fn)  at most `threads` threads
//
// fn(begin, end) is called for consecutive chunks of [0, n) of at most grain
// indices each, on the calling thread and on helper threads; the call returns
// when every chunk is done. Which thread runs which chunk is not fixed, so fn
// must give the same result whatever the split (write to disjoint places).
// fn must not throw. When no further thread can be started the threads there
// are share the work. Thread-safe: loops may run at once on different threads.
//
// A TWorkerPoolScope keeps worker threads for a series of loops on the
// calling thread (a build's many short steps), so each loop does not start
// threads of its own; loops started on that thread while the scope lives run
// on its pool. A loop started from inside a loop body (on any thread) runs
// without the pool, on threads of its own.
#ifndef TORVANE_PLATFORM_PARALLEL_FOR_H
#define TORVANE_PLATFORM_PARALLEL_FOR_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace torvane {

// The function type the loop runs: fn(begin, end).
using TRangeFn = std::function<void(size_t, size_t)>;

// The number of threads a loop with threads == 0 uses: the platform's
// processor count (TPlatform::System_GetProcessorCount), at least 1.
uint32_t ParallelFor_DefaultThreads();

// The loop itself, on the current pool scope or on threads started for it.
void ParallelFor_Run(size_t n, size_t grain, uint32_t threads, const TRangeFn& fn);

template <typename F>
void ParallelFor(size_t n, size_t grain, uint32_t threads, const F& fn) {
    if (n == 0) return;
    if (grain == 0) grain = 1;
    if (n <= grain || threads == 1) {
        // One chunk's worth, or one thread: no std::function, no threads.
        for (size_t b = 0; b < n; b += grain) fn(b, b + grain < n ? b + grain : n);
        return;
    }
    ParallelFor_Run(n, grain, threads, TRangeFn(std::cref(fn)));
}

template <typename F>
void ParallelFor(size_t n, size_t grain, const F& fn) {
    ParallelFor(n, grain, 0u, fn);
}

// Keeps threads - 1 worker threads (0: the default count) for the loops the
// calling thread starts while the scope lives. Scopes nest; the innermost
// one is used. Create and destroy on the same thread.
class TWorkerPoolScope {
public:
    explicit TWorkerPoolScope(uint32_t threads = 0);
    ~TWorkerPoolScope();
    TWorkerPoolScope(const TWorkerPoolScope&) = delete;
    TWorkerPoolScope& operator=(const TWorkerPoolScope&) = delete;

    class TPool;

private:
    std::unique_ptr<TPool> pool_;
    TPool* previous_;
};

} // namespace torvane

#endif

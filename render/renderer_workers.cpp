// The block list, the worker loop and the shading phase of a render: start
// one worker per logical processor, poll the manager, join, final update.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "render/renderer.h"
#include "render/renderer_internal.h"

using torvane::render::CellRowsFor;
using torvane::render::TRenderRows;

namespace {

// The poll loop's wake-up: the workers signal it when the last block is done
// or the last worker leaves, so a finished render does not sit out the rest
// of a 500 ms poll interval.
struct TShadeEnd {
    std::mutex Mutex;
    std::condition_variable Signal;
    bool Ended = false;
    uint32_t ActiveWorkers = 0;

    void Notify() {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Ended = true;
        }
        Signal.notify_all();
    }
};

// A worker's job together with the poll loop's wake-up.
struct TWorkerShare {
    _RENDER_WORKER_JOB Job;
    TShadeEnd End;
};

void WorkerMain(void* argument) {
    TWorkerShare& share = *static_cast<TWorkerShare*>(argument);
    __Render_Block(&share.Job);
    bool last;
    {
        std::lock_guard<std::mutex> lock(share.End.Mutex);
        last = --share.End.ActiveWorkers == 0;
    }
    if (last) share.End.Notify();
}

} // namespace

TBlockManager::TBlockManager(uint32_t blockSize, uint32_t gridWidth, uint32_t gridHeight,
                             uint32_t firstRow, uint32_t lastRow)
    : BlockSize(blockSize == 0 ? 1 : blockSize), GridWidth(gridWidth), GridHeight(gridHeight) {
    const uint32_t columns = GridWidth / BlockSize + (GridWidth % BlockSize != 0 ? 1 : 0);
    const uint32_t rows = GridHeight / BlockSize + (GridHeight % BlockSize != 0 ? 1 : 0);
    const uint32_t top = std::min(firstRow, GridHeight);
    const uint32_t bottom = std::clamp(lastRow, top, GridHeight);
    Blocks.reserve(static_cast<size_t>(columns) * rows);
    for (uint32_t i = 0; i < rows; ++i) {
        const uint32_t blockTop = std::max(i * BlockSize, top);
        const uint32_t blockBottom = std::min(std::min((i + 1) * BlockSize, GridHeight), bottom);
        if (blockTop >= blockBottom) continue;
        for (uint32_t j = 0; j < columns; ++j) {
            _ZK_LRECT r;
            r.Left = static_cast<int32_t>(j * BlockSize);
            r.Top = static_cast<int32_t>(blockTop);
            r.Right = static_cast<int32_t>(std::min((j + 1) * BlockSize, GridWidth));
            r.Bottom = static_cast<int32_t>(blockBottom);
            Blocks.push_back(r);
        }
    }
    DoneFlags.reset(new std::atomic<uint32_t>[Blocks.size()]);
    for (size_t i = 0; i < Blocks.size(); ++i) DoneFlags[i].store(0, std::memory_order_relaxed);
}

uint32_t TBlockManager::TakeNextBlock() {
    const uint32_t count = GetBlockCount();
    // Stop counting at the end so that late callers cannot wrap the index.
    uint32_t next = NextIndex.load(std::memory_order_relaxed);
    while (next < count &&
           !NextIndex.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) {}
    return next;
}

uint32_t TBlockManager::MarkBlockDone(uint32_t i) {
    if (i >= GetBlockCount()) return GetDoneCount();
    if (DoneFlags[i].exchange(1, std::memory_order_acq_rel) != 0) return GetDoneCount();
    return DoneCount.fetch_add(1, std::memory_order_acq_rel) + 1;
}

void __Render_Block(void* argument) {
    _RENDER_WORKER_JOB& job = *static_cast<_RENDER_WORKER_JOB*>(argument);
    TBlockManager& blocks = *job.Blocks;
    const uint32_t count = blocks.GetBlockCount();
    for (;;) {
        const uint32_t i = blocks.TakeNextBlock();
        if (i >= count) return;
        // The result is not examined: a block skipped after a cancellation
        // counts as handled.
        job.ShadeBlock(job.Renderer, job.Context, job.Manager, job.Target, job.Settings,
                       &blocks.GetBlock(i));
        job.Renderer->__ReportBlocksDone(blocks.MarkBlockDone(i), count);
    }
}

void TRenderer_01::__ReportBlocksDone(uint32_t done, uint32_t count) {
    if (count == 0) return;
    SetProgressPer1000(static_cast<uint32_t>(static_cast<uint64_t>(done) * 1000u / count));
    if (Counters != nullptr) RenderCounter_StoreMax(Counters->BlocksDone, done);
}

TRenderThread::TRenderThread(FUNCTION function, void* argument)
    : Thread([function, argument] {
          if (function != nullptr) function(argument);
      }) {}

void TRenderThread::Join() {
    if (Thread.joinable()) Thread.join();
}

int32_t TRenderer_01::__ShadeBlocks(_RENDER_CONTEXT* context, _I_RENDER_MANAGER* manager,
                                    RENDER_BLOCK_FN shade) {
    HZK_MSAMPLER sampler = Target != nullptr ? Target->GetRenderBuffer() : nullptr;
    if (sampler == nullptr || manager == nullptr || shade == nullptr) return -1;
    uint32_t gridWidth = 0, gridHeight = 0;
    ZK_MSampler_GetSamplersSize(sampler, &gridWidth, &gridHeight);

    std::unique_ptr<TBlockManager> blocks;
    std::unique_ptr<TWorkerShare> share;
    std::vector<std::unique_ptr<TRenderThread>> threads;
    const uint32_t wanted = TPlatform::Get().System_GetProcessorCount();
    try {
        const TRenderRows cells = CellRowsFor(rows_, Settings.Height, Settings.FilterRadius);
        blocks = std::make_unique<TBlockManager>(RENDER_BLOCK_SIZE, gridWidth, gridHeight,
                                                 cells.Top, cells.Bottom);
        share = std::make_unique<TWorkerShare>();
        threads.reserve(std::max(wanted, 1u));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const uint32_t count = blocks->GetBlockCount();
    share->Job = {blocks.get(), this, context, manager, Target, &Settings, shade};
    if (Counters != nullptr) Counters->BlockCount.store(count);

    const auto start = std::chrono::steady_clock::now();
    // Each worker is counted before it starts, so the last one to leave sees
    // the true number of workers.
    for (uint32_t i = 0; i < std::max(wanted, 1u); ++i) {
        {
            std::lock_guard<std::mutex> lock(share->End.Mutex);
            ++share->End.ActiveWorkers;
        }
        try {
            threads.push_back(std::make_unique<TRenderThread>(WorkerMain, share.get()));
        } catch (const std::exception&) {
            std::lock_guard<std::mutex> lock(share->End.Mutex);
            --share->End.ActiveWorkers;
            break;
        }
    }
    if (Counters != nullptr) Counters->Threads.store(static_cast<uint32_t>(threads.size()));

    if (threads.empty()) {
        // Not even one thread could start: shade on this thread instead.
        __Render_Block(&share->Job);
    } else {
        // Poll: done count first, so a render whose blocks are all done ends
        // without asking the manager again.
        std::unique_lock<std::mutex> lock(share->End.Mutex);
        while (blocks->GetDoneCount() < count && !share->End.Ended) {
            lock.unlock();
            const bool goOn = manager->CheckRenderState() != 0;
            lock.lock();
            if (!goOn) break;
            share->End.Signal.wait_for(lock, std::chrono::milliseconds(500), [&] {
                return share->End.Ended || blocks->GetDoneCount() >= count;
            });
        }
    }
    for (auto& t : threads) t->Join();
    threads.clear();
    if (Counters != nullptr) {
        Counters->ShadeSeconds.store(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    blocks.reset();

    // The whole image, or the rows asked for, once more from all samples.
    const uint32_t top = std::min(rows_.Top, Settings.Height);
    const uint32_t bottom = std::clamp(rows_.Bottom, top, Settings.Height);
    _ZK_LRECT whole = {0, static_cast<int32_t>(top), static_cast<int32_t>(Settings.Width),
                       static_cast<int32_t>(bottom)};
    manager->UpdateViewAfterRender(static_cast<_I_RENDERER*>(this), &whole);
    return 0;
}

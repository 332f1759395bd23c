// The block list, the worker loop and the shading phase of a render: start
// one worker per logical processor, poll the manager, join, final update.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/zk_check.h"
#include "platform/platform.h"
#include "render/renderer.h"
#include "render/renderer_internal.h"
#include "texts/ui_texts.h"

namespace {

// The poll loop's wake-up: the last worker to leave signals it, so a
// finished render does not sit out the rest of a 500 ms poll interval.
struct TShadeEnd {
    std::mutex Mutex;
    std::condition_variable Signal;
    bool Ended = false;
    // Workers still running, plus one for the thread that starts them while
    // it is starting them: the count cannot reach 0 before every worker
    // that will run has been counted.
    uint32_t ActiveWorkers = 1;

    // One worker (or the starter) is done; the last one wakes the poll loop.
    void Leave() {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            TORVANE_DCHECK(ActiveWorkers > 0);
            if (--ActiveWorkers != 0) return;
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
    share.End.Leave();
}

} // namespace

uint32_t TBlockManager::CountBlocks(uint32_t blockSize, uint32_t gridWidth, uint32_t gridHeight,
                                    uint32_t firstRow, uint32_t lastRow) {
    if (blockSize == 0) blockSize = 1;
    const uint32_t columns = gridWidth / blockSize + (gridWidth % blockSize != 0 ? 1 : 0);
    const uint32_t top = std::min(firstRow, gridHeight);
    const uint32_t bottom = std::clamp(lastRow, top, gridHeight);
    if (top >= bottom) return 0;
    // The block rows that meet [top, bottom): from the one holding top to the
    // one holding bottom - 1.
    const uint32_t rows = (bottom - 1) / blockSize - top / blockSize + 1;
    return columns * rows;
}

TBlockManager::TBlockManager(uint32_t blockSize, uint32_t gridWidth, uint32_t gridHeight,
                             uint32_t firstRow, uint32_t lastRow)
    : blockSize_(blockSize == 0 ? 1 : blockSize), gridWidth_(gridWidth), gridHeight_(gridHeight) {
    const uint32_t columns = gridWidth_ / blockSize_ + (gridWidth_ % blockSize_ != 0 ? 1 : 0);
    const uint32_t rows = gridHeight_ / blockSize_ + (gridHeight_ % blockSize_ != 0 ? 1 : 0);
    const uint32_t top = std::min(firstRow, gridHeight_);
    const uint32_t bottom = std::clamp(lastRow, top, gridHeight_);
    const uint32_t count = CountBlocks(blockSize_, gridWidth_, gridHeight_, firstRow, lastRow);
    blocks_.reserve(count);
    for (uint32_t i = 0; i < rows; ++i) {
        const uint32_t blockTop = std::max(i * blockSize_, top);
        const uint32_t blockBottom = std::min(std::min((i + 1) * blockSize_, gridHeight_), bottom);
        if (blockTop >= blockBottom) continue;
        for (uint32_t j = 0; j < columns; ++j) {
            _ZK_LRECT r;
            r.Left = static_cast<int32_t>(j * blockSize_);
            r.Top = static_cast<int32_t>(blockTop);
            r.Right = static_cast<int32_t>(std::min((j + 1) * blockSize_, gridWidth_));
            r.Bottom = static_cast<int32_t>(blockBottom);
            TORVANE_DCHECK(r.Left < r.Right && r.Top < r.Bottom);
            blocks_.push_back(r);
        }
    }
    // The blocks tile the grid's rows exactly: the last one ends at the
    // corner of the last row.
    TORVANE_DCHECK(blocks_.size() == count);
    TORVANE_DCHECK(blocks_.empty() || (static_cast<uint32_t>(blocks_.back().Right) == gridWidth_ &&
                                       static_cast<uint32_t>(blocks_.back().Bottom) == bottom));
    doneFlags_.reset(new std::atomic<uint32_t>[blocks_.size()]);
    for (size_t i = 0; i < blocks_.size(); ++i) doneFlags_[i].store(0, std::memory_order_relaxed);
}

const _ZK_LRECT& TBlockManager::GetBlock(uint32_t i) const {
    TORVANE_DCHECK(i < blocks_.size());
    return blocks_[i];
}

uint32_t TBlockManager::TakeNextBlock() {
    const uint32_t count = GetBlockCount();
    // Stop counting at the end so that late callers cannot wrap the index.
    uint32_t next = nextIndex_.load(std::memory_order_relaxed);
    while (next < count &&
           !nextIndex_.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) {}
    TORVANE_DCHECK(next <= count);
    return next;
}

uint32_t TBlockManager::MarkBlockDone(uint32_t i) {
    if (i >= GetBlockCount()) return GetDoneCount();
    // A block is marked only after it was handed out.
    TORVANE_DCHECK(i < nextIndex_.load(std::memory_order_relaxed));
    if (doneFlags_[i].exchange(1, std::memory_order_acq_rel) != 0) return GetDoneCount();
    const uint32_t done = doneCount_.fetch_add(1, std::memory_order_acq_rel) + 1;
    TORVANE_DCHECK(done <= GetBlockCount());
    return done;
}

void __Render_Block(void* argument) {
    _RENDER_WORKER_JOB& job = *static_cast<_RENDER_WORKER_JOB*>(argument);
    TBlockManager& blocks = *job.Blocks;
    const uint32_t count = blocks.GetBlockCount();
    for (;;) {
        const uint32_t i = blocks.TakeNextBlock();
        if (i >= count) return;
        // A block skipped after a cancellation counts as handled; one that
        // failed is reported and fails the render at its end.
        const int32_t status = job.ShadeBlock(job.Renderer, job.Context, job.Manager, job.Target,
                                              job.Settings, &blocks.GetBlock(i));
        job.Renderer->ReportBlock(status, blocks.MarkBlockDone(i), count);
    }
}

void TRenderer_01::ReportBlock(int32_t status, uint32_t done, uint32_t count) {
    if (status == -1) blockFailed_.store(true, std::memory_order_relaxed);
    if (count == 0) return;
    SetProgressPer1000(static_cast<uint32_t>(static_cast<uint64_t>(done) * 1000u / count));
    if (counters_ != nullptr) {
        torvane::render::StoreMax(counters_->BlocksDone, done);
        if (status == 0) counters_->BlocksShaded.fetch_add(1, std::memory_order_relaxed);
    }
}

TRenderThread::TRenderThread(FUNCTION function, void* argument)
    : thread_([function, argument] {
          if (function != nullptr) function(argument);
      }) {}

void TRenderThread::Join() {
    if (thread_.joinable()) thread_.join();
}

int32_t TRenderer_01::ShadeBlocks(_RENDER_CONTEXT* context, _I_RENDER_MANAGER* manager,
                                  RENDER_BLOCK_FN shade) {
    HZK_MSAMPLER sampler = target_ != nullptr ? target_->GetRenderBuffer() : nullptr;
    if (sampler == nullptr || manager == nullptr || shade == nullptr) return -1;
    uint32_t gridWidth = 0, gridHeight = 0;
    ZK_MSampler_GetSamplersSize(sampler, &gridWidth, &gridHeight);

    std::unique_ptr<TBlockManager> blocks;
    std::unique_ptr<TWorkerShare> share;
    std::vector<std::unique_ptr<TRenderThread>> threads;
    const uint32_t wanted = std::max(TPlatform::Get().System_GetProcessorCount(), 1u);
    try {
        blocks = std::make_unique<TBlockManager>(RENDER_BLOCK_SIZE, gridWidth, gridHeight,
                                                 cells_.Top, cells_.Bottom);
        share = std::make_unique<TWorkerShare>();
        threads.reserve(wanted);
    } catch (const std::bad_alloc&) {
        TPlatform::Get().Message_Show(torvane::texts::kRenderOutOfMemory, std::string(),
                                      TMessageKind::Error);
        return -1;
    }
    const uint32_t count = blocks->GetBlockCount();
    share->Job = {blocks.get(), this, context, manager, target_, &settings_, shade};
    blockFailed_.store(false, std::memory_order_relaxed);
    if (counters_ != nullptr) counters_->BlockCount.store(count);

    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < wanted; ++i) {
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
    share->End.Leave(); // every worker that runs is counted now
    if (counters_ != nullptr) counters_->Threads.store(static_cast<uint32_t>(threads.size()));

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
    // Every block was handed out and handled before the workers left.
    TORVANE_DCHECK(blocks->GetDoneCount() == count);
    if (counters_ != nullptr) {
        counters_->ShadeSeconds.store(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    blocks.reset();

    // The whole image, or the rows asked for, once more from all samples.
    const _ZK_LRECT whole = RowsRect();
    manager->UpdateViewAfterRender(static_cast<_I_RENDERER*>(this), &whole);
    if (blockFailed_.load(std::memory_order_relaxed)) {
        TPlatform::Get().Message_Show(torvane::texts::kRenderOutOfMemory, std::string(),
                                      TMessageKind::Error);
        return -1;
    }
    return 0;
}

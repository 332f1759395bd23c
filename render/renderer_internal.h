// The renderer's internals: the block list, the worker job and the thread
// that runs one function. For the renderer, the render manager and their
// tests only.
#ifndef TORVANE_RENDER_RENDERER_INTERNAL_H
#define TORVANE_RENDER_RENDERER_INTERNAL_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/zk_types.h"
#include "render/renderer.h"

// The blocks of the sample grid, handed out one by one to the workers.
class TBlockManager {
public:
    // Cuts a gridWidth x gridHeight grid (cells, border included) into
    // blockSize x blockSize blocks, row by row from the top, left to right;
    // the last column and row are narrower when the size does not divide.
    // With grid rows [firstRow, lastRow) given, the blocks are cut the same
    // way and then clipped to those rows; blocks outside them are left out.
    // Throws std::bad_alloc.
    TBlockManager(uint32_t blockSize, uint32_t gridWidth, uint32_t gridHeight,
                  uint32_t firstRow = 0, uint32_t lastRow = UINT32_MAX);

    uint32_t GetBlockSize() const { return BlockSize; }
    uint32_t GetBlockCount() const { return static_cast<uint32_t>(Blocks.size()); }
    // Block i in grid coordinates, Right and Bottom exclusive.
    const _ZK_LRECT& GetBlock(uint32_t i) const { return Blocks[i]; }

    // The index of the next block to shade (blocks in order, each handed out
    // once); GetBlockCount() or more when none is left. Thread-safe.
    uint32_t TakeNextBlock();
    // Marks block i as handled and returns how many blocks are done now.
    // Marking a block twice counts it once. Thread-safe.
    uint32_t MarkBlockDone(uint32_t i);
    // Thread-safe.
    uint32_t GetDoneCount() const { return DoneCount.load(std::memory_order_acquire); }
    bool IsBlockDone(uint32_t i) const { return DoneFlags[i].load(std::memory_order_acquire); }

private:
    uint32_t BlockSize;
    uint32_t GridWidth;
    uint32_t GridHeight;
    std::vector<_ZK_LRECT> Blocks;
    std::unique_ptr<std::atomic<uint32_t>[]> DoneFlags;
    std::atomic<uint32_t> NextIndex{0};
    std::atomic<uint32_t> DoneCount{0};
};

// What every worker of one render shares.
struct _RENDER_WORKER_JOB {
    TBlockManager* Blocks;
    TRenderer_01* Renderer;
    _RENDER_CONTEXT* Context;
    _I_RENDER_MANAGER* Manager;
    TRenderTarget* Target;
    const _RENDER_SETTINGS_PARAM* Settings;
    RENDER_BLOCK_FN ShadeBlock; // Render_Camera_Rect_f64 in a real render
};

// The worker loop: takes the next block, shades it, marks it done and
// updates the renderer's progress, until no block is left. A block skipped
// because of a cancellation counts as handled. job is a _RENDER_WORKER_JOB.
void __Render_Block(void* job);

// A thread that runs function(argument) once. The destructor joins it.
class TRenderThread {
public:
    typedef void (*FUNCTION)(void* argument);
    // Starts the thread; throws std::system_error when it cannot start.
    TRenderThread(FUNCTION function, void* argument);
    ~TRenderThread() { Join(); }
    TRenderThread(const TRenderThread&) = delete;
    TRenderThread& operator=(const TRenderThread&) = delete;

    // Waits until the function has returned (at once when it has been joined).
    void Join();

private:
    std::thread Thread;
};

#endif

// The renderer's internals: the renderer class itself, its render target,
// the block list, the worker job and the thread that runs one function. For
// the renderer, the render manager, their tests and benchmarks only.
//
// Files: renderer.cpp (render target, construction, pixels, the render
// itself: render scene, collision space, release), renderer_workers.cpp
// (block list, worker loop, the shading phase with its poll loop).
#ifndef TORVANE_RENDER_RENDERER_INTERNAL_H
#define TORVANE_RENDER_RENDERER_INTERNAL_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/zk_types.h"
#include "render/render_interfaces.h"
#include "render/render_rows.h"
#include "render/renderer.h"
#include "render/zk_msampler.h"
#include "render/zk_msampler_fnmap.h"

// Border of the sample grid in cells on every side: the largest filter
// radius the renderer allows.
#define RENDER_TARGET_BORDER 4u
// Edge of a block in grid cells.
#define RENDER_BLOCK_SIZE 64u

namespace torvane::render {

// Raises counter to value and never lowers it: workers finish blocks out of
// order, yet what they report only grows. Thread-safe.
void StoreMax(std::atomic<uint32_t>& counter, uint32_t value);

} // namespace torvane::render

// The render target: the image size and the sampler that holds the samples.
class TRenderTarget final : public _I_RENDER_TARGET {
public:
    // Creates a sampler of width x height pixels with a border of 4 cells and
    // gives every cell, border included, superSampling x superSampling
    // samples (row by row from the top); with cells given, only the cells of
    // those grid rows get samples (the others are never shaded, and hold no
    // memory). When an allocation fails the target has no sampler
    // (GetRenderBuffer returns null).
    TRenderTarget(uint32_t width, uint32_t height, uint32_t superSampling,
                  const torvane::render::TRenderRows& cells = {});
    ~TRenderTarget();
    TRenderTarget(const TRenderTarget&) = delete;
    TRenderTarget& operator=(const TRenderTarget&) = delete;

    uint32_t GetWidth() const override { return width_; }
    uint32_t GetHeight() const override { return height_; }
    void* GetDepthBuffer() const override { return depthBuffer_; }
    void* GetAOBuffer() const override { return aoBuffer_; }
    HZK_MSAMPLER GetRenderBuffer() const override { return renderBuffer_; }
    void* GetLightsBuffer(uint32_t index) const override;

private:
    uint32_t width_;
    uint32_t height_;
    void* depthBuffer_ = nullptr;
    void* aoBuffer_ = nullptr;
    HZK_MSAMPLER renderBuffer_ = nullptr;
    void* lightsBuffer_[8] = {};
};

class TRenderer_01 final : public TRenderer {
public:
    // Copies settings (null: the defaults of RenderSettings_SetDefault),
    // applies RenderSettings_Clamp, creates the render target and the filter
    // map. A filter type the sampler does not know leaves the map absent:
    // every pixel then filters to (0, 0, 0, 0). rows: the image rows to
    // render (CreateNewRenderer), every row by default.
    explicit TRenderer_01(const _RENDER_SETTINGS_PARAM* settings,
                          const torvane::render::TRenderRows& rows = {});
    ~TRenderer_01() override;
    TRenderer_01(const TRenderer_01&) = delete;
    TRenderer_01& operator=(const TRenderer_01&) = delete;

    uint32_t GetWidth() const override { return settings_.Width; }
    uint32_t GetHeight() const override { return settings_.Height; }
    _RENDER_SETTINGS_PARAM* GetSettings(_RENDER_SETTINGS_PARAM* out) const override;
    _ZK_VEC4D_F32* GetPixelF(_ZK_VEC4D_F32* out, uint32_t x, uint32_t y) const override;
    uint32_t GetPixelL(uint32_t x, uint32_t y) const override;
    uint32_t GetProgressPer1000() const override;
    int32_t Render_f32(_I_SCENE3D* scene, _I_RENDER_MANAGER* manager) override;
    // Renders: the render scene, the collision space, ShadeBlocks, the
    // release. A render cancelled before its collision space is built skips
    // it and the shading (the whole image is updated once all the same). -1 with a message the user
    // sees when the render scene or the collision space cannot be built or a block could not be
    // shaded for want of memory (the whole image is still updated once more then).
    int32_t Render_f64(_I_SCENE3D* scene, _I_RENDER_MANAGER* manager) override;

    // Stores the progress in thousandths; a value below the stored one is
    // ignored, so concurrent workers never move it backwards. Thread-safe.
    void SetProgressPer1000(uint32_t progress);

    // False when something the render needs could not be allocated (the
    // sampler, or the filter map of a known filter type).
    bool IsComplete() const { return complete_; }
    TRenderTarget* GetRenderTarget() { return target_; }

    // Steps 4-9 of a render on a context that is already built: cuts the
    // grid into blocks, runs the workers with shade as the block shading,
    // polls the manager every 500 ms, joins the workers and has the whole
    // image updated once more. 0; -1 without a sampler, when the block list
    // cannot be allocated or a block's shading failed (-1 from shade; a
    // message says so).
    int32_t ShadeBlocks(_RENDER_CONTEXT* context, _I_RENDER_MANAGER* manager,
                        RENDER_BLOCK_FN shade);
    // For the workers: block i of count was handled with the shading's
    // result status (0 shaded, -2 cut short by a cancellation, -1 failed)
    // and done blocks are done now; sets the progress and the counters.
    // Thread-safe.
    void ReportBlock(int32_t status, uint32_t done, uint32_t count);

private:
    // The end of a render cancelled before its shading: every block counts
    // as handled, none as shaded, and the whole image is updated once.
    void SkipBlocks(_I_RENDER_MANAGER* manager);
    // The image rows the render covers, as the rectangle of its final update.
    _ZK_LRECT RowsRect() const;

    HZK_MSAMPLER_FNMAP filterMap_ = nullptr;
    _RENDER_SETTINGS_PARAM settings_;
    TRenderTarget* target_ = nullptr;
    std::atomic<uint32_t> progressPer1000_{0};
    std::atomic<bool> blockFailed_{false};
    bool complete_ = false;
    torvane::render::TRenderRows rows_;
    // The sample-grid rows the render shades: rows_ with the filter's reach.
    torvane::render::TRenderRows cells_;
};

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

    // How many blocks the constructor cuts with these arguments. Allocates
    // nothing.
    static uint32_t CountBlocks(uint32_t blockSize, uint32_t gridWidth, uint32_t gridHeight,
                                uint32_t firstRow = 0, uint32_t lastRow = UINT32_MAX);

    uint32_t GetBlockSize() const { return blockSize_; }
    uint32_t GetBlockCount() const { return static_cast<uint32_t>(blocks_.size()); }
    // Block i in grid coordinates, Right and Bottom exclusive.
    const _ZK_LRECT& GetBlock(uint32_t i) const;

    // The index of the next block to shade (blocks in order, each handed out
    // once); GetBlockCount() when none is left. Thread-safe.
    uint32_t TakeNextBlock();
    // Marks block i as handled and returns how many blocks are done now.
    // Marking a block twice counts it once. Thread-safe.
    uint32_t MarkBlockDone(uint32_t i);
    // Thread-safe.
    uint32_t GetDoneCount() const { return doneCount_.load(std::memory_order_acquire); }
    bool IsBlockDone(uint32_t i) const { return doneFlags_[i].load(std::memory_order_acquire); }

private:
    uint32_t blockSize_;
    uint32_t gridWidth_;
    uint32_t gridHeight_;
    std::vector<_ZK_LRECT> blocks_;
    std::unique_ptr<std::atomic<uint32_t>[]> doneFlags_;
    std::atomic<uint32_t> nextIndex_{0};
    std::atomic<uint32_t> doneCount_{0};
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
    std::thread thread_;
};

#endif

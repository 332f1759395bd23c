// The renderer: one render of a scene into a pixel sampler, shaded by one
// worker thread per logical processor in 64 x 64-cell blocks.
//
// The render manager's render thread creates a renderer with
// CreateNewRenderer, calls Render_f64 once and releases it with
// ReleaseRenderer. Shaded samples stay in the renderer's sampler; finished
// pixels are filtered from them on demand (GetPixelF), which the render
// manager does for every block a worker finishes and once more for the whole
// image at the end.
#ifndef TORVANE_RENDER_RENDERER_H
#define TORVANE_RENDER_RENDERER_H

#include <atomic>
#include <cstdint>

#include "render/render_interfaces.h"
#include "render/render_rows.h"
#include "render/render_scene.h"
#include "render/zk_msampler.h"
#include "render/zk_msampler_fnmap.h"

// Border of the sample grid in cells on every side: the largest filter
// radius the renderer allows.
#define RENDER_TARGET_BORDER 4u
// Edge of a block in grid cells.
#define RENDER_BLOCK_SIZE 64u

// What a render reports while it runs and after it ends. All members are
// atomics: the renderer writes them from its threads, the user interface and
// torvane-render read them at any time. Seconds are wall time.
struct TRenderCounters {
    std::atomic<uint32_t> BlockCount{0}; // blocks of the sample grid
    std::atomic<uint32_t> BlocksDone{0}; // blocks handled so far
    std::atomic<uint32_t> Threads{0};    // worker threads started
    std::atomic<uint64_t> Triangles{0};  // faces of all meshes of the render scene
    std::atomic<double> SpaceSeconds{0}; // building the collision space
    std::atomic<double> ShadeSeconds{0}; // from starting the workers until all have ended

    void Reset();
};

// Raises counter to value and never lowers it: workers finish blocks out of
// order, yet what they report only grows. Thread-safe.
void RenderCounter_StoreMax(std::atomic<uint32_t>& counter, uint32_t value);

// The render target: the image size and the sampler that holds the samples.
class TRenderTarget final : public _I_RENDER_TARGET {
public:
    // Creates a sampler of width x height pixels with a border of 4 cells and
    // gives every cell, border included, superSampling x superSampling
    // samples (row by row from the top). When an allocation fails the
    // target has no sampler (GetRenderBuffer returns null).
    TRenderTarget(uint32_t width, uint32_t height, uint32_t superSampling);
    ~TRenderTarget();
    TRenderTarget(const TRenderTarget&) = delete;
    TRenderTarget& operator=(const TRenderTarget&) = delete;

    uint32_t GetWidth() const override { return Width; }
    uint32_t GetHeight() const override { return Height; }
    void* GetDepthBuffer() const override { return DepthBuffer; }
    void* GetAOBuffer() const override { return AOBuffer; }
    HZK_MSAMPLER GetRenderBuffer() const override { return RenderBuffer; }
    void* GetLightsBuffer(uint32_t index) const override;

private:
    uint32_t Width;
    uint32_t Height;
    void* DepthBuffer = nullptr;
    void* AOBuffer = nullptr;
    HZK_MSAMPLER RenderBuffer = nullptr;
    void* LightsBuffer[8] = {};
};

// The renderer as the factory functions hand it out.
class TRenderer : public _I_RENDERER {
public:
    virtual ~TRenderer() = default;
};

class TRenderer_01 final : public TRenderer {
public:
    // Copies settings (null: the defaults of RenderSettings_SetDefault),
    // applies RenderSettings_Clamp, creates the render target and the filter
    // map. A filter type the sampler does not know leaves the map absent:
    // every pixel then filters to (0, 0, 0, 0).
    explicit TRenderer_01(const _RENDER_SETTINGS_PARAM* settings);
    ~TRenderer_01() override;
    TRenderer_01(const TRenderer_01&) = delete;
    TRenderer_01& operator=(const TRenderer_01&) = delete;

    uint32_t GetWidth() const override { return Settings.Width; }
    uint32_t GetHeight() const override { return Settings.Height; }
    _RENDER_SETTINGS_PARAM* GetSettings(_RENDER_SETTINGS_PARAM* out) const override;
    _ZK_VEC4D_F32* GetPixelF(_ZK_VEC4D_F32* out, uint32_t x, uint32_t y) const override;
    uint32_t GetPixelL(uint32_t x, uint32_t y) const override;
    uint32_t GetProgressPer1000() const override;
    int32_t Render_f32(_I_SCENE3D* scene, _I_RENDER_MANAGER* manager) override;
    int32_t Render_f64(_I_SCENE3D* scene, _I_RENDER_MANAGER* manager) override;

    // Stores the progress in thousandths; a value below the stored one is
    // ignored, so concurrent workers never move it backwards. Thread-safe.
    void SetProgressPer1000(uint32_t progress);

    // False when something the render needs could not be allocated (the
    // sampler, or the filter map of a known filter type).
    bool IsComplete() const { return Complete; }
    TRenderTarget* GetRenderTarget() { return Target; }

    // Where the render reports its counters (null: nowhere). Call before
    // Render_f64; the counters must outlive the render.
    void SetCounters(TRenderCounters* counters) { Counters = counters; }
    // Limits the render to image rows `rows` (render_rows.h): only the blocks
    // those rows' pixels are filtered from are shaded (clipped to the rows
    // the filter reaches), and the final update covers those rows only; the
    // pixels there equal a whole render's, other rows hold no image. Every
    // row by default. Call before Render_f64.
    void SetRows(const torvane::render::TRenderRows& rows) { rows_ = rows; }

    // Internal: steps 4-9 of a render on a context that is already built -
    // cuts the grid into blocks, runs the workers with shade as the block
    // shading, polls the manager every 500 ms, joins the workers and has the
    // whole image updated once more. 0, or -1 without a sampler or when the
    // block list cannot be allocated.
    int32_t __ShadeBlocks(_RENDER_CONTEXT* context, _I_RENDER_MANAGER* manager,
                          RENDER_BLOCK_FN shade);
    // Internal, for the workers: done of count blocks are handled; sets the
    // progress and the counters. Thread-safe.
    void __ReportBlocksDone(uint32_t done, uint32_t count);

private:
    HZK_MSAMPLER_FNMAP FilterMap = nullptr;
    _RENDER_SETTINGS_PARAM Settings;
    TRenderTarget* Target = nullptr;
    std::atomic<uint32_t> ProgressPer1000{0};
    bool Complete = false;
    TRenderCounters* Counters = nullptr;
    torvane::render::TRenderRows rows_;
};

// Constructs a TRenderer_01 from settings into *out: 0; -1 for a null out;
// -3 when the renderer or its sampler or filter map cannot be allocated
// (*out is then null and nothing is kept).
int32_t CreateNewRenderer(const _RENDER_SETTINGS_PARAM* settings, TRenderer** out);
// Destroys a renderer (null is allowed): 0.
int32_t ReleaseRenderer(TRenderer* renderer);

#endif

// The renderer: one render of a scene into a pixel sampler, shaded by one
// worker thread per logical processor in 64 x 64-cell blocks.
//
// The render manager's render thread creates a renderer with
// CreateNewRenderer, calls Render_f64 once and releases it with
// ReleaseRenderer. Shaded samples stay in the renderer's sampler; finished
// pixels are filtered from them on demand (GetPixelF), which the render
// manager does for every block a worker finishes and once more for the whole
// image at the end. The renderer's internals (render target, block list,
// workers) are in renderer_internal.h.
#ifndef TORVANE_RENDER_RENDERER_H
#define TORVANE_RENDER_RENDERER_H

#include <atomic>
#include <cstdint>

#include "render/render_interfaces.h"
#include "render/render_rows.h"

// What a render reports while it runs and after it ends. All members are
// atomics: the renderer writes them from its threads, the user interface and
// torvane-render read them at any time. Seconds are wall time.
struct TRenderCounters {
    std::atomic<uint32_t> BlockCount{0}; // blocks of the sample grid
    std::atomic<uint32_t> BlocksDone{
        0}; // blocks handled so far (shaded, or skipped once cancelled)
    std::atomic<uint32_t> BlocksShaded{0}; // blocks shaded to their end
    std::atomic<uint32_t> Threads{0};      // worker threads started
    std::atomic<uint64_t> Triangles{0};    // faces of all meshes of the render scene
    std::atomic<double> SceneSeconds{0};   // building the render scene on the render thread
    std::atomic<double> SpaceSeconds{0};   // building the collision space
    std::atomic<double> ShadeSeconds{0};   // from starting the workers until all have ended

    void Reset();
};

// The renderer as the factory functions hand it out.
class TRenderer : public _I_RENDERER {
public:
    virtual ~TRenderer() = default;

    // Where the render reports its counters (null: nowhere). Call before
    // Render_f64; the counters must outlive the render.
    void SetCounters(TRenderCounters* counters) { counters_ = counters; }

protected:
    TRenderCounters* counters_ = nullptr;
};

// Constructs a TRenderer_01 from settings into *out: 0; -1 for a null out;
// -3 when the renderer or its sampler or filter map cannot be allocated
// (*out is then null and nothing is kept). With rows (render_rows.h) the
// renderer renders image rows `rows` only, one tile of a farm render: only
// the cells those rows' pixels are filtered from get samples and are shaded
// (in the blocks of a whole render, clipped to those cell rows), and the
// final update covers those rows only; the pixels there equal a whole
// render's, other rows hold no image. Every row by default.
int32_t CreateNewRenderer(const _RENDER_SETTINGS_PARAM* settings, TRenderer** out,
                          const torvane::render::TRenderRows& rows = {});
// Destroys a renderer (null is allowed): 0.
int32_t ReleaseRenderer(TRenderer* renderer);

#endif

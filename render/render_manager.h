// The render manager: the one object through which the user interface (and
// torvane-render) starts, watches, shows, cancels and saves a render.
//
// Render() takes a frozen copy of the scene and starts the render on a
// thread of its own; it returns at once. The workers of the render report
// every block back through the _I_RENDER_MANAGER operations; the manager
// converts the filtered pixels into a 32-bit display bitmap (gamma 1/2.2,
// render_display.h) that the render window copies to the screen with Draw(),
// and into a float render buffer (linear, unclamped) that the raw float
// bitmap writer saves. Both keep the last image until the next render
// overwrites them.
//
// Threads: every operation is thread-safe. The display lock (the display
// bitmap's canvas lock) serialises the view updates, Draw and the
// GetRenderBuffer_ operations; it is held only to copy pixels, and a thread
// that holds it (a Draw painter) may call them again.
#ifndef TORVANE_RENDER_RENDER_MANAGER_H
#define TORVANE_RENDER_RENDER_MANAGER_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "foundation/zk_bitmap.h"
#include "platform/display_bitmap.h"
#include "platform/platform.h"
#include "render/render_interfaces.h"
#include "render/renderer.h"

class TRenderThread;
namespace torvane::render {
class TRenderSnapshot;
}

// How the last render ended.
enum class TRenderResult : int32_t {
    None = 0,      // no render has run yet, or one is running
    Finished = 1,  // every block was shaded
    Cancelled = 2, // Escape or CancelRender stopped it; what was shaded is kept
    Failed = 3,    // something the render needs could not be built (a message said so)
};

class TRenderManager final : public _I_RENDER_MANAGER {
public:
    // renderWindow is the window that shows the image (kept, not used here).
    explicit TRenderManager(HPLATFORM_WINDOW renderWindow = nullptr);
    // Cancels a running render and waits for its thread (and its workers) to
    // end. Call on the thread that owns the manager.
    ~TRenderManager();
    TRenderManager(const TRenderManager&) = delete;
    TRenderManager& operator=(const TRenderManager&) = delete;

    void UpdateViewBeforeRender(_I_RENDERER* renderer, const _ZK_LRECT* rect) override;
    void UpdateViewAfterRender(_I_RENDERER* renderer, const _ZK_LRECT* rect) override;
    // Clears the busy flag when the Escape key is down (whichever window has
    // the focus); returns the busy flag.
    int32_t CheckRenderState() override;
    // Only grows while a render runs; Render starts it at 0 again.
    uint32_t GetProgressPer1000() override;
    int32_t CancelRender() override;
    // Takes a frozen copy of what the render needs from scene (on the calling
    // thread, cheaply: big meshes are shared, not copied; the render thread
    // builds the rest), so the scene may be edited or deleted as soon as
    // this returns, and renders it on a new render thread. 0 when started;
    // -1 when a render is still running or ending, or scene is null (nothing
    // changes); -2 when the copy or the thread could not be made (a message
    // says so). settings null means RenderSettings_SetDefault.
    int32_t Render(_I_SCENE3D* scene, const _RENDER_SETTINGS_PARAM* settings) override;

    // Limits the renders started afterwards to image rows `rows` (one tile of
    // a farm render, see CreateNewRenderer); every row by default. Call
    // on the thread that calls Render.
    void SetRows(const torvane::render::TRenderRows& rows) { rows_ = rows; }

    // Calls painter with the display bitmap under the display lock (the
    // render window copies it to the screen there) and resets the redraw
    // counter.
    void Draw(const std::function<void(const TDisplayBitmap&)>& painter);
    // Non-zero when the display bitmap changed since the last Draw.
    int32_t NeadForRedraw() const;

    // The float render buffer's size, 0 x 0 before the first image.
    uint32_t GetRenderBuffer_Width();
    uint32_t GetRenderBuffer_Height();
    // Copies count pixels (0: up to the end of the row) of image row row
    // (0 at the top) from column x into out: linear RGBA, unclamped. Returns
    // out, or null without a buffer, for a null out, for a row not below the
    // height, or a column range outside the row.
    _ZK_VEC4D_F32* GetRenderBuffer_LinePixels(_ZK_VEC4D_F32* out, uint32_t row, uint32_t x,
                                              uint32_t count);

    // True from an accepted Render until its render thread has released
    // everything (the busy flag drops earlier when a render is cancelled).
    bool IsRendering() const { return threadRunning_.load(std::memory_order_acquire); }
    // Blocks until the render thread has ended (at once when none runs).
    // Call on the thread that calls Render.
    void WaitForRender();
    // How the last render ended; None while one runs.
    TRenderResult GetLastRenderResult() const {
        return static_cast<TRenderResult>(lastResult_.load(std::memory_order_acquire));
    }
    // What the running or last render reported (blocks, threads, triangles,
    // timings); SnapshotSeconds is the time Render spent on the frozen copy
    // on the calling thread.
    const TRenderCounters& GetCounters() const { return counters_; }
    double GetSnapshotSeconds() const { return snapshotSeconds_.load(); }
    HPLATFORM_WINDOW GetRenderWindow() const { return renderWindow_; }

private:
    struct TRenderJob {
        TRenderManager* Manager;
        _I_SCENE3D* Scene;
        _RENDER_SETTINGS_PARAM Settings;
        torvane::render::TRenderRows Rows;
    };

    static void __Render(void* job);
    // The display lock: waits while other threads hold the canvas, then takes
    // it; a thread that holds it already takes it again at once.
    void LockDisplay();
    void UnlockDisplay();
    // Under the display lock: resizes the display bitmap to w x h when it
    // differs.
    void CheckDisplaySize(uint32_t w, uint32_t h);
    // Under the display lock: replaces a float buffer of another size and
    // creates a missing one; false when there is none afterwards.
    bool EnsureRenderBuffer(uint32_t w, uint32_t h);
    // The float buffer's size and format, zero without one; takes the lock.
    _ZK_BITMAP_STRUCT RenderBufferStruct();
    // Converts image rows top ... bottom - 1 of rect (already clamped) and
    // stores them in the display bitmap and the float buffer.
    void ConvertRows(const _I_RENDERER& renderer, const _ZK_LRECT& rect, int32_t top,
                     int32_t bottom, uint32_t progress);
    // Stores rows converted into linear and shown (width pixels each, from
    // column left) under the display lock, with the renderer's size w x h.
    void StoreRows(int32_t top, int32_t bottom, int32_t left, int32_t width,
                   const _ZK_VEC4D_F32* linear, const uint32_t* shown, uint32_t w, uint32_t h,
                   uint32_t progress);

    TDisplayBitmap display_;
    std::atomic<std::thread::id> displayOwner_{}; // the thread holding the display lock
    int32_t displayDepth_ = 0;                    // its holds; only that thread touches it
    HZK_BITMAP__* renderBuffer_ = nullptr;
    HPLATFORM_WINDOW renderWindow_;
    std::atomic<int32_t> busy_{0};
    std::atomic<int32_t> redrawCounter_{0};
    std::atomic<uint32_t> progress_{0};
    TRenderJob job_{};
    std::atomic<bool> threadRunning_{false};
    std::unique_ptr<TRenderThread> renderThread_;
    std::unique_ptr<torvane::render::TRenderSnapshot> snapshot_; // what the running render works on
    std::atomic<int32_t> lastResult_{0};
    std::atomic<double> snapshotSeconds_{0};
    TRenderCounters counters_;
    torvane::render::TRenderRows rows_;
};

#endif

// The render manager: render thread, busy flag, display lock, and the
// display and float buffer updates (the conversion itself is in
// render_display.cpp).
#include "render/render_manager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "platform/parallel_for.h"
#include "render/render_display.h"
#include "render/render_snapshot.h"
#include "render/renderer_internal.h"
#include "texts/ui_texts.h"

using torvane::render::kDisplayBandRows;

namespace {

// Pixels per piece when a band is converted without scratch memory.
constexpr int32_t kPieceWidth = 256;

void ShowError(const char* text) {
    TPlatform::Get().Message_Show(text, std::string(), TMessageKind::Error);
}

// Releases a renderer on every way out of the render thread.
struct TReleaseRenderer {
    void operator()(TRenderer* renderer) const { ReleaseRenderer(renderer); }
};

} // namespace

TRenderManager::TRenderManager(HPLATFORM_WINDOW renderWindow) : renderWindow_(renderWindow) {}

TRenderManager::~TRenderManager() {
    CancelRender();
    WaitForRender();
    if (renderBuffer_ != nullptr) ZK_Bitmap_Release(renderBuffer_);
}

void TRenderManager::LockDisplay() {
    const std::thread::id self = std::this_thread::get_id();
    if (displayOwner_.load(std::memory_order_acquire) != self) {
        // Wait politely while another thread holds the canvas, then take it.
        // Only other threads' holds count: this thread holds none here.
        while (display_.LockCount() > 0) TPlatform::Get().System_Sleep(1);
    }
    display_.Lock();
    if (displayDepth_++ == 0) displayOwner_.store(self, std::memory_order_release);
}

void TRenderManager::UnlockDisplay() {
    if (--displayDepth_ == 0) displayOwner_.store(std::thread::id(), std::memory_order_release);
    display_.Unlock();
}

void TRenderManager::CheckDisplaySize(uint32_t w, uint32_t h) {
    if (static_cast<uint32_t>(display_.Width()) != w ||
        static_cast<uint32_t>(display_.Height()) != h)
        display_.SetSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
}

bool TRenderManager::EnsureRenderBuffer(uint32_t w, uint32_t h) {
    if (renderBuffer_ != nullptr) {
        _ZK_BITMAP_STRUCT desc;
        if (ZK_Bitmap_GetStruct(renderBuffer_, &desc) != 0 || desc.Width != w || desc.Height != h) {
            ZK_Bitmap_Release(renderBuffer_);
            renderBuffer_ = nullptr;
        }
    }
    if (renderBuffer_ == nullptr && w > 0 && h > 0) {
        const _ZK_BITMAP_STRUCT desc = {w, h, ZK_PIXFMT_RGBA_F32};
        if (ZK_Bitmap_Create(&renderBuffer_, &desc) != 0) renderBuffer_ = nullptr;
    }
    return renderBuffer_ != nullptr;
}

void TRenderManager::UpdateViewBeforeRender(_I_RENDERER* renderer, const _ZK_LRECT* rect) {
    if (renderer == nullptr || rect == nullptr) return;
    const uint32_t w = renderer->GetWidth(), h = renderer->GetHeight();
    const _ZK_LRECT r = torvane::render::ClampToImage(*rect, w, h);
    LockDisplay();
    CheckDisplaySize(w, h);
    torvane::render::MarkBlock(display_, r);
    UnlockDisplay();
    redrawCounter_.fetch_add(1, std::memory_order_relaxed);
}

void TRenderManager::StoreRows(int32_t top, int32_t bottom, int32_t left, int32_t width,
                               const _ZK_VEC4D_F32* linear, const uint32_t* shown, uint32_t w,
                               uint32_t h, uint32_t progress) {
    LockDisplay();
    torvane::render::StoreMax(progress_, progress);
    CheckDisplaySize(w, h);
    const bool haveBuffer = EnsureRenderBuffer(w, h);
    const bool haveDisplay = display_.Width() >= left + width && display_.Height() >= bottom;
    for (int32_t y = top; y < bottom && width > 0; ++y) {
        const size_t offset = static_cast<size_t>(y - top) * static_cast<size_t>(width);
        if (haveDisplay)
            std::memcpy(display_.Row(y) + left, shown + offset,
                        static_cast<size_t>(width) * sizeof(uint32_t));
        if (haveBuffer)
            ZK_Bitmap_SetPixelsData(renderBuffer_, linear + offset, static_cast<uint32_t>(y),
                                    static_cast<uint32_t>(left), static_cast<uint32_t>(width));
    }
    UnlockDisplay();
}

void TRenderManager::ConvertRows(const _I_RENDERER& renderer, const _ZK_LRECT& r, int32_t top,
                                 int32_t bottom, uint32_t progress) {
    const uint32_t w = renderer.GetWidth(), h = renderer.GetHeight();
    const int32_t width = r.Right - r.Left;
    std::vector<_ZK_VEC4D_F32> linear;
    std::vector<uint32_t> shown;
    bool scratch = true;
    try {
        const size_t n = static_cast<size_t>(width) * static_cast<size_t>(bottom - top);
        linear.resize(n);
        shown.resize(n);
    } catch (const std::bad_alloc&) {
        scratch = false;
    }
    if (!scratch) {
        // No scratch memory: convert in small pieces on the stack, taking the
        // lock for each, so the update is slower but complete.
        _ZK_VEC4D_F32 pieceLinear[kPieceWidth];
        uint32_t pieceShown[kPieceWidth];
        StoreRows(top, top, r.Left, 0, pieceLinear, pieceShown, w, h, progress); // sizes only
        for (int32_t y = top; y < bottom; ++y) {
            for (int32_t x = r.Left; x < r.Right; x += kPieceWidth) {
                const int32_t x1 = std::min(x + kPieceWidth, r.Right);
                torvane::render::ConvertRow(renderer, y, x, x1, pieceLinear, pieceShown);
                StoreRows(y, y + 1, x, x1 - x, pieceLinear, pieceShown, w, h, progress);
            }
        }
        return;
    }
    // Converted before the display lock is taken, so callers serialise only
    // on the copy.
    for (int32_t y = top; y < bottom; ++y) {
        const size_t offset = static_cast<size_t>(y - top) * static_cast<size_t>(width);
        torvane::render::ConvertRow(renderer, y, r.Left, r.Right, linear.data() + offset,
                                    shown.data() + offset);
    }
    StoreRows(top, bottom, r.Left, width, linear.data(), shown.data(), w, h, progress);
}

void TRenderManager::UpdateViewAfterRender(_I_RENDERER* renderer, const _ZK_LRECT* rect) {
    if (renderer == nullptr || rect == nullptr) return;
    const _ZK_LRECT r =
        torvane::render::ClampToImage(*rect, renderer->GetWidth(), renderer->GetHeight());
    const uint32_t progress = renderer->GetProgressPer1000();
    // An empty rectangle still makes one pass: it sizes the display and the
    // float buffer.
    const int32_t bands = std::max(1, (r.Bottom - r.Top + kDisplayBandRows - 1) / kDisplayBandRows);
    // A block is one band, converted on the calling worker; a large region
    // (the final update of the whole image, when no worker is left to share
    // it with) is spread over the processors.
    torvane::ParallelFor(static_cast<size_t>(bands), 1, [&](size_t b0, size_t b1) {
        for (size_t band = b0; band < b1; ++band) {
            const int32_t top = r.Top + static_cast<int32_t>(band) * kDisplayBandRows;
            ConvertRows(*renderer, r, top, std::min(top + kDisplayBandRows, r.Bottom), progress);
        }
    });
    redrawCounter_.fetch_add(1, std::memory_order_relaxed);
}

int32_t TRenderManager::CheckRenderState() {
    if (TPlatform::Get().Key_IsEscapeDown()) busy_.store(0, std::memory_order_release);
    return busy_.load(std::memory_order_acquire);
}

uint32_t TRenderManager::GetProgressPer1000() {
    return progress_.load(std::memory_order_relaxed);
}

int32_t TRenderManager::CancelRender() {
    return busy_.exchange(0, std::memory_order_acq_rel) != 0 ? 1 : 0;
}

int32_t TRenderManager::Render(_I_SCENE3D* scene, const _RENDER_SETTINGS_PARAM* settings) {
    if (scene == nullptr || busy_.load(std::memory_order_acquire) != 0) return -1;
    bool idle = false;
    if (!threadRunning_.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) return -1;
    // The previous render thread has cleared its flag; collect it.
    renderThread_.reset();

    // The frozen copy is taken here, on the caller's thread: from now on the
    // render never reads the scene itself.
    const auto start = std::chrono::steady_clock::now();
    snapshot_ = torvane::render::TRenderSnapshot::Take(scene);
    if (!snapshot_) {
        threadRunning_.store(false, std::memory_order_release);
        ShowError(torvane::texts::kFailedCreateRenderer);
        return -2;
    }
    job_.Manager = this;
    job_.Scene = snapshot_.get();
    if (settings != nullptr)
        job_.Settings = *settings;
    else
        RenderSettings_SetDefault(&job_.Settings);
    job_.Rows = rows_;
    counters_.Reset();
    progress_.store(0, std::memory_order_relaxed);
    snapshotSeconds_.store(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    lastResult_.store(static_cast<int32_t>(TRenderResult::None), std::memory_order_release);

    busy_.store(1, std::memory_order_release);
    redrawCounter_.store(0, std::memory_order_relaxed);
    try {
        renderThread_ = std::make_unique<TRenderThread>(__Render, &job_);
    } catch (const std::exception&) {
        snapshot_.reset();
        busy_.store(0, std::memory_order_release);
        threadRunning_.store(false, std::memory_order_release);
        ShowError(torvane::texts::kFailedCreateRenderer);
        return -2;
    }
    return 0;
}

void TRenderManager::__Render(void* argument) {
    TRenderJob& job = *static_cast<TRenderJob*>(argument);
    TRenderManager& manager = *job.Manager;
    TRenderResult result = TRenderResult::Failed;
    try {
        TRenderer* created = nullptr;
        if (CreateNewRenderer(&job.Settings, &created, job.Rows) != 0) {
            ShowError(torvane::texts::kFailedCreateRenderer);
        } else {
            const std::unique_ptr<TRenderer, TReleaseRenderer> renderer(created);
            renderer->SetCounters(&manager.counters_);
            if (renderer->Render_f64(job.Scene, &manager) >= 0) {
                // Finished when every block was shaded to its end, even if
                // the busy flag cleared during the final update; otherwise a
                // cancellation cut it short.
                const TRenderCounters& c = manager.counters_;
                const uint32_t blocks = c.BlockCount.load();
                result = blocks > 0 && c.BlocksShaded.load() == blocks ? TRenderResult::Finished
                                                                       : TRenderResult::Cancelled;
            }
        }
    } catch (const std::exception&) {
        // Out of memory somewhere in the render: it failed, and says so.
        ShowError(torvane::texts::kRenderOutOfMemory);
        result = TRenderResult::Failed;
    }
    // The busy flag is 0 afterwards whether the render finished or was
    // cancelled.
    manager.CancelRender();
    manager.snapshot_.reset();
    manager.lastResult_.store(static_cast<int32_t>(result), std::memory_order_release);
    manager.threadRunning_.store(false, std::memory_order_release);
}

void TRenderManager::WaitForRender() {
    if (renderThread_) renderThread_->Join();
}

void TRenderManager::Draw(const std::function<void(const TDisplayBitmap&)>& painter) {
    LockDisplay();
    if (painter) painter(display_);
    redrawCounter_.store(0, std::memory_order_relaxed);
    UnlockDisplay();
}

int32_t TRenderManager::NeadForRedraw() const {
    return redrawCounter_.load(std::memory_order_relaxed);
}

_ZK_BITMAP_STRUCT TRenderManager::RenderBufferStruct() {
    LockDisplay();
    _ZK_BITMAP_STRUCT desc = {0, 0, 0};
    if (renderBuffer_ != nullptr) ZK_Bitmap_GetStruct(renderBuffer_, &desc);
    UnlockDisplay();
    return desc;
}

uint32_t TRenderManager::GetRenderBuffer_Width() {
    return RenderBufferStruct().Width;
}

uint32_t TRenderManager::GetRenderBuffer_Height() {
    return RenderBufferStruct().Height;
}

_ZK_VEC4D_F32* TRenderManager::GetRenderBuffer_LinePixels(_ZK_VEC4D_F32* out, uint32_t row,
                                                          uint32_t x, uint32_t count) {
    if (out == nullptr) return nullptr;
    LockDisplay();
    const bool ok =
        renderBuffer_ != nullptr && ZK_Bitmap_GetPixelsData(renderBuffer_, out, row, x, count) == 0;
    UnlockDisplay();
    return ok ? out : nullptr;
}

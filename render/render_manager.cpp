// The render manager: render thread, busy flag, block marks, display and
// float buffer updates.
#include "render/render_manager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <math.h>
#include <new>
#include <thread>
#include <vector>

#include "foundation/zk_color.h"
#include "render/render_snapshot.h"
#include "render/renderer_internal.h"

namespace {

// Rows converted per display-lock hold: bounds the scratch memory of a
// full-image update.
constexpr int32_t kBandRows = 64;

// The grey of the block marks, as a display word (0x00RRGGBB).
constexpr uint32_t kMarkColor = 0x00808080u;

// rect limited to the w x h image.
_ZK_LRECT ClampToImage(const _ZK_LRECT& rect, uint32_t w, uint32_t h) {
    const int32_t iw = static_cast<int32_t>(std::min<uint32_t>(w, INT32_MAX));
    const int32_t ih = static_cast<int32_t>(std::min<uint32_t>(h, INT32_MAX));
    _ZK_LRECT r;
    r.Left = std::clamp(rect.Left, 0, iw);
    r.Top = std::clamp(rect.Top, 0, ih);
    r.Right = std::clamp(rect.Right, r.Left, iw);
    r.Bottom = std::clamp(rect.Bottom, r.Top, ih);
    return r;
}

// A filtered linear colour as the display shows it: gamma-converted channels
// packed R | G << 8 | B << 16, then reordered to blue, green, red, zero
// bytes. The reorder drops alpha, so alpha is not converted at all.
uint32_t DisplayPixel(const _ZK_VEC4D_F32& c) {
    const uint32_t packed = static_cast<uint32_t>(__convert_ch_bygamma(c.x)) |
                            static_cast<uint32_t>(__convert_ch_bygamma(c.y)) << 8 |
                            static_cast<uint32_t>(__convert_ch_bygamma(c.z)) << 16;
    return ZK_Clr_RGBA_U8_ReOrder(packed, 0x10002u, 0x10001u, 0x10000u, 0u);
}

// A GDI-style line from (x0, y0) to (x1, y1), end point not set, both points
// first clamped into [L, R] x [T, B] of r. The marks are horizontal or
// vertical; each coordinate steps until it reaches its end.
void MarkLine(TDisplayBitmap& bitmap, const _ZK_LRECT& r, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1) {
    x0 = std::clamp(x0, r.Left, r.Right);
    x1 = std::clamp(x1, r.Left, r.Right);
    y0 = std::clamp(y0, r.Top, r.Bottom);
    y1 = std::clamp(y1, r.Top, r.Bottom);
    for (int32_t x = x0, y = y0; x != x1 || y != y1;) {
        if (x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height())
            bitmap.Row(y)[x] = kMarkColor;
        if (x != x1) x += x1 > x ? 1 : -1;
        if (y != y1) y += y1 > y ? 1 : -1;
    }
}

} // namespace

uint8_t __convert_ch_bygamma(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(powf(v, 0.45454544f) * 255.99f);
}

TRenderManager::TRenderManager(HPLATFORM_WINDOW renderWindow) : RenderWindow(renderWindow) {}

TRenderManager::~TRenderManager() {
    CancelRender();
    WaitForRender();
    if (RenderBuffer != nullptr) ZK_Bitmap_Release(RenderBuffer);
}

void TRenderManager::__LockDisplay() {
    // Wait politely while someone holds the canvas, then take it.
    while (Display.LockCount() > 0) TPlatform::Get().System_Sleep(1);
    Display.Lock();
}

void TRenderManager::__UnlockDisplay() {
    Display.Unlock();
}

void TRenderManager::__CheckDisplaySize(uint32_t w, uint32_t h) {
    if (static_cast<uint32_t>(Display.Width()) != w || static_cast<uint32_t>(Display.Height()) != h)
        Display.SetSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
}

bool TRenderManager::__EnsureRenderBuffer(uint32_t w, uint32_t h) {
    if (RenderBuffer != nullptr) {
        _ZK_BITMAP_STRUCT desc;
        if (ZK_Bitmap_GetStruct(RenderBuffer, &desc) != 0 || desc.Width != w || desc.Height != h) {
            ZK_Bitmap_Release(RenderBuffer);
            RenderBuffer = nullptr;
        }
    }
    if (RenderBuffer == nullptr && w > 0 && h > 0) {
        const _ZK_BITMAP_STRUCT desc = {w, h, ZK_PIXFMT_RGBA_F32};
        if (ZK_Bitmap_Create(&RenderBuffer, &desc) != 0) RenderBuffer = nullptr;
    }
    return RenderBuffer != nullptr;
}

void TRenderManager::UpdateViewBeforeRender(_I_RENDERER* renderer, const _ZK_LRECT* rect) {
    if (renderer == nullptr || rect == nullptr) return;
    const uint32_t w = renderer->GetWidth(), h = renderer->GetHeight();
    const _ZK_LRECT r = ClampToImage(*rect, w, h);
    const int32_t L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
    __LockDisplay();
    __CheckDisplaySize(w, h);
    // Two 4-pixel lines at each corner.
    MarkLine(Display, r, L, T, L + 4, T);
    MarkLine(Display, r, L, T + 1, L, T + 4);
    MarkLine(Display, r, R - 4, T, R, T);
    MarkLine(Display, r, R - 1, T + 1, R - 1, T + 4);
    MarkLine(Display, r, L, B - 1, L + 4, B - 1);
    MarkLine(Display, r, L, B - 4, L, B - 1);
    MarkLine(Display, r, R - 4, B - 1, R, B - 1);
    MarkLine(Display, r, R - 1, B - 4, R - 1, B - 1);
    __UnlockDisplay();
    RedrawCounter.fetch_add(1, std::memory_order_relaxed);
}

void TRenderManager::UpdateViewAfterRender(_I_RENDERER* renderer, const _ZK_LRECT* rect) {
    if (renderer == nullptr || rect == nullptr) return;
    const uint32_t w = renderer->GetWidth(), h = renderer->GetHeight();
    const _ZK_LRECT r = ClampToImage(*rect, w, h);
    const uint32_t progress = renderer->GetProgressPer1000();
    const int32_t width = r.Right - r.Left;
    // An empty rectangle still makes one pass: it sizes the display and the
    // float buffer.
    const int32_t bands = std::max(1, (r.Bottom - r.Top + kBandRows - 1) / kBandRows);
    std::atomic<int32_t> nextBand{0};

    // Converts bands of rows until none is left. The conversion of a band
    // happens before the display lock is taken, so callers serialise only
    // on the copy.
    const auto convertBands = [&] {
        std::vector<_ZK_VEC4D_F32> linear;
        std::vector<uint32_t> shown;
        try {
            const size_t rows = static_cast<size_t>(std::min(kBandRows, r.Bottom - r.Top));
            linear.resize(static_cast<size_t>(width) * rows);
            shown.resize(static_cast<size_t>(width) * rows);
        } catch (const std::bad_alloc&) {
            return;
        }
        for (int32_t band; (band = nextBand.fetch_add(1)) < bands;) {
            const int32_t top = r.Top + band * kBandRows;
            const int32_t bottom = std::min(top + kBandRows, r.Bottom);
            size_t i = 0;
            for (int32_t y = top; y < bottom; ++y) {
                for (int32_t x = r.Left; x < r.Right; ++x, ++i) {
                    _ZK_VEC4D_F32& c = linear[i];
                    if (renderer->GetPixelF(&c, static_cast<uint32_t>(x),
                                            static_cast<uint32_t>(y)) == nullptr)
                        c = {0.0f, 0.0f, 0.0f, 0.0f};
                    shown[i] = DisplayPixel(c);
                }
            }

            __LockDisplay();
            Progress.store(progress, std::memory_order_relaxed);
            __CheckDisplaySize(w, h);
            const bool haveBuffer = __EnsureRenderBuffer(w, h);
            const bool haveDisplay = Display.Width() >= r.Right && Display.Height() >= bottom;
            for (int32_t y = top; y < bottom && width > 0; ++y) {
                const size_t offset = static_cast<size_t>(y - top) * width;
                if (haveDisplay)
                    std::memcpy(Display.Row(y) + r.Left, shown.data() + offset,
                                static_cast<size_t>(width) * sizeof(uint32_t));
                if (haveBuffer)
                    ZK_Bitmap_SetPixelsData(RenderBuffer, linear.data() + offset,
                                            static_cast<uint32_t>(y), static_cast<uint32_t>(r.Left),
                                            static_cast<uint32_t>(width));
            }
            __UnlockDisplay();
        }
    };

    // A block is converted on the calling worker; a large region (the final
    // update of the whole image) is shared with helper threads, since no
    // worker is left to share it with.
    std::vector<std::thread> helpers;
    const uint32_t wanted = std::min<uint32_t>(TPlatform::Get().System_GetProcessorCount(),
                                               static_cast<uint32_t>(bands));
    for (uint32_t i = 1; i < wanted; ++i) {
        try {
            helpers.emplace_back(convertBands);
        } catch (const std::exception&) {
            break; // fewer helpers; the calling thread converts the rest
        }
    }
    convertBands();
    for (std::thread& t : helpers) t.join();
    RedrawCounter.fetch_add(1, std::memory_order_relaxed);
}

int32_t TRenderManager::CheckRenderState() {
    if (TPlatform::Get().Key_IsEscapeDown()) Busy.store(0, std::memory_order_release);
    return Busy.load(std::memory_order_acquire);
}

uint32_t TRenderManager::GetProgressPer1000() {
    return Progress.load(std::memory_order_relaxed);
}

int32_t TRenderManager::CancelRender() {
    return Busy.exchange(0, std::memory_order_acq_rel) != 0 ? 1 : 0;
}

int32_t TRenderManager::Render(_I_SCENE3D* scene, const _RENDER_SETTINGS_PARAM* settings) {
    if (scene == nullptr || Busy.load(std::memory_order_acquire) != 0) return -1;
    bool idle = false;
    if (!ThreadRunning.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) return -1;
    // The previous render thread has cleared its flag; collect it.
    RenderThread.reset();

    // The frozen copy is taken here, on the caller's thread: from now on the
    // render never reads the scene itself.
    const auto start = std::chrono::steady_clock::now();
    Snapshot = TRenderSnapshot::Take(scene);
    if (!Snapshot) {
        ThreadRunning.store(false, std::memory_order_release);
        TPlatform::Get().Message_Show("Failed CreateRenderer!", std::string(), TMessageKind::Error);
        return -2;
    }
    Job.Manager = this;
    Job.Scene = Snapshot.get();
    if (settings != nullptr)
        Job.Settings = *settings;
    else
        RenderSettings_SetDefault(&Job.Settings);
    Job.SettingsPtr = &Job.Settings;
    Job.Rows = rows_;
    Counters.Reset();
    SnapshotSeconds.store(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    LastResult.store(static_cast<int32_t>(TRenderResult::None), std::memory_order_release);

    Busy.store(1, std::memory_order_release);
    RedrawCounter.store(0, std::memory_order_relaxed);
    try {
        RenderThread = std::make_unique<TRenderThread>(__Render, &Job);
    } catch (const std::exception&) {
        Snapshot.reset();
        Busy.store(0, std::memory_order_release);
        ThreadRunning.store(false, std::memory_order_release);
        TPlatform::Get().Message_Show("Failed CreateRenderer!", std::string(), TMessageKind::Error);
        return -2;
    }
    return 0;
}

void TRenderManager::__Render(void* argument) {
    _RENDER_JOB& job = *static_cast<_RENDER_JOB*>(argument);
    TRenderManager& manager = *job.Manager;
    TRenderResult result = TRenderResult::Failed;
    try {
        TRenderer* renderer = nullptr;
        if (CreateNewRenderer(job.SettingsPtr, &renderer) != 0) {
            TPlatform::Get().Message_Show("Failed CreateRenderer!", std::string(),
                                          TMessageKind::Error);
        } else {
            static_cast<TRenderer_01*>(renderer)->SetCounters(&manager.Counters);
            static_cast<TRenderer_01*>(renderer)->SetRows(job.Rows);
            if (renderer->Render_f64(job.Scene, &manager) >= 0) result = TRenderResult::Finished;
            ReleaseRenderer(renderer);
        }
    } catch (const std::exception&) {
        // Out of memory somewhere in the render: it counts as failed.
        result = TRenderResult::Failed;
    }
    // The busy flag is 0 afterwards whether the render finished or was
    // cancelled; a render that lost it on the way was cancelled.
    const bool wasBusy = manager.CancelRender() != 0;
    if (result == TRenderResult::Finished && !wasBusy) result = TRenderResult::Cancelled;
    manager.Snapshot.reset();
    manager.LastResult.store(static_cast<int32_t>(result), std::memory_order_release);
    manager.ThreadRunning.store(false, std::memory_order_release);
}

void TRenderManager::WaitForRender() {
    if (RenderThread) RenderThread->Join();
}

void TRenderManager::Draw(const std::function<void(const TDisplayBitmap&)>& painter) {
    __LockDisplay();
    if (painter) painter(Display);
    RedrawCounter.store(0, std::memory_order_relaxed);
    __UnlockDisplay();
}

int32_t TRenderManager::NeadForRedraw() const {
    return RedrawCounter.load(std::memory_order_relaxed);
}

_ZK_BITMAP_STRUCT TRenderManager::__GetRenderBufferStruct() {
    __LockDisplay();
    _ZK_BITMAP_STRUCT desc = {0, 0, 0};
    if (RenderBuffer != nullptr) ZK_Bitmap_GetStruct(RenderBuffer, &desc);
    __UnlockDisplay();
    return desc;
}

uint32_t TRenderManager::GetRenderBuffer_Width() {
    return __GetRenderBufferStruct().Width;
}

uint32_t TRenderManager::GetRenderBuffer_Height() {
    return __GetRenderBufferStruct().Height;
}

_ZK_VEC4D_F32* TRenderManager::GetRenderBuffer_LinePixels(_ZK_VEC4D_F32* out, uint32_t row,
                                                          uint32_t x, uint32_t count) {
    if (out == nullptr) return nullptr;
    __LockDisplay();
    const bool ok =
        RenderBuffer != nullptr && ZK_Bitmap_GetPixelsData(RenderBuffer, out, row, x, count) == 0;
    __UnlockDisplay();
    return ok ? out : nullptr;
}

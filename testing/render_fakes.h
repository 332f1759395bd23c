// Test stand-ins for the renderer and the render manager: a block shading
// that follows the real one's protocol with colours fixed by the cell, a
// renderer whose pixels come from a function, and a manager that records what
// it is asked; and the filtered image of a renderer.
#ifndef TORVANE_TESTING_RENDER_FAKES_H
#define TORVANE_TESTING_RENDER_FAKES_H

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "render/render_interfaces.h"
#include "render/render_settings.h"
#include "render/zk_msampler.h"

namespace render_test {

// The colour the test shading gives sample s of grid cell (gx, gy): varies
// along both axes and between samples, so a flip, a swap or a lost block
// shows.
inline _ZK_VEC4D_F32 CellColor(int32_t gx, int32_t gy, uint32_t s) {
    return {0.001f * static_cast<float>(gx), 0.002f * static_cast<float>(gy),
            0.05f * static_cast<float>(s + 1), 1.0f};
}

// A block shading with the protocol of the real one: stop before the block
// when the manager says so, mark the visible part, then for every cell check
// the manager, lock, write, unlock, and finally have the visible part drawn;
// -2 when the manager stopped it.
inline int32_t ShadeBlockWithCellColors(_I_RENDERER* renderer, _RENDER_CONTEXT*,
                                        _I_RENDER_MANAGER* manager, _I_RENDER_TARGET* target,
                                        const _RENDER_SETTINGS_PARAM*, const _ZK_LRECT* block) {
    HZK_MSAMPLER sampler = target->GetRenderBuffer();
    const int32_t w = static_cast<int32_t>(target->GetWidth());
    const int32_t h = static_cast<int32_t>(target->GetHeight());
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ZK_MSampler_Get_IJ(sampler, &x0, &y0, block->Left, block->Top);
    ZK_MSampler_Get_IJ(sampler, &x1, &y1, block->Right, block->Bottom);
    const _ZK_LRECT visible = {x0 < 0 ? 0 : x0, y0 < 0 ? 0 : y0, x1 > w ? w : x1, y1 > h ? h : y1};
    if (manager->CheckRenderState() != 1) return -2;
    const bool marked = visible.Right > visible.Left && visible.Bottom > visible.Top;
    if (marked) manager->UpdateViewBeforeRender(renderer, &visible);
    bool cutShort = false;
    for (int32_t gy = block->Top; gy < block->Bottom; ++gy) {
        for (int32_t gx = block->Left; gx < block->Right; ++gx) {
            if (manager->CheckRenderState() != 1) {
                cutShort = true;
                continue;
            }
            _ZK_MSAMPLER_LOCK lock;
            if (ZK_MSampler_LockSampler(sampler, &lock, static_cast<uint32_t>(gx),
                                        static_cast<uint32_t>(gy)) != 0)
                continue;
            for (uint32_t s = 0; s < lock.N * lock.N; ++s)
                lock.Samples[s].Color = CellColor(gx, gy, s);
            ZK_MSampler_UnlockSampler(sampler, static_cast<uint32_t>(gx),
                                      static_cast<uint32_t>(gy));
        }
    }
    if (marked) manager->UpdateViewAfterRender(renderer, &visible);
    return cutShort ? -2 : 0;
}

// A renderer whose pixels are pixel(x, y); only the getters work.
class TFunctionRenderer final : public _I_RENDERER {
public:
    TFunctionRenderer(uint32_t w, uint32_t h, std::function<_ZK_VEC4D_F32(uint32_t, uint32_t)> f)
        : W(w), H(h), Pixel(std::move(f)) {}
    uint32_t GetWidth() const override { return W; }
    uint32_t GetHeight() const override { return H; }
    _RENDER_SETTINGS_PARAM* GetSettings(_RENDER_SETTINGS_PARAM* out) const override { return out; }
    _ZK_VEC4D_F32* GetPixelF(_ZK_VEC4D_F32* out, uint32_t x, uint32_t y) const override {
        *out = Pixel(x, y);
        return out;
    }
    uint32_t GetPixelL(uint32_t, uint32_t) const override { return 0; }
    uint32_t GetProgressPer1000() const override { return Progress; }
    int32_t Render_f32(_I_SCENE3D*, _I_RENDER_MANAGER*) override { return -1; }
    int32_t Render_f64(_I_SCENE3D*, _I_RENDER_MANAGER*) override { return -1; }

    uint32_t Progress = 0;

private:
    uint32_t W, H;
    std::function<_ZK_VEC4D_F32(uint32_t, uint32_t)> Pixel;
};

// A manager that records the view updates and says "stop" once StopAfter
// CheckRenderState calls have been answered (never when StopAfter is 0).
class TRecordingManager final : public _I_RENDER_MANAGER {
public:
    void UpdateViewBeforeRender(_I_RENDERER*, const _ZK_LRECT* rect) override {
        std::lock_guard<std::mutex> lock(Mutex);
        Before.push_back(*rect);
    }
    void UpdateViewAfterRender(_I_RENDERER*, const _ZK_LRECT* rect) override {
        std::lock_guard<std::mutex> lock(Mutex);
        After.push_back(*rect);
    }
    int32_t CheckRenderState() override {
        const uint64_t n = Checks.fetch_add(1) + 1;
        if (StopAfter != 0 && n > StopAfter) Going.store(0);
        return Going.load();
    }
    uint32_t GetProgressPer1000() override { return 0; }
    int32_t CancelRender() override { return Going.exchange(0); }
    int32_t Render(_I_SCENE3D*, const _RENDER_SETTINGS_PARAM*) override { return -1; }

    std::mutex Mutex;
    std::vector<_ZK_LRECT> Before, After;
    std::atomic<uint64_t> Checks{0};
    std::atomic<int32_t> Going{1};
    uint64_t StopAfter = 0;
};

// The main window's settings with another image size and sample count.
inline _RENDER_SETTINGS_PARAM Settings(uint32_t w, uint32_t h, uint32_t ss) {
    _RENDER_SETTINGS_PARAM s;
    RenderSettings_SetDefault(&s);
    s.Width = w;
    s.Height = h;
    s.SuperSampling = ss;
    return s;
}

inline bool SameRect(const _ZK_LRECT& a, const _ZK_LRECT& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// Every pixel of the renderer's image, filtered, row by row; each one is
// expected to be there (GetPixelF not null).
inline std::vector<_ZK_VEC4D_F32> RendererImage(const _I_RENDERER& r) {
    std::vector<_ZK_VEC4D_F32> px(static_cast<size_t>(r.GetWidth()) * r.GetHeight());
    for (uint32_t y = 0; y < r.GetHeight(); ++y)
        for (uint32_t x = 0; x < r.GetWidth(); ++x)
            EXPECT_NE(r.GetPixelF(&px[static_cast<size_t>(y) * r.GetWidth() + x], x, y), nullptr);
    return px;
}

} // namespace render_test

#endif

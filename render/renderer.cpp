// The render target, the renderer's construction and pixel access, and the
// factory functions. The render itself is in renderer_render.cpp, the
// workers in renderer_workers.cpp.
#include "render/renderer.h"

#include <new>

#include "foundation/zk_color.h"

void RenderCounter_StoreMax(std::atomic<uint32_t>& counter, uint32_t value) {
    uint32_t old = counter.load(std::memory_order_relaxed);
    while (old < value && !counter.compare_exchange_weak(old, value, std::memory_order_relaxed)) {}
}

void TRenderCounters::Reset() {
    BlockCount.store(0);
    BlocksDone.store(0);
    Threads.store(0);
    Triangles.store(0);
    SpaceSeconds.store(0.0);
    ShadeSeconds.store(0.0);
}

TRenderTarget::TRenderTarget(uint32_t width, uint32_t height, uint32_t superSampling)
    : Width(width), Height(height) {
    HZK_MSAMPLER sampler = nullptr;
    if (ZK_MSampler_Create(&sampler, width, height, RENDER_TARGET_BORDER) != ZK_MSAMPLER_OK) return;
    uint32_t gridWidth = 0, gridHeight = 0;
    ZK_MSampler_GetSamplersSize(sampler, &gridWidth, &gridHeight);
    for (uint32_t row = 0; row < gridHeight; ++row) {
        for (uint32_t column = 0; column < gridWidth; ++column) {
            if (ZK_MSampler_SetSampler_WH(sampler, column, row, superSampling) != ZK_MSAMPLER_OK) {
                ZK_MSampler_Release(sampler);
                return;
            }
        }
    }
    RenderBuffer = sampler;
}

TRenderTarget::~TRenderTarget() {
    if (RenderBuffer != nullptr) ZK_MSampler_Release(RenderBuffer);
}

void* TRenderTarget::GetLightsBuffer(uint32_t index) const {
    return index < 8 ? LightsBuffer[index] : nullptr;
}

TRenderer_01::TRenderer_01(const _RENDER_SETTINGS_PARAM* settings) {
    if (settings != nullptr)
        Settings = *settings;
    else
        RenderSettings_SetDefault(&Settings);
    RenderSettings_Clamp(&Settings);

    Target =
        new (std::nothrow) TRenderTarget(Settings.Width, Settings.Height, Settings.SuperSampling);
    const int32_t mapStatus =
        ZK_MSampler_FnMap_Create(&FilterMap, Settings.FilterType, Settings.FilterMapSize);
    if (mapStatus != ZK_MSAMPLER_OK) FilterMap = nullptr;
    // An unknown filter type is not a failure: its pixels filter to zero.
    const bool mapOk = mapStatus == ZK_MSAMPLER_OK || mapStatus == ZK_MSAMPLER_E_FILTER_TYPE;
    Complete = Target != nullptr && Target->GetRenderBuffer() != nullptr && mapOk;
}

TRenderer_01::~TRenderer_01() {
    if (FilterMap != nullptr) ZK_MSampler_FnMap_Release(FilterMap);
    delete Target;
}

_RENDER_SETTINGS_PARAM* TRenderer_01::GetSettings(_RENDER_SETTINGS_PARAM* out) const {
    if (out != nullptr) *out = Settings;
    return out;
}

_ZK_VEC4D_F32* TRenderer_01::GetPixelF(_ZK_VEC4D_F32* out, uint32_t x, uint32_t y) const {
    if (out == nullptr || Target == nullptr) return nullptr;
    const int32_t status = ZK_MSampler_RenderPixel(
        Target->GetRenderBuffer(), out, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
        Settings.FilterRadius, Settings.FilterRadius, FilterMap);
    return status >= 0 ? out : nullptr;
}

uint32_t TRenderer_01::GetPixelL(uint32_t x, uint32_t y) const {
    _ZK_VEC4D_F32 c;
    if (GetPixelF(&c, x, y) == nullptr) return 0;
    return ZK_Clr_RGBA_F32_to_ULONG(&c);
}

uint32_t TRenderer_01::GetProgressPer1000() const {
    return ProgressPer1000.load(std::memory_order_relaxed);
}

void TRenderer_01::SetProgressPer1000(uint32_t progress) {
    RenderCounter_StoreMax(ProgressPer1000, progress);
}

int32_t TRenderer_01::Render_f32(_I_SCENE3D*, _I_RENDER_MANAGER*) {
    return -1;
}

int32_t CreateNewRenderer(const _RENDER_SETTINGS_PARAM* settings, TRenderer** out) {
    if (out == nullptr) return -1;
    *out = nullptr;
    TRenderer_01* renderer = new (std::nothrow) TRenderer_01(settings);
    if (renderer == nullptr) return -3;
    if (!renderer->IsComplete()) {
        delete renderer;
        return -3;
    }
    *out = renderer;
    return 0;
}

int32_t ReleaseRenderer(TRenderer* renderer) {
    delete renderer;
    return 0;
}

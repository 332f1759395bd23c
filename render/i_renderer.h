// The renderer and its render target as the rest of the system sees them.
#ifndef TORVANE_RENDER_I_RENDERER_H
#define TORVANE_RENDER_I_RENDERER_H

#include <cstdint>

#include "foundation/zk_types.h"
#include "render/render_settings.h"
#include "render/zk_msampler.h"

class _I_SCENE3D;
class _I_RENDER_MANAGER;

// The buffers one render writes. Only the render buffer exists; the others
// are kept for the interface and are always null.
class _I_RENDER_TARGET {
public:
    virtual uint32_t GetWidth() const = 0; // image size in pixels
    virtual uint32_t GetHeight() const = 0;
    virtual void* GetDepthBuffer() const = 0;
    virtual void* GetAOBuffer() const = 0;
    // The pixel sampler holding the shaded samples (border included).
    virtual HZK_MSAMPLER GetRenderBuffer() const = 0;
    virtual void* GetLightsBuffer(uint32_t index) const = 0;

protected:
    _I_RENDER_TARGET() = default;
    _I_RENDER_TARGET(const _I_RENDER_TARGET&) = default;
    _I_RENDER_TARGET& operator=(const _I_RENDER_TARGET&) = default;
    ~_I_RENDER_TARGET() = default;
};

// One render: created from the settings, rendered once, released.
class _I_RENDERER {
public:
    // The clamped image size.
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    // Copies the clamped settings out; returns out.
    virtual _RENDER_SETTINGS_PARAM* GetSettings(_RENDER_SETTINGS_PARAM* out) const = 0;
    // The filtered linear colour of image pixel (x, y); out, or null on
    // failure. Thread-safe.
    virtual _ZK_VEC4D_F32* GetPixelF(_ZK_VEC4D_F32* out, uint32_t x, uint32_t y) const = 0;
    // The same packed as a 32-bit colour; 0 on failure. Thread-safe.
    virtual uint32_t GetPixelL(uint32_t x, uint32_t y) const = 0;
    // Blocks done, in thousandths. Thread-safe.
    virtual uint32_t GetProgressPer1000() const = 0;
    // Renders the scene; 0, or -1 (the single-precision form never renders).
    virtual int32_t Render_f32(_I_SCENE3D* scene, _I_RENDER_MANAGER* manager) = 0;
    virtual int32_t Render_f64(_I_SCENE3D* scene, _I_RENDER_MANAGER* manager) = 0;

protected:
    _I_RENDERER() = default;
    _I_RENDERER(const _I_RENDERER&) = default;
    _I_RENDERER& operator=(const _I_RENDERER&) = default;
    ~_I_RENDERER() = default;
};

#endif

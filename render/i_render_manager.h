// The render manager as the renderer and the block shading see it: whether
// to go on, and drawing blocks before and after they are shaded.
#ifndef TORVANE_RENDER_I_RENDER_MANAGER_H
#define TORVANE_RENDER_I_RENDER_MANAGER_H

#include <cstdint>

#include "foundation/zk_types.h"
#include "render/render_settings.h"

class _I_SCENE3D;

class _I_RENDER_MANAGER {
public:
    // renderer is the calling renderer seen through _I_RENDERER; rect is in
    // image pixels, Right and Bottom exclusive, clamped to the image.
    // Thread-safe (the manager serialises them).
    // Marks a block that is about to be shaded.
    virtual void UpdateViewBeforeRender(void* renderer, const _ZK_LRECT* rect) = 0;
    // Converts a shaded region for display.
    virtual void UpdateViewAfterRender(void* renderer, const _ZK_LRECT* rect) = 0;
    // 1 while the render should go on, else 0. Thread-safe.
    virtual int32_t CheckRenderState() = 0;
    virtual uint32_t GetProgressPer1000() = 0;
    // Stops a running render: 1 when one was running, else 0. Thread-safe.
    virtual int32_t CancelRender() = 0;
    // Starts a render on a thread of its own: 0, or -1 while one is running.
    virtual int32_t Render(_I_SCENE3D* scene, const _RENDER_SETTINGS_PARAM* settings) = 0;

protected:
    _I_RENDER_MANAGER() = default;
    _I_RENDER_MANAGER(const _I_RENDER_MANAGER&) = default;
    _I_RENDER_MANAGER& operator=(const _I_RENDER_MANAGER&) = default;
    ~_I_RENDER_MANAGER() = default;
};

#endif

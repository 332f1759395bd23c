// Test and benchmark helper: a whole image shaded block by block on the
// calling thread, without the renderer's workers.
#ifndef TORVANE_RENDER_SHADING_BLOCKS_TESTUTIL_H
#define TORVANE_RENDER_SHADING_BLOCKS_TESTUTIL_H

#include <algorithm>
#include <cstdint>

#include "render/render_shading.h"
#include "render/renderer.h"
#include "render/renderer_internal.h"

namespace shading_test {

// Shades every block of the renderer's sample grid, row by row, through
// Render_Camera_Rect_f64. 0, or the first non-zero result.
inline int32_t ShadeAllBlocks(TRenderer_01& renderer, _RENDER_CONTEXT* context,
                              _I_RENDER_MANAGER* manager) {
    TRenderTarget* target = renderer.GetRenderTarget();
    uint32_t gw = 0, gh = 0;
    ZK_MSampler_GetSamplersSize(target->GetRenderBuffer(), &gw, &gh);
    for (uint32_t top = 0; top < gh; top += RENDER_BLOCK_SIZE) {
        for (uint32_t left = 0; left < gw; left += RENDER_BLOCK_SIZE) {
            const _ZK_LRECT block = {int32_t(left), int32_t(top),
                                     int32_t(std::min(left + RENDER_BLOCK_SIZE, gw)),
                                     int32_t(std::min(top + RENDER_BLOCK_SIZE, gh))};
            const int32_t r = Render_Camera_Rect_f64(&renderer, context, manager, target,
                                                     context->Settings, &block);
            if (r != 0) return r;
        }
    }
    return 0;
}

} // namespace shading_test

#endif

// Ray shading: the colours of one block of the sample grid, and of one ray.
//
// For every sample the block shading shoots a camera ray, finds the nearest
// triangle in the collision space and gathers light at the hit from every
// light of the render scene, one shadow ray per light sample:
//   - sky lights (type 0, samples are directions): a free direction adds the
//     light's colour by its cosine; a blocked one adds the blocker's diffuse
//     colour weighted by d / (d + 1000) of its distance d, and every eighth
//     sample may trace a bounce ray for one more level of indirect light;
//   - area lights (any other type, samples are points): direct light with
//     soft shadows;
//   - the material's specular curve per visible sample, and, when the
//     material asks for it, reflection rays along the sky light's directions.
// The material finally combines the gathered sums into the colour.
//
// Pattern choice: each light has several sample patterns and every shaded hit
// picks one by a 16-bit hash step. Every cell of a block starts its own
// picker state on the step's long cycle, at a place fixed by the light and
// the cell, so every cell picks from all patterns and its samples depend on
// nothing shaded before it: a render is the same whatever the number of
// worker threads, and a render of some rows only (one tile of a render farm)
// gives exactly the samples the whole render gives there. A lone
// Render_Camera_Ray3D_f64 call steps the light's own pattern counter
// instead.
//
// Threads: every function may run on all worker threads at once. They read
// the render context (immutable during a render) and write only their
// outputs, the sample cells of the block (which belong to the calling worker)
// and, for lone ray calls, the lights' pattern counters (atomic).
#ifndef TORVANE_RENDER_RENDER_SHADING_H
#define TORVANE_RENDER_RENDER_SHADING_H

#include <cstdint>

#include "foundation/zk_types.h"
#include "render/render_interfaces.h"
#include "render/render_scene.h"
#include "render/render_settings.h"

// The result of shading one ray.
struct _RAY_RESULT_F64 {
    _ZK_VEC4D_F64 Color; // linear RGBA; alpha 0 for a ray that hit nothing
    double Reserved;     // not written
    double Distance;     // the hit's distance, or -1 when nothing was hit
};

// Shades every cell of block (grid coordinates, Right and Bottom exclusive)
// into the target's render buffer: one camera ray per sample of the cell,
// through the image position the sample is stored at. Asks the manager whether to go on
// before the block and before each cell, and has the block's visible part
// marked before and converted after shading. settings is not read (the
// context carries them). 0 when every cell was shaded; -2 when the manager
// said to stop, before the block (nothing shaded) or during it (the cells
// after that are skipped); -1 for a null argument, a render scene without a
// camera, a target without a render buffer, or when memory runs out (for the
// block's lights or a cell's working copy; the other cells are shaded).
int32_t Render_Camera_Rect_f64(_I_RENDERER* renderer, _RENDER_CONTEXT* context,
                               _I_RENDER_MANAGER* manager, _I_RENDER_TARGET* target,
                               const _RENDER_SETTINGS_PARAM* settings, const _ZK_LRECT* block);

// Shades one ray; depth is 0 for camera rays and one more for each bounce or
// reflection level. A miss gives the settings' environment colour times its
// intensity with alpha 0. 0; -1 when result is null (nothing written), the
// context is incomplete or memory runs out.
int32_t Render_Camera_Ray3D_f64(_RAY_RESULT_F64* result, const _RENDER_CONTEXT* context,
                                const _ZK_RAY3D_F64* ray, uint32_t depth);

#endif

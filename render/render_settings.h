/* The settings of one render: a plain record copied bytewise.
 *
 * The main window (and torvane-render) fills one, the render manager copies it
 * into its render job and the renderer keeps its own clamped copy, which the
 * ray shading reads through the render context. */
#ifndef TORVANE_RENDER_RENDER_SETTINGS_H
#define TORVANE_RENDER_RENDER_SETTINGS_H

#include <stdint.h>

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _RENDER_SETTINGS_PARAM {
    uint32_t FilterType;            /* reconstruction filter code (zk_msampler_filters.h) */
    float FilterRadius;             /* half-width of the filter support in pixels; <= 4 */
    uint32_t FilterMapSize;         /* entries per axis of the tabulated filter; 0 -> 100 */
    uint32_t Width;                 /* image width in pixels; 0 -> 1024, at most 2000 */
    uint32_t Height;                /* image height in pixels; 0 -> 512, at most 2000 */
    uint32_t SuperSampling;         /* samples per pixel side, n x n per pixel; 1 ... 4 */
    _ZK_VEC4D_F32 EnvironmentColor; /* r, g, b, intensity of rays that hit nothing */
    uint8_t Reserved1[16];          /* not read */
    _ZK_VEC4D_F32 Reserved2;        /* not read; (1, 1, 1, 1) by default */
    uint32_t GILevel;               /* recursion depth below which bounce rays are traced */
    uint32_t ReflectionLevel;       /* recursion depth below which reflection rays are traced */
    uint32_t Reserved3;             /* not read; 1 by default */
} _RENDER_SETTINGS_PARAM;

/* The filter the main window asks for: ZK_MSample_FnFilter_Pyramid_16. */
#define RENDER_DEFAULT_FILTER_TYPE 0x00038010u

/* Fills s with what the main window asks for: filter 0x38010 with radius 0.5
 * and a 100-entry table, 1024 x 512, one sample per pixel, environment
 * (0, 0, 0, 1), Reserved2 (1, 1, 1, 1), GILevel and ReflectionLevel 0,
 * Reserved3 1, everything else 0. Returns s (null for a null s). */
_RENDER_SETTINGS_PARAM* RenderSettings_SetDefault(_RENDER_SETTINGS_PARAM* s);

/* Applies the renderer's clamps in place, in this order (unsigned
 * comparisons): Width 0 -> 1024 and above 2000 -> 2000; Height 0 -> 512 and
 * above 2000 -> 2000; SuperSampling 0 -> 1 and above 4 -> 4; FilterRadius
 * above 4 -> 4 (no lower bound); FilterMapSize 0 -> 100. Other fields stay.
 * Returns s (null for a null s). */
_RENDER_SETTINGS_PARAM* RenderSettings_Clamp(_RENDER_SETTINGS_PARAM* s);

#ifdef __cplusplus
}
#endif

#endif

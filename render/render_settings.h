/* The settings of one render: a plain record copied bytewise from the main
 * window to the render manager and the renderer. The renderer clamps the
 * sizes in its own copy; the ray shading reads EnvironmentColor, GILevel and
 * ReflectionLevel from that copy. */
#ifndef TORVANE_RENDER_RENDER_SETTINGS_H
#define TORVANE_RENDER_RENDER_SETTINGS_H

#include <stdint.h>

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _RENDER_SETTINGS_PARAM {
    uint32_t FilterType;    /* reconstruction filter code of the pixel sampler */
    float FilterRadius;     /* half-width of the filter support, in pixels */
    uint32_t FilterMapSize; /* entries per axis of the tabulated filter */
    uint32_t Width;         /* image size in pixels */
    uint32_t Height;
    uint32_t SuperSampling; /* samples per pixel side */
    /* Colour of rays that hit nothing: r, g, b and the intensity in w. */
    _ZK_VEC4D_F32 EnvironmentColor;
    uint8_t Reserved1[16];
    _ZK_VEC4D_F32 Reserved2;
    /* Recursion depth below which bounce rays / reflection rays are traced. */
    uint32_t GILevel;
    uint32_t ReflectionLevel;
    uint32_t Reserved3;
} _RENDER_SETTINGS_PARAM;

#ifdef __cplusplus
}
#endif

#endif

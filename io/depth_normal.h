/* Normal maps from depth pictures, for bump mapping.
 *
 * A grey-scale depth picture (its first channel, any pixel format) becomes a
 * tangent-space normal map: each pixel's normal n, from the slopes to its
 * eight neighbours at a given radius, stored as (n * 0.5 + 0.5) in 8 bits per
 * channel with alpha 255. A flat picture gives (127, 127, 255); depth rising
 * to the right leans the normals towards -x for a positive height (the relief
 * is inverted for a negative one).
 *
 * Threads: any thread; the depth bitmap is only read. */
#ifndef TORVANE_IO_DEPTH_NORMAL_H
#define TORVANE_IO_DEPTH_NORMAL_H

#include "foundation/zk_bitmap.h"
#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new ZK_PIXFMT_RGBA_U8 bitmap of depth's size holding its normal map, or
 * null (invalid depth handle, out of memory). height scales the relief;
 * radius is the distance of the neighbours in pixels. A radius of 0 or less
 * (or NaN) gives a flat map, and so does any pixel whose normal is not a
 * number. The depth bitmap stays the caller's. */
HZK_BITMAP__* CreateNormalBitmapFromDepth(HZK_BITMAP__* depth, float height, float radius);

/* The unit normal of one pixel from its 3 x 3 depth neighbourhood (row by
 * row, samples[4] the centre) and the slope factor k; returns out. */
_ZK_VEC3D_F32* GetDepthPixelNormal_f32(_ZK_VEC3D_F32* out, const float samples[9], float k);

#ifdef __cplusplus
}
#endif

#endif

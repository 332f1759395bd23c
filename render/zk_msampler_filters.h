/* The built-in reconstruction filters, each a function (x, y) -> weight on the
 * unit square [-1, 1] x [-1, 1], and their type codes for the filter maps of
 * zk_msampler_fnmap.h.
 *
 * Notation: r^2 = x^2 + y^2, r its root; m = max(|x|, |y|);
 * t = 0.70710677 * sqrt((1 - |x|)^2 + (1 - |y|)^2), 1 at the centre and 0 at
 * the corners. The disc filters (Cylender, Cone, Cos, CosPi) return 0 when
 * r^2 > 1. Each family has a base value b: the plain member returns b, a
 * member ending in N returns b^N, a member ending in _N returns 1 - (1 - b)^N
 * (CosPi_N excepted, see below). Powers are repeated squarings in float32.
 * The filters are not normalised: reconstruction divides by the weight sum.
 *
 * Type code = family << 16 | 0x8000 for the _N members | N (1 for the plain
 * member, N = 16 is 0x10). Every function is pure and may be called from any
 * thread. */
#ifndef TORVANE_RENDER_ZK_MSAMPLER_FILTERS_H
#define TORVANE_RENDER_ZK_MSAMPLER_FILTERS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Families (the high half of a type code). */
#define ZK_MSAMPLER_FAMILY_BOX 1u
#define ZK_MSAMPLER_FAMILY_CYLENDER 2u
#define ZK_MSAMPLER_FAMILY_PYRAMID 3u
#define ZK_MSAMPLER_FAMILY_CONE 4u
#define ZK_MSAMPLER_FAMILY_TENT 5u
#define ZK_MSAMPLER_FAMILY_COS 6u
#define ZK_MSAMPLER_FAMILY_COSPI 7u
/* Marks the 1 - (1 - b)^N members. */
#define ZK_MSAMPLER_FILTER_COMPLEMENT 0x8000u
/* The type code of a family member with exponent n. */
#define ZK_MSAMPLER_FILTER_CODE(family, complement, n)                                             \
    (((family) << 16) | ((complement) ? ZK_MSAMPLER_FILTER_COMPLEMENT : 0u) | (n))

/* Box (0x10001): 1 on the whole square. */
float ZK_MSample_FnFilter_Box(float x, float y);
/* Cylender (0x20001): 1 inside the disc. */
float ZK_MSample_FnFilter_Cylender(float x, float y);

/* Pyramid (0x30001), PyramidN (0x3000N), Pyramid_N (0x3800N): b = 1 - m, whole square. */
float ZK_MSample_FnFilter_Pyramid(float x, float y);
float ZK_MSample_FnFilter_Pyramid2(float x, float y);
float ZK_MSample_FnFilter_Pyramid4(float x, float y);
float ZK_MSample_FnFilter_Pyramid8(float x, float y);
float ZK_MSample_FnFilter_Pyramid16(float x, float y);
float ZK_MSample_FnFilter_Pyramid_2(float x, float y);
float ZK_MSample_FnFilter_Pyramid_4(float x, float y);
float ZK_MSample_FnFilter_Pyramid_8(float x, float y);
float ZK_MSample_FnFilter_Pyramid_16(float x, float y);

/* Cone (0x40001), ConeN (0x4000N), Cone_N (0x4800N): b = 1 - r, disc. */
float ZK_MSample_FnFilter_Cone(float x, float y);
float ZK_MSample_FnFilter_Cone2(float x, float y);
float ZK_MSample_FnFilter_Cone4(float x, float y);
float ZK_MSample_FnFilter_Cone8(float x, float y);
float ZK_MSample_FnFilter_Cone16(float x, float y);
float ZK_MSample_FnFilter_Cone_2(float x, float y);
float ZK_MSample_FnFilter_Cone_4(float x, float y);
float ZK_MSample_FnFilter_Cone_8(float x, float y);
float ZK_MSample_FnFilter_Cone_16(float x, float y);

/* Tent (0x50001), TentN (0x5000N), Tent_N (0x5800N): b = t, whole square. */
float ZK_MSample_FnFilter_Tent(float x, float y);
float ZK_MSample_FnFilter_Tent2(float x, float y);
float ZK_MSample_FnFilter_Tent4(float x, float y);
float ZK_MSample_FnFilter_Tent8(float x, float y);
float ZK_MSample_FnFilter_Tent16(float x, float y);
float ZK_MSample_FnFilter_Tent_2(float x, float y);
float ZK_MSample_FnFilter_Tent_4(float x, float y);
float ZK_MSample_FnFilter_Tent_8(float x, float y);
float ZK_MSample_FnFilter_Tent_16(float x, float y);

/* Cos (0x60001), CosN (0x6000N), Cos_N (0x6800N): b = cos(0.63661975 * r), disc (2/pi: b falls only
 * to about 0.80 at the rim). */
float ZK_MSample_FnFilter_Cos(float x, float y);
float ZK_MSample_FnFilter_Cos2(float x, float y);
float ZK_MSample_FnFilter_Cos4(float x, float y);
float ZK_MSample_FnFilter_Cos8(float x, float y);
float ZK_MSample_FnFilter_Cos16(float x, float y);
float ZK_MSample_FnFilter_Cos_2(float x, float y);
float ZK_MSample_FnFilter_Cos_4(float x, float y);
float ZK_MSample_FnFilter_Cos_8(float x, float y);
float ZK_MSample_FnFilter_Cos_16(float x, float y);

/* CosPi (0x70001), CosPi_N (0x7800N), disc, k = cos(3.1415927 * r): CosPi is
 * 0.5 + 0.5 * k; CosPi_N is 1 - 0.5 * (1 - k)^N for r^2 < 0.25, else
 * 0.5 * (1 + k)^N. */
float ZK_MSample_FnFilter_CosPi(float x, float y);
float ZK_MSample_FnFilter_CosPi_2(float x, float y);
float ZK_MSample_FnFilter_CosPi_4(float x, float y);
float ZK_MSample_FnFilter_CosPi_8(float x, float y);
float ZK_MSample_FnFilter_CosPi_16(float x, float y);

#ifdef __cplusplus
}
#endif

#endif

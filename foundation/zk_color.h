/* Colour formats and conversions: channel widths (8-, 16-, 32-bit unsigned,
 * single and double floats), RGB and RGBA, the packed 32-bit colour, linear
 * and bilinear interpolation, channel picking and reordering.
 *
 * Colour records are those of zk_types.h; float colours are _ZK_VEC3D_* and
 * _ZK_VEC4D_* (x = R, y = G, z = B, w = A), nominally in [0, 1] but not
 * limited. ULONG is the packed colour R | G << 8 | B << 16 | A << 24 (R in the
 * low byte): in memory the layout of _ZK_RGBA_U8.
 *
 * Every function is stateless and may be called from any thread. Functions
 * with an output record write it and return it; out may be the input. */
#ifndef TORVANE_FOUNDATION_ZK_COLOR_H
#define TORVANE_FOUNDATION_ZK_COLOR_H

#include <stdint.h>

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- One channel: the rule every colour conversion applies per channel. ----
 * Integer widening shifts (8-bit 255 becomes 16-bit 65280) and narrowing keeps
 * the top bits. Integer to float multiplies by 1 / full scale (the 32-bit
 * source in double). Float to integer: above 1 gives full scale, below 0 and
 * NaN give 0, anything else is multiplied by a factor just below 2^bits and
 * truncated (1.0 gives full scale, 0.5 gives 127 in 8 bits). */
uint16_t ZK_Clr_X_U8_to_X_U16(uint8_t v);
uint32_t ZK_Clr_X_U8_to_X_U32(uint8_t v);
float ZK_Clr_X_U8_to_X_F32(uint8_t v);
double ZK_Clr_X_U8_to_X_F64(uint8_t v);
uint8_t ZK_Clr_X_U16_to_X_U8(uint16_t v);
uint32_t ZK_Clr_X_U16_to_X_U32(uint16_t v);
float ZK_Clr_X_U16_to_X_F32(uint16_t v);
double ZK_Clr_X_U16_to_X_F64(uint16_t v);
uint8_t ZK_Clr_X_U32_to_X_U8(uint32_t v);
uint16_t ZK_Clr_X_U32_to_X_U16(uint32_t v);
float ZK_Clr_X_U32_to_X_F32(uint32_t v);
double ZK_Clr_X_U32_to_X_F64(uint32_t v);
uint8_t ZK_Clr_X_F32_to_X_U8(float v);
uint16_t ZK_Clr_X_F32_to_X_U16(float v);
uint32_t ZK_Clr_X_F32_to_X_U32(float v);
double ZK_Clr_X_F32_to_X_F64(float v);
uint8_t ZK_Clr_X_F64_to_X_U8(double v);
uint16_t ZK_Clr_X_F64_to_X_U16(double v);
uint32_t ZK_Clr_X_F64_to_X_U32(double v);
float ZK_Clr_X_F64_to_X_F32(double v);

/* ---- Colours: each output channel is the one-channel conversion of the
 * matching input channel. RGB to RGBA takes the alpha in the target's channel
 * type; RGB to ULONG takes an 8-bit alpha; RGBA to ULONG converts all four
 * channels; ULONG to a colour unpacks the four bytes as 8-bit channels (A is
 * dropped for RGB targets). ---- */
/* From _ZK_RGB_U8. */
_ZK_RGB_U16* ZK_Clr_RGB_U8_to_RGB_U16(_ZK_RGB_U16* out, const _ZK_RGB_U8* in);
_ZK_RGB_U32* ZK_Clr_RGB_U8_to_RGB_U32(_ZK_RGB_U32* out, const _ZK_RGB_U8* in);
_ZK_VEC3D_F32* ZK_Clr_RGB_U8_to_RGB_F32(_ZK_VEC3D_F32* out, const _ZK_RGB_U8* in);
_ZK_VEC3D_F64* ZK_Clr_RGB_U8_to_RGB_F64(_ZK_VEC3D_F64* out, const _ZK_RGB_U8* in);
uint32_t ZK_Clr_RGB_U8_to_ULONG(const _ZK_RGB_U8* in, uint8_t alpha);
_ZK_RGBA_U16* ZK_Clr_RGB_U8_to_RGBA_U16(_ZK_RGBA_U16* out, const _ZK_RGB_U8* in, uint16_t alpha);
_ZK_RGBA_U32* ZK_Clr_RGB_U8_to_RGBA_U32(_ZK_RGBA_U32* out, const _ZK_RGB_U8* in, uint32_t alpha);
_ZK_VEC4D_F32* ZK_Clr_RGB_U8_to_RGBA_F32(_ZK_VEC4D_F32* out, const _ZK_RGB_U8* in, float alpha);
_ZK_VEC4D_F64* ZK_Clr_RGB_U8_to_RGBA_F64(_ZK_VEC4D_F64* out, const _ZK_RGB_U8* in, double alpha);
/* From ULONG. */
_ZK_RGB_U16* ZK_Clr_ULONG_to_RGB_U16(_ZK_RGB_U16* out, uint32_t c);
_ZK_RGB_U32* ZK_Clr_ULONG_to_RGB_U32(_ZK_RGB_U32* out, uint32_t c);
_ZK_VEC3D_F32* ZK_Clr_ULONG_to_RGB_F32(_ZK_VEC3D_F32* out, uint32_t c);
_ZK_VEC3D_F64* ZK_Clr_ULONG_to_RGB_F64(_ZK_VEC3D_F64* out, uint32_t c);
_ZK_RGBA_U16* ZK_Clr_ULONG_to_RGBA_U16(_ZK_RGBA_U16* out, uint32_t c);
_ZK_RGBA_U32* ZK_Clr_ULONG_to_RGBA_U32(_ZK_RGBA_U32* out, uint32_t c);
_ZK_VEC4D_F32* ZK_Clr_ULONG_to_RGBA_F32(_ZK_VEC4D_F32* out, uint32_t c);
_ZK_VEC4D_F64* ZK_Clr_ULONG_to_RGBA_F64(_ZK_VEC4D_F64* out, uint32_t c);
/* From _ZK_RGB_U16. */
_ZK_RGB_U8* ZK_Clr_RGB_U16_to_RGB_U8(_ZK_RGB_U8* out, const _ZK_RGB_U16* in);
_ZK_RGB_U32* ZK_Clr_RGB_U16_to_RGB_U32(_ZK_RGB_U32* out, const _ZK_RGB_U16* in);
_ZK_VEC3D_F32* ZK_Clr_RGB_U16_to_RGB_F32(_ZK_VEC3D_F32* out, const _ZK_RGB_U16* in);
_ZK_VEC3D_F64* ZK_Clr_RGB_U16_to_RGB_F64(_ZK_VEC3D_F64* out, const _ZK_RGB_U16* in);
uint32_t ZK_Clr_RGB_U16_to_ULONG(const _ZK_RGB_U16* in, uint8_t alpha);
_ZK_RGBA_U16* ZK_Clr_RGB_U16_to_RGBA_U16(_ZK_RGBA_U16* out, const _ZK_RGB_U16* in, uint16_t alpha);
_ZK_RGBA_U32* ZK_Clr_RGB_U16_to_RGBA_U32(_ZK_RGBA_U32* out, const _ZK_RGB_U16* in, uint32_t alpha);
_ZK_VEC4D_F32* ZK_Clr_RGB_U16_to_RGBA_F32(_ZK_VEC4D_F32* out, const _ZK_RGB_U16* in, float alpha);
_ZK_VEC4D_F64* ZK_Clr_RGB_U16_to_RGBA_F64(_ZK_VEC4D_F64* out, const _ZK_RGB_U16* in, double alpha);
/* From _ZK_RGBA_U16. */
uint32_t ZK_Clr_RGBA_U16_to_ULONG(const _ZK_RGBA_U16* in);
_ZK_RGBA_U32* ZK_Clr_RGBA_U16_to_RGBA_U32(_ZK_RGBA_U32* out, const _ZK_RGBA_U16* in);
_ZK_VEC4D_F32* ZK_Clr_RGBA_U16_to_RGBA_F32(_ZK_VEC4D_F32* out, const _ZK_RGBA_U16* in);
_ZK_VEC4D_F64* ZK_Clr_RGBA_U16_to_RGBA_F64(_ZK_VEC4D_F64* out, const _ZK_RGBA_U16* in);
/* From _ZK_RGB_U32. */
_ZK_RGB_U16* ZK_Clr_RGB_U32_to_RGB_U16(_ZK_RGB_U16* out, const _ZK_RGB_U32* in);
_ZK_RGB_U32* ZK_Clr_RGB_U32_to_RGB_U32(_ZK_RGB_U32* out, const _ZK_RGB_U32* in);
_ZK_VEC3D_F32* ZK_Clr_RGB_U32_to_RGB_F32(_ZK_VEC3D_F32* out, const _ZK_RGB_U32* in);
_ZK_VEC3D_F64* ZK_Clr_RGB_U32_to_RGB_F64(_ZK_VEC3D_F64* out, const _ZK_RGB_U32* in);
uint32_t ZK_Clr_RGB_U32_to_ULONG(const _ZK_RGB_U32* in, uint8_t alpha);
_ZK_RGBA_U16* ZK_Clr_RGB_U32_to_RGBA_U16(_ZK_RGBA_U16* out, const _ZK_RGB_U32* in, uint16_t alpha);
_ZK_RGBA_U32* ZK_Clr_RGB_U32_to_RGBA_U32(_ZK_RGBA_U32* out, const _ZK_RGB_U32* in, uint32_t alpha);
_ZK_VEC4D_F32* ZK_Clr_RGB_U32_to_RGBA_F32(_ZK_VEC4D_F32* out, const _ZK_RGB_U32* in, float alpha);
_ZK_VEC4D_F64* ZK_Clr_RGB_U32_to_RGBA_F64(_ZK_VEC4D_F64* out, const _ZK_RGB_U32* in, double alpha);
/* From _ZK_RGBA_U32. */
uint32_t ZK_Clr_RGBA_U32_to_ULONG(const _ZK_RGBA_U32* in);
_ZK_RGBA_U16* ZK_Clr_RGBA_U32_to_RGBA_U16(_ZK_RGBA_U16* out, const _ZK_RGBA_U32* in);
_ZK_VEC4D_F32* ZK_Clr_RGBA_U32_to_RGBA_F32(_ZK_VEC4D_F32* out, const _ZK_RGBA_U32* in);
_ZK_VEC4D_F64* ZK_Clr_RGBA_U32_to_RGBA_F64(_ZK_VEC4D_F64* out, const _ZK_RGBA_U32* in);
/* From _ZK_VEC3D_F32. */
_ZK_RGB_U8* ZK_Clr_RGB_F32_to_RGB_U8(_ZK_RGB_U8* out, const _ZK_VEC3D_F32* in);
_ZK_RGB_U16* ZK_Clr_RGB_F32_to_RGB_U16(_ZK_RGB_U16* out, const _ZK_VEC3D_F32* in);
_ZK_RGB_U32* ZK_Clr_RGB_F32_to_RGB_U32(_ZK_RGB_U32* out, const _ZK_VEC3D_F32* in);
_ZK_VEC3D_F64* ZK_Clr_RGB_F32_to_RGB_F64(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F32* in);
uint32_t ZK_Clr_RGB_F32_to_ULONG(const _ZK_VEC3D_F32* in, uint8_t alpha);
_ZK_RGBA_U8* ZK_Clr_RGB_F32_to_RGBA_U8(_ZK_RGBA_U8* out, const _ZK_VEC3D_F32* in, uint8_t alpha);
_ZK_RGBA_U16* ZK_Clr_RGB_F32_to_RGBA_U16(_ZK_RGBA_U16* out, const _ZK_VEC3D_F32* in,
                                         uint16_t alpha);
_ZK_RGBA_U32* ZK_Clr_RGB_F32_to_RGBA_U32(_ZK_RGBA_U32* out, const _ZK_VEC3D_F32* in,
                                         uint32_t alpha);
_ZK_VEC4D_F64* ZK_Clr_RGB_F32_to_RGBA_F64(_ZK_VEC4D_F64* out, const _ZK_VEC3D_F32* in,
                                          double alpha);
/* From _ZK_VEC4D_F32. */
uint32_t ZK_Clr_RGBA_F32_to_ULONG(const _ZK_VEC4D_F32* in);
_ZK_RGBA_U16* ZK_Clr_RGBA_F32_to_RGBA_U16(_ZK_RGBA_U16* out, const _ZK_VEC4D_F32* in);
_ZK_RGBA_U32* ZK_Clr_RGBA_F32_to_RGBA_U32(_ZK_RGBA_U32* out, const _ZK_VEC4D_F32* in);
_ZK_VEC4D_F64* ZK_Clr_RGBA_F32_to_RGBA_F64(_ZK_VEC4D_F64* out, const _ZK_VEC4D_F32* in);
/* From _ZK_VEC3D_F64. */
_ZK_RGB_U8* ZK_Clr_RGB_F64_to_RGB_U8(_ZK_RGB_U8* out, const _ZK_VEC3D_F64* in);
_ZK_RGB_U16* ZK_Clr_RGB_F64_to_RGB_U16(_ZK_RGB_U16* out, const _ZK_VEC3D_F64* in);
_ZK_RGB_U32* ZK_Clr_RGB_F64_to_RGB_U32(_ZK_RGB_U32* out, const _ZK_VEC3D_F64* in);
_ZK_VEC3D_F32* ZK_Clr_RGB_F64_to_RGB_F32(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F64* in);
uint32_t ZK_Clr_RGB_F64_to_ULONG(const _ZK_VEC3D_F64* in, uint8_t alpha);
_ZK_RGBA_U16* ZK_Clr_RGB_F64_to_RGBA_U16(_ZK_RGBA_U16* out, const _ZK_VEC3D_F64* in,
                                         uint16_t alpha);
_ZK_RGBA_U32* ZK_Clr_RGB_F64_to_RGBA_U32(_ZK_RGBA_U32* out, const _ZK_VEC3D_F64* in,
                                         uint32_t alpha);
_ZK_VEC4D_F32* ZK_Clr_RGB_F64_to_RGBA_F32(_ZK_VEC4D_F32* out, const _ZK_VEC3D_F64* in, float alpha);
_ZK_VEC4D_F64* ZK_Clr_RGB_F64_to_RGBA_F64(_ZK_VEC4D_F64* out, const _ZK_VEC3D_F64* in,
                                          double alpha);
/* From _ZK_VEC4D_F64. */
uint32_t ZK_Clr_RGBA_F64_to_ULONG(const _ZK_VEC4D_F64* in);
_ZK_RGBA_U16* ZK_Clr_RGBA_F64_to_RGBA_U16(_ZK_RGBA_U16* out, const _ZK_VEC4D_F64* in);
_ZK_RGBA_U32* ZK_Clr_RGBA_F64_to_RGBA_U32(_ZK_RGBA_U32* out, const _ZK_VEC4D_F64* in);
_ZK_VEC4D_F32* ZK_Clr_RGBA_F64_to_RGBA_F32(_ZK_VEC4D_F32* out, const _ZK_VEC4D_F64* in);

/* ---- Interpolation. The integer members work in single precision and
 * truncate, after scaling 8-bit results by 1.0039215087890625 and 16-bit ones
 * by 1.0000152587890625 (so 255 stays 255 and 127.5 gives 127); results are
 * limited to the channel's range. The weights are floats for every member. */
/* Per channel a + (b - a) t. */
_ZK_RGB_U8* ZK_Clr_RGB_U8_Lerp(_ZK_RGB_U8* out, const _ZK_RGB_U8* a, const _ZK_RGB_U8* b, float t);
_ZK_RGBA_U8* ZK_Clr_RGBA_U8_Lerp(_ZK_RGBA_U8* out, const _ZK_RGBA_U8* a, const _ZK_RGBA_U8* b,
                                 float t);
uint32_t ZK_Clr_ULONG_Lerp(uint32_t a, uint32_t b, float t);
/* Bilinear, per channel: top = c00 + (c10 - c00) tx, bottom = c01 + (c11 - c01)
 * tx, result top + (bottom - top) ty. Float members do not truncate. */
_ZK_RGB_U8* ZK_Clr_RGB_U8_Lerp4(_ZK_RGB_U8* out, const _ZK_RGB_U8* c00, const _ZK_RGB_U8* c10,
                                const _ZK_RGB_U8* c01, const _ZK_RGB_U8* c11, float tx, float ty);
_ZK_RGBA_U8* ZK_Clr_RGBA_U8_Lerp4(_ZK_RGBA_U8* out, const _ZK_RGBA_U8* c00, const _ZK_RGBA_U8* c10,
                                  const _ZK_RGBA_U8* c01, const _ZK_RGBA_U8* c11, float tx,
                                  float ty);
_ZK_RGB_U16* ZK_Clr_RGB_U16_Lerp4(_ZK_RGB_U16* out, const _ZK_RGB_U16* c00, const _ZK_RGB_U16* c10,
                                  const _ZK_RGB_U16* c01, const _ZK_RGB_U16* c11, float tx,
                                  float ty);
_ZK_RGBA_U16* ZK_Clr_RGBA_U16_Lerp4(_ZK_RGBA_U16* out, const _ZK_RGBA_U16* c00,
                                    const _ZK_RGBA_U16* c10, const _ZK_RGBA_U16* c01,
                                    const _ZK_RGBA_U16* c11, float tx, float ty);
_ZK_RGB_U32* ZK_Clr_RGB_U32_Lerp4(_ZK_RGB_U32* out, const _ZK_RGB_U32* c00, const _ZK_RGB_U32* c10,
                                  const _ZK_RGB_U32* c01, const _ZK_RGB_U32* c11, float tx,
                                  float ty);
_ZK_RGBA_U32* ZK_Clr_RGBA_U32_Lerp4(_ZK_RGBA_U32* out, const _ZK_RGBA_U32* c00,
                                    const _ZK_RGBA_U32* c10, const _ZK_RGBA_U32* c01,
                                    const _ZK_RGBA_U32* c11, float tx, float ty);
_ZK_VEC3D_F32* ZK_Clr_RGB_F32_Lerp4(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* c00,
                                    const _ZK_VEC3D_F32* c10, const _ZK_VEC3D_F32* c01,
                                    const _ZK_VEC3D_F32* c11, float tx, float ty);
_ZK_VEC4D_F32* ZK_Clr_RGBA_F32_Lerp4(_ZK_VEC4D_F32* out, const _ZK_VEC4D_F32* c00,
                                     const _ZK_VEC4D_F32* c10, const _ZK_VEC4D_F32* c01,
                                     const _ZK_VEC4D_F32* c11, float tx, float ty);
_ZK_VEC3D_F64* ZK_Clr_RGB_F64_Lerp4(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* c00,
                                    const _ZK_VEC3D_F64* c10, const _ZK_VEC3D_F64* c01,
                                    const _ZK_VEC3D_F64* c11, float tx, float ty);
_ZK_VEC4D_F64* ZK_Clr_RGBA_F64_Lerp4(_ZK_VEC4D_F64* out, const _ZK_VEC4D_F64* c00,
                                     const _ZK_VEC4D_F64* c10, const _ZK_VEC4D_F64* c01,
                                     const _ZK_VEC4D_F64* c11, float tx, float ty);

/* ---- Channel selectors: which value an output channel takes. ---- */
/* 0 ... 0xFFFE: the constant v / 65535 of full scale (v >> 8 for 8-bit
 * channels, v for 16-bit, v << 16 for 32-bit, v / 65535 for floats). */
#define ZK_CLR_SEL_FULL 0x0000FFFFu     /* full scale: 255, 65535, 0xFFFFFFFF, 1.0 */
#define ZK_CLR_SEL_CHANNEL 0x00010000u  /* + i: input channel i (0 R ... 3 A) */
#define ZK_CLR_SEL_INVERTED 0x00030000u /* + i: input channel i inverted (~c, 1 - c) */
/* For RGB inputs channel 3 reads as full scale and inverted as 0. Any other
 * selector gives 0. */

/* A ULONG whose channel k is the input's channel named by sk. Swapping R and B
 * for a Windows-style bitmap is (0x10002, 0x10001, 0x10000, s3). */
uint32_t ZK_Clr_RGBA_U8_ReOrder(uint32_t c, uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3);
/* out channel k = the channel of in named by sk. */
_ZK_RGB_U8* ZK_Clr_RGB_U8_ReOrder(_ZK_RGB_U8* out, const _ZK_RGB_U8* in, uint32_t s0, uint32_t s1,
                                  uint32_t s2);
_ZK_RGB_U16* ZK_Clr_RGB_U16_ReOrder(_ZK_RGB_U16* out, const _ZK_RGB_U16* in, uint32_t s0,
                                    uint32_t s1, uint32_t s2);
_ZK_RGB_U32* ZK_Clr_RGB_U32_ReOrder(_ZK_RGB_U32* out, const _ZK_RGB_U32* in, uint32_t s0,
                                    uint32_t s1, uint32_t s2);
_ZK_VEC3D_F32* ZK_Clr_RGB_F32_ReOrder(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* in, uint32_t s0,
                                      uint32_t s1, uint32_t s2);
_ZK_RGBA_U16* ZK_Clr_RGBA_U16_ReOrder(_ZK_RGBA_U16* out, const _ZK_RGBA_U16* in, uint32_t s0,
                                      uint32_t s1, uint32_t s2, uint32_t s3);
_ZK_RGBA_U32* ZK_Clr_RGBA_U32_ReOrder(_ZK_RGBA_U32* out, const _ZK_RGBA_U32* in, uint32_t s0,
                                      uint32_t s1, uint32_t s2, uint32_t s3);
_ZK_VEC4D_F32* ZK_Clr_RGBA_F32_ReOrder(_ZK_VEC4D_F32* out, const _ZK_VEC4D_F32* in, uint32_t s0,
                                       uint32_t s1, uint32_t s2, uint32_t s3);

#ifdef __cplusplus
}
#endif

#endif

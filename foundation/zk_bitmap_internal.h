/* Internals of the bitmap library: the pixel size of a format and the per
 * format halves of the texture lookup. */
#ifndef TORVANE_FOUNDATION_ZK_BITMAP_INTERNAL_H
#define TORVANE_FOUNDATION_ZK_BITMAP_INTERNAL_H

#include <stdint.h>

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* (bits per channel x channels) / 8, from the code's fields (any code). */
uint32_t ZK_PixFmt__GetPixelSize(uint32_t format);

/* Interpolate the texels (c0, r0), (c1, r0), (c0, r1), (c1, r1) of a row list
 * in the named format with the weights s (along the rows) and t (between
 * them), then convert to RGBA float (alpha 1 for three channels). The indices
 * must lie inside the image. Return out. */
_ZK_VEC4D_F32* ZK_Bitmap__Tex01_RGBA_F32(const void* const* rows, _ZK_VEC4D_F32* out, uint32_t c0,
                                         uint32_t r0, uint32_t c1, uint32_t r1, float s, float t);
_ZK_VEC4D_F32* ZK_Bitmap__Tex01_RGB_F32(const void* const* rows, _ZK_VEC4D_F32* out, uint32_t c0,
                                        uint32_t r0, uint32_t c1, uint32_t r1, float s, float t);
_ZK_VEC4D_F32* ZK_Bitmap__Tex01_RGBA_F64(const void* const* rows, _ZK_VEC4D_F32* out, uint32_t c0,
                                         uint32_t r0, uint32_t c1, uint32_t r1, float s, float t);
_ZK_VEC4D_F32* ZK_Bitmap__Tex01_RGB_F64(const void* const* rows, _ZK_VEC4D_F32* out, uint32_t c0,
                                        uint32_t r0, uint32_t c1, uint32_t r1, float s, float t);
_ZK_VEC4D_F32* ZK_Bitmap__Tex01_RGBA_U8(const void* const* rows, _ZK_VEC4D_F32* out, uint32_t c0,
                                        uint32_t r0, uint32_t c1, uint32_t r1, float s, float t);
_ZK_VEC4D_F32* ZK_Bitmap__Tex01_RGB_U8(const void* const* rows, _ZK_VEC4D_F32* out, uint32_t c0,
                                       uint32_t r0, uint32_t c1, uint32_t r1, float s, float t);
_ZK_VEC4D_F32* ZK_Bitmap__Tex01_RGBA_U16(const void* const* rows, _ZK_VEC4D_F32* out, uint32_t c0,
                                         uint32_t r0, uint32_t c1, uint32_t r1, float s, float t);
_ZK_VEC4D_F32* ZK_Bitmap__Tex01_RGB_U16(const void* const* rows, _ZK_VEC4D_F32* out, uint32_t c0,
                                        uint32_t r0, uint32_t c1, uint32_t r1, float s, float t);
_ZK_VEC4D_F32* ZK_Bitmap__Tex01_RGBA_U32(const void* const* rows, _ZK_VEC4D_F32* out, uint32_t c0,
                                         uint32_t r0, uint32_t c1, uint32_t r1, float s, float t);
_ZK_VEC4D_F32* ZK_Bitmap__Tex01_RGB_U32(const void* const* rows, _ZK_VEC4D_F32* out, uint32_t c0,
                                        uint32_t r0, uint32_t c1, uint32_t r1, float s, float t);

#ifdef __cplusplus
}
#endif

#endif

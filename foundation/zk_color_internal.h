/* Internals of the colour library: one channel picked by a selector (the
 * selector table is in zk_color.h). */
#ifndef TORVANE_FOUNDATION_ZK_COLOR_INTERNAL_H
#define TORVANE_FOUNDATION_ZK_COLOR_INTERNAL_H

#include <stdint.h>

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

uint8_t ZK_Clr__RGB_U8_GetChannel(const _ZK_RGB_U8* c, uint32_t sel);
uint8_t ZK_Clr__RGBA_U8_GetChannel(const _ZK_RGBA_U8* c, uint32_t sel);
uint16_t ZK_Clr__RGB_U16_GetChannel(const _ZK_RGB_U16* c, uint32_t sel);
uint16_t ZK_Clr__RGBA_U16_GetChannel(const _ZK_RGBA_U16* c, uint32_t sel);
uint32_t ZK_Clr__RGB_U32_GetChannel(const _ZK_RGB_U32* c, uint32_t sel);
uint32_t ZK_Clr__RGBA_U32_GetChannel(const _ZK_RGBA_U32* c, uint32_t sel);
float ZK_Clr__RGB_F32_GetChannel(const _ZK_VEC3D_F32* c, uint32_t sel);
float ZK_Clr__RGBA_F32_GetChannel(const _ZK_VEC4D_F32* c, uint32_t sel);

#ifdef __cplusplus
}
#endif

#endif

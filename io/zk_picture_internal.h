/* Internal entry of picture import, for tests and the fuzz target. */
#ifndef TORVANE_IO_ZK_PICTURE_INTERNAL_H
#define TORVANE_IO_ZK_PICTURE_INTERNAL_H

#include "io/zk_picture.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ZK_Picture_Decode with a smaller size limit: pictures wider or taller than
 * maxSide (at most ZK_PICTURE_MAX_SIDE) are refused. */
HZK_BITMAP__* ZK_Picture__Decode(const void* data, size_t size, uint32_t formats, uint32_t maxSide);

#ifdef __cplusplus
}
#endif

#endif

/* Reconstruction filter maps: a two-dimensional filter function tabulated
 * once on a square grid, so that filtering a pixel is a table lookup.
 *
 * A filter function takes a position (x, y) of the filter's unit square
 * [-1, 1] x [-1, 1] (the filter radius mapped to 1) and returns a weight.
 * A map of size s holds table[i][e] = f(-1 + e * step, -1 + i * step) with
 * step = 2 / (s - 1): the row index comes from y, the column index from x.
 *
 * Built-in filter type codes are family << 16, plus 0x8000 for the
 * "1 - (1 - b)^N" variants, plus the exponent N (1, 2, 4, 8 or 16); the
 * families are listed in zk_msampler_filters.h.
 *
 * Status codes are those of the pixel sampler (zk_msampler.h): 0 success,
 * -1 null output or invalid handle, -2 null filter function, -3 allocation
 * failed, -4 filter type not built in.
 *
 * Threads: one thread creates and re-tabulates a map; once tabulated it is
 * read-only and any number of threads may read it. */
#ifndef TORVANE_RENDER_ZK_MSAMPLER_FNMAP_H
#define TORVANE_RENDER_ZK_MSAMPLER_FNMAP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handle of a filter map. */
typedef struct HZK_MSAMPLER_FNMAP__* HZK_MSAMPLER_FNMAP;

/* A filter function: weight at (x, y) of the unit square. */
typedef float (*ZK_MSAMPLER_FILTER_FN)(float x, float y);

/* Filter type reported for an invalid handle. */
#define ZK_MSAMPLER_FNMAP_INVALID_TYPE 0x00800000u
/* Table size used when 0 is asked for. */
#define ZK_MSAMPLER_FNMAP_DEFAULT_SIZE 16u

/* A map of the built-in filter filterType tabulated on size x size entries
 * (0 means 16). *out is set to null first. 0; -1 out null; -4 unknown type;
 * -3 allocation failed (also for a table too large to address). */
int32_t ZK_MSampler_FnMap_Create(HZK_MSAMPLER_FNMAP* out, uint32_t filterType, uint32_t size);

/* A map of a custom function (filter type 0). *out is set to null first.
 * 0; -1 out null; -2 null function; -3 allocation failed. */
int32_t ZK_MSampler_FnMap_Create_CstmFn(HZK_MSAMPLER_FNMAP* out, ZK_MSAMPLER_FILTER_FN function,
                                        uint32_t size);

/* Stores the function, tabulates it again and sets the filter type to 0.
 * 0; -1; -2 null function. */
int32_t ZK_MSampler_FnMap_SetFn(HZK_MSAMPLER_FNMAP map, ZK_MSAMPLER_FILTER_FN function);

/* Tabulates the built-in filter filterType and records its code. 0; -1; -4
 * unknown type (the map is left as it was). */
int32_t ZK_MSampler_FnMap_SetFilterType(HZK_MSAMPLER_FNMAP map, uint32_t filterType);

/* The filter type code, 0 for a custom function, 0x00800000 for an invalid
 * handle. */
uint32_t ZK_MSampler_FnMap_GetFilterType(HZK_MSAMPLER_FNMAP map);

/* Copies the tabulated function to *out. 0; -1 invalid handle or null out. */
int32_t ZK_MSampler_FnMap_GetFn(HZK_MSAMPLER_FNMAP map, ZK_MSAMPLER_FILTER_FN* out);

/* The table entry at (x, y) of the unit square:
 * table[trunc((y + 1) * scale)][trunc((x + 1) * scale)], scale = (size - 1) / 2.
 * Positions outside [-1, 1] read the nearest edge entry. 0 for an invalid
 * handle. */
float ZK_MSampler_FnMap_GetValue_01(HZK_MSAMPLER_FNMAP map, float x, float y);

/* Entries per axis of the table; 0 for an invalid handle. */
uint32_t ZK_MSampler_FnMap_GetSize(HZK_MSAMPLER_FNMAP map);

/* Clears the key and frees the table and the record. 0; -1. */
int32_t ZK_MSampler_FnMap_Release(HZK_MSAMPLER_FNMAP map);

/* The built-in filter function of a type code, null when the code is not
 * built in. */
ZK_MSAMPLER_FILTER_FN ZK_MSampler_FnMap__GetFilterFn(uint32_t filterType);

#ifdef __cplusplus
}
#endif

#endif

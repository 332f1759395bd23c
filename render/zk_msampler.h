/* The pixel sampler: the shaded samples of an image and the filtered pixel
 * colours rebuilt from them.
 *
 * A sampler is a grid of cells, one per pixel plus a border of c cells on
 * every side; each cell holds an n x n pattern of samples (colour and
 * position). Grid coordinates count cells from the top-left cell of the grid,
 * border included; image position (x, y) is grid position (x + c, y + c).
 * Cell (i, j) covers [i, i+1) x [j, j+1); a pixel's centre is at image
 * position (x + 0.5, y + 0.5). The border is also the largest filter radius
 * the sampler supports.
 *
 * Status codes: 0 success and the negative ZK_MSAMPLER_E_* codes below.
 *
 * Threads: no locks inside. Create, SetSampler_WH and Release run on one
 * thread while nobody else uses the sampler. Different cells may be locked,
 * written and unlocked by different threads at the same time; one cell is
 * used by one thread at a time (a second lock fails with -7 instead of
 * waiting). RenderPixel only reads and may run while other threads shade other
 * cells: it then sees each sample as it was before or after its cell was
 * unlocked. */
#ifndef TORVANE_RENDER_ZK_MSAMPLER_H
#define TORVANE_RENDER_ZK_MSAMPLER_H

#include <stdint.h>

#include "foundation/zk_types.h"
#include "render/zk_msampler_fnmap.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handle of a sampler. */
typedef struct HZK_MSAMPLER__* HZK_MSAMPLER;

/* Status codes (shared with the filter maps). */
#define ZK_MSAMPLER_OK 0
#define ZK_MSAMPLER_E_HANDLE (-1)      /* null output pointer or invalid handle */
#define ZK_MSAMPLER_E_NO_FN (-2)       /* null filter function */
#define ZK_MSAMPLER_E_ALLOC (-3)       /* allocation failed (or a size beyond the address space) */
#define ZK_MSAMPLER_E_FILTER_TYPE (-4) /* filter type not built in */
#define ZK_MSAMPLER_E_SIZE (-5)        /* zero width or height */
#define ZK_MSAMPLER_E_CELL (-6)        /* cell outside the grid */
#define ZK_MSAMPLER_E_LOCKED (-7)      /* cell already locked */

/* Border used when 0 is asked for, and the largest border. */
#define ZK_MSAMPLER_DEFAULT_BORDER 8u
#define ZK_MSAMPLER_MAX_BORDER 16u

/* One sample: linear colour (red, green, blue, alpha) and its position in
 * grid coordinates (cell-local in [0, 1) inside a lock copy). */
typedef struct _ZK_MSAMPLE {
    _ZK_VEC4D_F32 Color;
    float x, y;
} _ZK_MSAMPLE;

/* What a lock hands out: the working copy of the cell's samples, row by row
 * (sample (k, j), column k and row j of the pattern, is Samples[j * N + k]),
 * and N, the samples per cell side. */
typedef struct _ZK_MSAMPLER_LOCK {
    _ZK_MSAMPLE* Samples;
    uint32_t N;
} _ZK_MSAMPLER_LOCK;

/* The name of a status code ("ZK_MSAMPLER_E_LOCKED"), "unknown" otherwise. */
const char* ZK_MSampler_StatusString(int32_t status);

/* Creates a (width + 2 border) x (height + 2 border) grid of empty cells (no
 * samples, unlocked). Border 0 becomes 8, above 16 becomes 16. *out is set to
 * null first. 0; -1 out null; -5 width or height 0; -3 allocation failed
 * (nothing stays allocated). */
int32_t ZK_MSampler_Create(HZK_MSAMPLER* out, uint32_t width, uint32_t height, uint32_t border);

/* Clears the key and frees every sample, lock copy and the grid. 0; -1. */
int32_t ZK_MSampler_Release(HZK_MSAMPLER sampler);

/* Grid width and height, border included; either pointer may be null. 0; -1. */
int32_t ZK_MSampler_GetSamplersSize(HZK_MSAMPLER sampler, uint32_t* width, uint32_t* height);

/* Image width and height (grid size minus twice the border); either pointer
 * may be null. 0; -1. */
int32_t ZK_MSampler_GetSize(HZK_MSAMPLER sampler, int32_t* width, int32_t* height);

/* Grid to image coordinates: i = gi - border, j = gj - border. Either pointer
 * may be null. 0; -1. */
int32_t ZK_MSampler_Get_IJ(HZK_MSAMPLER sampler, int32_t* i, int32_t* j, int32_t gi, int32_t gj);

/* Image to grid coordinates: gi = i + border, gj = j + border. Either pointer
 * may be null. 0; -1. */
int32_t ZK_MSampler_GetSampler_IJ(HZK_MSAMPLER sampler, int32_t* gi, int32_t* gj, int32_t i,
                                  int32_t j);

/* The samples per side of a cell (0 for an empty cell). 0; -1 (also for a
 * null n); -6 outside the grid. */
int32_t ZK_MSampler_GetSampler_WH(HZK_MSAMPLER sampler, uint32_t* n, uint32_t column, uint32_t row);

/* Gives the cell n x n samples, n reduced to the border. The same n as
 * before changes nothing; another n places new samples with colour
 * (0, 0, 0, 0) at the centres of the pattern's sub-squares (step 1/n as
 * running float sums from (column + step/2, row + step/2)); n = 0 empties the
 * cell. 0; -1; -6 outside the grid; -7 locked; -3 allocation failed (the cell
 * is unchanged). */
int32_t ZK_MSampler_SetSampler_WH(HZK_MSAMPLER sampler, uint32_t column, uint32_t row, uint32_t n);

/* The border as a float; 0 for an invalid handle. */
float ZK_MSampler_GetMaxFilterRadius(HZK_MSAMPLER sampler);

/* Locks a cell: *out receives a working copy of its samples with positions
 * local to the cell (x - floor(x), y - floor(y)) and n; an empty cell gives
 * an empty copy. 0; -1 (also null out); -6; -7 already locked; -3 allocation
 * failed (the cell stays unlocked). Thread-safe for different cells. */
int32_t ZK_MSampler_LockSampler(HZK_MSAMPLER sampler, _ZK_MSAMPLER_LOCK* out, uint32_t column,
                                uint32_t row);

/* Writes the working copy back (colours, and positions column + local x,
 * row + local y), frees it and unlocks the cell. 0, also when the cell was
 * not locked; -1; -6. Thread-safe for different cells. */
int32_t ZK_MSampler_UnlockSampler(HZK_MSAMPLER sampler, uint32_t column, uint32_t row);

/* Filtered colour at image position (x, y): every sample within rx, ry of
 * the position (a rectangle; radii above the border visit only the border's
 * cells, a NaN radius counts as 0) weighted by the filter map at its offset
 * scaled by the radii, divided by the weight sum. (0, 0, 0, 0) when the
 * position is outside [0, W] x [0, H] (or NaN), when no sample has a non-zero
 * weight, or when map is not a valid filter map. 0; -1 null out or invalid
 * sampler. Thread-safe. */
int32_t ZK_MSampler_RenderPixel(HZK_MSAMPLER sampler, _ZK_VEC4D_F32* out, float x, float y,
                                float rx, float ry, HZK_MSAMPLER_FNMAP map);

/* As ZK_MSampler_RenderPixel with x and y given as fractions of the image
 * width and height. Thread-safe. */
int32_t ZK_MSampler_RenderPixel_01(HZK_MSAMPLER sampler, _ZK_VEC4D_F32* out, float x, float y,
                                   float rx, float ry, HZK_MSAMPLER_FNMAP map);

#ifdef __cplusplus
}
#endif

#endif

/* Lights of the renderer: a colour plus precomputed sample points, arranged as
 * several independent patterns so that neighbouring pixels can use different,
 * equally good point sets.
 *
 * Type 0: the points are unit directions (sky light, sun light); type 1: the
 * points are world positions on an area (planar area light). A sample point is
 * five doubles: x, y, z and two reserved values this library neither writes
 * nor reads. Pattern p's points are NumPoints consecutive 5-double records.
 *
 * The decay, attenuation and spot fields are stored and returned only.
 *
 * Status codes: 0 success and the negative ZK_LIGHT_E_* codes below.
 *
 * Threads: lights are created and released on one thread; creation draws from
 * the shared 16-bit random sequence (foundation/zk_irand.h), so one light is
 * built at a time. While a render runs, any number of threads may read a
 * light; the only field they write is the pattern counter, an atomic 32-bit
 * value read and written with relaxed loads and stores (an update lost between
 * threads only varies the choice of pattern). The setters are for the thread
 * that owns the light while nobody reads it. */
#ifndef TORVANE_RENDER_ZK_LIGHT_H
#define TORVANE_RENDER_ZK_LIGHT_H

#include <stdint.h>

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handle of a light. */
typedef struct HZK_LIGHT__* HZK_LIGHT;

/* Status codes. */
#define ZK_LIGHT_OK 0
#define ZK_LIGHT_E_HANDLE (-1)    /* invalid handle or null argument */
#define ZK_LIGHT_E_RANGE (-3)     /* pattern or point number out of range */
#define ZK_LIGHT_E_ALLOC (-4)     /* allocation failed */
#define ZK_LIGHT_E_TOO_LARGE (-5) /* points beyond ZK_LIGHT_MAX_POINT_BYTES */

/* Light types. */
#define ZK_LIGHT_TYPE_DIRECTIONS 0u
#define ZK_LIGHT_TYPE_POSITIONS 1u
/* ZK_Light_GetType and ZK_Light_GetDecayType for an invalid handle. */
#define ZK_LIGHT_INVALID_TYPE 0x800000u

/* Doubles per sample point, and its size in bytes. */
#define ZK_LIGHT_POINT_DOUBLES 5u
#define ZK_LIGHT_POINT_STRIDE 40u
/* The most memory the points of one light may take (all patterns together). */
#define ZK_LIGHT_MAX_POINT_BYTES (256u * 1024u * 1024u)

/* The name of a status code ("ZK_LIGHT_E_RANGE"), "unknown" otherwise. */
const char* ZK_Light_StatusString(int32_t status);

/* ---- Creation and release ----
 * Each creator sets *out to null first and, on success, to the new light.
 * A count of 0 counts as 1. Failures: -1 out (or a required pointer) null;
 * -5 when the points would exceed ZK_LIGHT_MAX_POINT_BYTES; -4 allocation
 * failed. Nothing stays allocated after a failure. */

/* Default fields (Type 1) and numPatterns x numPoints points set to zero. */
int32_t ZK_Light_CreateCoustomLight(HZK_LIGHT* out, uint32_t numPatterns, uint32_t numPoints);

/* Type 0: numPoints unit directions spread evenly over the sphere by `passes`
 * relaxation passes in pattern 0; the other patterns are randomly rotated
 * copies of it. */
int32_t ZK_Light_CreateSkyLight(HZK_LIGHT* out, uint32_t numPatterns, uint32_t numPoints,
                                uint32_t passes);

/* Type 1: nx x ny points per pattern on a width x height rectangle of the
 * local xy plane centred on the origin, one per cell of an nx x ny grid, row
 * by row (point j * nx + k in row j, column k), transformed by `transform`
 * as points. With one pattern they are the cell centres; with several, each
 * pattern is jittered differently inside the cells. */
int32_t ZK_Light_CreateAreaPlanarLight(HZK_LIGHT* out, uint32_t numPatterns, double width,
                                       double height, uint32_t nx, uint32_t ny,
                                       const _ZK_MAT4X4_F64* transform);
/* Whether ZK_Light_CreateAreaPlanarLight with these counts stays within
 * ZK_LIGHT_MAX_POINT_BYTES: ZK_LIGHT_OK, or ZK_LIGHT_E_TOO_LARGE (the status
 * the creator would give). Counts of 0 count as 1. Allocates nothing. */
int32_t ZK_Light_CheckAreaPlanarLightSize(uint32_t numPatterns, uint32_t nx, uint32_t ny);

/* Type 0: unit directions spread inside the cone of half-angle `angle`
 * (radians) around `direction`, each pattern relaxed on its own over
 * passes + 1 passes that shrink the cap from the whole sphere to the cone. */
int32_t ZK_Light_CreateSunLight(HZK_LIGHT* out, uint32_t numPatterns, uint32_t numPoints,
                                double angle, const _ZK_VEC3D_F64* direction, uint32_t passes);

/* Type 0 (as the sun light it is made from): points spread over a disk of
 * the given radius in the local xy plane, transformed by `transform` as
 * points. */
int32_t ZK_Light_CreateAreaCircularLight(HZK_LIGHT* out, uint32_t numPatterns, uint32_t numPoints,
                                         double radius, const _ZK_MAT4X4_F64* transform,
                                         uint32_t passes);

/* Frees the points and the record after clearing the key. 0; -1. */
int32_t ZK_Light_Release(HZK_LIGHT light);

/* ---- Getters: 0 (or a zero value, or null) for an invalid handle, unless
 * stated. ---- */
int32_t ZK_Light_IsValidHandle(HZK_LIGHT light);
/* ZK_LIGHT_INVALID_TYPE for an invalid handle. */
uint32_t ZK_Light_GetType(HZK_LIGHT light);
uint32_t ZK_Light_GetShadowEn(HZK_LIGHT light);
/* ZK_LIGHT_INVALID_TYPE for an invalid handle. */
uint32_t ZK_Light_GetDecayType(HZK_LIGHT light);
double ZK_Light_GetDecayRadius(HZK_LIGHT light);
uint32_t ZK_Light_GetNearAttenEn(HZK_LIGHT light);
double ZK_Light_GetNearAttenStart(HZK_LIGHT light);
double ZK_Light_GetNearAttenEnd(HZK_LIGHT light);
uint32_t ZK_Light_GetFarAttenEn(HZK_LIGHT light);
double ZK_Light_GetFarAttenStart(HZK_LIGHT light);
double ZK_Light_GetFarAttenEnd(HZK_LIGHT light);
uint32_t ZK_Light_GetNumPoints(HZK_LIGHT light);
uint32_t ZK_Light_GetNumPatterns(HZK_LIGHT light);
/* Copies the colour (red, green, blue, and the intensity the scene sets) to
 * *out; returns out, or null for an invalid handle or null out. */
_ZK_VEC4D_F32* ZK_Light_GetColor(HZK_LIGHT light, _ZK_VEC4D_F32* out);
/* Copies the spot matrix; returns out, or null. */
_ZK_MAT4X4_F64* ZK_Light_GetSpotTransMatrix(HZK_LIGHT light, _ZK_MAT4X4_F64* out);
/* The full hotspot and falloff angles in radians: 2 acos(stored cosine). */
double ZK_Light_GetHotspot(HZK_LIGHT light);
double ZK_Light_GetFalloff(HZK_LIGHT light);

/* Copies x, y, z of one point. 0; -1 invalid handle or null out; -3 pattern
 * or point out of range. Thread-safe. */
int32_t ZK_Light_GetPointPos(HZK_LIGHT light, _ZK_VEC3D_F64* out, uint32_t pattern, uint32_t point);
/* Copies a whole pattern (NumPoints x 5 doubles) to buffer. 0; -1; -3.
 * Thread-safe. */
int32_t ZK_Light_GetPattern(HZK_LIGHT light, double* buffer, uint32_t pattern);
/* The pattern's NumPoints x 5 doubles in place, for readers in a render;
 * null for an invalid handle or a pattern out of range. Thread-safe. */
const double* ZK_Light_GetPatternPoints(HZK_LIGHT light, uint32_t pattern);

/* ---- The pattern counter ---- */
/* Advances the counter to R16(counter mod 65536) mod NumPatterns (the 16-bit
 * hash of foundation/zk_irand.h) and returns it; 0 for an invalid handle.
 * Thread-safe (relaxed atomic). */
uint32_t ZK_Light_GetNewRandomPatternIndex(HZK_LIGHT light);
/* The counter as it stands (relaxed atomic load); 0 for an invalid handle.
 * Thread-safe. */
uint32_t ZK_Light_GetRandomPatternIndex(HZK_LIGHT light);
/* Stores the counter (relaxed atomic store). 0; -1. Thread-safe. */
int32_t ZK_Light_SetRandomPatternIndex(HZK_LIGHT light, uint32_t value);

/* ---- Setters: 0, or -1 for an invalid handle or a null input. ---- */
int32_t ZK_Light_SetType(HZK_LIGHT light, uint32_t type);
int32_t ZK_Light_SetShadowEn(HZK_LIGHT light, uint32_t enabled);
int32_t ZK_Light_SetDecayType(HZK_LIGHT light, uint32_t decayType);
int32_t ZK_Light_SetDecayRadius(HZK_LIGHT light, double radius);
int32_t ZK_Light_SetNearAttenEn(HZK_LIGHT light, uint32_t enabled);
int32_t ZK_Light_SetFarAttenEn(HZK_LIGHT light, uint32_t enabled);
int32_t ZK_Light_SetColor(HZK_LIGHT light, const _ZK_VEC4D_F32* color);
int32_t ZK_Light_SetSpotTransMatrix(HZK_LIGHT light, const _ZK_MAT4X4_F64* matrix);

/* The attenuation distances. Each stores its distance (a negative one as 0)
 * and restores 0 <= NearAttenStart <= NearAttenEnd <= FarAttenStart <=
 * FarAttenEnd: a distance raised above its neighbours pushes the later ones
 * up (they take its value); a distance lowered pushes the earlier ones down
 * (they take its value rounded to float32, downwards where the nearest float
 * lies above it, so the order holds exactly). */
int32_t ZK_Light_SetNearAttenStart(HZK_LIGHT light, double distance);
int32_t ZK_Light_SetNearAttenEnd(HZK_LIGHT light, double distance);
int32_t ZK_Light_SetFarAttenStart(HZK_LIGHT light, double distance);
int32_t ZK_Light_SetFarAttenEnd(HZK_LIGHT light, double distance);

/* Full cone angles in radians, stored as cos(angle / 2). The hotspot stays
 * inside the falloff: a hotspot wider than the falloff widens the falloff to
 * it; a falloff narrower than the hotspot narrows the hotspot to it. */
int32_t ZK_Light_SetHotspot(HZK_LIGHT light, double angle);
int32_t ZK_Light_SetFalloff(HZK_LIGHT light, double angle);

/* Copies a whole pattern (NumPoints x 5 doubles) in. 0; -1; -3. */
int32_t ZK_Light_SetPattern(HZK_LIGHT light, const double* buffer, uint32_t pattern);

#ifdef __cplusplus
}
#endif

#endif

/* Binary pixel trees: regular subdivisions of the unit interval (1D), square
 * (2D) and cube (3D).
 *
 * Every node is a cell of the unit domain at some level; splitting a node
 * halves it along every axis into 2, 4 or 8 children. Child c of a node with
 * cell coordinates (X, Y, Z) has coordinates (2X + (c & 1), 2Y + ((c >> 1) & 1),
 * 2Z + ((c >> 2) & 1)), so c = x + 2y + 4z with x, y, z the child's half (0
 * lower, 1 upper) along each axis. Nodes store only their cell coordinates and
 * level; the geometry is computed from them in tree units, the root covering
 * [0, 1] on each axis: Size = 1 / 2^Level, minimum Src * Size, centre
 * (Src + 0.5) * Size, maximum (Src + 1) * Size.
 *
 * Each node carries one data pointer for its user, never read or freed by the
 * tree. Release, GenerateSub, ReleaseNullDataSubs, SetData and GetParent test
 * the handle's key; every other function trusts its argument.
 *
 * Status codes: 0 success, and the negative BINPIX_E_* codes below.
 *
 * Threads: no locks. A tree is built on one thread; afterwards any number of
 * threads may read it (getters, child access, point location) while nobody
 * splits, prunes or releases it. */
#ifndef TORVANE_RENDER_BINPIX_H
#define TORVANE_RENDER_BINPIX_H

#include <stdint.h>

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HBINPIX1D__* HBINPIX1D;
typedef struct HBINPIX2D__* HBINPIX2D;
typedef struct HBINPIX3D__* HBINPIX3D;

#define BINPIX_OK 0
#define BINPIX_E_KEY (-1)        /* null handle or wrong key */
#define BINPIX_E_DEPTH (-2)      /* split refused at the deepest level */
#define BINPIX_E_HAS_PARENT (-3) /* release of a node that is not a root */
#define BINPIX_E_ALLOC (-4)      /* a node could not be allocated */

/* The deepest level; a node there cannot be split. */
#define BINPIX_MAX_LEVEL 31

/* ---- 3D tree ---- */

/* A new root (Level 0, Size 1, cell 0, no children) holding data; null when
 * it cannot be allocated. */
HBINPIX3D BinPix3D_Create(void* data);
/* Frees a root and, depth first, all its descendants (not their data).
 * 0, also for a null handle; -1 wrong key; -3 the node has a parent. */
int32_t BinPix3D_Release(HBINPIX3D node);
/* Splits a node into eight children, child c holding data c. 0 on success or
 * when the node already has children (they are kept); -1 wrong key; -2 at the
 * deepest level; -4 allocation failure (the node is left unsplit). */
int32_t BinPix3D_GenerateSub(HBINPIX3D node, void* data0, void* data1, void* data2, void* data3,
                             void* data4, void* data5, void* data6, void* data7);
/* Frees every child that has neither data nor children of its own, clearing
 * its bit of the node's child mask. 0; -1 wrong key. */
int32_t BinPix3D_ReleaseNullDataSubs(HBINPIX3D node);
/* The child mask: one bit per existing child, 0 when the node has none. */
uint32_t BinPix3D_IsGeneratedSub(HBINPIX3D node);
/* Child c & 7, or null when it does not exist. */
HBINPIX3D BinPix3D_GetSubPixel(HBINPIX3D node, uint32_t c);
/* The parent; null for a root or a wrong key. */
HBINPIX3D BinPix3D_GetParent(HBINPIX3D node);
/* 0; -1 wrong key. */
int32_t BinPix3D_SetData(HBINPIX3D node, void* data);
void* BinPix3D_GetData(HBINPIX3D node);
uint32_t BinPix3D_Get_Level(HBINPIX3D node);
uint32_t BinPix3D_Get_Src_X(HBINPIX3D node);
uint32_t BinPix3D_Get_Src_Y(HBINPIX3D node);
uint32_t BinPix3D_Get_Src_Z(HBINPIX3D node);
double BinPix3D_GetSize_f64(HBINPIX3D node);
float BinPix3D_GetSize_f32(HBINPIX3D node);
/* Cell bounds and centre along one axis, in tree units. */
double BinPix3D_Get_Min_X_f64(HBINPIX3D node);
double BinPix3D_Get_Min_Y_f64(HBINPIX3D node);
double BinPix3D_Get_Min_Z_f64(HBINPIX3D node);
double BinPix3D_Get_Avr_X_f64(HBINPIX3D node);
double BinPix3D_Get_Avr_Y_f64(HBINPIX3D node);
double BinPix3D_Get_Avr_Z_f64(HBINPIX3D node);
double BinPix3D_Get_Max_X_f64(HBINPIX3D node);
double BinPix3D_Get_Max_Y_f64(HBINPIX3D node);
double BinPix3D_Get_Max_Z_f64(HBINPIX3D node);
float BinPix3D_Get_Min_X_f32(HBINPIX3D node);
float BinPix3D_Get_Min_Y_f32(HBINPIX3D node);
float BinPix3D_Get_Min_Z_f32(HBINPIX3D node);
float BinPix3D_Get_Avr_X_f32(HBINPIX3D node);
float BinPix3D_Get_Avr_Y_f32(HBINPIX3D node);
float BinPix3D_Get_Avr_Z_f32(HBINPIX3D node);
float BinPix3D_Get_Max_X_f32(HBINPIX3D node);
float BinPix3D_Get_Max_Y_f32(HBINPIX3D node);
float BinPix3D_Get_Max_Z_f32(HBINPIX3D node);
/* The same values for all three axes through three outputs. */
void BinPix3D_Get_Min_X_Y_Z_f64(HBINPIX3D node, double* x, double* y, double* z);
void BinPix3D_Get_Avr_X_Y_Z_f64(HBINPIX3D node, double* x, double* y, double* z);
void BinPix3D_Get_Max_X_Y_Z_f64(HBINPIX3D node, double* x, double* y, double* z);
void BinPix3D_Get_Min_X_Y_Z_f32(HBINPIX3D node, float* x, float* y, float* z);
void BinPix3D_Get_Avr_X_Y_Z_f32(HBINPIX3D node, float* x, float* y, float* z);
void BinPix3D_Get_Max_X_Y_Z_f32(HBINPIX3D node, float* x, float* y, float* z);
/* ... and as one vector; return out. */
_ZK_VEC3D_F64* BinPix3D_Get_Min_XYZ_f64(HBINPIX3D node, _ZK_VEC3D_F64* out);
_ZK_VEC3D_F64* BinPix3D_Get_Avr_XYZ_f64(HBINPIX3D node, _ZK_VEC3D_F64* out);
_ZK_VEC3D_F64* BinPix3D_Get_Max_XYZ_f64(HBINPIX3D node, _ZK_VEC3D_F64* out);
_ZK_VEC3D_F32* BinPix3D_Get_Min_XYZ_f32(HBINPIX3D node, _ZK_VEC3D_F32* out);
_ZK_VEC3D_F32* BinPix3D_Get_Avr_XYZ_f32(HBINPIX3D node, _ZK_VEC3D_F32* out);
_ZK_VEC3D_F32* BinPix3D_Get_Max_XYZ_f32(HBINPIX3D node, _ZK_VEC3D_F32* out);
/* The leaf below node that contains the point (x, y, z), given in the node's
 * own unit coordinates (0 <= x, y, z < 1 across the node; for a root these are
 * tree coordinates). A coordinate of exactly 0.5 goes to the upper half. Null
 * for a null node. Where the child the point needs has been pruned, the
 * deepest existing node on the way is returned. */
HBINPIX3D BinPix3D_GetPixelByPoint_f64(HBINPIX3D node, double x, double y, double z);
HBINPIX3D BinPix3D_GetPixelByPoint_f32(HBINPIX3D node, float x, float y, float z);

/* ---- 2D tree: the same functions over x and y, four children ---- */

HBINPIX2D BinPix2D_Create(void* data);
int32_t BinPix2D_Release(HBINPIX2D node);
int32_t BinPix2D_GenerateSub(HBINPIX2D node, void* data0, void* data1, void* data2, void* data3);
int32_t BinPix2D_ReleaseNullDataSubs(HBINPIX2D node);
uint32_t BinPix2D_IsGeneratedSub(HBINPIX2D node);
/* Child c & 3. */
HBINPIX2D BinPix2D_GetSubPixel(HBINPIX2D node, uint32_t c);
HBINPIX2D BinPix2D_GetParent(HBINPIX2D node);
int32_t BinPix2D_SetData(HBINPIX2D node, void* data);
void* BinPix2D_GetData(HBINPIX2D node);
uint32_t BinPix2D_Get_Level(HBINPIX2D node);
uint32_t BinPix2D_Get_Src_X(HBINPIX2D node);
uint32_t BinPix2D_Get_Src_Y(HBINPIX2D node);
double BinPix2D_GetSize_f64(HBINPIX2D node);
float BinPix2D_GetSize_f32(HBINPIX2D node);
double BinPix2D_Get_Min_X_f64(HBINPIX2D node);
double BinPix2D_Get_Min_Y_f64(HBINPIX2D node);
double BinPix2D_Get_Avr_X_f64(HBINPIX2D node);
double BinPix2D_Get_Avr_Y_f64(HBINPIX2D node);
double BinPix2D_Get_Max_X_f64(HBINPIX2D node);
double BinPix2D_Get_Max_Y_f64(HBINPIX2D node);
float BinPix2D_Get_Min_X_f32(HBINPIX2D node);
float BinPix2D_Get_Min_Y_f32(HBINPIX2D node);
float BinPix2D_Get_Avr_X_f32(HBINPIX2D node);
float BinPix2D_Get_Avr_Y_f32(HBINPIX2D node);
float BinPix2D_Get_Max_X_f32(HBINPIX2D node);
float BinPix2D_Get_Max_Y_f32(HBINPIX2D node);
void BinPix2D_Get_Min_X_Y_f64(HBINPIX2D node, double* x, double* y);
void BinPix2D_Get_Avr_X_Y_f64(HBINPIX2D node, double* x, double* y);
void BinPix2D_Get_Max_X_Y_f64(HBINPIX2D node, double* x, double* y);
void BinPix2D_Get_Min_X_Y_f32(HBINPIX2D node, float* x, float* y);
void BinPix2D_Get_Avr_X_Y_f32(HBINPIX2D node, float* x, float* y);
void BinPix2D_Get_Max_X_Y_f32(HBINPIX2D node, float* x, float* y);
_ZK_VEC2D_F64* BinPix2D_Get_Min_XY_f64(HBINPIX2D node, _ZK_VEC2D_F64* out);
_ZK_VEC2D_F64* BinPix2D_Get_Avr_XY_f64(HBINPIX2D node, _ZK_VEC2D_F64* out);
_ZK_VEC2D_F64* BinPix2D_Get_Max_XY_f64(HBINPIX2D node, _ZK_VEC2D_F64* out);
_ZK_VEC2D_F32* BinPix2D_Get_Min_XY_f32(HBINPIX2D node, _ZK_VEC2D_F32* out);
_ZK_VEC2D_F32* BinPix2D_Get_Avr_XY_f32(HBINPIX2D node, _ZK_VEC2D_F32* out);
_ZK_VEC2D_F32* BinPix2D_Get_Max_XY_f32(HBINPIX2D node, _ZK_VEC2D_F32* out);
HBINPIX2D BinPix2D_GetPixelByPoint_f64(HBINPIX2D node, double x, double y);
HBINPIX2D BinPix2D_GetPixelByPoint_f32(HBINPIX2D node, float x, float y);

/* ---- 1D tree: the same functions over x, two children ---- */

HBINPIX1D BinPix1D_Create(void* data);
int32_t BinPix1D_Release(HBINPIX1D node);
int32_t BinPix1D_GenerateSub(HBINPIX1D node, void* data0, void* data1);
int32_t BinPix1D_ReleaseNullDataSubs(HBINPIX1D node);
uint32_t BinPix1D_IsGeneratedSub(HBINPIX1D node);
/* Child c & 1. */
HBINPIX1D BinPix1D_GetSubPixel(HBINPIX1D node, uint32_t c);
HBINPIX1D BinPix1D_GetParent(HBINPIX1D node);
int32_t BinPix1D_SetData(HBINPIX1D node, void* data);
void* BinPix1D_GetData(HBINPIX1D node);
uint32_t BinPix1D_Get_Level(HBINPIX1D node);
uint32_t BinPix1D_Get_Src_X(HBINPIX1D node);
double BinPix1D_GetSize_f64(HBINPIX1D node);
float BinPix1D_GetSize_f32(HBINPIX1D node);
double BinPix1D_Get_Min_X_f64(HBINPIX1D node);
double BinPix1D_Get_Avr_X_f64(HBINPIX1D node);
double BinPix1D_Get_Max_X_f64(HBINPIX1D node);
float BinPix1D_Get_Min_X_f32(HBINPIX1D node);
float BinPix1D_Get_Avr_X_f32(HBINPIX1D node);
float BinPix1D_Get_Max_X_f32(HBINPIX1D node);
HBINPIX1D BinPix1D_GetPixelByPoint_f64(HBINPIX1D node, double x);
HBINPIX1D BinPix1D_GetPixelByPoint_f32(HBINPIX1D node, float x);

#ifdef __cplusplus
}
#endif

#endif

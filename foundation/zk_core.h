/* Core helpers on the value types of zk_types.h: setters, precision
 * conversions, face indices, memory wrappers, scalar helpers and the 15-bit
 * random generator.
 *
 * Every setter and conversion writes through its first argument and returns
 * it. All functions are reentrant except the random ones, which share one
 * generator state (updated atomically, so concurrent calls are safe but draw
 * from one sequence). */
#ifndef TORVANE_FOUNDATION_ZK_CORE_H
#define TORVANE_FOUNDATION_ZK_CORE_H

#include <stddef.h>
#include <stdint.h>

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Setters: store the scalars in component order. ---- */
_ZK_VEC2D_F32* ZK_Vec2D_F32_Set(_ZK_VEC2D_F32* out, float x, float y);
_ZK_VEC3D_F32* ZK_Vec3D_F32_Set(_ZK_VEC3D_F32* out, float x, float y, float z);
_ZK_VEC4D_F32* ZK_Vec4D_F32_Set(_ZK_VEC4D_F32* out, float x, float y, float z, float w);
_ZK_VEC2D_F64* ZK_Vec2D_F64_Set(_ZK_VEC2D_F64* out, double x, double y);
_ZK_VEC3D_F64* ZK_Vec3D_F64_Set(_ZK_VEC3D_F64* out, double x, double y, double z);
_ZK_VEC4D_F64* ZK_Vec4D_F64_Set(_ZK_VEC4D_F64* out, double x, double y, double z, double w);
_ZK_MAT2X2_F32* ZK_Mat2x2_F32_Set(_ZK_MAT2X2_F32* out, float m00, float m01, float m10, float m11);
_ZK_MAT2X2_F64* ZK_Mat2x2_F64_Set(_ZK_MAT2X2_F64* out, double m00, double m01, double m10,
                                  double m11);
_ZK_MAT3X3_F32* ZK_Mat3x3_F32_Set(_ZK_MAT3X3_F32* out, float m00, float m01, float m02, float m10,
                                  float m11, float m12, float m20, float m21, float m22);
_ZK_MAT3X3_F64* ZK_Mat3x3_F64_Set(_ZK_MAT3X3_F64* out, double m00, double m01, double m02,
                                  double m10, double m11, double m12, double m20, double m21,
                                  double m22);
_ZK_MAT4X4_F32* ZK_Mat4x4_F32_Set(_ZK_MAT4X4_F32* out, float m00, float m01, float m02, float m03,
                                  float m10, float m11, float m12, float m13, float m20, float m21,
                                  float m22, float m23, float m30, float m31, float m32, float m33);
_ZK_MAT4X4_F64* ZK_Mat4x4_F64_Set(_ZK_MAT4X4_F64* out, double m00, double m01, double m02,
                                  double m03, double m10, double m11, double m12, double m13,
                                  double m20, double m21, double m22, double m23, double m30,
                                  double m31, double m32, double m33);
_ZK_RAY2D_F32* ZK_Ray2D_F32_Set(_ZK_RAY2D_F32* out, float px, float py, float dx, float dy);
_ZK_RAY2D_F64* ZK_Ray2D_F64_Set(_ZK_RAY2D_F64* out, double px, double py, double dx, double dy);
_ZK_RAY3D_F32* ZK_Ray3D_F32_Set(_ZK_RAY3D_F32* out, float px, float py, float pz, float dx,
                                float dy, float dz);
_ZK_RAY3D_F64* ZK_Ray3D_F64_Set(_ZK_RAY3D_F64* out, double px, double py, double pz, double dx,
                                double dy, double dz);
_ZK_LFACE* ZK_LFace_Set(_ZK_LFACE* out, int32_t i0, int32_t i1, int32_t i2);
_ZK_LRECT* ZK_LRect_Set(_ZK_LRECT* out, int32_t left, int32_t top, int32_t right, int32_t bottom);
_ZK_RGBA_U8* ZK_RGBA_U8_Set(_ZK_RGBA_U8* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
/* The value's four bytes in little-endian order: its low byte becomes r. */
_ZK_RGBA_U8* ZK_RGBA_U8_Set_L(_ZK_RGBA_U8* out, uint32_t value);
_ZK_RGBA_U16* ZK_RGBA_U16_Set(_ZK_RGBA_U16* out, uint16_t r, uint16_t g, uint16_t b, uint16_t a);
_ZK_RGBA_U32* ZK_RGBA_U32_Set(_ZK_RGBA_U32* out, uint32_t r, uint32_t g, uint32_t b, uint32_t a);

/* ---- Face indices. ---- */
/* (face << 32) | mesh, the mesh taken as unsigned 32 bits. */
_ZK_FACE_INDEX ZK_FaceIndex_MF(int32_t mesh, int32_t face);
_ZK_FACE_INDEX ZK_FaceIndex_i64(int64_t value);
_ZK_FACE_INDEX ZK_FaceIndex_u64(uint64_t value);

/* ---- Precision conversions (out, in): copies, exact widening, narrowing
 * rounded to nearest. ---- */
_ZK_VEC2D_F32* ZK_Vec2D_F32_to_F32(_ZK_VEC2D_F32* out, const _ZK_VEC2D_F32* in);
_ZK_VEC3D_F32* ZK_Vec3D_F32_to_F32(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* in);
_ZK_VEC4D_F32* ZK_Vec4D_F32_to_F32(_ZK_VEC4D_F32* out, const _ZK_VEC4D_F32* in);
_ZK_RAY2D_F32* ZK_Ray2D_F32_to_F32(_ZK_RAY2D_F32* out, const _ZK_RAY2D_F32* in);
_ZK_RAY3D_F32* ZK_Ray3D_F32_to_F32(_ZK_RAY3D_F32* out, const _ZK_RAY3D_F32* in);
_ZK_MAT2X2_F32* ZK_Mat2x2_F32_to_F32(_ZK_MAT2X2_F32* out, const _ZK_MAT2X2_F32* in);
_ZK_MAT3X3_F32* ZK_Mat3x3_F32_to_F32(_ZK_MAT3X3_F32* out, const _ZK_MAT3X3_F32* in);
_ZK_MAT4X4_F32* ZK_Mat4x4_F32_to_F32(_ZK_MAT4X4_F32* out, const _ZK_MAT4X4_F32* in);
_ZK_VEC2D_F64* ZK_Vec2D_F64_to_F64(_ZK_VEC2D_F64* out, const _ZK_VEC2D_F64* in);
_ZK_VEC3D_F64* ZK_Vec3D_F64_to_F64(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* in);
_ZK_VEC4D_F64* ZK_Vec4D_F64_to_F64(_ZK_VEC4D_F64* out, const _ZK_VEC4D_F64* in);
_ZK_RAY2D_F64* ZK_Ray2D_F64_to_F64(_ZK_RAY2D_F64* out, const _ZK_RAY2D_F64* in);
_ZK_RAY3D_F64* ZK_Ray3D_F64_to_F64(_ZK_RAY3D_F64* out, const _ZK_RAY3D_F64* in);
_ZK_MAT2X2_F64* ZK_Mat2x2_F64_to_F64(_ZK_MAT2X2_F64* out, const _ZK_MAT2X2_F64* in);
_ZK_MAT3X3_F64* ZK_Mat3x3_F64_to_F64(_ZK_MAT3X3_F64* out, const _ZK_MAT3X3_F64* in);
_ZK_MAT4X4_F64* ZK_Mat4x4_F64_to_F64(_ZK_MAT4X4_F64* out, const _ZK_MAT4X4_F64* in);
_ZK_VEC2D_F64* ZK_Vec2D_F32_to_F64(_ZK_VEC2D_F64* out, const _ZK_VEC2D_F32* in);
_ZK_VEC3D_F64* ZK_Vec3D_F32_to_F64(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F32* in);
_ZK_VEC4D_F64* ZK_Vec4D_F32_to_F64(_ZK_VEC4D_F64* out, const _ZK_VEC4D_F32* in);
_ZK_RAY2D_F64* ZK_Ray2D_F32_to_F64(_ZK_RAY2D_F64* out, const _ZK_RAY2D_F32* in);
_ZK_RAY3D_F64* ZK_Ray3D_F32_to_F64(_ZK_RAY3D_F64* out, const _ZK_RAY3D_F32* in);
_ZK_MAT2X2_F64* ZK_MAT2X2_F32_to_F64(_ZK_MAT2X2_F64* out, const _ZK_MAT2X2_F32* in);
_ZK_MAT3X3_F64* ZK_MAT3X3_F32_to_F64(_ZK_MAT3X3_F64* out, const _ZK_MAT3X3_F32* in);
_ZK_MAT4X4_F64* ZK_Mat4x4_F32_to_F64(_ZK_MAT4X4_F64* out, const _ZK_MAT4X4_F32* in);
_ZK_VEC2D_F32* ZK_Vec2D_F64_to_F32(_ZK_VEC2D_F32* out, const _ZK_VEC2D_F64* in);
_ZK_VEC3D_F32* ZK_Vec3D_F64_to_F32(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F64* in);
_ZK_VEC4D_F32* ZK_Vec4D_F64_to_F32(_ZK_VEC4D_F32* out, const _ZK_VEC4D_F64* in);
_ZK_RAY2D_F32* ZK_Ray2D_F64_to_F32(_ZK_RAY2D_F32* out, const _ZK_RAY2D_F64* in);
_ZK_RAY3D_F32* ZK_Ray3D_F64_to_F32(_ZK_RAY3D_F32* out, const _ZK_RAY3D_F64* in);
_ZK_MAT2X2_F32* ZK_MAT2X2_F64_to_F32(_ZK_MAT2X2_F32* out, const _ZK_MAT2X2_F64* in);
_ZK_MAT3X3_F32* ZK_MAT3X3_F64_to_F32(_ZK_MAT3X3_F32* out, const _ZK_MAT3X3_F64* in);
_ZK_MAT4X4_F32* ZK_Mat4x4_F64_to_F32(_ZK_MAT4X4_F32* out, const _ZK_MAT4X4_F64* in);

/* ---- Memory: every C-style object of the system goes through these. ---- */
/* Null when size is 0 or memory is exhausted. */
void* ZK_MAlloc(size_t size);
/* Zero-filled; null when either argument is 0, the product overflows, or
 * memory is exhausted. */
void* ZK_CAlloc(size_t count, size_t size);
/* Frees a block from ZK_MAlloc / ZK_CAlloc; null is allowed. */
void ZK_MFree(void* ptr);

/* ---- Scalars. ---- */
float ZK_Min_f32(float a, float b);
double ZK_Min_f64(double a, double b);
float ZK_Max_f32(float a, float b);
double ZK_Max_f64(double a, double b);
/* x clamped between lo and hi, the bounds accepted in either order. */
float ZK_LimitToRange_f32(float x, float lo, float hi);
double ZK_LimitToRange_f64(double x, double lo, double hi);
/* 1 when x has at most one bit set (0 counts), else 0. */
int32_t ZK_IsRoundToPowOf2(uint32_t x);

/* ---- Random numbers. ----
 * The system's own 15-bit generator (the classic linear congruential one:
 * state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF), so the
 * range 0 ... 32767 holds on every platform. Thread-safe. */
/* Next value in 0 ... ZK_RAND_MAX. */
#define ZK_RAND_MAX 32767
int32_t ZK_Rand(void);
/* Restarts the sequence; the initial state is 1. */
void ZK_SRand(uint32_t seed);
/* a + r * 2^-15 * (b - a) with r = ZK_Rand(): in [a, b). */
float ZK_Random_f32(float a, float b);
double ZK_Random_f64(double a, double b);
/* *counter = (*counter + ZK_Rand()) mod n (unsigned 32-bit); returns it.
 * n = 0 sets it to 0. Writes *counter without locking. */
uint32_t ZK_UpdateRandCounter(uint32_t* counter, uint32_t n);

#ifdef __cplusplus
}
#endif

#endif

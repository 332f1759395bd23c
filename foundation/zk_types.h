/* Plain value types shared by every library: vectors, rays, matrices, tensors,
 * integer faces and rectangles, packed face indices and colour records.
 *
 * All records are plain structures whose members follow one another without
 * gaps and may be copied bytewise. Matrices are row-major (m[r][c] is element
 * r*N + c) and used with row vectors: v' = v * M, translation in the last row,
 * and A * B applies A first. */
#ifndef TORVANE_FOUNDATION_ZK_TYPES_H
#define TORVANE_FOUNDATION_ZK_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Vectors. */
typedef struct _ZK_VEC2D_I32 {
    int32_t x, y;
} _ZK_VEC2D_I32;
typedef struct _ZK_VEC2D_F32 {
    float x, y;
} _ZK_VEC2D_F32;
typedef struct _ZK_VEC3D_F32 {
    float x, y, z;
} _ZK_VEC3D_F32;
typedef struct _ZK_VEC4D_F32 {
    float x, y, z, w;
} _ZK_VEC4D_F32;
typedef struct _ZK_VEC2D_F64 {
    double x, y;
} _ZK_VEC2D_F64;
typedef struct _ZK_VEC3D_F64 {
    double x, y, z;
} _ZK_VEC3D_F64;
typedef struct _ZK_VEC4D_F64 {
    double x, y, z, w;
} _ZK_VEC4D_F64;

/* Rays: a start point and a direction (not necessarily unit length). */
typedef struct _ZK_RAY2D_F32 {
    _ZK_VEC2D_F32 Pos, Dir;
} _ZK_RAY2D_F32;
typedef struct _ZK_RAY3D_F32 {
    _ZK_VEC3D_F32 Pos, Dir;
} _ZK_RAY3D_F32;
typedef struct _ZK_RAY4D_F32 {
    _ZK_VEC4D_F32 Pos, Dir;
} _ZK_RAY4D_F32;
typedef struct _ZK_RAY2D_F64 {
    _ZK_VEC2D_F64 Pos, Dir;
} _ZK_RAY2D_F64;
typedef struct _ZK_RAY3D_F64 {
    _ZK_VEC3D_F64 Pos, Dir;
} _ZK_RAY3D_F64;
typedef struct _ZK_RAY4D_F64 {
    _ZK_VEC4D_F64 Pos, Dir;
} _ZK_RAY4D_F64;

/* Matrices, row-major. */
typedef struct _ZK_MAT2X2_F32 {
    float m[2][2];
} _ZK_MAT2X2_F32;
typedef struct _ZK_MAT3X3_F32 {
    float m[3][3];
} _ZK_MAT3X3_F32;
typedef struct _ZK_MAT4X4_F32 {
    float m[4][4];
} _ZK_MAT4X4_F32;
typedef struct _ZK_MAT2X2_F64 {
    double m[2][2];
} _ZK_MAT2X2_F64;
typedef struct _ZK_MAT3X3_F64 {
    double m[3][3];
} _ZK_MAT3X3_F64;
typedef struct _ZK_MAT4X4_F64 {
    double m[4][4];
} _ZK_MAT4X4_F64;

/* Corner values of a unit segment, square, cube and hypercube for
 * multilinear interpolation: t[x + 2y + 4z + 8w]. */
typedef struct _ZK_TENSOR1D2_F32 {
    float t[2];
} _ZK_TENSOR1D2_F32;
typedef struct _ZK_TENSOR2D2_F32 {
    float t[4];
} _ZK_TENSOR2D2_F32;
typedef struct _ZK_TENSOR3D2_F32 {
    float t[8];
} _ZK_TENSOR3D2_F32;
typedef struct _ZK_TENSOR4D2_F32 {
    float t[16];
} _ZK_TENSOR4D2_F32;
typedef struct _ZK_TENSOR1D2_F64 {
    double t[2];
} _ZK_TENSOR1D2_F64;
typedef struct _ZK_TENSOR2D2_F64 {
    double t[4];
} _ZK_TENSOR2D2_F64;
typedef struct _ZK_TENSOR3D2_F64 {
    double t[8];
} _ZK_TENSOR3D2_F64;
typedef struct _ZK_TENSOR4D2_F64 {
    double t[16];
} _ZK_TENSOR4D2_F64;

/* One triangle: vertex indices in winding order. */
typedef struct _ZK_LFACE {
    int32_t i0, i1, i2;
} _ZK_LFACE;

/* An integer rectangle; a whole image is (0, 0, width, height). */
typedef struct _ZK_LRECT {
    int32_t Left, Top, Right, Bottom;
} _ZK_LRECT;

/* One triangle of one mesh in a set of meshes: low 32 bits the mesh's
 * position in the set, high 32 bits the face's position in that mesh.
 * ZK_FACE_INDEX_NONE (-1) names no face. */
typedef int64_t _ZK_FACE_INDEX;
#define ZK_FACE_INDEX_NONE ((_ZK_FACE_INDEX)-1)

/* Colour records: channels in memory order R, G, B, then A, no gaps.
 * Float colours are _ZK_VEC3D_* / _ZK_VEC4D_* (x = R, y = G, z = B, w = A). */
typedef struct _ZK_RGB_U8 {
    uint8_t r, g, b;
} _ZK_RGB_U8;
typedef struct _ZK_RGBA_U8 {
    uint8_t r, g, b, a;
} _ZK_RGBA_U8;
typedef struct _ZK_RGB_U16 {
    uint16_t r, g, b;
} _ZK_RGB_U16;
typedef struct _ZK_RGBA_U16 {
    uint16_t r, g, b, a;
} _ZK_RGBA_U16;
typedef struct _ZK_RGB_U32 {
    uint32_t r, g, b;
} _ZK_RGB_U32;
typedef struct _ZK_RGBA_U32 {
    uint32_t r, g, b, a;
} _ZK_RGBA_U32;

#ifdef __cplusplus
}
#endif

#endif

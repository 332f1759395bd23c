/* The records a material is edited and shaded with: its parameters
 * (_MATERIAL_STRUCT), what the ray shading knows about one hit
 * (_MATERIAL_RENDER_INPUT_F64), what the material answers
 * (_MATERIAL_RENDER_OUTPUT_F64, _MATERIAL_PRERENDER_STRUCT), and their
 * single-precision twins, which no render path fills.
 *
 * Plain records, copied bytewise. Colours are linear r, g, b in x, y, z. */
#ifndef TORVANE_RENDER_MATERIAL_RECORDS_H
#define TORVANE_RENDER_MATERIAL_RECORDS_H

#include <stdint.h>

#include "foundation/zk_bitmap.h"
#include "foundation/zk_types.h"
#include "render/zk_mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A material's parameters. The maps are borrowed: whoever sets them (the
 * material editor) loads and releases them; null means no map. */
typedef struct _MATERIAL_STRUCT {
    /* w: weight of this colour against DiffuseMap (1 colour only, 0 map only). */
    _ZK_VEC4D_F32 DiffuseColor;
    HZK_BITMAP__* DiffuseMap;
    uint32_t SpecularEnable; /* non-zero: add the specular term */
    float Specular_Level;    /* height of the specular curve */
    float Specular_PwrUp;    /* first power of the curve */
    float Specular_PwrDn;    /* second power of the curve */
    /* w: weight of this colour against SpecularMap. */
    _ZK_VEC4D_F32 SpecularColor;
    HZK_BITMAP__* SpecularMap;
    HZK_BITMAP__* NormalMap;   /* tangent-space normal map */
    uint32_t ReflectionEnable; /* non-zero: add the gathered reflection */
    /* Two reserved blocks: kept at their defaults and only copied. */
    _ZK_VEC4D_F32 Reserved1_Vec;
    float Reserved1_Float;
    uint32_t Reserved1_Int;
    void* Reserved1_Ptr;
    uint32_t Reserved1_Int2;
    _ZK_VEC4D_F32 Reserved2_Vec;
    float Reserved2_Float;
    uint32_t Reserved2_Int;
    void* Reserved2_Ptr;
} _MATERIAL_STRUCT;

/* Everything the shading knows about one hit. */
typedef struct _MATERIAL_RENDER_INPUT_F64 {
    HZK_MESH__* Mesh; /* the hit mesh */
    uint32_t Face;    /* the hit face's index in Mesh */
    double Distance;  /* from the ray's origin to the hit */
    _ZK_VEC3D_F64 Position;
    _ZK_VEC3D_F64 Normal; /* unit shading normal, facing the ray */
    _ZK_VEC3D_F64 UVW;    /* texture coordinates of the hit */
    /* The face's frame, rows P1 - P0, P2 - P0, unit normal, P0, and its
     * inverse (world point to face coordinates). */
    const _ZK_MAT4X4_F64* FaceFrame;
    const _ZK_MAT4X4_F64* FaceFrameInv;
    _ZK_RAY3D_F64 Ray;             /* the ray that made the hit */
    _ZK_VEC4D_F64 SkyLight;        /* gathered from sky lights */
    _ZK_VEC4D_F64 BounceLight;     /* gathered from bounce rays */
    _ZK_VEC4D_F64 AreaLight;       /* gathered from all other lights */
    _ZK_VEC4D_F64 SpecularLight;   /* specular light of all lights */
    _ZK_VEC4D_F64 ReflectionLight; /* gathered from reflection rays */
} _MATERIAL_RENDER_INPUT_F64;

/* The single-precision twin of the input. */
typedef struct _MATERIAL_RENDER_INPUT_F32 {
    HZK_MESH__* Mesh;
    uint32_t Face;
    float Distance;
    _ZK_VEC3D_F32 Position;
    _ZK_VEC3D_F32 Normal;
    _ZK_VEC3D_F32 UVW;
    const _ZK_MAT4X4_F32* FaceFrame;
    const _ZK_MAT4X4_F32* FaceFrameInv;
    _ZK_RAY3D_F32 Ray;
    _ZK_VEC4D_F32 SkyLight;
    _ZK_VEC4D_F32 BounceLight;
    _ZK_VEC4D_F32 AreaLight;
    _ZK_VEC4D_F32 SpecularLight;
    _ZK_VEC4D_F32 ReflectionLight;
} _MATERIAL_RENDER_INPUT_F32;

/* The colour of a hit and its parts. */
typedef struct _MATERIAL_RENDER_OUTPUT_F64 {
    _ZK_VEC4D_F64 Color; /* everything combined, w = 1 */
    _ZK_VEC4D_F64 Diffuse;
    _ZK_VEC4D_F64 Specular;
    _ZK_VEC4D_F64 Reflection;
} _MATERIAL_RENDER_OUTPUT_F64;

typedef struct _MATERIAL_RENDER_OUTPUT_F32 {
    _ZK_VEC4D_F32 Color;
    _ZK_VEC4D_F32 Diffuse;
    _ZK_VEC4D_F32 Specular;
    _ZK_VEC4D_F32 Reflection;
} _MATERIAL_RENDER_OUTPUT_F32;

/* What the material asks of the shading before it gathers light. The
 * shading reads only ReflectionRequest: non-zero traces reflection rays. */
typedef struct _MATERIAL_PRERENDER_STRUCT {
    uint32_t SpecularOn;
    uint32_t Reserved1; /* 1 */
    uint32_t Reserved2; /* 1 */
    uint32_t ReflectionRequest;
    uint32_t Reserved3; /* 0 */
    uint32_t Reserved4; /* 0 */
    uint32_t Reserved5; /* 0 */
} _MATERIAL_PRERENDER_STRUCT;

#ifdef __cplusplus
}
#endif

#endif

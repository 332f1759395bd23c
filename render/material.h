// The material model: how a surface point looks.
//
// A material has a diffuse colour or texture, a specular highlight (colour or
// texture and a tabulated curve with a level and two powers), a tangent-space
// normal map and an optional reflection term. The ray shading gathers light
// at a hit into a _MATERIAL_RENDER_INPUT_F64, asks the material for the
// shading normal and the specular and reflection weights while it gathers,
// and finally lets the material combine everything (Render_f64).
//
// Threads: every _I_MATERIAL operation is const and only reads the material
// and its maps, so any number of worker threads may call them at once.
// SetMaterialStruct must not run while a render reads the material.
#ifndef TORVANE_RENDER_MATERIAL_H
#define TORVANE_RENDER_MATERIAL_H

#include <array>
#include <cstdint>

#include "render/material_records.h"
#include "render/render_interfaces.h"

// Adds one holder to (Hold) or drops one from (Drop) each map the record
// names, diffuse, specular and normal in turn (foundation/zk_bitmap.h); null
// maps and handles that fail the key check are not touched. Whoever replaces
// a record holds the new maps before dropping the old: both may name the same
// map.
void MaterialStruct_HoldMaps(const _MATERIAL_STRUCT& m);
void MaterialStruct_DropMaps(const _MATERIAL_STRUCT& m);

// The system's material. Copyable. It is one holder of each bitmap its
// record names (foundation/zk_bitmap.h): setting a record adds the material
// as a holder of the new maps and drops it from the old ones, and a copy
// holds the maps too, so a map lives as long as any material, working copy
// or render copy names it. Whoever made a map keeps its own holder.
class TMaterial final : public _I_MATERIAL {
public:
    // Steps of the curve tables (they hold one entry more).
    static constexpr uint32_t kCurveSteps = 1000;

    // The default record, tables built.
    TMaterial();
    TMaterial(const TMaterial& other);
    TMaterial& operator=(const TMaterial& other);
    // Drops the material's hold on its maps.
    ~TMaterial();

    // The default parameters: grey 0.7 diffuse, specular on with level 0.1
    // and powers 2 and 2, white specular colour, no maps, no reflection.
    static _MATERIAL_STRUCT DefaultMaterialStruct();

    // Copies the record out; returns out. The maps are lent: a caller that
    // keeps one adds itself as a holder.
    _MATERIAL_STRUCT* GetMaterialStruct(_MATERIAL_STRUCT* out) const;
    // Copies the record in (holding its maps, dropping the old ones) and
    // rebuilds both tables. Not during a render.
    void SetMaterialStruct(const _MATERIAL_STRUCT* in);

    // Rebuild the specular / reflection table from Specular_Level, PwrUp and
    // PwrDn: table[i] = level (1 - (1 - i step)^up)^dn, step = 1/(N + 1e-9).
    void __UpdateSpecs_01();
    void __UpdateReflect_01();

    _ZK_VEC4D_F32* GetDiffuse_f32(_ZK_VEC4D_F32* out,
                                  const _MATERIAL_RENDER_INPUT_F32* in) const override;
    _ZK_VEC4D_F64* GetDiffuse_f64(_ZK_VEC4D_F64* out,
                                  const _MATERIAL_RENDER_INPUT_F64* in) const override;
    // table[0] for c < 0 or NaN, table[N] for c > 1, else table[trunc(N c)].
    float CalcSpecular_f32(float c, const _MATERIAL_RENDER_INPUT_F32* in) const override;
    double CalcSpecular_f64(double c, const _MATERIAL_RENDER_INPUT_F64* in) const override;
    float CalcReflection_f32(float c, const _MATERIAL_RENDER_INPUT_F32* in) const override;
    double CalcReflection_f64(double c, const _MATERIAL_RENDER_INPUT_F64* in) const override;
    _ZK_VEC3D_F32* GetNormal_f32(_ZK_VEC3D_F32* out,
                                 const _MATERIAL_RENDER_INPUT_F32* in) const override;
    _ZK_VEC3D_F64* GetNormal_f64(_ZK_VEC3D_F64* out,
                                 const _MATERIAL_RENDER_INPUT_F64* in) const override;
    // SpecularOn = SpecularEnable, never a reflection request.
    int32_t PreRender_f32(_MATERIAL_PRERENDER_STRUCT* out,
                          const _MATERIAL_RENDER_INPUT_F32* in) const override;
    int32_t PreRender_f64(_MATERIAL_PRERENDER_STRUCT* out,
                          const _MATERIAL_RENDER_INPUT_F64* in) const override;
    int32_t Render_f32(_MATERIAL_RENDER_OUTPUT_F32* out,
                       const _MATERIAL_RENDER_INPUT_F32* in) const override;
    // Color = (area + sky + bounce light) x diffuse, plus specular light x
    // the specular colour (or map texel) when enabled, plus the reflection
    // light when enabled; w = 1.
    int32_t Render_f64(_MATERIAL_RENDER_OUTPUT_F64* out,
                       const _MATERIAL_RENDER_INPUT_F64* in) const override;

private:
    using TCurveTable = std::array<double, kCurveSteps + 1>;

    _MATERIAL_STRUCT matStruct_;
    TCurveTable specularTable_;
    TCurveTable reflectionTable_;
};

#endif

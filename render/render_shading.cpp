// Ray shading, in three parts: the lights as the shading reads them, with
// their pattern pickers (TShadeLight, CollectLights); TRayShader, which shades
// one ray and gathers sky, area, bounce and reflection light at its hit; and
// the two entry points, one ray and one block of the sample grid.
#include "render/render_shading.h"
#include "render/render_shading_internal.h"

#include <new>
#include <vector>

#include "foundation/hx3d_inline.hpp"
#include "foundation/zk_color.h"
#include "foundation/zk_irand.h"
#include "render/material.h"
#include "render/render_scene.h"
#include "render/shading_helpers.h"
#include "render/zk_cspace_bvh.h"
#include "render/zk_light.h"
#include "render/zk_msampler.h"

namespace {

// The hit point moves this far along the shading normal before secondary
// rays start; reflection rays start this far further along the face normal.
constexpr double kSurfaceOffset = 0.0001;
// Distance scale of blocked sky samples: weight d / (d + 1000).
constexpr double kSkyBlockerScale = 1000.0;
// Start offset of bounce rays and the guard of the bounce weight sum (both
// single-precision constants widened).
constexpr double kBounceOffset = static_cast<double>(1e-5f);
constexpr double kBounceWeightGuard = static_cast<double>(1e-16f);
// Every 8th sky sample may trace a bounce ray; below the top level only
// those samples look at the blocker's colour.
constexpr uint32_t kBounceSampleStep = 8;
// The guard added to a length before dividing by it.
constexpr double kLengthGuard = 1e-150;

constexpr _ZK_VEC4D_F64 kNoLight = {0.0, 0.0, 0.0, 1.0};

// One light of the render scene as the shading reads it, with the state of
// its pattern picker.
struct TShadeLight {
    HZK_LIGHT Handle;
    uint32_t Type; // ZK_LIGHT_TYPE_DIRECTIONS: samples are directions, else positions
    double R, G, B, Intensity;
    uint32_t NumPatterns;
    uint32_t NumPoints;
    uint32_t Picker;
};

// The render scene's usable lights, in list order, pickers started from the
// lights' own counters.
std::vector<TShadeLight> CollectLights(const _RENDER_SCENE& scene) {
    std::vector<TShadeLight> lights;
    if (scene.Lights == nullptr) return lights;
    lights.reserve(scene.NumLights);
    for (uint32_t i = 0; i < scene.NumLights; ++i) {
        const HZK_LIGHT h = scene.Lights[i].Light;
        if (!ZK_Light_IsValidHandle(h)) continue;
        TShadeLight l;
        l.Handle = h;
        l.Type = ZK_Light_GetType(h);
        _ZK_VEC4D_F32 c;
        ZK_Light_GetColor(h, &c);
        l.R = c.x;
        l.G = c.y;
        l.B = c.z;
        l.Intensity = c.w;
        l.NumPatterns = ZK_Light_GetNumPatterns(h);
        l.NumPoints = ZK_Light_GetNumPoints(h);
        l.Picker = ZK_Light_GetRandomPatternIndex(h);
        // A light without samples adds nothing (and must not divide by 0).
        if (l.NumPatterns == 0 || l.NumPoints == 0) continue;
        lights.push_back(l);
    }
    return lights;
}

// Shades rays of one render scene with one set of picker states. Not
// thread-safe itself: each thread uses its own shader.
class TRayShader {
public:
    TRayShader(const _RENDER_CONTEXT& context, std::vector<TShadeLight>& lights)
        : space_(context.Space), scene_(*context.Scene), settings_(*context.Settings),
          lights_(lights) {}

    void Shade(_RAY_RESULT_F64* result, const _ZK_RAY3D_F64& ray, uint32_t depth);

private:
    struct THit {
        _ZK_FACE_INDEX Face;
        _ZK_VEC3D_F64 Point;
        double Distance;
    };

    THit Query(const _ZK_RAY3D_F64& ray, _ZK_FACE_INDEX exclude) const;
    // The material input of a hit with its normal and texture coordinates
    // interpolated, light sums cleared.
    // frames receives the face matrix and its inverse that in points at.
    void FillInput(_MATERIAL_RENDER_INPUT_F64* in, _ZK_MAT4X4_F64 frames[2], const THit& hit,
                   const _ZK_RAY3D_F64& ray) const;
    const _I_MATERIAL* MaterialOf(_ZK_FACE_INDEX face) const {
        return scene_.Meshes[MeshOf(face)].Material;
    }
    // What the light gathering at one hit shares: the material input (its
    // position is the offset hit point, its normal the shading normal), the
    // face the shadow rays start on, the material, and the view direction
    // mirrored about the normal (for highlights).
    struct THitFrame {
        _MATERIAL_RENDER_INPUT_F64* In;
        _ZK_FACE_INDEX Face;
        const _I_MATERIAL* Material;
        _ZK_VEC3D_F64 Mirror;
    };
    // One light sample seen from the hit: its direction and cosine, its
    // distance (of a position sample; 0 for a direction), the shadow ray and
    // what it hit.
    struct TLightSample {
        _ZK_VEC3D_F64 Dir;
        double Cos;
        double Dist;
        _ZK_RAY3D_F64 Ray;
        THit Blocker;
    };
    // What one light's samples add up to.
    struct TLightSums {
        _ZK_VEC4D_F64 Direct = {0.0, 0.0, 0.0, 0.0}; // direct (or blocker-coloured) light
        _ZK_VEC4D_F64 Bounce = {0.0, 0.0, 0.0, 0.0}; // bounce light and its weight
        double Specular = 0.0;
    };

    // Gathers one light at a hit into the light sums of frame.In: picks the
    // pattern, runs the sky or area part over its samples, then scales and
    // adds the sums.
    void GatherLight(const THitFrame& frame, TShadeLight& light, uint32_t depth);
    // The visibility step of every sample: direction, cosine and shadow
    // query. False when the sample lies below the surface (nothing traced).
    bool TraceSample(const THitFrame& frame, const TShadeLight& light, const double* points,
                     uint32_t s, TLightSample* out) const;
    // A visible sample: its highlight and its cosine.
    void AddVisible(const THitFrame& frame, const TLightSample& sample, TLightSums* sums) const;
    // Area light: a sample counts when nothing blocks it before its point.
    void GatherArea(const THitFrame& frame, const TShadeLight& light, const double* points,
                    TLightSums* sums);
    // Sky light: free directions count as light; blocked ones (at the top
    // level, or on every eighth sample) take on the blocker's colour, and
    // every eighth sample below GILevel traces a bounce ray.
    void GatherSky(const THitFrame& frame, const TShadeLight& light, const double* points,
                   uint32_t depth, TLightSums* sums);
    // A blocked sky sample: the blocker's diffuse colour by its distance.
    void AddBlocker(const TLightSample& sample, TLightSums* sums) const;
    // The bounce ray of a blocked sky sample, one level deeper.
    void TraceBounce(const THitFrame& frame, const TLightSample& sample, uint32_t depth,
                     TLightSums* sums);
    void GatherReflection(_MATERIAL_RENDER_INPUT_F64* in, const _I_MATERIAL* material,
                          uint32_t depth);
    // Sample s of a pattern's points (five doubles per point).
    static _ZK_VEC3D_F64 LightPoint(const double* points, uint32_t s) {
        const double* q = points + static_cast<size_t>(s) * ZK_LIGHT_POINT_DOUBLES;
        return {q[0], q[1], q[2]};
    }
    static uint32_t MeshOf(_ZK_FACE_INDEX face) { return static_cast<uint32_t>(face); }
    static uint32_t FaceOf(_ZK_FACE_INDEX face) {
        return static_cast<uint32_t>(static_cast<uint64_t>(face) >> 32);
    }

    const HZK_CSPACE_BVH__* space_;
    const _RENDER_SCENE& scene_;
    const _RENDER_SETTINGS_PARAM& settings_;
    std::vector<TShadeLight>& lights_;
};

TRayShader::THit TRayShader::Query(const _ZK_RAY3D_F64& ray, _ZK_FACE_INDEX exclude) const {
    THit hit;
    hit.Point = {0.0, 0.0, 0.0};
    hit.Distance = -1.0;
    hit.Face = ZK_CSpaceBVH_GetDepthByRay3D_FaceIndex_f64(space_, &hit.Point, &hit.Distance, &ray,
                                                          exclude, 0);
    return hit;
}

void TRayShader::FillInput(_MATERIAL_RENDER_INPUT_F64* in, _ZK_MAT4X4_F64 frames[2],
                           const THit& hit, const _ZK_RAY3D_F64& ray) const {
    const uint32_t m = MeshOf(hit.Face);
    const uint32_t f = FaceOf(hit.Face);
    in->Mesh = scene_.Meshes[m].Mesh;
    in->Face = f;
    in->Distance = hit.Distance;
    in->Position = hit.Point;
    ZK_CSpaceBVH_GetFaceFrame_f64(space_, hit.Face, &frames[0], &frames[1]);
    in->FaceFrame = &frames[0];
    in->FaceFrameInv = &frames[1];
    in->Ray = ray;
    in->SkyLight = kNoLight;
    in->BounceLight = kNoLight;
    in->AreaLight = kNoLight;
    in->ReflectionLight = kNoLight;
    in->SpecularLight = {0.0, 0.0, 0.0, 0.0};
    PointOnFace_Get_Normal_And_UVW_f64(&in->Normal, &in->UVW, in->Mesh, f, &hit.Point,
                                       in->FaceFrameInv);
}

void TRayShader::Shade(_RAY_RESULT_F64* result, const _ZK_RAY3D_F64& ray, uint32_t depth) {
    const THit hit = Query(ray, ZK_FACE_INDEX_NONE);
    if (hit.Face < 0) {
        const _ZK_VEC4D_F32& e = settings_.EnvironmentColor;
        result->Color = {static_cast<double>(e.x * e.w), static_cast<double>(e.y * e.w),
                         static_cast<double>(e.z * e.w), 0.0};
        result->Distance = hit.Distance;
        return;
    }

    _MATERIAL_RENDER_INPUT_F64 in;
    _ZK_MAT4X4_F64 frames[2];
    FillInput(&in, frames, hit, ray);
    const _I_MATERIAL* material = MaterialOf(hit.Face);
    _MATERIAL_PRERENDER_STRUCT pre = {0, 1, 1, 0, 0, 0, 0};
    if (material != nullptr) {
        material->PreRender_f64(&pre, &in);
        _ZK_VEC3D_F64 bent;
        material->GetNormal_f64(&bent, &in);
        in.Normal = bent;
    }

    // The normal faces the side the ray arrives from.
    const double* faceNormal = in.FaceFrame->m[2];
    const double facing =
        ray.Dir.x * faceNormal[0] + ray.Dir.y * faceNormal[1] + ray.Dir.z * faceNormal[2];
    if (facing > 0.0) hx3d::HX3DVec3Scale_f64(&in.Normal, &in.Normal, -1.0);
    hx3d::HX3DVec3MoveDir_f64(&in.Position, &hit.Point, &in.Normal, kSurfaceOffset);

    // The mirrored view direction depends on the hit alone, not on the light.
    THitFrame frame;
    frame.In = &in;
    frame.Face = hit.Face;
    frame.Material = material;
    __hx3d_Vec3Reflect_f64(&frame.Mirror, &in.Ray.Dir, &in.Normal);
    hx3d::HX3DVec3Normalize_f64(&frame.Mirror, &frame.Mirror);
    for (TShadeLight& light : lights_) GatherLight(frame, light, depth);

    if (pre.ReflectionRequest != 0 && material != nullptr && depth < settings_.ReflectionLevel) {
        GatherReflection(&in, material, depth);
    }

    if (material != nullptr) {
        _MATERIAL_RENDER_OUTPUT_F64 out;
        material->Render_f64(&out, &in);
        result->Color = out.Color;
    } else {
        result->Color = {1.0, 1.0, 1.0, 1.0};
    }
    result->Distance = in.Distance;
}

void TRayShader::GatherLight(const THitFrame& frame, TShadeLight& light, uint32_t depth) {
    _MATERIAL_RENDER_INPUT_F64* in = frame.In;
    const uint32_t p = ____ZK_UpdateRandCounter(&light.Picker, light.NumPatterns);
    TLightSums sums;
    const double* points = ZK_Light_GetPatternPoints(light.Handle, p);
    if (light.Type == ZK_LIGHT_TYPE_DIRECTIONS) {
        GatherSky(frame, light, points, depth, &sums);
    } else {
        GatherArea(frame, light, points, &sums);
    }

    const double e = light.Intensity;
    const double S = light.NumPoints;
    in->SpecularLight.x += light.R * e * sums.Specular / S;
    in->SpecularLight.y += light.G * e * sums.Specular / S;
    in->SpecularLight.z += light.B * e * sums.Specular / S;
    _ZK_VEC4D_F64& L = sums.Direct;
    const double inv = 1.0 / S;
    double* Lc[4] = {&L.x, &L.y, &L.z, &L.w};
    for (double* l : Lc) {
        *l *= inv;
        if (*l < 0.0) *l = 0.0;
    }
    if (light.Type != ZK_LIGHT_TYPE_DIRECTIONS) {
        const double k = L.w * e;
        in->AreaLight.x += light.R * k;
        in->AreaLight.y += light.G * k;
        in->AreaLight.z += light.B * k;
    } else {
        in->SkyLight.x += L.x * e * light.R;
        in->SkyLight.y += L.y * e * light.G;
        in->SkyLight.z += L.z * e * light.B;
        const _ZK_VEC4D_F64& G = sums.Bounce;
        const double g = 1.0 / (G.w + kBounceWeightGuard);
        in->BounceLight.x += G.x * g;
        in->BounceLight.y += G.y * g;
        in->BounceLight.z += G.z * g;
    }
}

bool TRayShader::TraceSample(const THitFrame& frame, const TShadeLight& light, const double* points,
                             uint32_t s, TLightSample* out) const {
    const _ZK_VEC3D_F64& X = frame.In->Position;
    const _ZK_VEC3D_F64 v = LightPoint(points, s);
    if (light.Type == ZK_LIGHT_TYPE_DIRECTIONS) {
        out->Dist = 0.0; // only an area sample's distance is read
        hx3d::HX3DVec3Normalize_f64(&out->Dir, &v);
    } else {
        _ZK_VEC3D_F64 toLight;
        hx3d::HX3DVec3Subtract_f64(&toLight, &v, &X);
        out->Dist = hx3d::HX3DVec3Length_f64(&toLight);
        hx3d::HX3DVec3Scale_f64(&out->Dir, &toLight, 1.0 / (out->Dist + kLengthGuard));
    }
    out->Cos = hx3d::HX3DVec3Dot_f64(&out->Dir, &frame.In->Normal);
    if (out->Cos <= 0.0) return false;
    out->Ray = {X, out->Dir};
    out->Blocker = Query(out->Ray, frame.Face);
    return true;
}

void TRayShader::AddVisible(const THitFrame& frame, const TLightSample& sample,
                            TLightSums* sums) const {
    if (frame.Material != nullptr) {
        _ZK_VEC3D_F64 d;
        hx3d::HX3DVec3Normalize_f64(&d, &sample.Dir);
        const double cs = hx3d::HX3DVec3Dot_f64(&d, &frame.Mirror);
        sums->Specular += frame.Material->CalcSpecular_f64(cs > 0.0 ? cs : 0.0, frame.In);
    }
    const double c = sample.Cos;
    sums->Direct.x += c;
    sums->Direct.y += c;
    sums->Direct.z += c;
    sums->Direct.w += c;
}

void TRayShader::GatherArea(const THitFrame& frame, const TShadeLight& light, const double* points,
                            TLightSums* sums) {
    TLightSample sample;
    for (uint32_t s = 0; s < light.NumPoints; ++s) {
        if (!TraceSample(frame, light, points, s, &sample)) continue;
        // A sample is also seen past a blocker that lies beyond it.
        if (sample.Blocker.Face >= 0 && !(sample.Blocker.Distance > sample.Dist)) continue;
        AddVisible(frame, sample, sums);
    }
}

void TRayShader::GatherSky(const THitFrame& frame, const TShadeLight& light, const double* points,
                           uint32_t depth, TLightSums* sums) {
    TLightSample sample;
    for (uint32_t s = 0; s < light.NumPoints; ++s) {
        if (!TraceSample(frame, light, points, s, &sample)) continue;
        const bool blocked = sample.Blocker.Face >= 0;
        const bool bounceSample = s % kBounceSampleStep == 0;
        const bool traceBounce = bounceSample && depth < settings_.GILevel;
        if (depth == 0 || bounceSample) {
            if (blocked) {
                AddBlocker(sample, sums);
                if (traceBounce) TraceBounce(frame, sample, depth, sums);
                continue;
            }
            // A free direction of a bounce sample adds the sky's own colour.
            if (traceBounce) {
                sums->Bounce.x += light.R * sample.Cos;
                sums->Bounce.y += light.G * sample.Cos;
                sums->Bounce.z += light.B * sample.Cos;
                sums->Bounce.w += sample.Cos;
            }
        } else if (blocked) {
            continue;
        }
        AddVisible(frame, sample, sums);
    }
}

void TRayShader::AddBlocker(const TLightSample& sample, TLightSums* sums) const {
    // A blocked direction takes on the blocker's colour, the more the
    // farther the blocker is.
    const double c = sample.Cos;
    const double cw = c * (1.0 - 1.0 / (sample.Blocker.Distance / kSkyBlockerScale + 1.0));
    _ZK_VEC4D_F64 diffuse = {1.0, 1.0, 1.0, 1.0};
    const _I_MATERIAL* blockerMaterial = MaterialOf(sample.Blocker.Face);
    if (blockerMaterial != nullptr) {
        _MATERIAL_RENDER_INPUT_F64 bin;
        _ZK_MAT4X4_F64 binFrames[2];
        FillInput(&bin, binFrames, sample.Blocker, sample.Ray);
        blockerMaterial->GetDiffuse_f64(&diffuse, &bin);
    }
    sums->Direct.x += diffuse.x * cw;
    sums->Direct.y += diffuse.y * cw;
    sums->Direct.z += diffuse.z * cw;
    sums->Direct.w += cw;
}

void TRayShader::TraceBounce(const THitFrame& frame, const TLightSample& sample, uint32_t depth,
                             TLightSums* sums) {
    const _ZK_VEC3D_F64& X = frame.In->Position;
    const _ZK_VEC3D_F64& N = frame.In->Normal;
    _ZK_VEC3D_F64 b;
    hx3d::HX3DVec3Normalize_f64(&b, &sample.Dir);
    _ZK_RAY3D_F64 bounce;
    hx3d::HX3DVec3MoveDir_f64(&bounce.Pos, &X, &b, kBounceOffset);
    bounce.Dir = b;
    _RAY_RESULT_F64 q;
    Shade(&q, bounce, depth + 1);
    const double w = hx3d::HX3DVec3Dot_f64(&b, &N);
    sums->Bounce.x += q.Color.x * w;
    sums->Bounce.y += q.Color.y * w;
    sums->Bounce.z += q.Color.z * w;
    sums->Bounce.w += w;
}

void TRayShader::GatherReflection(_MATERIAL_RENDER_INPUT_F64* in, const _I_MATERIAL* material,
                                  uint32_t depth) {
    TShadeLight* sky = nullptr;
    for (TShadeLight& light : lights_) {
        if (light.Type == ZK_LIGHT_TYPE_DIRECTIONS) {
            sky = &light;
            break;
        }
    }
    if (sky == nullptr) return;
    const uint32_t p = ____ZK_UpdateRandCounter(&sky->Picker, sky->NumPatterns);
    const double* points = ZK_Light_GetPatternPoints(sky->Handle, p);
    const uint32_t numPoints = sky->NumPoints;

    _ZK_VEC3D_F64 R;
    __hx3d_Vec3Reflect_f64(&R, &in->Ray.Dir, &in->Normal);
    const _ZK_VEC3D_F64 faceNormal = {in->FaceFrame->m[2][0], in->FaceFrame->m[2][1],
                                      in->FaceFrame->m[2][2]};
    _ZK_RAY3D_F64 ray;
    hx3d::HX3DVec3MoveDir_f64(&ray.Pos, &in->Position, &faceNormal, kSurfaceOffset);
    if (hx3d::HX3DVec3Dot_f64(&R, &in->Normal) <= 0.0) return;
    const double norm = 1.0 / (static_cast<double>(numPoints) + 1.0);
    for (uint32_t s = 0; s < numPoints; ++s) {
        const _ZK_VEC3D_F64 v = LightPoint(points, s);
        hx3d::HX3DVec3Normalize_f64(&ray.Dir, &v);
        const double rd = hx3d::HX3DVec3Dot_f64(&R, &ray.Dir);
        if (rd <= 0.0) continue;
        _RAY_RESULT_F64 q;
        Shade(&q, ray, depth + 1);
        const double w = material->CalcReflection_f64(rd, in) * norm;
        in->ReflectionLight.x += q.Color.x * w;
        in->ReflectionLight.y += q.Color.y * w;
        in->ReflectionLight.z += q.Color.z * w;
    }
}

// The long cycle of the picker's step, as a table of its states in step
// order and each state's place on it (kOffCycle for states elsewhere). The
// step's other cycles are short (1, 4, 11, 64, 66 and 155 states among
// them): a block started on one would pick from a few patterns in a fixed
// order and show as stripes.
class TPatternCycle {
public:
    static const TPatternCycle& Get() {
        static const TPatternCycle cycle;
        return cycle;
    }
    uint32_t Length() const { return static_cast<uint32_t>(states_.size()); }
    // The state steps further along the cycle than counter's place.
    uint32_t Advance(uint32_t counter, uint32_t steps) const {
        const uint32_t length = Length();
        const uint16_t at = place_[counter & 0xFFFFu];
        const uint32_t from = at != kOffCycle ? at : (counter & 0xFFFFu) % length;
        return states_[(from + steps % length) % length];
    }

private:
    static constexpr uint16_t kOffCycle = 0xFFFFu;

    TPatternCycle() : place_(65536, kOffCycle) {
        ZK_iRand_Initialize();
        uint32_t x = 0;
        do {
            place_[x] = static_cast<uint16_t>(states_.size());
            states_.push_back(static_cast<uint16_t>(x));
            x = ZK_iRand16_1i_u16(static_cast<uint16_t>(x));
        } while (x != 0);
    }

    std::vector<uint16_t> states_;
    std::vector<uint16_t> place_;
};

bool ContextUsable(const _RENDER_CONTEXT* context) {
    return context != nullptr && context->Space != nullptr && context->Scene != nullptr &&
           context->Settings != nullptr;
}

} // namespace

namespace torvane::render {

uint32_t PatternCycleLength() {
    return TPatternCycle::Get().Length();
}

uint32_t CellPatternPicker(uint32_t lightCounter, uint32_t lightIndex, int32_t column,
                           int32_t row) {
    const uint32_t steps =
        ZK_iRand32_3i_u32(lightIndex, static_cast<uint32_t>(column), static_cast<uint32_t>(row));
    return TPatternCycle::Get().Advance(lightCounter, steps);
}

} // namespace torvane::render

int32_t Render_Camera_Ray3D_f64(_RAY_RESULT_F64* result, const _RENDER_CONTEXT* context,
                                const _ZK_RAY3D_F64* ray, uint32_t depth) {
    if (result == nullptr || !ContextUsable(context) || ray == nullptr) return -1;
    ZK_iRand_Initialize();
    try {
        std::vector<TShadeLight> lights = CollectLights(*context->Scene);
        TRayShader shader(*context, lights);
        shader.Shade(result, *ray, depth);
        // A lone ray advances the lights' own pattern counters.
        for (const TShadeLight& light : lights) {
            ZK_Light_SetRandomPatternIndex(light.Handle, light.Picker);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

int32_t Render_Camera_Rect_f64(_I_RENDERER* renderer, _RENDER_CONTEXT* context,
                               _I_RENDER_MANAGER* manager, _I_RENDER_TARGET* target,
                               const _RENDER_SETTINGS_PARAM* /*settings*/, const _ZK_LRECT* block) {
    if (!ContextUsable(context) || manager == nullptr || target == nullptr || block == nullptr ||
        context->Scene->Camera == nullptr || target->GetRenderBuffer() == nullptr) {
        return -1;
    }
    const HZK_MSAMPLER sampler = target->GetRenderBuffer();
    const uint32_t W = target->GetWidth();
    const uint32_t H = target->GetHeight();
    const _I_CAMERA* camera = context->Scene->Camera;

    // Each cell's own pattern pickers, fixed by the light and the cell: the
    // image does not depend on which worker shades which block, nor on how
    // the grid is cut into blocks (a tile of a farm render shades its border
    // rows of the neighbouring blocks exactly as the whole render does).
    ZK_iRand_Initialize();
    std::vector<TShadeLight> lights;
    std::vector<uint32_t> lightCounters;
    try {
        lights = CollectLights(*context->Scene);
        for (const TShadeLight& light : lights) lightCounters.push_back(light.Picker);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    TRayShader shader(*context, lights);

    // The block's visible part in image pixels.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    ZK_MSampler_Get_IJ(sampler, &left, &top, block->Left, block->Top);
    ZK_MSampler_Get_IJ(sampler, &right, &bottom, block->Right, block->Bottom);
    const _ZK_LRECT visible = {left > 0 ? left : 0, top > 0 ? top : 0,
                               right < static_cast<int32_t>(W) ? right : static_cast<int32_t>(W),
                               bottom < static_cast<int32_t>(H) ? bottom : static_cast<int32_t>(H)};

    if (manager->CheckRenderState() != 1) return -2;
    const bool marked = visible.Right > visible.Left && visible.Bottom > visible.Top;
    if (marked) manager->UpdateViewBeforeRender(renderer, &visible);

    bool cutShort = false; // cells skipped after a cancellation
    bool failed = false;   // cells whose samples could not be locked
    for (int32_t row = block->Top; row < block->Bottom; ++row) {
        for (int32_t column = block->Left; column < block->Right; ++column) {
            if (manager->CheckRenderState() != 1) {
                cutShort = true;
                continue;
            }
            _ZK_MSAMPLER_LOCK cell;
            const int32_t locked = ZK_MSampler_LockSampler(
                sampler, &cell, static_cast<uint32_t>(column), static_cast<uint32_t>(row));
            if (locked != ZK_MSAMPLER_OK) {
                // A cell outside the grid has nothing to shade; one that
                // cannot be locked (no memory for its working copy) stays
                // unshaded, and the block reports it.
                if (locked != ZK_MSAMPLER_E_CELL) failed = true;
                continue;
            }
            for (size_t i = 0; i < lights.size(); ++i) {
                lights[i].Picker = torvane::render::CellPatternPicker(
                    lightCounters[i], static_cast<uint32_t>(i), column, row);
            }
            const uint32_t n = cell.N;
            int32_t ix = 0, iy = 0;
            ZK_MSampler_Get_IJ(sampler, &ix, &iy, column, row);
            // Each sample is traced through the image position it is stored
            // at (the working copy holds it local to the cell), the position
            // the reconstruction filters it at: so the image registers with
            // the camera's projection at every sample count.
            for (uint32_t i = 0; i < n * n; ++i) {
                _ZK_MSAMPLE& sample = cell.Samples[i];
                _ZK_RAY3D_F64 ray;
                camera->ViewXY_To_WorldRay3D_f64(&ray, ix + static_cast<double>(sample.x),
                                                 iy + static_cast<double>(sample.y), W, H);
                hx3d::HX3DVec3Normalize_f64(&ray.Dir, &ray.Dir);
                _RAY_RESULT_F64 result;
                shader.Shade(&result, ray, 0);
                ZK_Clr_RGBA_F64_to_RGBA_F32(&sample.Color, &result.Color);
            }
            ZK_MSampler_UnlockSampler(sampler, static_cast<uint32_t>(column),
                                      static_cast<uint32_t>(row));
        }
    }

    if (marked) manager->UpdateViewAfterRender(renderer, &visible);
    if (failed) return -1;
    return cutShort ? -2 : 0;
}

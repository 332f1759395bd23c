#include "render/render_shading.h"

#include <new>
#include <vector>

#include "foundation/hx3d_inline.hpp"
#include "foundation/zk_color.h"
#include "foundation/zk_irand.h"
#include "render/material.h"
#include "render/render_scene.h"
#include "render/shading_helpers.h"
#include "render/zk_cspace.h"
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
// Level limit of shadow queries: deeper than any tree the renderer builds.
constexpr uint32_t kShadowLevelLimit = 15;

constexpr _ZK_VEC4D_F64 kNoLight = {0.0, 0.0, 0.0, 1.0};

// One light of the render scene as the shading reads it, with the state of
// its pattern picker.
struct TShadeLight {
    HZK_LIGHT Handle;
    uint32_t Type; // 0: samples are directions, else positions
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

    THit Query(const _ZK_RAY3D_F64& ray, _ZK_FACE_INDEX exclude, uint32_t levelLimit) const;
    // The material input of a hit with its normal and texture coordinates
    // interpolated, light sums cleared.
    void FillInput(_MATERIAL_RENDER_INPUT_F64* in, const THit& hit, const _ZK_RAY3D_F64& ray) const;
    const _I_MATERIAL* MaterialOf(_ZK_FACE_INDEX face) const {
        return scene_.Meshes[MeshOf(face)].Material;
    }
    void GatherLight(_MATERIAL_RENDER_INPUT_F64* in, TShadeLight& light, _ZK_FACE_INDEX face,
                     const _I_MATERIAL* material, uint32_t depth);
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

    _ZK_CSPACE_F64* space_;
    const _RENDER_SCENE& scene_;
    const _RENDER_SETTINGS_PARAM& settings_;
    std::vector<TShadeLight>& lights_;
};

TRayShader::THit TRayShader::Query(const _ZK_RAY3D_F64& ray, _ZK_FACE_INDEX exclude,
                                   uint32_t levelLimit) const {
    THit hit;
    hit.Point = {0.0, 0.0, 0.0};
    hit.Distance = -1.0;
    hit.Face = ZK_CSpace_GetDepthByRay3D_FaceIndex_f64(space_, &hit.Point, &hit.Distance, &ray,
                                                       exclude, levelLimit, 0, 0);
    return hit;
}

void TRayShader::FillInput(_MATERIAL_RENDER_INPUT_F64* in, const THit& hit,
                           const _ZK_RAY3D_F64& ray) const {
    const uint32_t m = MeshOf(hit.Face);
    const uint32_t f = FaceOf(hit.Face);
    in->Mesh = scene_.Meshes[m].Mesh;
    in->Face = f;
    in->Distance = hit.Distance;
    in->Position = hit.Point;
    in->FaceFrame = &space_->Meshes[m].FaceMatrices[f];
    in->FaceFrameInv = &space_->Meshes[m].FaceInvMatrices[f];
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
    const THit hit = Query(ray, ZK_FACE_INDEX_NONE, 0);
    if (hit.Face < 0) {
        const _ZK_VEC4D_F32& e = settings_.EnvironmentColor;
        result->Color = {static_cast<double>(e.x * e.w), static_cast<double>(e.y * e.w),
                         static_cast<double>(e.z * e.w), 0.0};
        result->Distance = hit.Distance;
        return;
    }

    _MATERIAL_RENDER_INPUT_F64 in;
    FillInput(&in, hit, ray);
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

    for (TShadeLight& light : lights_) GatherLight(&in, light, hit.Face, material, depth);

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

void TRayShader::GatherLight(_MATERIAL_RENDER_INPUT_F64* in, TShadeLight& light,
                             _ZK_FACE_INDEX face, const _I_MATERIAL* material, uint32_t depth) {
    const uint32_t p = ____ZK_UpdateRandCounter(&light.Picker, light.NumPatterns);
    const double* points = ZK_Light_GetPatternPoints(light.Handle, p);
    const bool sky = light.Type == 0;
    const uint32_t numPoints = light.NumPoints;
    const _ZK_VEC3D_F64 X = in->Position;
    const _ZK_VEC3D_F64 N = in->Normal;
    _ZK_VEC3D_F64 mirror;
    __hx3d_Vec3Reflect_f64(&mirror, &in->Ray.Dir, &N);
    hx3d::HX3DVec3Normalize_f64(&mirror, &mirror);

    _ZK_VEC4D_F64 L = {0.0, 0.0, 0.0, 0.0}; // direct (or blocker-coloured) light
    _ZK_VEC4D_F64 G = {0.0, 0.0, 0.0, 0.0}; // bounce light and its weight
    double specular = 0.0;
    for (uint32_t s = 0; s < numPoints; ++s) {
        const _ZK_VEC3D_F64 v = LightPoint(points, s);
        _ZK_VEC3D_F64 toLight;
        hx3d::HX3DVec3Subtract_f64(&toLight, &v, &X);
        const double dist = hx3d::HX3DVec3Length_f64(&toLight);
        _ZK_VEC3D_F64 dir;
        if (sky) {
            hx3d::HX3DVec3Normalize_f64(&dir, &v);
        } else {
            hx3d::HX3DVec3Scale_f64(&dir, &toLight, 1.0 / (dist + 1e-150));
        }
        const double c = hx3d::HX3DVec3Dot_f64(&dir, &N);
        if (c <= 0.0) continue;

        const _ZK_RAY3D_F64 shadowRay = {X, dir};
        const THit blocker = Query(shadowRay, face, kShadowLevelLimit);
        const bool bounceSample = s % kBounceSampleStep == 0;
        const bool traceBounce = bounceSample && depth < settings_.GILevel;
        if (sky && (depth == 0 || bounceSample)) {
            if (blocker.Face >= 0) {
                // A blocked direction takes on the blocker's colour, the more
                // the farther the blocker is.
                const double cw = c * (1.0 - 1.0 / (blocker.Distance / kSkyBlockerScale + 1.0));
                _ZK_VEC4D_F64 diffuse = {1.0, 1.0, 1.0, 1.0};
                const _I_MATERIAL* blockerMaterial = MaterialOf(blocker.Face);
                if (blockerMaterial != nullptr) {
                    _MATERIAL_RENDER_INPUT_F64 bin;
                    FillInput(&bin, blocker, shadowRay);
                    blockerMaterial->GetDiffuse_f64(&diffuse, &bin);
                }
                L.x += diffuse.x * cw;
                L.y += diffuse.y * cw;
                L.z += diffuse.z * cw;
                L.w += cw;
                if (traceBounce) {
                    _ZK_VEC3D_F64 b;
                    hx3d::HX3DVec3Normalize_f64(&b, &dir);
                    _ZK_RAY3D_F64 bounce;
                    hx3d::HX3DVec3MoveDir_f64(&bounce.Pos, &X, &b, kBounceOffset);
                    bounce.Dir = b;
                    _RAY_RESULT_F64 q;
                    Shade(&q, bounce, depth + 1);
                    const double w = hx3d::HX3DVec3Dot_f64(&b, &N);
                    G.x += q.Color.x * w;
                    G.y += q.Color.y * w;
                    G.z += q.Color.z * w;
                    G.w += w;
                }
                continue;
            }
            if (traceBounce) {
                G.x += light.R * c;
                G.y += light.G * c;
                G.z += light.B * c;
                G.w += c;
            }
        } else {
            // An area light's sample is also seen past a blocker that lies
            // beyond it; a sky direction only when nothing blocks it.
            const bool visible = blocker.Face < 0 || (!sky && blocker.Distance > dist);
            if (!visible) continue;
        }

        if (material != nullptr) {
            _ZK_VEC3D_F64 d;
            hx3d::HX3DVec3Normalize_f64(&d, &dir);
            const double cs = hx3d::HX3DVec3Dot_f64(&d, &mirror);
            specular += material->CalcSpecular_f64(cs > 0.0 ? cs : 0.0, in);
        }
        L.x += c;
        L.y += c;
        L.z += c;
        L.w += c;
    }

    const double e = light.Intensity;
    const double S = numPoints;
    in->SpecularLight.x += light.R * e * specular / S;
    in->SpecularLight.y += light.G * e * specular / S;
    in->SpecularLight.z += light.B * e * specular / S;
    const double inv = 1.0 / S;
    double* Lc[4] = {&L.x, &L.y, &L.z, &L.w};
    for (double* l : Lc) {
        *l *= inv;
        if (*l < 0.0) *l = 0.0;
    }
    if (!sky) {
        const double k = L.w * e;
        in->AreaLight.x += light.R * k;
        in->AreaLight.y += light.G * k;
        in->AreaLight.z += light.B * k;
    } else {
        in->SkyLight.x += L.x * e * light.R;
        in->SkyLight.y += L.y * e * light.G;
        in->SkyLight.z += L.z * e * light.B;
        const double g = 1.0 / (G.w + kBounceWeightGuard);
        in->BounceLight.x += G.x * g;
        in->BounceLight.y += G.y * g;
        in->BounceLight.z += G.z * g;
    }
}

void TRayShader::GatherReflection(_MATERIAL_RENDER_INPUT_F64* in, const _I_MATERIAL* material,
                                  uint32_t depth) {
    TShadeLight* sky = nullptr;
    for (TShadeLight& light : lights_) {
        if (light.Type == 0) {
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

bool ContextUsable(const _RENDER_CONTEXT* context) {
    return context != nullptr && context->Space != nullptr && context->Scene != nullptr &&
           context->Settings != nullptr;
}

} // namespace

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

    for (int32_t row = block->Top; row < block->Bottom; ++row) {
        for (int32_t column = block->Left; column < block->Right; ++column) {
            if (manager->CheckRenderState() != 1) continue;
            _ZK_MSAMPLER_LOCK cell;
            if (ZK_MSampler_LockSampler(sampler, &cell, static_cast<uint32_t>(column),
                                        static_cast<uint32_t>(row)) != 0) {
                continue;
            }
            for (size_t i = 0; i < lights.size(); ++i) {
                lights[i].Picker = ZK_iRand16_4i_u16(
                    static_cast<uint16_t>(lightCounters[i]), static_cast<uint16_t>(i),
                    static_cast<uint16_t>(column), static_cast<uint16_t>(row));
            }
            const uint32_t n = cell.N;
            int32_t ix = 0, iy = 0;
            ZK_MSampler_Get_IJ(sampler, &ix, &iy, column, row);
            // Sample (k, j) looks through (ix + k/n - 0.5, iy + j/n - 0.5),
            // with 1/n in single precision.
            const double a = n != 0 ? static_cast<double>(1.0f / static_cast<float>(n)) : 0.0;
            for (uint32_t j = 0; j < n; ++j) {
                for (uint32_t k = 0; k < n; ++k) {
                    _ZK_RAY3D_F64 ray;
                    camera->ViewXY_To_WorldRay3D_f64(&ray, ix + k * a - 0.5, iy + j * a - 0.5, W,
                                                     H);
                    hx3d::HX3DVec3Normalize_f64(&ray.Dir, &ray.Dir);
                    _RAY_RESULT_F64 result;
                    shader.Shade(&result, ray, 0);
                    ZK_Clr_RGBA_F64_to_RGBA_F32(&cell.Samples[j * n + k].Color, &result.Color);
                }
            }
            ZK_MSampler_UnlockSampler(sampler, static_cast<uint32_t>(column),
                                      static_cast<uint32_t>(row));
        }
    }

    if (marked) manager->UpdateViewAfterRender(renderer, &visible);
    return 0;
}

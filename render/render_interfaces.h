// The interfaces that meet in a render: the scene as the renderer sees it,
// the renderer and its render target as the shading and the render manager
// see them, the render manager as the renderer sees it, and the render
// context that the block shading receives.
//
// A render: the render manager's render thread creates a renderer
// (renderer.h), whose Render_f64 asks the scene for a render scene, builds
// the collision space and lets one worker thread per logical processor shade
// 64 x 64-cell blocks of the sample grid through Render_Camera_Rect_f64; the
// workers ask the manager whether to go on (CheckRenderState) and have each
// block marked and drawn (UpdateViewBeforeRender / UpdateViewAfterRender).
//
// Every interface of the render engine lives here: the scene, the camera,
// the material, the render target, the renderer and the render manager.
// The interfaces hold no data and, except the camera, are not deleted
// through (their destructors are protected); the slot order of the virtual
// operations is fixed.
#ifndef TORVANE_RENDER_RENDER_INTERFACES_H
#define TORVANE_RENDER_RENDER_INTERFACES_H

#include <cstdint>

#include "foundation/zk_types.h"
#include "render/material_records.h"
#include "render/render_settings.h"
#include "render/zk_msampler.h"

struct _RENDER_SCENE;
struct HZK_CSPACE_BVH__;
class _I_RENDERER;
class _I_RENDER_MANAGER;

// The scene as the renderer sees it.
class _I_SCENE3D {
public:
    // Fills rs with a render scene (meshes with materials, lights, camera,
    // environment) that the caller releases with ReleaseRenderScene. 0.
    virtual int32_t CreateRenderScene(_RENDER_SCENE* rs) = 0;
    // Frees what rs owns and empties it. 0.
    virtual int32_t ReleaseRenderScene(_RENDER_SCENE* rs) = 0;

protected:
    ~_I_SCENE3D() = default;
};

// The camera as the renderer sees it: image position -> primary ray. The
// scene implements it (scene/camera.h); the render scene owns its camera and
// deletes it through this interface.
class _I_CAMERA {
public:
    // Fills ray (origin, then direction) for image position (x, y) of an
    // image width x height and returns ray. (0, 0) is the top-left corner
    // of the image, x to the right, y downwards, in the unit of width and
    // height (the renderer passes pixels with sub-pixel offsets).
    // Implementations are const and thread-safe: all render workers call them
    // at once and they write only the caller's ray.
    virtual _ZK_RAY3D_F32* ViewXY_To_WorldRay3D_f32(_ZK_RAY3D_F32* ray, float x, float y,
                                                    float width, float height) const = 0;
    virtual _ZK_RAY3D_F64* ViewXY_To_WorldRay3D_f64(_ZK_RAY3D_F64* ray, double x, double y,
                                                    double width, double height) const = 0;

    virtual ~_I_CAMERA() = default;
};

// How a surface looks, as the ray shading sees it: TMaterial (material.h)
// implements it. Not deleted through: the owner deletes the concrete
// material. Threads: every operation is const and only reads the material
// and its maps, so any number of worker threads may call them at once.
class _I_MATERIAL {
public:
    // Diffuse colour at the hit: DiffuseColor, or the diffuse map's texel at
    // UVW raised to the power 2.2 and blended with DiffuseColor by its w.
    // The f32 twin writes nothing and returns null.
    virtual _ZK_VEC4D_F32* GetDiffuse_f32(_ZK_VEC4D_F32* out,
                                          const _MATERIAL_RENDER_INPUT_F32* in) const = 0;
    virtual _ZK_VEC4D_F64* GetDiffuse_f64(_ZK_VEC4D_F64* out,
                                          const _MATERIAL_RENDER_INPUT_F64* in) const = 0;
    // The specular weight at cosine c, from the material's curve: its start
    // for c <= 0 (and NaN), its end (the level) for c >= 1. The input is not
    // read.
    virtual float CalcSpecular_f32(float c, const _MATERIAL_RENDER_INPUT_F32* in) const = 0;
    virtual double CalcSpecular_f64(double c, const _MATERIAL_RENDER_INPUT_F64* in) const = 0;
    // The reflection curve at cosine c, read like the specular one.
    virtual float CalcReflection_f32(float c, const _MATERIAL_RENDER_INPUT_F32* in) const = 0;
    virtual double CalcReflection_f64(double c, const _MATERIAL_RENDER_INPUT_F64* in) const = 0;
    // The unit shading normal at the hit: Normal bent by the normal map in
    // the face's texture frame and normalised, or Normal itself. The f32
    // twin writes nothing and returns out.
    virtual _ZK_VEC3D_F32* GetNormal_f32(_ZK_VEC3D_F32* out,
                                         const _MATERIAL_RENDER_INPUT_F32* in) const = 0;
    virtual _ZK_VEC3D_F64* GetNormal_f64(_ZK_VEC3D_F64* out,
                                         const _MATERIAL_RENDER_INPUT_F64* in) const = 0;
    // Fills what the material asks of the shading; 0.
    virtual int32_t PreRender_f32(_MATERIAL_PRERENDER_STRUCT* out,
                                  const _MATERIAL_RENDER_INPUT_F32* in) const = 0;
    virtual int32_t PreRender_f64(_MATERIAL_PRERENDER_STRUCT* out,
                                  const _MATERIAL_RENDER_INPUT_F64* in) const = 0;
    // Combines the gathered light into the hit's colour; 0. The f32 twin
    // writes nothing.
    virtual int32_t Render_f32(_MATERIAL_RENDER_OUTPUT_F32* out,
                               const _MATERIAL_RENDER_INPUT_F32* in) const = 0;
    virtual int32_t Render_f64(_MATERIAL_RENDER_OUTPUT_F64* out,
                               const _MATERIAL_RENDER_INPUT_F64* in) const = 0;

protected:
    _I_MATERIAL() = default;
    _I_MATERIAL(const _I_MATERIAL&) = default;
    _I_MATERIAL& operator=(const _I_MATERIAL&) = default;
    ~_I_MATERIAL() = default;
};

// What the block and ray shading receive. Lives on the stack of Render_f64
// for the whole render; everything it points to is read-only while workers
// run (except the lights' pattern counters).
struct _RENDER_CONTEXT {
    const HZK_CSPACE_BVH__* Space;          // collision structure over all meshes
    _RENDER_SCENE* Scene;                   // the render scene
    const _RENDER_SETTINGS_PARAM* Settings; // the renderer's clamped settings copy
};

// Where the samples of a render go. Only the render buffer exists; the other
// buffers are always null.
class _I_RENDER_TARGET {
public:
    virtual uint32_t GetWidth() const = 0;  // image width in pixels
    virtual uint32_t GetHeight() const = 0; // image height in pixels
    virtual void* GetDepthBuffer() const = 0;
    virtual void* GetAOBuffer() const = 0;
    // The pixel sampler: (Width + 8) x (Height + 8) cells (border 4), each
    // with SuperSampling x SuperSampling samples. Null when its allocation
    // failed.
    virtual HZK_MSAMPLER GetRenderBuffer() const = 0;
    // Null for every index.
    virtual void* GetLightsBuffer(uint32_t index) const = 0;

protected:
    ~_I_RENDER_TARGET() = default;
};

// One render's renderer. The getters are thread-safe once the renderer is
// constructed (workers and the render manager call them concurrently).
class _I_RENDERER {
public:
    // The clamped image size.
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    // Copies the clamped settings into out; returns out (null for a null out).
    virtual _RENDER_SETTINGS_PARAM* GetSettings(_RENDER_SETTINGS_PARAM* out) const = 0;
    // The filtered linear RGBA colour of pixel (x, y): the samples around
    // (x + 0.5, y + 0.5) within FilterRadius, weighted by the filter map.
    // Returns out, or null when out is null or the sampler is missing.
    virtual _ZK_VEC4D_F32* GetPixelF(_ZK_VEC4D_F32* out, uint32_t x, uint32_t y) const = 0;
    // GetPixelF packed as R | G << 8 | B << 16 | A << 24
    // (ZK_Clr_RGBA_F32_to_ULONG, no gamma); 0 when GetPixelF gives null.
    virtual uint32_t GetPixelL(uint32_t x, uint32_t y) const = 0;
    // Blocks done x 1000 / block count: reaches exactly 1000 only when every
    // block has been handled.
    virtual uint32_t GetProgressPer1000() const = 0;
    // Not implemented: -1.
    virtual int32_t Render_f32(_I_SCENE3D* scene, _I_RENDER_MANAGER* manager) = 0;
    // Renders the scene once, on the calling thread (the render thread),
    // with one worker thread per logical processor. 0 when the render ran to
    // its end or was cancelled; -1 when it could not start (no sampler, or
    // the collision space could not be built: a message says so).
    virtual int32_t Render_f64(_I_SCENE3D* scene, _I_RENDER_MANAGER* manager) = 0;

protected:
    ~_I_RENDERER() = default;
};

// The render manager as renderers and the block shading see it. Every
// operation is thread-safe.
class _I_RENDER_MANAGER {
public:
    // Marks the block about to be shaded: short grey corner lines inside
    // rect (image pixels, Right and Bottom exclusive, clamped to the image).
    virtual void UpdateViewBeforeRender(_I_RENDERER* renderer, const _ZK_LRECT* rect) = 0;
    // Converts the filtered pixels of rect for display (gamma 1/2.2) and
    // into the float render buffer.
    virtual void UpdateViewAfterRender(_I_RENDERER* renderer, const _ZK_LRECT* rect) = 0;
    // 1 while the render should go on, 0 once it is cancelled (Escape, or
    // CancelRender).
    virtual int32_t CheckRenderState() = 0;
    // The progress of the running (or last) render in thousandths.
    virtual uint32_t GetProgressPer1000() = 0;
    // Cancels a running render: 1 when it was running, else 0.
    virtual int32_t CancelRender() = 0;
    // Starts a render of scene with settings on a thread of its own and
    // returns at once: 0, or -1 when a render is still running or ending.
    virtual int32_t Render(_I_SCENE3D* scene, const _RENDER_SETTINGS_PARAM* settings) = 0;

protected:
    ~_I_RENDER_MANAGER() = default;
};

// Shades every cell of one block of the sample grid (grid coordinates,
// Right and Bottom exclusive): 0, or -2 when the manager says to stop before
// the block starts. The ray shading implements it (Render_Camera_Rect_f64);
// the renderer's workers call it through this type.
typedef int32_t (*RENDER_BLOCK_FN)(_I_RENDERER* renderer, _RENDER_CONTEXT* context,
                                   _I_RENDER_MANAGER* manager, _I_RENDER_TARGET* target,
                                   const _RENDER_SETTINGS_PARAM* settings, const _ZK_LRECT* block);

#endif

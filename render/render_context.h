// What the ray shading of one render reads: the collision space over the
// render scene's meshes, the render scene and the renderer's settings copy.
// It lives on the render thread's stack for the whole render and is shared,
// read-only, by all worker threads.
#ifndef TORVANE_RENDER_RENDER_CONTEXT_H
#define TORVANE_RENDER_RENDER_CONTEXT_H

#include "render/render_scene.h"
#include "render/render_settings.h"

struct _ZK_CSPACE_F64; // render/zk_cspace.h

struct _RENDER_CONTEXT {
    _ZK_CSPACE_F64* CSpace;
    const _RENDER_SCENE* RenderScene;
    const _RENDER_SETTINGS_PARAM* Settings; // clamped
};

#endif

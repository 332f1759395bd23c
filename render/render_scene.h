// The render scene: the read-only snapshot of a document that one render
// works on.
//
// The render's snapshot of the scene (TRenderSnapshot, render/render_snapshot.h,
// through _I_SCENE3D of render/render_interfaces.h) fills a _RENDER_SCENE at
// the start of a render and frees it at the end. In between, the renderer,
// the collision space and the ray shading only read it (the lights' pattern
// counters excepted, see render/zk_light.h). Meshes, lights, camera and
// environment image belong to the record; the materials are borrowed from
// the snapshot's own copies (TMaterialCopies), so the document may edit or
// release its materials while the render runs.
#ifndef TORVANE_RENDER_RENDER_SCENE_H
#define TORVANE_RENDER_RENDER_SCENE_H

#include <cstdint>

#include "foundation/zk_bitmap.h"
#include "foundation/zk_types.h"
#include "render/material.h"
#include "render/render_interfaces.h"
#include "render/zk_light.h"
#include "render/zk_mesh.h"

// One geometry object: its world-space triangle mesh and its material.
struct _RENDER_SCENE_MESH {
    HZK_MESH__* Mesh;            // owned by the record
    const _I_MATERIAL* Material; // borrowed; null shades white without highlights
};

// One light, in list order: the sky light first (when present), then the
// lights made by scene objects.
struct _RENDER_SCENE_LIGHT {
    HZK_LIGHT Light;     // owned by the record
    uint32_t FromObject; // 1 for a light made by a scene object, 0 for the sky light
};

struct _RENDER_SCENE {
    _RENDER_SCENE_MESH* Meshes; // NumMeshes entries
    uint32_t NumMeshes;
    _I_CAMERA* Camera;           // the render camera; owned by the record
    _RENDER_SCENE_LIGHT* Lights; // room for more entries than NumLights
    uint32_t NumLights;          // valid entries
    _ZK_VEC4D_F32 EnvironmentColor;
    // The composed environment image, or null. Only its presence matters to a
    // render (it decides the sky light's colour); no shading reads its pixels.
    HZK_BITMAP__* EnvironmentMap;
};

#endif

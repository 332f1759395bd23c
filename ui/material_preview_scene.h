// TMaterialPreviewScene: the small scene the material editor's live
// preview renders - a sphere wearing the material being edited, standing on
// a checkered floor under a soft light and the sky, seen from slightly
// above. It hands the renderer a new render scene each time (no pictures are
// read from disk); the sphere's material is a copy of the editor's record,
// which holds its textures like any material.
//
// Threads: set the material on one thread (the user-interface thread); the
// render manager takes its frozen copy there too, so a render in flight
// never sees a later change.
#ifndef TORVANE_UI_MATERIAL_PREVIEW_SCENE_H
#define TORVANE_UI_MATERIAL_PREVIEW_SCENE_H

#include <cstdint>

#include "render/material.h"
#include "render/render_interfaces.h"
#include "render/render_scene.h"
#include "render/render_settings.h"
#include "scene/geom_plane.h"
#include "scene/geom_sphere.h"
#include "viewport/viewport3d.h"

class TMaterialPreviewScene final : public _I_SCENE3D {
public:
    // The picture's side in pixels.
    static constexpr uint32_t kSize = 128;

    TMaterialPreviewScene();
    ~TMaterialPreviewScene();
    TMaterialPreviewScene(const TMaterialPreviewScene&) = delete;
    TMaterialPreviewScene& operator=(const TMaterialPreviewScene&) = delete;

    // The sphere's material (its maps are held while it is set).
    void SetMaterial(const _MATERIAL_STRUCT& record);
    const TMaterial& GetMaterial() const { return sphereMaterial_; }
    // The settings of a preview render: kSize x kSize, samples x samples per
    // pixel, the background colour.
    _RENDER_SETTINGS_PARAM Settings(uint32_t samples) const;

    // Sphere and floor meshes with their materials, the sky light and the
    // area light, the camera. 0, or -1 when memory runs out (nothing kept).
    int32_t CreateRenderScene(_RENDER_SCENE* rs) override;
    // Frees what CreateRenderScene made (the materials stay). 0.
    int32_t ReleaseRenderScene(_RENDER_SCENE* rs) override;

private:
    TGeomSphere sphere_;
    TGeomPlane floor_;
    TMaterial sphereMaterial_;
    TMaterial floorMaterial_;
    TViewport3D view_;
};

#endif

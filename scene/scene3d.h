// The document: the ordered list of scene objects with one material each,
// the selection, the environment colour, the sky light quality and the
// viewports the scene is seen through. It is also the renderer's only source
// of input: CreateRenderScene turns it into a read-only render scene.
//
// Objects[i] and Materials[i] always belong together: every operation that
// adds or removes an object does the same to its material at the same index.
// The scene owns its objects, materials and viewports.
//
// Threads: one thread at a time (the user-interface thread). A render scene
// borrows the scene's materials: until it is released, the materials and
// their maps must not change. The render manager therefore renders from a
// frozen copy (TakeRenderSnapshot, render/render_snapshot.h), so the user
// interface stays free to edit, and even to delete the scene, meanwhile.
#ifndef TORVANE_SCENE_SCENE3D_H
#define TORVANE_SCENE_SCENE3D_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/zk_types.h"
#include "render/material.h"
#include "render/render_interfaces.h"
#include "render/render_scene.h"
#include "render/render_snapshot.h"
#include "scene/object3d.h"
#include "viewport/viewport3d.h"

class TScene3D final : public _I_SCENE3D, public torvane::render::TSnapshotSource {
public:
    // Sample points of the sky light: the default and the largest value.
    static constexpr uint32_t kDefaultSkyLightQuality = 32;
    static constexpr uint32_t kMaxSkyLightQuality = 1024;

    // No objects, no selection, environment colour (0, 0, 0, 1), sky light
    // quality 32, one perspective viewport that renders.
    TScene3D();
    ~TScene3D();
    TScene3D(const TScene3D&) = delete;
    TScene3D& operator=(const TScene3D&) = delete;

    // ---- Objects and materials ----
    // Appends object (the scene takes it) with a new default material;
    // returns its index, or -1 for a null object or when memory runs out
    // (the caller then keeps the object).
    int PushBackObject3D(TObject3D* object);
    // Removes the last object without destroying it and returns it (the
    // caller takes it); destroys the last material and clears the selection.
    // Null on an empty scene (nothing changes).
    TObject3D* PopBackObject3D();
    // Destroys the selected object and its material (later ones move down)
    // and clears the selection; returns the number of objects. Nothing
    // changes without a selection.
    int _DeleteSelection();
    // i below the number of objects: selects i (any i below -1 selects
    // nothing); otherwise nothing changes. Returns the selection.
    int _SetSelectedIndex(int i);
    int _GetSelectedIndex() const { return selectedIndex_; }

    unsigned int GetNumObject3Ds() const { return static_cast<unsigned int>(objects_.size()); }
    // Object / material i, or null when i is out of range.
    TObject3D* GetObject3Ds(unsigned int i) const;
    unsigned int GetNumMaterials() const { return static_cast<unsigned int>(materials_.size()); }
    TMaterial* GetMaterials(unsigned int i) const;
    // The numbers of geometry objects and of lights.
    unsigned int GetNumGeometrys() const;
    unsigned int GetNumLights() const;

    // ---- Environment ----
    // The colour of rays that hit nothing (r, g, b, intensity), and the sky
    // light's colour when there is no environment image.
    _ZK_VEC4D_F32* GetEnvironmentColor(_ZK_VEC4D_F32* out) const;
    void SetEnvironmentColor(const _ZK_VEC4D_F32* color);
    // Sample points of the sky light; 0 means no sky light. The setter
    // stores min(q, 1024) and returns it.
    uint32_t GetSkyLightQuality() const { return skyLightQuality_; }
    uint32_t SetSkyLightQuality(uint32_t q);

    // ---- Viewports ----
    unsigned int VP3D_GetNumViewports() const {
        return static_cast<unsigned int>(viewports_.size());
    }
    // Viewport i, or null when i is out of range.
    TViewport3D* VP3D_GetViewport(unsigned int i) const;
    // The viewport whose camera a render uses. The setter accepts only an
    // existing viewport and returns the index in force.
    uint32_t VP3D_GetRenderViewportIndex() const { return renderViewportIndex_; }
    uint32_t VP3D_SetRenderViewportIndex(uint32_t i);

    // ---- Render scenes (_I_SCENE3D) ----
    // Fills rs: one world-space mesh per geometry object whose mesh can be
    // built, paired with that object's material (borrowed); the sky light
    // (unless the quality is 0), then one light per enabled light object
    // whose light can be built; a render camera of the render viewport (a
    // default perspective one when the index is out of range); the
    // environment image from the Textures folder beside the executable, or
    // null. 0; -1 for a null rs or when memory runs out (rs is then empty).
    int32_t CreateRenderScene(_RENDER_SCENE* rs) override;
    // Frees everything rs owns and empties it; 0 (-1 for a null rs).
    int32_t ReleaseRenderScene(_RENDER_SCENE* rs) override;

    // CreateRenderScene with the environment pictures taken from folder (an
    // empty path gives no environment image).
    int32_t CreateRenderSceneFrom(_RENDER_SCENE* rs, const std::filesystem::path& textureFolder);

    // ---- Frozen copies for renders (TSnapshotSource) ----
    // A snapshot of what a render needs, taken cheaply on this thread: the
    // materials (with their maps) and the light objects are copied, the
    // camera is built, primitive shapes are built in world space, and the
    // imported meshes are shared, not copied. Its CreateRenderScene (on the
    // render thread) builds the rest: imported meshes moved to world space
    // (a mesh whose object has the identity transform is used as it is), the
    // environment image, the sky light and the lights. The snapshot never
    // reaches back to this scene. Null when memory runs out.
    std::unique_ptr<torvane::render::TRenderSnapshot> TakeRenderSnapshot() override;
    // The same with the environment pictures taken from folder.
    std::unique_ptr<torvane::render::TRenderSnapshot>
    TakeRenderSnapshotFrom(const std::filesystem::path& textureFolder);

private:
    std::vector<std::unique_ptr<TObject3D>> objects_;
    std::vector<std::unique_ptr<TMaterial>> materials_;
    int selectedIndex_ = -1;
    _ZK_VEC4D_F32 environmentColor_ = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t skyLightQuality_ = kDefaultSkyLightQuality;
    std::vector<std::unique_ptr<TViewport3D>> viewports_;
    uint32_t renderViewportIndex_ = 0;
};

#endif

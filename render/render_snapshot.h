// A frozen copy of what one render needs from a scene.
//
// The render manager takes it when it accepts a render, on the thread that
// edits the scene: the scene's render scene (world-space meshes, lights,
// camera, environment image - all new objects) and copies of the materials
// it names, which hold their bitmaps (a texture stays alive while the copy
// names it, render/material.h). The render thread then works only on the
// copy, so objects may be deleted, materials and their textures edited,
// meshes imported and the viewport orbited while it runs.
#ifndef TORVANE_RENDER_RENDER_SNAPSHOT_H
#define TORVANE_RENDER_RENDER_SNAPSHOT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/zk_bitmap.h"
#include "render/material.h"
#include "render/render_interfaces.h"
#include "render/render_scene.h"

class TRenderSnapshot final : public _I_SCENE3D {
public:
    // Builds the copy from scene on the calling thread. Null when memory runs
    // out (whatever was built is released again) or scene is null.
    static std::unique_ptr<TRenderSnapshot> Take(_I_SCENE3D* scene);
    // Releases the copy unless the render already did.
    ~TRenderSnapshot();
    TRenderSnapshot(const TRenderSnapshot&) = delete;
    TRenderSnapshot& operator=(const TRenderSnapshot&) = delete;

    // Hands the frozen record out (bytewise; once - a second call gives an
    // empty record). 0.
    int32_t CreateRenderScene(_RENDER_SCENE* rs) override;
    // Puts the source scene's own material pointers back, releases the
    // record through the source's ReleaseRenderScene (which touches nothing
    // but the record), then frees the material copies. 0.
    int32_t ReleaseRenderScene(_RENDER_SCENE* rs) override;

    // The frozen record (for tests).
    const _RENDER_SCENE& GetRecord() const { return Record; }

private:
    explicit TRenderSnapshot(_I_SCENE3D* source) : Source(source) {}
    void __FreeCopies();

    _I_SCENE3D* Source;
    _RENDER_SCENE Record = {};
    bool HandedOut = false;
    std::vector<const _I_MATERIAL*> SourceMaterials; // what the source put in each entry
    std::vector<std::unique_ptr<TMaterial>> Materials;
};

#endif

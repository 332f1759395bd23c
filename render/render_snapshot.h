// The frozen copy of a scene that one render works on.
//
// The render manager takes it when it accepts a render, on the thread that
// edits the scene, and hands it to the render thread as the scene to render.
// From then on the render never reaches back to the scene: objects may be
// deleted, materials and their textures edited, meshes imported and the
// viewport orbited while it runs, and the scene itself may be destroyed.
//
// Two ways to take the copy:
//   - a scene that implements TSnapshotSource (TScene3D) freezes itself: it
//     copies its small parameters and materials and shares its immutable big
//     meshes, and the snapshot builds the render scene (world-space meshes,
//     sky light, environment image) later, on the render thread;
//   - any other _I_SCENE3D has its render scene built at once, on the calling
//     thread, with the materials copied; the snapshot then frees that record
//     itself by ReleaseRenderSceneRecord's rules (so its arrays must come
//     from ZK_MAlloc / ZK_CAlloc and its camera must be deletable).
//
// Threads: Take runs on the thread that owns the scene; CreateRenderScene
// and ReleaseRenderScene of the snapshot run on the render thread, once each.
#ifndef TORVANE_RENDER_RENDER_SNAPSHOT_H
#define TORVANE_RENDER_RENDER_SNAPSHOT_H

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/zk_bitmap.h"
#include "render/material.h"
#include "render/render_interfaces.h"
#include "render/render_scene.h"

namespace torvane::render {

// A render scene frozen for one render. CreateRenderScene fills the record
// once (a second call gives an empty record and -1) and returns 0, or -1
// when it cannot be built (the record is then empty); ReleaseRenderScene
// frees what the record holds. Neither touches the scene the snapshot came
// from.
class TRenderSnapshot : public _I_SCENE3D {
public:
    virtual ~TRenderSnapshot() = default;

    // Takes the frozen copy of scene (see above). Null for a null scene or
    // when memory runs out on the way (whatever was built is released). A
    // render scene that the scene itself fails to build is not a failure
    // here: the snapshot's CreateRenderScene then reports it.
    static std::unique_ptr<TRenderSnapshot> Take(_I_SCENE3D* scene);
};

// A scene that can freeze itself for a render cheaply.
class TSnapshotSource {
public:
    // A snapshot that shares what does not change and copies the rest; it
    // must stay valid after this scene is edited or destroyed. Null when
    // memory runs out. Called on the thread that owns the scene.
    virtual std::unique_ptr<TRenderSnapshot> TakeRenderSnapshot() = 0;

protected:
    ~TSnapshotSource() = default;
};

// Copies of the materials a render uses. Each copy holds the bitmaps it
// names (render/material.h), so the material editor may change or release
// the originals while the render reads the pictures.
class TMaterialCopies {
public:
    TMaterialCopies() = default;
    ~TMaterialCopies();
    TMaterialCopies(const TMaterialCopies&) = delete;
    TMaterialCopies& operator=(const TMaterialCopies&) = delete;

    // The copy of material, made on first use (one copy per material,
    // however often it is named). Null stays null; a material
    // that is not a TMaterial cannot be copied and is returned as it is
    // (borrowed). Throws std::bad_alloc when memory runs out.
    const _I_MATERIAL* Copy(const _I_MATERIAL* material);

private:
    std::map<const _I_MATERIAL*, std::unique_ptr<TMaterial>> copies_; // by source
};

// Frees what a render scene record owns and empties it: every mesh for
// which isShared(i) is false (ZK_Mesh_Release), every light, the environment
// image and the camera, and the two arrays (ZK_MFree). Materials are
// borrowed and stay. isShared null: every mesh is the record's own.
void ReleaseRenderSceneRecord(_RENDER_SCENE* rs, const std::vector<bool>* isShared = nullptr);

} // namespace torvane::render

#endif

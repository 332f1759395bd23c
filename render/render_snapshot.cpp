// The frozen copy of a render: taking it, the material copies, and freeing a
// render scene record.
#include "render/render_snapshot.h"

#include <new>

#include "foundation/zk_core.h"

namespace torvane::render {

namespace {

// The snapshot of a scene that cannot freeze itself: its render scene, built
// on the taking thread with the materials replaced by copies.
class TTakenSnapshot final : public TRenderSnapshot {
public:
    TTakenSnapshot() = default;
    ~TTakenSnapshot() override { ReleaseRenderSceneRecord(&record_); }

    // Builds the record through scene and copies its materials. False when
    // memory runs out (everything is released again).
    bool Take(_I_SCENE3D& scene) {
        status_ = scene.CreateRenderScene(&record_);
        try {
            for (uint32_t i = 0; i < record_.NumMeshes; ++i)
                record_.Meshes[i].Material = materials_.Copy(record_.Meshes[i].Material);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    int32_t CreateRenderScene(_RENDER_SCENE* rs) override {
        if (rs == nullptr) return -1;
        *rs = record_;
        record_ = _RENDER_SCENE{};
        const int32_t status = handedOut_ ? -1 : status_;
        handedOut_ = true;
        return status;
    }

    int32_t ReleaseRenderScene(_RENDER_SCENE* rs) override {
        if (rs != nullptr) ReleaseRenderSceneRecord(rs);
        return 0;
    }

private:
    _RENDER_SCENE record_ = {};
    int32_t status_ = 0;
    bool handedOut_ = false;
    TMaterialCopies materials_; // outlives the record it is named by
};

} // namespace

std::unique_ptr<TRenderSnapshot> TRenderSnapshot::Take(_I_SCENE3D* scene) {
    if (scene == nullptr) return nullptr;
    if (auto* source = dynamic_cast<TSnapshotSource*>(scene)) return source->TakeRenderSnapshot();
    std::unique_ptr<TTakenSnapshot> snapshot(new (std::nothrow) TTakenSnapshot());
    if (!snapshot || !snapshot->Take(*scene)) return nullptr;
    return snapshot;
}

TMaterialCopies::~TMaterialCopies() = default;

const _I_MATERIAL* TMaterialCopies::Copy(const _I_MATERIAL* material) {
    if (material == nullptr) return nullptr;
    auto found = copies_.find(material);
    if (found != copies_.end()) return found->second.get();
    // Every material of the system is a TMaterial; another kind could not be
    // copied and stays borrowed.
    const TMaterial* source = dynamic_cast<const TMaterial*>(material);
    if (source == nullptr) return material;
    // The copy holds the bitmaps the source names (render/material.h): they
    // stay alive for the render however the source changes, and no pixels
    // are copied.
    auto copy = std::make_unique<TMaterial>(*source);
    return copies_.emplace(material, std::move(copy)).first->second.get();
}

void ReleaseRenderSceneRecord(_RENDER_SCENE* rs, const std::vector<bool>* isShared) {
    if (rs == nullptr) return;
    for (uint32_t i = 0; i < rs->NumMeshes; ++i) {
        const bool shared = isShared != nullptr && i < isShared->size() && (*isShared)[i];
        if (!shared && rs->Meshes[i].Mesh != nullptr) ZK_Mesh_Release(rs->Meshes[i].Mesh);
    }
    ZK_MFree(rs->Meshes);
    for (uint32_t i = 0; i < rs->NumLights; ++i) ZK_Light_Release(rs->Lights[i].Light);
    ZK_MFree(rs->Lights);
    if (rs->EnvironmentMap != nullptr) ZK_Bitmap_Release(rs->EnvironmentMap);
    delete rs->Camera;
    *rs = _RENDER_SCENE{};
}

} // namespace torvane::render

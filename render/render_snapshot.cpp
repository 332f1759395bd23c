#include "render/render_snapshot.h"

#include <map>
#include <new>

std::unique_ptr<TRenderSnapshot> TRenderSnapshot::Take(_I_SCENE3D* scene) {
    if (scene == nullptr) return nullptr;
    std::unique_ptr<TRenderSnapshot> snapshot(new (std::nothrow) TRenderSnapshot(scene));
    if (!snapshot) return nullptr;
    try {
        scene->CreateRenderScene(&snapshot->Record);
        // One copy per material, however often it is named. A copy holds
        // the source's maps (render/material.h), so they outlive any edit of
        // the source or its deletion until the render lets go of them.
        std::map<const _I_MATERIAL*, const _I_MATERIAL*> materials;
        snapshot->SourceMaterials.reserve(snapshot->Record.NumMeshes);
        for (uint32_t i = 0; i < snapshot->Record.NumMeshes; ++i)
            snapshot->SourceMaterials.push_back(snapshot->Record.Meshes[i].Material);
        for (uint32_t i = 0; i < snapshot->Record.NumMeshes; ++i) {
            const _I_MATERIAL*& material = snapshot->Record.Meshes[i].Material;
            if (material == nullptr) continue;
            auto found = materials.find(material);
            if (found == materials.end()) {
                // Every material of the system is a TMaterial; another kind
                // could not be copied and would stay borrowed.
                const TMaterial* source = dynamic_cast<const TMaterial*>(material);
                if (source == nullptr) continue;
                snapshot->Materials.reserve(snapshot->Materials.size() + 1);
                snapshot->Materials.push_back(std::make_unique<TMaterial>(*source));
                found = materials.emplace(material, snapshot->Materials.back().get()).first;
            }
            material = found->second;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return snapshot;
}

TRenderSnapshot::~TRenderSnapshot() {
    if (!HandedOut) ReleaseRenderScene(&Record);
    __FreeCopies();
}

int32_t TRenderSnapshot::CreateRenderScene(_RENDER_SCENE* rs) {
    if (rs == nullptr) return 0;
    if (HandedOut) {
        *rs = _RENDER_SCENE{};
        return 0;
    }
    *rs = Record;
    Record = _RENDER_SCENE{};
    HandedOut = true;
    return 0;
}

int32_t TRenderSnapshot::ReleaseRenderScene(_RENDER_SCENE* rs) {
    if (rs == nullptr) return 0;
    // The source may own what it put there (its own copies) or borrow it.
    for (uint32_t i = 0; i < rs->NumMeshes && i < SourceMaterials.size(); ++i)
        rs->Meshes[i].Material = SourceMaterials[i];
    Source->ReleaseRenderScene(rs);
    __FreeCopies();
    return 0;
}

void TRenderSnapshot::__FreeCopies() {
    // The copies drop their hold on the maps; the last holder frees them.
    Materials.clear();
}

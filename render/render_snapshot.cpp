#include "render/render_snapshot.h"

#include <cstring>
#include <map>
#include <new>

namespace {

// A pixel-for-pixel copy of a bitmap, or null when memory runs out.
HZK_BITMAP__* CloneBitmap(HZK_BITMAP__* source) {
    _ZK_BITMAP_STRUCT desc;
    if (ZK_Bitmap_GetStruct(source, &desc) != 0) return nullptr;
    HZK_BITMAP__* copy = nullptr;
    if (ZK_Bitmap_Create(&copy, &desc) != 0) return nullptr;
    const uint64_t rowBytes = ZK_PixFmt_GetPixelsSize(desc.PixelFormat, desc.Width);
    for (uint32_t y = 0; y < desc.Height; ++y)
        std::memcpy(ZK_Bitmap_GetRow(copy, y), ZK_Bitmap_GetRow(source, y),
                    static_cast<size_t>(rowBytes));
    return copy;
}

} // namespace

std::unique_ptr<TRenderSnapshot> TRenderSnapshot::Take(_I_SCENE3D* scene) {
    if (scene == nullptr) return nullptr;
    std::unique_ptr<TRenderSnapshot> snapshot(new (std::nothrow) TRenderSnapshot(scene));
    if (!snapshot) return nullptr;
    try {
        scene->CreateRenderScene(&snapshot->Record);
        // One copy per material and per bitmap, however often they are named.
        std::map<const _I_MATERIAL*, const _I_MATERIAL*> materials;
        std::map<HZK_BITMAP__*, HZK_BITMAP__*> bitmaps;
        const auto copyBitmap = [&](HZK_BITMAP__*& map) -> bool {
            if (map == nullptr) return true;
            auto found = bitmaps.find(map);
            if (found == bitmaps.end()) {
                snapshot->Bitmaps.reserve(snapshot->Bitmaps.size() + 1);
                HZK_BITMAP__* copy = CloneBitmap(map);
                if (copy == nullptr) return false;
                snapshot->Bitmaps.push_back(copy);
                found = bitmaps.emplace(map, copy).first;
            }
            map = found->second;
            return true;
        };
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
                auto copy = std::make_unique<TMaterial>(*source);
                _MATERIAL_STRUCT record;
                copy->GetMaterialStruct(&record);
                if (!copyBitmap(record.DiffuseMap) || !copyBitmap(record.SpecularMap) ||
                    !copyBitmap(record.NormalMap))
                    return nullptr;
                copy->SetMaterialStruct(&record);
                snapshot->Materials.push_back(std::move(copy));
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
    Materials.clear();
    for (HZK_BITMAP__* b : Bitmaps) ZK_Bitmap_Release(b);
    Bitmaps.clear();
}

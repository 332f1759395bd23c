/*
 * Keeps a scene together with its render settings and the bitmaps its materials borrow, and above
 * all governs the order in which they are released.
 */
#include "document/scene_document.h"

#include <algorithm>

TSceneDocument::TSceneDocument() : scene_(std::make_unique<TScene3D>()) {}

TSceneDocument::TSceneDocument(std::unique_ptr<TScene3D> scene) : scene_(std::move(scene)) {}

// Without the explicit reset, members would go in reverse order of declaration, bitmaps_ before
// scene_.
TSceneDocument::~TSceneDocument() {
    // The scene's materials name the bitmaps: the scene goes first.
    scene_.reset();
}

TSceneDocument::TSceneDocument(TSceneDocument&&) noexcept = default;
// Members are assigned in declaration order, so here too the old scene goes before its bitmaps.
TSceneDocument& TSceneDocument::operator=(TSceneDocument&&) noexcept = default;

_RENDER_SETTINGS_PARAM* TSceneDocument::FillRenderSettings(_RENDER_SETTINGS_PARAM* out) const {
    if (out == nullptr) return nullptr;
    // Defaults come first, as they would overwrite the document's values.
    RenderSettings_SetDefault(out);
    out->Width = render_.Width;
    out->Height = render_.Height;
    out->SuperSampling = render_.PixelSamples;
    scene_->GetEnvironmentColor(&out->EnvironmentColor);
    return out;
}

HZK_BITMAP__* TSceneDocument::AdoptBitmap(HZK_BITMAP__* bitmap) {
    if (bitmap == nullptr || OwnsBitmap(bitmap)) return bitmap;
    bitmaps_.emplace_back(bitmap);
    return bitmap;
}

bool TSceneDocument::OwnsBitmap(const HZK_BITMAP__* bitmap) const {
    return std::any_of(bitmaps_.begin(), bitmaps_.end(),
                       [bitmap](const auto& b) { return b.get() == bitmap; });
}

// TSceneDocument: everything a scene file holds. The scene (objects with
// their materials, environment colour, sky light quality, viewports), the
// render settings the user chose, and the texture pictures the materials
// name, which the document owns (a material only borrows its maps).
//
// Opening a file builds a new document and leaves the open one untouched;
// the caller swaps it in when the read succeeded. Swapping replaces the
// scene object itself: pointers to the old TScene3D go with the old
// document.
//
// Threads: one thread at a time (the user-interface thread).
#ifndef TORVANE_DOCUMENT_SCENE_DOCUMENT_H
#define TORVANE_DOCUMENT_SCENE_DOCUMENT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/zk_bitmap.h"
#include "render/render_settings.h"
#include "scene/scene3d.h"

// The render settings a scene file keeps; the renderer's limits apply.
struct TSceneRenderSettings {
    static constexpr uint32_t kMaxSide = 2000;
    static constexpr uint32_t kMaxPixelSamples = 4;

    uint32_t Width = 1024;     // image width in pixels, 1 ... 2000
    uint32_t Height = 512;     // image height in pixels, 1 ... 2000
    uint32_t PixelSamples = 1; // samples per pixel side, 1 ... 4

    bool operator==(const TSceneRenderSettings&) const = default;
};

class TSceneDocument {
public:
    // A new scene (no objects, one viewport) and the default settings.
    TSceneDocument();
    // Takes scene (not null).
    explicit TSceneDocument(std::unique_ptr<TScene3D> scene);
    ~TSceneDocument();
    TSceneDocument(TSceneDocument&&) noexcept;
    TSceneDocument& operator=(TSceneDocument&&) noexcept;

    TScene3D& Scene() { return *scene_; }
    const TScene3D& Scene() const { return *scene_; }
    TSceneRenderSettings& RenderSettings() { return render_; }
    const TSceneRenderSettings& RenderSettings() const { return render_; }

    // The settings of a render of this document: the main window's defaults
    // with the document's size, samples and environment colour.
    _RENDER_SETTINGS_PARAM* FillRenderSettings(_RENDER_SETTINGS_PARAM* out) const;

    // Takes ownership of bitmap (released with the document) and returns it;
    // a bitmap already held is not taken twice. Null stays null.
    HZK_BITMAP__* AdoptBitmap(HZK_BITMAP__* bitmap);
    bool OwnsBitmap(const HZK_BITMAP__* bitmap) const;
    size_t GetNumBitmaps() const { return bitmaps_.size(); }

private:
    struct TBitmapRelease {
        void operator()(HZK_BITMAP__* b) const { ZK_Bitmap_Release(b); }
    };
    std::unique_ptr<TScene3D> scene_;
    TSceneRenderSettings render_;
    std::vector<std::unique_ptr<HZK_BITMAP__, TBitmapRelease>> bitmaps_;
};

#endif

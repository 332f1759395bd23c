/*
 * Draws viewport frames without a window, through the software displayer or the OpenGL one, and
 * hands the last frame back as a QImage. SnapshotDriver_Create picks the driver by name and builds
 * the displayer, which the driver then owns. Draw has to come before Image, because Image reads
 * what the last Draw left in the surface or framebuffer. The OpenGL path also leans on its
 * offscreen target, which is begun before the displayer is created, draws or is destroyed.
 */
#include "tools/viewport_snapshot/snapshot_driver.h"

#include "display/displayer3d_gdi.h"
#include "display/gl/displayer3d_gl.h"
#include "display/gl/gl_context.h"
#include "display/wgdi_bitmap.h"
#include "viewport/viewport3d.h"

namespace {

// The software displayer; its surface holds the frame.
class TGdiDriver final : public TSnapshotDriver {
public:
    explicit TGdiDriver(TDisplayer3D_GDI* displayer) : displayer_(displayer) {}
    bool Draw(TScene3D& scene, TViewport3D& viewport) override {
        displayer_->DrawViewport3D(&scene, &viewport, nullptr, nullptr);
        return displayer_->GetFrameWidth() > 0;
    }
    QImage Image() const override {
        _HWGDI_BITMAP__* surface = displayer_->GetSurface();
        const uint32_t* row0 = WGDI_Bitmap_ScanLine(surface, 0);
        if (row0 == nullptr || displayer_->GetFrameWidth() == 0) return QImage();
        // This QImage constructor only wraps the surface's memory, so copy() gives the picture
        // pixels of its own that outlive the next Draw and the displayer. The line step comes from
        // the bitmap's width, not the frame's: a 640 pixel frame in a 1024 pixel bitmap steps 4096
        // bytes per row.
        return QImage(reinterpret_cast<const uchar*>(row0), int(displayer_->GetFrameWidth()),
                      int(displayer_->GetFrameHeight()),
                      qsizetype(WGDI_Bitmap_GetWidth(surface)) * 4, QImage::Format_RGB32)
            .copy();
    }

private:
    std::unique_ptr<TDisplayer3D_GDI> displayer_;
};

// The hardware displayer drawing into an offscreen framebuffer of its own
// context, multisampled as the context allows.
class TGlDriver final : public TSnapshotDriver {
public:
    TGlDriver(std::unique_ptr<TGLOffscreenTarget> target, TDisplayer3D_DX9* displayer)
        : target_(std::move(target)), displayer_(displayer) {}
    ~TGlDriver() override {
        // The displayer's buffers and programs go while its context is current.
        target_->Begin();
        displayer_.reset();
    }
    bool Draw(TScene3D& scene, TViewport3D& viewport) override {
        // The target takes the viewport's window size before every frame, so a viewport resized
        // between two calls still gets a matching picture.
        if (!target_->Resize(viewport.View_GetWindowWidth(), viewport.View_GetWindowHeight()) ||
            !target_->Begin())
            return false;
        displayer_->DrawViewport3D(&scene, &viewport, nullptr, nullptr);
        // The frame time includes the drawing itself, not only its commands.
        target_->Finish();
        return true;
    }
    QImage Image() const override { return target_->Image(); }

private:
    std::unique_ptr<TGLOffscreenTarget> target_;
    std::unique_ptr<TDisplayer3D_DX9> displayer_;
};

} // namespace

std::unique_ptr<TSnapshotDriver> SnapshotDriver_Create(const std::string& name,
                                                       std::string& error) {
    if (name == "gdi") {
        TDisplayer3D_GDI* displayer = Displayer3D_Create_GDI(nullptr);
        if (displayer == nullptr) {
            error = "cannot create the software displayer (out of memory)";
            return nullptr;
        }
        return std::make_unique<TGdiDriver>(displayer);
    }
    if (name == "gl") {
        std::string reason;
        // The 1 x 1 size is only a start, since Draw resizes the target before it draws.
        std::unique_ptr<TGLOffscreenTarget> target = TGLOffscreenTarget::Create(1, 1, -1, &reason);
        if (target == nullptr) {
            error = "cannot draw with OpenGL: " + reason;
            return nullptr;
        }
        target->Begin();
        TDisplayer3D_DX9* displayer = Displayer3D_Create_DX9(nullptr, nullptr);
        if (displayer == nullptr) {
            error = "cannot create the OpenGL displayer";
            return nullptr;
        }
        return std::make_unique<TGlDriver>(std::move(target), displayer);
    }
    error = "unknown driver '" + name + "' (known: gdi, gl)";
    return nullptr;
}

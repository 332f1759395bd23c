#include "tools/viewport_snapshot/snapshot_driver.h"

#include "display/displayer3d_gdi.h"
#include "display/wgdi_bitmap.h"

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
        return QImage(reinterpret_cast<const uchar*>(row0), int(displayer_->GetFrameWidth()),
                      int(displayer_->GetFrameHeight()),
                      qsizetype(WGDI_Bitmap_GetWidth(surface)) * 4, QImage::Format_RGB32)
            .copy();
    }

private:
    std::unique_ptr<TDisplayer3D_GDI> displayer_;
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
    error = "unknown driver '" + name + "' (known: gdi)";
    return nullptr;
}

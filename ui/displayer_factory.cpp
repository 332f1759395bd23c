// The viewport's drivers.
#include "ui/displayer_factory.h"

#include <vector>

#include "viewport/viewport3d.h"

namespace {

// Clears the viewport to the displayers' background until the software
// displayer is built in.
class TClearDisplayer final : public TDisplayer3D {
public:
    void DrawViewport3D(TScene3D*, TViewport3D* viewport, HPLATFORM_WINDOW window,
                        _ZK_VEC2D_I32*) override {
        if (viewport == nullptr) return;
        const int32_t w = static_cast<int32_t>(viewport->View_GetWindowWidth());
        const int32_t h = static_cast<int32_t>(viewport->View_GetWindowHeight());
        pixels_.assign(static_cast<size_t>(w) * h, 0x00303030u);
        TPlatform::Get().Window_Present(window, pixels_.data(), w, h, w * 4);
    }

private:
    std::vector<uint32_t> pixels_;
};

} // namespace

std::unique_ptr<TDisplayer3D> UI_CreateDisplayer(TDisplayerKind kind, HPLATFORM_WINDOW) {
    switch (kind) {
    case TDisplayerKind::GDI: return std::make_unique<TClearDisplayer>();
    case TDisplayerKind::OpenGL: return nullptr;
    }
    return nullptr;
}

// The viewport's drivers.
#include "ui/displayer_factory.h"

#include "display/displayer3d_gdi.h"
#include "display/gl/gl_context.h"
#include "platform/qt/platform_qt.h"
#include "platform/qt/present_widget.h"
#include "texts/ui_texts.h"
#include "ui/viewport_widget_gl.h"

namespace {

// The hardware driver over the panel window names, or null (with the
// "not installed" message, once per call) when no OpenGL 3.3 context can be
// made here.
std::unique_ptr<TDisplayer3D> CreateOpenGL(HPLATFORM_WINDOW window) {
    const TGLProbeResult probe = GL_Probe();
    if (!probe.Available) {
        TPlatform::Get().Message_Show(torvane::texts::kGLNotInstalled,
                                      torvane::texts::kMessageCaption, TMessageKind::Warning);
        return nullptr;
    }
    auto* qt = dynamic_cast<TPlatformQt*>(&TPlatform::Get());
    TPresentWidget* panel = qt != nullptr ? qt->WindowOf(window) : nullptr;
    if (panel == nullptr) return nullptr;
    auto* widget = new TViewportWidgetGL(*panel, GL_ChooseSamples(probe.MaxSamples));
    return std::make_unique<TViewportDisplayerGL>(widget);
}

} // namespace

std::unique_ptr<TDisplayer3D> UI_CreateDisplayer(TDisplayerKind kind, HPLATFORM_WINDOW window) {
    switch (kind) {
    case TDisplayerKind::GDI: return std::unique_ptr<TDisplayer3D>(Displayer3D_Create_GDI(window));
    case TDisplayerKind::OpenGL: return CreateOpenGL(window);
    }
    return nullptr;
}

// The viewport's drivers.
#include "ui/displayer_factory.h"

#include "display/displayer3d_gdi.h"

std::unique_ptr<TDisplayer3D> UI_CreateDisplayer(TDisplayerKind kind, HPLATFORM_WINDOW window) {
    switch (kind) {
    case TDisplayerKind::GDI: return std::unique_ptr<TDisplayer3D>(Displayer3D_Create_GDI(window));
    case TDisplayerKind::OpenGL: return nullptr;
    }
    return nullptr;
}

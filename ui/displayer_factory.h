// The viewport's drivers: which displayers exist and how one is made. The
// viewport panel and the main window ask here, so a new driver is one more
// case in one file.
#ifndef TORVANE_UI_DISPLAYER_FACTORY_H
#define TORVANE_UI_DISPLAYER_FACTORY_H

#include <memory>

#include "display/displayer3d.h"
#include "platform/platform.h"

enum class TDisplayerKind {
    GDI,    // the software rasteriser; always available
    OpenGL, // the hardware displayer (the popup's second item)
};

// A new displayer of the kind drawing into window, or null when the kind
// is not available on this machine or in this build. OpenGL: when no
// OpenGL 3.3 context can be made (or TORVANE_GL_DISABLE is set) the "not
// installed" message is shown and the result is null; otherwise the result
// draws through a TViewportWidgetGL laid over window's panel
// (ui/viewport_widget_gl.h), which reports a failure to make its displayer
// later by its displayerFailed signal.
// User-interface thread only.
std::unique_ptr<TDisplayer3D> UI_CreateDisplayer(TDisplayerKind kind, HPLATFORM_WINDOW window);

#endif

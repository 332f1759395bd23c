// TDisplayer3D: what the main window calls to show a viewport of the scene.
// The software displayer (displayer3d_gdi.h) and the OpenGL one derive from
// it; the window keeps the current one and calls DrawViewport3D on every
// redraw.
#ifndef TORVANE_DISPLAY_DISPLAYER3D_H
#define TORVANE_DISPLAY_DISPLAYER3D_H

#include "foundation/zk_types.h"
#include "platform/platform.h"

class TScene3D;
class TViewport3D;

class TDisplayer3D {
public:
    // Displayers are owned and deleted through this interface.
    virtual ~TDisplayer3D() = default;

    // Draws one frame of viewport (of scene) into window. mouse points at the
    // cursor position in the window's client pixels (may be null; a
    // displayer need not read it). Null scene or viewport: nothing is drawn.
    // User-interface thread only.
    virtual void DrawViewport3D(TScene3D* scene, TViewport3D* viewport, HPLATFORM_WINDOW window,
                                _ZK_VEC2D_I32* mouse) = 0;
};

#endif

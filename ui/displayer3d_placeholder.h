// Stand-in for the displayer interface until the software displayer
// arrives: the one operation the viewport panel draws through, and a
// displayer that only clears the window.
#ifndef TORVANE_UI_DISPLAYER3D_PLACEHOLDER_H
#define TORVANE_UI_DISPLAYER3D_PLACEHOLDER_H

#include "foundation/zk_types.h"
#include "platform/platform.h"

class TScene3D;
class TViewport3D;

class TDisplayer3D {
public:
    virtual ~TDisplayer3D() = default;
    // Draws viewport of scene into window; mouse is the cursor in the
    // window's client coordinates.
    virtual void DrawViewport3D(TScene3D* scene, TViewport3D* viewport, HPLATFORM_WINDOW window,
                                _ZK_VEC2D_I32* mouse) = 0;
};

#endif

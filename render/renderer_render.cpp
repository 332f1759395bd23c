// One render. The collision space and the ray shading join here once they
// are merged; until then a render cannot start.
#include "render/renderer.h"

int32_t TRenderer_01::Render_f64(_I_SCENE3D*, _I_RENDER_MANAGER*) {
    return -1;
}

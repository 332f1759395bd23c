// The camera as the renderer sees it: image position -> primary ray.
//
// Lives beside the renderer because the ray shading calls it; the scene
// implements it (scene/camera.h).
#ifndef TORVANE_RENDER_I_CAMERA_H
#define TORVANE_RENDER_I_CAMERA_H

#include "foundation/zk_types.h"

class _I_CAMERA {
public:
    // Fills ray (origin, then direction) for image position (x, y) of an
    // image width x height and returns ray. (0, 0) is the top-left corner
    // of the image, x to the right, y downwards, in the unit of width and
    // height (the renderer passes pixels with sub-pixel offsets).
    // Implementations are const and thread-safe: all render workers call them
    // at once and they write only the caller's ray.
    virtual _ZK_RAY3D_F32* ViewXY_To_WorldRay3D_f32(_ZK_RAY3D_F32* ray, float x, float y,
                                                    float width, float height) const = 0;
    virtual _ZK_RAY3D_F64* ViewXY_To_WorldRay3D_f64(_ZK_RAY3D_F64* ray, double x, double y,
                                                    double width, double height) const = 0;

    virtual ~_I_CAMERA() = default;
};

#endif

// The camera interface lives in render_interfaces.h with the other render
// interfaces; this header only forwards to it.
#ifndef TORVANE_RENDER_I_CAMERA_H
#define TORVANE_RENDER_I_CAMERA_H

#include "render/render_interfaces.h"

#endif

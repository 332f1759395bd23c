// The parameter limits the primitives' setters and constructors share.
#ifndef TORVANE_SCENE_GEOM_LIMITS_INTERNAL_H
#define TORVANE_SCENE_GEOM_LIMITS_INTERNAL_H

#include <cstdint>

namespace torvane::scene {

// Sizes below 0 become 0 (a NaN stays NaN).
inline float NotNegative(float v) {
    return v < 0 ? 0.0f : v;
}

// Counts below least become least.
inline uint32_t AtLeast(uint32_t n, uint32_t least) {
    return n < least ? least : n;
}

} // namespace torvane::scene

#endif

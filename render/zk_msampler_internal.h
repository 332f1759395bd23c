// Record layouts of the pixel sampler and the filter map, shared by the
// sampler's modules. Not for use outside render/zk_msampler*.
#ifndef TORVANE_RENDER_ZK_MSAMPLER_INTERNAL_H
#define TORVANE_RENDER_ZK_MSAMPLER_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "foundation/zk_handle.h"
#include "render/zk_msampler.h"

namespace zk_msampler {

// The filter map record. The listed members end at byte 28; Reserved keeps
// the key at the offset its low half names (0x20).
struct FnMapRecord {
    float** Table;                  // Size row pointers into one block of Size * Size floats
    uint32_t Size;                  // entries per axis
    float Scale;                    // (Size - 1) / 2 as 1 / step; 0 when Size is 1
    ZK_MSAMPLER_FILTER_FN Function; // the tabulated function
    uint32_t FilterType;            // built-in code, 0 for a custom function
    uint32_t Reserved;
    uint32_t Key;
};
static_assert(offsetof(FnMapRecord, Key) == (ZK_KEY_MSAMPLER_FNMAP & 0xFFFFu));

// The filter map behind a handle, or null when the handle is invalid.
inline FnMapRecord* FnMapOf(HZK_MSAMPLER_FNMAP map) {
    if (ZK_IsInvalidHandle_(map, ZK_KEY_MSAMPLER_FNMAP)) return nullptr;
    return static_cast<FnMapRecord*>(ZK_GetResource_(map));
}

// The table entry for an offset a >= 0 already divided by the radius
// (0 ... 1 inside the support): trunc((a + 1) * scale), clamped to the table
// so that offsets beyond the radius (or a NaN) never index past it.
inline uint32_t FnMapIndex(const FnMapRecord& m, float a) {
    const float f = (a + 1.0f) * m.Scale;
    if (!(f >= 0.0f)) return 0; // negative or NaN
    const float last = static_cast<float>(m.Size - 1);
    return f >= last ? m.Size - 1 : static_cast<uint32_t>(f);
}

} // namespace zk_msampler

#endif

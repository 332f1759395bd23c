// Node records of the binary pixel trees and the one algorithm behind the 1D,
// 2D and 3D members, for the tree's own code and for hot paths (the collision
// space) that walk a tree without a call per node. Application code goes
// through render/binpix.h.
#ifndef TORVANE_RENDER_BINPIX_INTERNAL_H
#define TORVANE_RENDER_BINPIX_INTERNAL_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "foundation/zk_handle.h"
#include "render/binpix.h"

// One node of a D-dimensional tree. The record is packed: its key must sit at
// the byte distance the key names (0x2E, 0x42, 0x66), which leaves Size and
// the key unaligned. Members are read and written by value only; a pointer or
// reference to one would lose the packing.
#pragma pack(push, 1)
template <int D>
struct _BINPIX_RES {
    static constexpr uint32_t kNumChildren = 1u << D;
    _BINPIX_RES* Parent;                 // null for a root
    _BINPIX_RES* Children[kNumChildren]; // null until split, or after pruning
    void* Data;                          // the user's, never interpreted
    uint32_t Src[D];                     // cell coordinates at this level
    double Size;                         // 1 / 2^Level
    uint8_t Level;                       // 0 ... BINPIX_MAX_LEVEL
    uint8_t SubMask;                     // one bit per existing child
    uint32_t Key;
};
#pragma pack(pop)

using _BINPIX1D_RES = _BINPIX_RES<1>;
using _BINPIX2D_RES = _BINPIX_RES<2>;
using _BINPIX3D_RES = _BINPIX_RES<3>;

static_assert(offsetof(_BINPIX1D_RES, Key) == (ZK_KEY_BINPIX1D & 0xFFFFu),
              "1D node key must sit at the distance it names");
static_assert(offsetof(_BINPIX2D_RES, Key) == (ZK_KEY_BINPIX2D & 0xFFFFu),
              "2D node key must sit at the distance it names");
static_assert(offsetof(_BINPIX3D_RES, Key) == (ZK_KEY_BINPIX3D & 0xFFFFu),
              "3D node key must sit at the distance it names");

namespace binpix {

template <int D>
inline constexpr uint32_t kKey = D == 1   ? ZK_KEY_BINPIX1D
                                 : D == 2 ? ZK_KEY_BINPIX2D
                                          : ZK_KEY_BINPIX3D;

template <int D>
using Handle =
    std::conditional_t<D == 1, HBINPIX1D, std::conditional_t<D == 2, HBINPIX2D, HBINPIX3D>>;

// The dimension of a handle type.
template <typename H>
inline constexpr int kDimOf = std::is_same_v<H, HBINPIX1D>   ? 1
                              : std::is_same_v<H, HBINPIX2D> ? 2
                                                             : 3;

} // namespace binpix

// The record of a handle of any member (the handle convention's rule).
inline void* BinPix_GetResource_(const void* handle) {
    return ZK_GetResource_(handle);
}

namespace binpix {

template <int D>
inline _BINPIX_RES<D>* Res(Handle<D> node) {
    return static_cast<_BINPIX_RES<D>*>(BinPix_GetResource_(node));
}
// The record of a handle whose key has been checked; null for a wrong key.
template <int D>
inline _BINPIX_RES<D>* CheckedRes(Handle<D> node) {
    return ZK_IsInvalidHandle_(node, kKey<D>) ? nullptr : Res<D>(node);
}
template <int D>
inline Handle<D> HandleOf(_BINPIX_RES<D>* rec) {
    if (rec == nullptr) return nullptr;
    return reinterpret_cast<Handle<D>>(reinterpret_cast<char*>(rec) +
                                       offsetof(_BINPIX_RES<D>, Key));
}

// Sets Level and Size = 1 / 2^level (exact) of a node record.
template <int D>
inline void SetLevel(_BINPIX_RES<D>* rec, uint32_t level) {
    rec->Level = static_cast<uint8_t>(level);
    rec->Size = std::ldexp(1.0, -static_cast<int>(level));
}

// The fractional part of 2t: the coordinate inside the chosen half. Exact;
// the common case t in [0, 1) avoids the call to floor.
template <typename T>
inline T FracOfTwice(T t) {
    const T u = t + t;
    if (u >= T(0) && u < T(2)) return u >= T(1) ? u - T(1) : u;
    return u - std::floor(u);
}

// The leaf below rec that contains point p (the node's unit coordinates);
// stops early at a node whose needed child has been pruned.
template <int D, typename T>
inline _BINPIX_RES<D>* Locate(_BINPIX_RES<D>* rec, T p[D]) {
    if (rec == nullptr) return nullptr;
    while (rec->SubMask != 0) {
        uint32_t c = 0;
        for (int a = 0; a < D; ++a) {
            if (p[a] >= T(0.5)) c |= 1u << a;
            p[a] = FracOfTwice(p[a]);
        }
        _BINPIX_RES<D>* child = rec->Children[c];
        if (child == nullptr) break;
        rec = child;
    }
    return rec;
}

} // namespace binpix

// The named internal level setters of the three members.
inline void BinPix1D_SetLevel(_BINPIX1D_RES* rec, uint32_t level) {
    binpix::SetLevel<1>(rec, level);
}
inline void BinPix2D_SetLevel(_BINPIX2D_RES* rec, uint32_t level) {
    binpix::SetLevel<2>(rec, level);
}
inline void BinPix3D_SetLevel(_BINPIX3D_RES* rec, uint32_t level) {
    binpix::SetLevel<3>(rec, level);
}

#endif

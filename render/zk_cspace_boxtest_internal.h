// The cheap classification of a ray against a node box that the fast query
// places before the exact ray-box test (HX3DRay3IntersectCube_*), which is
// slow: it normalises up to eighteen vectors.
//
// The exact test is the AND over the (x, y), (y, z) and (z, x) projections of
// a 2D test that returns 1 when the start lies in the rectangle, 0 when the
// rectangle lies entirely on one side of the start on an axis and the ray
// moves away from it there, and otherwise compares angles: the unit direction
// against the unit vectors from the start to the ends of each diagonal. With
// unit vectors accurate to a few ulps, those comparisons err only for
// directions within about sqrt(ulp) radians of the rectangle's outline seen
// from the start (cosines near 1 lose that much), and the far-side lens a
// wide diagonal admits always points away on an axis the start lies outside
// of, where the side test has already said 0.
//
// So with a margin mu of kMargin (1e-6 in double, 2e-2 in single precision)
// times an upper bound L of the distance from the start to any point of the
// box: when a projection's ray passes farther than mu from the rectangle the
// 2D test returns 0 (the direction is at least mu / L radians from the
// outline), and when it passes through the rectangle shrunk by mu (or starts
// inside) the 2D test returns 1. The slab intervals below are computed with
// twice the margin, which covers their own rounding. This needs projections
// whose direction normalises accurately (a component of at least kTiny; a
// zero direction is the start alone) and coordinates below kMaxCoord; the
// fast query checks both, and the build checks that every box is large
// enough for mu to dwarf the normalisation's length guard.
#ifndef TORVANE_RENDER_ZK_CSPACE_BOXTEST_HPP
#define TORVANE_RENDER_ZK_CSPACE_BOXTEST_HPP

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/zk_cspace_core_internal.h"

namespace torvane::render {

// Two values at once, lane h for the lower (0) or upper (1) half of an axis.
template <typename T>
struct Lanes;
template <>
struct Lanes<double> {
    typedef double V __attribute__((vector_size(16)));
    typedef int64_t M __attribute__((vector_size(16)));
};
template <>
struct Lanes<float> {
    typedef float V __attribute__((vector_size(8)));
    typedef int32_t M __attribute__((vector_size(8)));
};
// Two values, lane h for half h.
template <typename T>
using V2 = typename Lanes<T>::V;

template <typename T>
inline V2<T> Splat(T x) {
    return V2<T>{x, x};
}
// a < b ? a : b and a > b ? a : b, lane by lane (minpd and maxpd are
// exactly these).
template <typename T>
inline V2<T> Min2(V2<T> a, V2<T> b) {
#if defined(__SSE2__)
    if constexpr (sizeof(T) == 8) return V2<T>(_mm_min_pd(__m128d(a), __m128d(b)));
#endif
    return a < b ? a : b;
}
template <typename T>
inline V2<T> Max2(V2<T> a, V2<T> b) {
#if defined(__SSE2__)
    if constexpr (sizeof(T) == 8) return V2<T>(_mm_max_pd(__m128d(a), __m128d(b)));
#endif
    return a > b ? a : b;
}
// Lane h's truth as bit h.
template <typename T>
inline uint32_t Bits2(typename Lanes<T>::M m) {
#if defined(__SSE2__)
    if constexpr (sizeof(T) == 8)
        return static_cast<uint32_t>(__builtin_ia32_movmskpd(reinterpret_cast<__v2df>(m)));
#endif
    return static_cast<uint32_t>(m[0] & 1) | static_cast<uint32_t>(m[1] & 2);
}

enum AxisKind : uint8_t { kAxisZero, kAxisTiny, kAxisRegular };

// The projections of the exact test, as axis pairs.
inline constexpr int kProj[3][2] = {{0, 1}, {1, 2}, {2, 0}};

// A ray prepared for box classification.
template <typename T>
struct BoxRay {
    V3<T> pos, dir; // as given, for the exact test
    T o[3], d[3];
    T inv[3]; // 1 / d on regular axes
    AxisKind kind[3];
    bool usable[3]; // projection p's direction normalises to a unit vector
    bool allUsable;
    V2<T> oV[3], invV[3], absInvV[3]; // o, inv and |inv| in both lanes
};

template <typename T>
inline BoxRay<T> MakeBoxRay(const Ray3<T>& ray) {
    BoxRay<T> r;
    r.pos = ray.Pos;
    r.dir = ray.Dir;
    const T o[3] = {ray.Pos.x, ray.Pos.y, ray.Pos.z}, d[3] = {ray.Dir.x, ray.Dir.y, ray.Dir.z};
    for (int k = 0; k < 3; ++k) {
        r.o[k] = o[k];
        r.d[k] = d[k];
        const T ad = std::fabs(d[k]);
        r.kind[k] = ad == T(0) ? kAxisZero : ad < kTiny<T> ? kAxisTiny : kAxisRegular;
        r.inv[k] = r.kind[k] == kAxisRegular ? T(1) / d[k] : T(0);
    }
    for (int p = 0; p < 3; ++p)
        r.usable[p] =
            std::fabs(d[kProj[p][0]]) >= kTiny<T> || std::fabs(d[kProj[p][1]]) >= kTiny<T>;
    r.allUsable = r.usable[0] && r.usable[1] && r.usable[2];
    for (int k = 0; k < 3; ++k) {
        r.oV[k] = Splat<T>(r.o[k]);
        r.invV[k] = Splat<T>(r.inv[k]);
        r.absInvV[k] = Splat<T>(std::fabs(r.inv[k]));
    }
    return r;
}

// Twice the margin for boxes inside the box (mn, mx): the L1 distance from the
// start to its centre plus one and a half edges bounds the distance to any
// point of it.
template <typename T>
inline T Margin2(const BoxRay<T>& r, const T mn[3], const T mx[3]) {
    T l = T(1.5) * (mx[0] - mn[0]);
    for (int k = 0; k < 3; ++k) l += std::fabs((mn[k] + mx[k]) * T(0.5) - r.o[k]);
    return T(2) * kMargin<T> * l;
}

enum BoxClass { kBoxMiss = 0, kBoxHit = 1, kBoxUnsure = 2 };

// One axis of a box against the ray: the ray parameters inside the slab grown
// (R) and shrunk (A) by the margin, and whether the start lies in the slab.
template <typename T>
struct Slab {
    T loR, hiR, loA, hiA;
    bool holdsStart;
};

template <typename T>
inline Slab<T> AxisSlab(const BoxRay<T>& r, int k, T mn, T mx, T mu2) {
    constexpr T inf = std::numeric_limits<T>::infinity();
    Slab<T> s;
    s.holdsStart = mn <= r.o[k] && r.o[k] <= mx;
    if (r.kind[k] == kAxisRegular) {
        const T t0 = (mn - r.o[k]) * r.inv[k];
        const T t1 = (mx - r.o[k]) * r.inv[k];
        const T lo = t0 < t1 ? t0 : t1, hi = t0 < t1 ? t1 : t0;
        const T m = mu2 * std::fabs(r.inv[k]);
        s.loR = lo - m;
        s.hiR = hi + m;
        s.loA = lo + m;
        s.hiA = hi - m;
    } else if (r.kind[k] == kAxisZero) {
        const bool inR = mn - r.o[k] <= mu2 && r.o[k] - mx <= mu2;
        const bool inA = r.o[k] - mn >= mu2 && mx - r.o[k] >= mu2;
        s.loR = inR ? -inf : inf;
        s.hiR = inR ? inf : -inf;
        s.loA = inA ? -inf : inf;
        s.hiA = inA ? inf : -inf;
    } else { // tiny: nothing known
        s.loR = -inf;
        s.hiR = inf;
        s.loA = inf;
        s.hiA = -inf;
    }
    return s;
}

// What the exact test says of the box whose axes are the slabs s[0..2],
// when the margin settles it.
template <typename T>
inline BoxClass ClassifySlabs(const BoxRay<T>& r, const Slab<T>* const s[3]) {
    for (int p = 0; p < 3; ++p) {
        if (!r.usable[p]) continue;
        const Slab<T>& a = *s[kProj[p][0]];
        const Slab<T>& b = *s[kProj[p][1]];
        T lo = a.loR > b.loR ? a.loR : b.loR;
        if (lo < T(0)) lo = T(0);
        const T hi = a.hiR < b.hiR ? a.hiR : b.hiR;
        if (lo > hi) return kBoxMiss;
    }
    for (int p = 0; p < 3; ++p) {
        const Slab<T>& a = *s[kProj[p][0]];
        const Slab<T>& b = *s[kProj[p][1]];
        if (a.holdsStart && b.holdsStart) continue;
        if (!r.usable[p]) return kBoxUnsure;
        T lo = a.loA > b.loA ? a.loA : b.loA;
        if (lo < T(0)) lo = T(0);
        const T hi = a.hiA < b.hiA ? a.hiA : b.hiA;
        if (!(lo < hi)) return kBoxUnsure;
    }
    return kBoxHit;
}

// The children of a node that lie in half ha of axis a and half hb of axis b
// of projection p, as a bit set over child numbers (c = x + 2y + 4z).
inline constexpr uint8_t kHalfPairChildren[3][4] = {
    {0x11, 0x22, 0x44, 0x88}, // (x, y): bits (hx, hy) = (0,0), (1,0), (0,1), (1,1)
    {0x03, 0x0C, 0x30, 0xC0}, // (y, z)
    {0x05, 0x50, 0x0A, 0xA0}, // (z, x): (hz, hx)
};

// ClassifySlabs for all eight children of a node at once, given the slabs
// of each axis's lower and upper halves: the children the exact test
// surely rejects (*miss) and those it surely accepts (*hit).
//
// When all three projections are usable the per-projection conditions
// combine into the 3D ones: intervals on a line that meet pairwise have a
// common point, so some projection rejects exactly when the three grown slabs
// and t >= 0 have no common parameter, and a common parameter of the shrunk
// slabs makes every projection accept (the start-inside shortcut is then not
// needed for a sure answer).
template <typename T>
inline void ClassifyChildren(const BoxRay<T>& r, const Slab<T> s[3][2], uint32_t* miss,
                             uint32_t* hit) {
    if (r.allUsable) {
        uint32_t rejected = 0, accepted = 0;
        for (uint32_t c = 0; c < 8; ++c) {
            const Slab<T>& X = s[0][c & 1];
            const Slab<T>& Y = s[1][(c >> 1) & 1];
            const Slab<T>& Z = s[2][c >> 2];
            T lo = X.loR > Y.loR ? X.loR : Y.loR;
            lo = lo > Z.loR ? lo : Z.loR;
            lo = lo > T(0) ? lo : T(0);
            T hi = X.hiR < Y.hiR ? X.hiR : Y.hiR;
            hi = hi < Z.hiR ? hi : Z.hiR;
            T loA = X.loA > Y.loA ? X.loA : Y.loA;
            loA = loA > Z.loA ? loA : Z.loA;
            loA = loA > T(0) ? loA : T(0);
            T hiA = X.hiA < Y.hiA ? X.hiA : Y.hiA;
            hiA = hiA < Z.hiA ? hiA : Z.hiA;
            rejected |= static_cast<uint32_t>(lo > hi) << c;
            accepted |= static_cast<uint32_t>(loA < hiA) << c;
        }
        *miss = rejected;
        *hit = accepted & ~rejected;
        return;
    }
    uint32_t rejected = 0, accepted = 0xFF;
    for (int p = 0; p < 3; ++p) {
        const int a = kProj[p][0], b = kProj[p][1];
        for (int pair = 0; pair < 4; ++pair) {
            const Slab<T>& A = s[a][pair & 1];
            const Slab<T>& B = s[b][pair >> 1];
            const uint32_t set = kHalfPairChildren[p][pair];
            T lo = A.loR > B.loR ? A.loR : B.loR;
            if (lo < T(0)) lo = T(0);
            const T hi = A.hiR < B.hiR ? A.hiR : B.hiR;
            if (r.usable[p] && lo > hi) rejected |= set;
            if (A.holdsStart && B.holdsStart) continue;
            T loA = A.loA > B.loA ? A.loA : B.loA;
            if (loA < T(0)) loA = T(0);
            const T hiA = A.hiA < B.hiA ? A.hiA : B.hiA;
            if (!(r.usable[p] && loA < hiA)) accepted &= ~set;
        }
    }
    *miss = rejected;
    *hit = accepted & ~rejected;
}

// ---- The same for the two halves of an axis at once ----

// AxisSlab for both halves of axis k (holdsStart is not kept).
template <typename T>
struct Slab2 {
    V2<T> loR, hiR, loA, hiA;
};

template <typename T>
inline Slab2<T> AxisSlab2(const BoxRay<T>& r, int k, V2<T> mn, V2<T> mx, T mu2) {
    constexpr T inf = std::numeric_limits<T>::infinity();
    Slab2<T> s;
    const V2<T> o = r.oV[k], m2 = Splat<T>(mu2);
    if (r.kind[k] == kAxisRegular) {
        const V2<T> inv = r.invV[k];
        const V2<T> t0 = (mn - o) * inv, t1 = (mx - o) * inv;
        const V2<T> lo = Min2<T>(t0, t1), hi = Max2<T>(t1, t0);
        const V2<T> m = m2 * r.absInvV[k];
        s.loR = lo - m;
        s.hiR = hi + m;
        s.loA = lo + m;
        s.hiA = hi - m;
    } else if (r.kind[k] == kAxisZero) {
        const V2<T> pinf = Splat<T>(inf), ninf = Splat<T>(-inf);
        const auto inR = (mn - o <= m2) & (o - mx <= m2);
        const auto inA = (o - mn >= m2) & (mx - o >= m2);
        s.loR = inR ? ninf : pinf;
        s.hiR = inR ? pinf : ninf;
        s.loA = inA ? ninf : pinf;
        s.hiA = inA ? pinf : ninf;
    } else {
        s.loR = Splat<T>(-inf);
        s.hiR = Splat<T>(inf);
        s.loA = Splat<T>(inf);
        s.hiA = Splat<T>(-inf);
    }
    return s;
}

// Axis k of the boxes of a group's children, lane h for half h: the
// interval AxisInterval gives for that half of the node's cell.
template <typename T>
inline void ChildIntervals2(const FlatTree<T>& a, const FlatGroup& g, int k, V2<T>* mn, V2<T>* mx) {
    const double size = CellSize(g.level + 1u);
    const double s = 2.0 * g.src[k];
    const double t0 = (s + 0.0) * size, t1 = (s + 1.0) * size, t2 = (s + 2.0) * size;
    const V2<T> scale = Splat<T>(a.scale[k]), offset = Splat<T>(a.offset[k]);
    const V2<T> lo = V2<T>{static_cast<T>(t0), static_cast<T>(t1)} * scale + offset;
    const V2<T> hi = V2<T>{static_cast<T>(t1), static_cast<T>(t2)} * scale + offset;
    const V2<T> e = (hi - lo) * Splat<T>(kNodeBias<T>) * Splat<T>(T(0.5));
    *mn = lo - e;
    *mx = hi + e;
}

// ClassifyChildren from the slab pairs of the three axes, for a ray whose
// projections are all usable: lanes run over the x half, the loops over the
// y and z halves.
// Both lanes set to lane H of v.
template <int H, typename T>
inline V2<T> Lane(V2<T> v) {
    return __builtin_shufflevector(v, v, H, H);
}

// The children with y half HY and z half HZ (lanes: x halves).
template <int HY, int HZ, typename T>
inline void ClassifyPair(const Slab2<T> s[3], V2<T> zero, uint32_t* rejected, uint32_t* accepted) {
    constexpr int shift = 2 * HY + 4 * HZ;
    const V2<T> lo =
        Max2<T>(Max2<T>(Max2<T>(s[0].loR, Lane<HY, T>(s[1].loR)), Lane<HZ, T>(s[2].loR)), zero);
    const V2<T> hi = Min2<T>(Min2<T>(s[0].hiR, Lane<HY, T>(s[1].hiR)), Lane<HZ, T>(s[2].hiR));
    const V2<T> loA =
        Max2<T>(Max2<T>(Max2<T>(s[0].loA, Lane<HY, T>(s[1].loA)), Lane<HZ, T>(s[2].loA)), zero);
    const V2<T> hiA = Min2<T>(Min2<T>(s[0].hiA, Lane<HY, T>(s[1].hiA)), Lane<HZ, T>(s[2].hiA));
    *rejected |= Bits2<T>(lo > hi) << shift;
    *accepted |= Bits2<T>(loA < hiA) << shift;
}

template <typename T>
inline void ClassifyChildren2(const Slab2<T> s[3], uint32_t* miss, uint32_t* hit) {
    const V2<T> zero = Splat<T>(T(0));
    uint32_t rejected = 0, accepted = 0;
    ClassifyPair<0, 0, T>(s, zero, &rejected, &accepted);
    ClassifyPair<1, 0, T>(s, zero, &rejected, &accepted);
    ClassifyPair<0, 1, T>(s, zero, &rejected, &accepted);
    ClassifyPair<1, 1, T>(s, zero, &rejected, &accepted);
    *miss = rejected;
    *hit = accepted & ~rejected;
}

template <typename T>
inline BoxClass Classify(const BoxRay<T>& r, const T mn[3], const T mx[3], T mu2) {
    const Slab<T> s[3] = {AxisSlab<T>(r, 0, mn[0], mx[0], mu2),
                          AxisSlab<T>(r, 1, mn[1], mx[1], mu2),
                          AxisSlab<T>(r, 2, mn[2], mx[2], mu2)};
    const Slab<T>* const ps[3] = {&s[0], &s[1], &s[2]};
    return ClassifySlabs<T>(r, ps);
}

} // namespace torvane::render

#endif

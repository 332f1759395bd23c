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

#include "render/zk_cspace_impl.hpp"

namespace cspace {

enum AxisKind : uint8_t { kAxisZero, kAxisTiny, kAxisRegular };

// The projections of the exact test, as axis pairs.
inline constexpr int kProj[3][2] = {{0, 1}, {1, 2}, {2, 0}};

// A ray prepared for box classification.
template <typename T>
struct BoxRay {
    typename Prec<T>::V3 pos, dir; // as given, for the exact test
    T o[3], d[3];
    T inv[3]; // 1 / d on regular axes
    AxisKind kind[3];
    bool usable[3]; // projection p's direction normalises to a unit vector
};

template <typename T>
inline BoxRay<T> MakeBoxRay(const typename Prec<T>::Ray& ray) {
    BoxRay<T> r;
    r.pos = ray.Pos;
    r.dir = ray.Dir;
    const T o[3] = {ray.Pos.x, ray.Pos.y, ray.Pos.z}, d[3] = {ray.Dir.x, ray.Dir.y, ray.Dir.z};
    for (int k = 0; k < 3; ++k) {
        r.o[k] = o[k];
        r.d[k] = d[k];
        const T ad = std::fabs(d[k]);
        r.kind[k] = ad == T(0) ? kAxisZero : ad < Prec<T>::kTiny ? kAxisTiny : kAxisRegular;
        r.inv[k] = r.kind[k] == kAxisRegular ? T(1) / d[k] : T(0);
    }
    for (int p = 0; p < 3; ++p)
        r.usable[p] = std::fabs(d[kProj[p][0]]) >= Prec<T>::kTiny ||
                      std::fabs(d[kProj[p][1]]) >= Prec<T>::kTiny;
    return r;
}

// Twice the margin for boxes inside the box (mn, mx): the L1 distance from the
// start to its centre plus one and a half edges bounds the distance to any
// point of it.
template <typename T>
inline T Margin2(const BoxRay<T>& r, const T mn[3], const T mx[3]) {
    T l = T(1.5) * (mx[0] - mn[0]);
    for (int k = 0; k < 3; ++k) l += std::fabs((mn[k] + mx[k]) * T(0.5) - r.o[k]);
    return T(2) * Prec<T>::kMargin * l;
}

enum BoxClass { kBoxMiss = 0, kBoxHit = 1, kBoxUnsure = 2 };

// What the exact test says of box (mn, mx), when the margin settles it.
template <typename T>
inline BoxClass Classify(const BoxRay<T>& r, const T mn[3], const T mx[3], T mu2) {
    constexpr T inf = std::numeric_limits<T>::infinity();
    // Per axis, the ray parameters inside the slab grown (R) and shrunk (A)
    // by the margin.
    T loR[3], hiR[3], loA[3], hiA[3];
    for (int k = 0; k < 3; ++k) {
        if (r.kind[k] == kAxisRegular) {
            const T t0 = (mn[k] - r.o[k]) * r.inv[k];
            const T t1 = (mx[k] - r.o[k]) * r.inv[k];
            const T lo = t0 < t1 ? t0 : t1, hi = t0 < t1 ? t1 : t0;
            const T m = mu2 * std::fabs(r.inv[k]);
            loR[k] = lo - m;
            hiR[k] = hi + m;
            loA[k] = lo + m;
            hiA[k] = hi - m;
        } else if (r.kind[k] == kAxisZero) {
            const bool inR = mn[k] - r.o[k] <= mu2 && r.o[k] - mx[k] <= mu2;
            const bool inA = r.o[k] - mn[k] >= mu2 && mx[k] - r.o[k] >= mu2;
            loR[k] = inR ? -inf : inf;
            hiR[k] = inR ? inf : -inf;
            loA[k] = inA ? -inf : inf;
            hiA[k] = inA ? inf : -inf;
        } else { // tiny: nothing known
            loR[k] = -inf;
            hiR[k] = inf;
            loA[k] = inf;
            hiA[k] = -inf;
        }
    }
    for (int p = 0; p < 3; ++p) {
        if (!r.usable[p]) continue;
        const int a = kProj[p][0], b = kProj[p][1];
        T lo = loR[a] > loR[b] ? loR[a] : loR[b];
        if (lo < T(0)) lo = T(0);
        const T hi = hiR[a] < hiR[b] ? hiR[a] : hiR[b];
        if (lo > hi) return kBoxMiss;
    }
    for (int p = 0; p < 3; ++p) {
        const int a = kProj[p][0], b = kProj[p][1];
        if (mn[a] <= r.o[a] && r.o[a] <= mx[a] && mn[b] <= r.o[b] && r.o[b] <= mx[b]) continue;
        if (!r.usable[p]) return kBoxUnsure;
        T lo = loA[a] > loA[b] ? loA[a] : loA[b];
        if (lo < T(0)) lo = T(0);
        const T hi = hiA[a] < hiA[b] ? hiA[a] : hiA[b];
        if (!(lo < hi)) return kBoxUnsure;
    }
    return kBoxHit;
}

} // namespace cspace

#endif

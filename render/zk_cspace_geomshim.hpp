// TEMPORARY stand-in for the HX3D ray-box and box-triangle tests until the
// foundation library provides them; replaced by its header on arrival.
#ifndef TORVANE_RENDER_ZK_CSPACE_GEOMSHIM_HPP
#define TORVANE_RENDER_ZK_CSPACE_GEOMSHIM_HPP

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "foundation/hx3d_inline.hpp"
#include "foundation/zk_types.h"

namespace cspace_shim {

// Tests a ray against an axis-aligned box, and such a box against a triangle, by reducing both to
// 2D. The ray must hit the box's rectangle in all three coordinate-plane projections. The triangle
// is first accepted or rejected by its vertices, then cut with the six face planes, and each cut
// segment is tested against that face's rectangle. Box corners may come in any order, touching
// counts as a hit, and eps keeps divisors away from zero.
template <typename T>
struct V2 {
    T x, y;
};

template <typename T>
inline V2<T> Norm2(V2<T> v, T eps) {
    T len = std::sqrt(v.x * v.x + v.y * v.y);
    // eps makes a zero vector come out as zero instead of dividing by zero; (3, 4) gives about
    // (0.6, 0.8).
    T s = T(1) / (len + eps);
    return V2<T>{v.x * s, v.y * s};
}
template <typename T>
inline T Dot2(V2<T> a, V2<T> b) {
    return a.x * b.x + a.y * b.y;
}
template <typename T>
inline T SignedEps(T v, T eps) {
    // Keeps the sign so that a quotient does not flip sides; exact zero becomes +eps.
    if (std::fabs(v) < eps) return v < T(0) ? -eps : eps;
    return v;
}

template <typename T>
inline int32_t Ray2Rect(V2<T> p, V2<T> d, V2<T> c0, V2<T> c1, int normalize, T eps) {
    T xmin = c0.x < c1.x ? c0.x : c1.x, xmax = c0.x < c1.x ? c1.x : c0.x;
    T ymin = c0.y < c1.y ? c0.y : c1.y, ymax = c0.y < c1.y ? c1.y : c0.y;
    // A start inside or on the edge hits whatever the direction.
    if (p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax) return 1;
    // These four exits drop rectangles lying wholly behind the start on one axis. They need only
    // signs, so they run before normalizing.
    if (c0.x > p.x && c1.x > p.x && d.x < 0) return 0;
    if (c0.x < p.x && c1.x < p.x && d.x > 0) return 0;
    if (c0.y > p.y && c1.y > p.y && d.y < 0) return 0;
    if (c0.y < p.y && c1.y < p.y && d.y > 0) return 0;
    V2<T> dir = normalize ? Norm2(d, eps) : d;
    {
        V2<T> a = Norm2(V2<T>{c0.x - p.x, c0.y - p.y}, eps);
        V2<T> b = Norm2(V2<T>{c1.x - p.x, c1.y - p.y}, eps);
        T ab = Dot2(a, b);
        // With unit vectors the dots are cosines: dir lies between a and b when it is no further
        // from either than they are from each other. From (0, 0) to corners (2, -1) and (4, 1), ab
        // is about 0.76; dir (1, 0) gives 0.89 and 0.97, a hit.
        if (Dot2(dir, a) >= ab && Dot2(dir, b) >= ab) return 1;
    }
    // One diagonal does not span the whole visible angle. In the example above it covers about -27
    // to 14 degrees, and this one adds the rest up to 27.
    V2<T> a = Norm2(V2<T>{c0.x - p.x, c1.y - p.y}, eps);
    V2<T> b = Norm2(V2<T>{c1.x - p.x, c0.y - p.y}, eps);
    T ab = Dot2(a, b);
    return (Dot2(dir, a) >= ab && Dot2(dir, b) >= ab) ? 1 : 0;
}

template <typename T, typename V3>
inline int32_t Ray3Cube(const V3* p, const V3* d, const V3* c0, const V3* c1, T eps) {
    // A miss in one projection proves a miss in space, so the first failure ends the test.
    if (!Ray2Rect<T>({p->x, p->y}, {d->x, d->y}, {c0->x, c0->y}, {c1->x, c1->y}, 1, eps))
        return 0;
    if (!Ray2Rect<T>({p->y, p->z}, {d->y, d->z}, {c0->y, c0->z}, {c1->y, c1->z}, 1, eps))
        return 0;
    return Ray2Rect<T>({p->z, p->x}, {d->z, d->x}, {c0->z, c0->x}, {c1->z, c1->x}, 1, eps);
}

template <typename T>
inline int32_t SegRect(V2<T> a, V2<T> b, V2<T> c0, V2<T> c1, T eps) {
    T xmin = c0.x < c1.x ? c0.x : c1.x, xmax = c0.x < c1.x ? c1.x : c0.x;
    T ymin = c0.y < c1.y ? c0.y : c1.y, ymax = c0.y < c1.y ? c1.y : c0.y;
    auto in = [&](V2<T> q) { return q.x >= xmin && q.x <= xmax && q.y >= ymin && q.y <= ymax; };
    if (in(a) || in(b)) return 1;
    // Both ends beyond the same side cannot cross the rectangle.
    if ((a.x < xmin && b.x < xmin) || (a.x > xmax && b.x > xmax) || (a.y < ymin && b.y < ymin) ||
        (a.y > ymax && b.y > ymax))
        return 0;
    T sxmin = a.x < b.x ? a.x : b.x, sxmax = a.x < b.x ? b.x : a.x;
    T symin = a.y < b.y ? a.y : b.y, symax = a.y < b.y ? b.y : a.y;
    T dy = SignedEps(b.y - a.y, eps);
    for (T y : {ymin, ymax}) {
        // Segment (0, 0)-(4, 4) meets y = 1 at x = 1, a hit for the rectangle 1..3. For a level
        // segment the tiny divisor throws x far out of range, and the loop over x below finds the
        // crossing.
        T x = a.x + (b.x - a.x) * (y - a.y) / dy;
        if (x >= sxmin && x <= sxmax && x >= xmin && x <= xmax) return 1;
    }
    T dx = SignedEps(b.x - a.x, eps);
    for (T x : {xmin, xmax}) {
        T y = a.y + (b.y - a.y) * (x - a.x) / dx;
        if (y >= symin && y <= symax && y >= ymin && y <= ymax) return 1;
    }
    return 0;
}

// Plane (axis k = value) against triangle (vertices given as (k, i, j)).
template <typename T>
inline int32_t PlaneTri(const T a[3], const T b[3], const T c[3], T x, V2<T> c0, V2<T> c1, T eps) {
    // A vertex exactly on the plane counts with those above it.
    bool sa = x > a[0], sb = x > b[0], sc = x > c[0];
    if (sa == sb && sb == sc) return 0;
    const T *lone, *o1, *o2;
    // Exactly one vertex is alone on its side, so the two edges leaving it are the ones that cross
    // the plane.
    if (sa != sb && sa != sc) {
        lone = a, o1 = b, o2 = c;
    } else if (sb != sa && sb != sc) {
        lone = b, o1 = a, o2 = c;
    } else {
        lone = c, o1 = a, o2 = b;
    }
    auto cut = [&](const T* o) {
        // For plane 1, lone (0, 0, 0) and o (4, 8, 4), t is 0.25 and the cut lies at (2, 1).
        T t = (x - lone[0]) / SignedEps(o[0] - lone[0], eps);
        return V2<T>{lone[1] + (o[1] - lone[1]) * t, lone[2] + (o[2] - lone[2]) * t};
    };
    return SegRect(cut(o1), cut(o2), c0, c1, eps);
}

template <typename T, typename V3>
inline int32_t CubeTri(const V3* c0, const V3* c1, const V3* a, const V3* b, const V3* c, T eps) {
    T mn[3] = {c0->x < c1->x ? c0->x : c1->x, c0->y < c1->y ? c0->y : c1->y,
               c0->z < c1->z ? c0->z : c1->z};
    T mx[3] = {c0->x < c1->x ? c1->x : c0->x, c0->y < c1->y ? c1->y : c0->y,
               c0->z < c1->z ? c1->z : c0->z};
    const T va[3] = {a->x, a->y, a->z}, vb[3] = {b->x, b->y, b->z}, vc[3] = {c->x, c->y, c->z};
    auto inside = [&](const T* v) {
        return v[0] >= mn[0] && v[0] <= mx[0] && v[1] >= mn[1] && v[1] <= mx[1] && v[2] >= mn[2] &&
               v[2] <= mx[2];
    };
    if (inside(va) || inside(vb) || inside(vc)) return 1;
    // The triangle lies wholly beyond one face, so no plane needs cutting.
    for (int k = 0; k < 3; ++k)
        if (va[k] < mn[k] && vb[k] < mn[k] && vc[k] < mn[k]) return 0;
    for (int k = 0; k < 3; ++k)
        if (va[k] > mx[k] && vb[k] > mx[k] && vc[k] > mx[k]) return 0;
    for (int k = 0; k < 3; ++k) {
        // The axes rotate, so k = 1 gives (y, z, x); vertices and rectangle corners must use the
        // same i, j order.
        int i = (k + 1) % 3, j = (k + 2) % 3;
        T pa[3] = {va[k], va[i], va[j]}, pb[3] = {vb[k], vb[i], vb[j]}, pc[3] = {vc[k], vc[i], vc[j]};
        V2<T> r0{mn[i], mn[j]}, r1{mx[i], mx[j]};
        if (PlaneTri(pa, pb, pc, mn[k], r0, r1, eps)) return 1;
        if (PlaneTri(pa, pb, pc, mx[k], r0, r1, eps)) return 1;
    }
    return 0;
}

} // namespace cspace_shim

inline int32_t HX3DRay3IntersectCube_f64(const _ZK_VEC3D_F64* p, const _ZK_VEC3D_F64* d,
                                         const _ZK_VEC3D_F64* c0, const _ZK_VEC3D_F64* c1) {
    // d need not be unit length, since each projection normalizes it. This eps would round to zero
    // in float, hence the larger one there.
    return cspace_shim::Ray3Cube<double>(p, d, c0, c1, 1e-150);
}
inline int32_t HX3DRay3IntersectCube_f32(const _ZK_VEC3D_F32* p, const _ZK_VEC3D_F32* d,
                                         const _ZK_VEC3D_F32* c0, const _ZK_VEC3D_F32* c1) {
    return cspace_shim::Ray3Cube<float>(p, d, c0, c1, 1e-16f);
}
inline int32_t HX3DCubeIntersectTriangle_f64(const _ZK_VEC3D_F64* c0, const _ZK_VEC3D_F64* c1,
                                             const _ZK_VEC3D_F64* a, const _ZK_VEC3D_F64* b,
                                             const _ZK_VEC3D_F64* c) {
    return cspace_shim::CubeTri<double>(c0, c1, a, b, c, 1e-150);
}
inline int32_t HX3DCubeIntersectTriangle_f32(const _ZK_VEC3D_F32* c0, const _ZK_VEC3D_F32* c1,
                                             const _ZK_VEC3D_F32* a, const _ZK_VEC3D_F32* b,
                                             const _ZK_VEC3D_F32* c) {
    return cspace_shim::CubeTri<float>(c0, c1, a, b, c, 1e-16f);
}

#endif

// Overloads of HX3D routines for C++ templates over the precision: the
// routine's name without the HX3D prefix and the twin suffix, picked by the
// record types of its arguments. hx3d::Vec3Normalize(&n, &v) with
// _ZK_VEC3D_F64 records is hx3d::HX3DVec3Normalize_f64 (the inline copy of
// hx3d_inline.hpp), bit for bit the exported ::HX3DVec3Normalize_f64.
// TRecords<R> names the records of precision R (double or float).
//
// Only the routines the templates use are bound; add others the same way
// (one line per precision, the name and arguments as in hx3d.h). Any thread.
#ifndef TORVANE_FOUNDATION_HX3D_OVERLOADS_H
#define TORVANE_FOUNDATION_HX3D_OVERLOADS_H

#include "foundation/hx3d_inline.hpp"
#include "foundation/zk_types.h"

namespace hx3d {

template <class R>
struct TRecords;
template <>
struct TRecords<double> {
    using V2 = _ZK_VEC2D_F64;
    using V3 = _ZK_VEC3D_F64;
    using V4 = _ZK_VEC4D_F64;
    using M4 = _ZK_MAT4X4_F64;
    using Ray3 = _ZK_RAY3D_F64;
};
template <>
struct TRecords<float> {
    using V2 = _ZK_VEC2D_F32;
    using V3 = _ZK_VEC3D_F32;
    using V4 = _ZK_VEC4D_F32;
    using M4 = _ZK_MAT4X4_F32;
    using Ray3 = _ZK_RAY3D_F32;
};

// ---- Vectors ----

inline _ZK_VEC3D_F64* Vec3SetVal(_ZK_VEC3D_F64* out, double x, double y, double z) {
    return HX3DVec3SetVal_f64(out, x, y, z);
}
inline _ZK_VEC3D_F32* Vec3SetVal(_ZK_VEC3D_F32* out, float x, float y, float z) {
    return HX3DVec3SetVal_f32(out, x, y, z);
}

inline double Vec3Distance(const _ZK_VEC3D_F64* a, const _ZK_VEC3D_F64* b) {
    return HX3DVec3Distance_f64(a, b);
}
inline float Vec3Distance(const _ZK_VEC3D_F32* a, const _ZK_VEC3D_F32* b) {
    return HX3DVec3Distance_f32(a, b);
}

inline _ZK_VEC3D_F64* Vec3Normalize(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* v) {
    return HX3DVec3Normalize_f64(out, v);
}
inline _ZK_VEC3D_F32* Vec3Normalize(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* v) {
    return HX3DVec3Normalize_f32(out, v);
}

inline _ZK_VEC3D_F64* Vec3NormalBetween(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* a,
                                        const _ZK_VEC3D_F64* b) {
    return HX3DVec3NormalBetween_f64(out, a, b);
}
inline _ZK_VEC3D_F32* Vec3NormalBetween(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* a,
                                        const _ZK_VEC3D_F32* b) {
    return HX3DVec3NormalBetween_f32(out, a, b);
}

inline _ZK_VEC3D_F64* Vec3MoveXYZ(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* v, double dx, double dy,
                                  double dz) {
    return HX3DVec3MoveXYZ_f64(out, v, dx, dy, dz);
}
inline _ZK_VEC3D_F32* Vec3MoveXYZ(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* v, float dx, float dy,
                                  float dz) {
    return HX3DVec3MoveXYZ_f32(out, v, dx, dy, dz);
}

inline _ZK_VEC3D_F64* Vec3MoveDir(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* p,
                                  const _ZK_VEC3D_F64* dir, double t) {
    return HX3DVec3MoveDir_f64(out, p, dir, t);
}
inline _ZK_VEC3D_F32* Vec3MoveDir(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* p,
                                  const _ZK_VEC3D_F32* dir, float t) {
    return HX3DVec3MoveDir_f32(out, p, dir, t);
}

inline _ZK_VEC3D_F64* Vec3TransformCoord4x4(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* v,
                                            const _ZK_MAT4X4_F64* m) {
    return HX3DVec3TransformCoord4x4_f64(out, v, m);
}
inline _ZK_VEC3D_F32* Vec3TransformCoord4x4(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* v,
                                            const _ZK_MAT4X4_F32* m) {
    return HX3DVec3TransformCoord4x4_f32(out, v, m);
}

inline _ZK_VEC3D_F64* Vec3TransformNormal4x4(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* v,
                                             const _ZK_MAT4X4_F64* m) {
    return HX3DVec3TransformNormal4x4_f64(out, v, m);
}
inline _ZK_VEC3D_F32* Vec3TransformNormal4x4(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* v,
                                             const _ZK_MAT4X4_F32* m) {
    return HX3DVec3TransformNormal4x4_f32(out, v, m);
}

// ---- Matrices ----

inline _ZK_MAT4X4_F64* Matrix4x4Multiply(_ZK_MAT4X4_F64* out, const _ZK_MAT4X4_F64* a,
                                         const _ZK_MAT4X4_F64* b) {
    return HX3DMatrix4x4Multiply_f64(out, a, b);
}
inline _ZK_MAT4X4_F32* Matrix4x4Multiply(_ZK_MAT4X4_F32* out, const _ZK_MAT4X4_F32* a,
                                         const _ZK_MAT4X4_F32* b) {
    return HX3DMatrix4x4Multiply_f32(out, a, b);
}

inline _ZK_MAT4X4_F64* Matrix4x4Translation(_ZK_MAT4X4_F64* out, double tx, double ty, double tz) {
    return HX3DMatrix4x4Translation_f64(out, tx, ty, tz);
}
inline _ZK_MAT4X4_F32* Matrix4x4Translation(_ZK_MAT4X4_F32* out, float tx, float ty, float tz) {
    return HX3DMatrix4x4Translation_f32(out, tx, ty, tz);
}

inline _ZK_MAT4X4_F64* Matrix4x4RotationX(_ZK_MAT4X4_F64* out, double a) {
    return HX3DMatrix4x4RotationX_f64(out, a);
}
inline _ZK_MAT4X4_F32* Matrix4x4RotationX(_ZK_MAT4X4_F32* out, float a) {
    return HX3DMatrix4x4RotationX_f32(out, a);
}

inline _ZK_MAT4X4_F64* Matrix4x4RotationZ(_ZK_MAT4X4_F64* out, double a) {
    return HX3DMatrix4x4RotationZ_f64(out, a);
}
inline _ZK_MAT4X4_F32* Matrix4x4RotationZ(_ZK_MAT4X4_F32* out, float a) {
    return HX3DMatrix4x4RotationZ_f32(out, a);
}

} // namespace hx3d

#endif

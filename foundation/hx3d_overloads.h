// Overloads of the inline HX3D routines (foundation/hx3d_inline.hpp) by
// record type, for C++ templates over the precision: hx3d::HX3DVec3Cross(out,
// a, b) is HX3DVec3Cross_f64 on _ZK_VEC3D_F64 records and HX3DVec3Cross_f32 on
// _ZK_VEC3D_F32 ones, bit for bit. Each name is the C routine's without its
// suffix; arguments and results are those documented in hx3d.h and
// hx3d_geom.h. Add a pair here when a template needs another routine.
#ifndef TORVANE_FOUNDATION_HX3D_OVERLOADS_H
#define TORVANE_FOUNDATION_HX3D_OVERLOADS_H

#include "foundation/hx3d_inline.hpp"

namespace hx3d {

// ---- Vectors ----

inline _ZK_VEC3D_F64* HX3DVec3Subtract(_ZK_VEC3D_F64* o, const _ZK_VEC3D_F64* a,
                                       const _ZK_VEC3D_F64* b) {
    // The hx3d:: qualifier picks the inline copy. The record types are global, so where the C
    // functions are declared too, an unqualified call would also find the global routine of the
    // same name and could be ambiguous.
    return hx3d::HX3DVec3Subtract_f64(o, a, b);
}
// The record pointers alone choose the overload. No conversion exists between the two record
// types, so a call that mixes precisions fails to compile instead of rounding silently.
inline _ZK_VEC3D_F32* HX3DVec3Subtract(_ZK_VEC3D_F32* o, const _ZK_VEC3D_F32* a,
                                       const _ZK_VEC3D_F32* b) {
    return hx3d::HX3DVec3Subtract_f32(o, a, b);
}
inline _ZK_VEC3D_F64* HX3DVec3Cross(_ZK_VEC3D_F64* o, const _ZK_VEC3D_F64* a,
                                    const _ZK_VEC3D_F64* b) {
    return hx3d::HX3DVec3Cross_f64(o, a, b);
}
inline _ZK_VEC3D_F32* HX3DVec3Cross(_ZK_VEC3D_F32* o, const _ZK_VEC3D_F32* a,
                                    const _ZK_VEC3D_F32* b) {
    return hx3d::HX3DVec3Cross_f32(o, a, b);
}
// A zero-length vector yields (0, 0, 0) and not NaN, so a template can normalise first and test
// for zero afterwards.
inline _ZK_VEC3D_F64* HX3DVec3Normalize(_ZK_VEC3D_F64* o, const _ZK_VEC3D_F64* v) {
    return hx3d::HX3DVec3Normalize_f64(o, v);
}
inline _ZK_VEC3D_F32* HX3DVec3Normalize(_ZK_VEC3D_F32* o, const _ZK_VEC3D_F32* v) {
    return hx3d::HX3DVec3Normalize_f32(o, v);
}
// Keep the spelling of this name: it must match the C routine's for templates and the suffixed
// call to line up.
inline _ZK_VEC3D_F64* HX3DVec3Avrage(_ZK_VEC3D_F64* o, const _ZK_VEC3D_F64* a,
                                     const _ZK_VEC3D_F64* b) {
    return hx3d::HX3DVec3Avrage_f64(o, a, b);
}
inline _ZK_VEC3D_F32* HX3DVec3Avrage(_ZK_VEC3D_F32* o, const _ZK_VEC3D_F32* a,
                                     const _ZK_VEC3D_F32* b) {
    return hx3d::HX3DVec3Avrage_f32(o, a, b);
}
inline _ZK_VEC3D_F64* HX3DVec3MoveDir(_ZK_VEC3D_F64* o, const _ZK_VEC3D_F64* p,
                                      const _ZK_VEC3D_F64* d, double t) {
    return hx3d::HX3DVec3MoveDir_f64(o, p, d, t);
}
// Only the pointers must match exactly. A double passed as t with F32 records is converted to
// float without an error, so a template should compute t in its own precision.
inline _ZK_VEC3D_F32* HX3DVec3MoveDir(_ZK_VEC3D_F32* o, const _ZK_VEC3D_F32* p,
                                      const _ZK_VEC3D_F32* d, float t) {
    return hx3d::HX3DVec3MoveDir_f32(o, p, d, t);
}
// The return type follows the records, so generic code should hold the result in its own scalar
// type or auto. For (1, 1, 1) and (1, 4, 5) the result is 0 + 9 + 16 = 25.
inline double HX3DVec3DistanceSqr(const _ZK_VEC3D_F64* a, const _ZK_VEC3D_F64* b) {
    return hx3d::HX3DVec3DistanceSqr_f64(a, b);
}
// The square has to fit in a float, so distances above about 1.8e19 overflow to infinity here
// although the distance itself is still representable.
inline float HX3DVec3DistanceSqr(const _ZK_VEC3D_F32* a, const _ZK_VEC3D_F32* b) {
    return hx3d::HX3DVec3DistanceSqr_f32(a, b);
}
// Treats v as a point: it is translated and divided by the resulting w. When w is 0 all three
// components become NaN, which the caller has to check for.
inline _ZK_VEC3D_F64* HX3DVec3TransformCoord4x4(_ZK_VEC3D_F64* o, const _ZK_VEC3D_F64* v,
                                                const _ZK_MAT4X4_F64* m) {
    return hx3d::HX3DVec3TransformCoord4x4_f64(o, v, m);
}
inline _ZK_VEC3D_F32* HX3DVec3TransformCoord4x4(_ZK_VEC3D_F32* o, const _ZK_VEC3D_F32* v,
                                                const _ZK_MAT4X4_F32* m) {
    return hx3d::HX3DVec3TransformCoord4x4_f32(o, v, m);
}
// Treats v as a direction, so the matrix's translation row has no effect and there is no division
// by w.
inline _ZK_VEC3D_F64* HX3DVec3TransformNormal4x4(_ZK_VEC3D_F64* o, const _ZK_VEC3D_F64* v,
                                                 const _ZK_MAT4X4_F64* m) {
    return hx3d::HX3DVec3TransformNormal4x4_f64(o, v, m);
}
inline _ZK_VEC3D_F32* HX3DVec3TransformNormal4x4(_ZK_VEC3D_F32* o, const _ZK_VEC3D_F32* v,
                                                 const _ZK_MAT4X4_F32* m) {
    return hx3d::HX3DVec3TransformNormal4x4_f32(o, v, m);
}
// Here o is the only pointer, so it alone selects the precision. Integer or double literals for x,
// y and z convert to the type of the chosen overload.
inline _ZK_VEC3D_F64* HX3DVec3SetVal(_ZK_VEC3D_F64* o, double x, double y, double z) {
    return hx3d::HX3DVec3SetVal_f64(o, x, y, z);
}
inline _ZK_VEC3D_F32* HX3DVec3SetVal(_ZK_VEC3D_F32* o, float x, float y, float z) {
    return hx3d::HX3DVec3SetVal_f32(o, x, y, z);
}
inline double HX3DVec3Distance(const _ZK_VEC3D_F64* a, const _ZK_VEC3D_F64* b) {
    return hx3d::HX3DVec3Distance_f64(a, b);
}
inline float HX3DVec3Distance(const _ZK_VEC3D_F32* a, const _ZK_VEC3D_F32* b) {
    return hx3d::HX3DVec3Distance_f32(a, b);
}
// The result points from a to b, so swapping them flips its sign: (1, 1, 1) to (1, 4, 5) gives (0,
// 0.6, 0.8).
inline _ZK_VEC3D_F64* HX3DVec3NormalBetween(_ZK_VEC3D_F64* o, const _ZK_VEC3D_F64* a,
                                            const _ZK_VEC3D_F64* b) {
    return hx3d::HX3DVec3NormalBetween_f64(o, a, b);
}
inline _ZK_VEC3D_F32* HX3DVec3NormalBetween(_ZK_VEC3D_F32* o, const _ZK_VEC3D_F32* a,
                                            const _ZK_VEC3D_F32* b) {
    return hx3d::HX3DVec3NormalBetween_f32(o, a, b);
}
inline _ZK_VEC3D_F64* HX3DVec3MoveXYZ(_ZK_VEC3D_F64* o, const _ZK_VEC3D_F64* v, double dx,
                                      double dy, double dz) {
    return hx3d::HX3DVec3MoveXYZ_f64(o, v, dx, dy, dz);
}
inline _ZK_VEC3D_F32* HX3DVec3MoveXYZ(_ZK_VEC3D_F32* o, const _ZK_VEC3D_F32* v, float dx, float dy,
                                      float dz) {
    return hx3d::HX3DVec3MoveXYZ_f32(o, v, dx, dy, dz);
}

// ---- Matrices ----

inline _ZK_MAT4X4_F64* HX3DMatrix4x4Identity(_ZK_MAT4X4_F64* o) {
    return hx3d::HX3DMatrix4x4Identity_f64(o);
}
inline _ZK_MAT4X4_F32* HX3DMatrix4x4Identity(_ZK_MAT4X4_F32* o) {
    return hx3d::HX3DMatrix4x4Identity_f32(o);
}
// Vectors are rows, so the product applies a first and then b. The output may be the same record
// as either operand.
inline _ZK_MAT4X4_F64* HX3DMatrix4x4Multiply(_ZK_MAT4X4_F64* o, const _ZK_MAT4X4_F64* a,
                                             const _ZK_MAT4X4_F64* b) {
    return hx3d::HX3DMatrix4x4Multiply_f64(o, a, b);
}
inline _ZK_MAT4X4_F32* HX3DMatrix4x4Multiply(_ZK_MAT4X4_F32* o, const _ZK_MAT4X4_F32* a,
                                             const _ZK_MAT4X4_F32* b) {
    return hx3d::HX3DMatrix4x4Multiply_f32(o, a, b);
}
inline double HX3DMatrix4x4Determinant(const _ZK_MAT4X4_F64* m) {
    return hx3d::HX3DMatrix4x4Determinant_f64(m);
}
inline float HX3DMatrix4x4Determinant(const _ZK_MAT4X4_F32* m) {
    return hx3d::HX3DMatrix4x4Determinant_f32(m);
}
// The caller supplies 1 / determinant, which saves computing the determinant again when it is
// already known. The result equals that of HX3DMatrix4x4Inverse exactly when invDet is that same
// quotient.
inline _ZK_MAT4X4_F64* HX3DMatrix4x4Inverse_ByInvDet(_ZK_MAT4X4_F64* o, const _ZK_MAT4X4_F64* m,
                                                     double invDet) {
    return hx3d::HX3DMatrix4x4Inverse_ByInvDet_f64(o, m, invDet);
}
inline _ZK_MAT4X4_F32* HX3DMatrix4x4Inverse_ByInvDet(_ZK_MAT4X4_F32* o, const _ZK_MAT4X4_F32* m,
                                                     float invDet) {
    return hx3d::HX3DMatrix4x4Inverse_ByInvDet_f32(o, m, invDet);
}
// det may be nullptr, and the call still resolves because o and m fix the precision. A singular m
// is not refused: det receives 0 and the output holds non-finite elements, so check det before
// using the result.
inline _ZK_MAT4X4_F64* HX3DMatrix4x4Inverse(_ZK_MAT4X4_F64* o, double* det,
                                            const _ZK_MAT4X4_F64* m) {
    return hx3d::HX3DMatrix4x4Inverse_f64(o, det, m);
}
inline _ZK_MAT4X4_F32* HX3DMatrix4x4Inverse(_ZK_MAT4X4_F32* o, float* det,
                                            const _ZK_MAT4X4_F32* m) {
    return hx3d::HX3DMatrix4x4Inverse_f32(o, det, m);
}
inline _ZK_MAT4X4_F64* HX3DMatrix4x4Translation(_ZK_MAT4X4_F64* o, double tx, double ty,
                                                double tz) {
    return hx3d::HX3DMatrix4x4Translation_f64(o, tx, ty, tz);
}
inline _ZK_MAT4X4_F32* HX3DMatrix4x4Translation(_ZK_MAT4X4_F32* o, float tx, float ty, float tz) {
    return hx3d::HX3DMatrix4x4Translation_f32(o, tx, ty, tz);
}
// The angle is in radians, and a positive one turns y towards z.
inline _ZK_MAT4X4_F64* HX3DMatrix4x4RotationX(_ZK_MAT4X4_F64* o, double a) {
    return hx3d::HX3DMatrix4x4RotationX_f64(o, a);
}
inline _ZK_MAT4X4_F32* HX3DMatrix4x4RotationX(_ZK_MAT4X4_F32* o, float a) {
    return hx3d::HX3DMatrix4x4RotationX_f32(o, a);
}
// A positive angle turns x towards y. HX3DMatrix4x4RotationAxis_f64 about +z turns the opposite
// way for the same angle.
inline _ZK_MAT4X4_F64* HX3DMatrix4x4RotationZ(_ZK_MAT4X4_F64* o, double a) {
    return hx3d::HX3DMatrix4x4RotationZ_f64(o, a);
}
inline _ZK_MAT4X4_F32* HX3DMatrix4x4RotationZ(_ZK_MAT4X4_F32* o, float a) {
    return hx3d::HX3DMatrix4x4RotationZ_f32(o, a);
}

// ---- Geometric queries ----

inline int32_t HX3DRay3IntersectCube(const _ZK_VEC3D_F64* p, const _ZK_VEC3D_F64* d,
                                     const _ZK_VEC3D_F64* c0, const _ZK_VEC3D_F64* c1) {
    // All four arguments have the same type, so the compiler cannot catch a swapped pair; they are
    // forwarded strictly by position.
    return hx3d::HX3DRay3IntersectCube_f64(p, d, c0, c1);
}
inline int32_t HX3DRay3IntersectCube(const _ZK_VEC3D_F32* p, const _ZK_VEC3D_F32* d,
                                     const _ZK_VEC3D_F32* c0, const _ZK_VEC3D_F32* c1) {
    return hx3d::HX3DRay3IntersectCube_f32(p, d, c0, c1);
}
// The last argument c has the same type as c0 and c1, so only its position tells them apart.
inline int32_t HX3DCubeIntersectTriangle(const _ZK_VEC3D_F64* c0, const _ZK_VEC3D_F64* c1,
                                         const _ZK_VEC3D_F64* a, const _ZK_VEC3D_F64* b,
                                         const _ZK_VEC3D_F64* c) {
    return hx3d::HX3DCubeIntersectTriangle_f64(c0, c1, a, b, c);
}
inline int32_t HX3DCubeIntersectTriangle(const _ZK_VEC3D_F32* c0, const _ZK_VEC3D_F32* c1,
                                         const _ZK_VEC3D_F32* a, const _ZK_VEC3D_F32* b,
                                         const _ZK_VEC3D_F32* c) {
    return hx3d::HX3DCubeIntersectTriangle_f32(c0, c1, a, b, c);
}

} // namespace hx3d

#endif

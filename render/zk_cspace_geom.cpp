// Collision space: face lists, face matrices, the ray-triangle test and the
// box arithmetic of the build, for both precisions.
#include "render/zk_cspace_geom_internal.h"

using namespace torvane::render;

extern "C" {

// Allocates and frees face index lists, and gives the geometry templates a C interface in double
// and float. The box, matrix, ray and pixel wrappers make the null checks their templates leave
// out, while the offset-scale and eight-way distribution templates check their own pointers.
// Distribution calls back into the two list functions here, so it relies on a failed creation
// leaving a null list and a zero count. Triangle vertices are float in both precisions.
int32_t ZK_CSpace__FaceIndices_Create(_ZK_FACE_INDEX** list, uint32_t* count, uint32_t n) {
    // Past this check both outputs are cleared before anything can fail. A list already held in
    // *list is overwritten, not freed, so release it first.
    if (list == nullptr || count == nullptr) return ZK_CSPACE_E_ARG;
    *list = nullptr;
    *count = 0;
    if (n == 0) return ZK_CSPACE_OK;
    *list = static_cast<_ZK_FACE_INDEX*>(ZK_MAlloc(sizeof(_ZK_FACE_INDEX) * n));
    // *count is still 0 here, so list and count agree after a failure.
    if (*list == nullptr) return ZK_CSPACE_E_ALLOC;
    *count = n;
    return ZK_CSPACE_OK;
}

void ZK_CSpace__FaceIndices_Release(_ZK_FACE_INDEX** list) {
    if (list == nullptr) return;
    // A null *list goes to ZK_MFree as it is; Distribute8 relies on this when it releases all
    // eight children after a failed allocation.
    ZK_MFree(*list);
    *list = nullptr;
}

_ZK_VEC3D_F64* ZK_CSpace__Vec3D_Lerp_SO_f64(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* a,
                                            const _ZK_VEC3D_F64* scale,
                                            const _ZK_VEC3D_F64* offset) {
    // All four pointers must be valid. out may be a itself; a component of 0.5 with scale 10 and
    // offset -2 becomes 3.
    return LerpSO<double>(out, a, scale, offset);
}
_ZK_VEC3D_F32* ZK_CSpace__Vec3D_Lerp_SO_f32(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* a,
                                            const _ZK_VEC3D_F32* scale,
                                            const _ZK_VEC3D_F32* offset) {
    return LerpSO<float>(out, a, scale, offset);
}

void ZK_CSpace__Box_SetBias_f64(_ZK_VEC3D_F64* min, _ZK_VEC3D_F64* max, double bias) {
    // With one corner null the other stays unchanged. Bias 0.1 turns an axis 0..10 into
    // -0.5..10.5.
    if (min != nullptr && max != nullptr) BoxSetBias<double>(min, max, bias);
}
void ZK_CSpace__Box_SetBias_f32(_ZK_VEC3D_F32* min, _ZK_VEC3D_F32* max, float bias) {
    if (min != nullptr && max != nullptr) BoxSetBias<float>(min, max, bias);
}

_ZK_MAT4X4_F64* ZK_CSPACE__CreateMatrix_f64_FromFace_f32(_ZK_MAT4X4_F64* out,
                                                         const _ZK_VEC3D_F32* P0,
                                                         const _ZK_VEC3D_F32* P1,
                                                         const _ZK_VEC3D_F32* P2) {
    // A null vertex leaves the matrix unwritten yet still returns out, so a non-null result does
    // not prove it was filled.
    if (out == nullptr || P0 == nullptr || P1 == nullptr || P2 == nullptr) return out;
    // The vertices are converted to double before the edges are subtracted. A row vector (u, v, h,
    // 1) times this matrix gives P0 + u * (P1 - P0) + v * (P2 - P0) + h * normal.
    return FaceMatrix<double>(out, *P0, *P1, *P2);
}
_ZK_MAT4X4_F32* ZK_CSPACE__CreateMatrix_f32_FromFace_f32(_ZK_MAT4X4_F32* out,
                                                         const _ZK_VEC3D_F32* P0,
                                                         const _ZK_VEC3D_F32* P1,
                                                         const _ZK_VEC3D_F32* P2) {
    if (out == nullptr || P0 == nullptr || P1 == nullptr || P2 == nullptr) return out;
    return FaceMatrix<float>(out, *P0, *P1, *P2);
}

int32_t ZK_CSpace__Ray3IntersectTriangle_f32__ByMatrix_f64(double* outDepth, _ZK_VEC3D_F64* outPos,
                                                           const _ZK_RAY3D_F64* ray,
                                                           const _ZK_VEC3D_F32* P0,
                                                           const _ZK_VEC3D_F32* P1,
                                                           const _ZK_VEC3D_F32* P2) {
    // A null input reads as a miss, while null outputs are allowed.
    if (ray == nullptr || P0 == nullptr || P1 == nullptr || P2 == nullptr) return 0;
    // Each call builds and inverts the face matrix anew. On a miss neither output is written.
    return RayTriangleByVertices<double>(outDepth, outPos, *ray, *P0, *P1, *P2);
}
int32_t ZK_CSpace__Ray3IntersectTriangle_f32__ByMatrix_f32(float* outDepth, _ZK_VEC3D_F32* outPos,
                                                           const _ZK_RAY3D_F32* ray,
                                                           const _ZK_VEC3D_F32* P0,
                                                           const _ZK_VEC3D_F32* P1,
                                                           const _ZK_VEC3D_F32* P2) {
    if (ray == nullptr || P0 == nullptr || P1 == nullptr || P2 == nullptr) return 0;
    return RayTriangleByVertices<float>(outDepth, outPos, *ray, *P0, *P1, *P2);
}

int32_t ZK_CSpace__Vec3D_Find_OffsetScale_f64(_ZK_VEC3D_F64* outOffset, _ZK_VEC3D_F64* outScale,
                                              const _ZK_CSPACE_MESH_F64* entries, uint32_t count,
                                              double bias) {
    // The largest extent serves all axes: extents 4, 2, 1 from the origin with bias 0.1 give
    // Offset -0.4 and Scale 4.8 on each.
    return FindOffsetScale<double>(outOffset, outScale, entries, count, bias);
}
int32_t ZK_CSpace__Vec3D_Find_OffsetScale_f32(_ZK_VEC3D_F32* outOffset, _ZK_VEC3D_F32* outScale,
                                              const _ZK_CSPACE_MESH_F32* entries, uint32_t count,
                                              float bias) {
    return FindOffsetScale<float>(outOffset, outScale, entries, count, bias);
}

int32_t ZK_CSpace__CalcPixelMinMax_f64(_ZK_CSPACE_PIXEL_F64* block, HBINPIX3D node,
                                       const _ZK_VEC3D_F64* scale, const _ZK_VEC3D_F64* offset,
                                       double bias) {
    if (block == nullptr || node == nullptr || scale == nullptr || offset == nullptr)
        return ZK_CSPACE_E_ARG;
    // Size comes from the x axis alone and Radius from Size, so both describe the box only when
    // scale is equal on all axes, as FindOffsetScale makes it.
    CalcPixelBox<double>(block, TreeBoxOf(node), *scale, *offset, bias);
    return ZK_CSPACE_OK;
}
int32_t ZK_CSpace__CalcPixelMinMax_f32(_ZK_CSPACE_PIXEL_F32* block, HBINPIX3D node,
                                       const _ZK_VEC3D_F32* scale, const _ZK_VEC3D_F32* offset,
                                       float bias) {
    if (block == nullptr || node == nullptr || scale == nullptr || offset == nullptr)
        return ZK_CSPACE_E_ARG;
    // The tree box is read in double here too; only the mapped bounds are float.
    CalcPixelBox<float>(block, TreeBoxOf(node), *scale, *offset, bias);
    return ZK_CSPACE_OK;
}

int32_t ZK_CSpace__FaceIndicesCreate8Sub_f64(_ZK_CSPACE_PIXEL_F64* const children[8],
                                             const uint8_t* flags, const _ZK_FACE_INDEX* parentList,
                                             uint32_t count) {
    // Lists are counted first, then allocated at exact size. Faces {7, 9} with flags {1, 3} give
    // child 0 {7, 9} and child 1 {9}.
    return Distribute8<double>(children, flags, parentList, count);
}
int32_t ZK_CSpace__FaceIndicesCreate8Sub_f32(_ZK_CSPACE_PIXEL_F32* const children[8],
                                             const uint8_t* flags, const _ZK_FACE_INDEX* parentList,
                                             uint32_t count) {
    return Distribute8<float>(children, flags, parentList, count);
}

} // extern "C"

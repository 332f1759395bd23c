// The collision space's geometric building blocks over the precision T: tree
// boxes mapped to the world, face matrices, the ray-triangle test by
// vertices, the scene cube and the distribution of a face list over eight
// children. Private to render/zk_cspace_*.cpp.
#ifndef TORVANE_RENDER_ZK_CSPACE_GEOM_HPP
#define TORVANE_RENDER_ZK_CSPACE_GEOM_HPP

#include "render/zk_cspace_core_internal.h"

namespace torvane::render {

template <typename T>
inline V3<T>* LerpSO(V3<T>* out, const V3<T>* a, const V3<T>* scale, const V3<T>* offset) {
    const V3<T> s = *a;
    out->x = s.x * scale->x + offset->x;
    out->y = s.y * scale->y + offset->y;
    out->z = s.z * scale->z + offset->z;
    return out;
}

template <typename T>
inline void BoxSetBias(V3<T>* min, V3<T>* max, T bias) {
    const T ex = (max->x - min->x) * bias * T(0.5);
    const T ey = (max->y - min->y) * bias * T(0.5);
    const T ez = (max->z - min->z) * bias * T(0.5);
    min->x -= ex;
    min->y -= ey;
    min->z -= ez;
    max->x += ex;
    max->y += ey;
    max->z += ez;
}

// A node's box in tree units; exact in double at every level.
struct TreeBox {
    double mn[3];
    double mx[3];
};

inline TreeBox TreeBoxOf(HBINPIX3D node) {
    TreeBox b;
    BinPix3D_Get_Min_X_Y_Z_f64(node, &b.mn[0], &b.mn[1], &b.mn[2]);
    BinPix3D_Get_Max_X_Y_Z_f64(node, &b.mx[0], &b.mx[1], &b.mx[2]);
    return b;
}

// The box child c of node will have once the node is split.
inline TreeBox TreeBoxOfChild(HBINPIX3D node, uint32_t c) {
    const uint32_t src[3] = {BinPix3D_Get_Src_X(node), BinPix3D_Get_Src_Y(node),
                             BinPix3D_Get_Src_Z(node)};
    const double size = CellSize(BinPix3D_Get_Level(node) + 1);
    TreeBox b;
    for (int a = 0; a < 3; ++a) {
        const double s = 2.0 * src[a] + ((c >> a) & 1u);
        b.mn[a] = (s + 0.0) * size;
        b.mx[a] = (s + 1.0) * size;
    }
    return b;
}

// A block's world box: the tree box mapped with Scale and Offset, enlarged by
// bias, and its centre, size and radius.
template <typename T>
inline void CalcPixelBox(Pixel<T>* block, const TreeBox& tb, const V3<T>& scale,
                         const V3<T>& offset, T bias) {
    AxisInterval<T>(tb.mn[0], tb.mx[0], scale.x, offset.x, bias, &block->Min.x, &block->Max.x);
    AxisInterval<T>(tb.mn[1], tb.mx[1], scale.y, offset.y, bias, &block->Min.y, &block->Max.y);
    AxisInterval<T>(tb.mn[2], tb.mx[2], scale.z, offset.z, bias, &block->Min.z, &block->Max.z);
    hx3d::HX3DVec3Avrage(&block->Center, &block->Min, &block->Max);
    block->Size = std::fabs(block->Max.x - block->Min.x);
    block->Radius = block->Size * kRadiusFactor<T>;
}

template <typename T>
inline M4<T>* FaceMatrix(M4<T>* out, const _ZK_VEC3D_F32& P0, const _ZK_VEC3D_F32& P1,
                         const _ZK_VEC3D_F32& P2) {
    using V3 = V3<T>;
    const V3 p0 = Widen<T>(P0), p1 = Widen<T>(P1), p2 = Widen<T>(P2);
    V3 e1, e2, n;
    hx3d::HX3DVec3Subtract(&e1, &p1, &p0);
    hx3d::HX3DVec3Subtract(&e2, &p2, &p0);
    hx3d::HX3DVec3Cross(&n, &e1, &e2);
    hx3d::HX3DVec3Normalize(&n, &n);
    const V3 rows[4] = {e1, e2, n, p0};
    for (int r = 0; r < 4; ++r) {
        out->m[r][0] = rows[r].x;
        out->m[r][1] = rows[r].y;
        out->m[r][2] = rows[r].z;
        out->m[r][3] = T(r == 3 ? 1 : 0);
    }
    return out;
}

// Whether the face's three indices name positions of a mesh with numVerts.
inline bool FaceInRange(const _ZK_LFACE& f, uint32_t numVerts) {
    auto ok = [numVerts](int32_t i) { return i >= 0 && static_cast<uint32_t>(i) < numVerts; };
    return ok(f.i0) && ok(f.i1) && ok(f.i2);
}

// The face matrix of the triangle (P0, P1, P2) into *M; returns its
// determinant.
template <typename T>
inline T FaceDeterminant(M4<T>* M, const _ZK_VEC3D_F32& P0, const _ZK_VEC3D_F32& P1,
                         const _ZK_VEC3D_F32& P2) {
    FaceMatrix<T>(M, P0, P1, P2);
    return hx3d::HX3DMatrix4x4Determinant(M);
}

// The face matrix of the triangle (P0, P1, P2) into *M and its inverse into
// *inv; the inverse is the identity where the determinant is zero. Returns
// whether the matrix was inverted (a NaN determinant counts as not zero).
template <typename T>
inline bool FaceFrame(M4<T>* M, M4<T>* inv, const _ZK_VEC3D_F32& P0, const _ZK_VEC3D_F32& P1,
                      const _ZK_VEC3D_F32& P2) {
    const T det = FaceDeterminant<T>(M, P0, P1, P2);
    if (det != T(0)) {
        hx3d::HX3DMatrix4x4Inverse_ByInvDet(inv, M, T(1) / det);
        return true;
    }
    hx3d::HX3DMatrix4x4Identity(inv);
    return false;
}

// The ray against the triangle (P0, P1, P2): its face matrix inverted with the
// general 4×4 inverse, then the shared test.
template <typename T>
inline int32_t RayTriangleByVertices(T* outDepth, V3<T>* outPos, const Ray3<T>& ray,
                                     const _ZK_VEC3D_F32& P0, const _ZK_VEC3D_F32& P1,
                                     const _ZK_VEC3D_F32& P2) {
    M4<T> M, inv;
    FaceMatrix<T>(&M, P0, P1, P2);
    hx3d::HX3DMatrix4x4Inverse(&inv, nullptr, &M);
    FlatFace<T> rec;
    GatherInverse<T>(&rec, inv);
    const T o[3] = {ray.Pos.x, ray.Pos.y, ray.Pos.z};
    const T d[3] = {ray.Dir.x, ray.Dir.y, ray.Dir.z};
    T u, v, dist, p[3];
    if (!RayFaceCoords<T>(o, d, rec, PointDivisor<T>(o, inv), &u, &v)) return 0;
    FacePoint<T>(M, u, v, o, &dist, p);
    if (outPos != nullptr) {
        outPos->x = p[0];
        outPos->y = p[1];
        outPos->z = p[2];
    }
    if (outDepth != nullptr) *outDepth = dist;
    return 1;
}

template <typename T>
inline int32_t FindOffsetScale(V3<T>* outOffset, V3<T>* outScale, const Entry<T>* entries,
                               uint32_t count, T bias) {
    using V3 = V3<T>;
    if (outOffset == nullptr || outScale == nullptr || (entries == nullptr && count > 0))
        return ZK_CSPACE_E_ARG;
    bool any = false;
    V3 lo{0, 0, 0}, hi{0, 0, 0};
    for (uint32_t m = 0; m < count; ++m) {
        const _ZK_VEC3D_F32* pos = entries[m].Positions;
        if (pos == nullptr) continue;
        for (uint32_t i = 0; i < entries[m].NumVerts; ++i) {
            const V3 p = Widen<T>(pos[i]);
            if (!any) {
                lo = hi = p;
                any = true;
                continue;
            }
            lo.x = p.x < lo.x ? p.x : lo.x;
            lo.y = p.y < lo.y ? p.y : lo.y;
            lo.z = p.z < lo.z ? p.z : lo.z;
            hi.x = p.x > hi.x ? p.x : hi.x;
            hi.y = p.y > hi.y ? p.y : hi.y;
            hi.z = p.z > hi.z ? p.z : hi.z;
        }
    }
    T s = hi.x - lo.x;
    if (hi.y - lo.y > s) s = hi.y - lo.y;
    if (hi.z - lo.z > s) s = hi.z - lo.z;
    const T margin = bias * s;
    *outOffset = V3{lo.x - margin, lo.y - margin, lo.z - margin};
    const T scale = s + T(2) * bias * s;
    *outScale = V3{scale, scale, scale};
    return ZK_CSPACE_OK;
}

// Child i receives, in the parent's order, every face whose flag has bit i.
template <typename T>
inline int32_t Distribute8(Pixel<T>* const children[8], const uint8_t* flags,
                           const _ZK_FACE_INDEX* parentList, uint32_t count) {
    if (children == nullptr || (count > 0 && (flags == nullptr || parentList == nullptr)))
        return ZK_CSPACE_E_ARG;
    for (int i = 0; i < 8; ++i)
        if (children[i] == nullptr) return ZK_CSPACE_E_ARG;
    uint32_t n[8] = {};
    for (uint32_t f = 0; f < count; ++f)
        for (int i = 0; i < 8; ++i) n[i] += (flags[f] >> i) & 1u;
    for (int i = 0; i < 8; ++i) {
        if (ZK_CSpace__FaceIndices_Create(&children[i]->FaceList, &children[i]->FaceCount, n[i]) !=
            ZK_CSPACE_OK) {
            for (int j = 0; j < 8; ++j) {
                ZK_CSpace__FaceIndices_Release(&children[j]->FaceList);
                children[j]->FaceCount = 0;
            }
            return ZK_CSPACE_E_ALLOC;
        }
    }
    // From the last face to the first, each child filled from its end.
    for (uint32_t f = count; f-- > 0;)
        for (int i = 0; i < 8; ++i)
            if ((flags[f] >> i) & 1u) children[i]->FaceList[--n[i]] = parentList[f];
    for (int i = 0; i < 8; ++i) {
        TORVANE_DCHECK(n[i] == 0); // every list filled to its start
        for (uint32_t k = 1; k < children[i]->FaceCount; ++k)
            TORVANE_DCHECK(children[i]->FaceList[k - 1] != children[i]->FaceList[k]);
    }
    return ZK_CSPACE_OK;
}

} // namespace torvane::render

#endif

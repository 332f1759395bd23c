/*
 * Turns per-corner mesh data into what shading needs at a point of a face. FaceCorners does the
 * reading for both the normals and the texture frame, each from its own sub-mesh.
 * PointOnFace_Get_Normal_And_UVW_f64 joins the two: it converts the world point to face
 * coordinates once, then uses them for the normal blend and the texture coordinates. Reflection
 * and the counter step stand alone.
 */
#include "render/shading_helpers.h"

#include "foundation/hx3d_inline.hpp"
#include "foundation/zk_irand.h"

namespace {

// The three corners of a face in one sub-mesh, widened. Corners that cannot
// be read stay (0, 0, 0).
int32_t FaceCorners(HZK_MESH_VF subMesh, uint32_t face, _ZK_VEC3D_F64* c0, _ZK_VEC3D_F64* c1,
                    _ZK_VEC3D_F64* c2) {
    _ZK_LFACE f = {0, 0, 0};
    // The indices come from this sub-mesh's own face list, so a corner's normal index need not
    // equal its position index.
    int32_t status = ZK_Mesh_VF_GetFaces(subMesh, &f, face, 1);
    const int32_t index[3] = {f.i0, f.i1, f.i2};
    _ZK_VEC3D_F64* out[3] = {c0, c1, c2};
    for (int k = 0; k < 3; ++k) {
        _ZK_VEC3D_F32 v = {0.0f, 0.0f, 0.0f};
        // A failed face read leaves the corners at 0 rather than reading
        // vertex 0 for a face that does not exist.
        if (status >= 0) {
            const int32_t s = ZK_Mesh_VF_GetVerts(subMesh, &v, static_cast<uint32_t>(index[k]), 1);
            if (s < 0) v = {0.0f, 0.0f, 0.0f};
            // A negative status keeps its sign bit through the OR, so after one failed corner the
            // later reads are skipped and those corners are zero too.
            status |= s;
        }
        out[k]->x = v.x;
        out[k]->y = v.y;
        out[k]->z = v.z;
    }
    return status;
}

} // namespace

extern "C" {

int32_t Mesh_Get_Face_Normals_f64(HZK_MESH__* mesh, _ZK_VEC3D_F64* na, _ZK_VEC3D_F64* nb,
                                  _ZK_VEC3D_F64* nc, uint32_t face) {
    return FaceCorners(ZK_Mesh_GetSubMeshNormZ(mesh), face, na, nb, nc);
}

int32_t Mesh_Get_Face_UVW_Matrix_f64(HZK_MESH__* mesh, _ZK_MAT4X4_F64* out, uint32_t face,
                                     uint32_t map) {
    _ZK_VEC3D_F64 t0, t1, t2;
    const int32_t status = FaceCorners(ZK_Mesh_GetSubMeshMap(mesh, map), face, &t0, &t1, &t2);
    _ZK_VEC3D_F64 e1, e2, n;
    hx3d::HX3DVec3Subtract_f64(&e1, &t1, &t0);
    hx3d::HX3DVec3Subtract_f64(&e2, &t2, &t0);
    hx3d::HX3DVec3Cross_f64(&n, &e1, &e2);
    hx3d::HX3DVec3Normalize_f64(&n, &n);
    const _ZK_VEC3D_F64* rows[4] = {&e1, &e2, &n, &t0};
    for (int r = 0; r < 4; ++r) {
        out->m[r][0] = rows[r]->x;
        out->m[r][1] = rows[r]->y;
        out->m[r][2] = rows[r]->z;
        out->m[r][3] = r == 3 ? 1.0 : 0.0;
    }
    return status;
}

_ZK_VEC3D_F64* PointOnFace_Get_Normal_And_UVW_f64(_ZK_VEC3D_F64* normal, _ZK_VEC3D_F64* uvw,
                                                  HZK_MESH__* mesh, uint32_t face,
                                                  const _ZK_VEC3D_F64* point,
                                                  const _ZK_MAT4X4_F64* faceFrameInv) {
    _ZK_VEC3D_F64 na, nb, nc;
    Mesh_Get_Face_Normals_f64(mesh, &na, &nb, &nc, face);

    _ZK_VEC3D_F64 abc;
    hx3d::HX3DVec3TransformCoord4x4_f64(&abc, point, faceFrameInv);
    // With a = 0.25 and b = 0.5, u = 0.25 / 0.5 = 0.5: halfway along edge 0-1, then half of the
    // way to corner 2. At b = 1 only nc counts, so u = 0 just avoids dividing by zero.
    const double u = abc.y != 1.0 ? abc.x / (1.0 - abc.y) : 0.0;

    _ZK_VEC3D_F64 edge;
    hx3d::HX3DVec3Lerp_f64(&edge, &na, &nb, u);
    // Because the edge normal is brought to unit length before the second blend, the result can
    // differ from a plain weighted sum of the three normals.
    hx3d::HX3DVec3Normalize_f64(&edge, &edge);
    hx3d::HX3DVec3Lerp_f64(normal, &edge, &nc, abc.y);
    hx3d::HX3DVec3Normalize_f64(normal, normal);

    _ZK_MAT4X4_F64 uvwFrame;
    Mesh_Get_Face_UVW_Matrix_f64(mesh, &uvwFrame, face, 0);
    hx3d::HX3DVec3TransformCoord4x4_f64(uvw, &abc, &uvwFrame);
    return normal;
}

_ZK_VEC3D_F64* __hx3d_Vec3Reflect_f64(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* d,
                                      const _ZK_VEC3D_F64* n) {
    const double k = 2.0 * hx3d::HX3DVec3Dot_f64(d, n);
    // Copied because out may be n, and writing out->x would change the normal used for y and z. d
    // needs no copy: k is ready and each component is read before it is overwritten.
    const _ZK_VEC3D_F64 nn = *n;
    out->x = d->x - k * nn.x;
    out->y = d->y - k * nn.y;
    out->z = d->z - k * nn.z;
    return out;
}

uint32_t ____ZK_UpdateRandCounter(uint32_t* counter, uint32_t n) {
    *counter = ZK_iRand16_1i_u16(static_cast<uint16_t>(*counter));
    // The counter has already advanced, even for n = 0, and keeps the whole hash; only the
    // returned value is reduced.
    return n != 0 ? *counter % n : 0;
}

} // extern "C"

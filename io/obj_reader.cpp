// The OBJ reader's build stage: parsed elements to a render mesh.
#include "io/obj_reader.h"

#include <cstring>

#include "foundation/zk_core.h"

namespace {

// The arrays one build fills before they are copied into the mesh.
struct BuildArrays {
    _ZK_VEC3D_F32* pos = nullptr;
    _ZK_VEC3D_F32* tex = nullptr;
    _ZK_VEC3D_F32* nrm = nullptr;
    _ZK_LFACE* facePos = nullptr;
    _ZK_LFACE* faceTex = nullptr;
    _ZK_LFACE* faceNrm = nullptr;
    ~BuildArrays() {
        ZK_MFree(pos);
        ZK_MFree(tex);
        ZK_MFree(nrm);
        ZK_MFree(facePos);
        ZK_MFree(faceTex);
        ZK_MFree(faceNrm);
    }
};

// The polygon's vertex count, read through memcpy (records are packed).
int32_t PolygonCount(const _OBJ3D_ELEMENT* e) {
    int32_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(e) + offsetof(_OBJ3D_ELEMENT_POLYGON, Count),
                sizeof(n));
    return n;
}

_ZK_VEC3D_F32 Payload3(const _OBJ3D_ELEMENT* e) {
    _ZK_VEC3D_F32 v;
    std::memcpy(&v, reinterpret_cast<const char*>(e) + sizeof(_OBJ3D_ELEMENT), sizeof(v));
    return v;
}

bool Inside(const _ZK_LFACE& f, int32_t n) {
    return f.i0 >= 0 && f.i0 < n && f.i1 >= 0 && f.i1 < n && f.i2 >= 0 && f.i2 < n;
}

// Fills the mesh from the arrays; releases it and returns -1 on any failure.
int32_t MakeMesh(const BuildArrays& a, uint32_t faces, uint32_t numPos, uint32_t numTex,
                 uint32_t numNrm, HZK_MESH__** out) {
    HZK_MESH__* mesh = nullptr;
    if (ZK_Mesh_Create(&mesh, faces, numPos, 1, 1, numNrm) != 0) return -1;
    HZK_MESH_VF pos = ZK_Mesh_GetSubMeshPos(mesh);
    HZK_MESH_VF map = ZK_Mesh_GetSubMeshMap(mesh, 0);
    HZK_MESH_VF nrm = ZK_Mesh_GetSubMeshNormZ(mesh);
    if (ZK_Mesh_SetMapEnable(mesh, 0, numTex) != 0 || ZK_Mesh_VF_SetVerts(pos, a.pos, 0, 0) != 0 ||
        ZK_Mesh_VF_SetVerts(map, a.tex, 0, 0) != 0 || ZK_Mesh_VF_SetVerts(nrm, a.nrm, 0, 0) != 0 ||
        ZK_Mesh_VF_SetFaces(pos, a.facePos, 0, 0) != 0 ||
        ZK_Mesh_VF_SetFaces(map, a.faceTex, 0, 0) != 0 ||
        ZK_Mesh_VF_SetFaces(nrm, a.faceNrm, 0, 0) != 0) {
        ZK_Mesh_Release(mesh);
        return -1;
    }
    *out = mesh;
    return 0;
}

} // namespace

extern "C" {

int32_t Get_ReleativeIndex(int32_t index, int32_t count) {
    if (index < 0) return count + index;
    if (index == 0) return 0;
    return index - 1;
}

int32_t Get_TriFace(const _OBJ3D_ELEMENT_POLYGON* polygon, int32_t k, int32_t nV, int32_t nVT,
                    int32_t nVN, _ZK_LFACE* facePos, _ZK_LFACE* faceUV, _ZK_LFACE* faceNorm) {
    if (polygon == nullptr) return -1;
    const int32_t n = PolygonCount(&polygon->Head);
    if (k < 0 || n < 3 || k > n - 3) return -1;
    _OBJ3D_FACE_VERTEX c[3];
    const char* verts = reinterpret_cast<const char*>(polygon) + sizeof(_OBJ3D_ELEMENT_POLYGON);
    std::memcpy(&c[0], verts, sizeof(c[0]));
    std::memcpy(&c[1], verts + sizeof(c[0]) * (size_t(k) + 1), sizeof(c[0]) * 2);
    if (facePos)
        ZK_LFace_Set(facePos, Get_ReleativeIndex(c[0].v, nV), Get_ReleativeIndex(c[1].v, nV),
                     Get_ReleativeIndex(c[2].v, nV));
    if (faceUV)
        ZK_LFace_Set(faceUV, Get_ReleativeIndex(c[0].vt, nVT), Get_ReleativeIndex(c[1].vt, nVT),
                     Get_ReleativeIndex(c[2].vt, nVT));
    if (faceNorm)
        ZK_LFace_Set(faceNorm, Get_ReleativeIndex(c[0].vn, nVN), Get_ReleativeIndex(c[1].vn, nVN),
                     Get_ReleativeIndex(c[2].vn, nVN));
    return 0;
}

int32_t Create_ZKMesh_From_BinOBJ3D(const _OBJ3D_BFIM_FILE* file, HZK_MESH__** out) {
    if (file == nullptr || out == nullptr || file->NumElements < 0) return -1;
    // 1. Counts. Element counts fit in 32 bits; the triangle count may not.
    int64_t numPos = 0, numTex = 0, numNrm = 0, numTris = 0;
    for (int32_t i = 0; i < file->NumElements; ++i) {
        const _OBJ3D_ELEMENT* e = file->Elements[i];
        if (e == nullptr) continue;
        switch (e->Type) {
        case OBJ3D_TYPE_V: ++numPos; break;
        case OBJ3D_TYPE_VT: ++numTex; break;
        case OBJ3D_TYPE_VN: ++numNrm; break;
        case OBJ3D_TYPE_F: {
            const int32_t n = PolygonCount(e);
            if (n >= 3) numTris += n - 2;
            break;
        }
        default: break;
        }
    }
    // Face numbers must also fit the 32-bit face half of a face index.
    if (numPos == 0 || numTris == 0 || numTris > INT32_MAX) return -1;
    if (numTex < 1) numTex = 1;
    if (numNrm < 1) numNrm = 1;

    // 2. Zero-filled arrays; the first normal is (0, 0, 1) for files without any.
    BuildArrays a;
    a.pos = static_cast<_ZK_VEC3D_F32*>(ZK_CAlloc(size_t(numPos), sizeof(_ZK_VEC3D_F32)));
    a.tex = static_cast<_ZK_VEC3D_F32*>(ZK_CAlloc(size_t(numTex), sizeof(_ZK_VEC3D_F32)));
    a.nrm = static_cast<_ZK_VEC3D_F32*>(ZK_CAlloc(size_t(numNrm), sizeof(_ZK_VEC3D_F32)));
    a.facePos = static_cast<_ZK_LFACE*>(ZK_CAlloc(size_t(numTris), sizeof(_ZK_LFACE)));
    a.faceTex = static_cast<_ZK_LFACE*>(ZK_CAlloc(size_t(numTris), sizeof(_ZK_LFACE)));
    a.faceNrm = static_cast<_ZK_LFACE*>(ZK_CAlloc(size_t(numTris), sizeof(_ZK_LFACE)));
    if (!a.pos || !a.tex || !a.nrm || !a.facePos || !a.faceTex || !a.faceNrm) return -1;
    a.nrm[0] = {0, 0, 1};

    // 3. Elements in file order; relative indices count back from what was read so far.
    const int32_t limPos = int32_t(numPos), limTex = int32_t(numTex), limNrm = int32_t(numNrm);
    int32_t m = 0, t = 0, l = 0;
    uint32_t faces = 0;
    for (int32_t i = 0; i < file->NumElements; ++i) {
        const _OBJ3D_ELEMENT* e = file->Elements[i];
        if (e == nullptr) continue;
        switch (e->Type) {
        case OBJ3D_TYPE_V: a.pos[m++] = Payload3(e); break; // w is dropped
        case OBJ3D_TYPE_VT: {
            const _ZK_VEC3D_F32 uvw = Payload3(e);
            a.tex[t++] = {uvw.x, 1.0f - uvw.y, uvw.z};
            break;
        }
        case OBJ3D_TYPE_VN: a.nrm[l++] = Payload3(e); break;
        case OBJ3D_TYPE_F: {
            const auto* polygon = reinterpret_cast<const _OBJ3D_ELEMENT_POLYGON*>(e);
            const int32_t n = PolygonCount(e);
            for (int32_t k = 0; k + 2 < n; ++k) {
                _ZK_LFACE fp, ft, fn;
                Get_TriFace(polygon, k, m, t, l, &fp, &ft, &fn);
                // A triangle that names a missing vertex, texture coordinate or
                // normal is left out rather than pointing outside the arrays.
                if (!Inside(fp, limPos) || !Inside(ft, limTex) || !Inside(fn, limNrm)) continue;
                a.facePos[faces] = fp;
                a.faceTex[faces] = ft;
                a.faceNrm[faces] = fn;
                ++faces;
            }
            break;
        }
        default: break; // g and s do not shape the mesh
        }
    }
    if (faces == 0) return -1;

    // 4. The mesh: F faces, V positions, max(T, 1) texture coordinates, max(N, 1) normals.
    return MakeMesh(a, faces, uint32_t(numPos), uint32_t(numTex), uint32_t(numNrm), out);
}

int32_t Create_ZKMesh_From_OBJ3D_A(const char* text, HZK_MESH__** out) {
    if (text == nullptr || out == nullptr) return -1;
    _OBJ3D_BFIM_FILE* file = OBJ3D_BFIM_CreateFileFromStrA(text, 0, nullptr);
    if (file == nullptr) return -1;
    const int32_t rc = Create_ZKMesh_From_BinOBJ3D(file, out);
    OBJ3D_BFIM_ReleaseFile(file);
    return rc;
}

int32_t Create_ZKMesh_From_OBJ3D_W(const char16_t* text, HZK_MESH__** out) {
    if (text == nullptr || out == nullptr) return -1;
    _OBJ3D_BFIM_FILE* file = OBJ3D_BFIM_CreateFileFromStrW(text, 0, nullptr);
    if (file == nullptr) return -1;
    const int32_t rc = Create_ZKMesh_From_BinOBJ3D(file, out);
    OBJ3D_BFIM_ReleaseFile(file);
    return rc;
}

} // extern "C"

// The OBJ reader's build stage: parsed elements to a render mesh.
#include "io/obj_reader.h"

#include <cstring>

#include "foundation/zk_core.h"

namespace {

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

// Fan triangle k of a polygon (vertex 0, vertex k + 1, vertex k + 2) with
// its indices resolved against the counts read so far; k is in range.
inline void ResolveTriangle(const _OBJ3D_ELEMENT_POLYGON* polygon, int32_t k, int32_t nV,
                            int32_t nVT, int32_t nVN, _ZK_LFACE& fp, _ZK_LFACE& ft, _ZK_LFACE& fn) {
    _OBJ3D_FACE_VERTEX c[3];
    const char* verts = reinterpret_cast<const char*>(polygon) + sizeof(_OBJ3D_ELEMENT_POLYGON);
    std::memcpy(&c[0], verts, sizeof(c[0]));
    std::memcpy(&c[1], verts + sizeof(c[0]) * (size_t(k) + 1), sizeof(c[0]) * 2);
    fp = {Get_ReleativeIndex(c[0].v, nV), Get_ReleativeIndex(c[1].v, nV),
          Get_ReleativeIndex(c[2].v, nV)};
    ft = {Get_ReleativeIndex(c[0].vt, nVT), Get_ReleativeIndex(c[1].vt, nVT),
          Get_ReleativeIndex(c[2].vt, nVT)};
    fn = {Get_ReleativeIndex(c[0].vn, nVN), Get_ReleativeIndex(c[1].vn, nVN),
          Get_ReleativeIndex(c[2].vn, nVN)};
}

bool Inside(const _ZK_LFACE& f, int64_t n) {
    return f.i0 >= 0 && f.i0 < n && f.i1 >= 0 && f.i1 < n && f.i2 >= 0 && f.i2 < n;
}

// The list lengths a triangle is checked against.
struct Lists {
    int64_t pos = 0, tex = 0, nrm = 0;
    // Texture coordinate 0 and normal 0 always exist: the lists have at least
    // one entry each.
    bool Holds(const _ZK_LFACE& fp, const _ZK_LFACE& ft, const _ZK_LFACE& fn) const {
        return Inside(fp, pos) && Inside(ft, tex > 1 ? tex : 1) && Inside(fn, nrm > 1 ? nrm : 1);
    }
};

// Walks the elements in file order: v, vt and vn elements go to onList(e),
// every fan triangle, resolved against the lists read so far, to
// onTriangle(fp, ft, fn, sofar). Stops when a callback returns false. The
// list lengths at the end go to *lengths when it is not null.
template <class OnList, class OnTriangle>
bool Walk(const _OBJ3D_BFIM_FILE* file, OnList onList, OnTriangle onTriangle,
          Lists* lengths = nullptr) {
    Lists sofar;
    for (int32_t i = 0; i < file->NumElements; ++i) {
        const _OBJ3D_ELEMENT* e = file->Elements[i];
        if (e == nullptr) continue;
        switch (e->Type) {
        case OBJ3D_TYPE_V: ++sofar.pos; break;
        case OBJ3D_TYPE_VT: ++sofar.tex; break;
        case OBJ3D_TYPE_VN: ++sofar.nrm; break;
        case OBJ3D_TYPE_F: {
            const auto* polygon = reinterpret_cast<const _OBJ3D_ELEMENT_POLYGON*>(e);
            const int32_t n = PolygonCount(e);
            for (int32_t k = 0; k + 2 < n; ++k) {
                _ZK_LFACE fp, ft, fn;
                ResolveTriangle(polygon, k, int32_t(sofar.pos), int32_t(sofar.tex),
                                int32_t(sofar.nrm), fp, ft, fn);
                if (!onTriangle(fp, ft, fn, sofar)) return false;
            }
            continue;
        }
        default: continue; // g and s do not shape the mesh
        }
        if (!onList(e)) return false;
    }
    if (lengths != nullptr) *lengths = sofar;
    return true;
}

// The list lengths and the number of triangles whose indices all lie inside
// the lists; a triangle that names a missing vertex, texture coordinate or
// normal is left out of the mesh.
struct Census {
    Lists lists;
    int64_t triangles = 0;
};

Census Count(const _OBJ3D_BFIM_FILE* file) {
    // One walk checks each triangle against the lists read so far. Only a
    // triangle that fails there can still pass against the whole lists (a
    // positive index may name a later vertex); a second walk settles those.
    Census c;
    int64_t doubtful = 0;
    Walk(
        file, [](const _OBJ3D_ELEMENT*) { return true; },
        [&](const _ZK_LFACE& fp, const _ZK_LFACE& ft, const _ZK_LFACE& fn, const Lists& sofar) {
            if (sofar.Holds(fp, ft, fn))
                ++c.triangles;
            else
                ++doubtful;
            return true;
        },
        &c.lists);
    if (doubtful > 0) {
        c.triangles = 0;
        Walk(
            file, [](const _OBJ3D_ELEMENT*) { return true; },
            [&](const _ZK_LFACE& fp, const _ZK_LFACE& ft, const _ZK_LFACE& fn, const Lists&) {
                if (c.lists.Holds(fp, ft, fn)) ++c.triangles;
                return true;
            });
    }
    return c;
}

// Vertices and faces go into the mesh through small buffers, a chunk at a
// time, so the build needs no file-sized temporary arrays.
constexpr uint32_t kChunk = 4096;

struct Scratch {
    _ZK_VEC3D_F32 verts[3][kChunk];
    _ZK_LFACE faces[3][kChunk];
};

// Appends vertices to one sub-mesh in chunks.
struct VertexWriter {
    HZK_MESH_VF sub;
    _ZK_VEC3D_F32* buf;
    uint32_t next = 0, used = 0;
    bool Flush() {
        if (used == 0) return true;
        const bool ok = ZK_Mesh_VF_SetVerts(sub, buf, next, used) == 0;
        next += used;
        used = 0;
        return ok;
    }
    bool Add(const _ZK_VEC3D_F32& v) {
        buf[used++] = v;
        return used < kChunk || Flush();
    }
};

// Appends triangles to the position, map-0 and normal sub-meshes in chunks.
struct FaceWriter {
    HZK_MESH_VF subs[3];
    _ZK_LFACE (*buf)[kChunk];
    uint32_t next = 0, used = 0;
    bool Flush() {
        if (used == 0) return true;
        for (int k = 0; k < 3; ++k)
            if (ZK_Mesh_VF_SetFaces(subs[k], buf[k], next, used) != 0) return false;
        next += used;
        used = 0;
        return true;
    }
    bool Add(const _ZK_LFACE& fp, const _ZK_LFACE& ft, const _ZK_LFACE& fn) {
        buf[0][used] = fp;
        buf[1][used] = ft;
        buf[2][used] = fn;
        return ++used < kChunk || Flush();
    }
};

// Copies the lists and the triangles that pass the census into the mesh:
// positions (w dropped), texture coordinates (u, 1 - v, w) and normals.
bool Fill(HZK_MESH__* mesh, const _OBJ3D_BFIM_FILE* file, const Lists& lists, Scratch& s) {
    VertexWriter pos{ZK_Mesh_GetSubMeshPos(mesh), s.verts[0]};
    VertexWriter tex{ZK_Mesh_GetSubMeshMap(mesh, 0), s.verts[1]};
    VertexWriter nrm{ZK_Mesh_GetSubMeshNormZ(mesh), s.verts[2]};
    FaceWriter faces{{pos.sub, tex.sub, nrm.sub}, s.faces};
    // A file without normals uses (0, 0, 1); one without texture coordinates (0, 0, 0).
    const _ZK_VEC3D_F32 up = {0, 0, 1};
    if (ZK_Mesh_VF_SetVerts(nrm.sub, &up, 0, 1) != 0) return false;
    const bool ok = Walk(
        file,
        [&](const _OBJ3D_ELEMENT* e) {
            const _ZK_VEC3D_F32 v = Payload3(e);
            if (e->Type == OBJ3D_TYPE_V) return pos.Add(v);
            if (e->Type == OBJ3D_TYPE_VT) return tex.Add({v.x, 1.0f - v.y, v.z});
            return nrm.Add(v);
        },
        [&](const _ZK_LFACE& fp, const _ZK_LFACE& ft, const _ZK_LFACE& fn, const Lists&) {
            return !lists.Holds(fp, ft, fn) || faces.Add(fp, ft, fn);
        });
    return ok && pos.Flush() && tex.Flush() && nrm.Flush() && faces.Flush();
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
    _ZK_LFACE fp, ft, fn;
    ResolveTriangle(polygon, k, nV, nVT, nVN, fp, ft, fn);
    if (facePos) *facePos = fp;
    if (faceUV) *faceUV = ft;
    if (faceNorm) *faceNorm = fn;
    return 0;
}

int32_t Create_ZKMesh_From_BinOBJ3D(const _OBJ3D_BFIM_FILE* file, HZK_MESH__** out) {
    if (file == nullptr || out == nullptr || file->NumElements < 0) return -1;
    const Census c = Count(file);
    // Face numbers must also fit the 32-bit face half of a face index.
    if (c.lists.pos == 0 || c.triangles == 0 || c.triangles > INT32_MAX) return -1;
    const uint32_t numTex = uint32_t(c.lists.tex > 1 ? c.lists.tex : 1);
    const uint32_t numNrm = uint32_t(c.lists.nrm > 1 ? c.lists.nrm : 1);

    auto* scratch = static_cast<Scratch*>(ZK_MAlloc(sizeof(Scratch)));
    if (scratch == nullptr) return -1;
    HZK_MESH__* mesh = nullptr;
    const bool ok =
        ZK_Mesh_Create(&mesh, uint32_t(c.triangles), uint32_t(c.lists.pos), 1, 1, numNrm) == 0 &&
        ZK_Mesh_SetMapEnable(mesh, 0, numTex) == 0 && Fill(mesh, file, c.lists, *scratch);
    ZK_MFree(scratch);
    if (!ok) {
        if (mesh != nullptr) ZK_Mesh_Release(mesh);
        return -1;
    }
    *out = mesh;
    return 0;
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

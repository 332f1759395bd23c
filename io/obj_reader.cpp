// The OBJ reader's build stage: parsed elements to a render mesh, and the
// mesh pieces both reading paths share (creation, flat normals).
#include "io/obj_reader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "foundation/zk_core.h"
#include "io/obj_build_internal.h"
#include "platform/parallel_for.h"

namespace torvane::io {

// Builds the mesh in two passes over the parsed elements, both through the same walk: the first
// counts lists, kept triangles and flat normals, the second writes them into a mesh created with
// exactly those sizes. Both passes must apply the same triangle test, or the faces written would
// not match the count. Flat normals get their indices in the second pass but their values only
// afterwards, once positions and faces can be read back. The text entry points at the end skip the
// element records and hand over to the direct read, which shares the mesh creation and the flat
// normals.
_ZK_VEC3D_F32 FlatNormal(const _ZK_VEC3D_F32& p0, const _ZK_VEC3D_F32& p1,
                         const _ZK_VEC3D_F32& p2) {
    // Double precision keeps the products and squares below within range: float differences near
    // 1e38 reach about 1e154 when squared twice, and tiny ones near 1e-45 still give about 1e-180
    // rather than zero.
    const double ax = double(p1.x) - p0.x, ay = double(p1.y) - p0.y, az = double(p1.z) - p0.z;
    const double bx = double(p2.x) - p0.x, by = double(p2.y) - p0.y, bz = double(p2.z) - p0.z;
    // Cross product of the two edges. For (0,0,0), (1,0,0), (0,1,0) it gives (0,0,1); swapping the
    // last two points turns it to (0,0,-1).
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Written as a negation so that a NaN length also takes the fallback; length <= 0 would let it
    // through.
    if (!(length > 0)) return {0, 0, 1};
    return {float(nx / length), float(ny / length), float(nz / length)};
}

// Faces and positions must already be written and flushed. firstFlat is the number of normals from
// the file, so every normal index from there on is a flat one.
bool FillFlatNormals(HZK_MESH__* mesh, uint32_t firstFlat, uint32_t threads) {
    const uint32_t numFaces = ZK_Mesh_GetNumFaces(mesh);
    _ZK_MESH_RAW_F32 raw;
    if (numFaces == ZK_MESH_INVALID_COUNT || Get_PosMeshRaw_From_ZKMesh(&raw, mesh) == nullptr)
        return false;
    HZK_MESH_VF normals = ZK_Mesh_GetSubMeshNormZ(mesh);
    if (ZK_Mesh_VF_GetNumVerts(normals) <= firstFlat) return true; // no flat normal
    // A triangle's flat normal index is the next one after the previous flat
    // triangle's, so the normals of a run of faces form one run of vertices.
    constexpr uint32_t kRun = 512;
    // Shared by all workers, which may report a failure at the same time.
    std::atomic<bool> ok{true};
    // Ranges can run in parallel because each flat normal belongs to one triangle, so no two
    // ranges write the same vertex.
    ParallelFor(numFaces, 16 * kRun, threads, [&](size_t begin, size_t end) {
        _ZK_LFACE faces[kRun];
        _ZK_VEC3D_F32 flat[kRun];
        for (size_t b = begin; b < end; b += kRun) {
            // The last run of a range may be short: 1000 faces are handled as 512 and 488.
            const uint32_t n = uint32_t(end - b < kRun ? end - b : kRun);
            if (ZK_Mesh_VF_GetFaces(normals, faces, uint32_t(b), n) != 0) {
                ok = false;
                return;
            }
            int64_t first = -1;
            uint32_t used = 0;
            for (uint32_t i = 0; i < n; ++i) {
                const _ZK_LFACE& f = faces[i];
                // A triangle can mix file normals and its flat normal. With firstFlat 10, corners
                // (3, 12, 5) give 12, while a triangle with only file normals stays below 10 and
                // is skipped.
                const int32_t index = std::max(f.i0, std::max(f.i1, f.i2));
                // The sign is tested first, since a negative index cast to unsigned would look
                // like a large flat one.
                if (index < 0 || uint32_t(index) < firstFlat) continue;
                if (first < 0) first = index;
                const _ZK_LFACE& p = raw.Faces[b + i];
                flat[used++] =
                    FlatNormal(raw.Positions[p.i0], raw.Positions[p.i1], raw.Positions[p.i2]);
            }
            // One write covers the whole run: first 12 and used 3 set normals 12 to 14. This holds
            // only while flat indices rise by one in face order.
            if (used > 0 && ZK_Mesh_VF_SetVerts(normals, flat, uint32_t(first), used) != 0) {
                ok = false;
                return;
            }
        }
    });
    return ok;
}

HZK_MESH__* CreateObjMesh(int64_t triangles, const TListCounts& whole, int64_t flat) {
    // At least one entry, so that index 0 is valid when the file has no texture coordinates.
    const int64_t numTex = whole.Tex > 1 ? whole.Tex : 1;
    // File normals and flat normals share one list, so their sum is what must fit.
    const int64_t numNrm = whole.Nrm + flat > 1 ? whole.Nrm + flat : 1;
    // Every index, the flat normals' included, must fit a signed 32-bit face
    // index.
    if (triangles <= 0 || triangles > INT32_MAX || whole.Pos <= 0 || whole.Pos > INT32_MAX ||
        numTex > INT32_MAX || numNrm > INT32_MAX)
        return nullptr;
    HZK_MESH__* mesh = nullptr;
    if (ZK_Mesh_Create(&mesh, uint32_t(triangles), uint32_t(whole.Pos), 1, 1, uint32_t(numNrm)) !=
        0)
        return nullptr;
    // The caller only sees null on failure, so the half-made mesh has to be released here.
    if (ZK_Mesh_SetMapEnable(mesh, 0, uint32_t(numTex)) != 0) {
        ZK_Mesh_Release(mesh);
        return nullptr;
    }
    return mesh;
}

} // namespace torvane::io

namespace {

using namespace torvane::io;

// The polygon's vertex count, read through memcpy (records are packed).
int32_t PolygonCount(const _OBJ3D_ELEMENT* e) {
    int32_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(e) + offsetof(_OBJ3D_ELEMENT_POLYGON, Count),
                sizeof(n));
    return n;
}

_OBJ3D_FACE_VERTEX PolygonVertex(const _OBJ3D_ELEMENT* e, int32_t k) {
    // k is not checked; callers keep it within 0 to Count - 1.
    _OBJ3D_FACE_VERTEX v;
    std::memcpy(&v,
                reinterpret_cast<const char*>(e) + sizeof(_OBJ3D_ELEMENT_POLYGON) +
                    sizeof(v) * size_t(k),
                sizeof(v));
    return v;
}

_ZK_VEC3D_F32 Payload3(const _OBJ3D_ELEMENT* e) {
    _ZK_VEC3D_F32 v;
    std::memcpy(&v, reinterpret_cast<const char*>(e) + sizeof(_OBJ3D_ELEMENT), sizeof(v));
    return v;
}

// Walks the elements in file order: v, vt and vn elements go to onList(e),
// every fan triangle (corners as written) with the list lengths read so far
// to onTriangle(a, b, c, sofar). Stops when a callback returns false.
template <class OnList, class OnTriangle>
bool Walk(const _OBJ3D_BFIM_FILE* file, OnList onList, OnTriangle onTriangle) {
    TListCounts sofar;
    for (int32_t i = 0; i < file->NumElements; ++i) {
        const _OBJ3D_ELEMENT* e = file->Elements[i];
        if (e == nullptr) continue;
        switch (e->Type) {
        case OBJ3D_TYPE_V:
        case OBJ3D_TYPE_VT:
        case OBJ3D_TYPE_VN:
            if (!onList(e)) return false;
            // Counted after the callback and before any later face, so -1 in a face after three v
            // elements means the third one.
            ++(e->Type == OBJ3D_TYPE_V    ? sofar.Pos
               : e->Type == OBJ3D_TYPE_VT ? sofar.Tex
                                          : sofar.Nrm);
            break;
        case OBJ3D_TYPE_F: {
            const int32_t n = PolygonCount(e);
            // Also guards the reads of corners 0 and 1 just below.
            if (n < 3) break;
            const _OBJ3D_FACE_VERTEX first = PolygonVertex(e, 0);
            _OBJ3D_FACE_VERTEX prev = PolygonVertex(e, 1);
            // Five corners give (0,1,2), (0,2,3) and (0,3,4).
            for (int32_t k = 2; k < n; ++k) {
                const _OBJ3D_FACE_VERTEX cur = PolygonVertex(e, k);
                if (!onTriangle(first, prev, cur, sofar)) return false;
                prev = cur;
            }
            break;
        }
        default: break; // g and s do not shape the mesh
        }
    }
    return true;
}

// What the mesh will hold: the whole lists, the triangles kept and how many
// of them have a flat normal.
struct Census {
    TListCounts Lists;
    int64_t Triangles = 0, Flat = 0;
};

Census Count(const _OBJ3D_BFIM_FILE* file) {
    Census c;
    // The whole lists are counted before any triangle is resolved, because a face may name a
    // vertex that comes later in the file.
    for (int32_t i = 0; i < file->NumElements; ++i) {
        const _OBJ3D_ELEMENT* e = file->Elements[i];
        if (e == nullptr) continue;
        if (e->Type == OBJ3D_TYPE_V) ++c.Lists.Pos;
        if (e->Type == OBJ3D_TYPE_VT) ++c.Lists.Tex;
        if (e->Type == OBJ3D_TYPE_VN) ++c.Lists.Nrm;
    }
    Walk(
        file, [](const _OBJ3D_ELEMENT*) { return true; },
        [&](const _OBJ3D_FACE_VERTEX& a, const _OBJ3D_FACE_VERTEX& b, const _OBJ3D_FACE_VERTEX& cc,
            const TListCounts& sofar) {
            TTriangle t;
            if (ResolveTriangle(a, b, cc, sofar, c.Lists, t)) {
                ++c.Triangles;
                c.Flat += t.Flat;
            }
            return true;
        });
    return c;
}

// Copies the lists and the kept triangles into the mesh: positions (w
// dropped), texture coordinates (u, 1 - v, w) and normals.
bool Fill(HZK_MESH__* mesh, const _OBJ3D_BFIM_FILE* file, const Census& c, TWriteBuffers& s) {
    TVertexWriter pos(ZK_Mesh_GetSubMeshPos(mesh), s.Verts[0], 0);
    TVertexWriter tex(ZK_Mesh_GetSubMeshMap(mesh, 0), s.Verts[1], 0);
    TVertexWriter nrm(ZK_Mesh_GetSubMeshNormZ(mesh), s.Verts[2], 0);
    TFaceWriter faces(mesh, s.Faces, 0);
    // With 10 file normals, the first flat triangle gets index 10 and the next one 11.
    int64_t flat = c.Lists.Nrm;
    const bool ok = Walk(
        file,
        [&](const _OBJ3D_ELEMENT* e) {
            const _ZK_VEC3D_F32 v = Payload3(e);
            if (e->Type == OBJ3D_TYPE_V) return pos.Add(v);
            if (e->Type == OBJ3D_TYPE_VT) return tex.Add({v.x, 1.0f - v.y, v.z});
            return nrm.Add(v);
        },
        [&](const _OBJ3D_FACE_VERTEX& a, const _OBJ3D_FACE_VERTEX& b, const _OBJ3D_FACE_VERTEX& cc,
            const TListCounts& sofar) {
            TTriangle t;
            // True here means skip this triangle and go on; false would end the walk as a failure.
            if (!ResolveTriangle(a, b, cc, sofar, c.Lists, t)) return true;
            if (t.Flat) SetFlatIndex(t, int32_t(flat++));
            return faces.Add(t);
        });
    // The writers buffer their entries, so the last ones reach the mesh only through these
    // flushes.
    return ok && pos.Flush() && tex.Flush() && nrm.Flush() && faces.Flush();
}

} // namespace

extern "C" {

int32_t Get_ReleativeIndex(int32_t index, int32_t count) {
    // With count 8, index 3 becomes 2 and -1 becomes 7, but -9 becomes -1, which the caller has to
    // catch.
    return RelativeIndex(index, count);
}

int32_t Get_TriFace(const _OBJ3D_ELEMENT_POLYGON* polygon, int32_t k, int32_t nV, int32_t nVT,
                    int32_t nVN, _ZK_LFACE* facePos, _ZK_LFACE* faceUV, _ZK_LFACE* faceNorm) {
    if (polygon == nullptr) return -1;
    const int32_t n = PolygonCount(&polygon->Head);
    // Testing n < 3 first keeps n - 3 from overflowing on a very negative count. Five corners
    // allow k from 0 to 2, so k + 2 stays at most 4.
    if (k < 0 || n < 3 || k > n - 3) return -1;
    const _OBJ3D_FACE_VERTEX c[3] = {PolygonVertex(&polygon->Head, 0),
                                     PolygonVertex(&polygon->Head, k + 1),
                                     PolygonVertex(&polygon->Head, k + 2)};
    if (facePos)
        *facePos = {RelativeIndex(c[0].v, nV), RelativeIndex(c[1].v, nV),
                    RelativeIndex(c[2].v, nV)};
    if (faceUV)
        *faceUV = {RelativeIndex(c[0].vt, nVT), RelativeIndex(c[1].vt, nVT),
                   RelativeIndex(c[2].vt, nVT)};
    if (faceNorm)
        *faceNorm = {RelativeIndex(c[0].vn, nVN), RelativeIndex(c[1].vn, nVN),
                     RelativeIndex(c[2].vn, nVN)};
    return 0;
}

int32_t Create_ZKMesh_From_BinOBJ3D(const _OBJ3D_BFIM_FILE* file, HZK_MESH__** out) {
    if (file == nullptr || out == nullptr || file->NumElements < 0) return -1;
    const Census c = Count(file);
    if (c.Lists.Pos == 0 || c.Triangles == 0) return -1;
    auto* scratch = static_cast<TWriteBuffers*>(ZK_MAlloc(sizeof(TWriteBuffers)));
    if (scratch == nullptr) return -1;
    HZK_MESH__* mesh = CreateObjMesh(c.Triangles, c.Lists, c.Flat);
    // The order matters: the flat normals are computed from the positions and faces that Fill has
    // just written.
    const bool ok = mesh != nullptr && Fill(mesh, file, c, *scratch) &&
                    FillFlatNormals(mesh, uint32_t(c.Lists.Nrm), 1);
    // Freed before the result is looked at, so success and failure both pass through here.
    ZK_MFree(scratch);
    if (!ok) {
        if (mesh != nullptr) ZK_Mesh_Release(mesh);
        return -1;
    }
    *out = mesh;
    return 0;
}

int32_t Create_ZKMesh_From_OBJ3D_A(const char* text, HZK_MESH__** out) {
    return Create_ZKMesh_From_OBJ3D_Ex_A(text, 0, 0, out);
}

int32_t Create_ZKMesh_From_OBJ3D_W(const char16_t* text, HZK_MESH__** out) {
    return Create_ZKMesh_From_OBJ3D_Ex_W(text, 0, 0, out);
}

int32_t Create_ZKMesh_From_OBJ3D_Ex_A(const char* text, int64_t length, uint32_t threads,
                                      HZK_MESH__** out) {
    if (text == nullptr || out == nullptr) return -1;
    // Piece size 0 lets the read choose the cut: 64 Mi units on 8 threads give at most 64 pieces
    // of at least 1 Mi units.
    return ReadObjText(text, length, threads, 0, out);
}

int32_t Create_ZKMesh_From_OBJ3D_Ex_W(const char16_t* text, int64_t length, uint32_t threads,
                                      HZK_MESH__** out) {
    if (text == nullptr || out == nullptr) return -1;
    // Picks the char16_t overload, so length counts 16-bit units, not characters or bytes.
    return ReadObjText(text, length, threads, 0, out);
}

} // extern "C"

// The OBJ reader's mesh rules and mesh writers, shared by the build from a
// parsed file (obj_reader.cpp) and the direct read of a text
// (obj_read_text.cpp), so both give the same mesh:
//
// - Fan triangle k of a polygon is (vertex 0, vertex k + 1, vertex k + 2).
// - Indices are resolved against the lists read so far (a negative index
//   counts back) and checked against the whole lists of the file.
// - A triangle with a position index outside is left out. A texture index
//   outside reads as texture coordinate 0. A corner whose normal index is
//   absent (0) or outside has no normal: it gets its triangle's geometric
//   normal, stored after the file's normals, one per such triangle, in
//   triangle order.
#ifndef TORVANE_IO_OBJ_BUILD_INTERNAL_H
#define TORVANE_IO_OBJ_BUILD_INTERNAL_H

#include <cstdint>

#include "foundation/zk_types.h"
#include "io/obj_parse.h"
#include "render/zk_mesh.h"

namespace torvane::io {

// The lengths of the position, texture-coordinate and normal lists (of a
// whole file, or read so far).
struct TListCounts {
    int64_t Pos = 0, Tex = 0, Nrm = 0;
};

// An index as written in the file made 0-based against count entries read
// so far (Get_ReleativeIndex).
inline int32_t RelativeIndex(int32_t index, int32_t count) {
    if (index < 0) return count + index;
    if (index == 0) return 0;
    return index - 1;
}

// One resolved fan triangle; Flat when a corner has no normal of its own
// (such corners hold kNoNormal until the flat normal's index is known).
struct TTriangle {
    _ZK_LFACE Pos, Tex, Nrm;
    bool Flat;
};

constexpr int32_t kNoNormal = -1;

// Resolves the triangle of corners a, b, c against the lists read so far and
// checks it against the whole lists; false when a position index lies
// outside (the triangle is left out).
inline bool ResolveTriangle(const _OBJ3D_FACE_VERTEX& a, const _OBJ3D_FACE_VERTEX& b,
                            const _OBJ3D_FACE_VERTEX& c, const TListCounts& sofar,
                            const TListCounts& whole, TTriangle& t) {
    const _OBJ3D_FACE_VERTEX* corners[3] = {&a, &b, &c};
    int32_t p[3], x[3], n[3];
    bool flat = false;
    for (int k = 0; k < 3; ++k) {
        const _OBJ3D_FACE_VERTEX& v = *corners[k];
        p[k] = RelativeIndex(v.v, static_cast<int32_t>(sofar.Pos));
        if (p[k] < 0 || p[k] >= whole.Pos) return false;
        x[k] = RelativeIndex(v.vt, static_cast<int32_t>(sofar.Tex));
        if (x[k] < 0 || x[k] >= whole.Tex) x[k] = 0;
        n[k] = v.vn == 0 ? kNoNormal : RelativeIndex(v.vn, static_cast<int32_t>(sofar.Nrm));
        if (n[k] < 0 || n[k] >= whole.Nrm) {
            n[k] = kNoNormal;
            flat = true;
        }
    }
    t.Pos = {p[0], p[1], p[2]};
    t.Tex = {x[0], x[1], x[2]};
    t.Nrm = {n[0], n[1], n[2]};
    t.Flat = flat;
    return true;
}

// Gives the corners without a normal the index of their triangle's flat
// normal.
inline void SetFlatIndex(TTriangle& t, int32_t index) {
    if (t.Nrm.i0 == kNoNormal) t.Nrm.i0 = index;
    if (t.Nrm.i1 == kNoNormal) t.Nrm.i1 = index;
    if (t.Nrm.i2 == kNoNormal) t.Nrm.i2 = index;
}

// The unit normal of the triangle p0, p1, p2 by the right-hand rule (the
// file's winding), computed in double precision so that no coordinate the
// reader can produce overflows; (0, 0, 1) for a triangle without area.
_ZK_VEC3D_F32 FlatNormal(const _ZK_VEC3D_F32& p0, const _ZK_VEC3D_F32& p1, const _ZK_VEC3D_F32& p2);

// Writes the flat normals of a filled mesh: every normal index from
// firstFlat on belongs to one triangle and gets that triangle's FlatNormal.
// Runs on up to threads threads (0: the processor count). False when a mesh
// call fails.
bool FillFlatNormals(HZK_MESH__* mesh, uint32_t firstFlat, uint32_t threads);

// How many entries the writers below buffer before handing them to the mesh.
constexpr uint32_t kWriteChunk = 1024;

// Scratch space for one list's or one triangle run's writer.
struct TWriteBuffers {
    _ZK_VEC3D_F32 Verts[3][kWriteChunk];
    _ZK_LFACE Faces[3][kWriteChunk];
};

// Appends vertices to one sub-mesh from vertex first on, kWriteChunk at a
// time.
class TVertexWriter {
public:
    TVertexWriter(HZK_MESH_VF sub, _ZK_VEC3D_F32* buffer, int64_t first)
        : sub_(sub), buffer_(buffer), next_(static_cast<uint32_t>(first)) {}
    bool Add(const _ZK_VEC3D_F32& v) {
        buffer_[used_++] = v;
        return used_ < kWriteChunk || Flush();
    }
    bool Flush() {
        if (used_ == 0) return true;
        const bool ok = ZK_Mesh_VF_SetVerts(sub_, buffer_, next_, used_) == 0;
        next_ += used_;
        used_ = 0;
        return ok;
    }

private:
    HZK_MESH_VF sub_;
    _ZK_VEC3D_F32* buffer_;
    uint32_t next_;
    uint32_t used_ = 0;
};

// Appends triangles to the position, map-0 and normal sub-meshes from face
// first on.
class TFaceWriter {
public:
    TFaceWriter(HZK_MESH__* mesh, _ZK_LFACE (*buffers)[kWriteChunk], int64_t first)
        : subs_{ZK_Mesh_GetSubMeshPos(mesh), ZK_Mesh_GetSubMeshMap(mesh, 0),
                ZK_Mesh_GetSubMeshNormZ(mesh)},
          buffers_(buffers), next_(static_cast<uint32_t>(first)) {}
    bool Add(const TTriangle& t) {
        buffers_[0][used_] = t.Pos;
        buffers_[1][used_] = t.Tex;
        buffers_[2][used_] = t.Nrm;
        return ++used_ < kWriteChunk || Flush();
    }
    bool Flush() {
        if (used_ == 0) return true;
        for (int k = 0; k < 3; ++k)
            if (ZK_Mesh_VF_SetFaces(subs_[k], buffers_[k], next_, used_) != 0) return false;
        next_ += used_;
        used_ = 0;
        return true;
    }

private:
    HZK_MESH_VF subs_[3];
    _ZK_LFACE (*buffers_)[kWriteChunk];
    uint32_t next_;
    uint32_t used_ = 0;
};

// Creates the mesh for triangles kept triangles, the whole lists and flat
// flat normals: Pos, Map 0 (at least one texture coordinate) and NormZ (the
// file's normals, then the flat ones). Null when the counts do not fit the
// mesh's 32-bit indices or memory ran out.
HZK_MESH__* CreateObjMesh(int64_t triangles, const TListCounts& whole, int64_t flat);

// The direct read of a text into a mesh (obj_read_text.cpp): length units
// (length <= 0: up to the terminating zero), on up to threads threads (0: the
// processor count), cut after line breaks into pieces of about chunkUnits
// units (0: chosen from the length and the thread count; small texts are
// read on the calling thread). 0 and the mesh, or -1.
int32_t ReadObjText(const char* text, int64_t length, uint32_t threads, int64_t chunkUnits,
                    HZK_MESH__** out);
int32_t ReadObjText(const char16_t* text, int64_t length, uint32_t threads, int64_t chunkUnits,
                    HZK_MESH__** out);

} // namespace torvane::io

#endif

// The direct read of an OBJ text into a render mesh, on all processors and
// without a parsed file in between.
//
// The text is cut after line breaks into pieces. Every line break resets the
// statement scan, so a piece's statements do not depend on the text before
// it; only what its indices mean does (negative ones count back over the
// lists read so far, and every index is checked against the whole lists).
// So the read takes three steps:
//
// 1. Census, piece by piece in parallel: the list entries, statements and fan
//    triangles of the piece, the largest positive position and normal index,
//    and how far negative indices reach back before the piece's own lists.
// 2. Prefix sums give each piece the place of its list entries. A piece whose
//    indices provably fall inside the whole lists keeps all its triangles;
//    the rare piece where one might not is counted again with its place
//    known. Prefix sums over the triangles then give each piece its faces.
// 3. Fill, piece by piece in parallel: every piece reads its statements again
//    and writes its entries and triangles at their places in the mesh. The
//    flat normals follow once every position is there.
//
// The statements are read with the same functions as the parsed-file reader
// and the triangles follow the same rules (obj_build_internal.h), so the
// mesh equals the build from the parsed file, whatever the cut and the
// number of threads. The only memory besides the mesh is a record per piece
// and a small write buffer per running piece.
#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <vector>

#include "foundation/zk_core.h"
#include "io/obj_build_internal.h"
#include "io/obj_scan_internal.h"
#include "platform/parallel_for.h"

namespace torvane::io {
namespace {

// Texts shorter than this are read in one piece on the calling thread:
// starting threads would cost more than it saves.
constexpr int64_t kParallelMinUnits = int64_t{1} << 20;
// The smallest piece a text is cut into for the threads.
constexpr int64_t kMinPieceUnits = int64_t{256} << 10;
// Pieces per thread, so that threads that finish early take more.
constexpr int64_t kPiecesPerThread = 8;

// One piece of the text [Begin, End) and what the steps learn about it.
struct TPiece {
    int64_t Begin = 0, End = 0;
    // Census.
    int64_t Statements = 0;
    TListCounts Lists;
    int64_t Triangles = 0;              // fan triangles; after step 2 the kept ones
    int64_t NoNormal = 0;               // fan triangles with a corner without a normal index
    int64_t Flat = 0;                   // kept triangles with a flat normal (step 2)
    int32_t MaxPos = 0, MaxNrm = 0;     // largest positive index
    int64_t PosReach = 0, NrmReach = 0; // least (entries read in the piece + negative index)
    // Placement.
    TListCounts Start;
    int64_t FirstFace = 0, FirstFlat = 0;
};

int64_t& ListOf(TListCounts& lists, int32_t type) {
    return type == OBJ3D_TYPE_V ? lists.Pos : type == OBJ3D_TYPE_VT ? lists.Tex : lists.Nrm;
}

// Calls onStatement(s) for each recognised statement of the piece, in order,
// until it returns false.
template <class C, class OnStatement>
void ForEachStatement(const C* text, const TPiece& piece, OnStatement&& onStatement) {
    _OBJ3D_STATEMENT s;
    for (int64_t pos = ReadNewElementLine(text, piece.End, piece.Begin, &s); pos >= 0;
         pos = ReadNewElementLine(text, piece.End, pos, &s))
        if (!onStatement(s)) return;
}

// Calls onTriangle(a, b, c) for each fan triangle of a face statement.
template <class C, class OnTriangle>
void ForEachFanTriangle(const C* text, const _OBJ3D_STATEMENT& s, OnTriangle&& onTriangle) {
    _OBJ3D_FACE_VERTEX first{}, prev{};
    int32_t n = 0;
    ForEachFaceVertex(text, s.ArgEnd, s.ArgStart, [&](const _OBJ3D_FACE_VERTEX& v, uint32_t) {
        if (n == 0)
            first = v;
        else if (n >= 2)
            onTriangle(first, prev, v);
        prev = v;
        ++n;
    });
}

// True when a v, vt or vn statement gives an element (enough numbers).
template <class C>
bool IsListEntry(const C* text, const _OBJ3D_STATEMENT& s) {
    return CountFloats(text, s.ArgEnd, s.ArgStart, MostFloatsOf(s.Type)) >= LeastFloatsOf(s.Type);
}

bool IsListType(int32_t type) {
    return type == OBJ3D_TYPE_V || type == OBJ3D_TYPE_VT || type == OBJ3D_TYPE_VN;
}

// Notes one index for the census: a positive index must not exceed the
// whole list; a negative one must not reach back before the list's start.
void NoteIndex(int32_t index, int64_t readInPiece, int32_t& maxPositive, int64_t& reach) {
    if (index > 0)
        maxPositive = std::max(maxPositive, index);
    else if (index < 0)
        reach = std::min(reach, readInPiece + index);
}

template <class C>
void TakeCensus(const C* text, TPiece& p) {
    ForEachStatement(text, p, [&](const _OBJ3D_STATEMENT& s) {
        ++p.Statements;
        if (IsListType(s.Type)) {
            if (IsListEntry(text, s)) ++ListOf(p.Lists, s.Type);
        } else if (s.Type == OBJ3D_TYPE_F) {
            ForEachFanTriangle(text, s,
                               [&](const _OBJ3D_FACE_VERTEX& a, const _OBJ3D_FACE_VERTEX& b,
                                   const _OBJ3D_FACE_VERTEX& c) {
                                   ++p.Triangles;
                                   bool noNormal = false;
                                   for (const _OBJ3D_FACE_VERTEX* v : {&a, &b, &c}) {
                                       NoteIndex(v->v, p.Lists.Pos, p.MaxPos, p.PosReach);
                                       if (v->vn == 0)
                                           noNormal = true;
                                       else
                                           NoteIndex(v->vn, p.Lists.Nrm, p.MaxNrm, p.NrmReach);
                                   }
                                   p.NoNormal += noNormal;
                               });
        }
        return true;
    });
}

// True when every position and normal index of the piece lies inside the
// whole lists: then every triangle is kept, and exactly those with an absent
// normal index are flat.
bool IndicesSurelyInside(const TPiece& p, const TListCounts& whole) {
    return p.MaxPos <= whole.Pos && p.Start.Pos + p.PosReach >= 0 && p.MaxNrm <= whole.Nrm &&
           p.Start.Nrm + p.NrmReach >= 0;
}

// Counts the kept and the flat triangles of a piece exactly.
template <class C>
void Recount(const C* text, TPiece& p, const TListCounts& whole) {
    TListCounts sofar = p.Start;
    p.Triangles = 0;
    p.Flat = 0;
    ForEachStatement(text, p, [&](const _OBJ3D_STATEMENT& s) {
        if (IsListType(s.Type)) {
            if (IsListEntry(text, s)) ++ListOf(sofar, s.Type);
        } else if (s.Type == OBJ3D_TYPE_F) {
            ForEachFanTriangle(text, s,
                               [&](const _OBJ3D_FACE_VERTEX& a, const _OBJ3D_FACE_VERTEX& b,
                                   const _OBJ3D_FACE_VERTEX& c) {
                                   TTriangle t;
                                   if (!ResolveTriangle(a, b, c, sofar, whole, t)) return;
                                   ++p.Triangles;
                                   p.Flat += t.Flat;
                               });
        }
        return true;
    });
}

// Writes a piece's list entries and kept triangles at their places: positions
// (w dropped), texture coordinates (u, 1 - v, w) and normals.
template <class C>
bool FillPiece(const C* text, const TPiece& p, const TListCounts& whole, HZK_MESH__* mesh,
               TWriteBuffers& buffers) {
    TVertexWriter pos(ZK_Mesh_GetSubMeshPos(mesh), buffers.Verts[0], p.Start.Pos);
    TVertexWriter tex(ZK_Mesh_GetSubMeshMap(mesh, 0), buffers.Verts[1], p.Start.Tex);
    TVertexWriter nrm(ZK_Mesh_GetSubMeshNormZ(mesh), buffers.Verts[2], p.Start.Nrm);
    TFaceWriter faces(mesh, buffers.Faces, p.FirstFace);
    TListCounts sofar = p.Start;
    int64_t flat = whole.Nrm + p.FirstFlat;
    bool ok = true;
    ForEachStatement(text, p, [&](const _OBJ3D_STATEMENT& s) {
        if (IsListType(s.Type)) {
            float v[4] = {0, 0, 0, 1};
            if (ReadFloats(text, s.ArgEnd, s.ArgStart, v, MostFloatsOf(s.Type)) <
                LeastFloatsOf(s.Type))
                return true;
            if (s.Type == OBJ3D_TYPE_V)
                ok = pos.Add({v[0], v[1], v[2]});
            else if (s.Type == OBJ3D_TYPE_VT)
                ok = tex.Add({v[0], 1.0f - v[1], v[2]});
            else
                ok = nrm.Add({v[0], v[1], v[2]});
            ++ListOf(sofar, s.Type);
        } else if (s.Type == OBJ3D_TYPE_F) {
            ForEachFanTriangle(text, s,
                               [&](const _OBJ3D_FACE_VERTEX& a, const _OBJ3D_FACE_VERTEX& b,
                                   const _OBJ3D_FACE_VERTEX& c) {
                                   TTriangle t;
                                   if (!ok || !ResolveTriangle(a, b, c, sofar, whole, t)) return;
                                   if (t.Flat) SetFlatIndex(t, static_cast<int32_t>(flat++));
                                   ok = faces.Add(t);
                               });
        }
        return ok;
    });
    return ok && pos.Flush() && tex.Flush() && nrm.Flush() && faces.Flush();
}

// Cuts [0, end) after line breaks into pieces of at least pieceUnits units
// (the last one may be shorter).
template <class C>
std::vector<TPiece> Cut(const C* text, int64_t end, int64_t pieceUnits) {
    std::vector<TPiece> pieces;
    for (int64_t begin = 0; begin < end;) {
        int64_t cut = end;
        if (end - begin > pieceUnits) {
            const int64_t lineBreak = FindLineBreak(text, end, begin + pieceUnits - 1);
            if (lineBreak < end) cut = lineBreak + 1;
        }
        TPiece p;
        p.Begin = begin;
        p.End = cut;
        pieces.push_back(p);
        begin = cut;
    }
    return pieces;
}

// Releases the mesh unless it was handed out.
struct TMeshHolder {
    HZK_MESH__* Mesh = nullptr;
    ~TMeshHolder() {
        if (Mesh != nullptr) ZK_Mesh_Release(Mesh);
    }
};

template <class C>
int32_t Read(const C* text, int64_t length, uint32_t threads, int64_t pieceUnits,
             HZK_MESH__** out) {
    if (text == nullptr || out == nullptr) return -1;
    const int64_t end = length > 0 ? length : TextLength(text);
    if (threads == 0) threads = ParallelFor_DefaultThreads();
    if (pieceUnits <= 0) {
        pieceUnits = end < kParallelMinUnits || threads == 1
                         ? end
                         : std::max(end / (int64_t{threads} * kPiecesPerThread), kMinPieceUnits);
    }
    std::vector<TPiece> pieces = Cut(text, end, std::max<int64_t>(pieceUnits, 1));
    if (pieces.size() <= 1) threads = 1;
    // One set of threads for all the loops below.
    std::optional<TWorkerPoolScope> pool;
    if (threads > 1) pool.emplace(static_cast<uint32_t>(std::min<size_t>(threads, pieces.size())));

    // Runs of pieces for the threads to take; one write buffer per run.
    const size_t grain = std::max<size_t>(pieces.size() / (size_t{threads} * kPiecesPerThread), 1);
    ParallelFor(pieces.size(), grain, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) TakeCensus(text, pieces[i]);
    });
    TListCounts whole;
    int64_t statements = 0;
    for (TPiece& p : pieces) {
        p.Start = whole;
        whole.Pos += p.Lists.Pos;
        whole.Tex += p.Lists.Tex;
        whole.Nrm += p.Lists.Nrm;
        statements += p.Statements;
    }
    // A parsed file cannot count more statements than that either.
    if (statements > INT32_MAX || whole.Pos == 0) return -1;

    std::vector<size_t> doubtful;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (IndicesSurelyInside(pieces[i], whole))
            pieces[i].Flat = pieces[i].NoNormal;
        else
            doubtful.push_back(i);
    }
    ParallelFor(doubtful.size(), 1, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) Recount(text, pieces[doubtful[i]], whole);
    });
    int64_t triangles = 0, flat = 0;
    for (TPiece& p : pieces) {
        p.FirstFace = triangles;
        p.FirstFlat = flat;
        triangles += p.Triangles;
        flat += p.Flat;
    }
    if (triangles == 0) return -1;

    TMeshHolder holder;
    holder.Mesh = CreateObjMesh(triangles, whole, flat);
    if (holder.Mesh == nullptr) return -1;
    std::atomic<bool> ok{true};
    ParallelFor(pieces.size(), grain, threads, [&](size_t b, size_t e) {
        auto* buffers = static_cast<TWriteBuffers*>(ZK_MAlloc(sizeof(TWriteBuffers)));
        if (buffers == nullptr) {
            ok = false;
            return;
        }
        for (size_t i = b; i < e && ok; ++i)
            if (!FillPiece(text, pieces[i], whole, holder.Mesh, *buffers)) ok = false;
        ZK_MFree(buffers);
    });
    if (!ok ||
        (flat > 0 && !FillFlatNormals(holder.Mesh, static_cast<uint32_t>(whole.Nrm), threads)))
        return -1;
    *out = holder.Mesh;
    holder.Mesh = nullptr;
    return 0;
}

template <class C>
int32_t ReadGuarded(const C* text, int64_t length, uint32_t threads, int64_t pieceUnits,
                    HZK_MESH__** out) {
    try {
        return Read(text, length, threads, pieceUnits, out);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

} // namespace

int32_t ReadObjText(const char* text, int64_t length, uint32_t threads, int64_t chunkUnits,
                    HZK_MESH__** out) {
    return ReadGuarded(text, length, threads, chunkUnits, out);
}

int32_t ReadObjText(const char16_t* text, int64_t length, uint32_t threads, int64_t chunkUnits,
                    HZK_MESH__** out) {
    return ReadGuarded(text, length, threads, chunkUnits, out);
}

} // namespace torvane::io

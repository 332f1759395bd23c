// Collision space: building (face matrices, scene cube, subdivision passes)
// and releasing, for both precisions. The flat copy the queries walk is made
// by zk_cspace_flat.cpp.
//
// The passes run level by level: every leaf a pass may split is known before
// it starts (the children the previous pass made), so the work of one pass
// spreads over threads, face chunks of large nodes included. Decisions and
// list orders are those of a sequential pass, so the tree does not depend on
// the number of threads.
#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "platform/parallel_for.h"
#include "render/zk_cspace_geom_internal.h"

using namespace torvane::render;
using torvane::ParallelFor;

namespace {

uint32_t BuildThreads(uint32_t threads) {
    return threads != 0 ? threads : torvane::ParallelFor_DefaultThreads();
}

// The largest tree a build may make: generous for any real mesh (a few nodes
// per face) yet bounded for faces that no split can separate.
uint64_t NodeLimit(uint64_t faces) {
    const uint64_t limit = 32 * faces + 65536;
    return std::min<uint64_t>(limit, uint64_t{1} << 26);
}

// ---- Face matrices ----

template <typename T>
void FillFaceMatrices(Entry<T>& e, uint32_t begin, uint32_t end) {
    for (uint32_t f = begin; f < end; ++f) {
        M4<T>& M = e.FaceMatrices[f];
        M4<T>& inv = e.FaceInvMatrices[f];
        e.FaceValid[f] = 0;
        // Without both arrays, or with an index outside the positions, there
        // is no triangle: the face stays invalid.
        if (e.Positions == nullptr || e.Faces == nullptr || !FaceInRange(e.Faces[f], e.NumVerts)) {
            hx3d::HX3DMatrix4x4Identity(&M);
            hx3d::HX3DMatrix4x4Identity(&inv);
            continue;
        }
        const _ZK_LFACE& tri = e.Faces[f];
        if (FaceFrame<T>(&M, &inv, e.Positions[tri.i0], e.Positions[tri.i1], e.Positions[tri.i2]))
            e.FaceValid[f] = 1;
    }
}

// Step 1 and 2 of the build: the entries and their per-face arrays.
template <typename T>
int32_t BuildEntries(Space<T>* space, const _ZK_MESH_RAW_F32* items, uint32_t count,
                     uint32_t threads) {
    using Entry = Entry<T>;
    using M4 = M4<T>;
    space->NumMeshes = count;
    if (count == 0) return ZK_CSPACE_OK;
    space->Meshes = static_cast<Entry*>(ZK_CAlloc(count, sizeof(Entry)));
    if (space->Meshes == nullptr) return ZK_CSPACE_E_ALLOC;
    struct Chunk {
        uint32_t mesh, begin, end;
    };
    std::vector<Chunk> chunks;
    for (uint32_t m = 0; m < count; ++m) {
        Entry& e = space->Meshes[m];
        e.Positions = items[m].Positions;
        e.Faces = items[m].Faces;
        e.NumVerts = items[m].NumVerts;
        e.NumFaces = items[m].NumFaces;
        if (e.NumFaces == 0) continue;
        e.FaceMatrices = static_cast<M4*>(ZK_MAlloc(sizeof(M4) * e.NumFaces));
        e.FaceInvMatrices = static_cast<M4*>(ZK_MAlloc(sizeof(M4) * e.NumFaces));
        e.FaceValid = static_cast<uint8_t*>(ZK_CAlloc(e.NumFaces, 1));
        if (e.FaceMatrices == nullptr || e.FaceInvMatrices == nullptr || e.FaceValid == nullptr)
            return ZK_CSPACE_E_ALLOC;
        constexpr uint32_t kGrain = 8192;
        for (uint32_t b = 0; b < e.NumFaces; b += kGrain)
            chunks.push_back({m, b, std::min(e.NumFaces, b + kGrain)});
    }
    ParallelFor(chunks.size(), 1, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i)
            FillFaceMatrices<T>(space->Meshes[chunks[i].mesh], chunks[i].begin, chunks[i].end);
    });
    return ZK_CSPACE_OK;
}

// ---- Subdivision ----

template <typename T>
Pixel<T>* NewBlock() {
    using Pixel = Pixel<T>;
    auto* b = static_cast<Pixel*>(ZK_MAlloc(sizeof(Pixel)));
    if (b != nullptr) std::memset(b, 0, sizeof(Pixel));
    return b;
}

template <typename T>
void FreeBlock(Pixel<T>* b) {
    if (b == nullptr) return;
    ZK_CSpace__FaceIndices_Release(&b->FaceList);
    ZK_MFree(b);
}

template <typename T>
bool Splittable(HBINPIX3D node, uint32_t maxLeafFaces) {
    const auto* b = BlockOf<T>(node);
    return BinPix3D_IsGeneratedSub(node) == 0 && b != nullptr && b->FaceCount > maxLeafFaces &&
           b->FaceList != nullptr && BinPix3D_Get_Level(node) < BINPIX_MAX_LEVEL;
}

template <typename T>
void CollectSplittable(HBINPIX3D node, uint32_t maxLeafFaces, std::vector<HBINPIX3D>* out) {
    if (BinPix3D_IsGeneratedSub(node) == 0) {
        if (Splittable<T>(node, maxLeafFaces)) out->push_back(node);
        return;
    }
    for (uint32_t c = 0; c < 8; ++c) {
        HBINPIX3D child = BinPix3D_GetSubPixel(node, c);
        if (child != nullptr) CollectSplittable<T>(child, maxLeafFaces, out);
    }
}

// A split being prepared: the eight child blocks with their lists, and the
// flag byte per parent face (bit i: the face touches child i's box). The
// blocks belong to the proposal until the children are attached to the tree.
template <typename T>
struct Proposal {
    HBINPIX3D node = nullptr;
    Pixel<T>* blocks[8] = {};
    uint8_t* flags = nullptr;
    enum State { kPending, kSplit, kNoProgress, kFailed, kAttached } state = kPending;

    Proposal() = default;
    Proposal(const Proposal&) = delete;
    Proposal& operator=(const Proposal&) = delete;
    ~Proposal() {
        if (state != kAttached) Discard();
    }
    void Discard() {
        for (auto*& b : blocks) {
            FreeBlock<T>(b);
            b = nullptr;
        }
        ZK_MFree(flags);
        flags = nullptr;
    }
};

// The children in half h (0 lower, 1 upper) of axis k, as bits c = x + 2y + 4z.
constexpr uint32_t kHalfChildren[3][2] = {{0x55, 0xAA}, {0x33, 0xCC}, {0x0F, 0xF0}};

// Flags of faces [begin, end) of the parent's list against the children.
template <typename T>
void FlagFaces(Proposal<T>& p, const Entry<T>* entries, uint32_t begin, uint32_t end) {
    using V3 = V3<T>;
    const auto* parent = BlockOf<T>(p.node);
    // Child 0 lies in the lower half of every axis, child 7 in the upper.
    T lo_[3][2], hi_[3][2];
    for (int k = 0; k < 3; ++k) {
        lo_[k][0] = Comp<T>(p.blocks[0]->Min, k);
        hi_[k][0] = Comp<T>(p.blocks[0]->Max, k);
        lo_[k][1] = Comp<T>(p.blocks[7]->Min, k);
        hi_[k][1] = Comp<T>(p.blocks[7]->Max, k);
    }
    for (uint32_t i = begin; i < end; ++i) {
        const _ZK_FACE_INDEX fi = parent->FaceList[i];
        const auto& e = entries[MeshOf(fi)];
        const _ZK_LFACE& tri = e.Faces[FaceOf(fi)];
        const V3 a = Widen<T>(e.Positions[tri.i0]);
        const V3 b = Widen<T>(e.Positions[tri.i1]);
        const V3 c = Widen<T>(e.Positions[tri.i2]);
        // The box-triangle test's first two steps settle most pairs: a
        // vertex in the closed box gives 1, all three beyond one face 0.
        // They are done here for the eight boxes at once, from the intervals
        // the children share along each axis; the rest take the whole test.
        const T va[3] = {a.x, a.y, a.z}, vb[3] = {b.x, b.y, b.z}, vc[3] = {c.x, c.y, c.z};
        uint32_t inA = 0xFF, inB = 0xFF, inC = 0xFF, beyond = 0;
        for (int k = 0; k < 3; ++k) {
            uint32_t ka = 0, kb = 0, kc = 0;
            for (int h = 0; h < 2; ++h) {
                const T lo = lo_[k][h], hi = hi_[k][h];
                const uint32_t half = kHalfChildren[k][h];
                ka |= (va[k] >= lo && va[k] <= hi) ? half : 0u;
                kb |= (vb[k] >= lo && vb[k] <= hi) ? half : 0u;
                kc |= (vc[k] >= lo && vc[k] <= hi) ? half : 0u;
                if ((va[k] < lo && vb[k] < lo && vc[k] < lo) ||
                    (va[k] > hi && vb[k] > hi && vc[k] > hi))
                    beyond |= half;
            }
            inA &= ka;
            inB &= kb;
            inC &= kc;
        }
        const uint32_t inside = inA | inB | inC;
        uint32_t bits = inside;
        for (uint32_t rest = ~(inside | beyond) & 0xFFu; rest != 0; rest &= rest - 1) {
            const int k = __builtin_ctz(rest);
            if (hx3d::HX3DCubeIntersectTriangle(&p.blocks[k]->Min, &p.blocks[k]->Max, &a, &b, &c))
                bits |= 1u << k;
        }
        p.flags[i] = static_cast<uint8_t>(bits);
    }
}

// After the flags: a split makes no progress when two or more children would
// receive faces and every one of them would receive all of the parent's.
// Faces that overlap that way (copies in place, stacked planes) are never
// separated, and splitting them would go on over whole sheets of cells. A
// single child receiving everything is a cluster the next split can still
// separate, and cells around it stay empty.
template <typename T>
void FinishProposal(Proposal<T>& p) {
    const auto* parent = BlockOf<T>(p.node);
    const uint32_t n = parent->FaceCount;
    uint32_t counts[8] = {};
    for (uint32_t f = 0; f < n; ++f)
        for (int k = 0; k < 8; ++k) counts[k] += (p.flags[f] >> k) & 1u;
    int nonEmpty = 0;
    bool anyFewer = false;
    for (uint32_t c : counts) {
        nonEmpty += c != 0;
        anyFewer |= c != 0 && c < n;
    }
    if (nonEmpty >= 2 && !anyFewer) {
        p.Discard();
        p.state = Proposal<T>::kNoProgress;
        return;
    }
    const int32_t rc = Distribute8<T>(p.blocks, p.flags, parent->FaceList, n);
    ZK_MFree(p.flags);
    p.flags = nullptr;
    if (rc != ZK_CSPACE_OK) {
        p.Discard();
        p.state = Proposal<T>::kFailed;
        return;
    }
    p.state = Proposal<T>::kSplit;
}

// One pass over the given leaves (in tree order); next receives the children
// that the following pass may split.
template <typename T>
int64_t RunPass(const std::vector<HBINPIX3D>& leaves, GenParams<T>* params,
                std::vector<HBINPIX3D>* next) {
    const uint32_t threads = std::max<uint32_t>(params->Threads, 1u);
    std::vector<Proposal<T>> props(leaves.size());
    std::atomic<bool> failed{false};

    // Child blocks and their boxes, flag arrays.
    ParallelFor(props.size(), 64, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
            Proposal<T>& p = props[i];
            p.node = leaves[i];
            const uint32_t n = BlockOf<T>(p.node)->FaceCount;
            p.flags = static_cast<uint8_t*>(ZK_CAlloc(n, 1));
            bool ok = p.flags != nullptr;
            for (uint32_t c = 0; c < 8 && ok; ++c) {
                p.blocks[c] = NewBlock<T>();
                ok = p.blocks[c] != nullptr;
                if (ok)
                    CalcPixelBox<T>(p.blocks[c], TreeBoxOfChild(p.node, c), params->Scale,
                                    params->Offset, params->NodeBias);
            }
            // FlagFaces reads every child's interval on an axis from child 0
            // (lower half) or child 7 (upper half).
            for (uint32_t c = 0; c < 8 && ok; ++c)
                for (int k = 0; k < 3; ++k) {
                    const Pixel<T>* same = p.blocks[((c >> k) & 1u) != 0 ? 7 : 0];
                    const T a[2] = {Comp<T>(p.blocks[c]->Min, k), Comp<T>(p.blocks[c]->Max, k)};
                    const T b[2] = {Comp<T>(same->Min, k), Comp<T>(same->Max, k)};
                    TORVANE_DCHECK(std::memcmp(a, b, sizeof a) == 0); // bits: NaN scenes too
                    (void)a;
                    (void)b;
                }
            if (!ok) {
                p.Discard();
                p.state = Proposal<T>::kFailed;
                failed.store(true, std::memory_order_relaxed);
            }
        }
    });

    // Face flags, in chunks so that one large node spreads over the threads.
    struct Chunk {
        uint32_t prop, begin, end;
    };
    std::vector<Chunk> chunks;
    constexpr uint32_t kFaceGrain = 2048;
    for (uint32_t i = 0; i < props.size(); ++i) {
        if (props[i].state != Proposal<T>::kPending) continue;
        const uint32_t n = BlockOf<T>(props[i].node)->FaceCount;
        for (uint32_t b = 0; b < n; b += kFaceGrain)
            chunks.push_back({i, b, std::min(n, b + kFaceGrain)});
    }
    ParallelFor(chunks.size(), 1, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i)
            FlagFaces<T>(props[chunks[i].prop], params->Entries, chunks[i].begin, chunks[i].end);
    });

    // Progress test and the children's lists.
    ParallelFor(props.size(), 16, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
            if (props[i].state != Proposal<T>::kPending) continue;
            FinishProposal<T>(props[i]);
            if (props[i].state == Proposal<T>::kFailed)
                failed.store(true, std::memory_order_relaxed);
        }
    });

    // The node limit, in tree order as a sequential pass would meet it.
    uint64_t nodes = params->NumNodes;
    for (Proposal<T>& p : props) {
        if (p.state != Proposal<T>::kSplit) continue;
        if (failed.load(std::memory_order_relaxed) || nodes + 8 > params->MaxNodes) {
            p.Discard();
            p.state = Proposal<T>::kNoProgress;
            continue;
        }
        nodes += 8;
    }

    // Attach the children; the parent's list goes.
    ParallelFor(props.size(), 64, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
            Proposal<T>& p = props[i];
            if (p.state != Proposal<T>::kSplit) continue;
            if (BinPix3D_GenerateSub(p.node, p.blocks[0], p.blocks[1], p.blocks[2], p.blocks[3],
                                     p.blocks[4], p.blocks[5], p.blocks[6], p.blocks[7]) != 0) {
                p.Discard();
                p.state = Proposal<T>::kFailed;
                failed.store(true, std::memory_order_relaxed);
                continue;
            }
            p.state = Proposal<T>::kAttached;
            ZK_CSpace__FaceIndices_Release(&BlockOf<T>(p.node)->FaceList);
        }
    });

    int64_t created = 0;
    for (const Proposal<T>& p : props) {
        if (p.state != Proposal<T>::kAttached) continue;
        created += 8;
        if (next == nullptr) continue;
        for (uint32_t c = 0; c < 8; ++c) {
            HBINPIX3D child = BinPix3D_GetSubPixel(p.node, c);
            if (Splittable<T>(child, params->MaxLeafFaces)) next->push_back(child);
        }
    }
    params->NumNodes += static_cast<uint64_t>(created);
    return failed.load() ? ZK_CSPACE_E_ALLOC : created;
}

template <typename T>
int64_t GenerateSubPixel(HBINPIX3D node, GenParams<T>* params) {
    if (node == nullptr || params == nullptr || params->Entries == nullptr) return 0;
    auto* frontier = static_cast<std::vector<HBINPIX3D>*>(params->Frontier);
    if (frontier == nullptr) {
        std::vector<HBINPIX3D> leaves;
        CollectSplittable<T>(node, params->MaxLeafFaces, &leaves);
        return RunPass<T>(leaves, params, nullptr);
    }
    std::vector<HBINPIX3D> next;
    const int64_t r = RunPass<T>(*frontier, params, &next);
    frontier->swap(next);
    return r;
}

template <typename T>
int64_t GenerateSpace(Space<T>* space, uint32_t passes, uint32_t threads) {
    using Pixel = Pixel<T>;
    if (space == nullptr || space->Meshes == nullptr) return 0;
    FindOffsetScale<T>(&space->Offset, &space->Scale, space->Meshes, space->NumMeshes,
                       kSpaceBias<T>);

    // Root block with every valid face, in mesh and face order.
    uint64_t room = 0;
    for (uint32_t m = 0; m < space->NumMeshes; ++m) room += space->Meshes[m].NumFaces;
    if (room > 0xFFFFFFFFu) return ZK_CSPACE_E_ALLOC;
    Pixel* block = NewBlock<T>();
    if (block == nullptr) return ZK_CSPACE_E_ALLOC;
    if (ZK_CSpace__FaceIndices_Create(&block->FaceList, &block->FaceCount,
                                      static_cast<uint32_t>(room)) != ZK_CSPACE_OK) {
        FreeBlock<T>(block);
        return ZK_CSPACE_E_ALLOC;
    }
    uint32_t written = 0;
    for (uint32_t m = 0; m < space->NumMeshes; ++m) {
        const auto& e = space->Meshes[m];
        for (uint32_t f = 0; f < e.NumFaces; ++f)
            if (e.FaceValid[f] == 1)
                block->FaceList[written++] =
                    ZK_FaceIndex_MF(static_cast<int32_t>(m), static_cast<int32_t>(f));
    }
    block->FaceCount = written;
    space->Root = BinPix3D_Create(block);
    if (space->Root == nullptr) {
        FreeBlock<T>(block);
        return ZK_CSPACE_E_ALLOC;
    }
    CalcPixelBox<T>(block, TreeBoxOf(space->Root), space->Scale, space->Offset, kNodeBias<T>);

    std::vector<HBINPIX3D> frontier;
    if (Splittable<T>(space->Root, ZK_CSPACE_MAX_LEAF_FACES)) frontier.push_back(space->Root);
    GenParams<T> params{};
    params.Entries = space->Meshes;
    params.Offset = space->Offset;
    params.Scale = space->Scale;
    params.MaxLeafFaces = ZK_CSPACE_MAX_LEAF_FACES;
    params.NodeBias = kNodeBias<T>;
    params.Threads = BuildThreads(threads);
    params.MaxNodes = NodeLimit(written);
    params.NumNodes = 1;
    params.Frontier = &frontier;
    int64_t total = 0;
    for (uint32_t p = 0; p < passes && !frontier.empty(); ++p) {
        const int64_t r = GenerateSubPixel<T>(space->Root, &params);
        if (r < 0) return r;
        total += r;
    }
    return total;
}

// ---- Release ----

template <typename T>
void DeletePixelData(HBINPIX3D node) {
    if (node == nullptr) return;
    for (uint32_t c = 0; c < 8; ++c) {
        HBINPIX3D child = BinPix3D_GetSubPixel(node, c);
        if (child != nullptr) DeletePixelData<T>(child);
    }
    FreeBlock<T>(BlockOf<T>(node));
    BinPix3D_SetData(node, nullptr);
}

template <typename T>
void Release(Space<T>* space) {
    if (space == nullptr) return;
    if (space->Root != nullptr) {
        DeletePixelData<T>(space->Root);
        BinPix3D_Release(space->Root);
    }
    FreeFlatTree<T>(reinterpret_cast<FlatTree<T>*>(space->Accel));
    if (space->Meshes != nullptr) {
        for (uint32_t m = 0; m < space->NumMeshes; ++m) {
            ZK_MFree(space->Meshes[m].FaceMatrices);
            ZK_MFree(space->Meshes[m].FaceInvMatrices);
            ZK_MFree(space->Meshes[m].FaceValid);
        }
        ZK_MFree(space->Meshes);
    }
    space->Root = nullptr;
    space->Meshes = nullptr;
    space->NumMeshes = 0;
    space->Accel = nullptr;
}

template <typename T>
Space<T>* Create(Space<T>* space, const _ZK_MESH_RAW_F32* items, uint32_t count, uint32_t passes,
                 uint32_t threads) {
    if (space == nullptr) return nullptr;
    space->Root = nullptr;
    space->Meshes = nullptr;
    space->NumMeshes = 0;
    space->Accel = nullptr;
    space->Offset = {0, 0, 0};
    space->Scale = {1, 1, 1};
    if (items == nullptr && count > 0) return nullptr;
    bool ok = false;
    try {
        threads = BuildThreads(threads);
        torvane::TWorkerPoolScope pool(threads);
        ok = BuildEntries<T>(space, items, count, threads) == ZK_CSPACE_OK &&
             GenerateSpace<T>(space, passes, threads) >= 0 &&
             BuildFlatTree<T>(space, threads) == ZK_CSPACE_OK;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        Release<T>(space);
        return nullptr;
    }
    return space;
}

} // namespace

extern "C" {

int64_t ZK_CSpace__GenerateSubPixel_f64(HBINPIX3D node, _ZK_CSPACE_GEN_PARAMS_F64* params) {
    try {
        return GenerateSubPixel<double>(node, params);
    } catch (const std::bad_alloc&) {
        return ZK_CSPACE_E_ALLOC;
    }
}
int64_t ZK_CSpace__GenerateSubPixel_f32(HBINPIX3D node, _ZK_CSPACE_GEN_PARAMS_F32* params) {
    try {
        return GenerateSubPixel<float>(node, params);
    } catch (const std::bad_alloc&) {
        return ZK_CSPACE_E_ALLOC;
    }
}

int64_t ZK_CSpace__GenerateSpace_f64(_ZK_CSPACE_F64* space, uint32_t passes, uint32_t threads) {
    try {
        return GenerateSpace<double>(space, passes, threads);
    } catch (const std::bad_alloc&) {
        return ZK_CSPACE_E_ALLOC;
    }
}
int64_t ZK_CSpace__GenerateSpace_f32(_ZK_CSPACE_F32* space, uint32_t passes, uint32_t threads) {
    try {
        return GenerateSpace<float>(space, passes, threads);
    } catch (const std::bad_alloc&) {
        return ZK_CSPACE_E_ALLOC;
    }
}

void ZK_CSpace__DeletePixelData_f64(HBINPIX3D node) {
    DeletePixelData<double>(node);
}
void ZK_CSpace__DeletePixelData_f32(HBINPIX3D node) {
    DeletePixelData<float>(node);
}

_ZK_CSPACE_F64* ZK_CSpace__Create_f64(_ZK_CSPACE_F64* space, const _ZK_MESH_RAW_F32* items,
                                      uint32_t count, uint32_t passes, uint32_t threads) {
    return Create<double>(space, items, count, passes, threads);
}
_ZK_CSPACE_F32* ZK_CSpace__Create_f32(_ZK_CSPACE_F32* space, const _ZK_MESH_RAW_F32* items,
                                      uint32_t count, uint32_t passes, uint32_t threads) {
    return Create<float>(space, items, count, passes, threads);
}

_ZK_CSPACE_F64* ZK_CSpace_Create_f64(_ZK_CSPACE_F64* space, const _ZK_MESH_RAW_F32* items,
                                     uint32_t count, uint32_t passes) {
    return Create<double>(space, items, count, passes, 0);
}
_ZK_CSPACE_F32* ZK_CSpace_Create_f32(_ZK_CSPACE_F32* space, const _ZK_MESH_RAW_F32* items,
                                     uint32_t count, uint32_t passes) {
    return Create<float>(space, items, count, passes, 0);
}

void ZK_CSpace_Release_f64(_ZK_CSPACE_F64* space) {
    Release<double>(space);
}
void ZK_CSpace_Release_f32(_ZK_CSPACE_F32* space) {
    Release<float>(space);
}

} // extern "C"

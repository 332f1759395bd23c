// Collision space: building (face matrices, scene cube, subdivision passes,
// the flat copy the queries walk) and releasing, for both precisions.
//
// The passes run level by level: every leaf a pass may split is known before
// it starts (the children the previous pass made), so the work of one pass
// spreads over threads, face chunks of large nodes included. Decisions and
// list orders are those of a sequential pass, so the tree does not depend on
// the number of threads.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "render/binpix_internal.h"
#include "render/zk_cspace_geom.hpp"

using namespace cspace;

namespace {

// ---- Threads ----

// Worker threads kept for the length of one build, so that its many short
// parallel steps do not each start threads. The thread that creates the pool
// runs its share of every step too.
class WorkerPool {
public:
    explicit WorkerPool(uint32_t threads) {
        try {
            for (uint32_t i = 1; i < threads; ++i) workers_.emplace_back([this] { Work(); });
        } catch (...) {
            // Fewer threads than asked for: the ones there are share the work.
        }
    }
    ~WorkerPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs fn(begin, end) over [0, n) in chunks of at most grain items.
    void For(size_t n, size_t grain, const std::function<void(size_t, size_t)>& fn) {
        const size_t chunks = (n + grain - 1) / grain;
        if (chunks <= 1 || workers_.empty()) {
            if (n > 0) fn(0, n);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = &fn;
            n_ = n;
            grain_ = grain;
            chunks_ = chunks;
            next_.store(0, std::memory_order_relaxed);
            pending_ = workers_.size();
            ++generation_;
        }
        wake_.notify_all();
        RunChunks(fn, n, grain, chunks);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
        job_ = nullptr;
    }

private:
    void RunChunks(const std::function<void(size_t, size_t)>& fn, size_t n, size_t grain,
                   size_t chunks) {
        for (size_t c; (c = next_.fetch_add(1, std::memory_order_relaxed)) < chunks;)
            fn(c * grain, std::min(n, (c + 1) * grain));
    }
    void Work() {
        uint64_t seen = 0;
        for (;;) {
            const std::function<void(size_t, size_t)>* job;
            size_t n, grain, chunks;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
                job = job_;
                n = n_;
                grain = grain_;
                chunks = chunks_;
            }
            RunChunks(*job, n, grain, chunks);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--pending_ == 0) done_.notify_one();
        }
    }

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(size_t, size_t)>* job_ = nullptr;
    size_t n_ = 0, grain_ = 1, chunks_ = 0, pending_ = 0;
    std::atomic<size_t> next_{0};
    uint64_t generation_ = 0;
    bool stop_ = false;
};

// The pool of the build running on this thread, if any.
thread_local WorkerPool* t_pool = nullptr;

class PoolScope {
public:
    explicit PoolScope(uint32_t threads) : pool_(threads), prev_(t_pool) { t_pool = &pool_; }
    ~PoolScope() { t_pool = prev_; }

private:
    WorkerPool pool_;
    WorkerPool* prev_;
};

// Runs fn(begin, end) over [0, n) in chunks of at most grain items on the
// build's pool, or on up to threads threads started for it (the caller's
// included). fn must not throw.
template <typename F>
void ParallelFor(size_t n, size_t grain, uint32_t threads, const F& fn) {
    if (n == 0) return;
    if (t_pool != nullptr) {
        t_pool->For(n, grain, std::function<void(size_t, size_t)>(std::cref(fn)));
        return;
    }
    const size_t chunks = (n + grain - 1) / grain;
    const size_t workers = std::min<size_t>(std::max<uint32_t>(threads, 1u), chunks);
    std::atomic<size_t> next{0};
    auto run = [&]() {
        for (size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;)
            fn(c * grain, std::min(n, (c + 1) * grain));
    };
    std::vector<std::thread> pool;
    try {
        pool.reserve(workers - 1);
        for (size_t i = 1; i < workers; ++i) pool.emplace_back(run);
    } catch (...) {
        // Fewer threads than asked for: the ones there are share the work.
    }
    run();
    for (std::thread& t : pool) t.join();
}

uint32_t BuildThreads(uint32_t threads) {
    return threads != 0 ? threads : TPlatform::Get().System_GetProcessorCount();
}

// The largest tree a build may make: generous for any real mesh (a few nodes
// per face) yet bounded for faces that no split can separate.
uint64_t NodeLimit(uint64_t faces) {
    const uint64_t limit = 32 * faces + 65536;
    return std::min<uint64_t>(limit, uint64_t{1} << 26);
}

// ---- Face matrices ----

bool FaceInRange(const _ZK_LFACE& f, uint32_t numVerts) {
    auto ok = [numVerts](int32_t i) { return i >= 0 && static_cast<uint32_t>(i) < numVerts; };
    return ok(f.i0) && ok(f.i1) && ok(f.i2);
}

template <typename T>
void FillFaceMatrices(typename Prec<T>::Entry& e, uint32_t begin, uint32_t end) {
    for (uint32_t f = begin; f < end; ++f) {
        typename Prec<T>::M4& M = e.FaceMatrices[f];
        typename Prec<T>::M4& inv = e.FaceInvMatrices[f];
        e.FaceValid[f] = 0;
        // Without both arrays, or with an index outside the positions, there
        // is no triangle: the face stays invalid.
        if (e.Positions == nullptr || e.Faces == nullptr || !FaceInRange(e.Faces[f], e.NumVerts)) {
            Prec<T>::Identity(&M);
            Prec<T>::Identity(&inv);
            continue;
        }
        const _ZK_LFACE& tri = e.Faces[f];
        FaceMatrix<T>(&M, e.Positions[tri.i0], e.Positions[tri.i1], e.Positions[tri.i2]);
        const T det = Prec<T>::Determinant(&M);
        if (det != T(0)) { // a NaN determinant counts as not zero
            Prec<T>::InverseByInvDet(&inv, &M, T(1) / det);
            e.FaceValid[f] = 1;
        } else {
            Prec<T>::Identity(&inv);
        }
    }
}

// Step 1 and 2 of the build: the entries and their per-face arrays.
template <typename T>
int32_t BuildEntries(typename Prec<T>::Space* space, const _ZK_MESH_RAW_F32* items, uint32_t count,
                     uint32_t threads) {
    using Entry = typename Prec<T>::Entry;
    using M4 = typename Prec<T>::M4;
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
typename Prec<T>::Pixel* BlockOf(HBINPIX3D node) {
    return static_cast<typename Prec<T>::Pixel*>(BinPix3D_GetData(node));
}

template <typename T>
typename Prec<T>::Pixel* NewBlock() {
    using Pixel = typename Prec<T>::Pixel;
    auto* b = static_cast<Pixel*>(ZK_MAlloc(sizeof(Pixel)));
    if (b != nullptr) std::memset(b, 0, sizeof(Pixel));
    return b;
}

template <typename T>
void FreeBlock(typename Prec<T>::Pixel* b) {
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
    typename Prec<T>::Pixel* blocks[8] = {};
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
void FlagFaces(Proposal<T>& p, const typename Prec<T>::Entry* entries, uint32_t begin,
               uint32_t end) {
    using V3 = typename Prec<T>::V3;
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
        const V3 a = Prec<T>::Widen(e.Positions[tri.i0]);
        const V3 b = Prec<T>::Widen(e.Positions[tri.i1]);
        const V3 c = Prec<T>::Widen(e.Positions[tri.i2]);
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
            if (Prec<T>::CubeTriangle(&p.blocks[k]->Min, &p.blocks[k]->Max, &a, &b, &c))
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
int64_t RunPass(const std::vector<HBINPIX3D>& leaves, typename Prec<T>::Params* params,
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
int64_t GenerateSubPixel(HBINPIX3D node, typename Prec<T>::Params* params) {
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
int64_t GenerateSpace(typename Prec<T>::Space* space, uint32_t passes, uint32_t threads) {
    using Pixel = typename Prec<T>::Pixel;
    if (space == nullptr || space->Meshes == nullptr) return 0;
    FindOffsetScale<T>(&space->Offset, &space->Scale, space->Meshes, space->NumMeshes,
                       Prec<T>::kSpaceBias);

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
    CalcPixelBox<T>(block, TreeBoxOf(space->Root), space->Scale, space->Offset, Prec<T>::kNodeBias);

    std::vector<HBINPIX3D> frontier;
    if (Splittable<T>(space->Root, ZK_CSPACE_MAX_LEAF_FACES)) frontier.push_back(space->Root);
    typename Prec<T>::Params params{};
    params.Entries = space->Meshes;
    params.Offset = space->Offset;
    params.Scale = space->Scale;
    params.MaxLeafFaces = ZK_CSPACE_MAX_LEAF_FACES;
    params.NodeBias = Prec<T>::kNodeBias;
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

// ---- The flat copy ----

// What a group holds for one child: nothing (no faces), the group of its
// children, or its face list.
enum class ChildKind { kNone, kGroup, kList };

template <typename T>
ChildKind KindOf(const _BINPIX3D_RES* child) {
    const auto* b =
        child != nullptr ? static_cast<const typename Prec<T>::Pixel*>(child->Data) : nullptr;
    if (b == nullptr || b->FaceCount == 0) return ChildKind::kNone;
    if (child->SubMask != 0) return ChildKind::kGroup;
    return b->FaceList != nullptr ? ChildKind::kList : ChildKind::kNone;
}

// Group G of the children of node rec; index(c, kind) gives child c's group
// or the start of its list.
template <typename T, typename F>
void FillGroup(Group* G, const _BINPIX3D_RES* rec, const F& index) {
    for (int k = 0; k < 3; ++k) G->src[k] = rec->Src[k];
    G->level = rec->Level;
    G->leafMask = 0;
    G->nonEmpty = 0;
    for (uint32_t c = 0; c < 8; ++c) {
        G->child[c] = 0;
        const ChildKind kind = KindOf<T>(rec->Children[c]);
        if (kind == ChildKind::kNone) continue;
        G->child[c] = index(c, kind);
        G->nonEmpty = static_cast<uint8_t>(G->nonEmpty | (1u << c));
        if (kind == ChildKind::kList) G->leafMask = static_cast<uint8_t>(G->leafMask | (1u << c));
    }
}

// Every face has its record at its global number: its mesh's first number
// plus its own.
template <typename T>
struct FlatBuilder {
    Accel<T>* a;
    const uint32_t* base; // first global face number of each mesh
    uint32_t nextGroup;
    size_t nextRef;

    // A leaf's list into refs, its length first; returns where it starts.
    uint32_t AddList(const typename Prec<T>::Pixel* b) {
        const size_t start = nextRef;
        a->refs[nextRef++] = b->FaceCount;
        for (uint32_t i = 0; i < b->FaceCount; ++i) {
            const _ZK_FACE_INDEX fi = b->FaceList[i];
            a->refs[nextRef++] = base[MeshOf(fi)] + FaceOf(fi);
        }
        return static_cast<uint32_t>(start);
    }

    // The children of an interior node into group g, their subtrees after.
    void Fill(const _BINPIX3D_RES* rec, uint32_t g) {
        FillGroup<T>(&a->groups[g], rec, [&](uint32_t c, ChildKind kind) {
            const _BINPIX3D_RES* child = rec->Children[c];
            if (kind == ChildKind::kList)
                return AddList(static_cast<const typename Prec<T>::Pixel*>(child->Data));
            const uint32_t sub = nextGroup++;
            Fill(child, sub);
            return sub;
        });
    }
};

struct TreeCounts {
    uint64_t interior = 0;
    uint64_t refs = 0;
    uint32_t maxInteriorLevel = 0;
    uint32_t maxLevel = 0;
    bool anyInterior = false;

    void Add(const TreeCounts& o) {
        interior += o.interior;
        refs += o.refs;
        maxInteriorLevel = std::max(maxInteriorLevel, o.maxInteriorLevel);
        maxLevel = std::max(maxLevel, o.maxLevel);
        anyInterior |= o.anyInterior;
    }
};

template <typename T>
void CountTree(const _BINPIX3D_RES* rec, TreeCounts* tc) {
    tc->maxLevel = std::max<uint32_t>(tc->maxLevel, rec->Level);
    if (rec->SubMask == 0) {
        const auto* b = static_cast<const typename Prec<T>::Pixel*>(rec->Data);
        if (b != nullptr && b->FaceList != nullptr && b->FaceCount > 0)
            tc->refs += b->FaceCount + 1;
        return;
    }
    ++tc->interior;
    tc->anyInterior = true;
    tc->maxInteriorLevel = std::max<uint32_t>(tc->maxInteriorLevel, rec->Level);
    for (uint32_t c = 0; c < 8; ++c)
        if (const _BINPIX3D_RES* child = rec->Children[c]) CountTree<T>(child, tc);
}

// The flat copy is made in pieces on all threads: the interior nodes above
// kTaskLevel are the top, done on the calling thread; the nodes at that level
// (and leaves above it) are tasks, each counted, then filled into its own
// ranges of groups and lists.
constexpr uint32_t kTaskLevel = 3;

struct FlatTask {
    HBINPIX3D node;
    TreeCounts counts;
    uint32_t groupBase; // the task's first group (its own when it is interior)
    uint64_t refBase;
};

struct FlatTop {
    HBINPIX3D node;
    int64_t child[8]; // >= 0: a top node; < 0: task -(child + 1); kNoChild
};
constexpr int64_t kNoChild = INT64_MIN;

int64_t CollectFlat(HBINPIX3D node, std::vector<FlatTop>* top, std::vector<FlatTask>* tasks) {
    const _BINPIX3D_RES* rec = binpix::Res<3>(node);
    if (rec->SubMask == 0 || rec->Level >= kTaskLevel) {
        tasks->push_back({node, {}, 0, 0});
        return -static_cast<int64_t>(tasks->size());
    }
    const size_t i = top->size();
    top->push_back({node, {}});
    for (uint32_t c = 0; c < 8; ++c) {
        const int64_t id = rec->Children[c] != nullptr
                               ? CollectFlat(binpix::HandleOf<3>(rec->Children[c]), top, tasks)
                               : kNoChild;
        (*top)[i].child[c] = id;
    }
    return static_cast<int64_t>(i);
}

// The scene lies where the cheap box tests of the queries hold: finite,
// coordinates well inside the range whose squares stay finite, and every box
// large enough for their margins.
template <typename T>
bool MarginsValid(const typename Prec<T>::Space* s, uint32_t maxLevel) {
    const T off[3] = {s->Offset.x, s->Offset.y, s->Offset.z};
    const T sc = s->Scale.x;
    if (!std::isfinite(sc) || !(sc > T(0)) || sc > Prec<T>::kMaxCoord) return false;
    for (T o : off)
        if (!std::isfinite(o) || std::fabs(o) > Prec<T>::kMaxCoord ||
            std::fabs(o + sc) > Prec<T>::kMaxCoord)
            return false;
    const T smallest = std::ldexp(sc, -static_cast<int>(maxLevel));
    return smallest * Prec<T>::kMargin >= Prec<T>::kMinMargin;
}

// n elements of E from ZK_MAlloc, aligned as E asks; *block receives the
// allocation to free. Null when memory runs out.
template <typename E>
E* AlignedArray(uint64_t n, void** block) {
    *block = ZK_MAlloc(sizeof(E) * n + alignof(E));
    if (*block == nullptr) return nullptr;
    const uintptr_t p = reinterpret_cast<uintptr_t>(*block);
    return reinterpret_cast<E*>((p + alignof(E) - 1) & ~uintptr_t{alignof(E) - 1});
}

template <typename T>
void FreeAccel(Accel<T>* a) {
    if (a == nullptr) return;
    ZK_MFree(a->groupsBlock);
    ZK_MFree(a->refs);
    ZK_MFree(a->facesBlock);
    ZK_MFree(a);
}

template <typename T>
int32_t BuildAccel(typename Prec<T>::Space* space, uint32_t threads) {
    using Pixel = typename Prec<T>::Pixel;
    if (space->Root == nullptr) return ZK_CSPACE_OK;
    std::vector<FlatTop> top;
    std::vector<FlatTask> tasks;
    CollectFlat(space->Root, &top, &tasks);
    ParallelFor(tasks.size(), 1, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i)
            CountTree<T>(binpix::Res<3>(tasks[i].node), &tasks[i].counts);
    });
    TreeCounts total;
    total.interior = top.size();
    total.anyInterior = !top.empty();
    for (const FlatTop& t : top)
        total.maxInteriorLevel = std::max(total.maxInteriorLevel, BinPix3D_Get_Level(t.node));
    uint64_t nextGroup = top.size();
    for (FlatTask& t : tasks) {
        t.groupBase = static_cast<uint32_t>(nextGroup);
        t.refBase = total.refs;
        nextGroup += t.counts.interior;
        total.Add(t.counts);
    }
    // Groups and list starts are 32-bit.
    if (total.interior > 0xFFFFFFFFu || total.refs > 0xFFFFFFFFu) return ZK_CSPACE_E_ALLOC;

    auto* a = static_cast<Accel<T>*>(ZK_CAlloc(1, sizeof(Accel<T>)));
    if (a == nullptr) return ZK_CSPACE_E_ALLOC;
    space->Accel = reinterpret_cast<typename Prec<T>::AccelC*>(a);
    std::vector<uint32_t> base(space->NumMeshes);
    uint64_t totalFaces = 0;
    for (uint32_t m = 0; m < space->NumMeshes; ++m) {
        base[m] = static_cast<uint32_t>(totalFaces);
        totalFaces += space->Meshes[m].NumFaces;
    }
    if (total.interior > 0) {
        a->groups = AlignedArray<Group>(total.interior, &a->groupsBlock);
        if (a->groups == nullptr) return ZK_CSPACE_E_ALLOC;
    }
    if (total.refs > 0) {
        a->refs = static_cast<uint32_t*>(ZK_MAlloc(sizeof(uint32_t) * total.refs));
        a->faces = AlignedArray<FaceRec<T>>(totalFaces, &a->facesBlock);
        if (a->refs == nullptr || a->faces == nullptr) return ZK_CSPACE_E_ALLOC;
    }
    a->numGroups = static_cast<uint32_t>(total.interior);
    a->numRefs = total.refs;
    a->numFaces = static_cast<uint32_t>(totalFaces);
    a->hasInterior = total.anyInterior;
    a->maxInteriorLevel = total.maxInteriorLevel;
    a->boxMarginsValid = MarginsValid<T>(space, total.maxLevel);
    const auto* root = BlockOf<T>(space->Root);
    for (int k = 0; k < 3; ++k) {
        a->offset[k] = Comp<T>(space->Offset, k);
        a->scale[k] = Comp<T>(space->Scale, k);
        a->rootMn[k] = Comp<T>(root->Min, k);
        a->rootMx[k] = Comp<T>(root->Max, k);
    }

    // The face records, then the tasks' groups and lists, then the top.
    if (a->faces != nullptr) {
        ParallelFor(totalFaces, 4096, threads, [&](size_t b, size_t e) {
            uint32_t m = 0;
            for (size_t g = b; g < e; ++g) {
                while (m + 1 < space->NumMeshes && g >= base[m + 1]) ++m;
                const uint32_t f = static_cast<uint32_t>(g - base[m]);
                const auto& entry = space->Meshes[m];
                if (entry.FaceValid[f] != 1) continue;
                FaceRec<T>& rec = a->faces[g];
                GatherInverse<T>(&rec, entry.FaceInvMatrices[f]);
                rec.rw = FixedPointDivisor<T>(entry.FaceInvMatrices[f]);
                rec.face = ZK_FaceIndex_MF(static_cast<int32_t>(m), static_cast<int32_t>(f));
            }
        });
    }
    ParallelFor(tasks.size(), 1, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
            const FlatTask& t = tasks[i];
            FlatBuilder<T> fb{a, base.data(), t.groupBase + 1, t.refBase};
            const _BINPIX3D_RES* rec = binpix::Res<3>(t.node);
            if (rec->SubMask != 0)
                fb.Fill(rec, t.groupBase);
            else if (KindOf<T>(rec) == ChildKind::kList)
                fb.AddList(static_cast<const Pixel*>(rec->Data));
        }
    });
    for (size_t i = 0; i < top.size(); ++i) {
        FillGroup<T>(&a->groups[i], binpix::Res<3>(top[i].node), [&](uint32_t c, ChildKind kind) {
            const int64_t id = top[i].child[c];
            if (id >= 0) return static_cast<uint32_t>(id);
            const FlatTask& t = tasks[static_cast<size_t>(-id - 1)];
            return kind == ChildKind::kGroup ? t.groupBase : static_cast<uint32_t>(t.refBase);
        });
    }
    a->rootIsLeaf = !a->hasInterior;
    a->rootHasFaces = a->rootIsLeaf && root->FaceList != nullptr && root->FaceCount > 0;
    a->rootChild = 0; // the first top group, or the root's list at the start of refs
    return ZK_CSPACE_OK;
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
void Release(typename Prec<T>::Space* space) {
    if (space == nullptr) return;
    if (space->Root != nullptr) {
        DeletePixelData<T>(space->Root);
        BinPix3D_Release(space->Root);
    }
    FreeAccel<T>(reinterpret_cast<Accel<T>*>(space->Accel));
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
typename Prec<T>::Space* Create(typename Prec<T>::Space* space, const _ZK_MESH_RAW_F32* items,
                                uint32_t count, uint32_t passes, uint32_t threads) {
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
        PoolScope pool(threads);
        ok = BuildEntries<T>(space, items, count, threads) == ZK_CSPACE_OK &&
             GenerateSpace<T>(space, passes, threads) >= 0 &&
             BuildAccel<T>(space, threads) == ZK_CSPACE_OK;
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

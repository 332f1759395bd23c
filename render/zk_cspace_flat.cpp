// Collision space: the flat copy of the tree that the fast query walks (the
// children of a node in one cache line, every leaf list with its length, one
// record per face), made in parallel pieces after the build.
#include <algorithm>
#include <vector>

#include "platform/parallel_for.h"
#include "render/binpix_internal.h"
#include "render/zk_cspace_geom_internal.h"

namespace torvane::render {

namespace {

// What a group holds for one child: nothing (no faces), the group of its
// children, or its face list.
enum class ChildKind { kNone, kGroup, kList };

template <typename T>
ChildKind KindOf(const _BINPIX3D_RES* child) {
    const auto* b = child != nullptr ? static_cast<const Pixel<T>*>(child->Data) : nullptr;
    if (b == nullptr || b->FaceCount == 0) return ChildKind::kNone;
    if (child->SubMask != 0) return ChildKind::kGroup;
    return b->FaceList != nullptr ? ChildKind::kList : ChildKind::kNone;
}

// FlatGroup G of the children of node rec; index(c, kind) gives child c's group
// or the start of its list.
template <typename T, typename F>
void FillGroup(FlatGroup* G, const _BINPIX3D_RES* rec, const F& index) {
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
    FlatTree<T>* a;
    const uint32_t* base; // first global face number of each mesh
    uint32_t nextGroup;
    size_t nextRef;

    // A leaf's list into refs, its length first; returns where it starts.
    uint32_t AddList(const Pixel<T>* b) {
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
            if (kind == ChildKind::kList) return AddList(static_cast<const Pixel<T>*>(child->Data));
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
        const auto* b = static_cast<const Pixel<T>*>(rec->Data);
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
bool MarginsValid(const Space<T>* s, uint32_t maxLevel) {
    const T off[3] = {s->Offset.x, s->Offset.y, s->Offset.z};
    const T sc = s->Scale.x;
    if (!std::isfinite(sc) || !(sc > T(0)) || sc > kMaxCoord<T>) return false;
    for (T o : off)
        if (!std::isfinite(o) || std::fabs(o) > kMaxCoord<T> || std::fabs(o + sc) > kMaxCoord<T>)
            return false;
    const T smallest = std::ldexp(sc, -static_cast<int>(maxLevel));
    return smallest * kMargin<T> >= kMinMargin<T>;
}

} // namespace

template <typename T>
void FreeFlatTree(FlatTree<T>* a) {
    if (a == nullptr) return;
    ZK_MFree(a->groupsBlock);
    ZK_MFree(a->refs);
    ZK_MFree(a->facesBlock);
    ZK_MFree(a);
}

template <typename T>
int32_t BuildFlatTree(Space<T>* space, uint32_t threads) {
    using Pixel = Pixel<T>;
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

    auto* a = static_cast<FlatTree<T>*>(ZK_CAlloc(1, sizeof(FlatTree<T>)));
    if (a == nullptr) return ZK_CSPACE_E_ALLOC;
    space->Accel = reinterpret_cast<typename CSpaceRecords<T>::FlatC*>(a);
    std::vector<uint32_t> base(space->NumMeshes);
    uint64_t totalFaces = 0;
    for (uint32_t m = 0; m < space->NumMeshes; ++m) {
        base[m] = static_cast<uint32_t>(totalFaces);
        totalFaces += space->Meshes[m].NumFaces;
    }
    if (total.interior > 0) {
        a->groups = AlignedArray<FlatGroup>(total.interior, &a->groupsBlock);
        if (a->groups == nullptr) return ZK_CSPACE_E_ALLOC;
    }
    if (total.refs > 0) {
        a->refs = static_cast<uint32_t*>(ZK_MAlloc(sizeof(uint32_t) * total.refs));
        a->faces = AlignedArray<FlatFace<T>>(totalFaces, &a->facesBlock);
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
                FlatFace<T>& rec = a->faces[g];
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
            // The task filled exactly the ranges its count reserved.
            TORVANE_DCHECK(rec->SubMask == 0 || fb.nextGroup == t.groupBase + t.counts.interior);
            TORVANE_DCHECK(fb.nextRef == t.refBase + t.counts.refs);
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

template int32_t BuildFlatTree<double>(Space<double>*, uint32_t);
template int32_t BuildFlatTree<float>(Space<float>*, uint32_t);
template void FreeFlatTree<double>(FlatTree<double>*);
template void FreeFlatTree<float>(FlatTree<float>*);

} // namespace torvane::render

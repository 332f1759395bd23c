// Fast collision structure: the build, the release and the face frames.
//
// The build keeps the faces the collision space can return (indices inside
// their mesh, finite corners, an invertible face matrix) as references with
// their boxes, and splits them top down: each interior node takes up to eight
// children by splitting its largest child at the best of 32 binned
// surface-area cuts on each axis (counted in four-triangle blocks), until
// every child holds at most four triangles, which become a leaf. Near the
// root, nodes are opened level by level (a level of few ranges splits each
// on all threads, a level of many opens them side by side); ranges of at
// most kTaskSize references are then built whole, one per thread. Leaves
// are packed into blocks without straddling one, and the blocks hold the
// corners themselves.
//
// Every decision depends on the references alone, and nodes and blocks are
// numbered in a fixed order, so the structure does not depend on the number
// of threads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "foundation/zk_check.h"
#include "foundation/zk_core.h"
#include "foundation/zk_handle.h"
#include "platform/parallel_for.h"
#include "render/zk_cspace_bvh_internal.h"
#include "render/zk_cspace_geom_internal.h"

namespace torvane::render {
namespace {

constexpr uint32_t kBins = 32;
constexpr uint32_t kTaskSize = 4096;            // ranges built whole by one thread
constexpr uint32_t kParallelBinning = 1u << 16; // ranges binned on all threads
constexpr size_t kSideBySide = 8;               // levels of this many ranges open them side by side
constexpr uint32_t kBinChunk = 1u << 14;
constexpr uint32_t kFaceChunk = 1u << 14;
// From this depth on, splits halve a range: the depth, and the traversal's
// stack, stay bounded whatever the geometry.
constexpr uint32_t kMedianDepth = 40;
static_assert(kMedianDepth + 14 <= 54);
constexpr uint32_t kNone = 0xFFFFFFFFu;

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Box {
    float lo[3], hi[3];

    static Box Empty() { return Box{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}}; }
    // Half the surface area; 0 for an empty box.
    float HalfArea() const {
        const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
        if (!(dx >= 0 && dy >= 0 && dz >= 0)) return 0;
        return dx * dy + dy * dz + dz * dx;
    }
};

// Boxes and points as four-lane values for the binning (lanes 0-2 the
// axes; lane 3 carries nothing that is read).
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

inline F4 Min4(F4 a, F4 b) {
    return a < b ? a : b;
}
inline F4 Max4(F4 a, F4 b) {
    return a > b ? a : b;
}

struct Box4 {
    F4 lo, hi;

    static Box4 Empty() { return {F4{kInf, kInf, kInf, kInf}, F4{-kInf, -kInf, -kInf, -kInf}}; }
    // A box's corners with two loads inside its 24 bytes.
    static Box4 Of(const Box& b) {
        static_assert(sizeof(Box) == 24);
        const char* p = reinterpret_cast<const char*>(&b);
        F4 lo, t;
        std::memcpy(&lo, p, sizeof lo);   // lo0 lo1 lo2 hi0
        std::memcpy(&t, p + 8, sizeof t); // lo2 hi0 hi1 hi2
        return {lo, __builtin_shufflevector(t, t, 1, 2, 3, 0)};
    }
    void Grow(const Box4& b) {
        lo = Min4(lo, b.lo);
        hi = Max4(hi, b.hi);
    }
    void GrowPoint(F4 p) {
        lo = Min4(lo, p);
        hi = Max4(hi, p);
    }
    Box ToBox() const { return Box{{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}}; }
    float HalfArea() const { return ToBox().HalfArea(); }
};

inline F4 Centroid(const Box4& b) {
    return (b.lo + b.hi) * F4{0.5f, 0.5f, 0.5f, 0.5f};
}

// The references: a face number and its box, side by side in two arrays,
// and room for as many to partition large ranges through (null when there
// is none).
struct Refs {
    uint32_t* idx = nullptr;
    Box* box = nullptr;
    uint32_t* idxTmp = nullptr;
    Box* boxTmp = nullptr;
};

struct Range {
    uint32_t begin, end;
    Box bounds;  // of the triangles
    Box cbounds; // of their centroids
    uint32_t Count() const { return end - begin; }
};

// Bins of a centroid on the three axes of a range's centroid box: kBins
// equal parts of each axis; NaN and values below go to bin 0, values above
// to the last.
struct Binner {
    F4 lo, scale;
    explicit Binner(const Box& cb) {
        lo = F4{cb.lo[0], cb.lo[1], cb.lo[2], 0};
        scale = F4{0, 0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const float ext = cb.hi[k] - cb.lo[k];
            scale[k] = ext > 0 && std::isfinite(ext) ? static_cast<float>(kBins) / ext : 0.0f;
        }
    }
    I4 Bins(F4 c) const {
        const F4 zero{0, 0, 0, 0}, last = F4{1, 1, 1, 1} * static_cast<float>(kBins - 1);
        const F4 x = (c - lo) * scale;
        const F4 above = x > zero ? x : zero; // NaN fails the test too
        return __builtin_convertvector(above < last ? above : last, I4);
    }
};

struct Bins {
    Box4 box[3][kBins];
    uint32_t count[3][kBins];

    void Clear() {
        for (int k = 0; k < 3; ++k)
            for (uint32_t i = 0; i < kBins; ++i) {
                box[k][i] = Box4::Empty();
                count[k][i] = 0;
            }
    }
    void Add(const Bins& o) {
        for (int k = 0; k < 3; ++k)
            for (uint32_t i = 0; i < kBins; ++i) {
                box[k][i].Grow(o.box[k][i]);
                count[k][i] += o.count[k][i];
            }
    }
};

void BinRefs(const Box* boxes, uint32_t b, uint32_t e, const Binner& bn, Bins* out) {
    for (uint32_t i = b; i < e; ++i) {
        const Box4 x = Box4::Of(boxes[i]);
        const I4 bin = bn.Bins(Centroid(x));
        for (int k = 0; k < 3; ++k) {
            out->box[k][bin[k]].Grow(x);
            ++out->count[k][bin[k]];
        }
    }
}

uint32_t Blocks(uint32_t n) {
    return (n + 3) / 4;
}

struct SplitChoice {
    int axis = -1;
    int32_t bin = 0; // references in bins below it go left
    uint32_t nl = 0;
};

// The cut of least cost A(left)·blocks(left) + A(right)·blocks(right), the
// first of equal costs in axis and bin order.
SplitChoice BestSplit(const Bins& bins) {
    SplitChoice best;
    float bestCost = kInf;
    for (int k = 0; k < 3; ++k) {
        float rArea[kBins];
        uint32_t rn[kBins];
        Box4 acc = Box4::Empty();
        uint32_t n = 0;
        for (uint32_t i = kBins; i-- > 0;) {
            acc.Grow(bins.box[k][i]);
            n += bins.count[k][i];
            rArea[i] = acc.HalfArea();
            rn[i] = n;
        }
        Box4 lb = Box4::Empty();
        uint32_t ln = 0;
        for (uint32_t i = 1; i < kBins; ++i) {
            lb.Grow(bins.box[k][i - 1]);
            ln += bins.count[k][i - 1];
            if (ln == 0 || rn[i] == 0) continue;
            const float cost = lb.HalfArea() * static_cast<float>(Blocks(ln)) +
                               rArea[i] * static_cast<float>(Blocks(rn[i]));
            if (cost < bestCost || best.axis < 0) {
                bestCost = cost;
                best.axis = k;
                best.bin = static_cast<int32_t>(i);
                best.nl = ln;
            }
        }
    }
    return best;
}

// Moves the references whose centroid's bin on the axis lies below bin to
// the front and gives the two sides with their bounds.
void Partition(const Refs& refs, const Range& r, const Binner& bn, int axis, int32_t bin,
               Range* left, Range* right) {
    Box4 lb = Box4::Empty(), lc = Box4::Empty(), rb = Box4::Empty(), rc = Box4::Empty();
    uint32_t i = r.begin, j = r.end;
    for (;;) {
        while (i < j) {
            const Box4 x = Box4::Of(refs.box[i]);
            const F4 c = Centroid(x);
            if (bn.Bins(c)[axis] >= bin) break;
            lb.Grow(x);
            lc.GrowPoint(c);
            ++i;
        }
        while (i < j) {
            const Box4 x = Box4::Of(refs.box[j - 1]);
            const F4 c = Centroid(x);
            if (bn.Bins(c)[axis] < bin) break;
            rb.Grow(x);
            rc.GrowPoint(c);
            --j;
        }
        if (i >= j) break;
        // Reference i belongs right and j - 1 left.
        std::swap(refs.idx[i], refs.idx[j - 1]);
        std::swap(refs.box[i], refs.box[j - 1]);
        const Box4 a = Box4::Of(refs.box[i]), b = Box4::Of(refs.box[j - 1]);
        lb.Grow(a);
        lc.GrowPoint(Centroid(a));
        rb.Grow(b);
        rc.GrowPoint(Centroid(b));
        ++i;
        --j;
    }
    *left = Range{r.begin, i, lb.ToBox(), lc.ToBox()};
    *right = Range{i, r.end, rb.ToBox(), rc.ToBox()};
}

// Partition for a large range on all threads: stable (each side keeps the
// references' order), through the room in refs. Chunks count their left
// references, then write both sides at their places.
void PartitionParallel(const Refs& refs, const Range& r, const Binner& bn, int axis, int32_t bin,
                       Range* left, Range* right) {
    const uint32_t chunks = (r.Count() + kBinChunk - 1) / kBinChunk;
    struct Side {
        uint32_t nl = 0;
        uint32_t leftAt = 0, rightAt = 0;
        Box4 lb = Box4::Empty(), lc = Box4::Empty(), rb = Box4::Empty(), rc = Box4::Empty();
    };
    std::vector<Side> side(chunks);
    auto chunk = [&](size_t c, uint32_t* b, uint32_t* e) {
        *b = r.begin + static_cast<uint32_t>(c) * kBinChunk;
        *e = std::min(r.end, *b + kBinChunk);
    };
    ParallelFor(chunks, 1, [&](size_t cb, size_t ce) {
        for (size_t c = cb; c < ce; ++c) {
            uint32_t b, e;
            chunk(c, &b, &e);
            Side& sd = side[c];
            for (uint32_t i = b; i < e; ++i) {
                const Box4 x = Box4::Of(refs.box[i]);
                const F4 cen = Centroid(x);
                if (bn.Bins(cen)[axis] < bin) {
                    ++sd.nl;
                    sd.lb.Grow(x);
                    sd.lc.GrowPoint(cen);
                } else {
                    sd.rb.Grow(x);
                    sd.rc.GrowPoint(cen);
                }
            }
        }
    });
    uint32_t nl = 0;
    for (const Side& sd : side) nl += sd.nl;
    uint32_t l = r.begin, rr = r.begin + nl;
    Box4 lb = Box4::Empty(), lc = Box4::Empty(), rb = Box4::Empty(), rc = Box4::Empty();
    for (size_t c = 0; c < chunks; ++c) {
        uint32_t b, e;
        chunk(c, &b, &e);
        side[c].leftAt = l;
        side[c].rightAt = rr;
        l += side[c].nl;
        rr += (e - b) - side[c].nl;
        lb.Grow(side[c].lb);
        lc.Grow(side[c].lc);
        rb.Grow(side[c].rb);
        rc.Grow(side[c].rc);
    }
    ParallelFor(chunks, 1, [&](size_t cb, size_t ce) {
        for (size_t c = cb; c < ce; ++c) {
            uint32_t b, e;
            chunk(c, &b, &e);
            uint32_t li = side[c].leftAt, ri = side[c].rightAt;
            for (uint32_t i = b; i < e; ++i) {
                const uint32_t at =
                    bn.Bins(Centroid(Box4::Of(refs.box[i])))[axis] < bin ? li++ : ri++;
                refs.idxTmp[at] = refs.idx[i];
                refs.boxTmp[at] = refs.box[i];
            }
        }
    });
    ParallelFor(chunks, 1, [&](size_t cb, size_t ce) {
        for (size_t c = cb; c < ce; ++c) {
            uint32_t b, e;
            chunk(c, &b, &e);
            std::copy(refs.idxTmp + b, refs.idxTmp + e, refs.idx + b);
            std::copy(refs.boxTmp + b, refs.boxTmp + e, refs.box + b);
        }
    });
    *left = Range{r.begin, r.begin + nl, lb.ToBox(), lc.ToBox()};
    *right = Range{r.begin + nl, r.end, rb.ToBox(), rc.ToBox()};
}

Range BoundsOf(const Refs& refs, uint32_t b, uint32_t e) {
    Box4 bounds = Box4::Empty(), cb = Box4::Empty();
    for (uint32_t i = b; i < e; ++i) {
        const Box4 x = Box4::Of(refs.box[i]);
        bounds.Grow(x);
        cb.GrowPoint(Centroid(x));
    }
    return Range{b, e, bounds.ToBox(), cb.ToBox()};
}

// Splits r (more than one reference) in two non-empty ranges.
void SplitRange(const Refs& refs, const Range& r, uint32_t depth, bool parallel, Range* left,
                Range* right) {
    const uint32_t n = r.Count();
    TORVANE_DCHECK(n >= 2);
    SplitChoice s;
    Binner bn(r.cbounds);
    if (depth < kMedianDepth) {
        Bins bins;
        bins.Clear();
        if (parallel && n >= kParallelBinning) {
            const uint32_t chunks = (n + kBinChunk - 1) / kBinChunk;
            std::vector<Bins> part(chunks);
            ParallelFor(chunks, 1, [&](size_t cb, size_t ce) {
                for (size_t c = cb; c < ce; ++c) {
                    part[c].Clear();
                    const uint32_t b = r.begin + static_cast<uint32_t>(c) * kBinChunk;
                    BinRefs(refs.box, b, std::min(r.end, b + kBinChunk), bn, &part[c]);
                }
            });
            for (const Bins& p : part) bins.Add(p);
        } else {
            BinRefs(refs.box, r.begin, r.end, bn, &bins);
        }
        s = BestSplit(bins);
    }
    if (s.axis < 0) {
        // Every centroid in one place, or deep enough: halve the range.
        const uint32_t mid = r.begin + n / 2;
        *left = BoundsOf(refs, r.begin, mid);
        *right = BoundsOf(refs, mid, r.end);
        return;
    }
    if (parallel && n >= kParallelBinning && refs.idxTmp != nullptr)
        PartitionParallel(refs, r, bn, s.axis, s.bin, left, right);
    else
        Partition(refs, r, bn, s.axis, s.bin, left, right);
    TORVANE_DCHECK(left->Count() == s.nl);
}

// The children of a node over r: up to kBvhWidth ranges, made by splitting the
// child of largest area that holds more than a leaf, first of equals.
int OpenNode(const Refs& refs, const Range& r, uint32_t depth, bool parallel,
             Range out[kBvhWidth]) {
    out[0] = r;
    int n = 1;
    while (n < kBvhWidth) {
        int pick = -1;
        float area = -1;
        for (int i = 0; i < n; ++i) {
            if (out[i].Count() <= kBvhLeafMax) continue;
            // Deep down, the largest count: halving splits then divide every
            // range by the node's width.
            const float a = depth < kMedianDepth ? out[i].bounds.HalfArea()
                                                 : static_cast<float>(out[i].Count());
            if (pick < 0 || a > area) {
                pick = i;
                area = a;
            }
        }
        if (pick < 0) break;
        Range a, b;
        SplitRange(refs, out[pick], depth, parallel, &a, &b);
        out[pick] = a;
        out[n++] = b;
    }
    return n;
}

BvhNode MakeNode(const Range ch[kBvhWidth], int n) {
    BvhNode node;
    for (int c = 0; c < kBvhWidth; ++c) {
        for (int k = 0; k < 3; ++k) {
            node.lo[k][c] = c < n ? ch[c].bounds.lo[k] : kInf;
            node.hi[k][c] = c < n ? ch[c].bounds.hi[k] : -kInf;
        }
        node.child[c] = kBvhEmpty;
        node.reserved[c] = 0;
    }
    return node;
}

// A leaf waiting for its block: its first reference, its count, and the
// node slot that points at it (whose leaf word tells block and lane once
// the leaves are packed).
struct LeafRef {
    uint32_t begin;
    uint32_t packed; // node (bits 5-31), slot (2-4), count - 1 (0-1)

    LeafRef(uint32_t b, uint32_t count, uint32_t node, uint32_t slot)
        : begin(b), packed(node << 5 | slot << 2 | (count - 1)) {}
    uint32_t Count() const { return (packed & 3u) + 1; }
    uint32_t Slot() const { return (packed >> 2) & 7u; }
    uint32_t Node() const { return packed >> 5; }
};
static_assert(kBvhWidth <= 8 && kBvhLeafMax == 4);

// The nodes and leaves of one subtree, numbered from 0, in storage the
// building thread did not allocate: its allocations would stay with that
// thread's heap after the build. A subtree over c > 4 references has at
// most 8c/35 + 1 nodes (every node holds more than four triangles, and one
// with fewer than eight children has only leaves) and at most c leaves.
struct Part {
    BvhNode* nodes = nullptr;
    uint32_t numNodes = 0, capNodes = 0;
    LeafRef* leaves = nullptr;
    uint32_t numLeaves = 0, capLeaves = 0;
    uint32_t blocks = 0;
    uint32_t depth = 0;

    static uint32_t NodeBound(uint32_t c) { return static_cast<uint32_t>(8ull * c / 35) + 2; }
};

// Builds the subtree over r into p; false if p's storage ran out (the
// bounds above make that impossible).
bool BuildSubtree(const Refs& refs, const Range& r, uint32_t depth, Part* p) {
    Range ch[kBvhWidth];
    const int n = OpenNode(refs, r, depth, false, ch);
    if (p->numNodes == p->capNodes) return false;
    const uint32_t me = p->numNodes++;
    p->nodes[me] = MakeNode(ch, n);
    p->depth = std::max(p->depth, depth + 1);
    for (int c = 0; c < n; ++c) {
        if (ch[c].Count() <= kBvhLeafMax) {
            if (p->numLeaves == p->capLeaves) return false;
            p->leaves[p->numLeaves++] = LeafRef(ch[c].begin, ch[c].Count(), me, c);
            continue;
        }
        const uint32_t sub = p->numNodes;
        if (!BuildSubtree(refs, ch[c], depth + 1, p)) return false;
        p->nodes[me].child[c] = sub;
    }
    return true;
}

// Consecutive leaves share a block while they fit in its free lanes; each
// leaf's word goes into its slot. Returns the number of blocks.
uint32_t PackLeaves(BvhNode* nodes, const LeafRef* leaves, size_t n) {
    uint32_t block = 0, used = 0;
    for (size_t i = 0; i < n; ++i) {
        const LeafRef& l = leaves[i];
        if (i > 0 && used + l.Count() > 4) {
            ++block;
            used = 0;
        }
        nodes[l.Node()].child[l.Slot()] = BvhLeafWord(block, used, l.Count());
        used += l.Count();
    }
    return n > 0 ? block + 1 : 0;
}

// A node of the top of the tree waiting to be opened, and where it hangs.
struct Pending {
    Range r;
    uint32_t depth;
    uint32_t parent, slot;
};

// ---- Faces ----

bool Finite(const _ZK_VEC3D_F32& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Whether the collision space can ever return the face.
bool UsableFace(const BvhMesh& m, uint32_t f) {
    if (m.Positions == nullptr || m.Faces == nullptr) return false;
    const _ZK_LFACE& t = m.Faces[f];
    if (!FaceInRange(t, m.NumVerts)) return false;
    const _ZK_VEC3D_F32 &a = m.Positions[t.i0], &b = m.Positions[t.i1], &c = m.Positions[t.i2];
    if (!Finite(a) || !Finite(b) || !Finite(c)) return false;
    // A zero determinant leaves the face out of the octree; an infinite or
    // NaN one gives an inverse whose hits are never accepted.
    _ZK_MAT4X4_F64 M;
    const double det = FaceDeterminant<double>(&M, a, b, c);
    return det != 0 && std::isfinite(det);
}

struct FaceChunk {
    uint32_t mesh, begin, end;
    uint32_t first = 0; // its first reference
};

// ---- The record ----

// The same for the arrays the queries walk: large ones start on a 2 MB
// boundary and ask for huge pages where the system offers them, since the
// queries' scattered reads otherwise spend much of their time on page-table
// misses. (Only for arrays written whole: a huge page is resident as soon as
// any byte of it is touched.)
template <typename E>
E* QueryArray(uint64_t n, void** block) {
    const size_t bytes = sizeof(E) * n;
    constexpr size_t kHuge = size_t(2) << 20;
    if (bytes < 4 * kHuge) return AlignedArray<E>(n, block);
    *block = ZK_MAlloc(bytes + kHuge);
    if (*block == nullptr) return nullptr;
    const uintptr_t p = reinterpret_cast<uintptr_t>(*block);
    E* a = reinterpret_cast<E*>((p + kHuge - 1) & ~uintptr_t{kHuge - 1});
#if defined(__linux__)
    madvise(a, bytes & ~(kHuge - 1), MADV_HUGEPAGE);
#endif
    return a;
}

// What the record owns, with the allocations behind the aligned arrays.
struct Owned {
    BvhRecord rec;
    void* nodesBlock;
    void* blocksBlock;
};
static_assert(offsetof(Owned, rec) == 0);

void FreeOwned(Owned* o) {
    if (o == nullptr) return;
    ZK_MFree(o->rec.meshes);
    ZK_MFree(o->nodesBlock);
    ZK_MFree(o->blocksBlock);
    ZK_MFree(o);
}

Owned* OwnedOf(HZK_CSPACE_BVH__* bvh) {
    if (ZK_IsInvalidHandle_(bvh, kBvhKey)) return nullptr;
    return static_cast<Owned*>(ZK_GetResource_(bvh));
}

// Hands the pages of freed temporaries back to the system before the next
// large arrays are made: the allocator keeps freed blocks below its mapping
// threshold, and the build's peak would count them twice.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// RAII for the build's temporary ZK_MAlloc arrays.
template <typename E>
struct Temp {
    E* p = nullptr;
    explicit Temp(uint64_t n) : p(n > 0 ? static_cast<E*>(ZK_MAlloc(sizeof(E) * n)) : nullptr) {}
    ~Temp() { ZK_MFree(p); }
    void Free() {
        ZK_MFree(p);
        p = nullptr;
    }
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
};

int32_t Build(Owned* o, const _ZK_MESH_RAW_F32* items, uint32_t count, uint32_t threads) {
    BvhRecord& R = o->rec;
    // Meshes and their first face numbers.
    if (count > 0) {
        R.meshes = static_cast<BvhMesh*>(ZK_CAlloc(count, sizeof(BvhMesh)));
        if (R.meshes == nullptr) return ZK_CSPACE_BVH_E_ALLOC;
    }
    R.numMeshes = count;
    uint64_t total = 0;
    std::vector<FaceChunk> chunks;
    for (uint32_t m = 0; m < count; ++m) {
        BvhMesh& e = R.meshes[m];
        e.Positions = items[m].Positions;
        e.Faces = items[m].Faces;
        e.NumVerts = items[m].NumVerts;
        e.NumFaces = items[m].NumFaces;
        e.Base = static_cast<uint32_t>(total);
        total += e.NumFaces;
        if (total > kBvhMaxFaces) return ZK_CSPACE_BVH_E_SIZE;
        for (uint32_t b = 0; b < e.NumFaces; b += kFaceChunk)
            chunks.push_back({m, b, std::min(e.NumFaces, b + kFaceChunk)});
    }

    // The usable faces, counted per chunk, then written as references in
    // face order.
    Temp<uint8_t> usable(total);
    if (total > 0 && usable.p == nullptr) return ZK_CSPACE_BVH_E_ALLOC;
    ParallelFor(chunks.size(), 1, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
            FaceChunk& c = chunks[i];
            const BvhMesh& m = R.meshes[c.mesh];
            uint32_t n = 0;
            for (uint32_t f = c.begin; f < c.end; ++f) {
                const bool ok = UsableFace(m, f);
                usable.p[m.Base + f] = ok ? 1 : 0;
                n += ok ? 1u : 0u;
            }
            c.first = n; // its count, for now
        }
    });
    uint32_t numRefs = 0;
    for (FaceChunk& c : chunks) {
        const uint32_t n = c.first;
        c.first = numRefs;
        numRefs += n;
    }
    R.numTriangles = numRefs;
    if (numRefs == 0) return ZK_CSPACE_OK;

    Temp<uint32_t> idx(numRefs);
    Temp<Box> boxes(numRefs);
    if (idx.p == nullptr || boxes.p == nullptr) return ZK_CSPACE_BVH_E_ALLOC;
    Refs refs{idx.p, boxes.p};
    std::vector<float> chunkVmax(chunks.size(), 0.0f);
    ParallelFor(chunks.size(), 1, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
            const FaceChunk& c = chunks[i];
            const BvhMesh& m = R.meshes[c.mesh];
            uint32_t k = c.first;
            float vmax = 0;
            for (uint32_t f = c.begin; f < c.end; ++f) {
                if (usable.p[m.Base + f] == 0) continue;
                const _ZK_LFACE& t = m.Faces[f];
                Box bx = Box::Empty();
                for (int32_t v : {t.i0, t.i1, t.i2}) {
                    const float p[3] = {m.Positions[v].x, m.Positions[v].y, m.Positions[v].z};
                    for (int a = 0; a < 3; ++a) {
                        bx.lo[a] = std::min(bx.lo[a], p[a]);
                        bx.hi[a] = std::max(bx.hi[a], p[a]);
                        vmax = std::max(vmax, std::fabs(p[a]));
                    }
                }
                refs.idx[k] = m.Base + f;
                refs.box[k] = bx;
                ++k;
            }
            chunkVmax[i] = vmax;
        }
    });
    usable.Free();
    for (float v : chunkVmax) R.vmax = std::max(R.vmax, v);

    // The top of the tree, level by level, with room to partition its large
    // ranges on all threads (without it, they are partitioned in place).
    Temp<uint32_t> idxTmp(numRefs >= kParallelBinning ? numRefs : 0);
    Temp<Box> boxTmp(numRefs >= kParallelBinning ? numRefs : 0);
    if (idxTmp.p != nullptr && boxTmp.p != nullptr) {
        refs.idxTmp = idxTmp.p;
        refs.boxTmp = boxTmp.p;
    }
    Range root = BoundsOf(refs, 0, 0);
    {
        std::vector<Box> partB(chunks.size()), partC(chunks.size());
        ParallelFor(chunks.size(), 1, threads, [&](size_t b, size_t e) {
            for (size_t i = b; i < e; ++i) {
                const uint32_t first = chunks[i].first;
                const uint32_t last = i + 1 < chunks.size() ? chunks[i + 1].first : numRefs;
                const Range r = BoundsOf(refs, first, last);
                partB[i] = r.bounds;
                partC[i] = r.cbounds;
            }
        });
        root.end = numRefs;
        Box4 rb = Box4::Empty(), rc = Box4::Empty();
        for (size_t i = 0; i < chunks.size(); ++i) {
            rb.Grow(Box4::Of(partB[i]));
            rc.Grow(Box4::Of(partC[i]));
        }
        root.bounds = rb.ToBox();
        root.cbounds = rc.ToBox();
    }
    for (int k = 0; k < 3; ++k)
        R.extent = std::max(R.extent, root.bounds.hi[k] - root.bounds.lo[k]);

    std::vector<BvhNode> topNodes;
    std::vector<LeafRef> topLeaves;
    uint32_t topDepth = 0;
    std::vector<Pending> tasks;
    std::vector<Pending> frontier{{root, 0, kNone, 0}};
    std::atomic<bool> failed{false};
    while (!frontier.empty()) {
        struct Opened {
            Range ch[kBvhWidth];
            int n = 0;
        };
        std::vector<Opened> opened(frontier.size());
        if (frontier.size() < kSideBySide) {
            // A few ranges (the root's level): one at a time, each split on
            // all threads.
            for (size_t i = 0; i < frontier.size(); ++i)
                opened[i].n = OpenNode(refs, frontier[i].r, frontier[i].depth, true, opened[i].ch);
        } else {
            ParallelFor(frontier.size(), 1, threads, [&](size_t b, size_t e) {
                for (size_t i = b; i < e; ++i)
                    opened[i].n =
                        OpenNode(refs, frontier[i].r, frontier[i].depth, false, opened[i].ch);
            });
        }
        std::vector<Pending> next;
        for (size_t i = 0; i < frontier.size(); ++i) {
            const Pending& p = frontier[i];
            const uint32_t me = static_cast<uint32_t>(topNodes.size());
            topNodes.push_back(MakeNode(opened[i].ch, opened[i].n));
            topDepth = std::max(topDepth, p.depth + 1);
            if (p.parent != kNone) topNodes[p.parent].child[p.slot] = me;
            for (int c = 0; c < opened[i].n; ++c) {
                const Range& r = opened[i].ch[c];
                const uint32_t slot = static_cast<uint32_t>(c);
                if (r.Count() <= kBvhLeafMax)
                    topLeaves.push_back(LeafRef(r.begin, r.Count(), me, slot));
                else if (r.Count() <= kTaskSize)
                    tasks.push_back({r, p.depth + 1, me, slot});
                else
                    next.push_back({r, p.depth + 1, me, slot});
            }
        }
        frontier.swap(next);
    }

    refs.idxTmp = nullptr;
    refs.boxTmp = nullptr;
    idxTmp.Free();
    boxTmp.Free();
    ReturnFreedMemory();

    // The subtrees below the top, one per thread at a time, into storage
    // made here.
    std::vector<Part> parts(tasks.size());
    uint64_t capNodes = 0, capLeaves = 0;
    for (size_t i = 0; i < tasks.size(); ++i) {
        parts[i].capNodes = Part::NodeBound(tasks[i].r.Count());
        parts[i].capLeaves = tasks[i].r.Count();
        capNodes += parts[i].capNodes;
        capLeaves += parts[i].capLeaves;
    }
    void* scratchNodesBlock = nullptr;
    Temp<LeafRef> scratchLeaves(capLeaves);
    BvhNode* scratchNodes = AlignedArray<BvhNode>(capNodes, &scratchNodesBlock);
    struct FreeScratch {
        void** block;
        ~FreeScratch() { ZK_MFree(*block); }
    } freeScratch{&scratchNodesBlock};
    if ((capNodes > 0 && scratchNodes == nullptr) || (capLeaves > 0 && scratchLeaves.p == nullptr))
        return ZK_CSPACE_BVH_E_ALLOC;
    for (size_t i = 0, n = 0, l = 0; i < parts.size(); ++i) {
        parts[i].nodes = scratchNodes + n;
        parts[i].leaves = scratchLeaves.p + l;
        n += parts[i].capNodes;
        l += parts[i].capLeaves;
    }
    ParallelFor(tasks.size(), 1, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
            Part& p = parts[i];
            if (!BuildSubtree(refs, tasks[i].r, tasks[i].depth, &p)) {
                failed.store(true, std::memory_order_relaxed);
                continue;
            }
            p.blocks = PackLeaves(p.nodes, p.leaves, p.numLeaves);
        }
    });
    TORVANE_DCHECK(!failed.load());
    if (failed.load()) return ZK_CSPACE_BVH_E_ALLOC;
    const uint32_t topBlocks = PackLeaves(topNodes.data(), topLeaves.data(), topLeaves.size());
    boxes.Free();
    ReturnFreedMemory();

    // Numbers: the top's nodes and blocks first, then each part's in turn.
    std::vector<uint64_t> nodeBase(parts.size()), blockBase(parts.size());
    uint64_t numNodes = topNodes.size(), numBlocks = topBlocks, numLeaves = topLeaves.size();
    R.depth = topDepth;
    for (size_t i = 0; i < parts.size(); ++i) {
        nodeBase[i] = numNodes;
        blockBase[i] = numBlocks;
        numNodes += parts[i].numNodes;
        numBlocks += parts[i].blocks;
        numLeaves += parts[i].numLeaves;
        R.depth = std::max(R.depth, parts[i].depth);
    }
    if (numNodes >= kBvhLeafBit || numBlocks >= kBvhMaxBlocks) return ZK_CSPACE_BVH_E_SIZE;
    for (size_t i = 0; i < tasks.size(); ++i)
        topNodes[tasks[i].parent].child[tasks[i].slot] = static_cast<uint32_t>(nodeBase[i]);

    R.nodes = QueryArray<BvhNode>(numNodes, &o->nodesBlock);
    if (R.nodes == nullptr) return ZK_CSPACE_BVH_E_ALLOC;
    R.numNodes = numNodes;
    std::copy(topNodes.begin(), topNodes.end(), R.nodes);
    std::vector<BvhNode>().swap(topNodes);
    ParallelFor(parts.size(), 1, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
            BvhNode* dst = R.nodes + nodeBase[i];
            for (uint32_t n = 0; n < parts[i].numNodes; ++n) {
                BvhNode node = parts[i].nodes[n];
                for (uint32_t& w : node.child) {
                    if (w == kBvhEmpty) continue;
                    w += static_cast<uint32_t>(BvhIsLeaf(w) ? blockBase[i] : nodeBase[i]);
                }
                dst[n] = node;
            }
        }
    });
    ZK_MFree(scratchNodesBlock);
    scratchNodesBlock = nullptr;

    // The blocks, filled from the references and the meshes' corners.
    R.blocks = QueryArray<BvhBlock>(numBlocks, &o->blocksBlock);
    if (R.blocks == nullptr) return ZK_CSPACE_BVH_E_ALLOC;
    R.numBlocks = numBlocks;
    R.numLeaves = numLeaves;
    // The leaves of one part: their nodes from nodeBase on, their blocks
    // from blockBase on.
    auto fill = [&](const LeafRef* leaves, size_t n, uint64_t nodeBase, uint64_t blockBase,
                    uint32_t blocks) {
        for (uint32_t k = 0; k < blocks; ++k) {
            BvhBlock& blk = R.blocks[blockBase + k];
            std::memset(&blk, 0, sizeof blk);
            for (uint32_t& f : blk.face) f = kBvhNoFace;
        }
        for (size_t i = 0; i < n; ++i) {
            const LeafRef& l = leaves[i];
            const uint32_t word = R.nodes[nodeBase + l.Node()].child[l.Slot()];
            BvhBlock& blk = R.blocks[BvhLeafBlock(word)];
            const uint32_t lane = BvhLeafLane(word);
            for (uint32_t j = 0; j < l.Count(); ++j) {
                const uint32_t g = refs.idx[l.begin + j];
                const BvhMesh* m = BvhMeshOfNumber(R, g);
                const _ZK_LFACE& t = m->Faces[g - m->Base];
                const int32_t v[3] = {t.i0, t.i1, t.i2};
                float lmax = 0, cmax = 0;
                for (int c = 0; c < 3; ++c) {
                    const _ZK_VEC3D_F32& q = m->Positions[v[c]];
                    const float x[3] = {q.x, q.y, q.z};
                    for (int a = 0; a < 3; ++a) {
                        blk.p[c][a][lane + j] = x[a];
                        cmax = std::max(cmax, std::fabs(x[a]));
                    }
                }
                for (int c = 1; c < 3; ++c)
                    for (int a = 0; a < 3; ++a)
                        lmax = std::max(lmax,
                                        std::fabs(blk.p[c][a][lane + j] - blk.p[0][a][lane + j]));
                const bool force = cmax > kBvhFloatRange || lmax < kBvhTinyEdge;
                blk.face[lane + j] = g | (force ? kBvhForceExact : 0u);
            }
        }
    };
    fill(topLeaves.data(), topLeaves.size(), 0, 0, topBlocks);
    ParallelFor(parts.size(), 1, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i)
            fill(parts[i].leaves, parts[i].numLeaves, nodeBase[i], blockBase[i], parts[i].blocks);
    });
    return ZK_CSPACE_OK;
}

} // namespace

const BvhRecord* BvhRecordOf(const HZK_CSPACE_BVH__* bvh) {
    if (ZK_IsInvalidHandle_(bvh, kBvhKey)) return nullptr;
    return static_cast<const BvhRecord*>(ZK_GetResource_(bvh));
}

} // namespace torvane::render

using namespace torvane::render;

extern "C" {

int32_t ZK_CSpaceBVH_Create_f64(HZK_CSPACE_BVH__** out, const _ZK_MESH_RAW_F32* items,
                                uint32_t count, uint32_t threads) {
    if (out == nullptr) return ZK_CSPACE_E_ARG;
    *out = nullptr;
    if (items == nullptr && count > 0) return ZK_CSPACE_E_ARG;
    auto* o = static_cast<Owned*>(ZK_MAlloc(sizeof(Owned)));
    if (o == nullptr) return ZK_CSPACE_BVH_E_ALLOC;
    std::memset(o, 0, sizeof *o);
    void* handle = ZK_ZeroResource_(&o->rec, kBvhKey);
    int32_t rc;
    try {
        if (threads == 0) threads = torvane::ParallelFor_DefaultThreads();
        torvane::TWorkerPoolScope pool(threads);
        rc = Build(o, items, count, threads);
    } catch (const std::bad_alloc&) {
        rc = ZK_CSPACE_BVH_E_ALLOC;
    }
    if (rc != ZK_CSPACE_OK) {
        FreeOwned(o);
        return rc;
    }
    *out = static_cast<HZK_CSPACE_BVH__*>(handle);
    return ZK_CSPACE_OK;
}

int32_t ZK_CSpaceBVH_Release_f64(HZK_CSPACE_BVH__* bvh) {
    if (bvh == nullptr) return ZK_CSPACE_OK;
    Owned* o = OwnedOf(bvh);
    if (o == nullptr) return ZK_CSPACE_E_ARG;
    o->rec.Key = 0; // a stale handle is refused from now on
    FreeOwned(o);
    return ZK_CSPACE_OK;
}

int32_t ZK_CSpaceBVH_GetFaceFrame_f64(const HZK_CSPACE_BVH__* bvh, _ZK_FACE_INDEX face,
                                      _ZK_MAT4X4_F64* outFrame, _ZK_MAT4X4_F64* outFrameInv) {
    const BvhRecord* R = BvhRecordOf(bvh);
    if (R == nullptr) return ZK_CSPACE_E_ARG;
    const uint32_t m = MeshOf(face), f = FaceOf(face);
    if (face < 0 || m >= R->numMeshes) return ZK_CSPACE_BVH_E_FACE;
    const BvhMesh& e = R->meshes[m];
    if (f >= e.NumFaces || e.Positions == nullptr || e.Faces == nullptr)
        return ZK_CSPACE_BVH_E_FACE;
    const _ZK_LFACE& t = e.Faces[f];
    if (!FaceInRange(t, e.NumVerts)) return ZK_CSPACE_BVH_E_FACE;
    // The octree stores its face matrices by the same rule.
    _ZK_MAT4X4_F64 M, inv;
    FaceFrame<double>(&M, &inv, e.Positions[t.i0], e.Positions[t.i1], e.Positions[t.i2]);
    if (outFrame != nullptr) *outFrame = M;
    if (outFrameInv != nullptr) *outFrameInv = inv;
    return ZK_CSPACE_OK;
}

int32_t ZK_CSpaceBVH_GetStats(const HZK_CSPACE_BVH__* bvh, _ZK_CSPACE_BVH_STATS* out) {
    const BvhRecord* R = BvhRecordOf(bvh);
    if (R == nullptr || out == nullptr) return ZK_CSPACE_E_ARG;
    out->Triangles = R->numTriangles;
    out->Nodes = R->numNodes;
    out->Leaves = R->numLeaves;
    out->Blocks = R->numBlocks;
    out->Bytes = sizeof(Owned) + sizeof(BvhMesh) * R->numMeshes + sizeof(BvhNode) * R->numNodes +
                 sizeof(BvhBlock) * R->numBlocks;
    out->Depth = R->depth;
    return ZK_CSPACE_OK;
}

const char* ZK_CSpaceBVH_StatusString(int32_t code) {
    switch (code) {
    case ZK_CSPACE_OK: return "OK";
    case ZK_CSPACE_E_ARG: return "Invalid handle or null argument";
    case ZK_CSPACE_BVH_E_FACE: return "Face index outside the meshes";
    case ZK_CSPACE_BVH_E_ALLOC: return "Out of memory";
    case ZK_CSPACE_BVH_E_SIZE: return "Too many triangles";
    default: return "Unknown status";
    }
}

} // extern "C"

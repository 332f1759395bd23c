// Binary pixel trees: one algorithm over the dimension D, exported as the
// BinPix1D_, BinPix2D_ and BinPix3D_ functions.
#include "render/binpix.h"

#include "foundation/zk_core.h"
#include "render/binpix_internal.h"

namespace {

using namespace binpix;

// Builds, prunes and searches trees of repeatedly halved cells, with one set of templates serving
// all three dimensions. Create makes a root, GenerateSub hangs a full set of children below a
// node, and GetSubPixel or Locate lead down again while GetParent leads up. Geometry is not stored
// per axis but computed by Along from a node's Src and Size. SubMask mirrors which Children
// entries are non-null, so code that changes one has to change the other. The macros and wrappers
// at the end turn the templates into the exported C functions, fixing D and the scalar type.
template <int D>
_BINPIX_RES<D>* NewNode(_BINPIX_RES<D>* parent, void* data) {
    auto* rec = static_cast<_BINPIX_RES<D>*>(ZK_MAlloc(sizeof(_BINPIX_RES<D>)));
    if (rec == nullptr) return nullptr;
    // Src, Children and SubMask get no value later in this function, so they rely on being zeroed
    // here. A root's cell 0, the null tests in FreeSubtree and the "already split" test in
    // GenerateSub all depend on that.
    ZK_ZeroResource_(rec, kKey<D>);
    rec->Parent = parent;
    rec->Data = data;
    // GenerateSub refuses a parent at BINPIX_MAX_LEVEL before allocating, so the level passed here
    // is at most 31.
    SetLevel<D>(rec, parent != nullptr ? parent->Level + 1u : 0u);
    return rec;
}

// Frees this one record. Its children, its slot and mask bit in the parent, and whatever Data
// points to are left alone, so the caller has to have dealt with them.
template <int D>
void FreeNode(_BINPIX_RES<D>* rec) {
    rec->Key = 0;
    ZK_MFree(rec);
}

// Depth first: the children's subtrees, then the node. Depth is at most 32.
template <int D>
void FreeSubtree(_BINPIX_RES<D>* rec) {
    // Goes through all slots and tests for null, because pruning can leave gaps: children 0 and 3
    // may exist without 1 and 2.
    for (uint32_t c = 0; c < _BINPIX_RES<D>::kNumChildren; ++c) {
        _BINPIX_RES<D>* child = rec->Children[c];
        if (child != nullptr) FreeSubtree<D>(child);
    }
    // Has to come last, since the loop reads rec->Children.
    FreeNode<D>(rec);
}

// Passing no parent is what makes the node a root: it gets Level 0, and Release will accept it
// later.
template <int D>
Handle<D> Create(void* data) {
    return HandleOf<D>(NewNode<D>(nullptr, data));
}

// Works on whole trees. Freeing a node from the middle would leave its parent with a dangling
// Children entry and a set mask bit, so a node with a parent is refused; ReleaseNullDataSubs is
// the way to remove single leaves. On success every handle into the tree becomes invalid.
template <int D>
int32_t Release(Handle<D> node) {
    // Tested before the key, because CheckedRes would turn a null handle into BINPIX_E_KEY.
    if (node == nullptr) return BINPIX_OK;
    _BINPIX_RES<D>* rec = CheckedRes<D>(node);
    if (rec == nullptr) return BINPIX_E_KEY;
    if (rec->Parent != nullptr) return BINPIX_E_HAS_PARENT;
    FreeSubtree<D>(rec);
    return BINPIX_OK;
}

// Works in two passes: the first allocates the children with parent, level and data, the second
// gives them their coordinates and links them into the node. data must hold kNumChildren entries;
// null entries are allowed and make that child a candidate for ReleaseNullDataSubs.
template <int D>
int32_t GenerateSub(Handle<D> node, void* const* data) {
    constexpr uint32_t n = _BINPIX_RES<D>::kNumChildren;
    _BINPIX_RES<D>* rec = CheckedRes<D>(node);
    if (rec == nullptr) return BINPIX_E_KEY;
    // One remaining child is enough to stop here with success. The data pointers are then ignored
    // and pruned children are not recreated: a 3D node with mask 0xFE keeps its seven children.
    // Once pruning has removed them all, the mask is 0 and the node can be split again.
    if (rec->SubMask != 0) return BINPIX_OK;
    // A node at level 30 can still be split; its children at level 31 cannot.
    if (rec->Level >= BINPIX_MAX_LEVEL) return BINPIX_E_DEPTH;
    // All children first, so a failed allocation leaves the node unsplit.
    _BINPIX_RES<D>* children[n];
    for (uint32_t c = 0; c < n; ++c) {
        children[c] = NewNode<D>(rec, data[c]);
        // children[c] is null at this point, so the cleanup steps down before freeing: a failure
        // at c = 3 frees 2, 1 and 0. Nothing in rec has changed yet, so no link to the freed nodes
        // remains.
        if (children[c] == nullptr) {
            while (c > 0) FreeNode<D>(children[--c]);
            return BINPIX_E_ALLOC;
        }
    }
    for (uint32_t c = 0; c < n; ++c) {
        // Bit a of c picks the lower or upper half along axis a. In 2D, child 2 (binary 10) of
        // cell (3, 5) gets x = 2 * 3 + 0 = 6 and y = 2 * 5 + 1 = 11.
        for (int a = 0; a < D; ++a) children[c]->Src[a] = 2 * rec->Src[a] + ((c >> a) & 1u);
        rec->Children[c] = children[c];
    }
    // Sets the low n bits: 0x3 for two children, 0xF for four, 0xFF for eight, which just fills
    // the 8-bit value.
    rec->SubMask = static_cast<uint8_t>((1u << n) - 1);
    return BINPIX_OK;
}

// Looks at direct children and does not descend. To prune a whole tree, call it on the deepest
// parents first, because a node counts as childless only after its own children are gone. The
// result is BINPIX_OK even when nothing was freed. Handles to freed children become invalid.
template <int D>
int32_t ReleaseNullDataSubs(Handle<D> node) {
    _BINPIX_RES<D>* rec = CheckedRes<D>(node);
    if (rec == nullptr) return BINPIX_E_KEY;
    for (uint32_t c = 0; c < _BINPIX_RES<D>::kNumChildren; ++c) {
        _BINPIX_RES<D>* child = rec->Children[c];
        // A child that has children stays even without data, since freeing it would cut off its
        // subtree.
        if (child == nullptr || child->Data != nullptr || child->SubMask != 0) continue;
        FreeNode<D>(child);
        rec->Children[c] = nullptr;
        // Clears bit c alone: mask 1111 with c = 2 becomes 1011. This keeps the mask in step with
        // the slot just set to null.
        rec->SubMask = static_cast<uint8_t>(rec->SubMask & ~(1u << c));
    }
    return BINPIX_OK;
}

template <int D>
Handle<D> GetParent(Handle<D> node) {
    _BINPIX_RES<D>* rec = CheckedRes<D>(node);
    return rec != nullptr ? HandleOf<D>(rec->Parent) : nullptr;
}

// The previous pointer is dropped without being freed, so the caller must still hold it if it owns
// the object. Storing null in a childless node lets the next ReleaseNullDataSubs on its parent
// free that node.
template <int D>
int32_t SetData(Handle<D> node, void* data) {
    _BINPIX_RES<D>* rec = CheckedRes<D>(node);
    if (rec == nullptr) return BINPIX_E_KEY;
    rec->Data = data;
    return BINPIX_OK;
}

// kNumChildren is a power of two, so the mask keeps the index inside the array. An index that is
// too large therefore wraps to another child instead of failing: in 2D, c = 5 gives child 5 & 3 =
// 1.
template <int D>
Handle<D> GetSubPixel(Handle<D> node, uint32_t c) {
    return HandleOf<D>(Res<D>(node)->Children[c & (_BINPIX_RES<D>::kNumChildren - 1)]);
}

// Cell geometry along one axis: the cell's minimum (offset 0), centre (0.5)
// or maximum (1) in tree units. Exact in double for every level; the single
// precision forms round that exact value once.
template <int D, typename T>
T Along(Handle<D> node, int axis, double offset) {
    const _BINPIX_RES<D>* rec = Res<D>(node);
    // Adding the double offset first makes the sum a double, so Src + 1 cannot wrap as an integer.
    // For Src = 3 at level 2 (Size 0.25) the results are 0.75, 0.875 and 1.0. In float, deep cells
    // can lose their width: the last cell of level 31 has minimum 1 - 2^-31, which rounds to 1.0f,
    // the same as its maximum.
    return static_cast<T>((rec->Src[axis] + offset) * rec->Size);
}

// Null is passed on as null instead of going through Res. p is not const, so callers should hand
// over an array whose contents they no longer need, as the exported wrappers do with a local one.
// The binpix:: qualifier selects the search over records, not this function of the same name.
template <int D, typename T>
Handle<D> Locate(Handle<D> node, T* p) {
    return HandleOf<D>(binpix::Locate<D, T>(node != nullptr ? Res<D>(node) : nullptr, p));
}

constexpr double kMin = 0.0, kAvr = 0.5, kMax = 1.0;

} // namespace

// The functions every member has; P is the prefix, D the dimension.
#define BINPIX_COMMON_FUNCTIONS(P, D)                                                              \
    Handle<D> P##_Create(void* data) {                                                             \
        return Create<D>(data);                                                                    \
    }                                                                                              \
    int32_t P##_Release(Handle<D> node) {                                                          \
        return Release<D>(node);                                                                   \
    }                                                                                              \
    int32_t P##_ReleaseNullDataSubs(Handle<D> node) {                                              \
        return ReleaseNullDataSubs<D>(node);                                                       \
    }                                                                                              \
    uint32_t P##_IsGeneratedSub(Handle<D> node) {                                                  \
        return Res<D>(node)->SubMask;                                                              \
    }                                                                                              \
    Handle<D> P##_GetSubPixel(Handle<D> node, uint32_t c) {                                        \
        return GetSubPixel<D>(node, c);                                                            \
    }                                                                                              \
    Handle<D> P##_GetParent(Handle<D> node) {                                                      \
        return GetParent<D>(node);                                                                 \
    }                                                                                              \
    int32_t P##_SetData(Handle<D> node, void* data) {                                              \
        return SetData<D>(node, data);                                                             \
    }                                                                                              \
    void* P##_GetData(Handle<D> node) {                                                            \
        return Res<D>(node)->Data;                                                                 \
    }                                                                                              \
    uint32_t P##_Get_Level(Handle<D> node) {                                                       \
        return Res<D>(node)->Level;                                                                \
    }                                                                                              \
    double P##_GetSize_f64(Handle<D> node) {                                                       \
        return Res<D>(node)->Size;                                                                 \
    }                                                                                              \
    float P##_GetSize_f32(Handle<D> node) {                                                        \
        return static_cast<float>(Res<D>(node)->Size);                                             \
    }

// The getters of one axis A (X, Y, Z) with index I.
#define BINPIX_AXIS_FUNCTIONS(P, D, A, I)                                                          \
    uint32_t P##_Get_Src_##A(Handle<D> node) {                                                     \
        return Res<D>(node)->Src[I];                                                               \
    }                                                                                              \
    double P##_Get_Min_##A##_f64(Handle<D> node) {                                                 \
        return Along<D, double>(node, I, kMin);                                                    \
    }                                                                                              \
    double P##_Get_Avr_##A##_f64(Handle<D> node) {                                                 \
        return Along<D, double>(node, I, kAvr);                                                    \
    }                                                                                              \
    double P##_Get_Max_##A##_f64(Handle<D> node) {                                                 \
        return Along<D, double>(node, I, kMax);                                                    \
    }                                                                                              \
    float P##_Get_Min_##A##_f32(Handle<D> node) {                                                  \
        return Along<D, float>(node, I, kMin);                                                     \
    }                                                                                              \
    float P##_Get_Avr_##A##_f32(Handle<D> node) {                                                  \
        return Along<D, float>(node, I, kAvr);                                                     \
    }                                                                                              \
    float P##_Get_Max_##A##_f32(Handle<D> node) {                                                  \
        return Along<D, float>(node, I, kMax);                                                     \
    }

// Min, Avr and Max of all axes at once, through outputs and as a vector, in
// precision S (f64, f32) with scalar T.
#define BINPIX_2D_POINT_FUNCTIONS(W, OFS, S, T, V)                                                 \
    void BinPix2D_Get_##W##_X_Y_##S(HBINPIX2D node, T* x, T* y) {                                  \
        *x = Along<2, T>(node, 0, OFS);                                                            \
        *y = Along<2, T>(node, 1, OFS);                                                            \
    }                                                                                              \
    V* BinPix2D_Get_##W##_XY_##S(HBINPIX2D node, V* out) {                                         \
        BinPix2D_Get_##W##_X_Y_##S(node, &out->x, &out->y);                                        \
        return out;                                                                                \
    }
// The vector form forwards to the form with separate outputs, so both give identical values. V's
// members must be of type T exactly, because their addresses are passed as T*.
#define BINPIX_3D_POINT_FUNCTIONS(W, OFS, S, T, V)                                                 \
    void BinPix3D_Get_##W##_X_Y_Z_##S(HBINPIX3D node, T* x, T* y, T* z) {                          \
        *x = Along<3, T>(node, 0, OFS);                                                            \
        *y = Along<3, T>(node, 1, OFS);                                                            \
        *z = Along<3, T>(node, 2, OFS);                                                            \
    }                                                                                              \
    V* BinPix3D_Get_##W##_XYZ_##S(HBINPIX3D node, V* out) {                                        \
        BinPix3D_Get_##W##_X_Y_Z_##S(node, &out->x, &out->y, &out->z);                             \
        return out;                                                                                \
    }

extern "C" {

// The last argument of the axis macro must be the Src index of the named axis: X 0, Y 1, Z 2. A
// wrong index below D would still compile and return another axis's values.
BINPIX_COMMON_FUNCTIONS(BinPix1D, 1)
BINPIX_AXIS_FUNCTIONS(BinPix1D, 1, X, 0)

BINPIX_COMMON_FUNCTIONS(BinPix2D, 2)
BINPIX_AXIS_FUNCTIONS(BinPix2D, 2, X, 0)
BINPIX_AXIS_FUNCTIONS(BinPix2D, 2, Y, 1)
BINPIX_2D_POINT_FUNCTIONS(Min, kMin, f64, double, _ZK_VEC2D_F64)
BINPIX_2D_POINT_FUNCTIONS(Avr, kAvr, f64, double, _ZK_VEC2D_F64)
BINPIX_2D_POINT_FUNCTIONS(Max, kMax, f64, double, _ZK_VEC2D_F64)
BINPIX_2D_POINT_FUNCTIONS(Min, kMin, f32, float, _ZK_VEC2D_F32)
BINPIX_2D_POINT_FUNCTIONS(Avr, kAvr, f32, float, _ZK_VEC2D_F32)
BINPIX_2D_POINT_FUNCTIONS(Max, kMax, f32, float, _ZK_VEC2D_F32)

BINPIX_COMMON_FUNCTIONS(BinPix3D, 3)
BINPIX_AXIS_FUNCTIONS(BinPix3D, 3, X, 0)
BINPIX_AXIS_FUNCTIONS(BinPix3D, 3, Y, 1)
BINPIX_AXIS_FUNCTIONS(BinPix3D, 3, Z, 2)
BINPIX_3D_POINT_FUNCTIONS(Min, kMin, f64, double, _ZK_VEC3D_F64)
BINPIX_3D_POINT_FUNCTIONS(Avr, kAvr, f64, double, _ZK_VEC3D_F64)
BINPIX_3D_POINT_FUNCTIONS(Max, kMax, f64, double, _ZK_VEC3D_F64)
BINPIX_3D_POINT_FUNCTIONS(Min, kMin, f32, float, _ZK_VEC3D_F32)
BINPIX_3D_POINT_FUNCTIONS(Avr, kAvr, f32, float, _ZK_VEC3D_F32)
BINPIX_3D_POINT_FUNCTIONS(Max, kMax, f32, float, _ZK_VEC3D_F32)

int32_t BinPix1D_GenerateSub(HBINPIX1D node, void* data0, void* data1) {
    // Position in the array is the child index, so data1 belongs to the upper half. The array must
    // have 2^D entries, as its length is not passed on.
    void* const data[2] = {data0, data1};
    return GenerateSub<1>(node, data);
}
int32_t BinPix2D_GenerateSub(HBINPIX2D node, void* data0, void* data1, void* data2, void* data3) {
    // data1 goes to the cell with upper x and lower y, data2 to the one with lower x and upper y.
    void* const data[4] = {data0, data1, data2, data3};
    return GenerateSub<2>(node, data);
}
int32_t BinPix3D_GenerateSub(HBINPIX3D node, void* data0, void* data1, void* data2, void* data3,
                             void* data4, void* data5, void* data6, void* data7) {
    // For example, data5 goes to child 5 = 1 + 4: upper x, lower y, upper z.
    void* const data[8] = {data0, data1, data2, data3, data4, data5, data6, data7};
    return GenerateSub<3>(node, data);
}

// x is relative to node, not to the tree. To find tree position 0.625 from a node covering 0.5 to
// 0.75, pass (0.625 - 0.5) / 0.25 = 0.5.
HBINPIX1D BinPix1D_GetPixelByPoint_f64(HBINPIX1D node, double x) {
    double p[1] = {x};
    return Locate<1, double>(node, p);
}
HBINPIX1D BinPix1D_GetPixelByPoint_f32(HBINPIX1D node, float x) {
    float p[1] = {x};
    return Locate<1, float>(node, p);
}
HBINPIX2D BinPix2D_GetPixelByPoint_f64(HBINPIX2D node, double x, double y) {
    // p[a] has to be the coordinate of axis a. From a fully split node, (0.25, 0.75) enters child
    // 2; inside that child the point is (0.5, 0.5), so a further split leads to its child 3.
    double p[2] = {x, y};
    return Locate<2, double>(node, p);
}
HBINPIX2D BinPix2D_GetPixelByPoint_f32(HBINPIX2D node, float x, float y) {
    float p[2] = {x, y};
    return Locate<2, float>(node, p);
}
HBINPIX3D BinPix3D_GetPixelByPoint_f64(HBINPIX3D node, double x, double y, double z) {
    // With this order (0.75, 0.25, 0.5) enters child 1 + 4 = 5, as z = 0.5 counts as upper.
    double p[3] = {x, y, z};
    return Locate<3, double>(node, p);
}
// Converting a double to float for this call can push a coordinate out of range: 1 - 2^-31 becomes
// 1.0f, which is no longer below 1.
HBINPIX3D BinPix3D_GetPixelByPoint_f32(HBINPIX3D node, float x, float y, float z) {
    float p[3] = {x, y, z};
    return Locate<3, float>(node, p);
}

} // extern "C"

/*
 * Tests the binary pixel trees in one, two and three dimensions against exact expected cell
 * positions, sizes, links and error codes. Three adapter structs give the C functions a common
 * shape, and a typed fixture runs the shared tests over each adapter, with axis loops and child
 * counts derived from the adapter's dimension. The fixture holds the tree's root and releases it
 * after the test, so a typed test stores its root there and leaves the release to it. Point
 * location is compared with a slower search through the cell bounds, and allocation failure is
 * staged by draining the heap. The plain tests at the end use the 3D functions directly and
 * release their own roots.
 */
#include "render/binpix.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "render/binpix_internal.h"
#include "testing/alloc_limit.h"

namespace {

// One face for the three members, so each behaviour is tested on all of them.
// Getters take an axis number; the per-axis C functions are checked against
// each other through it.
struct Tree1D {
    using H = HBINPIX1D;
    static constexpr int D = 1;
    // Written as a literal instead of the library's constant, so a changed constant fails the root
    // test. The low 16 bits are the key's distance in the packed record: with 8-byte pointers, 8
    // for the parent, 16 for two children, 8 for the data, 4 for one coordinate, 8 for the size
    // and 2 for level and mask make 46 = 0x2E.
    static constexpr uint32_t kKey = 0x0001002E;
    static H Create(void* d) { return BinPix1D_Create(d); }
    static int32_t Release(H h) { return BinPix1D_Release(h); }
    // Child c takes d[c]. The array may be longer than the child count; entries past the second
    // are not read here.
    static int32_t Split(H h, void* const* d) { return BinPix1D_GenerateSub(h, d[0], d[1]); }
    static int32_t Prune(H h) { return BinPix1D_ReleaseNullDataSubs(h); }
    static uint32_t Mask(H h) { return BinPix1D_IsGeneratedSub(h); }
    static H Sub(H h, uint32_t c) { return BinPix1D_GetSubPixel(h, c); }
    static H Parent(H h) { return BinPix1D_GetParent(h); }
    static int32_t SetData(H h, void* d) { return BinPix1D_SetData(h, d); }
    static void* Data(H h) { return BinPix1D_GetData(h); }
    static uint32_t Level(H h) { return BinPix1D_Get_Level(h); }
    static double Size64(H h) { return BinPix1D_GetSize_f64(h); }
    static float Size32(H h) { return BinPix1D_GetSize_f32(h); }
    // The axis number is ignored because a 1D cell has one axis; the parameter keeps the call the
    // same for the three adapters.
    static uint32_t Src(H h, int) { return BinPix1D_Get_Src_X(h); }
    static double Min64(H h, int) { return BinPix1D_Get_Min_X_f64(h); }
    static double Avr64(H h, int) { return BinPix1D_Get_Avr_X_f64(h); }
    static double Max64(H h, int) { return BinPix1D_Get_Max_X_f64(h); }
    static float Min32(H h, int) { return BinPix1D_Get_Min_X_f32(h); }
    static float Avr32(H h, int) { return BinPix1D_Get_Avr_X_f32(h); }
    static float Max32(H h, int) { return BinPix1D_Get_Max_X_f32(h); }
    // Reads p[0] alone, so the shared tests can pass three-element points whatever the dimension.
    static H Locate64(H h, const double* p) { return BinPix1D_GetPixelByPoint_f64(h, p[0]); }
    static H Locate32(H h, const float* p) { return BinPix1D_GetPixelByPoint_f32(h, p[0]); }
};

// The 2D adapter. Axis 0 selects the X functions and any other number selects Y, so callers must
// keep the axis below D.
struct Tree2D {
    using H = HBINPIX2D;
    static constexpr int D = 2;
    // The low half, 0x42 = 66, is 8 + 32 + 8 + 8 + 8 + 2 bytes: the parent, four children, the
    // data, two coordinates, the size, then level and mask.
    static constexpr uint32_t kKey = 0x00020042;
    static H Create(void* d) { return BinPix2D_Create(d); }
    static int32_t Release(H h) { return BinPix2D_Release(h); }
    // The four pointers go in child-number order, where bit 0 of the number means the upper half
    // in x and bit 1 the upper half in y.
    static int32_t Split(H h, void* const* d) {
        return BinPix2D_GenerateSub(h, d[0], d[1], d[2], d[3]);
    }
    static int32_t Prune(H h) { return BinPix2D_ReleaseNullDataSubs(h); }
    static uint32_t Mask(H h) { return BinPix2D_IsGeneratedSub(h); }
    static H Sub(H h, uint32_t c) { return BinPix2D_GetSubPixel(h, c); }
    static H Parent(H h) { return BinPix2D_GetParent(h); }
    static int32_t SetData(H h, void* d) { return BinPix2D_SetData(h, d); }
    static void* Data(H h) { return BinPix2D_GetData(h); }
    static uint32_t Level(H h) { return BinPix2D_Get_Level(h); }
    static double Size64(H h) { return BinPix2D_GetSize_f64(h); }
    static float Size32(H h) { return BinPix2D_GetSize_f32(h); }
    static uint32_t Src(H h, int a) {
        return a == 0 ? BinPix2D_Get_Src_X(h) : BinPix2D_Get_Src_Y(h);
    }
    static double Min64(H h, int a) {
        return a == 0 ? BinPix2D_Get_Min_X_f64(h) : BinPix2D_Get_Min_Y_f64(h);
    }
    static double Avr64(H h, int a) {
        return a == 0 ? BinPix2D_Get_Avr_X_f64(h) : BinPix2D_Get_Avr_Y_f64(h);
    }
    static double Max64(H h, int a) {
        return a == 0 ? BinPix2D_Get_Max_X_f64(h) : BinPix2D_Get_Max_Y_f64(h);
    }
    static float Min32(H h, int a) {
        return a == 0 ? BinPix2D_Get_Min_X_f32(h) : BinPix2D_Get_Min_Y_f32(h);
    }
    static float Avr32(H h, int a) {
        return a == 0 ? BinPix2D_Get_Avr_X_f32(h) : BinPix2D_Get_Avr_Y_f32(h);
    }
    static float Max32(H h, int a) {
        return a == 0 ? BinPix2D_Get_Max_X_f32(h) : BinPix2D_Get_Max_Y_f32(h);
    }
    static H Locate64(H h, const double* p) { return BinPix2D_GetPixelByPoint_f64(h, p[0], p[1]); }
    static H Locate32(H h, const float* p) { return BinPix2D_GetPixelByPoint_f32(h, p[0], p[1]); }
};

// The 3D adapter. Axes 0 and 1 select X and Y, and any other number falls through to Z.
struct Tree3D {
    using H = HBINPIX3D;
    static constexpr int D = 3;
    // The low half, 0x66 = 102, is 8 + 64 + 8 + 12 + 8 + 2 bytes, counted as for the other two
    // dimensions.
    static constexpr uint32_t kKey = 0x00030066;
    static H Create(void* d) { return BinPix3D_Create(d); }
    static int32_t Release(H h) { return BinPix3D_Release(h); }
    // Eight pointers in child-number order; bit 2 of the number adds the upper half in z. The
    // caller's array must therefore hold eight entries.
    static int32_t Split(H h, void* const* d) {
        return BinPix3D_GenerateSub(h, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    }
    static int32_t Prune(H h) { return BinPix3D_ReleaseNullDataSubs(h); }
    static uint32_t Mask(H h) { return BinPix3D_IsGeneratedSub(h); }
    static H Sub(H h, uint32_t c) { return BinPix3D_GetSubPixel(h, c); }
    static H Parent(H h) { return BinPix3D_GetParent(h); }
    static int32_t SetData(H h, void* d) { return BinPix3D_SetData(h, d); }
    static void* Data(H h) { return BinPix3D_GetData(h); }
    static uint32_t Level(H h) { return BinPix3D_Get_Level(h); }
    static double Size64(H h) { return BinPix3D_GetSize_f64(h); }
    static float Size32(H h) { return BinPix3D_GetSize_f32(h); }
    static uint32_t Src(H h, int a) {
        return a == 0   ? BinPix3D_Get_Src_X(h)
               : a == 1 ? BinPix3D_Get_Src_Y(h)
                        : BinPix3D_Get_Src_Z(h);
    }
    static double Min64(H h, int a) {
        return a == 0   ? BinPix3D_Get_Min_X_f64(h)
               : a == 1 ? BinPix3D_Get_Min_Y_f64(h)
                        : BinPix3D_Get_Min_Z_f64(h);
    }
    static double Avr64(H h, int a) {
        return a == 0   ? BinPix3D_Get_Avr_X_f64(h)
               : a == 1 ? BinPix3D_Get_Avr_Y_f64(h)
                        : BinPix3D_Get_Avr_Z_f64(h);
    }
    static double Max64(H h, int a) {
        return a == 0   ? BinPix3D_Get_Max_X_f64(h)
               : a == 1 ? BinPix3D_Get_Max_Y_f64(h)
                        : BinPix3D_Get_Max_Z_f64(h);
    }
    static float Min32(H h, int a) {
        return a == 0   ? BinPix3D_Get_Min_X_f32(h)
               : a == 1 ? BinPix3D_Get_Min_Y_f32(h)
                        : BinPix3D_Get_Min_Z_f32(h);
    }
    static float Avr32(H h, int a) {
        return a == 0   ? BinPix3D_Get_Avr_X_f32(h)
               : a == 1 ? BinPix3D_Get_Avr_Y_f32(h)
                        : BinPix3D_Get_Avr_Z_f32(h);
    }
    static float Max32(H h, int a) {
        return a == 0   ? BinPix3D_Get_Max_X_f32(h)
               : a == 1 ? BinPix3D_Get_Max_Y_f32(h)
                        : BinPix3D_Get_Max_Z_f32(h);
    }
    static H Locate64(H h, const double* p) {
        return BinPix3D_GetPixelByPoint_f64(h, p[0], p[1], p[2]);
    }
    static H Locate32(H h, const float* p) {
        return BinPix3D_GetPixelByPoint_f32(h, p[0], p[1], p[2]);
    }
};

// Distinct non-null data pointers for children.
int gTags[8];
// The pointers serve as identities, so a test can recompute Tag(c) to learn which child it holds.
// The index must stay below 8, the largest child count.
void* Tag(uint32_t i) {
    return &gTags[i];
}

// Fixture for the typed tests. Since its base type depends on TypeParam, test bodies reach its
// members through this->.
template <typename T>
class BinPix : public ::testing::Test {
protected:
    using H = typename T::H;
    // 2, 4 or 8 children. A fully split node has the mask (1 << kChildren) - 1, which is 3, 15 or
    // 255.
    static constexpr uint32_t kChildren = 1u << T::D;

    // GoogleTest also runs this after a failed ASSERT has ended the test body, so the tree is
    // still released. A null root means that no tree was created, and is skipped.
    void TearDown() override {
        if (root_ != nullptr) {
            EXPECT_EQ(T::Release(root_), 0);
        }
    }
    // Splits node with a distinct tag in each child. All eight slots are filled whatever the
    // dimension, and the adapter passes on the ones it needs.
    int32_t SplitTagged(H node) {
        void* data[8];
        for (uint32_t c = 0; c < 8; ++c) data[c] = Tag(c);
        return T::Split(node, data);
    }
    // Splits node with null data in the children, which makes them candidates for pruning as long
    // as they have no children themselves.
    int32_t SplitEmpty(H node) {
        void* data[8] = {};
        return T::Split(node, data);
    }
    // The leaf containing p, found by walking down through the cell bounds.
    H BruteForceLeaf(H node, const double* p) {
        // Each round goes down one level, until the node has no children. The bounds are those of
        // the whole unit domain, so p stays unchanged on the way, unlike in Locate, which rescales
        // the point at each step. The child handles are not tested for null, so the tree must have
        // had nothing pruned from it.
        while (T::Mask(node) != 0) {
            H next = nullptr;
            for (uint32_t c = 0; c < kChildren && next == nullptr; ++c) {
                H child = T::Sub(node, c);
                bool inside = true;
                // Cells are half open: the lower bound belongs to the cell, the upper one to its
                // neighbour. With halves [0, 0.5) and [0.5, 1), the point 0.5 lies in the upper
                // one, which agrees with the >= 0.5 test in Locate.
                for (int a = 0; a < T::D; ++a)
                    inside = inside && T::Min64(child, a) <= p[a] && p[a] < T::Max64(child, a);
                if (inside) next = child;
            }
            // No child holds p, for example when p lies outside the node, so the search ends here
            // instead of looping on the same node.
            if (next == nullptr) return node;
            node = next;
        }
        return node;
    }

    // Owned by the fixture once a test has set it; a test must not release it as well.
    H root_ = nullptr;
};

using Members = ::testing::Types<Tree1D, Tree2D, Tree3D>;
// Each TYPED_TEST below is instantiated three times, once per adapter, with TypeParam naming the
// adapter.
TYPED_TEST_SUITE(BinPix, Members);

TYPED_TEST(BinPix, RootCoversTheUnitDomain) {
    int data = 0;
    this->root_ = TypeParam::Create(&data);
    auto root = this->root_;
    ASSERT_NE(root, nullptr);
    // The handle is the key's address, at the distance the key names.
    uint32_t word;
    // Copied bytewise because the packed record leaves the key unaligned, so it must not be read
    // through a uint32_t pointer.
    std::memcpy(&word, root, sizeof(word));
    EXPECT_EQ(word, TypeParam::kKey);
    // Going back from the handle by the low 16 bits of the key must reach the start of the record.
    EXPECT_EQ(reinterpret_cast<char*>(root) - static_cast<char*>(BinPix_GetResource_(root)),
              TypeParam::kKey & 0xFFFF);
    EXPECT_EQ(TypeParam::Data(root), &data);
    EXPECT_EQ(TypeParam::Parent(root), nullptr);
    EXPECT_EQ(TypeParam::Mask(root), 0u);
    EXPECT_EQ(TypeParam::Level(root), 0u);
    EXPECT_EQ(TypeParam::Size64(root), 1.0);
    EXPECT_EQ(TypeParam::Size32(root), 1.0f);
    for (int a = 0; a < TypeParam::D; ++a) {
        EXPECT_EQ(TypeParam::Src(root, a), 0u);
        EXPECT_EQ(TypeParam::Min64(root, a), 0.0);
        EXPECT_EQ(TypeParam::Avr64(root, a), 0.5);
        EXPECT_EQ(TypeParam::Max64(root, a), 1.0);
        EXPECT_EQ(TypeParam::Min32(root, a), 0.0f);
        EXPECT_EQ(TypeParam::Avr32(root, a), 0.5f);
        EXPECT_EQ(TypeParam::Max32(root, a), 1.0f);
    }
    // An unsplit node answers null for all eight numbers, including those beyond the child count
    // in 1D and 2D.
    for (uint32_t c = 0; c < 8; ++c) EXPECT_EQ(TypeParam::Sub(root, c), nullptr);
    EXPECT_EQ(TypeParam::SetData(root, nullptr), 0);
    EXPECT_EQ(TypeParam::Data(root), nullptr);
}

TYPED_TEST(BinPix, ChildrenHalveTheirParentAlongEveryAxis) {
    this->root_ = TypeParam::Create(nullptr);
    ASSERT_EQ(this->SplitTagged(this->root_), 0);
    // One bit per child: 3 in 1D, 15 in 2D and 255 in 3D.
    EXPECT_EQ(TypeParam::Mask(this->root_), (1u << this->kChildren) - 1);
    // Split the upper corner child again: its children sit in the upper
    // quarter.
    const uint32_t last = this->kChildren - 1;
    // The highest child number has the bit of each axis set, so this child is the upper half along
    // all of them and starts at 0.5.
    auto corner = TypeParam::Sub(this->root_, last);
    ASSERT_EQ(this->SplitEmpty(corner), 0);
    // The same checks run on a parent at 0 and on one at 0.5. The second would expose bounds that
    // ignore the parent's position.
    for (auto parent : {this->root_, corner}) {
        const uint32_t level = TypeParam::Level(parent) + 1;
        const double size = std::ldexp(1.0, -int(level));
        for (uint32_t c = 0; c < this->kChildren; ++c) {
            SCOPED_TRACE(::testing::Message() << "level " << level << " child " << c);
            auto child = TypeParam::Sub(parent, c);
            ASSERT_NE(child, nullptr);
            // Child numbers wrap: c + n names the same child.
            EXPECT_EQ(TypeParam::Sub(parent, c + this->kChildren), child);
            EXPECT_EQ(TypeParam::Parent(child), parent);
            EXPECT_EQ(TypeParam::Data(child), parent == this->root_ ? Tag(c) : nullptr);
            EXPECT_EQ(TypeParam::Level(child), level);
            EXPECT_EQ(TypeParam::Size64(child), size);
            EXPECT_EQ(TypeParam::Size32(child), float(size));
            const bool splitAgain = parent == this->root_ && c == last;
            // Both splits happened before this loop, so the corner already shows a full mask when
            // it is visited as a child of the root.
            EXPECT_EQ(TypeParam::Mask(child), splitAgain ? (1u << this->kChildren) - 1 : 0u);
            for (int a = 0; a < TypeParam::D; ++a) {
                const uint32_t half = (c >> a) & 1u;
                // A level doubles the coordinate and adds the half. The corner has coordinate 1,
                // so its children have 2 or 3 at level 2, which start at 2/4 = 0.5 and 3/4 = 0.75.
                EXPECT_EQ(TypeParam::Src(child, a), 2 * TypeParam::Src(parent, a) + half);
                // size is the child's edge, half of the parent's, so the upper half starts one
                // child edge above the parent's minimum.
                const double lo = TypeParam::Min64(parent, a) + half * size;
                EXPECT_EQ(TypeParam::Min64(child, a), lo) << "axis " << a;
                EXPECT_EQ(TypeParam::Avr64(child, a), lo + size / 2) << "axis " << a;
                EXPECT_EQ(TypeParam::Max64(child, a), lo + size) << "axis " << a;
                // Exact comparison works in float too, because these bounds are small multiples of
                // 1/8 or coarser.
                EXPECT_EQ(TypeParam::Min32(child, a), float(lo));
                EXPECT_EQ(TypeParam::Max32(child, a), float(lo + size));
            }
        }
    }
}

TYPED_TEST(BinPix, SplittingTwiceKeepsTheChildren) {
    this->root_ = TypeParam::Create(nullptr);
    ASSERT_EQ(this->SplitTagged(this->root_), 0);
    std::vector<typename TypeParam::H> before;
    for (uint32_t c = 0; c < this->kChildren; ++c) before.push_back(TypeParam::Sub(this->root_, c));
    // The second split passes null data on purpose: if it replaced the children or their data, the
    // tags checked below would be gone.
    ASSERT_EQ(this->SplitEmpty(this->root_), 0);
    for (uint32_t c = 0; c < this->kChildren; ++c) {
        EXPECT_EQ(TypeParam::Sub(this->root_, c), before[c]);
        EXPECT_EQ(TypeParam::Data(before[c]), Tag(c));
    }
}

TYPED_TEST(BinPix, DeepestLevelCannotBeSplit) {
    this->root_ = TypeParam::Create(nullptr);
    auto node = this->root_;
    const uint32_t last = this->kChildren - 1;
    // Goes down through the upper corner child 31 times, splitting one node per level, so the tree
    // stays a thin chain instead of growing exponentially.
    for (int level = 0; level < BINPIX_MAX_LEVEL; ++level) {
        ASSERT_EQ(this->SplitEmpty(node), 0) << level;
        node = TypeParam::Sub(node, last);
    }
    EXPECT_EQ(TypeParam::Level(node), 31u);
    // The refused split must leave the mask at 0, so the node remains a usable leaf.
    EXPECT_EQ(this->SplitEmpty(node), BINPIX_E_DEPTH);
    EXPECT_EQ(TypeParam::Mask(node), 0u);
    // The last cell of the deepest level still ends exactly at 1.
    for (int a = 0; a < TypeParam::D; ++a) {
        // Taking the upper half 31 times gives 2^31 - 1, the largest coordinate at level 31. Its
        // upper bound is (2^31 - 1 + 1) / 2^31 = 1.
        EXPECT_EQ(TypeParam::Src(node, a), 0x7FFFFFFFu);
        EXPECT_EQ(TypeParam::Max64(node, a), 1.0);
        // 1 - 2^-31 needs 31 significant bits, which a double holds exactly; a float would round
        // it to 1.
        EXPECT_EQ(TypeParam::Min64(node, a), 1.0 - std::ldexp(1.0, -31));
    }
    EXPECT_EQ(TypeParam::Size64(node), std::ldexp(1.0, -31));
    // Point location follows the chain to the bottom and stops there.
    double p[3] = {0.9999999999, 0.9999999999, 0.9999999999};
    // The point lies 1e-10 below 1 and the last cell is about 4.7e-10 wide, so the point falls
    // inside that cell.
    EXPECT_EQ(TypeParam::Locate64(this->root_, p), node);
}

TYPED_TEST(BinPix, OnlyRootsAreReleased) {
    this->root_ = TypeParam::Create(nullptr);
    ASSERT_EQ(this->SplitTagged(this->root_), 0);
    auto child = TypeParam::Sub(this->root_, 1);
    ASSERT_EQ(this->SplitTagged(child), 0);
    // A child still belongs to its parent, which would be left with a dangling link if the child
    // were freed alone.
    EXPECT_EQ(TypeParam::Release(child), BINPIX_E_HAS_PARENT);
    // Nothing was freed: the child and its own children still answer.
    EXPECT_EQ(TypeParam::SetData(child, Tag(5)), 0);
    EXPECT_EQ(TypeParam::Parent(TypeParam::Sub(child, 0)), child);
    // A null handle counts as success for release, unlike the other key-checked functions, which
    // report a key error or return null for it.
    EXPECT_EQ(TypeParam::Release(nullptr), 0);
    // The whole tree (three levels) goes with its root; the sanitizer build
    // checks that nothing leaks.
}

TYPED_TEST(BinPix, PruningRemovesOnlyEmptyLeaves) {
    this->root_ = TypeParam::Create(nullptr);
    ASSERT_EQ(this->SplitEmpty(this->root_), 0);
    auto root = this->root_;
    // Child 0 keeps data; the last child keeps children of its own.
    const uint32_t last = this->kChildren - 1;
    // Data alone is enough to keep a leaf.
    ASSERT_EQ(TypeParam::SetData(TypeParam::Sub(root, 0), Tag(0)), 0);
    auto inner = TypeParam::Sub(root, last);
    ASSERT_EQ(this->SplitEmpty(inner), 0);
    // The children of inner are all empty, yet inner itself must survive: pruning looks at the
    // direct children of the given node and does not work its way up from the bottom.
    ASSERT_EQ(TypeParam::Prune(root), 0);
    // Bits 0 and last: 9 in 2D and 129 in 3D. In 1D these are the only two children, so the mask
    // stays 3 and nothing is removed.
    const uint32_t want = 1u | (1u << last);
    EXPECT_EQ(TypeParam::Mask(root), want);
    for (uint32_t c = 0; c < this->kChildren; ++c)
        EXPECT_EQ(TypeParam::Sub(root, c) != nullptr, ((want >> c) & 1u) != 0) << c;

    // Below the inner node only its last child has data and survives.
    auto kept = TypeParam::Sub(inner, last);
    ASSERT_EQ(TypeParam::SetData(kept, Tag(1)), 0);
    ASSERT_EQ(TypeParam::Prune(inner), 0);
    EXPECT_EQ(TypeParam::Mask(inner), 1u << last);
    EXPECT_EQ(TypeParam::Sub(inner, 0), nullptr);
    EXPECT_EQ(TypeParam::Sub(inner, last), kept);
    // A point whose cell was pruned stops at the deepest node on its way.
    const double inPruned[3] = {0.6, 0.6, 0.6}, inKept[3] = {0.9, 0.9, 0.9};
    // 0.6 is in the upper half, which leads to inner, and becomes 0.2 there, which asks for the
    // pruned child 0. The walk for 0.9 becomes 0.8 and reaches the last child.
    EXPECT_EQ(TypeParam::Locate64(root, inPruned), inner);
    EXPECT_EQ(TypeParam::Locate64(root, inKept), kept);

    // Without its data the last child is an empty leaf too. The next prune removes it, so its
    // handle must not be used after that.
    ASSERT_EQ(TypeParam::SetData(kept, nullptr), 0);
    ASSERT_EQ(TypeParam::Prune(inner), 0);
    EXPECT_EQ(TypeParam::Mask(inner), 0u);
    EXPECT_EQ(TypeParam::Locate64(root, inKept), inner);
    // Pruning a node without children changes nothing.
    EXPECT_EQ(TypeParam::Prune(inner), 0);
    // inner is now an empty leaf itself, but pruning it did not reach up to its parent, so the
    // root's mask is the same as before.
    EXPECT_EQ(TypeParam::Mask(root), want);
}

TYPED_TEST(BinPix, PointLocationFindsTheContainingLeaf) {
    // An irregular tree: random nodes split down to level 6.
    this->root_ = TypeParam::Create(nullptr);
    // The fixed seed yields the same sequence of raw numbers on each run, so the tree has the same
    // shape and a failure can be repeated.
    std::mt19937 rng(20240611);
    std::vector<typename TypeParam::H> open{this->root_};
    while (!open.empty()) {
        auto node = open.back();
        open.pop_back();
        // The root is exempt from the random stop, so the tree has at least one split. Other nodes
        // stay leaves about one time in three, and level 6 bounds the depth.
        if (TypeParam::Level(node) >= 6 || (node != this->root_ && rng() % 3 == 0)) continue;
        ASSERT_EQ(this->SplitEmpty(node), 0);
        for (uint32_t c = 0; c < this->kChildren; ++c) open.push_back(TypeParam::Sub(node, c));
    }
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 3000; ++i) {
        double p[3], q[3];
        float pf[3];
        for (int a = 0; a < 3; ++a) {
            // Every third coordinate on a cell boundary of level 1 ... 6.
            p[a] = i % 3 == 0 ? std::ldexp(double(rng() % 64), -6) : unit(rng);
            pf[a] = float(p[a]);
            // Rounding to float can carry a point across a cell edge, and then the two precisions
            // would rightly find different leaves. Widening back to double is exact.
            p[a] = pf[a]; // the same point in both precisions
            q[a] = p[a];
        }
        auto want = this->BruteForceLeaf(this->root_, p);
        // Confirms that the reference search ended at a real leaf and did not give up halfway.
        ASSERT_EQ(TypeParam::Mask(want), 0u);
        ASSERT_EQ(TypeParam::Locate64(this->root_, q), want) << p[0] << " " << p[1] << " " << p[2];
        ASSERT_EQ(TypeParam::Locate32(this->root_, pf), want);
    }
    double p[3] = {0.5, 0.5, 0.5};
    EXPECT_EQ(TypeParam::Locate64(nullptr, p), nullptr);
}

TYPED_TEST(BinPix, KeyCheckedFunctionsRefuseOtherKinds) {
    this->root_ = TypeParam::Create(nullptr);
    // A word holding another member's key (the 3D key for 1D and 2D, the 1D
    // key for 3D).
    const uint32_t other = TypeParam::D == 3 ? ZK_KEY_BINPIX1D : ZK_KEY_BINPIX3D;
    // The word stands alone, with no node record in front of it. The calls below must therefore
    // refuse it on the key and not touch the record that the handle would imply.
    auto bad = reinterpret_cast<typename TypeParam::H>(const_cast<uint32_t*>(&other));
    EXPECT_EQ(TypeParam::Release(bad), BINPIX_E_KEY);
    EXPECT_EQ(this->SplitEmpty(bad), BINPIX_E_KEY);
    EXPECT_EQ(TypeParam::Prune(bad), BINPIX_E_KEY);
    EXPECT_EQ(TypeParam::SetData(bad, nullptr), BINPIX_E_KEY);
    EXPECT_EQ(TypeParam::Parent(bad), nullptr);
    // Null is refused as a wrong key and not treated as an empty tree.
    EXPECT_EQ(this->SplitEmpty(nullptr), BINPIX_E_KEY);
    EXPECT_EQ(TypeParam::Parent(nullptr), nullptr);
}

TYPED_TEST(BinPix, FailedAllocationsLeaveTheTreeUnchanged) {
    // The test depends on malloc returning null, so it is skipped where that cannot be brought
    // about.
    if (alloc_limit::SmallBlocksCannotFail())
        GTEST_SKIP() << "the sanitizer allocator reserves its small-block pools up front, so "
                        "an address-space cap cannot make a node allocation fail";
    // Created before the heap is drained, since the steps below need an existing node to split.
    this->root_ = TypeParam::Create(nullptr);
    using Rec = _BINPIX_RES<TypeParam::D>;
    // Starts out non-null, so the null expected later can only come from the failed creation.
    typename TypeParam::H created = this->root_;
    int32_t partial = 0, afterRefill = 0;
    bool exhausted = false, tooFew = false;
    std::vector<void*> blocks;
    // Reserved before the cap takes effect, because growing the vector inside the scope would
    // itself need memory. The fill loop stops at this capacity for the same reason.
    blocks.reserve(1u << 20);
    {
        // Results inside this scope go into plain variables and are checked after it, since
        // GoogleTest allocates when it builds its messages.
        alloc_limit::Scope limit(0);
        if (limit.Active()) {
            // Use up every free block the heap still has, in node-sized pieces.
            while (blocks.size() < blocks.capacity()) {
                void* b = std::malloc(sizeof(Rec));
                if (b == nullptr) break;
                blocks.push_back(b);
            }
            // If the vector filled up first, malloc never failed and the heap still has room, so
            // nothing can be concluded.
            exhausted = blocks.size() < blocks.capacity();
            // The steps below hand back kChildren of the blocks: with fewer
            // taken, the heap's state cannot stage the partial split.
            tooFew = exhausted && blocks.size() < this->kChildren;
            if (exhausted && !tooFew) {
                // With no node-sized block left, creating a root must return null.
                created = TypeParam::Create(nullptr);
                // Room for three nodes: the split allocates them and must hand
                // them back when the fourth fails.
                for (int i = 0; i < 3; ++i) std::free(blocks.back()), blocks.pop_back();
                // In 2D and 3D the fourth node finds no memory. In 1D two nodes are enough, so
                // this split succeeds.
                partial = this->SplitTagged(this->root_);
                // Room for all children only if the three came back.
                for (uint32_t i = 3; i < this->kChildren; ++i)
                    std::free(blocks.back()), blocks.pop_back();
                // 2D has had 3 + 1 blocks freed and 3D 3 + 5, exactly one full split. If the
                // failed attempt had kept its three nodes, this one would run short. In 1D the
                // node is already split and the call leaves its children as they are.
                afterRefill = this->SplitTagged(this->root_);
            }
        }
    }
    // The memory goes back before the first GoogleTest macro that may need some.
    for (void* b : blocks) std::free(b);
    if (!exhausted) GTEST_SKIP() << "could not exhaust the heap under an address-space cap";
    if (tooFew)
        GTEST_SKIP() << "the capped heap held fewer free node-sized blocks than one split needs";
    EXPECT_EQ(created, nullptr);
    if (this->kChildren > 3) {
        EXPECT_EQ(partial, BINPIX_E_ALLOC);
    } else {
        EXPECT_EQ(partial, 0);
    }
    ASSERT_EQ(afterRefill, 0);
    // A full mask and the right tags show that the failed attempt left no half-built set of
    // children behind.
    EXPECT_EQ(TypeParam::Mask(this->root_), (1u << this->kChildren) - 1);
    for (uint32_t c = 0; c < this->kChildren; ++c)
        EXPECT_EQ(TypeParam::Data(TypeParam::Sub(this->root_, c)), Tag(c));
}

// The cases the 3D tree's users depend on, through its own functions.
TEST(BinPix3D, CornerChildAndVectorForms) {
    HBINPIX3D root = BinPix3D_Create(nullptr);
    ASSERT_NE(root, nullptr);
    _ZK_VEC3D_F64 v;
    _ZK_VEC3D_F32 vf;
    // The vector getters return the pointer they were given, so that a call can be used inside an
    // expression.
    EXPECT_EQ(BinPix3D_Get_Avr_XYZ_f64(root, &v), &v);
    EXPECT_EQ(v.x, 0.5);
    EXPECT_EQ(v.z, 0.5);
    ASSERT_EQ(
        BinPix3D_GenerateSub(root, Tag(0), Tag(1), Tag(2), Tag(3), Tag(4), Tag(5), Tag(6), Tag(7)),
        0);
    EXPECT_EQ(BinPix3D_IsGeneratedSub(root), 255u);
    // Child 6: x lower, y upper, z upper.
    HBINPIX3D c6 = BinPix3D_GetSubPixel(root, 6);
    EXPECT_EQ(BinPix3D_Get_Src_X(c6), 0u);
    EXPECT_EQ(BinPix3D_Get_Src_Y(c6), 1u);
    EXPECT_EQ(BinPix3D_Get_Src_Z(c6), 1u);
    EXPECT_EQ(BinPix3D_GetSize_f64(c6), 0.5);
    // Each row ties one expected point to the four getters that report it, in vector and separate
    // form and in both precisions. Child 6 starts at (0, 0.5, 0.5) with edge 0.5, so its centre
    // lies 0.25 and its upper corner 0.5 further along each axis.
    struct Case {
        const char* what;
        _ZK_VEC3D_F64 want;
        _ZK_VEC3D_F64* (*vec64)(HBINPIX3D, _ZK_VEC3D_F64*);
        _ZK_VEC3D_F32* (*vec32)(HBINPIX3D, _ZK_VEC3D_F32*);
        void (*xyz64)(HBINPIX3D, double*, double*, double*);
        void (*xyz32)(HBINPIX3D, float*, float*, float*);
    } cases[] = {
        {"min",
         {0, 0.5, 0.5},
         BinPix3D_Get_Min_XYZ_f64,
         BinPix3D_Get_Min_XYZ_f32,
         BinPix3D_Get_Min_X_Y_Z_f64,
         BinPix3D_Get_Min_X_Y_Z_f32},
        {"avr",
         {0.25, 0.75, 0.75},
         BinPix3D_Get_Avr_XYZ_f64,
         BinPix3D_Get_Avr_XYZ_f32,
         BinPix3D_Get_Avr_X_Y_Z_f64,
         BinPix3D_Get_Avr_X_Y_Z_f32},
        {"max",
         {0.5, 1, 1},
         BinPix3D_Get_Max_XYZ_f64,
         BinPix3D_Get_Max_XYZ_f32,
         BinPix3D_Get_Max_X_Y_Z_f64,
         BinPix3D_Get_Max_X_Y_Z_f32},
    };
    // v and vf are reused, but the expected points differ from row to row, so a getter that failed
    // to write would be caught by the old values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.vec64(c6, &v), &v);
        EXPECT_EQ(v.x, c.want.x);
        EXPECT_EQ(v.y, c.want.y);
        EXPECT_EQ(v.z, c.want.z);
        EXPECT_EQ(c.vec32(c6, &vf), &vf);
        EXPECT_EQ(vf.x, float(c.want.x));
        EXPECT_EQ(vf.y, float(c.want.y));
        EXPECT_EQ(vf.z, float(c.want.z));
        double x, y, z;
        float xf, yf, zf;
        c.xyz64(c6, &x, &y, &z);
        c.xyz32(c6, &xf, &yf, &zf);
        EXPECT_EQ(x, c.want.x);
        EXPECT_EQ(y, c.want.y);
        EXPECT_EQ(z, c.want.z);
        EXPECT_EQ(zf, float(c.want.z));
    }
    EXPECT_EQ(BinPix3D_GetData(c6), Tag(6));
    EXPECT_EQ(BinPix3D_Release(root), 0);
}

TEST(BinPix3D, PointLocationPicksHalvesByCoordinate) {
    HBINPIX3D root = BinPix3D_Create(nullptr);
    ASSERT_EQ(BinPix3D_GenerateSub(root, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    // 5 is binary 101: upper in x, lower in y and upper in z. It is the one child split again, so
    // points landing elsewhere stop after one step.
    HBINPIX3D c5 = BinPix3D_GetSubPixel(root, 5);
    ASSERT_EQ(BinPix3D_GenerateSub(c5, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    struct Case {
        double x, y, z;
        uint32_t child;   // of the root
        int32_t grandson; // of child 5, or -1 where child 5 is not on the way
    } cases[] = {
        {0.5, 0.25, 0.75, 5, 6},      // 0.5 is upper; inside child 5: (0, 0.5, 0.5)
        {0.49999, 0.25, 0.75, 4, -1}, // just below the middle
        {0, 0, 0, 0, -1},             // the corner
        {0.9999, 0.4999, 0.5, 5, 3},  // inside child 5: (0.9998, 0.9998, 0)
        {0.75, 0.0, 0.75, 5, 5},      // inside child 5: (0.5, 0, 0.5)
        {0.5, 0.5, 0.5, 7, -1},       // the centre goes to the upper corner child
        {0.25, 0.75, 0.25, 2, -1},    // x lower, y upper, z lower
        {0.625, 0.125, 0.625, 5, 0},  // the lower corner quarter of child 5
    };
    // The first row (0.5, 0.25, 0.75) sets bits 0 and 2, giving 1 + 4 = 5. Doubling and dropping
    // whole parts leaves (0, 0.5, 0.5), which sets bits 1 and 2, giving 2 + 4 = 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.z);
        HBINPIX3D child = BinPix3D_GetSubPixel(root, c.child);
        // The sign is tested before the conversion, because -1 turned into uint32_t would be a
        // huge child number.
        HBINPIX3D want = c.grandson < 0 ? child : BinPix3D_GetSubPixel(child, uint32_t(c.grandson));
        EXPECT_EQ(BinPix3D_GetPixelByPoint_f64(root, c.x, c.y, c.z), want);
        // The points keep their side of each middle when rounded to float; 0.49999 stays below
        // 0.5. One expected leaf therefore serves both precisions.
        EXPECT_EQ(BinPix3D_GetPixelByPoint_f32(root, float(c.x), float(c.y), float(c.z)), want);
    }
    // Starting below the root, the point is in that node's own unit coordinates.
    EXPECT_EQ(BinPix3D_GetPixelByPoint_f64(c5, 0.75, 0.25, 0.25), BinPix3D_GetSubPixel(c5, 1));
    EXPECT_EQ(BinPix3D_Release(root), 0);
}

TEST(BinPix3D, InternalLevelSetterIsExact) {
    // A record on the stack is enough here, because the setter takes the record itself, not a
    // handle, and writes just the level and the size.
    _BINPIX3D_RES rec{};
    // Covers both ends of the level range. The sizes are powers of two, from 1 down to 2^-31,
    // which a double holds exactly, so they are compared without a tolerance.
    for (uint32_t level : {0u, 1u, 7u, 24u, 31u}) {
        BinPix3D_SetLevel(&rec, level);
        // Packed members are copied out: gtest binds its arguments by reference.
        const uint32_t got = rec.Level;
        const double size = rec.Size;
        EXPECT_EQ(got, level);
        EXPECT_EQ(size, std::ldexp(1.0, -int(level)));
    }
}

} // namespace

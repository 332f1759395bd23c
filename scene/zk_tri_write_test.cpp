/*
 * Checks the face writers against index triples written out by hand. Each case runs a writer into
 * a local buffer, checks the returned end pointer, then turns the written faces into lists of ints
 * and compares them. Because whole lists are compared, the order of the triangles and the starting
 * corner of each one matter, not just which vertices they join.
 */
#include "scene/zk_tri_write.h"

#include <gtest/gtest.h>

#include <vector>

namespace torvane::scene::test {

namespace {

using Tri = std::vector<int>;

// Reads the half-open range from begin up to end, so equal pointers give an empty list, as the
// cases without faces expect.
std::vector<Tri> Triples(const _ZK_LFACE* begin, const _ZK_LFACE* end) {
    std::vector<Tri> out;
    for (const _ZK_LFACE* f = begin; f != end; ++f) out.push_back({f->i0, f->i1, f->i2});
    return out;
}

TEST(TriWrite, SetExStoresOrReversesTheTriangle) {
    _ZK_LFACE f;
    EXPECT_EQ(My_ZK_LFace_Set_Ex(&f, 1, 2, 3, 0), &f);
    EXPECT_EQ(Triples(&f, &f + 1), (std::vector<Tri>{{1, 2, 3}}));
    // A flip of 7 shows that any non-zero value reverses, not only 1.
    My_ZK_LFace_Set_Ex(&f, 1, 2, 3, 7);
    EXPECT_EQ(Triples(&f, &f + 1), (std::vector<Tri>{{3, 2, 1}}));
}

TEST(TriWrite, PlaneCases) {
    struct Case {
        const char* what;
        uint32_t base;
        int32_t stride;
        uint32_t cols, rows, wrapCols, wrapRows, flip;
        std::vector<Tri> expected;
    };
    // In the column-wrap case the rows start at 0 and 3, so the last quad has a = 2, b = 5, c = 3,
    // d = 0 and gives (2, 5, 3), (2, 3, 0). Stride 0 puts both edges of a quad on the same row, so
    // its triangles have repeated indices and are still written.
    const Case cases[] = {
        {"one quad", 10, 2, 1, 1, 0, 0, 0, {{10, 12, 13}, {10, 13, 11}}},
        {"one quad flipped", 10, 2, 1, 1, 0, 0, 1, {{11, 13, 12}, {11, 12, 10}}},
        {"last column joins column 0",
         0,
         3,
         3,
         1,
         1,
         0,
         0,
         {{0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 2}, {2, 5, 3}, {2, 3, 0}}},
        {"last row joins row 0", 0, 2, 1, 2, 0, 1, 0, {{0, 2, 3}, {0, 3, 1}, {2, 0, 1}, {2, 1, 3}}},
        {"negative stride walks down",
         6,
         -3,
         2,
         1,
         0,
         0,
         0,
         {{6, 3, 4}, {6, 4, 7}, {7, 4, 5}, {7, 5, 8}}},
        {"stride 0 repeats one row",
         0,
         0,
         2,
         1,
         1,
         0,
         0,
         {{0, 0, 1}, {0, 1, 1}, {1, 1, 0}, {1, 0, 0}}},
        {"no rows", 0, 2, 3, 0, 1, 1, 0, {}},
        {"no columns", 0, 2, 0, 3, 1, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The largest case writes 6 faces, so end stays inside the 16 and the -1 filling behind it
        // can be read.
        std::vector<_ZK_LFACE> faces(16, _ZK_LFACE{-1, -1, -1});
        _ZK_LFACE* end = ZK_Tri_Write_Plane(faces.data(), c.base, c.stride, c.cols, c.rows,
                                            c.wrapCols, c.wrapRows, c.flip);
        // This must hold before Triples runs, since that walks until it meets end.
        ASSERT_EQ(end - faces.data(), static_cast<long>(2 * c.cols * c.rows));
        EXPECT_EQ(Triples(faces.data(), end), c.expected);
        EXPECT_EQ(end->i0, -1) << "wrote past its faces";
    }
}

TEST(TriWrite, FanCases) {
    struct Case {
        const char* what;
        uint32_t center, first, count, wrap, flip;
        std::vector<Tri> expected;
    };
    // The closed fans use rim vertices 4 to 6 around center 9, and their last triangle returns to
    // 4.
    const Case cases[] = {
        {"open fan", 0, 1, 2, 0, 0, {{0, 1, 2}, {0, 2, 3}}},
        {"closed fan", 9, 4, 3, 1, 0, {{9, 4, 5}, {9, 5, 6}, {9, 6, 4}}},
        {"closed fan flipped", 9, 4, 3, 1, 1, {{9, 5, 4}, {9, 6, 5}, {9, 4, 6}}},
        {"empty", 0, 1, 0, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<_ZK_LFACE> faces(8);
        _ZK_LFACE* end = ZK_Tri_Write_Fan(faces.data(), c.center, c.first, c.count, c.wrap, c.flip);
        ASSERT_EQ(end - faces.data(), static_cast<long>(c.count));
        EXPECT_EQ(Triples(faces.data(), end), c.expected);
    }
}

} // namespace

} // namespace torvane::scene::test

// The rasteriser's coverage rules and the draw list's banded drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "display/draw_list_internal.h"
#include "display/raster_internal.h"

namespace torvane::display::test {
namespace {

// A small pixel buffer with its row table.
struct TBuffer {
    TBuffer(int w, int h, uint32_t fill = 0) : pixels(size_t(w) * h, fill), rows(h) {
        for (int y = 0; y < h; ++y) rows[y] = pixels.data() + size_t(y) * w;
        target = {rows.data(), w, h};
    }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * target.Width + x]; }
    int Count(uint32_t v) const {
        int n = 0;
        for (uint32_t p : pixels) n += p == v;
        return n;
    }
    std::vector<uint32_t> pixels;
    std::vector<uint32_t*> rows;
    TRasterTarget target;
};

using TPoly = std::vector<_ZK_VEC2D_I32>;

void Fill(TBuffer& b, const TPoly& p, uint32_t v) {
    TRasterScratch scratch;
    Raster_FillPolygon(b.target, WholeTarget(b.target), p.data(), uint32_t(p.size()), v, scratch);
}

// Polygons that share edges must cover their union exactly once: no gaps
// along the shared edges and no pixel drawn twice.
TEST(Raster, PolygonsSharingEdgesTileTheirUnion) {
    struct TCase {
        const char* name;
        TPoly a, b, whole;
    };
    const TCase cases[] = {
        {"square split on a diagonal",
         {{1, 1}, {9, 1}, {9, 7}},
         {{1, 1}, {9, 7}, {1, 7}},
         {{1, 1}, {9, 1}, {9, 7}, {1, 7}}},
        {"slanted quad split on its short diagonal",
         {{2, 0}, {11, 3}, {7, 10}},
         {{2, 0}, {7, 10}, {0, 6}},
         {{2, 0}, {11, 3}, {7, 10}, {0, 6}}},
        {"thin wedge meeting a fan",
         {{0, 0}, {12, 1}, {12, 2}},
         {{0, 0}, {12, 2}, {3, 11}},
         {{0, 0}, {12, 1}, {12, 2}, {3, 11}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBuffer a(14, 12), b(14, 12), whole(14, 12);
        Fill(a, c.a, 1);
        Fill(b, c.b, 1);
        Fill(whole, c.whole, 1);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 14; ++x) {
                EXPECT_FALSE(a.At(x, y) && b.At(x, y)) << "drawn twice at " << x << "," << y;
                EXPECT_EQ(a.At(x, y) | b.At(x, y), whole.At(x, y)) << "at " << x << "," << y;
            }
    }
}

// Is pixel (px, r)'s centre inside by the even-odd rule? Counts the edges
// crossing the centre's row left of or at the centre, in exact integers.
bool InsideByCrossings(const TPoly& p, int64_t px, int64_t r) {
    int crossings = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        int64_t ax = p[i].x, ay = p[i].y, bx = p[(i + 1) % p.size()].x,
                by = p[(i + 1) % p.size()].y;
        if (ay == by) continue;
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        if (2 * r + 1 <= 2 * ay || 2 * r + 1 >= 2 * by) continue;
        const int64_t ey = by - ay, ex = bx - ax;
        crossings += 2 * ax * ey + ex * (2 * r + 1 - 2 * ay) <= (2 * px + 1) * ey;
    }
    return crossings % 2 == 1;
}

// Random polygons, convex or not, self-crossing or not, partly outside:
// filled exactly as the pixel-centre rule says.
TEST(Raster, PolygonFillMatchesTheCentreRuleEverywhere) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> c(-15, 45), count(3, 24);
    for (int i = 0; i < 200; ++i) {
        TPoly p(size_t(count(rng)));
        for (auto& v : p) v = {c(rng), c(rng)};
        TBuffer b(31, 27);
        Fill(b, p, 1);
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 31; ++x)
                ASSERT_EQ(b.At(x, y), InsideByCrossings(p, x, y) ? 1u : 0u)
                    << "polygon " << i << " pixel " << x << "," << y;
    }
}

TEST(Raster, CoverageFollowsPixelCentres) {
    // A rectangle polygon covers exactly [left, right) x [top, bottom).
    TBuffer b(10, 10);
    Fill(b, {{2, 3}, {7, 3}, {7, 8}, {2, 8}}, 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(b.At(x, y), (x >= 2 && x < 7 && y >= 3 && y < 8) ? 1u : 0u) << x << "," << y;

    // Even-odd: the centre of a pentagram stays empty, its points are filled.
    TBuffer star(21, 21);
    Fill(star, {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}}, 1);
    EXPECT_EQ(star.At(10, 11), 0u);
    EXPECT_EQ(star.At(10, 3), 1u);
    EXPECT_EQ(star.At(3, 8), 1u);
}

TEST(Raster, LinesLeaveOutTheLastPixelAndWidenAcrossTheMajorAxis) {
    TBuffer b(12, 8);
    Raster_Line(b.target, WholeTarget(b.target), 1, 2, 9, 2, 1, 1);
    for (int x = 0; x < 12; ++x) EXPECT_EQ(b.At(x, 2), (x >= 1 && x < 9) ? 1u : 0u) << x;
    EXPECT_EQ(b.Count(1), 8);

    // Width 2 on a mostly horizontal line: the row above as well.
    TBuffer w(12, 8);
    Raster_Line(w.target, WholeTarget(w.target), 0, 4, 10, 4, 2, 1);
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(w.At(x, 3), 1u);
        EXPECT_EQ(w.At(x, 4), 1u);
    }
    EXPECT_EQ(w.Count(1), 20);

    // A diagonal steps one pixel per row; reversed, it covers the mirror set.
    TBuffer d(8, 8), r(8, 8);
    Raster_Line(d.target, WholeTarget(d.target), 0, 0, 6, 6, 1, 1);
    Raster_Line(r.target, WholeTarget(r.target), 6, 6, 0, 0, 1, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.At(i, i), 1u);
    EXPECT_EQ(d.Count(1), 6);
    EXPECT_EQ(r.Count(1), 6);
    EXPECT_EQ(r.At(6, 6), 1u);
    EXPECT_EQ(r.At(0, 0), 0u);
}

// A line drawn one row at a time covers what it covers drawn at once, in
// every direction and width (each band finds its own steps).
TEST(Raster, LinesDrawnRowByRowMatchLinesDrawnAtOnce) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> cx(-40, 60), cy(-40, 60), w(1, 3);
    for (int i = 0; i < 300; ++i) {
        const int32_t x0 = cx(rng), y0 = cy(rng), x1 = cx(rng), y1 = cy(rng), width = w(rng);
        TBuffer whole(23, 19), rows(23, 19);
        Raster_Line(whole.target, WholeTarget(whole.target), x0, y0, x1, y1, width, 1);
        for (int r = 0; r < 19; ++r) Raster_Line(rows.target, {r, r + 1}, x0, y0, x1, y1, width, 1);
        ASSERT_EQ(rows.pixels, whole.pixels)
            << x0 << "," << y0 << " -> " << x1 << "," << y1 << " width " << width;
    }
}

TEST(Raster, ExtremeCoordinatesAreClippedNotOverflowed) {
    const int32_t big = INT32_MAX, small = INT32_MIN;
    TBuffer b(16, 9);
    // A triangle far larger than the target covers all of it.
    Fill(b, {{small, small}, {big, small}, {0, big}}, 1);
    EXPECT_EQ(b.Count(1), 16 * 9);

    TBuffer l(16, 9);
    Raster_Line(l.target, WholeTarget(l.target), small, 4, big, 4, 1, 1);
    EXPECT_EQ(l.Count(1), 16);
    Raster_Line(l.target, WholeTarget(l.target), 3, small, 3, big, 3, 2);
    EXPECT_EQ(l.Count(2), 27);
    Raster_FillRect(l.target, WholeTarget(l.target), small, small, big, big, 3);
    EXPECT_EQ(l.Count(3), 16 * 9);
}

// The same operations drawn with 1 band and with many bands (several threads)
// give the same pixels.
TEST(DrawList, PixelsDoNotDependOnTheBandCount) {
    const int W = 97, H = 61;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> cx(-30, W + 30), cy(-30, H + 30), colour(1, 0xFFFFFF);
    TDrawList list;
    auto build = [&](uint32_t bands) {
        rng.seed(7);
        list.Reset(W, H);
        list.SetBands(bands);
        for (int c = 0; c < 5; ++c) {
            TDrawChunk& chunk = list.Chunk(list.AddChunks(1));
            for (int i = 0; i < 40; ++i) {
                switch (i % 3) {
                case 0: chunk.AddFillRect(cx(rng), cy(rng), cx(rng), cy(rng), colour(rng)); break;
                case 1:
                    chunk.AddLine(cx(rng), cy(rng), cx(rng), cy(rng), 1 + i % 2, colour(rng));
                    break;
                default: {
                    const uint32_t n = 3 + uint32_t(i % 5);
                    _ZK_VEC2D_I32* p = chunk.BeginPolygon(n);
                    for (uint32_t k = 0; k < n; ++k) p[k] = {cx(rng), cy(rng)};
                    chunk.CommitPolygon(colour(rng), i % 4 == 0 ? 1 : 0, colour(rng));
                }
                }
            }
        }
    };
    TBuffer reference(W, H);
    build(1);
    list.Draw(reference.target);
    EXPECT_GT(H * W - reference.Count(0), W * H / 2) << "the fixture draws most of the target";
    for (uint32_t bands : {2u, 3u, 7u, 16u, 61u}) {
        SCOPED_TRACE(bands);
        TBuffer banded(W, H);
        build(bands);
        EXPECT_EQ(list.NumBands(), bands);
        list.Draw(banded.target);
        EXPECT_EQ(banded.pixels, reference.pixels);
    }
}

TEST(DrawList, KeepsPaintingOrderAcrossChunks) {
    TDrawList list;
    list.Reset(8, 8);
    list.SetBands(4);
    list.Chunk(list.AddChunks(1)).AddFillRect(0, 0, 8, 8, 1);
    list.Chunk(list.AddChunks(1)).AddFillRect(2, 2, 6, 6, 2);
    TDrawChunk& third = list.Chunk(list.AddChunks(1));
    third.AddFillRect(4, 0, 5, 8, 3);
    // Dropped: a polygon begun but not committed, and one outside the target.
    third.BeginPolygon(3);
    _ZK_VEC2D_I32* p = third.BeginPolygon(3);
    p[0] = {20, 20};
    p[1] = {30, 20};
    p[2] = {30, 30};
    third.CommitPolygon(4, 0, 0);
    EXPECT_EQ(third.NumOps(), 1u);
    TBuffer b(8, 8);
    list.Draw(b.target);
    EXPECT_EQ(b.At(0, 0), 1u);
    EXPECT_EQ(b.At(3, 3), 2u);
    EXPECT_EQ(b.At(4, 3), 3u);
    EXPECT_EQ(b.At(4, 7), 3u);
    EXPECT_EQ(b.Count(4), 0);
}

} // namespace
} // namespace torvane::display::test

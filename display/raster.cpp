// The integer rasteriser: exact per-row and per-step arithmetic in 64 bits.
#include "display/raster_internal.h"

#include <algorithm>

namespace torvane::display {

namespace {

// floor(a / b) and ceil(a / b) for b > 0.
constexpr int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
constexpr int64_t CeilDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}

int32_t Clamp32(int64_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : int32_t(v);
}

// The band's rows inside the target.
bool ClipBand(const TRasterTarget& t, TRasterBand& band) {
    band.Top = std::max(band.Top, 0);
    band.Bottom = std::min(band.Bottom, t.Height);
    return band.Top < band.Bottom && t.Width > 0;
}

// Sorts a few values in place (crossings of one row: usually two).
void SortSmall(int32_t* v, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) {
        const int32_t x = v[i];
        uint32_t j = i;
        for (; j > 0 && v[j - 1] > x; --j) v[j] = v[j - 1];
        v[j] = x;
    }
}

} // namespace

void Raster_FillRect(const TRasterTarget& target, TRasterBand band, int32_t left, int32_t top,
                     int32_t right, int32_t bottom, uint32_t pixel) {
    if (!ClipBand(target, band)) return;
    const int32_t x0 = std::max(left, 0), x1 = std::min(right, target.Width);
    const int32_t y0 = std::max(top, band.Top), y1 = std::min(bottom, band.Bottom);
    if (x0 >= x1) return;
    for (int32_t y = y0; y < y1; ++y) std::fill(target.Rows[y] + x0, target.Rows[y] + x1, pixel);
}

void Raster_Line(const TRasterTarget& target, TRasterBand band, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1, int32_t width, uint32_t pixel) {
    if (!ClipBand(target, band)) return;
    x0 = ClampCoord(x0);
    y0 = ClampCoord(y0);
    x1 = ClampCoord(x1);
    y1 = ClampCoord(y1);
    if (width < 1) width = 1;
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    if (dx == 0 && dy == 0) return;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // The pixels across the major axis: [c - off, c - off + width).
    const int32_t off = width / 2;
    const int32_t W = target.Width;

    if (adx >= ady) {
        // x-major: one column per step; each column gets `width` rows.
        const int64_t sx = dx > 0 ? 1 : -1;
        int64_t t0, t1;
        if (sx > 0) {
            t0 = std::max<int64_t>(0, -int64_t(x0));
            t1 = std::min<int64_t>(adx, int64_t(W) - x0);
        } else {
            t0 = std::max<int64_t>(0, int64_t(x0) - (W - 1));
            t1 = std::min<int64_t>(adx, int64_t(x0) + 1);
        }
        // Centre rows whose widened run meets the band.
        const int64_t yLo = int64_t(band.Top) + off - width + 1, yHi = int64_t(band.Bottom) + off;
        if (std::max(y0, y1) < yLo || std::min(y0, y1) >= yHi) return;
        // The steps whose centre row lies in [yLo, yHi): y(t) is monotonic, so
        // they form one range, found exactly from y(t) = y0 + floor((2 t dy +
        // adx) / (2 adx)).
        const int64_t k = yLo - y0, m = yHi - 1 - y0;
        if (dy > 0) {
            t0 = std::max(t0, CeilDiv((2 * k - 1) * adx, 2 * dy));
            t1 = std::min(t1, CeilDiv((2 * m + 1) * adx, 2 * dy));
        } else if (dy < 0) {
            t0 = std::max(t0, FloorDiv(-(2 * m + 1) * adx, -2 * dy) + 1);
            t1 = std::min(t1, FloorDiv((1 - 2 * k) * adx, -2 * dy) + 1);
        }
        for (int64_t t = t0; t < t1; ++t) {
            const int64_t y = y0 + FloorDiv(2 * t * dy + adx, 2 * adx);
            if (y < yLo || y >= yHi) continue;
            const int32_t x = int32_t(x0 + sx * t);
            const int32_t r0 = Clamp32(y - off, band.Top, band.Bottom);
            const int32_t r1 = Clamp32(y - off + width, band.Top, band.Bottom);
            for (int32_t r = r0; r < r1; ++r) target.Rows[r][x] = pixel;
        }
    } else {
        // y-major: one row per step; each row gets `width` columns.
        const int64_t sy = dy > 0 ? 1 : -1;
        int64_t t0, t1;
        if (sy > 0) {
            t0 = std::max<int64_t>(0, int64_t(band.Top) - y0);
            t1 = std::min<int64_t>(ady, int64_t(band.Bottom) - y0);
        } else {
            t0 = std::max<int64_t>(0, int64_t(y0) - (band.Bottom - 1));
            t1 = std::min<int64_t>(ady, int64_t(y0) - band.Top + 1);
        }
        for (int64_t t = t0; t < t1; ++t) {
            const int64_t x = x0 + FloorDiv(2 * t * dx + ady, 2 * ady);
            const int32_t c0 = Clamp32(x - off, 0, W), c1 = Clamp32(x - off + width, 0, W);
            if (c0 >= c1) continue;
            uint32_t* row = target.Rows[y0 + sy * t];
            std::fill(row + c0, row + c1, pixel);
        }
    }
}

void Raster_FillPolygon(const TRasterTarget& target, TRasterBand band, const _ZK_VEC2D_I32* pts,
                        uint32_t n, uint32_t pixel, TRasterScratch& scratch) {
    if (n < 3 || pts == nullptr || !ClipBand(target, band)) return;
    int32_t ymin = ClampCoord(pts[0].y), ymax = ymin;
    for (uint32_t i = 1; i < n; ++i) {
        const int32_t y = ClampCoord(pts[i].y);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    }
    // Rows whose centre line y + 0.5 lies in [ymin, ymax).
    const int32_t r0 = std::max(ymin, band.Top), r1 = std::min(ymax, band.Bottom);
    if (r0 >= r1) return;

    constexpr uint32_t kSmall = 16;
    int32_t smallXs[kSmall];
    TRasterEdge smallEdges[kSmall];
    int32_t* xs = smallXs;
    TRasterEdge* edges = smallEdges;
    if (n > kSmall) {
        if (scratch.Crossings.size() < n) scratch.Crossings.resize(n);
        if (scratch.Edges.size() < n) scratch.Edges.resize(n);
        xs = scratch.Crossings.data();
        edges = scratch.Edges.data();
    }

    // The edges that meet the rows, each started at its first row there. The
    // first pixel whose centre is at or right of an edge's crossing with row
    // r's centre line is ceil(x(r + 0.5) - 0.5) = ceil(N(r) / D) with
    // N(r) = 2 ax ey + ex (2 (r - ay) + 1) - ey and D = 2 ey; N grows by
    // 2 ex a row, so the quotient is stepped exactly without dividing.
    uint32_t numEdges = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const _ZK_VEC2D_I32& p = pts[i];
        const _ZK_VEC2D_I32& q = pts[i + 1 < n ? i + 1 : 0];
        int64_t ax = ClampCoord(p.x), ay = ClampCoord(p.y);
        int64_t bx = ClampCoord(q.x), by = ClampCoord(q.y);
        if (ay == by) continue;
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        if (by <= r0 || ay >= r1) continue;
        const int64_t ey = by - ay, ex = bx - ax, d = 2 * ey;
        const int64_t top = std::max<int64_t>(ay, r0);
        const int64_t num = 2 * ax * ey + ex * (2 * (top - ay) + 1) - ey;
        TRasterEdge& e = edges[numEdges++];
        e.Top = int32_t(top);
        e.Bottom = int32_t(std::min<int64_t>(by, r1));
        e.D = d;
        e.Q = CeilDiv(num, d);
        e.Rem = num - e.Q * d;
        e.Qd = FloorDiv(2 * ex, d);
        e.Rd = 2 * ex - e.Qd * d;
    }

    const int32_t W = target.Width;
    for (int32_t r = r0; r < r1; ++r) {
        uint32_t k = 0;
        for (uint32_t i = 0; i < numEdges; ++i) {
            TRasterEdge& e = edges[i];
            if (r < e.Top || r >= e.Bottom) continue;
            xs[k++] = Clamp32(e.Q, 0, W);
            e.Q += e.Qd;
            e.Rem += e.Rd;
            if (e.Rem > 0) {
                ++e.Q;
                e.Rem -= e.D;
            }
        }
        SortSmall(xs, k);
        uint32_t* row = target.Rows[r];
        for (uint32_t j = 0; j + 1 < k; j += 2)
            if (xs[j] < xs[j + 1]) std::fill(row + xs[j], row + xs[j + 1], pixel);
    }
}

void Raster_OutlinePolygon(const TRasterTarget& target, TRasterBand band, const _ZK_VEC2D_I32* pts,
                           uint32_t n, int32_t width, uint32_t pixel) {
    if (n < 2 || pts == nullptr) return;
    for (uint32_t i = 0; i < n; ++i) {
        const _ZK_VEC2D_I32& p = pts[i];
        const _ZK_VEC2D_I32& q = pts[i + 1 < n ? i + 1 : 0];
        Raster_Line(target, band, p.x, p.y, q.x, q.y, width, pixel);
    }
}

} // namespace torvane::display

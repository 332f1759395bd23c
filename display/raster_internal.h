// The integer rasteriser under the drawing surface and the displayer: filled
// rectangles, lines and even-odd polygons on rows of 32-bit pixels, each call
// limited to a band of rows.
//
// Every pixel is decided by exact integer arithmetic on the shape's own
// coordinates, never by stepping from where a band starts, so drawing a
// shape band by band gives the same pixels as drawing it at once.
//
// Rules: a filled shape covers pixel (x, y) when its centre (x + 0.5, y + 0.5)
// lies inside (a centre exactly on a left or top edge is inside, on a right or
// bottom edge outside); a line covers, for each step along its major axis
// from the start up to but not including the end, the pixel nearest to the
// ideal line (halves round towards +infinity), widened across the major axis
// to `width` pixels. Coordinates are clamped to +-kCoordLimit first.
//
// Threads: calls on different bands of one target may run at once.
#ifndef TORVANE_DISPLAY_RASTER_INTERNAL_H
#define TORVANE_DISPLAY_RASTER_INTERNAL_H

#include <cstdint>
#include <vector>

#include "foundation/zk_types.h"

namespace torvane::display {

// Coordinates beyond +-kCoordLimit are pulled in to it, so that all edge
// arithmetic fits in 64 bits.
constexpr int32_t kCoordLimit = 0x10000000;

// Rows of 32-bit pixels to draw into: Rows[0 ... Height - 1], Width pixels each.
struct TRasterTarget {
    uint32_t* const* Rows;
    int32_t Width;
    int32_t Height;
};

// The rows one call may write: [Top, Bottom), within the target.
struct TRasterBand {
    int32_t Top;
    int32_t Bottom;
};

// One edge of a polygon being filled: rows [Top, Bottom), and its crossing
// with the current row, kept exactly as a quotient and remainder.
struct TRasterEdge {
    int32_t Top, Bottom;
    int64_t Q, Rem; // the crossing pixel; Rem in (-D, 0]
    int64_t Qd, Rd; // its change per row; Rd in [0, D)
    int64_t D;
};

// Reused storage of the polygon filler for polygons with many vertices.
struct TRasterScratch {
    std::vector<int32_t> Crossings;
    std::vector<TRasterEdge> Edges;
};

// A COLORREF (0x00BBGGRR) as a surface pixel (red and blue swapped, the other
// bits kept).
constexpr uint32_t PixelOfColorRef(uint32_t c) {
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

constexpr int32_t ClampCoord(int64_t v) {
    return v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : int32_t(v);
}

// The band covering the whole target.
inline TRasterBand WholeTarget(const TRasterTarget& t) {
    return {0, t.Height};
}

// Fills [left, right) x [top, bottom).
void Raster_FillRect(const TRasterTarget& target, TRasterBand band, int32_t left, int32_t top,
                     int32_t right, int32_t bottom, uint32_t pixel);

// The line from (x0, y0) to (x1, y1) without its last pixel; width >= 1.
void Raster_Line(const TRasterTarget& target, TRasterBand band, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1, int32_t width, uint32_t pixel);

// The interior of the closed polygon through n points (even-odd rule).
// Nothing for n < 3.
void Raster_FillPolygon(const TRasterTarget& target, TRasterBand band, const _ZK_VEC2D_I32* pts,
                        uint32_t n, uint32_t pixel, TRasterScratch& scratch);

// The closed outline through n points: a line from each point to the next and
// from the last back to the first. Nothing for n < 2.
void Raster_OutlinePolygon(const TRasterTarget& target, TRasterBand band, const _ZK_VEC2D_I32* pts,
                           uint32_t n, int32_t width, uint32_t pixel);

} // namespace torvane::display

#endif

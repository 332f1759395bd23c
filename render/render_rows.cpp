#include "render/render_rows.h"

#include <algorithm>
#include <cmath>

#include "render/renderer_internal.h"

namespace torvane::render {

namespace {

constexpr uint64_t kBorder = RENDER_TARGET_BORDER;
constexpr uint64_t kBlock = RENDER_BLOCK_SIZE;

// The first image row of block row b (b > 0): its first grid row less the
// border.
uint32_t FirstImageRowOf(uint64_t b) {
    return static_cast<uint32_t>(b * kBlock - kBorder);
}

} // namespace

uint32_t TileLimit(uint32_t height) {
    if (height == 0) return 0;
    // Block row b holds image rows from 64 b - 4 on: those below height.
    return static_cast<uint32_t>((uint64_t{height} + kBorder + kBlock - 1) / kBlock);
}

bool TileRows(uint32_t height, uint32_t index, uint32_t count, TRenderRows* out) {
    const uint64_t blockRows = TileLimit(height);
    if (out == nullptr || count == 0 || index >= count || count > blockRows) return false;
    const uint64_t first = uint64_t{index} * blockRows / count;
    const uint64_t last = (uint64_t{index} + 1) * blockRows / count;
    out->Top = first == 0 ? 0 : FirstImageRowOf(first);
    // The last tile also takes the bottom border's rows, which hold no pixel.
    out->Bottom = last >= blockRows ? height : FirstImageRowOf(last);
    return true;
}

TRenderRows CellRowsFor(const TRenderRows& rows, uint32_t height, float filterRadius) {
    if (rows.IsAll()) return rows;
    const uint32_t top = std::min(rows.Top, height);
    const uint32_t bottom = std::clamp(rows.Bottom, top, height);
    if (top == bottom) return {0, 0};
    // A pixel centre at image row y (grid y + 4.5) reads cell rows up to the
    // radius away, the radius limited to the border; one more row on each
    // side absorbs any rounding of the filter's float arithmetic.
    const float reach = filterRadius > 0.0f ? std::min(filterRadius, float(kBorder)) : 0.0f;
    const uint64_t margin = static_cast<uint64_t>(std::ceil(reach)) + 1;
    const uint64_t grid = uint64_t{height} + 2 * kBorder;
    // Rows that reach the image's edge take the border's cells as well, as
    // the whole render's first and last block rows do.
    const uint64_t first = top != 0 && top + kBorder > margin ? top + kBorder - margin : 0;
    const uint64_t last = bottom != height ? std::min(grid, bottom + kBorder + margin) : grid;
    return {static_cast<uint32_t>(first), static_cast<uint32_t>(last)};
}

} // namespace torvane::render

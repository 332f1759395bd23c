// Renders of some image rows only: the tiles of a render spread over many
// machines (torvane-render --tile I/N).
//
// A tile is a run of whole block rows of the sample grid, so it is made of
// the same 64-cell blocks a whole render shades. Block row b holds grid rows
// [64 b, 64 b + 64), which are image rows [64 b - 4, 64 b + 60) (the grid has
// a border of 4 cells); the tile's image rows are those of its block rows,
// clipped to the image. Its pixels are filtered from samples of a few cell
// rows beyond them as well, so a render limited to some rows also shades
// those rows of the neighbouring blocks; every cell's samples depend only on
// the cell, so they come out as in the whole render and the tile's pixels
// equal the whole render's, also at the tile's edges.
//
// Plain arithmetic; thread-safe.
#ifndef TORVANE_RENDER_RENDER_ROWS_H
#define TORVANE_RENDER_RENDER_ROWS_H

#include <cstdint>

namespace torvane::render {

// Rows [Top, Bottom) of an image, or of the sample grid. The default is
// every row.
struct TRenderRows {
    uint32_t Top = 0;
    uint32_t Bottom = UINT32_MAX;

    bool IsAll() const { return Top == 0 && Bottom == UINT32_MAX; }
};

// How many tiles an image of height rows (1 ... 2000, as the renderer clamps
// it) can be cut into: its block rows that hold image rows. 0 for height 0.
uint32_t TileLimit(uint32_t height);

// The image rows of tile index (0 based) of count for an image of height
// rows: tiles split the block rows as evenly as whole rows allow, from the
// top. False (out untouched) when index >= count, or count is 0 or above
// TileLimit(height).
bool TileRows(uint32_t height, uint32_t index, uint32_t count, TRenderRows* out);

// The grid rows a render must shade so that image rows `rows` of an image of
// height rows filter exactly as in a whole render with filterRadius (pixels;
// the renderer's clamped value, NaN counting as 0): the rows' own cells plus
// every cell row the filter reaches, clipped to the grid (height + 8 rows);
// rows that reach the top or bottom of the image take the whole border there.
// Every row when rows.IsAll(); {0, 0} when rows hold no image row.
TRenderRows CellRowsFor(const TRenderRows& rows, uint32_t height, float filterRadius);

} // namespace torvane::render

#endif

// The creation palette: a 3 x 3 grid of 100-pixel cells, numbered row by row,
// one object kind per cell, and the creation tool each cell stands for:
//   0 plane, 1 box, 2 pyramid, 3 circle, 4 cylinder, 5 cone, 6 sphere,
//   7 torus, 8 light plane.
//
// Threads: any thread for the cell lookup; tools are used on the
// user-interface thread only.
#ifndef TORVANE_INTERACTION_CREATION_PALETTE_H
#define TORVANE_INTERACTION_CREATION_PALETTE_H

#include <memory>

#include "interaction/create_tool_base.h"

class TScene3D;

// Cell size in pixels, cells per row and per column, number of cells.
constexpr int kPaletteCellSize = 100;
constexpr int kPaletteColumns = 3;
constexpr int kPaletteRows = 3;
constexpr int kPaletteNumCells = kPaletteColumns * kPaletteRows;

// The cell under palette position (x, y) in pixels: (y div 100) * 3 +
// (x div 100), or -1 when the position lies outside the grid (the palette's
// widget may be larger than the 300 x 300 pixels of the grid).
int Palette_GetCellIndex(int x, int y);

// A new creation tool for cell (0 ... 8) working on scene; null for any
// other cell or when memory runs out.
std::unique_ptr<TTool_Create_Base> Palette_CreateTool(int cell, TScene3D* scene);

#endif

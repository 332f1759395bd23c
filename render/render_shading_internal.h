// Internals of the ray shading, for its tests: the pattern picker state a
// cell of the sample grid starts with.
#ifndef TORVANE_RENDER_RENDER_SHADING_INTERNAL_H
#define TORVANE_RENDER_RENDER_SHADING_INTERNAL_H

#include <cstdint>

namespace torvane::render {

// States on the cycle of the picker's 16-bit hash step that runs through 0
// (the picker's start-up state): 8972. Stepping from any state on it visits
// all of them, and every pattern number of a light with up to that many
// patterns among them.
uint32_t PatternCycleLength();

// The picker state a cell starts with for the light at lightIndex whose own
// counter is lightCounter: the counter moved along the long cycle by a
// number of steps fixed by the light and the cell's grid position (column,
// row). So every cell picks from all of the light's patterns, and the image
// does not depend on which worker shades which block, when, or how the grid
// is cut into blocks. A counter that is not on the cycle counts as the
// cycle's state at its value modulo the cycle's length. Needs
// ZK_iRand_Initialize. Thread-safe.
uint32_t CellPatternPicker(uint32_t lightCounter, uint32_t lightIndex, int32_t column, int32_t row);

} // namespace torvane::render

#endif

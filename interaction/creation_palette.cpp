/*
 * Maps a press position to a cell number by integer division, and a cell number to a newly
 * allocated tool the caller owns.
 */
#include "interaction/creation_palette.h"

#include <new>

#include "interaction/create_tools.h"

int Palette_GetCellIndex(int x, int y) {
    // Division truncates towards zero, so without this test x = -99 would land in column 0.
    if (x < 0 || y < 0) return -1;
    const int column = x / kPaletteCellSize;
    const int row = y / kPaletteCellSize;
    // Each axis is tested separately: (300, 0) would otherwise give 3, a valid cell one row down.
    if (column >= kPaletteColumns || row >= kPaletteRows) return -1;
    return row * kPaletteColumns + column;
}

namespace {

template <class T>
std::unique_ptr<TTool_Create_Base> MakeTool(TScene3D* scene) {
    // When allocation fails, nothrow new skips the constructor and gives null instead of throwing.
    return std::unique_ptr<TTool_Create_Base>(new (std::nothrow) T(scene));
}

} // namespace

std::unique_ptr<TTool_Create_Base> Palette_CreateTool(int cell, TScene3D* scene) {
    switch (cell) {
    case 0: return MakeTool<TTool_CreatePlane>(scene);
    case 1: return MakeTool<TTool_CreateBox>(scene);
    case 2: return MakeTool<TTool_CreatePyramid>(scene);
    case 3: return MakeTool<TTool_CreateCircle>(scene);
    case 4: return MakeTool<TTool_CreateCylinder>(scene);
    case 5: return MakeTool<TTool_CreateCone>(scene);
    case 6: return MakeTool<TTool_CreateSphere>(scene);
    case 7: return MakeTool<TTool_CreateTorus>(scene);
    case 8: return MakeTool<TTool_CreateLightPlane>(scene);
    default: return nullptr;
    }
}

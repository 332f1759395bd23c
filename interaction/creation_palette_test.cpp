#include "interaction/creation_palette.h"

#include <memory>
#include <typeinfo>

#include <gtest/gtest.h>

#include "interaction/create_tools.h"
#include "scene/scene3d.h"

namespace torvane::interaction::test {
namespace {

// Presses inside the 3 x 3 grid of 100-pixel cells give the cell, row by row;
// presses beyond it (the palette's widget may be larger) give none.
TEST(CreationPalette, CellUnderThePress) {
    struct Case {
        int x, y, cell;
    };
    const Case cases[] = {
        {0, 0, 0},     {99, 99, 0},   {100, 0, 1},   {299, 0, 2},      {0, 100, 3},
        {150, 150, 4}, {250, 150, 5}, {5, 299, 6},   {199, 250, 7},    {299, 299, 8},
        {300, 0, -1},  {450, 50, -1}, {0, 300, -1},  {50, 350, -1},    {300, 300, -1},
        {-1, 0, -1},   {0, -1, -1},   {-99, 50, -1}, {1000, 1000, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Palette_GetCellIndex(c.x, c.y), c.cell) << c.x << ", " << c.y;
    }
}

// Each cell's tool, and its object class; no tool outside the cells.
TEST(CreationPalette, ToolOfEachCell) {
    TScene3D scene;
    const std::type_info* kinds[] = {
        &typeid(TTool_CreatePlane),  &typeid(TTool_CreateBox),      &typeid(TTool_CreatePyramid),
        &typeid(TTool_CreateCircle), &typeid(TTool_CreateCylinder), &typeid(TTool_CreateCone),
        &typeid(TTool_CreateSphere), &typeid(TTool_CreateTorus),    &typeid(TTool_CreateLightPlane),
    };
    for (int cell = 0; cell < kPaletteNumCells; ++cell) {
        SCOPED_TRACE(cell);
        std::unique_ptr<TTool_Create_Base> tool = Palette_CreateTool(cell, &scene);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(typeid(*tool), *kinds[cell]);
        EXPECT_EQ(tool->GetScene3D(), &scene);
        EXPECT_EQ(tool->GetObject3DClassType(), cell == 8 ? 2u : 1u);
        EXPECT_EQ(tool->FinishedCreation(), 1u);
    }
    EXPECT_EQ(Palette_CreateTool(-1, &scene), nullptr);
    EXPECT_EQ(Palette_CreateTool(kPaletteNumCells, &scene), nullptr);
}

} // namespace
} // namespace torvane::interaction::test

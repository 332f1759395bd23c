// The primitives the tool writes: every kind with the parameters its creation
// tool starts from (unit sizes, the usual side and segment counts), and a few
// other shapes and placements.
#ifndef TORVANE_TOOLS_DUMP_PRIMITIVES_PRIMITIVE_CATALOG_H
#define TORVANE_TOOLS_DUMP_PRIMITIVES_PRIMITIVE_CATALOG_H

#include <memory>
#include <string>
#include <vector>

#include "scene/object3d.h"

namespace dump_primitives {

struct TPrimitiveSample {
    std::string Name; // file name without ".obj"
    std::unique_ptr<TObject3D> Object;
};

// The samples in a fixed order; empty when memory runs out building them.
std::vector<TPrimitiveSample> PrimitiveCatalog();

} // namespace dump_primitives

#endif

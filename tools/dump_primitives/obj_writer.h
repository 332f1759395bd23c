// Render meshes as Wavefront OBJ text: positions (v), texture channel 0 (vt,
// with v measured upwards as OBJ has it), shading normals (vn, from NormZ)
// and one "f p/t/n" line per triangle. Numbers are written locale-free in
// their shortest form that reads back to the same float.
#ifndef TORVANE_TOOLS_DUMP_PRIMITIVES_OBJ_WRITER_H
#define TORVANE_TOOLS_DUMP_PRIMITIVES_OBJ_WRITER_H

#include <string>

#include "render/zk_mesh.h"

namespace dump_primitives {

// The mesh as OBJ text with a comment and an "o name" line; empty for an
// invalid mesh. A mesh without texture channel 0 is written without vt.
std::string MeshToOBJ(HZK_MESH__* mesh, const std::string& name);

// Writes text to path through a temporary file renamed when complete; false
// (and no file at path changed) on any failure.
bool WriteTextFile(const std::string& path, const std::string& text);

} // namespace dump_primitives

#endif

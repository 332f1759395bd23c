// dump_primitives [folder]: writes every sample primitive of the scene as
// <folder>/<name>.obj (default folder: the current one), in world space with
// its placement, so the shapes can be inspected in any OBJ viewer.
#include <cstdint>
#include <cstdio>
#include <string>

#include "scene/object3d.h"
#include "tools/dump_primitives/obj_writer.h"
#include "tools/dump_primitives/primitive_catalog.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: dump_primitives [folder]\n");
        return 2;
    }
    const std::string folder = argc == 2 ? argv[1] : ".";
    int failures = 0;
    for (const dump_primitives::TPrimitiveSample& s : dump_primitives::PrimitiveCatalog()) {
        HZK_MESH__* mesh = s.Object->CreateRenderMesh(nullptr);
        std::string text;
        uint32_t triangles = 0;
        if (mesh != nullptr) {
            text = dump_primitives::MeshToOBJ(mesh, s.Name);
            triangles = ZK_Mesh_GetNumFaces(mesh);
            ZK_Mesh_Release(mesh);
        }
        const std::string path = folder + "/" + s.Name + ".obj";
        if (text.empty() || !dump_primitives::WriteTextFile(path, text)) {
            std::fprintf(stderr, "dump_primitives: cannot write %s\n", path.c_str());
            ++failures;
            continue;
        }
        std::printf("%s: %u triangles\n", path.c_str(), static_cast<unsigned>(triangles));
    }
    return failures == 0 ? 0 : 1;
}

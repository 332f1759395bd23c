// Shared between the scene file's writer and reader: entry names and the
// keys of scene.json.
#ifndef TORVANE_DOCUMENT_SCENE_FILE_INTERNAL_H
#define TORVANE_DOCUMENT_SCENE_FILE_INTERNAL_H

#include <string_view>

namespace torvane::document {

inline constexpr const char* kSceneJsonEntry = "scene.json";

// Keys of an object entry besides its parameters. Parameter names of the
// property protocol start with a capital letter, these do not.
inline constexpr std::string_view kObjectKeys[] = {"class",    "name",  "wireColor", "position",
                                                   "rotation", "scale", "mesh",      "material"};

// Deflate levels: the description compresses well, meshes are large.
inline constexpr int kJsonCompression = 6;
inline constexpr int kMeshCompression = 1;

} // namespace torvane::document

#endif

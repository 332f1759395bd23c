// The environment image of a render: the sky picture and the sun picture from
// the Textures folder beside the executable, composed into one floating-point
// image. Its presence decides the colour of the sky light (scene3d.h).
//
// Threads: every function may be called from any thread; they share nothing.
#ifndef TORVANE_SCENE_ENVIRONMENT_MAP_H
#define TORVANE_SCENE_ENVIRONMENT_MAP_H

#include <filesystem>

#include "foundation/zk_bitmap.h"

// The file names of the two pictures.
inline constexpr const char* kEnvironmentSkyFile = "Environment_Sky.jpg";
inline constexpr const char* kEnvironmentSunFile = "Environment_Sun.jpg";

// The folder "Textures" in the running executable's own folder; empty when
// the executable's path cannot be read.
std::filesystem::path Environment_GetTextureFolder();

// A new ZK_PIXFMT_RGBA_F32 image of the sky picture's size whose pixels are
// sky.rgb x 1.5 + sun.rgb x 100 with the sky's alpha, both pictures read as
// packed 32-bit colours scaled to [0, 1]. Null when either picture is
// missing, is not ZK_PIXFMT_RGBA_U8, the two differ in size, or memory runs
// out. The caller owns the result (ZK_Bitmap_Release).
HZK_BITMAP__* Environment_Compose(const HZK_BITMAP__* sky, const HZK_BITMAP__* sun);

// Loads both JPEG pictures from folder and composes them; null when either
// is missing or unreadable or they cannot be composed. Shows no message.
HZK_BITMAP__* Environment_Load(const std::filesystem::path& folder);

#endif

// Every text of the user interface, byte for byte (UTF-8): captions the
// displayers draw, the windows' labels, menu items, dialog filters and
// messages. Every text keeps its established spelling exactly, spaces and
// typos included (users and tests match them byte for byte). Grouped by the
// window or drawer that shows them.
#ifndef TORVANE_TEXTS_UI_TEXTS_H
#define TORVANE_TEXTS_UI_TEXTS_H

namespace torvane::texts {

// ---- Render messages: message boxes raised on the render thread ----
// The renderer could not be created (its sample grid did not fit in memory).
inline constexpr const char kFailedCreateRenderer[] = "Failed CreateRenderer!";
// The collision space over the render scene's meshes could not be built.
inline constexpr const char kCSpaceCreateFailed[] = "ZK_CSpace_Create_f64 == NULL";
// The render scene (meshes, lights, camera) could not be built.
inline constexpr const char kFailedCreateRenderScene[] = "Failed CreateRenderScene!";
// Memory ran out while the image was being shaded: the image is incomplete.
inline constexpr const char kRenderOutOfMemory[] = "Out of memory while rendering!";

} // namespace torvane::texts

#endif

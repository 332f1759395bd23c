// The scenes torvane-render renders: the built-in demo scene, or OBJ files
// placed as fixed meshes; and a camera that frames what is in the scene.
#ifndef TORVANE_APP_RENDER_TOOL_SCENE_H
#define TORVANE_APP_RENDER_TOOL_SCENE_H

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/zk_types.h"

class TScene3D;

// Adds the demo scene: a ground plane with a box, a sphere, a cylinder, a
// cone and a torus on it, and one light plane above them.
void RenderTool_BuildDemoScene(TScene3D& scene);

// The tool's environment: a pale blue behind the scene, which is also the
// sky light's colour when there are no environment pictures.
void RenderTool_SetEnvironment(TScene3D& scene);

// Adds one fixed mesh with the default material per OBJ file, placed as the
// file has it; with yUp the object is turned +90 degrees about x, so the
// file's +y points up (+z) and a y-up model stands on the ground. Returns an
// empty string, or a one-line reason naming the file that could not be read
// or holds no triangle.
std::string RenderTool_AddObjFiles(TScene3D& scene, const std::vector<std::string>& files,
                                   bool yUp = false);

// The bounding box of every geometry object of the scene in world space:
// false (lo and hi untouched) when there is none.
bool RenderTool_SceneBounds(TScene3D& scene, _ZK_VEC3D_F64* lo, _ZK_VEC3D_F64* hi);

// Sets the render viewport to an image of width x height and frames the
// bounding sphere of every geometry object from the default viewing angle.
void RenderTool_FrameCamera(TScene3D& scene, uint32_t width, uint32_t height);

#endif

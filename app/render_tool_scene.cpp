/*
 * Fills a scene with built-in primitives or OBJ meshes, sets its environment colour and points the
 * render camera at the result. Objects are created here and belong to the scene once pushed, while
 * streams and mesh handles are released in the function that obtained them. Framing measures the
 * geometry present at that moment, so objects have to be added before the camera is framed.
 */
#include "app/render_tool_scene.h"

#include <algorithm>
#include <cmath>

#include "io/mem_stream.h"
#include "io/obj_reader.h"
#include "render/material.h"
#include "render/zk_mesh.h"
#include "scene/geom_cone.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"
#include "scene/light_plane.h"
#include "scene/scene3d.h"
#include "viewport/viewport3d.h"

namespace {

// Places obj at pos and hands it to the scene (which owns it from then on).
template <class T>
T* Add(TScene3D& scene, T* obj, float x, float y, float z) {
    // The concrete type is returned so that a caller can go on to set what only that type has, as
    // the demo does with the light's multiplier.
    const _ZK_VEC3D_F32 pos = {x, y, z};
    obj->SetPos(&pos);
    scene.PushBackObject3D(obj);
    return obj;
}

// Gives the newest object's material a diffuse colour (linear RGB).
void SetLastDiffuse(TScene3D& scene, float r, float g, float b) {
    // Taking the last material relies on each added object appending its own, so the call has to
    // come straight after the Add it is meant for.
    TMaterial* material = scene.GetMaterials(scene.GetNumMaterials() - 1);
    if (material == nullptr) return;
    // The whole struct is read, changed and written back, which keeps the material's other
    // settings.
    _MATERIAL_STRUCT m;
    material->GetMaterialStruct(&m);
    m.DiffuseColor.x = r;
    m.DiffuseColor.y = g;
    m.DiffuseColor.z = b;
    material->SetMaterialStruct(&m);
}

} // namespace

void RenderTool_BuildDemoScene(TScene3D& scene) {
    Add(scene, new TGeomPlane(240.0f, 170.0f), 0.0f, 0.0f, 0.0f);
    SetLastDiffuse(scene, 0.60f, 0.60f, 0.58f);
    Add(scene, new TGeomBox(40.0f, 40.0f, 40.0f, 40.0f, 40.0f), -70.0f, -10.0f, 0.0f);
    SetLastDiffuse(scene, 0.70f, 0.18f, 0.10f);
    // The sphere and the torus are raised by 24 and 7, the same numbers as in their constructors,
    // to rest on the plane; the box, cylinder and cone stay at z = 0.
    Add(scene, new TGeomSphere(24.0f, 32), -10.0f, 40.0f, 24.0f);
    SetLastDiffuse(scene, 0.15f, 0.35f, 0.70f);
    Add(scene, new TGeomCylinder(16.0f, 16.0f, 50.0f, 32), 50.0f, 45.0f, 0.0f);
    SetLastDiffuse(scene, 0.20f, 0.55f, 0.20f);
    Add(scene, new TGeomCone(22.0f, 0.0f, 55.0f, 32), 5.0f, -45.0f, 0.0f);
    SetLastDiffuse(scene, 0.75f, 0.55f, 0.12f);
    Add(scene, new TGeomTorus(22.0f, 7.0f, 48, 16), 75.0f, -30.0f, 7.0f);
    SetLastDiffuse(scene, 0.55f, 0.20f, 0.60f);
    TLightPlane* light = Add(scene, new TLightPlane(40.0f, 40.0f), -110.0f, -90.0f, 90.0f);
    light->SetMultiplier(0.8);
}

void RenderTool_SetEnvironment(TScene3D& scene) {
    const _ZK_VEC4D_F32 environment = {0.55f, 0.65f, 0.85f, 1.0f};
    scene.SetEnvironmentColor(&environment);
}

std::string RenderTool_AddObjFiles(TScene3D& scene, const std::vector<std::string>& files,
                                   bool yUp) {
    // The first failure ends the loop, and files already placed stay in the scene: if the second
    // of three cannot be read, the first has been added and the third is not tried.
    for (const std::string& file : files) {
        HMEMSTREAM__* stream = nullptr;
        if (MemStream_Create(&stream) != 0) return "out of memory reading '" + file + "'";
        int32_t status = MemStream_LoadFromFileA(stream, file.c_str());
        // The reader takes zero-terminated text.
        const char zero = 0;
        // Moving to the end first makes the zero byte follow the text instead of overwriting it.
        // Each step runs only while status is 0, so one check further down covers loading,
        // terminating and parsing.
        if (status == 0) {
            MemStream_SetPosition(stream, MemStream_GetSize(stream));
            status = MemStream_Write(stream, &zero, 1);
        }
        HZK_MESH__* mesh = nullptr;
        if (status == 0)
            status = Create_ZKMesh_From_OBJ3D_A(
                static_cast<const char*>(MemStream_GetMemory(stream)), &mesh);
        // Released before the status check, so the failure return does not leak the stream. The
        // text is no longer needed once the reader has returned.
        MemStream_Release(stream);
        if (status != 0) return "cannot read an OBJ mesh from '" + file + "'";

        TGeomFixedMesh* object = new TGeomFixedMesh();
        status = object->SetMesh(mesh);
        // This handle is given up whether or not SetMesh succeeded. On failure the object must be
        // deleted here too, because the scene takes ownership only at the push below.
        ZK_Mesh_Release(mesh);
        if (status != 0) {
            delete object;
            return "out of memory placing '" + file + "'";
        }
        object->SetWireColorL(0x808080u);
        if (yUp) {
            // Objects turn by x, then y, then z degrees: +90 about x takes
            // +y to +z.
            const _ZK_VEC3D_F32 turn = {90.0f, 0.0f, 0.0f};
            object->SetRot(&turn);
        }
        scene.PushBackObject3D(object);
    }
    return std::string();
}

bool RenderTool_SceneBounds(TScene3D& scene, _ZK_VEC3D_F64* boxLo, _ZK_VEC3D_F64* boxHi) {
    // The box starts inside out, so the first vertex replaces both corners and no special first
    // case is needed.
    _ZK_VEC3D_F64 lo = {INFINITY, INFINITY, INFINITY}, hi = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t i = 0; i < scene.GetNumObject3Ds(); ++i) {
        const TObject3D* object = scene.GetObject3Ds(i);
        // Objects of other class types do not enlarge the box.
        if (object == nullptr || object->GetObject3DClassType() != OBJ3D_CLASS_GEOMETRY) continue;
        // Vertex positions are used as they come, without adding the object's position or
        // rotation, so the result relies on this mesh already being in scene coordinates.
        HZK_MESH__* mesh = object->CreateRenderMesh(nullptr);
        _ZK_MESH_RAW_F32 raw;
        if (Get_PosMeshRaw_From_ZKMesh(&raw, mesh) != nullptr) {
            for (uint32_t v = 0; v < raw.NumVerts; ++v) {
                const _ZK_VEC3D_F32& p = raw.Positions[v];
                // The running value stands first on purpose: std::min and std::max return their
                // first argument when a comparison with NaN fails, so a NaN coordinate leaves the
                // box as it was.
                lo = {std::min(lo.x, double(p.x)), std::min(lo.y, double(p.y)),
                      std::min(lo.z, double(p.z))};
                hi = {std::max(hi.x, double(p.x)), std::max(hi.y, double(p.y)),
                      std::max(hi.z, double(p.z))};
            }
        }
        // A mesh is created for each object on each call, so it is released here, after its
        // vertices have been read.
        if (mesh != nullptr) ZK_Mesh_Release(mesh);
    }
    // Without a vertex, lo.x is still +infinity and hi.x -infinity, so the function fails and
    // leaves the outputs unset. Testing x is enough for that case, and a single point, with lo
    // equal to hi, passes.
    if (!(lo.x <= hi.x)) return false;
    *boxLo = lo;
    *boxHi = hi;
    return true;
}

void RenderTool_FrameCamera(TScene3D& scene, uint32_t width, uint32_t height) {
    _ZK_VEC3D_F64 lo, hi;
    const bool any = RenderTool_SceneBounds(scene, &lo, &hi);
    TViewport3D* viewport = scene.VP3D_GetViewport(scene.VP3D_GetRenderViewportIndex());
    if (viewport == nullptr) return;
    // The size is set before the test for an empty scene, so the viewport gets the image's
    // dimensions even when there is nothing to frame.
    viewport->View_SetWH(width, height, width, height);
    if (!any) return; // nothing to frame
    const double dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    // The sphere is centred in the box, with half the diagonal as radius: a 6 x 8 x 0 box gives
    // 0.5 * sqrt(100) = 5, and the depth range below becomes 0.005 to 5000. The 1e-6 floor keeps
    // the radius and that range above zero when all vertices coincide.
    const _ZK_VEC4D_F64 sphere = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2,
                                  std::max(0.5 * std::sqrt(dx * dx + dy * dy + dz * dz), 1e-6)};
    viewport->Camera_SetFocus(&sphere);
    // Rays start at the near plane: keep it well in front of small scenes.
    viewport->View_SetZ_Range(sphere.w * 0.001, sphere.w * 1000.0);
}

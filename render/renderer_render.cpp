// One render: the render scene, the collision space over its meshes, the
// shading phase, and the release of everything on every way out.
#include <chrono>
#include <new>
#include <vector>

#include "platform/platform.h"
#include "render/render_shading.h"
#include "render/renderer.h"
#include "render/zk_cspace_bvh.h"
#include "render/zk_mesh.h"

int32_t TRenderer_01::Render_f64(_I_SCENE3D* scene, _I_RENDER_MANAGER* manager) {
    if (scene == nullptr || manager == nullptr) return -1;
    if (Target == nullptr || Target->GetRenderBuffer() == nullptr) return -1;

    _RENDER_SCENE rs = {};
    scene->CreateRenderScene(&rs);

    const auto start = std::chrono::steady_clock::now();
    HZK_CSPACE_BVH__* space = nullptr;
    bool built = false;
    uint64_t triangles = 0;
    try {
        // The space copies what it needs of the raw views; the mesh arrays
        // they point to stay owned by the render scene.
        std::vector<_ZK_MESH_RAW_F32> raw(rs.NumMeshes);
        for (uint32_t i = 0; i < rs.NumMeshes; ++i) {
            Get_PosMeshRaw_From_ZKMesh(&raw[i], rs.Meshes[i].Mesh);
            triangles += raw[i].NumFaces;
        }
        // The octree's answers from the bounding-volume hierarchy, which
        // builds and queries faster in a fraction of the memory.
        built = ZK_CSpaceBVH_Create_f64(&space, raw.data(), rs.NumMeshes, 0) == 0;
    } catch (const std::bad_alloc&) {
        built = false;
    }
    if (!built) {
        TPlatform::Get().Message_Show("ZK_CSpace_Create_f64 == NULL", std::string(),
                                      TMessageKind::Error);
        scene->ReleaseRenderScene(&rs);
        return -1;
    }
    if (Counters != nullptr) {
        Counters->Triangles.store(triangles);
        Counters->SpaceSeconds.store(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    _RENDER_CONTEXT context = {space, &rs, &Settings};
    const int32_t status = __ShadeBlocks(&context, manager, Render_Camera_Rect_f64);

    ZK_CSpaceBVH_Release_f64(space);
    scene->ReleaseRenderScene(&rs);
    return status;
}

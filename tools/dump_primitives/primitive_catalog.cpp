// The sample primitives.
#include "tools/dump_primitives/primitive_catalog.h"

#include "render/zk_mesh.h"
#include "scene/geom_circle.h"
#include "scene/geom_cone.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"
#include "scene/light_plane.h"

namespace dump_primitives {

namespace {

// Sets the placement through the concrete type, then passes ownership on as a base pointer. obj
// must not be null, as it is dereferenced unchecked.
template <class T>
std::unique_ptr<TObject3D> Placed(std::unique_ptr<T> obj, _ZK_VEC3D_F32 pos, _ZK_VEC3D_F32 rot,
                                  _ZK_VEC3D_F32 scl) {
    obj->SetPos(&pos);
    obj->SetRot(&rot);
    obj->SetScl(&scl);
    return obj;
}

// A fixed mesh carrying a 4 x 3 grid on a 2 x 1.5 rectangle.
std::unique_ptr<TObject3D> GridMesh() {
    HZK_MESH__* grid = nullptr;
    if (ZK_Mesh_CreatePlane(&grid, 0, 0, 2, 1.5f, 4, 3, 0, 1) != ZK_MESH_OK) return nullptr;
    auto obj = std::make_unique<TGeomFixedMesh>();
    const int32_t status = obj->SetMesh(grid);
    // Released before the status check, so the reference from ZK_Mesh_CreatePlane is given up once
    // whether SetMesh succeeded or not.
    ZK_Mesh_Release(grid);
    if (status != ZK_MESH_OK) return nullptr;
    return obj;
}

} // namespace

std::vector<TPrimitiveSample> PrimitiveCatalog() {
    std::vector<TPrimitiveSample> out;
    // Null objects are left out, so a failed GridMesh shortens the list by one and callers can
    // dereference Object unchecked. Names must stay unique: each becomes a file name, and a second
    // equal one would replace the first file.
    auto add = [&out](const char* name, std::unique_ptr<TObject3D> obj) {
        if (obj != nullptr) out.push_back({name, std::move(obj)});
    };
    const _ZK_VEC3D_F32 origin{0, 0, 0}, one{1, 1, 1};

    add("plane", std::make_unique<TGeomPlane>(2, 2));
    add("box", std::make_unique<TGeomBox>(2, 2, 0, 0, 2));
    add("pyramid", std::make_unique<TGeomPyramid>(2, 2, 0, 0, 2));
    add("circle", std::make_unique<TGeomCircle>(1, 32));
    add("sphere", std::make_unique<TGeomSphere>(1, 32));
    add("cone", std::make_unique<TGeomCone>(1, 0, 2, 32));
    add("cylinder", std::make_unique<TGeomCylinder>(1, 0, 2, 32));
    add("torus", std::make_unique<TGeomTorus>(2, 0.5f, 48, 24));
    add("light_plane", std::make_unique<TLightPlane>(2, 1));
    add("fixed_mesh", GridMesh());

    // From here on the samples leave the starting parameters: negative sizes, low counts such as
    // 3, 5 and 7, and placements. The round trip test loops over the whole list, so a new entry is
    // covered without changing that test.
    add("plane_turned", Placed(std::make_unique<TGeomPlane>(4, 1), {0, 0, 1}, {30, 0, 45}, one));
    add("box_hanging", std::make_unique<TGeomBox>(3, 1, 0, 0, -1.5f));
    add("pyramid_frustum", std::make_unique<TGeomPyramid>(3, 2, 1, 0.5f, 1.5f));
    add("circle_3", std::make_unique<TGeomCircle>(1, 3));
    add("sphere_5", std::make_unique<TGeomSphere>(1, 5));
    // Halving z alone is the one uneven scale in the list. Under it normals cannot be transformed
    // like positions and stay perpendicular to the surface, which makes this sample useful for
    // inspecting them.
    add("sphere_squashed",
        Placed(std::make_unique<TGeomSphere>(1, 12), {2, 0, 0}, origin, {1, 1, 0.5f}));
    add("cone_frustum_hanging", std::make_unique<TGeomCone>(1, 0.5f, -2, 7));
    add("cylinder_3", std::make_unique<TGeomCylinder>(1, 0, 1, 3));
    add("torus_coarse", Placed(std::make_unique<TGeomTorus>(3, 1, 6, 3), origin, {90, 0, 0}, one));
    return out;
}

} // namespace dump_primitives

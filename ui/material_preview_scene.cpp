// TMaterialPreviewScene: sphere, checkered floor, sky and area light.
#include "ui/material_preview_scene.h"

#include <new>
#include <vector>

#include "foundation/zk_bitmap.h"
#include "foundation/zk_core.h"
#include "render/zk_light.h"
#include "render/zk_mesh.h"
#include "scene/camera.h"

namespace {

// The floor's checker: kChecks x kChecks squares of kTexels texels each.
constexpr uint32_t kChecks = 8;
constexpr uint32_t kTexels = 8;
constexpr uint8_t kCheckLight = 165;
constexpr uint8_t kCheckDark = 60;
// The sky light: few points and patterns, relaxed briefly; a preview needs
// soft light, not the render's quality.
constexpr uint32_t kSkyPatterns = 64;
constexpr uint32_t kSkyPoints = 16;
constexpr uint32_t kSkyPasses = 60;
constexpr _ZK_VEC4D_F32 kSkyColor = {0.75f, 0.8f, 0.9f, 1.0f};
// The area light: a 3 x 3 square up and to the front left, 3 x 3 samples.
constexpr double kLightSize = 3.0;
constexpr uint32_t kLightSamples = 3;
constexpr uint32_t kLightPatterns = 16;
constexpr _ZK_VEC4D_F32 kLightColor = {1.0f, 0.97f, 0.92f, 0.8f};
// The camera (angles in units of pi).
constexpr double kCameraTilt = 0.39;
constexpr double kCameraHeading = 0.06;
constexpr double kCameraFov = 0.22;
constexpr double kCameraDistance = 5.4;
// Rays that miss everything.
constexpr _ZK_VEC4D_F32 kBackground = {0.05f, 0.05f, 0.055f, 1.0f};

// The caller owns the returned bitmap and must release it; null means it could not be created. One
// row buffer is refilled for each of the 64 rows.
HZK_BITMAP__* NewChecker() {
    const _ZK_BITMAP_STRUCT desc = {kChecks * kTexels, kChecks * kTexels, ZK_PIXFMT_RGBA_U8};
    HZK_BITMAP__* map = nullptr;
    if (ZK_Bitmap_Create(&map, &desc) != 0) return nullptr;
    std::vector<uint8_t> row(desc.Width * 4);
    for (uint32_t y = 0; y < desc.Height; ++y) {
        for (uint32_t x = 0; x < desc.Width; ++x) {
            // Integer division gives the square's column and row, and an even sum is light. Texel
            // (9, 3) gives 1 + 0 = 1, so dark; texel (9, 8) gives 1 + 1 = 2, so light.
            const uint8_t v = ((x / kTexels + y / kTexels) % 2 == 0) ? kCheckLight : kCheckDark;
            row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = v;
            row[x * 4 + 3] = 255;
        }
        ZK_Bitmap_SetPixelsData(map, row.data(), y, 0, 0);
    }
    return map;
}

} // namespace

TMaterialPreviewScene::TMaterialPreviewScene() : sphere_(1.0f, 32), floor_(8.0f, 8.0f) {
    // Lifts the sphere by 1, the same value as its first constructor argument, so that it stands
    // on the floor instead of sinking into it.
    const _ZK_VEC3D_F32 up = {0.0f, 0.0f, 1.0f};
    sphere_.SetPos(&up);

    _MATERIAL_STRUCT floor = TMaterial::DefaultMaterialStruct();
    // A failed creation leaves the map null. The constructor carries on and the floor is simply
    // drawn without its checker, which is why the release below tests for null.
    floor.DiffuseMap = NewChecker();
    floor.DiffuseColor = {0.5f, 0.5f, 0.5f, 0.0f};
    floor.Specular_Level = 0.05f;
    floorMaterial_.SetMaterialStruct(&floor);
    // The material holds the checker now; it goes with the material.
    if (floor.DiffuseMap != nullptr) ZK_Bitmap_Release(floor.DiffuseMap);

    view_.View_SetType(VIEW3D_PERSPECTIVE);
    view_.View_SetWH(kSize, kSize, kSize, kSize);
    // Seen from the front, a little from the right and from above (70
    // degrees from looking straight down), the sphere filling most of the
    // picture.
    C3DTM_TransData td = view_.Camera_GetTransData();
    td.Target = {0.0, 0.0, 0.8};
    td.AngleZ1 = 0.0;
    // In units of pi, 0.39 is 0.39 x 180 = 70.2 degrees. The heading of 0.06 is 10.8 degrees and
    // the field of view of 0.22 is 39.6 degrees.
    td.AngleX = kCameraTilt;
    td.AngleZ2 = kCameraHeading;
    td.FOV01 = kCameraFov;
    td.Offset = {0.0, 0.0, kCameraDistance};
    view_.Camera_SetTransData(td);
    view_.View_SetZ_Range(0.01, 1000.0);
}

TMaterialPreviewScene::~TMaterialPreviewScene() = default;

void TMaterialPreviewScene::SetMaterial(const _MATERIAL_STRUCT& record) {
    sphereMaterial_.SetMaterialStruct(&record);
}

_RENDER_SETTINGS_PARAM TMaterialPreviewScene::Settings(uint32_t samples) const {
    _RENDER_SETTINGS_PARAM s;
    RenderSettings_SetDefault(&s);
    s.Width = kSize;
    s.Height = kSize;
    // Counted per pixel side, so the work grows with the square: 1 gives 128 x 128 = 16384 samples
    // for the picture, 2 gives 65536.
    s.SuperSampling = samples;
    s.EnvironmentColor = kBackground;
    return s;
}

// Builds the scene step by step into rs, which is reset first so that its counts describe only
// what has been stored. Each failure is turned into std::bad_alloc, and the single handler passes
// the partly built scene to ReleaseRenderScene.
int32_t TMaterialPreviewScene::CreateRenderScene(_RENDER_SCENE* rs) {
    if (rs == nullptr) return -1;
    *rs = _RENDER_SCENE{};
    rs->EnvironmentColor = kBackground;
    try {
        rs->Meshes = static_cast<_RENDER_SCENE_MESH*>(ZK_CAlloc(2, sizeof(_RENDER_SCENE_MESH)));
        rs->Lights = static_cast<_RENDER_SCENE_LIGHT*>(ZK_CAlloc(2, sizeof(_RENDER_SCENE_LIGHT)));
        if (rs->Meshes == nullptr || rs->Lights == nullptr) throw std::bad_alloc();
        // The render scene owns the meshes made from these objects but only borrows the materials,
        // which are members of this class. Both slots of the mesh array are used, so another
        // object needs a larger allocation above.
        const std::pair<const TGeom_Object*, const TMaterial*> objects[2] = {
            {&sphere_, &sphereMaterial_}, {&floor_, &floorMaterial_}};
        for (const auto& [object, material] : objects) {
            HZK_MESH__* mesh = object->CreateRenderMesh(nullptr);
            if (mesh == nullptr) throw std::bad_alloc();
            // The count rises only once a mesh exists, so cleanup never visits an unfilled slot.
            rs->Meshes[rs->NumMeshes++] = {mesh, material};
        }

        HZK_LIGHT sky = nullptr;
        if (ZK_Light_CreateSkyLight(&sky, kSkyPatterns, kSkyPoints, kSkyPasses) != 0)
            throw std::bad_alloc();
        ZK_Light_SetColor(sky, &kSkyColor);
        rs->Lights[rs->NumLights++] = {sky, 0};

        // The first three rows are the identity, so the light is not rotated; the last row moves
        // it to (-2.5, -3, 5).
        _ZK_MAT4X4_F64 place = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-2.5, -3.0, 5.0, 1}}};
        HZK_LIGHT area = nullptr;
        if (ZK_Light_CreateAreaPlanarLight(&area, kLightPatterns, kLightSize, kLightSize,
                                           kLightSamples, kLightSamples, &place) != 0)
            throw std::bad_alloc();
        ZK_Light_SetType(area, ZK_LIGHT_TYPE_POSITIONS);
        ZK_Light_SetColor(area, &kLightColor);
        rs->Lights[rs->NumLights++] = {area, 1};

        // Created last and owned by rs. It is given the address of view_, so the view must stay
        // alive as long as the camera is used.
        rs->Camera = new TViewport3DRenderCamera(&view_);
    } catch (const std::bad_alloc&) {
        ReleaseRenderScene(rs);
        return -1;
    }
    return 0;
}

// Also serves as the failure path of CreateRenderScene, so it has to cope with a scene that is
// only partly filled.
int32_t TMaterialPreviewScene::ReleaseRenderScene(_RENDER_SCENE* rs) {
    if (rs == nullptr) return -1;
    // The handles live inside the array, so they are released before the array itself is freed.
    for (uint32_t i = 0; i < rs->NumMeshes; ++i) ZK_Mesh_Release(rs->Meshes[i].Mesh);
    ZK_MFree(rs->Meshes);
    for (uint32_t i = 0; i < rs->NumLights; ++i) ZK_Light_Release(rs->Lights[i].Light);
    ZK_MFree(rs->Lights);
    delete rs->Camera;
    *rs = _RENDER_SCENE{};
    return 0;
}

// The render target, the renderer's construction and pixel access, the
// factory functions, and one render: the render scene, the collision space
// over its meshes, the shading phase (renderer_workers.cpp) and the release
// of everything on every way out.
#include "render/renderer.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <string>
#include <vector>

#include "foundation/zk_color.h"
#include "platform/platform.h"
#include "render/render_scene.h"
#include "render/render_shading.h"
#include "render/renderer_internal.h"
#include "render/zk_cspace_bvh.h"
#include "render/zk_mesh.h"
#include "texts/ui_texts.h"

namespace torvane::render {

void StoreMax(std::atomic<uint32_t>& counter, uint32_t value) {
    uint32_t old = counter.load(std::memory_order_relaxed);
    while (old < value && !counter.compare_exchange_weak(old, value, std::memory_order_relaxed)) {}
}

} // namespace torvane::render

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ShowError(const char* text) {
    TPlatform::Get().Message_Show(text, std::string(), TMessageKind::Error);
}

} // namespace

void TRenderCounters::Reset() {
    BlockCount.store(0);
    BlocksDone.store(0);
    BlocksShaded.store(0);
    Threads.store(0);
    Triangles.store(0);
    SceneSeconds.store(0.0);
    SpaceSeconds.store(0.0);
    ShadeSeconds.store(0.0);
}

TRenderTarget::TRenderTarget(uint32_t width, uint32_t height, uint32_t superSampling,
                             const torvane::render::TRenderRows& cells)
    : width_(width), height_(height) {
    HZK_MSAMPLER sampler = nullptr;
    if (ZK_MSampler_Create(&sampler, width, height, RENDER_TARGET_BORDER) != ZK_MSAMPLER_OK) return;
    uint32_t gridWidth = 0, gridHeight = 0;
    ZK_MSampler_GetSamplersSize(sampler, &gridWidth, &gridHeight);
    const uint32_t last = std::min(cells.Bottom, gridHeight);
    for (uint32_t row = cells.Top; row < last; ++row) {
        for (uint32_t column = 0; column < gridWidth; ++column) {
            if (ZK_MSampler_SetSampler_WH(sampler, column, row, superSampling) != ZK_MSAMPLER_OK) {
                ZK_MSampler_Release(sampler);
                return;
            }
        }
    }
    renderBuffer_ = sampler;
}

TRenderTarget::~TRenderTarget() {
    if (renderBuffer_ != nullptr) ZK_MSampler_Release(renderBuffer_);
}

void* TRenderTarget::GetLightsBuffer(uint32_t index) const {
    return index < 8 ? lightsBuffer_[index] : nullptr;
}

TRenderer_01::TRenderer_01(const _RENDER_SETTINGS_PARAM* settings,
                           const torvane::render::TRenderRows& rows)
    : rows_(rows) {
    if (settings != nullptr)
        settings_ = *settings;
    else
        RenderSettings_SetDefault(&settings_);
    RenderSettings_Clamp(&settings_);
    cells_ = torvane::render::CellRowsFor(rows_, settings_.Height, settings_.FilterRadius);

    target_ = new (std::nothrow)
        TRenderTarget(settings_.Width, settings_.Height, settings_.SuperSampling, cells_);
    const int32_t mapStatus =
        ZK_MSampler_FnMap_Create(&filterMap_, settings_.FilterType, settings_.FilterMapSize);
    if (mapStatus != ZK_MSAMPLER_OK) filterMap_ = nullptr;
    // An unknown filter type is not a failure: its pixels filter to zero.
    const bool mapOk = mapStatus == ZK_MSAMPLER_OK || mapStatus == ZK_MSAMPLER_E_FILTER_TYPE;
    complete_ = target_ != nullptr && target_->GetRenderBuffer() != nullptr && mapOk;
}

TRenderer_01::~TRenderer_01() {
    if (filterMap_ != nullptr) ZK_MSampler_FnMap_Release(filterMap_);
    delete target_;
}

_RENDER_SETTINGS_PARAM* TRenderer_01::GetSettings(_RENDER_SETTINGS_PARAM* out) const {
    if (out != nullptr) *out = settings_;
    return out;
}

_ZK_VEC4D_F32* TRenderer_01::GetPixelF(_ZK_VEC4D_F32* out, uint32_t x, uint32_t y) const {
    if (out == nullptr || target_ == nullptr) return nullptr;
    const int32_t status = ZK_MSampler_RenderPixel(
        target_->GetRenderBuffer(), out, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
        settings_.FilterRadius, settings_.FilterRadius, filterMap_);
    return status >= 0 ? out : nullptr;
}

uint32_t TRenderer_01::GetPixelL(uint32_t x, uint32_t y) const {
    _ZK_VEC4D_F32 c;
    if (GetPixelF(&c, x, y) == nullptr) return 0;
    return ZK_Clr_RGBA_F32_to_ULONG(&c);
}

uint32_t TRenderer_01::GetProgressPer1000() const {
    return progressPer1000_.load(std::memory_order_relaxed);
}

void TRenderer_01::SetProgressPer1000(uint32_t progress) {
    torvane::render::StoreMax(progressPer1000_, progress);
}

int32_t TRenderer_01::Render_f32(_I_SCENE3D*, _I_RENDER_MANAGER*) {
    return -1;
}

int32_t TRenderer_01::Render_f64(_I_SCENE3D* scene, _I_RENDER_MANAGER* manager) {
    if (scene == nullptr || manager == nullptr) return -1;
    if (target_ == nullptr || target_->GetRenderBuffer() == nullptr) return -1;

    // A render scene that could not be built (out of memory) is not
    // rendered: an empty image would pass for the result.
    _RENDER_SCENE rs = {};
    const auto sceneStart = std::chrono::steady_clock::now();
    const int32_t sceneStatus = scene->CreateRenderScene(&rs);
    if (counters_ != nullptr) counters_->SceneSeconds.store(SecondsSince(sceneStart));
    if (sceneStatus != 0 || rs.Camera == nullptr) {
        ShowError(torvane::texts::kFailedCreateRenderScene);
        scene->ReleaseRenderScene(&rs);
        return -1;
    }

    // A render cancelled while its scene was being built stops here: the
    // collision space (seconds for millions of triangles) is not built for
    // it. The whole image is still updated once, as after any cancellation.
    if (manager->CheckRenderState() == 0) {
        SkipBlocks(manager);
        scene->ReleaseRenderScene(&rs);
        return 0;
    }

    const auto spaceStart = std::chrono::steady_clock::now();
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
        ShowError(torvane::texts::kCSpaceCreateFailed);
        scene->ReleaseRenderScene(&rs);
        return -1;
    }
    if (counters_ != nullptr) {
        counters_->Triangles.store(triangles);
        counters_->SpaceSeconds.store(SecondsSince(spaceStart));
    }

    _RENDER_CONTEXT context = {space, &rs, &settings_};
    const int32_t status = ShadeBlocks(&context, manager, Render_Camera_Rect_f64);

    ZK_CSpaceBVH_Release_f64(space);
    scene->ReleaseRenderScene(&rs);
    return status;
}

void TRenderer_01::SkipBlocks(_I_RENDER_MANAGER* manager) {
    // Every block counts as handled (skipped), none as shaded.
    uint32_t gridWidth = 0, gridHeight = 0;
    ZK_MSampler_GetSamplersSize(target_->GetRenderBuffer(), &gridWidth, &gridHeight);
    const uint32_t count = TBlockManager::CountBlocks(RENDER_BLOCK_SIZE, gridWidth, gridHeight,
                                                      cells_.Top, cells_.Bottom);
    if (counters_ != nullptr) {
        counters_->BlockCount.store(count);
        counters_->BlocksDone.store(count);
    }
    SetProgressPer1000(1000);
    const _ZK_LRECT whole = RowsRect();
    manager->UpdateViewAfterRender(static_cast<_I_RENDERER*>(this), &whole);
}

_ZK_LRECT TRenderer_01::RowsRect() const {
    const uint32_t top = std::min(rows_.Top, settings_.Height);
    const uint32_t bottom = std::clamp(rows_.Bottom, top, settings_.Height);
    return {0, static_cast<int32_t>(top), static_cast<int32_t>(settings_.Width),
            static_cast<int32_t>(bottom)};
}

int32_t CreateNewRenderer(const _RENDER_SETTINGS_PARAM* settings, TRenderer** out,
                          const torvane::render::TRenderRows& rows) {
    if (out == nullptr) return -1;
    *out = nullptr;
    TRenderer_01* renderer = new (std::nothrow) TRenderer_01(settings, rows);
    if (renderer == nullptr) return -3;
    if (!renderer->IsComplete()) {
        delete renderer;
        return -3;
    }
    *out = renderer;
    return 0;
}

int32_t ReleaseRenderer(TRenderer* renderer) {
    delete renderer;
    return 0;
}

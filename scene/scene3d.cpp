#include "scene/scene3d.h"

#include <new>
#include <string>
#include <utility>

#include "foundation/zk_bitmap.h"
#include "foundation/zk_core.h"
#include "platform/platform.h"
#include "render/zk_light.h"
#include "render/zk_mesh.h"
#include "scene/camera.h"
#include "scene/environment_map.h"
#include "scene/light_plane.h"
#include "texts/ui_texts.h"

namespace {

// The sky light: 512 patterns of SkyLightQuality directions, relaxed over
// 200 passes.
constexpr uint32_t kSkyLightPatterns = 512;
constexpr uint32_t kSkyLightPasses = 200;
// Sky light colour with an environment image, and the factor on the
// environment colour's intensity without one.
constexpr _ZK_VEC4D_F32 kSkyColorWithImage = {1.0f, 1.0f, 1.0f, 3.5f};
constexpr float kSkyIntensityFactor = 4.0f;

// UTF-8 of a UTF-16 name (an unpaired surrogate becomes U+FFFD).
std::string ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// True when the light plane's points would exceed the light library's
// memory budget (its render light is then refused).
bool IsOverLightBudget(const TObject3D& object) {
    const auto* plane = dynamic_cast<const TLightPlane*>(&object);
    return plane != nullptr &&
           ZK_Light_CheckAreaPlanarLightSize(plane->GetNumPatterns(), plane->GetNumXSamples(),
                                             plane->GetNumYSamples()) != ZK_LIGHT_OK;
}

} // namespace

TScene3D::TScene3D() {
    Viewports.push_back(std::make_unique<TViewport3D>());
    Viewports.back()->View_SetType(VIEW3D_PERSPECTIVE);
}

TScene3D::~TScene3D() = default;

int TScene3D::PushBackObject3D(TObject3D* object) {
    if (object == nullptr) return -1;
    try {
        auto material = std::make_unique<TMaterial>();
        Objects.reserve(Objects.size() + 1);
        Materials.reserve(Materials.size() + 1);
        // Nothing below throws: both arrays grow together.
        Objects.emplace_back(object);
        Materials.push_back(std::move(material));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<int>(Objects.size()) - 1;
}

TObject3D* TScene3D::PopBackObject3D() {
    if (Objects.empty()) return nullptr;
    TObject3D* object = Objects.back().release();
    Objects.pop_back();
    Materials.pop_back();
    SelectedIndex = -1;
    return object;
}

int TScene3D::_DeleteSelection() {
    if (SelectedIndex == -1) return static_cast<int>(Objects.size());
    if (SelectedIndex >= 0 && static_cast<size_t>(SelectedIndex) < Objects.size()) {
        Objects.erase(Objects.begin() + SelectedIndex);
        Materials.erase(Materials.begin() + SelectedIndex);
    }
    SelectedIndex = -1;
    return static_cast<int>(Objects.size());
}

int TScene3D::_SetSelectedIndex(int i) {
    if (i < static_cast<int>(Objects.size())) SelectedIndex = i < -1 ? -1 : i;
    return SelectedIndex;
}

TObject3D* TScene3D::GetObject3Ds(unsigned int i) const {
    return i < Objects.size() ? Objects[i].get() : nullptr;
}

TMaterial* TScene3D::GetMaterials(unsigned int i) const {
    return i < Materials.size() ? Materials[i].get() : nullptr;
}

unsigned int TScene3D::GetNumGeometrys() const {
    unsigned int n = 0;
    for (const auto& o : Objects) n += o->GetObject3DClassType() == OBJ3D_CLASS_GEOMETRY;
    return n;
}

unsigned int TScene3D::GetNumLights() const {
    unsigned int n = 0;
    for (const auto& o : Objects) n += o->GetObject3DClassType() == OBJ3D_CLASS_LIGHT;
    return n;
}

_ZK_VEC4D_F32* TScene3D::GetEnvironmentColor(_ZK_VEC4D_F32* out) const {
    if (out != nullptr) *out = EnvironmentColor;
    return out;
}

void TScene3D::SetEnvironmentColor(const _ZK_VEC4D_F32* color) {
    if (color != nullptr) EnvironmentColor = *color;
}

uint32_t TScene3D::SetSkyLightQuality(uint32_t q) {
    SkyLightQuality = q < kMaxSkyLightQuality ? q : kMaxSkyLightQuality;
    return SkyLightQuality;
}

TViewport3D* TScene3D::VP3D_GetViewport(unsigned int i) const {
    return i < Viewports.size() ? Viewports[i].get() : nullptr;
}

uint32_t TScene3D::VP3D_SetRenderViewportIndex(uint32_t i) {
    if (i < Viewports.size()) RenderViewportIndex = i;
    return RenderViewportIndex;
}

int32_t TScene3D::CreateRenderScene(_RENDER_SCENE* rs) {
    return __CreateRenderScene(rs, Environment_GetTextureFolder());
}

int32_t TScene3D::__CreateRenderScene(_RENDER_SCENE* rs,
                                      const std::filesystem::path& textureFolder) {
    if (rs == nullptr) return -1;
    *rs = _RENDER_SCENE{};
    rs->EnvironmentColor = EnvironmentColor;
    rs->EnvironmentMap = Environment_Load(textureFolder);

    try {
        // Meshes: objects whose mesh cannot be built (a fixed mesh without a
        // mesh, a shape beyond the size limits) are left out, and every
        // other mesh keeps its own object's material.
        const unsigned int numGeometry = GetNumGeometrys();
        if (numGeometry > 0) {
            rs->Meshes = static_cast<_RENDER_SCENE_MESH*>(
                ZK_CAlloc(numGeometry, sizeof(_RENDER_SCENE_MESH)));
            if (rs->Meshes == nullptr) throw std::bad_alloc();
        }
        for (size_t i = 0; i < Objects.size(); ++i) {
            if (Objects[i]->GetObject3DClassType() != OBJ3D_CLASS_GEOMETRY) continue;
            HZK_MESH__* mesh = Objects[i]->CreateRenderMesh(nullptr);
            if (mesh == nullptr) continue;
            rs->Meshes[rs->NumMeshes++] = {mesh, Materials[i].get()};
        }

        // Lights: room for every light object plus two; the sky light first.
        const unsigned int numLights = GetNumLights();
        rs->Lights = static_cast<_RENDER_SCENE_LIGHT*>(
            ZK_CAlloc(numLights + 2, sizeof(_RENDER_SCENE_LIGHT)));
        if (rs->Lights == nullptr) throw std::bad_alloc();
        if (SkyLightQuality != 0) {
            _RENDER_SCENE_LIGHT& sky = rs->Lights[0];
            if (ZK_Light_CreateSkyLight(&sky.Light, kSkyLightPatterns, SkyLightQuality,
                                        kSkyLightPasses) != 0) {
                throw std::bad_alloc();
            }
            sky.FromObject = 0;
            rs->NumLights = 1;
            _ZK_VEC4D_F32 color = kSkyColorWithImage;
            if (rs->EnvironmentMap == nullptr) {
                color = EnvironmentColor;
                color.w *= kSkyIntensityFactor;
            }
            ZK_Light_SetColor(sky.Light, &color);
        }
        // A light that cannot be built (over its budget, out of memory) is
        // left out; the render goes on without it. Lights over the budget
        // are named to the user in one message, as "index: name" like the
        // object list.
        std::string overBudget;
        unsigned int numOverBudget = 0;
        for (size_t i = 0; i < Objects.size(); ++i) {
            const TObject3D& object = *Objects[i];
            if (object.GetObject3DClassType() != OBJ3D_CLASS_LIGHT) continue;
            const auto* light = dynamic_cast<const TLight_Object*>(&object);
            if (light == nullptr || light->GetEnabled() == 0) continue;
            const HZK_LIGHT h = light->CreateRenderLight();
            if (h == nullptr) {
                if (IsOverLightBudget(object)) {
                    overBudget += "\n" + std::to_string(i) +
                                  torvane::texts::ui::kObjectListSeparator +
                                  ToUtf8(object.GetName());
                    ++numOverBudget;
                }
                continue;
            }
            rs->Lights[rs->NumLights++] = {h, 1};
        }
        if (numOverBudget > 0)
            TPlatform::Get().Message_Show((numOverBudget == 1
                                               ? torvane::texts::ui::kLightOverBudget
                                               : torvane::texts::ui::kLightsOverBudget) +
                                              overBudget,
                                          std::string(), TMessageKind::Warning);

        rs->Camera = new TViewport3DRenderCamera(VP3D_GetViewport(RenderViewportIndex));
    } catch (const std::bad_alloc&) {
        ReleaseRenderScene(rs);
        return -1;
    }
    return 0;
}

int32_t TScene3D::ReleaseRenderScene(_RENDER_SCENE* rs) {
    if (rs == nullptr) return -1;
    // The materials are the scene's own: only the meshes go.
    for (uint32_t i = 0; i < rs->NumMeshes; ++i) ZK_Mesh_Release(rs->Meshes[i].Mesh);
    ZK_MFree(rs->Meshes);
    rs->Meshes = nullptr;
    rs->NumMeshes = 0;
    for (uint32_t i = 0; i < rs->NumLights; ++i) ZK_Light_Release(rs->Lights[i].Light);
    ZK_MFree(rs->Lights);
    rs->Lights = nullptr;
    rs->NumLights = 0;
    if (rs->EnvironmentMap != nullptr) ZK_Bitmap_Release(rs->EnvironmentMap);
    rs->EnvironmentMap = nullptr;
    delete rs->Camera;
    rs->Camera = nullptr;
    return 0;
}

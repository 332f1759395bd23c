// TScene3D: the document, its render scenes, and the frozen copies renders
// take of it.
#include "scene/scene3d.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/zk_bitmap.h"
#include "foundation/zk_core.h"
#include "foundation/zk_utf8.h"
#include "platform/platform.h"
#include "render/zk_light.h"
#include "render/zk_mesh.h"
#include "scene/camera.h"
#include "scene/environment_map.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/light_plane.h"
#include "texts/ui_texts.h"

using torvane::render::TMaterialCopies;
using torvane::render::TRenderSnapshot;

namespace {

// The sky light: 512 patterns of SkyLightQuality directions, relaxed over
// 200 passes.
constexpr uint32_t kSkyLightPatterns = 512;
constexpr uint32_t kSkyLightPasses = 200;
// Sky light colour with an environment image, and the factor on the
// environment colour's intensity without one.
constexpr _ZK_VEC4D_F32 kSkyColorWithImage = {1.0f, 1.0f, 1.0f, 3.5f};
constexpr float kSkyIntensityFactor = 4.0f;

// Makes room for one more element of v, doubling its capacity when it is
// full so that appending stays linear overall. Throws std::bad_alloc.
template <class T>
void ReserveOneMore(std::vector<T>& v) {
    if (v.size() == v.capacity()) v.reserve(std::max<size_t>(8, 2 * v.size()));
}

bool IsIdentity(const _ZK_MAT4X4_F32& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

// True when the light plane's points would exceed the light library's
// memory budget (its render light is then refused).
bool IsOverLightBudget(const TObject3D& object) {
    const auto* plane = dynamic_cast<const TLightPlane*>(&object);
    return plane != nullptr &&
           ZK_Light_CheckAreaPlanarLightSize(plane->GetNumPatterns(), plane->GetNumXSamples(),
                                             plane->GetNumYSamples()) != ZK_LIGHT_OK;
}

// A copy of a light object that builds the same render light, or null for a
// kind it does not know (TLightPlane is the only kind; a new one needs its
// copy here). Copies the placement and every property.
std::unique_ptr<TLight_Object> CopyLightObject(const TLight_Object& light) {
    const auto* plane = dynamic_cast<const TLightPlane*>(&light);
    if (plane == nullptr) return nullptr;
    auto copy = std::make_unique<TLightPlane>(plane->GetWidth(), plane->GetLength());
    _ZK_VEC3D_F32 v;
    copy->SetPos(plane->GetPos(&v));
    copy->SetRot(plane->GetRot(&v));
    copy->SetScl(plane->GetScl(&v));
    alignas(8) unsigned char value[PROP_VALUE_MAX_BYTES];
    for (unsigned int i = 0; i < plane->Property_GetNumProperties(); ++i) {
        if (plane->Property_GetValue(i, value) != nullptr) copy->Property_SetValue(i, value);
    }
    return copy;
}

// Everything a render scene is built from, captured from a scene on its own
// thread, and the build itself, which may run later on another thread: it
// reads nothing of the scene.
class TRenderSceneSource {
public:
    TRenderSceneSource() = default;
    ~TRenderSceneSource() {
        for (TMeshSource& m : meshes_)
            if (m.Built != nullptr) ZK_Mesh_Release(m.Built);
    }
    TRenderSceneSource(const TRenderSceneSource&) = delete;
    TRenderSceneSource& operator=(const TRenderSceneSource&) = delete;

    // Captures scene. shareMeshes: imported meshes are shared (placed at
    // Build); otherwise every shape is built in world space here. copies
    // null: the materials are borrowed. Lights over the light library's
    // budget are left out and named to the user in one message. Throws
    // std::bad_alloc.
    void Capture(const TScene3D& scene, bool shareMeshes, TMaterialCopies* copies) {
        scene.GetEnvironmentColor(&environmentColor_);
        skyLightQuality_ = scene.GetSkyLightQuality();
        std::string overBudget;
        unsigned int numOverBudget = 0;
        // Room for every object up front: below, push_back cannot throw
        // while a mesh built here is held only by a local.
        meshes_.reserve(meshes_.size() + scene.GetNumGeometrys());
        lights_.reserve(lights_.size() + scene.GetNumLights());
        for (unsigned int i = 0; i < scene.GetNumObject3Ds(); ++i) {
            const TObject3D* object = scene.GetObject3Ds(i);
            if (object->GetObject3DClassType() == OBJ3D_CLASS_GEOMETRY) {
                // Objects whose mesh cannot be built (a fixed mesh without a
                // mesh, a shape beyond the size limits) are left out, and
                // every other mesh keeps its own object's material.
                TMeshSource m;
                const auto* fixed = dynamic_cast<const TGeomFixedMesh*>(object);
                if (shareMeshes && fixed != nullptr) {
                    m.Shared = fixed->GetSharedMesh();
                    if (!m.Shared) continue;
                    fixed->GetTransform(&m.Transform);
                    m.Place = !IsIdentity(m.Transform);
                } else {
                    m.Built = object->CreateRenderMesh(nullptr);
                    if (m.Built == nullptr) continue;
                }
                meshes_.push_back(std::move(m));
                const _I_MATERIAL* material = scene.GetMaterials(i);
                meshes_.back().Material = copies != nullptr ? copies->Copy(material) : material;
            } else if (object->GetObject3DClassType() == OBJ3D_CLASS_LIGHT) {
                ++numLightObjects_;
                const auto* light = dynamic_cast<const TLight_Object*>(object);
                if (light == nullptr || light->GetEnabled() == 0) continue;
                // A light whose points would exceed the light library's
                // budget is left out; the render goes on without it, and
                // the user is told below, naming it as "index: name" like
                // the object list.
                if (IsOverLightBudget(*object)) {
                    overBudget += "\n" + std::to_string(i) +
                                  torvane::texts::ui::kObjectListSeparator +
                                  torvane::foundation::Utf16ToUtf8(object->GetName());
                    ++numOverBudget;
                    continue;
                }
                // The copy builds its render light at Build, which leaves
                // it out if that fails (memory exhausted).
                TLightSource l;
                l.Copy = CopyLightObject(*light);
                if (!l.Copy) continue;
                lights_.push_back(std::move(l));
            }
        }
        camera_ = std::make_unique<TViewport3DRenderCamera>(
            scene.VP3D_GetViewport(scene.VP3D_GetRenderViewportIndex()));
        // One message for every light left out of this render.
        if (numOverBudget > 0)
            TPlatform::Get().Message_Show((numOverBudget == 1
                                               ? torvane::texts::ui::kLightOverBudget
                                               : torvane::texts::ui::kLightsOverBudget) +
                                              overBudget,
                                          std::string(), TMessageKind::Warning);
    }

    // Fills rs (once): meshes in scene order, the sky light first (unless its
    // quality is 0), then the enabled lights, the camera and the environment
    // image from textureFolder. shared (may be null) receives, per mesh entry,
    // whether the entry's mesh is shared (not owned by the record). 0, or -1
    // with an empty record when memory runs out.
    int32_t Build(_RENDER_SCENE* rs, const std::filesystem::path& textureFolder,
                  std::vector<bool>* shared) {
        *rs = _RENDER_SCENE{};
        rs->EnvironmentColor = environmentColor_;
        rs->EnvironmentMap = Environment_Load(textureFolder);
        try {
            if (shared != nullptr) shared->assign(meshes_.size(), false);
            if (!meshes_.empty()) {
                rs->Meshes = static_cast<_RENDER_SCENE_MESH*>(
                    ZK_CAlloc(meshes_.size(), sizeof(_RENDER_SCENE_MESH)));
                if (rs->Meshes == nullptr) throw std::bad_alloc();
            }
            for (TMeshSource& m : meshes_) {
                HZK_MESH__* mesh = std::exchange(m.Built, nullptr);
                bool isShared = false;
                if (mesh == nullptr && m.Shared) {
                    // An imported mesh: used as it is where it stands at the
                    // origin unturned, else moved to world space once.
                    isShared = !m.Place;
                    mesh = isShared ? m.Shared.get()
                                    : TGeomFixedMesh::CreatePlacedMesh(m.Shared.get(), m.Transform);
                    if (mesh == nullptr) throw std::bad_alloc();
                }
                if (mesh == nullptr) continue;
                if (shared != nullptr) (*shared)[rs->NumMeshes] = isShared;
                rs->Meshes[rs->NumMeshes++] = {mesh, m.Material};
            }

            // Lights: room for every light object plus two; the sky light first.
            rs->Lights = static_cast<_RENDER_SCENE_LIGHT*>(
                ZK_CAlloc(numLightObjects_ + 2, sizeof(_RENDER_SCENE_LIGHT)));
            if (rs->Lights == nullptr) throw std::bad_alloc();
            if (skyLightQuality_ != 0) {
                _RENDER_SCENE_LIGHT& sky = rs->Lights[0];
                if (ZK_Light_CreateSkyLight(&sky.Light, kSkyLightPatterns, skyLightQuality_,
                                            kSkyLightPasses) != 0) {
                    throw std::bad_alloc();
                }
                sky.FromObject = 0;
                rs->NumLights = 1;
                _ZK_VEC4D_F32 color = kSkyColorWithImage;
                if (rs->EnvironmentMap == nullptr) {
                    color = environmentColor_;
                    color.w *= kSkyIntensityFactor;
                }
                ZK_Light_SetColor(sky.Light, &color);
            }
            for (TLightSource& l : lights_) {
                const HZK_LIGHT h = l.Copy->CreateRenderLight();
                if (h == nullptr) continue;
                rs->Lights[rs->NumLights++] = {h, 1};
            }
            rs->Camera = camera_.release();
        } catch (const std::bad_alloc&) {
            torvane::render::ReleaseRenderSceneRecord(rs, shared);
            return -1;
        }
        return 0;
    }

private:
    // One geometry object: a mesh built in world space at capture, or an
    // imported mesh shared with its object together with its transform.
    struct TMeshSource {
        HZK_MESH__* Built = nullptr;
        std::shared_ptr<HZK_MESH__> Shared;
        _ZK_MAT4X4_F32 Transform;
        bool Place = false; // Shared needs its transform applied
        const _I_MATERIAL* Material = nullptr;
    };
    // One enabled light object within the budget: a copy that builds its
    // light.
    struct TLightSource {
        std::unique_ptr<TLight_Object> Copy;
    };

    _ZK_VEC4D_F32 environmentColor_ = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t skyLightQuality_ = 0;
    uint32_t numLightObjects_ = 0;
    std::vector<TMeshSource> meshes_;
    std::vector<TLightSource> lights_;
    std::unique_ptr<TViewport3DRenderCamera> camera_;
};

// The frozen copy of a TScene3D for one render.
class TScene3DSnapshot final : public TRenderSnapshot {
public:
    explicit TScene3DSnapshot(std::filesystem::path textureFolder)
        : textureFolder_(std::move(textureFolder)) {}

    void Capture(const TScene3D& scene) { source_.Capture(scene, true, &materials_); }

    int32_t CreateRenderScene(_RENDER_SCENE* rs) override {
        if (rs == nullptr) return -1;
        if (built_) {
            *rs = _RENDER_SCENE{};
            return -1;
        }
        built_ = true;
        return source_.Build(rs, textureFolder_, &shared_);
    }

    int32_t ReleaseRenderScene(_RENDER_SCENE* rs) override {
        if (rs != nullptr) torvane::render::ReleaseRenderSceneRecord(rs, &shared_);
        return 0;
    }

private:
    std::filesystem::path textureFolder_;
    TMaterialCopies materials_; // named by the source's meshes: destroyed last
    TRenderSceneSource source_;
    std::vector<bool> shared_;
    bool built_ = false;
};

} // namespace

TScene3D::TScene3D() {
    viewports_.push_back(std::make_unique<TViewport3D>());
    viewports_.back()->View_SetType(VIEW3D_PERSPECTIVE);
}

TScene3D::~TScene3D() = default;

int TScene3D::PushBackObject3D(TObject3D* object) {
    if (object == nullptr) return -1;
    try {
        auto material = std::make_unique<TMaterial>();
        ReserveOneMore(objects_);
        ReserveOneMore(materials_);
        // Nothing below throws: both arrays grow together.
        objects_.emplace_back(object);
        materials_.push_back(std::move(material));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<int>(objects_.size()) - 1;
}

TObject3D* TScene3D::PopBackObject3D() {
    if (objects_.empty()) return nullptr;
    TObject3D* object = objects_.back().release();
    objects_.pop_back();
    materials_.pop_back();
    selectedIndex_ = -1;
    return object;
}

int TScene3D::_DeleteSelection() {
    if (selectedIndex_ == -1) return static_cast<int>(objects_.size());
    if (selectedIndex_ >= 0 && static_cast<size_t>(selectedIndex_) < objects_.size()) {
        objects_.erase(objects_.begin() + selectedIndex_);
        materials_.erase(materials_.begin() + selectedIndex_);
    }
    selectedIndex_ = -1;
    return static_cast<int>(objects_.size());
}

TScene3D::TObjectEntry TScene3D::TakeObject3D(unsigned int i) {
    TObjectEntry entry;
    if (i >= objects_.size()) return entry;
    entry.Object = std::move(objects_[i]);
    entry.Material = std::move(materials_[i]);
    objects_.erase(objects_.begin() + i);
    materials_.erase(materials_.begin() + i);
    const int index = static_cast<int>(i);
    if (selectedIndex_ == index) {
        selectedIndex_ = -1;
    } else if (selectedIndex_ > index) {
        --selectedIndex_;
    }
    return entry;
}

int TScene3D::InsertObject3D(unsigned int i, TObjectEntry& entry) {
    if (entry.Object == nullptr || i > objects_.size()) return -1;
    try {
        if (entry.Material == nullptr) entry.Material = std::make_unique<TMaterial>();
        ReserveOneMore(objects_);
        ReserveOneMore(materials_);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // With the room reserved, nothing below throws: both arrays grow together.
    objects_.insert(objects_.begin() + i, std::move(entry.Object));
    materials_.insert(materials_.begin() + i, std::move(entry.Material));
    const int index = static_cast<int>(i);
    if (selectedIndex_ >= index) ++selectedIndex_;
    return index;
}

int TScene3D::_SetSelectedIndex(int i) {
    if (i < static_cast<int>(objects_.size())) selectedIndex_ = i < -1 ? -1 : i;
    return selectedIndex_;
}

TObject3D* TScene3D::GetObject3Ds(unsigned int i) const {
    return i < objects_.size() ? objects_[i].get() : nullptr;
}

TMaterial* TScene3D::GetMaterials(unsigned int i) const {
    return i < materials_.size() ? materials_[i].get() : nullptr;
}

unsigned int TScene3D::GetNumGeometrys() const {
    unsigned int n = 0;
    for (const auto& o : objects_) n += o->GetObject3DClassType() == OBJ3D_CLASS_GEOMETRY;
    return n;
}

unsigned int TScene3D::GetNumLights() const {
    unsigned int n = 0;
    for (const auto& o : objects_) n += o->GetObject3DClassType() == OBJ3D_CLASS_LIGHT;
    return n;
}

_ZK_VEC4D_F32* TScene3D::GetEnvironmentColor(_ZK_VEC4D_F32* out) const {
    if (out != nullptr) *out = environmentColor_;
    return out;
}

void TScene3D::SetEnvironmentColor(const _ZK_VEC4D_F32* color) {
    if (color != nullptr) environmentColor_ = *color;
}

uint32_t TScene3D::SetSkyLightQuality(uint32_t q) {
    skyLightQuality_ = q < kMaxSkyLightQuality ? q : kMaxSkyLightQuality;
    return skyLightQuality_;
}

TViewport3D* TScene3D::VP3D_GetViewport(unsigned int i) const {
    return i < viewports_.size() ? viewports_[i].get() : nullptr;
}

uint32_t TScene3D::VP3D_SetRenderViewportIndex(uint32_t i) {
    if (i < viewports_.size()) renderViewportIndex_ = i;
    return renderViewportIndex_;
}

int32_t TScene3D::CreateRenderScene(_RENDER_SCENE* rs) {
    return CreateRenderSceneFrom(rs, Environment_GetTextureFolder());
}

int32_t TScene3D::CreateRenderSceneFrom(_RENDER_SCENE* rs,
                                        const std::filesystem::path& textureFolder) {
    if (rs == nullptr) return -1;
    *rs = _RENDER_SCENE{};
    try {
        TRenderSceneSource source;
        source.Capture(*this, false, nullptr);
        return source.Build(rs, textureFolder, nullptr);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int32_t TScene3D::ReleaseRenderScene(_RENDER_SCENE* rs) {
    if (rs == nullptr) return -1;
    // The materials are the scene's own: they stay.
    torvane::render::ReleaseRenderSceneRecord(rs);
    return 0;
}

std::unique_ptr<TRenderSnapshot> TScene3D::TakeRenderSnapshot() {
    return TakeRenderSnapshotFrom(Environment_GetTextureFolder());
}

std::unique_ptr<TRenderSnapshot>
TScene3D::TakeRenderSnapshotFrom(const std::filesystem::path& textureFolder) {
    try {
        auto snapshot = std::make_unique<TScene3DSnapshot>(textureFolder);
        snapshot->Capture(*this);
        return snapshot;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// palette_icons: renders the object palette's icon strip and the
// application's icon with the project's renderer.
//
//   palette_icons STRIP.png APPICON.png
//
// The strip holds the nine palette icons (150 x 150 each, in palette order:
// plane, box, pyramid, circle, cylinder, cone, sphere, torus, light plane)
// side by side in row 0 and their highlighted versions in row 150. Each
// object is rendered alone, framed from the viewport's default angle, and
// laid over a background through the render's alpha (0 where rays miss).
// Files are written to a temporary name and renamed when complete
// (io/atomic_file.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/render_tool_png.h"
#include "app/render_tool_scene.h"
#include "foundation/zk_irand.h"
#include "render/material.h"
#include "render/render_manager.h"
#include "render/render_settings.h"
#include "scene/geom_circle.h"
#include "scene/geom_cone.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"
#include "scene/light_plane.h"
#include "scene/scene3d.h"
#include "viewport/viewport3d.h"

namespace {

constexpr int kIcon = 150;
constexpr int kCells = 9;
// The light plane of its icon: side and height above the ground.
constexpr float kLightSide = 28.0f;
constexpr float kLightHeight = 16.0f;
// How far each icon's camera moves in from the framing (a dolly in pixels).
constexpr double kZoom[kCells] = {2.5, 0.0, 1.0, 3.0, 2.0, 2.0, 4.0, 3.0, 1.5};

struct TRgb {
    float R, G, B;
};

// A rendered picture: linear colour and coverage (alpha) per pixel.
struct TRender {
    int W = 0, H = 0;
    std::vector<_ZK_VEC4D_F32> Px;
};

void SetDiffuse(TScene3D& scene, unsigned index, TRgb c) {
    TMaterial* material = scene.GetMaterials(index);
    if (material == nullptr) return;
    _MATERIAL_STRUCT m;
    material->GetMaterialStruct(&m);
    m.DiffuseColor.x = c.R;
    m.DiffuseColor.y = c.G;
    m.DiffuseColor.z = c.B;
    material->SetMaterialStruct(&m);
}

template <class T>
T* Add(TScene3D& scene, T* object, TRgb colour, float x = 0, float y = 0, float z = 0) {
    const _ZK_VEC3D_F32 pos = {x, y, z};
    object->SetPos(&pos);
    const int i = scene.PushBackObject3D(object);
    if (i >= 0) SetDiffuse(scene, static_cast<unsigned>(i), colour);
    return object;
}

// A key light above and to the side, so the faces of a shape differ.
void AddKeyLight(TScene3D& scene, double multiplier) {
    TLightPlane* key = new TLightPlane(50, 50);
    const _ZK_VEC3D_F32 pos = {-70.0f, -20.0f, 110.0f};
    key->SetPos(&pos);
    key->SetMultiplier(multiplier);
    scene.PushBackObject3D(key);
}

bool Render(TScene3D& scene, int size, TRender& out, double zoom) {
    // A narrow lens from farther away: little perspective distortion.
    if (TViewport3D* viewport = scene.VP3D_GetViewport(0)) viewport->SetFOV01_W(0.22);
    RenderTool_FrameCamera(scene, size, size);
    // Closer than the framing: an icon is mostly object.
    if (TViewport3D* viewport = scene.VP3D_GetViewport(0)) viewport->Camera_Dolly(zoom);
    const _ZK_VEC4D_F32 environment = {0.30f, 0.32f, 0.36f, 1.0f};
    scene.SetEnvironmentColor(&environment);
    scene.SetSkyLightQuality(24);
    _RENDER_SETTINGS_PARAM settings;
    RenderSettings_SetDefault(&settings);
    settings.Width = static_cast<uint32_t>(size);
    settings.Height = static_cast<uint32_t>(size);
    settings.SuperSampling = 3;
    settings.EnvironmentColor = environment;
    TRenderManager manager;
    if (manager.Render(&scene, &settings) != 0) return false;
    manager.WaitForRender();
    if (manager.GetLastRenderResult() != TRenderResult::Finished) return false;
    out.W = out.H = size;
    out.Px.assign(static_cast<size_t>(size) * size, {});
    for (int y = 0; y < size; ++y)
        if (manager.GetRenderBuffer_LinePixels(&out.Px[static_cast<size_t>(y) * size],
                                               static_cast<uint32_t>(y), 0, 0) == nullptr)
            return false;
    return true;
}

// Icon i of the palette, as a scene.
void BuildCell(TScene3D& scene, int i) {
    switch (i) {
    case 0: Add(scene, new TGeomPlane(60, 60), {0.55f, 0.55f, 0.52f}); break;
    case 1: Add(scene, new TGeomBox(40, 40, 40, 40, 40), {0.70f, 0.18f, 0.10f}); break;
    case 2: Add(scene, new TGeomPyramid(44, 44, 0, 0, 40), {0.75f, 0.50f, 0.12f}); break;
    case 3: Add(scene, new TGeomCircle(30, 48), {0.20f, 0.45f, 0.65f}); break;
    case 4: Add(scene, new TGeomCylinder(18, 18, 44, 48), {0.20f, 0.55f, 0.20f}); break;
    case 5: Add(scene, new TGeomCone(22, 0, 48, 48), {0.80f, 0.60f, 0.10f}); break;
    case 6: Add(scene, new TGeomSphere(24, 48), {0.15f, 0.35f, 0.70f}); break;
    case 7: Add(scene, new TGeomTorus(22, 8, 64, 24), {0.55f, 0.20f, 0.60f}, 0, 0, 8); break;
    default: {
        // The light plane: the pool of light it throws onto a ground plane.
        Add(scene, new TGeomPlane(60, 60), {0.50f, 0.50f, 0.48f});
        TLightPlane* light =
            Add(scene, new TLightPlane(kLightSide, kLightSide), {1, 1, 1}, 0, 0, kLightHeight);
        light->SetMultiplier(1.2);
        const _ZK_VEC3D_F64 warm = {1.0, 0.85, 0.55};
        light->SetColor(&warm);
        break;
    }
    }
}

float Srgb(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v >= 1.0f ? 1.0f : std::pow(v, 1.0f / 2.2f);
}

uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Background of an icon at (x, y) of size s: a vertical graphite gradient,
// or a warm gold one for the highlighted version.
TRgb Background(int y, int s, bool highlighted) {
    const float t = static_cast<float>(y) / static_cast<float>(std::max(1, s - 1));
    if (highlighted) return {0.62f - 0.22f * t, 0.50f - 0.20f * t, 0.22f - 0.10f * t};
    return {0.30f - 0.12f * t, 0.30f - 0.12f * t, 0.31f - 0.12f * t};
}

// Writes the icon at (ox, oy) of an RGBA picture of width stride.
void Compose(const TRender& r, bool highlighted, std::vector<uint8_t>& rgba, int stride, int ox,
             int oy) {
    for (int y = 0; y < r.H; ++y)
        for (int x = 0; x < r.W; ++x) {
            const _ZK_VEC4D_F32& p = r.Px[static_cast<size_t>(y) * r.W + x];
            const float a = std::clamp(p.w, 0.0f, 1.0f);
            const TRgb bg = Background(y, r.H, highlighted);
            const float lift = highlighted ? 1.25f : 1.0f;
            const float c[3] = {Srgb(p.x * lift), Srgb(p.y * lift), Srgb(p.z * lift)};
            const float b[3] = {bg.R, bg.G, bg.B};
            uint8_t* out = &rgba[(static_cast<size_t>(oy + y) * stride + (ox + x)) * 4];
            for (int k = 0; k < 3; ++k) out[k] = Byte(c[k] * a + b[k] * (1.0f - a));
            out[3] = 255;
        }
}

// The light's outline over its icon: its four corners projected by the
// viewport, joined by thin pale lines.
void DrawLightOutline(TScene3D& scene, std::vector<uint8_t>& rgba, int stride, int ox, int oy) {
    const TViewport3D* viewport = scene.VP3D_GetViewport(0);
    if (viewport == nullptr) return;
    const double h = kLightSide / 2, z = kLightHeight;
    const _ZK_VEC3D_F64 corners[4] = {{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, h, z}};
    _ZK_VEC3D_F64 s[4];
    for (int i = 0; i < 4; ++i) viewport->Math_WorldVec3D_To_ScreenVec3D(&s[i], &corners[i]);
    for (int i = 0; i < 4; ++i) {
        const _ZK_VEC3D_F64 a = s[i], b = s[(i + 1) % 4];
        const int n =
            static_cast<int>(std::ceil(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y))));
        for (int k = 0; k <= n; ++k) {
            const double t = n > 0 ? static_cast<double>(k) / n : 0.0;
            const int x = static_cast<int>(std::lround(a.x + (b.x - a.x) * t));
            const int y = static_cast<int>(std::lround(a.y + (b.y - a.y) * t));
            if (x < 0 || y < 0 || x >= kIcon || y >= kIcon) continue;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    if (x + dx >= kIcon || y + dy >= kIcon) continue;
                    uint8_t* out =
                        &rgba[(static_cast<size_t>(oy + y + dy) * stride + (ox + x + dx)) * 4];
                    out[0] = 255;
                    out[1] = 226;
                    out[2] = 120;
                }
        }
    }
}

// The application's icon: a sphere, a cone and a torus over a graphite
// square with a gold rim and rounded corners (transparent outside).
bool AppIcon(std::vector<uint8_t>& rgba, int size) {
    TScene3D scene;
    Add(scene, new TGeomSphere(20, 48), {0.15f, 0.35f, 0.70f}, -18, 14, 20);
    Add(scene, new TGeomCone(16, 0, 40, 48), {0.80f, 0.60f, 0.10f}, 22, 22, 0);
    Add(scene, new TGeomTorus(20, 7, 64, 24), {0.70f, 0.20f, 0.12f}, 8, -22, 7);
    AddKeyLight(scene, 1.0);
    TRender r;
    if (!Render(scene, size, r, 4.0)) return false;
    rgba.assign(static_cast<size_t>(size) * size * 4, 0);
    Compose(r, false, rgba, size, 0, 0);
    const double radius = size * 0.16, rim = size * 0.035;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance outside the rounded square's inner rectangle.
            const double cx = std::clamp(x + 0.5, radius, size - radius);
            const double cy = std::clamp(y + 0.5, radius, size - radius);
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            uint8_t* out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            if (d > radius) {
                out[3] = static_cast<uint8_t>(255.0 * std::clamp(radius + 1.0 - d, 0.0, 1.0));
            }
            const double edge = std::min({x + 0.5, y + 0.5, size - x - 0.5, size - y - 0.5});
            if (d > radius - rim || (d == 0.0 && edge < rim)) {
                out[0] = 212;
                out[1] = 166;
                out[2] = 40;
            }
        }
    return true;
}

bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    return RenderTool_WritePng(path, w, h, 4, rgba.data());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: palette_icons STRIP.png APPICON.png\n");
        return 2;
    }
    ZK_iRand_Initialize();
    const int stripW = kIcon * kCells, stripH = 2 * kIcon;
    std::vector<uint8_t> strip(static_cast<size_t>(stripW) * stripH * 4, 0);
    for (int i = 0; i < kCells; ++i) {
        TScene3D scene;
        BuildCell(scene, i);
        if (i != 8) AddKeyLight(scene, 1.0);
        TRender r;
        if (!Render(scene, kIcon, r, kZoom[i])) {
            std::fprintf(stderr, "palette_icons: the render of icon %d failed\n", i);
            return 1;
        }
        for (int row = 0; row < 2; ++row) {
            Compose(r, row == 1, strip, stripW, i * kIcon, row * kIcon);
            if (i == 8) DrawLightOutline(scene, strip, stripW, i * kIcon, row * kIcon);
        }
    }
    if (!WritePng(argv[1], stripW, stripH, strip)) {
        std::fprintf(stderr, "palette_icons: cannot write %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> icon;
    if (!AppIcon(icon, 256) || !WritePng(argv[2], 256, 256, icon)) {
        std::fprintf(stderr, "palette_icons: cannot make %s\n", argv[2]);
        return 1;
    }
    return 0;
}

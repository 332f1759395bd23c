// The hardware viewport's frame.
#include "display/gl/displayer3d_gl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "display/gl/gl_captions.h"
#include "display/gl/gl_device.h"
#include "display/gl/gl_draw2d.h"
#include "display/gl/gl_grid.h"
#include "display/gl/viewport_effect.h"
#include "foundation/hx3d.h"
#include "platform/platform.h"
#include "render/material.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"
#include "texts/ui_texts.h"
#include "viewport/viewport3d.h"

using namespace torvane::display_gl;

namespace {

constexpr uint32_t kClearColour = 0x00202020u;
constexpr uint32_t kBackgroundTop = 0x00404040u, kBackgroundBottom = 0x00808080u;
constexpr uint32_t kClientTop = 0x00000000u, kClientBottom = 0x00404040u;
constexpr uint32_t kFrameColour = 0x00B09000u;
// The alpha of every colour drawn: the frame is opaque.
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr int32_t kFrameWidth = 4;
// The grid: 5 major lines each way, 5 steps between them, 10 units apart.
constexpr uint32_t kGridMajorCount = 5, kGridSubdivisions = 5;
constexpr float kGridSpacing = 10.0f;
// Colours are shown with this exponent (1/2.2 in single precision).
constexpr float kDisplayGamma = 0.45454544f;

// Which passes of the effect draw something for an object.
constexpr unsigned kShadedPass = 0, kFlatPass = 1, kFirstWirePass = 2;

float Channel(uint32_t colour, int shift) {
    return float((colour >> shift) & 0xFFu) / 255.0f;
}

_ZK_VEC4D_F32 Displayed(const _ZK_VEC4D_F32& c) {
    return {std::pow(c.x, kDisplayGamma), std::pow(c.y, kDisplayGamma),
            std::pow(c.z, kDisplayGamma), std::pow(c.w, kDisplayGamma)};
}

_ZK_MAT4X4_F32 Multiply(const _ZK_MAT4X4_F32& a, const _ZK_MAT4X4_F32& b) {
    _ZK_MAT4X4_F32 out;
    HX3DMatrix4x4Multiply_f32(&out, &a, &b);
    return out;
}

// The colour a vertical gradient from top (y = 0) to bottom (y = height)
// has at y, rounded per channel.
uint32_t GradientAt(uint32_t top, uint32_t bottom, double y, double height) {
    const double t = height > 0 ? y / height : 0.0;
    uint32_t c = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
        c |= uint32_t(std::lround(a + (b - a) * t)) << shift;
    }
    return c;
}

} // namespace

// The effect's parameters, looked up once.
struct TDisplayer3D_DX9::THandles {
    TViewportEffect::THandle WorldViewProj, World, Camera, Diffuse, Specular, Level, PwrUp, PwrDn,
        InvWidth, InvHeight, Wireframe, Cartoon, Smooth, Target;
};

TDisplayer3D_DX9::TDisplayer3D_DX9() = default;

TDisplayer3D_DX9::~TDisplayer3D_DX9() {
    // Buffers, programs and textures go first, while the device still is.
    MeshCache.Clear();
    Captions.reset();
    Draw2D.reset();
    Line.reset();
    Effect.reset();
    Device.reset();
}

TDisplayer3D_DX9* Displayer3D_Create_DX9(HPLATFORM_WINDOW window, const char* effectSource) {
    std::unique_ptr<TDisplayer3D_DX9> d(new TDisplayer3D_DX9());
    d->hWnd = window;
    std::string error;
    d->Device = TGLDevice::Create(&error);
    if (d->Device == nullptr) return nullptr;
    d->Effect = TViewportEffect::Create(*d->Device, effectSource, &error);
    if (d->Effect == nullptr) {
        if (!error.empty())
            TPlatform::Get().Message_Show(error, torvane::texts::kMessageCaption,
                                          TMessageKind::Error);
        return nullptr;
    }
    d->Line = TGLGridLines::Create(*d->Device, &error);
    d->Draw2D = TGLDraw2D::Create(*d->Device, &error);
    if (d->Line == nullptr || d->Draw2D == nullptr) return nullptr;
    d->Captions = std::make_unique<TGLCaptions>(*d->Device);
    TViewportEffect& e = *d->Effect;
    e.SetTechnique("T0");
    d->handles_ = std::make_unique<TDisplayer3D_DX9::THandles>(TDisplayer3D_DX9::THandles{
        e.GetParameterByName("WorldViewProjTM"), e.GetParameterByName("WorldTM"),
        e.GetParameterByName("CameraTM"), e.GetParameterByName("DiffuseColor"),
        e.GetParameterByName("SpecularColor"), e.GetParameterByName("Specular_Level"),
        e.GetParameterByName("Specular_PwrUp"), e.GetParameterByName("Specular_PwrDn"),
        e.GetParameterByName("InvViewWidth"), e.GetParameterByName("InvViewHeight"),
        e.GetParameterByName("Wireframe_Enabled"), e.GetParameterByName("Cartoon_Enabled"),
        e.GetParameterByName("ShadeSmooth_Enabled"), e.GetParameterByName("ViewportToTarget")});
    return d.release();
}

uint64_t TDisplayer3D_DX9::GetCaptionPaints() const {
    return Captions->Paints();
}

void TDisplayer3D_DX9::SetDevicePixelRatio(double ratio) {
    if (std::isfinite(ratio) && ratio > 0.0) devicePixelRatio_ = ratio;
}

void TDisplayer3D_DX9::__Update_DX9PolygonalMeshs_Count(TScene3D* scene) {
    MeshCache.Update(*Device, scene);
}

void TDisplayer3D_DX9::DrawViewport3D(TScene3D* scene, TViewport3D* viewport,
                                      HPLATFORM_WINDOW window, _ZK_VEC2D_I32*) {
    if (scene == nullptr || viewport == nullptr) return;
    if (!Device->IsCurrent()) {
        // Drawn by the window's paint handler, where the context is current.
        TPlatform::Get().Window_Update(window);
        return;
    }
    DrawFrame(*scene, *viewport);
    ++frames_;
}

void TDisplayer3D_DX9::DrawBackground(float width, float height, uint32_t windowHeight,
                                      const _ZK_LRECT& client) {
    // The window's gradient where the client rectangle leaves it visible (at
    // most four bands, each pixel filled once), then the client's own, out to
    // width x height (the framebuffer's edges). They lie at the far depth,
    // which the cleared depth buffer holds already: they neither test nor
    // write it.
    const float l = float(client.Left), t = float(client.Top), r = float(client.Right),
                b = float(client.Bottom);
    const float bands[4][4] = {
        {0, 0, width, t}, {0, b, width, height}, {0, t, l, b}, {r, t, width, b}};
    for (const auto& band : bands) {
        if (band[2] <= band[0] || band[3] <= band[1]) continue;
        const uint32_t top =
            GradientAt(kBackgroundTop, kBackgroundBottom, band[1], windowHeight) | kOpaque;
        const uint32_t bottom =
            GradientAt(kBackgroundTop, kBackgroundBottom, band[3], windowHeight) | kOpaque;
        DXDraw2D_RectClr_f(*Draw2D, band[0], band[1], band[2], band[3], 1.0f, top, top, bottom,
                           bottom, TGLDepth2D::Ignore);
    }
    DXDraw2D_RectClr_L(*Draw2D, client, 1.0f, kClientTop | kOpaque, kClientTop | kOpaque,
                       kClientBottom | kOpaque, kClientBottom | kOpaque, TGLDepth2D::Ignore);
}

void TDisplayer3D_DX9::DrawFrame(TScene3D& scene, TViewport3D& viewport) {
    TGLFunctions& gl = Device->Gl();
    const THandles& h = *handles_;
    TViewportEffect& effect = *Effect;

    // Window and framebuffer.
    const double s = devicePixelRatio_;
    const uint32_t W = viewport.View_GetWindowWidth(), H = viewport.View_GetWindowHeight();
    const int32_t L = int32_t(viewport.View_GetClientLeft()),
                  T = int32_t(viewport.View_GetClientTop());
    const int32_t CW = int32_t(viewport.View_GetClientWidth()),
                  CH = int32_t(viewport.View_GetClientHeight());
    const int32_t fbW = std::max<int32_t>(1, int32_t(std::lround(W * s)));
    const int32_t fbH = std::max<int32_t>(1, int32_t(std::lround(H * s)));
    auto device = [&](double v) { return int32_t(std::lround(v * s)); };
    const _ZK_LRECT client = {L, T, L + CW, T + CH};

    // 1. Clear depth and stencil. The backgrounds below reach the
    // framebuffer's edges and give every pixel its colour, so the colour is
    // cleared only when the caller's framebuffer is larger than the window.
    // Alpha is 1 everywhere, so that a compositor does not see through the
    // viewport.
    GLint callerViewport[4] = {0, 0, 0, 0};
    gl.glGetIntegerv(GL_VIEWPORT, callerViewport);
    const bool beyondWindow = callerViewport[0] != 0 || callerViewport[1] != 0 ||
                              callerViewport[2] > fbW || callerViewport[3] > fbH;
    Device->Invalidate();
    Device->SetScissorOff();
    gl.glViewport(0, 0, fbW, fbH);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glDepthMask(GL_TRUE);
    gl.glEnable(GL_MULTISAMPLE);
    gl.glClearColor(Channel(kClearColour, 16), Channel(kClearColour, 8), Channel(kClearColour, 0),
                    1.0f);
    gl.glClearDepth(1.0);
    gl.glClearStencil(0);
    gl.glClear((beyondWindow ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT |
               GL_STENCIL_BUFFER_BIT);

    // 2, 3. The vertex buffers.
    __Update_DX9PolygonalMeshs_Count(&scene);

    // 4. The window's background and the client rectangle's, at the far
    // depth.
    Draw2D->SetTarget(float(s), fbW, fbH);
    DrawBackground(float(fbW / s), float(fbH / s), H, client);

    // 5. The objects, clipped to the client rectangle (no scissor needed when
    // it is the whole framebuffer). The client's device coordinates land
    // where the viewport's window matrix puts them (centred on W/2, H/2),
    // moved half a framebuffer pixel right and down so that a window position
    // covers the pixel whose centre is nearest.
    const bool wholeTarget =
        device(L) <= 0 && device(T) <= 0 && device(L + CW) >= fbW && device(T + CH) >= fbH;
    auto clipToClient = [&] {
        if (wholeTarget)
            Device->SetScissorOff();
        else
            Device->SetScissor(device(L), fbH - device(T + CH), device(L + CW) - device(L),
                               device(T + CH) - device(T));
    };
    clipToClient();
    const _ZK_VEC4D_F32 toTarget = {float(s * CW / fbW), float(s * CH / fbH),
                                    float(s * W / fbW - 1.0 + 1.0 / fbW),
                                    float(1.0 - s * H / fbH - 1.0 / fbH)};
    _ZK_MAT4X4_F32 camera, worldToCamera, projection;
    viewport.GetTM_Cam_f32(&camera);
    viewport.GetTM_invCam_f32(&worldToCamera);
    viewport.GetTM_Proj_f32(&projection);
    effect.SetMatrix(h.Camera, camera);
    effect.SetFloat(h.InvWidth, 1.0f / float(CW));
    effect.SetFloat(h.InvHeight, 1.0f / float(CH));
    effect.SetVector(h.Target, toTarget);

    const unsigned style = viewport.ShadeStyle_Get();
    const bool solid = viewport.DrawOptions_IsEnable(DRAWOPT_SOLID) != 0;
    const bool wireOption = viewport.DrawOptions_IsEnable(DRAWOPT_WIREFRAME) != 0;
    const int selected = scene._GetSelectedIndex();
    effect.SetBool(h.Cartoon, style == SHADE_CARTOON);
    effect.SetBool(h.Smooth, style != SHADE_SOLID);
    const _MATERIAL_STRUCT defaultMaterial = TMaterial::DefaultMaterialStruct();

    for (unsigned i = 0; i < MeshCache.Size(); ++i) {
        const TDX9PolygonalMesh* mesh = MeshCache.Entry(i);
        const TObject3D* object = scene.GetObject3Ds(i);
        if (mesh == nullptr || object == nullptr) continue;
        const bool wire = int(i) == selected || wireOption;
        const bool shaded = solid && style != SHADE_FLATCOLOR;
        const bool flat = solid && style == SHADE_FLATCOLOR;
        if (!wire && !shaded && !flat) continue;

        _ZK_MAT4X4_F32 world;
        object->GetTransform(&world);
        effect.SetMatrix(h.WorldViewProj, Multiply(Multiply(world, worldToCamera), projection));
        effect.SetMatrix(h.World, world);
        _ZK_VEC4D_F32 diffuse, specular;
        float level, pwrUp, pwrDn;
        if (object->GetObject3DClassType() == OBJ3D_CLASS_LIGHT) {
            const uint32_t c = object->GetWireColorL();
            diffuse = {Channel(c, 0), Channel(c, 8), Channel(c, 16), 1.0f};
            specular = {0, 0, 0, 1};
            level = pwrUp = pwrDn = 0.0f;
        } else {
            _MATERIAL_STRUCT m = defaultMaterial;
            if (const TMaterial* material = scene.GetMaterials(i)) material->GetMaterialStruct(&m);
            diffuse = m.DiffuseColor;
            specular = m.SpecularColor;
            level = m.Specular_Level;
            pwrUp = m.Specular_PwrUp;
            pwrDn = m.Specular_PwrDn;
        }
        effect.SetVector(h.Diffuse, Displayed(diffuse));
        effect.SetVector(h.Specular, Displayed(specular));
        effect.SetFloat(h.Level, level);
        effect.SetFloat(h.PwrUp, pwrUp);
        effect.SetFloat(h.PwrDn, pwrDn);
        effect.SetBool(h.Wireframe, wire);

        // Passes that would draw nothing are not run.
        const unsigned passes = effect.Begin();
        for (unsigned p = 0; p < passes; ++p) {
            const bool triangles = (p == kShadedPass && shaded) || (p == kFlatPass && flat);
            if (!triangles && !(p >= kFirstWirePass && wire)) continue;
            effect.BeginPass(p);
            if (triangles)
                mesh->DrawTriangles();
            else
                mesh->DrawEdges();
            effect.EndPass();
        }
        effect.End();
    }

    // 6. The grid, through the objects' projection, in the client rectangle.
    clipToClient();
    Line->SetTarget(toTarget, fbW, fbH, float(s));
    DX_Grid3D_Draw(*Line, Multiply(worldToCamera, projection), worldToCamera, kGridMajorCount,
                   kGridSubdivisions, kGridSpacing);

    // 7. The client frame over everything.
    Device->SetScissorOff();
    __dx_Draw_RectBorder(*Draw2D, client, kFrameWidth, kFrameColour | kOpaque);

    // 8. The captions.
    Captions->Draw(*Draw2D, viewport, torvane::texts::kDriverCaptionOpenGL, float(s));

    // Leave the context as a caller expects to find it.
    gl.glDepthMask(GL_TRUE);
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_POLYGON_OFFSET_FILL);
    gl.glEnable(GL_MULTISAMPLE);
    gl.glBindVertexArray(0);
    gl.glUseProgram(0);
    Device->Invalidate();
}

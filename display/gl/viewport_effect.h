// TViewportEffect: the effect every scene object of the hardware viewport is
// drawn with. One technique, "T0", of six passes:
//   0  shaded triangles: two lights fixed to the camera, the specular curve,
//      cartoon steps, smooth (vertex normals) or faceted (triangle normals);
//   1  triangles in the flat diffuse colour;
//   2-5 the edges in black, moved half a pixel right, left, up and down, so
//      that together they draw every edge about two pixels wide.
// Every pass tests and writes depth (less or equal), culls nothing and does
// not blend; the framebuffer's multisampling smooths the edges.
//
// Parameters are set by name, as with a compiled effect: "WorldViewProjTM",
// "WorldTM", "CameraTM" (row-vector matrices), "DiffuseColor",
// "SpecularColor" (red, green, blue, alpha: give them already raised to
// 1/2.2), "Specular_Level", "Specular_PwrUp", "Specular_PwrDn",
// "InvViewWidth", "InvViewHeight" (1 / client width and height),
// "Wireframe_Enabled", "Cartoon_Enabled", "ShadeSmooth_Enabled",
// "TextureDiffuse_Enabled" (no pass reads the last), and "ViewportToTarget":
// how the client rectangle's clip space lands in the framebuffer (x' = x * s.x
// + w * s.z, y' = y * s.y + w * s.w; see viewport_effect.glsl).
//
// Vertex layouts: triangles with position, normal, uvw and triangle normal
// (attributes 0 ... 3, three floats each, stride 48); edges as a line list of
// positions (attribute 0, stride 12).
//
// Made and used while its device's context is current; user-interface
// thread only.
#ifndef TORVANE_DISPLAY_GL_VIEWPORT_EFFECT_H
#define TORVANE_DISPLAY_GL_VIEWPORT_EFFECT_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/gl/gl_device.h"
#include "foundation/zk_types.h"

namespace torvane::display_gl {

class TViewportEffect {
public:
    static constexpr unsigned kPassCount = 6;
    // Names a parameter; -1 names none (setting it does nothing).
    using THandle = int32_t;

    // Compiles the effect text (DefaultSource() when source is null). Null,
    // with the compiler's messages in errors, when a pass does not compile.
    static std::unique_ptr<TViewportEffect> Create(TGLDevice& device, const char* source,
                                                   std::string* errors);
    // The effect text built into the program (viewport_effect.glsl).
    static const char* DefaultSource();
    ~TViewportEffect();

    // The parameter named name, or -1.
    THandle GetParameterByName(const char* name) const;
    // Setters; each keeps the value until it is set again, and a pass
    // uploads the values that changed since it last ran.
    void SetMatrix(THandle parameter, const _ZK_MAT4X4_F32& value);
    void SetVector(THandle parameter, const _ZK_VEC4D_F32& value);
    void SetFloat(THandle parameter, float value);
    void SetBool(THandle parameter, bool value);

    // Selects the technique named name; false (nothing changes) for any
    // name but "T0".
    bool SetTechnique(const char* name);
    // Starts drawing with the technique; returns its number of passes.
    unsigned Begin();
    // Program, render states and changed parameters of pass (0 ... 5).
    void BeginPass(unsigned pass);
    void EndPass();
    void End();

    // The render states every pass sets.
    static TGLRenderState PassState();

private:
    struct TParameter;
    struct TProgram;
    explicit TViewportEffect(TGLDevice& device);
    void Touch(THandle parameter);

    TGLDevice& device_;
    std::vector<TParameter> parameters_;
    // Shaded with vertex normals, flat, wire, shaded with triangle normals.
    std::array<std::unique_ptr<TProgram>, 4> programs_;
    uint64_t version_ = 0;
    bool began_ = false;
};

} // namespace torvane::display_gl

#endif

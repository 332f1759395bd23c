// The viewport effect: one GLSL text compiled per pass kind, parameters by
// name, uploaded lazily per program.
#include "display/gl/viewport_effect.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace torvane::display_gl {

namespace {

// One text serves both stages of all programs; the defines Create puts in front select what is
// compiled.
const char kEffectSource[] =
#include "viewport_effect_glsl.inc"
    ;

enum class TType { Matrix, Vector, Float, Bool };

struct TParameterInfo {
    const char* Name;
    TType Type;
};

// The effect's parameters; a handle is an index into this table.
constexpr TParameterInfo kParameters[] = {
    {"WorldViewProjTM", TType::Matrix},
    {"WorldTM", TType::Matrix},
    {"CameraTM", TType::Matrix},
    {"DiffuseColor", TType::Vector},
    {"SpecularColor", TType::Vector},
    {"Specular_Level", TType::Float},
    {"Specular_PwrUp", TType::Float},
    {"Specular_PwrDn", TType::Float},
    {"InvViewWidth", TType::Float},
    {"InvViewHeight", TType::Float},
    {"Wireframe_Enabled", TType::Bool},
    {"Cartoon_Enabled", TType::Bool},
    {"ShadeSmooth_Enabled", TType::Bool},
    {"TextureDiffuse_Enabled", TType::Bool},
    {"ViewportToTarget", TType::Vector},
    // Worked out from CameraTM (not settable by name).
    {"Light0Dir", TType::Vector},
    {"Light1Dir", TType::Vector},
    {"CameraPos", TType::Vector},
};
constexpr int32_t kNumParameters = int32_t(sizeof(kParameters) / sizeof(kParameters[0]));
// 15 of the 18 entries can be looked up by name. The three derived ones must stay last and in this
// order: the constants below count back from the end, and BeginPass uploads vectors from
// kLight0Dir on as vec3.
constexpr int32_t kNumNamedParameters = kNumParameters - 3;

// Evaluated at compile time for the two constants below: 2 for CameraTM, 12 for
// ShadeSmooth_Enabled.
constexpr int32_t IndexOf(std::string_view name) {
    for (int32_t i = 0; i < kNumParameters; ++i)
        if (name == kParameters[i].Name) return i;
    return -1;
}
constexpr int32_t kCameraTM = IndexOf("CameraTM");
constexpr int32_t kShadeSmooth = IndexOf("ShadeSmooth_Enabled");
constexpr int32_t kLight0Dir = kNumParameters - 3;
constexpr int32_t kLight1Dir = kNumParameters - 2;
constexpr int32_t kCameraPos = kNumParameters - 1;

// The two lights, fixed in camera space.
constexpr float kLight0Camera[3] = {150.0f, 150.0f, 300.0f};
constexpr float kLight1Camera[3] = {-150.0f, -150.0f, -100.0f};

// Programs: the defines the text is compiled with, and each pass's program
// (pass 0's smooth one; its faceted one follows the wire program).
constexpr const char* kKindDefines[4] = {"PASS_SHADED\n#define SMOOTH_NORMALS", "PASS_FLAT",
                                         "PASS_WIRE", "PASS_SHADED"};
// Passes 2 to 5 share the wire program and differ only in kWireDirection. The faceted program is
// not listed, since BeginPass picks it in place of program 0.
constexpr int kPassKind[TViewportEffect::kPassCount] = {0, 1, 2, 2, 2, 2};
constexpr int kFacetedProgram = 3;
// The wire passes' half-pixel moves: right, left, up, down.
constexpr float kWireDirection[TViewportEffect::kPassCount][2] = {{0, 0},  {0, 0}, {1, 0},
                                                                  {-1, 0}, {0, 1}, {0, -1}};

// v (a direction, w = 0) * m, normalised.
std::array<float, 3> RotateNormalised(const float v[3], const _ZK_MAT4X4_F32& m) {
    std::array<float, 3> r;
    // Only the upper 3 x 3 part is used, so a translation has no effect. With an identity matrix
    // (150, 150, 300) has a length of about 367.4 and becomes about (0.408, 0.408, 0.816).
    for (int j = 0; j < 3; ++j) r[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j];
    const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    if (length > 0.0f)
        for (float& c : r) c /= length;
    return r;
}

} // namespace

// Value has room for a matrix; a vector uses the first four floats, a float or bool the first one.
// Version 0 means never set.
struct TViewportEffect::TParameter {
    float Value[16] = {};
    uint64_t Version = 0;
};

// Uniform values belong to a GL program, so each one records the Version it last received of every
// parameter. Uploaded starts at 0 too, so a parameter never set is not uploaded and keeps the
// shader's initial value.
struct TViewportEffect::TProgram {
    std::unique_ptr<TGLProgram> Program;
    std::array<GLint, kNumParameters> Locations{};
    std::array<uint64_t, kNumParameters> Uploaded{};
    GLint WireDirection = -1;
};

TViewportEffect::TViewportEffect(TGLDevice& device)
    : device_(device), parameters_(size_t(kNumParameters)) {}

TViewportEffect::~TViewportEffect() = default;

const char* TViewportEffect::DefaultSource() {
    return kEffectSource;
}

std::unique_ptr<TViewportEffect> TViewportEffect::Create(TGLDevice& device, const char* source,
                                                         std::string* errors) {
    if (source == nullptr) source = kEffectSource;
    std::unique_ptr<TViewportEffect> effect(new TViewportEffect(device));
    std::string messages;
    // A kind that fails does not stop the loop, so errors gathers the messages of every failing
    // one.
    for (int kind = 0; kind < 4; ++kind) {
        auto stage = [&](const char* define) {
            // GLSL wants #version ahead of everything else, so source must not bring its own. For
            // kind 0 the vertex stage gets PASS_SHADED, SMOOTH_NORMALS and VERTEX_STAGE defined.
            std::string text = "#version 330 core\n#define ";
            text += kKindDefines[kind];
            text += "\n#define ";
            text += define;
            text += "\n";
            return text + source;
        };
        std::string log;
        auto program =
            TGLProgram::Build(device, stage("VERTEX_STAGE"), stage("FRAGMENT_STAGE"), &log);
        if (program == nullptr) {
            messages += std::string(kind == kFacetedProgram ? "PASS_SHADED (faceted)"
                                    : kind == 0             ? "PASS_SHADED"
                                                            : kKindDefines[kind]) +
                        ", " + log;
            continue;
        }
        auto p = std::make_unique<TProgram>();
        for (int32_t i = 0; i < kNumParameters; ++i)
            p->Locations[size_t(i)] = program->Uniform(kParameters[i].Name);
        p->WireDirection = program->Uniform("WireDirection");
        p->Program = std::move(program);
        effect->programs_[size_t(kind)] = std::move(p);
    }
    if (!messages.empty()) {
        if (errors) *errors = messages;
        return nullptr;
    }
    // The declared defaults: white colours, smooth shading, a client area
    // that fills the target.
    const _ZK_VEC4D_F32 white = {1, 1, 1, 1}, fill = {1, 1, 0, 0};
    effect->SetVector(effect->GetParameterByName("DiffuseColor"), white);
    effect->SetVector(effect->GetParameterByName("SpecularColor"), white);
    effect->SetBool(effect->GetParameterByName("ShadeSmooth_Enabled"), true);
    effect->SetVector(effect->GetParameterByName("ViewportToTarget"), fill);
    // Setting CameraTM also gives the light directions and the camera position their first values.
    _ZK_MAT4X4_F32 identity = {};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    for (const char* m : {"WorldViewProjTM", "WorldTM", "CameraTM"})
        effect->SetMatrix(effect->GetParameterByName(m), identity);
    return effect;
}

// The derived parameters are not found. The setters ignore -1, so the result can be passed on
// unchecked.
TViewportEffect::THandle TViewportEffect::GetParameterByName(const char* name) const {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < kNumNamedParameters; ++i)
        if (std::strcmp(kParameters[i].Name, name) == 0) return i;
    return -1;
}

void TViewportEffect::Touch(THandle parameter) {
    // One counter serves all parameters, so each set gives a Version no program has uploaded yet,
    // even when the value is the same as before.
    parameters_[size_t(parameter)].Version = ++version_;
}

void TViewportEffect::SetMatrix(THandle parameter, const _ZK_MAT4X4_F32& value) {
    if (parameter < 0 || parameter >= kNumParameters ||
        kParameters[parameter].Type != TType::Matrix)
        return;
    std::memcpy(parameters_[size_t(parameter)].Value, &value.m[0][0], sizeof(float) * 16);
    Touch(parameter);
    if (parameter == kCameraTM) {
        // Uniform-only arithmetic done once here instead of per pixel.
        const auto l0 = RotateNormalised(kLight0Camera, value);
        const auto l1 = RotateNormalised(kLight1Camera, value);
        // SetVector accepts these handles because it checks against the whole table, not just the
        // named part.
        SetVector(kLight0Dir, {l0[0], l0[1], l0[2], 0});
        SetVector(kLight1Dir, {l1[0], l1[1], l1[2], 0});
        // With row vectors the fourth row is the translation, here the camera's position in the
        // world.
        SetVector(kCameraPos, {value.m[3][0], value.m[3][1], value.m[3][2], 1});
    }
}

void TViewportEffect::SetVector(THandle parameter, const _ZK_VEC4D_F32& value) {
    if (parameter < 0 || parameter >= kNumParameters ||
        kParameters[parameter].Type != TType::Vector)
        return;
    float* v = parameters_[size_t(parameter)].Value;
    v[0] = value.x;
    v[1] = value.y;
    v[2] = value.z;
    v[3] = value.w;
    Touch(parameter);
}

void TViewportEffect::SetFloat(THandle parameter, float value) {
    if (parameter < 0 || parameter >= kNumParameters || kParameters[parameter].Type != TType::Float)
        return;
    parameters_[size_t(parameter)].Value[0] = value;
    Touch(parameter);
}

void TViewportEffect::SetBool(THandle parameter, bool value) {
    if (parameter < 0 || parameter >= kNumParameters || kParameters[parameter].Type != TType::Bool)
        return;
    parameters_[size_t(parameter)].Value[0] = value ? 1.0f : 0.0f;
    Touch(parameter);
}

bool TViewportEffect::SetTechnique(const char* name) {
    return name != nullptr && std::strcmp(name, "T0") == 0;
}

// Callers run BeginPass for passes 0 to 5 between Begin and End; outside that span it does
// nothing.
unsigned TViewportEffect::Begin() {
    began_ = true;
    return kPassCount;
}

TGLRenderState TViewportEffect::PassState() {
    return TGLRenderState{};
}

void TViewportEffect::BeginPass(unsigned pass) {
    if (!began_ || pass >= kPassCount) return;
    int kind = kPassKind[pass];
    // Read at each pass, so switching between smooth and faceted shading needs no recompiling.
    if (pass == 0 && parameters_[size_t(kShadeSmooth)].Value[0] == 0.0f) kind = kFacetedProgram;
    TProgram& p = *programs_[size_t(kind)];
    TGLFunctions& gl = device_.Gl();
    device_.SetState(PassState());
    // glUniform calls act on the current program, so this has to come before the uploads.
    p.Program->Use();
    for (int32_t i = 0; i < kNumParameters; ++i) {
        const GLint location = p.Locations[size_t(i)];
        const TParameter& value = parameters_[size_t(i)];
        // A negative location means the program has no such uniform. One it does have is sent once
        // per change: if pass 2 uploads it to the wire program, passes 3 to 5 skip it.
        if (location < 0 || p.Uploaded[size_t(i)] == value.Version) continue;
        const float* v = value.Value;
        switch (kParameters[i].Type) {
        // GL_TRUE because Value is stored row by row, while GL reads columns by default.
        case TType::Matrix: gl.glUniformMatrix4fv(location, 1, GL_TRUE, v); break;
        case TType::Vector:
            // vec3 uniforms take the first three components.
            if (i >= kLight0Dir)
                gl.glUniform3f(location, v[0], v[1], v[2]);
            else
                gl.glUniform4f(location, v[0], v[1], v[2], v[3]);
            break;
        case TType::Float: gl.glUniform1f(location, v[0]); break;
        case TType::Bool: gl.glUniform1i(location, v[0] != 0.0f ? 1 : 0); break;
        }
        p.Uploaded[size_t(i)] = value.Version;
    }
    // Sent on every wire pass, outside the Version check, because the passes share one program:
    // the (1, 0) left by pass 2 would otherwise move pass 3 right instead of left.
    if (p.WireDirection >= 0)
        gl.glUniform2f(p.WireDirection, kWireDirection[pass][0], kWireDirection[pass][1]);
}

void TViewportEffect::EndPass() {}

// Makes no GL call: the last pass's program and state stay in effect.
void TViewportEffect::End() {
    began_ = false;
}

} // namespace torvane::display_gl

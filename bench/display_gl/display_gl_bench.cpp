// Frame times of the OpenGL displayer against a plain OpenGL draw of the
// same triangles on the same driver and framebuffer (1024 x 512, as many
// samples as the context accepts): one indexed draw of shared vertices
// (positions and normals) with a depth test, after a clear.
//
// The plain draw shades either as the viewport effect's pass 0 does (two
// camera lights, the specular curve: the same work per pixel; "lit") or in
// one flat colour ("flat"). Every iteration draws one frame of each, so both
// meet the same load on a shared machine; glFinish ends each frame.
// Counters: ours_ms, plain_ms and speed = plain_ms / ours_ms (the displayer's
// speed as a fraction of the plain draw's), from the wall clock; and the same
// from the calling thread's processor time (ours_cpu_ms, plain_cpu_ms,
// cpu_speed), which counts all of the work only when the driver does it on
// the calling thread (Mesa's llvmpipe with LP_NUM_THREADS=0), but then is
// not disturbed by other programs sharing the machine.
//
// Arguments: triangles, reference (0 lit, 1 flat). Needs a display (Xvfb).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOpenGLContext>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/render_tool_scene.h"
#include "display/gl/displayer3d_gl.h"
#include "display/gl/gl_context.h"
#include "display/gl/gl_device.h"
#include "foundation/hx3d.h"
#include "render/zk_mesh.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/scene3d.h"
#include "viewport/viewport3d.h"

namespace {

using namespace torvane::display_gl;
using Clock = std::chrono::steady_clock;

constexpr unsigned kW = 1024, kH = 512;

// A closed torus of about `triangles` triangles with smooth normals: a
// cols x rows grid of quads, two triangles each.
struct TTorus {
    std::vector<_ZK_VEC3D_F32> Pos, Normal;
    std::vector<_ZK_LFACE> Faces;
};
TTorus MakeTorus(uint32_t triangles) {
    TTorus t;
    const uint32_t rows = uint32_t(std::sqrt(triangles / 8.0)) + 1, cols = triangles / (2 * rows);
    const double twoPi = 2 * std::numbers::pi;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c) {
            const double u = twoPi * c / cols, v = twoPi * r / rows, ring = 60 + 25 * std::cos(v);
            t.Pos.push_back({float(ring * std::cos(u)), float(ring * std::sin(u)),
                             float(25 + 25 * std::sin(v))});
            t.Normal.push_back({float(std::cos(v) * std::cos(u)), float(std::cos(v) * std::sin(u)),
                                float(std::sin(v))});
        }
    auto at = [&](uint32_t c, uint32_t r) { return int32_t((r % rows) * cols + (c % cols)); };
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c) {
            t.Faces.push_back({at(c, r), at(c + 1, r), at(c + 1, r + 1)});
            t.Faces.push_back({at(c, r), at(c + 1, r + 1), at(c, r + 1)});
        }
    return t;
}

HZK_MESH__* MeshOf(const TTorus& t) {
    HZK_MESH__* mesh = nullptr;
    const auto n = uint32_t(t.Pos.size()), f = uint32_t(t.Faces.size());
    if (ZK_Mesh_Create(&mesh, f, n, 1, 1, n) != 0) return nullptr;
    ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshPos(mesh), t.Pos.data(), 0, n);
    ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshPos(mesh), t.Faces.data(), 0, f);
    ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshNormZ(mesh), t.Normal.data(), 0, n);
    ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshNormZ(mesh), t.Faces.data(), 0, f);
    return mesh;
}

const char kPlainVertex[] = R"(#version 330 core
layout(location = 0) in vec3 Position;
layout(location = 1) in vec3 Normal;
uniform mat4 WorldViewProjTM;
out vec3 vWorldPosition;
out vec3 vNormal;
void main() {
    vec4 c = vec4(Position, 1.0) * WorldViewProjTM;
    gl_Position = vec4(c.xy, 2.0 * c.z - c.w, c.w);
    vWorldPosition = Position;
    vNormal = Normal;
}
)";
// Pass 0's lighting for an object at the origin.
const char kPlainLitFragment[] = R"(#version 330 core
in vec3 vWorldPosition;
in vec3 vNormal;
uniform vec3 Light0Dir, Light1Dir, CameraPos;
uniform vec4 DiffuseColor, SpecularColor;
uniform float Specular_Level, Specular_PwrUp, Specular_PwrDn;
out vec4 FragColor;
float Curve(float x) {
    if (x < 0.0) return 0.0;
    return Specular_Level * pow(abs(1.0 - pow(abs(1.0 - x), Specular_PwrUp)), Specular_PwrDn);
}
void main() {
    vec3 n = normalize(vNormal);
    float d0 = max(0.0, dot(n, Light0Dir)), d1 = max(0.0, dot(n, Light1Dir));
    vec3 r = reflect(normalize(vWorldPosition - CameraPos), n);
    float s = Curve(d0 * dot(Light0Dir, r)) + Curve(d1 * dot(Light1Dir, r));
    vec3 spec = SpecularColor.rgb * s, diff = DiffuseColor.rgb * (d0 + d1);
    FragColor = vec4(diff * (1.0 - spec) + spec, 1.0);
}
)";
const char kPlainFlatFragment[] = R"(#version 330 core
in vec3 vWorldPosition;
in vec3 vNormal;
out vec4 FragColor;
void main() { FragColor = vec4(0.85, 0.85, 0.85, 1.0); }
)";

// The plain draw: shared vertices, an index buffer, one program.
class TPlainDraw {
public:
    TPlainDraw(TGLDevice& device, const TTorus& t, bool lit)
        : device_(device), vertices_(device), indices_(device), array_(device) {
        std::string log;
        program_ = TGLProgram::Build(device, kPlainVertex,
                                     lit ? kPlainLitFragment : kPlainFlatFragment, &log);
        if (program_ == nullptr) std::fprintf(stderr, "%s\n", log.c_str());
        std::vector<float> interleaved;
        for (size_t i = 0; i < t.Pos.size(); ++i)
            interleaved.insert(interleaved.end(), {t.Pos[i].x, t.Pos[i].y, t.Pos[i].z,
                                                   t.Normal[i].x, t.Normal[i].y, t.Normal[i].z});
        array_.Bind();
        vertices_.Allocate(interleaved.size() * sizeof(float), interleaved.data(), GL_STATIC_DRAW);
        array_.FloatAttribute(0, 3, 24, 0);
        array_.FloatAttribute(1, 3, 24, 12);
        indexCount_ = GLsizei(t.Faces.size() * 3);
        device.Gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.Name());
        device.Gl().glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(t.Faces.size() * 12),
                                 t.Faces.data(), GL_STATIC_DRAW);
        device.Gl().glBindVertexArray(0);
    }
    bool Valid() const { return program_ != nullptr; }
    void Draw(const TViewport3D& vp) {
        TGLFunctions& gl = device_.Gl();
        gl.glViewport(0, 0, kW, kH);
        gl.glClearColor(0.125f, 0.125f, 0.125f, 1.0f);
        gl.glClearDepth(1.0);
        gl.glDepthMask(GL_TRUE);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LEQUAL);
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glEnable(GL_MULTISAMPLE);
        program_->Use();
        _ZK_MAT4X4_F32 cam, invCam, proj, vp32;
        vp.GetTM_Cam_f32(&cam);
        vp.GetTM_invCam_f32(&invCam);
        vp.GetTM_Proj_f32(&proj);
        HX3DMatrix4x4Multiply_f32(&vp32, &invCam, &proj);
        gl.glUniformMatrix4fv(program_->Uniform("WorldViewProjTM"), 1, GL_TRUE, &vp32.m[0][0]);
        gl.glUniform3f(program_->Uniform("Light0Dir"), 0.41f, 0.41f, 0.82f);
        gl.glUniform3f(program_->Uniform("Light1Dir"), -0.64f, -0.64f, -0.43f);
        gl.glUniform3f(program_->Uniform("CameraPos"), cam.m[3][0], cam.m[3][1], cam.m[3][2]);
        gl.glUniform4f(program_->Uniform("DiffuseColor"), 0.85f, 0.85f, 0.85f, 1);
        gl.glUniform4f(program_->Uniform("SpecularColor"), 1, 1, 1, 1);
        gl.glUniform1f(program_->Uniform("Specular_Level"), 0.1f);
        gl.glUniform1f(program_->Uniform("Specular_PwrUp"), 2.0f);
        gl.glUniform1f(program_->Uniform("Specular_PwrDn"), 2.0f);
        array_.Bind();
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.Name());
        gl.glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);
        gl.glBindVertexArray(0);
    }

private:
    TGLDevice& device_;
    TGLBuffer vertices_, indices_;
    TGLVertexArray array_;
    std::unique_ptr<TGLProgram> program_;
    GLsizei indexCount_ = 0;
};

std::unique_ptr<TGLOffscreenTarget> gTarget;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The calling thread's processor time in milliseconds.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

void BM_Frame(benchmark::State& state) {
    if (gTarget == nullptr || !gTarget->Begin()) {
        state.SkipWithError("no OpenGL 3.3 context (run under a display, such as xvfb-run)");
        return;
    }
    const TTorus torus = MakeTorus(uint32_t(state.range(0)));
    TScene3D scene;
    auto* object = new TGeomFixedMesh();
    HZK_MESH__* mesh = MeshOf(torus);
    object->SetMesh(mesh);
    ZK_Mesh_Release(mesh);
    scene.PushBackObject3D(object);
    RenderTool_FrameCamera(scene, kW, kH);
    TViewport3D& vp = *scene.VP3D_GetViewport(0);

    std::string error;
    auto device = TGLDevice::Create(&error);
    std::unique_ptr<TDisplayer3D_DX9> displayer(Displayer3D_Create_DX9(nullptr, nullptr));
    TPlainDraw plain(*device, torus, state.range(1) == 0);
    if (displayer == nullptr || !plain.Valid()) {
        state.SkipWithError("the displayer or the plain program cannot be made");
        return;
    }
    // Warm: buffers built, programs used once.
    displayer->DrawViewport3D(&scene, &vp, nullptr, nullptr);
    plain.Draw(vp);
    gTarget->Finish();

    double ours = 0, reference = 0, oursCpu = 0, referenceCpu = 0;
    for (auto _ : state) {
        const double c0 = ThreadCpuMs();
        const auto t0 = Clock::now();
        displayer->DrawViewport3D(&scene, &vp, nullptr, nullptr);
        gTarget->Finish();
        const auto t1 = Clock::now();
        const double c1 = ThreadCpuMs();
        plain.Draw(vp);
        gTarget->Finish();
        const auto t2 = Clock::now();
        const double c2 = ThreadCpuMs();
        ours += Ms(t0, t1);
        reference += Ms(t1, t2);
        oursCpu += c1 - c0;
        referenceCpu += c2 - c1;
        state.SetIterationTime(Ms(t0, t1) / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["triangles"] = double(torus.Faces.size());
    state.counters["ours_ms"] = ours / n;
    state.counters["plain_ms"] = reference / n;
    state.counters["speed"] = reference / ours;
    state.counters["ours_cpu_ms"] = oursCpu / n;
    state.counters["plain_cpu_ms"] = referenceCpu / n;
    state.counters["cpu_speed"] = referenceCpu / oursCpu;
    state.counters["samples"] = gTarget->Samples();
}

void BM_DemoScene(benchmark::State& state) {
    if (gTarget == nullptr || !gTarget->Begin()) {
        state.SkipWithError("no OpenGL 3.3 context (run under a display, such as xvfb-run)");
        return;
    }
    TScene3D scene;
    RenderTool_BuildDemoScene(scene);
    RenderTool_FrameCamera(scene, kW, kH);
    TViewport3D& vp = *scene.VP3D_GetViewport(0);
    vp.View_SetWH(1024, 512, kW, kH);
    scene._SetSelectedIndex(1);
    std::unique_ptr<TDisplayer3D_DX9> displayer(Displayer3D_Create_DX9(nullptr, nullptr));
    displayer->DrawViewport3D(&scene, &vp, nullptr, nullptr);
    for (auto _ : state) {
        displayer->DrawViewport3D(&scene, &vp, nullptr, nullptr);
        gTarget->Finish();
    }
}

BENCHMARK(BM_Frame)
    ->ArgNames({"triangles", "flat"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_DemoScene)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    std::string error;
    gTarget = TGLOffscreenTarget::Create(kW, kH, -1, &error);
    if (gTarget == nullptr) std::fprintf(stderr, "bench_display_gl: %s\n", error.c_str());
    const TGLProbeResult probe = GL_Probe();
    std::fprintf(stderr, "bench_display_gl: %s\n", probe.Renderer.c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gTarget != nullptr) gTarget->Begin();
    gTarget.reset();
    return 0;
}

// The ground grid as thin quads.
#include "display/gl/gl_grid.h"

#include <cstddef>

#include "foundation/hx3d.h"

using torvane::display_gl::TGLGridLines;

namespace {

// The camera-space plane the grid's segments are cut at.
constexpr float kNearCut = -0.001f;
// How far the grid is pushed back behind surfaces in its own plane.
constexpr float kOffsetFactor = 1.0f, kOffsetUnits = 32.0f;

constexpr uint32_t kAxisColour = 0xFF000000u;
constexpr uint32_t kMajorColour = 0xFF606060u;
// The colour is not premultiplied, which suits the GL_SRC_ALPHA factor in Draw. Alpha 0x60 is
// 96/255, about 0.38, so over white a minor line comes out near grey 195.
constexpr uint32_t kMinorColour = 0x60606060u;
constexpr float kAxisWidth = 2.0f, kLineWidth = 1.0f;

// One corner of a segment's quad: both ends, which end this corner sits at
// and on which side, the width and the colour.
struct TGridVertex {
    float A[3], B[3];
    // End is 0 for A and 1 for B; Side is -1 or +1. The two must stay adjacent in this order,
    // since one attribute reads them as the shader's EndSide.
    float End, Side;
    float Width;
    uint32_t Color;
};

// Each end projected to framebuffer pixels; the corner moves half the width
// across the segment's direction on the screen.
const char kGridVertex[] = R"(#version 330 core
layout(location = 0) in vec3 A;
layout(location = 1) in vec3 B;
layout(location = 2) in vec2 EndSide;
layout(location = 3) in float Width;
layout(location = 4) in vec4 Color;
uniform mat4 GridTM;
uniform vec4 ViewportToTarget;
uniform vec2 HalfTarget;
out vec4 vColor;
vec4 ToTarget(vec4 c) {
    return vec4(c.x * ViewportToTarget.x + c.w * ViewportToTarget.z,
                c.y * ViewportToTarget.y + c.w * ViewportToTarget.w, 2.0 * c.z - c.w, c.w);
}
void main() {
    vec4 ca = ToTarget(vec4(A, 1.0) * GridTM);
    vec4 cb = ToTarget(vec4(B, 1.0) * GridTM);
    vec2 pa = ca.xy / ca.w * HalfTarget;
    vec2 pb = cb.xy / cb.w * HalfTarget;
    vec2 dir = pb - pa;
    float len = length(dir);
    dir = len > 1e-6 ? dir / len : vec2(1.0, 0.0);
    vec4 c = EndSide.x < 0.5 ? ca : cb;
    c.xy += vec2(-dir.y, dir.x) * (EndSide.y * 0.5 * Width) / HalfTarget * c.w;
    gl_Position = c;
    vColor = Color;
}
)";
const char kGridFragment[] = R"(#version 330 core
in vec4 vColor;
out vec4 FragColor;
void main() { FragColor = vColor; }
)";

} // namespace

struct TGLGridLines::TImpl {
    explicit TImpl(TGLDevice& device) : Buffer(device), Array(device) {}
    std::unique_ptr<TGLProgram> Program;
    GLint GridTM = -1, ViewportToTarget = -1, HalfTarget = -1;
    TGLBuffer Buffer;
    TGLVertexArray Array;
    std::vector<TGridVertex> Vertices;
    float Target[4] = {1, 1, 0, 0};
    float Half[2] = {1, 1};
    float Scale = 1.0f;
};

TGLGridLines::TGLGridLines(TGLDevice& device)
    : device_(device), impl_(std::make_unique<TImpl>(device)) {}

TGLGridLines::~TGLGridLines() = default;

std::unique_ptr<TGLGridLines> TGLGridLines::Create(TGLDevice& device, std::string* error) {
    std::unique_ptr<TGLGridLines> lines(new TGLGridLines(device));
    TImpl& d = *lines->impl_;
    d.Program = TGLProgram::Build(device, kGridVertex, kGridFragment, error);
    if (d.Program == nullptr) return nullptr;
    d.GridTM = d.Program->Uniform("GridTM");
    d.ViewportToTarget = d.Program->Uniform("ViewportToTarget");
    d.HalfTarget = d.Program->Uniform("HalfTarget");
    d.Array.Bind();
    d.Buffer.Allocate(sizeof(TGridVertex) * 6, nullptr, GL_STREAM_DRAW);
    constexpr size_t stride = sizeof(TGridVertex);
    d.Array.FloatAttribute(0, 3, stride, offsetof(TGridVertex, A));
    d.Array.FloatAttribute(1, 3, stride, offsetof(TGridVertex, B));
    d.Array.FloatAttribute(2, 2, stride, offsetof(TGridVertex, End));
    d.Array.FloatAttribute(3, 1, stride, offsetof(TGridVertex, Width));
    d.Array.ColorAttribute(4, stride, offsetof(TGridVertex, Color));
    device.Gl().glBindVertexArray(0);
    return lines;
}

// Call this before Add: the scale is multiplied into each segment's width as it is added, while
// the mapping and half size are only read in Draw.
void TGLGridLines::SetTarget(const _ZK_VEC4D_F32& v, int32_t fbWidth, int32_t fbHeight,
                             float scale) {
    TImpl& d = *impl_;
    d.Target[0] = v.x;
    d.Target[1] = v.y;
    d.Target[2] = v.z;
    d.Target[3] = v.w;
    // Never zero, because the shader divides by it to turn pixel offsets back into device units.
    d.Half[0] = 0.5f * float(fbWidth > 0 ? fbWidth : 1);
    d.Half[1] = 0.5f * float(fbHeight > 0 ? fbHeight : 1);
    d.Scale = scale;
}

void TGLGridLines::Begin() {
    impl_->Vertices.clear();
}

size_t TGLGridLines::Count() const {
    return impl_->Vertices.size() / 6;
}

// Both ends go into all six corners because the shader needs the segment's direction on the
// screen. With width 1 and scale 2, w is 2 and each side moves out by one framebuffer pixel.
void TGLGridLines::Add(const _ZK_VEC3D_F32& a, const _ZK_VEC3D_F32& b, float width,
                       uint32_t colour) {
    const float w = width * impl_->Scale;
    // Two triangles: (a, -), (a, +), (b, +) and (a, -), (b, +), (b, -).
    const float corners[6][2] = {{0, -1}, {0, 1}, {1, 1}, {0, -1}, {1, 1}, {1, -1}};
    for (const auto& c : corners)
        impl_->Vertices.push_back({{a.x, a.y, a.z}, {b.x, b.y, b.z}, c[0], c[1], w, colour});
}

void TGLGridLines::Draw(const _ZK_MAT4X4_F32& transform) {
    TImpl& d = *impl_;
    // Leaves the render state and the buffer untouched when there is nothing to draw.
    if (d.Vertices.empty()) return;
    torvane::display_gl::TGLRenderState state;
    // Depth is still tested, so nearer surfaces hide the grid, but the lines leave no depth of
    // their own. The offset lets surfaces lying in the grid's plane win.
    state.DepthWrite = false;
    state.Blend = true;
    state.BlendSrc = GL_SRC_ALPHA;
    state.BlendDst = GL_ONE_MINUS_SRC_ALPHA;
    state.PolygonOffset = true;
    state.OffsetFactor = kOffsetFactor;
    state.OffsetUnits = kOffsetUnits;
    device_.SetState(state);
    d.Program->Use();
    TGLFunctions& gl = device_.Gl();
    // GL_TRUE because the matrix is stored row by row; the shader multiplies a row vector from the
    // left.
    gl.glUniformMatrix4fv(d.GridTM, 1, GL_TRUE, &transform.m[0][0]);
    gl.glUniform4fv(d.ViewportToTarget, 1, d.Target);
    gl.glUniform2fv(d.HalfTarget, 1, d.Half);
    d.Array.Bind();
    d.Buffer.Allocate(d.Vertices.size() * sizeof(TGridVertex), d.Vertices.data(), GL_STREAM_DRAW);
    gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(d.Vertices.size()));
}

// The visible side is z below the cut, as the camera looks along -z. Only a segment with ends
// strictly on both sides is shortened, so the divisor is never zero; others just make the round
// trip through camera space.
void __dx_grid3d_clip_line(_ZK_VEC3D_F32 points[2], const _ZK_MAT4X4_F32& cameraToWorld,
                           const _ZK_MAT4X4_F32& worldToCamera) {
    _ZK_VEC3D_F32 p0, p1;
    HX3DVec3TransformCoord4x4_f32(&p0, &points[0], &worldToCamera);
    HX3DVec3TransformCoord4x4_f32(&p1, &points[1], &worldToCamera);
    const float z0 = p0.z, z1 = p1.z;
    // p(t) = from + t (to - from) reaches the cut where t = (cut - z_from) /
    // (z_to - z_from).
    if (z0 > kNearCut && kNearCut > z1) {
        // Measured from p1: z0 = 1 and z1 = -3 give t = -2.999 / -4 = 0.74975, and -3 + 0.74975 *
        // 4 is the cut, -0.001.
        const float t = (-kNearCut + z1) / (z1 - z0);
        p0 = {p1.x + t * (p0.x - p1.x), p1.y + t * (p0.y - p1.y), kNearCut};
    } else if (z0 < kNearCut && kNearCut < z1) {
        const float t = (-kNearCut + z0) / (z0 - z1);
        p1 = {p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), kNearCut};
    }
    HX3DVec3TransformCoord4x4_f32(&points[0], &p0, &cameraToWorld);
    HX3DVec3TransformCoord4x4_f32(&points[1], &p1, &cameraToWorld);
}

// Builds the grid in the plane z = 0, reaching c = a * d each way from the origin. With a = 2, d =
// 5 and s = 5, major lines lie at 5 and 10 and minor ones at 1 to 4 and 6 to 9, on both sides of
// each axis: 42 segments with the axes. worldToCamera must be invertible.
void DX_Grid3D_Draw(TGLGridLines& line, const _ZK_MAT4X4_F32& transform,
                    const _ZK_MAT4X4_F32& worldToCamera, uint32_t a, uint32_t s, float d) {
    _ZK_MAT4X4_F32 cameraToWorld;
    float det = 0.0f;
    HX3DMatrix4x4Inverse_f32(&cameraToWorld, &det, &worldToCamera);
    const float c = float(a) * d;
    line.Begin();
    // Clipping comes before Add because the shader divides each end by its w, and an end behind
    // the eye would give a wrong screen direction.
    auto segment = [&](float x0, float y0, float x1, float y1, float width, uint32_t colour) {
        _ZK_VEC3D_F32 p[2] = {{x0, y0, 0.0f}, {x1, y1, 0.0f}};
        __dx_grid3d_clip_line(p, cameraToWorld, worldToCamera);
        line.Add(p[0], p[1], width, colour);
    };
    // Segments are drawn in the order added and write no depth, so the later grid lines blend over
    // the axes where they cross.
    segment(c, 0, -c, 0, kAxisWidth, kAxisColour);
    segment(0, c, 0, -c, kAxisWidth, kAxisColour);
    // +x, -x: lines x = +-u parallel to y; +y, -y: lines y = +-u.
    const float signs[4] = {1, -1, 1, -1};
    for (int dir = 0; dir < 4; ++dir) {
        const bool alongY = dir < 2;
        auto at = [&](float u, uint32_t colour) {
            const float v = signs[dir] * u;
            if (alongY)
                segment(v, -c, v, c, kLineWidth, colour);
            else
                segment(-c, v, c, v, kLineWidth, colour);
        };
        for (uint32_t t = 1; t <= a; ++t) {
            // Multiplied afresh from t rather than summed, so rounding errors do not build up
            // outwards.
            const float u = float(t) * d;
            at(u, kMajorColour);
            // Steps back from the major line at u; j = s would land on the previous major line or
            // the axis. With s of 0 or 1 the loop does not run, so there is no division by zero.
            for (uint32_t j = 1; j < s; ++j) at(u - float(j) * d / float(s), kMinorColour);
        }
    }
    // One draw call covers every segment collected since Begin.
    line.Draw(transform);
}

// Screen-space quads.
#include "display/gl/gl_draw2d.h"

#include <cstddef>

using torvane::display_gl::TGLDepth2D;
using torvane::display_gl::TGLDraw2D;
using torvane::display_gl::TGLRenderState;

namespace {

// Window pixels (y down) to normalised device coordinates (y up):
// x * s.x + s.z, y * s.y + s.w; depth 0 ... 1 to -1 ... 1.
const char kColorVertex[] = R"(#version 330 core
layout(location = 0) in vec4 Position;
layout(location = 1) in vec4 Color;
uniform vec4 WindowToNdc;
out vec4 vColor;
void main() {
    gl_Position = vec4(Position.x * WindowToNdc.x + WindowToNdc.z,
                       Position.y * WindowToNdc.y + WindowToNdc.w, 2.0 * Position.z - 1.0, 1.0);
    vColor = Color;
}
)";
const char kColorFragment[] = R"(#version 330 core
in vec4 vColor;
out vec4 FragColor;
void main() { FragColor = vColor; }
)";
// Positions map as in the colour program. Neither program reads the vertices' rhw: w is fixed at
// 1, so colours and texture coordinates run linearly across each triangle in window pixels.
const char kTextureVertex[] = R"(#version 330 core
layout(location = 0) in vec4 Position;
layout(location = 1) in vec2 TexCoord;
uniform vec4 WindowToNdc;
out vec2 vTexCoord;
void main() {
    gl_Position = vec4(Position.x * WindowToNdc.x + WindowToNdc.z,
                       Position.y * WindowToNdc.y + WindowToNdc.w, 2.0 * Position.z - 1.0, 1.0);
    vTexCoord = TexCoord;
}
)";
const char kTextureFragment[] = R"(#version 330 core
in vec2 vTexCoord;
uniform sampler2D Picture;
out vec4 FragColor;
void main() { FragColor = texture(Picture, vTexCoord); }
)";

} // namespace

// Each vertex format has its own vertex array and buffer, because the strides differ (20 and 24
// bytes) and the attribute layout is set once, in Create.
struct TGLDraw2D::TImpl {
    TImpl(TGLDevice& device)
        : ColorBuffer(device), ColorArray(device), TextureBuffer(device), TextureArray(device) {}
    std::unique_ptr<TGLProgram> ColorProgram, TextureProgram;
    GLint ColorWindowToNdc = -1, TextureWindowToNdc = -1, TexturePicture = -1;
    TGLBuffer ColorBuffer;
    TGLVertexArray ColorArray;
    TGLBuffer TextureBuffer;
    TGLVertexArray TextureArray;
    // Starting values only: SetTarget must run before the first quad, or window pixels would be
    // taken for device coordinates.
    float WindowToNdc[4] = {1, -1, 0, 0};
};

TGLDraw2D::TGLDraw2D(TGLDevice& device) : device_(device), impl_(std::make_unique<TImpl>(device)) {}

TGLDraw2D::~TGLDraw2D() = default;

// When a build fails, draw goes out of scope and releases what was made so far, so the context
// must still be current.
std::unique_ptr<TGLDraw2D> TGLDraw2D::Create(TGLDevice& device, std::string* error) {
    std::unique_ptr<TGLDraw2D> draw(new TGLDraw2D(device));
    TImpl& d = *draw->impl_;
    d.ColorProgram = TGLProgram::Build(device, kColorVertex, kColorFragment, error);
    if (d.ColorProgram == nullptr) return nullptr;
    d.TextureProgram = TGLProgram::Build(device, kTextureVertex, kTextureFragment, error);
    if (d.TextureProgram == nullptr) return nullptr;
    d.ColorWindowToNdc = d.ColorProgram->Uniform("WindowToNdc");
    d.TextureWindowToNdc = d.TextureProgram->Uniform("WindowToNdc");
    d.TexturePicture = d.TextureProgram->Uniform("Picture");

    // The order matters: an attribute call records its layout in the bound vertex array, with the
    // buffer that Allocate leaves bound to GL_ARRAY_BUFFER. It refers to the buffer, not its
    // storage, so it stays valid when DrawFan allocates again.
    d.ColorArray.Bind();
    d.ColorBuffer.Allocate(4 * sizeof(_DX_DRAW2D_VERTCLR), nullptr, GL_STREAM_DRAW);
    d.ColorArray.FloatAttribute(0, 4, sizeof(_DX_DRAW2D_VERTCLR), 0);
    d.ColorArray.ColorAttribute(1, sizeof(_DX_DRAW2D_VERTCLR), offsetof(_DX_DRAW2D_VERTCLR, Color));
    d.TextureArray.Bind();
    d.TextureBuffer.Allocate(4 * sizeof(_DX_DRAW2D_VERTTEX), nullptr, GL_STREAM_DRAW);
    d.TextureArray.FloatAttribute(0, 4, sizeof(_DX_DRAW2D_VERTTEX), 0);
    d.TextureArray.FloatAttribute(1, 2, sizeof(_DX_DRAW2D_VERTTEX),
                                  offsetof(_DX_DRAW2D_VERTTEX, u));
    device.Gl().glBindVertexArray(0);
    return draw;
}

// Scale 2 with a 1600 x 1200 framebuffer gives factors 0.0025 and -1/300, so window pixel (800,
// 600) maps to (1, -1), the bottom right corner. A size of zero or less counts as 1 to avoid
// dividing by zero.
void TGLDraw2D::SetTarget(float scale, int32_t fbWidth, int32_t fbHeight) {
    impl_->WindowToNdc[0] = 2.0f * scale / float(fbWidth > 0 ? fbWidth : 1);
    impl_->WindowToNdc[1] = -2.0f * scale / float(fbHeight > 0 ? fbHeight : 1);
    impl_->WindowToNdc[2] = -1.0f;
    impl_->WindowToNdc[3] = 1.0f;
}

// The fan forms triangles 0-1-2 and 0-2-3, so the vertices must follow the quad's outline; any
// other order folds it.
void TGLDraw2D::DrawFan(const _DX_DRAW2D_VERTCLR v[4], TGLDepth2D depth) {
    TImpl& d = *impl_;
    TGLRenderState state;
    if (depth == TGLDepth2D::Ignore) state.DepthTest = state.DepthWrite = false;
    state.Multisample = false;
    device_.SetState(state);
    d.ColorProgram->Use();
    // Sent on every draw, after Use, because glUniform acts on the program in use; SetTarget only
    // stores the values.
    device_.Gl().glUniform4fv(d.ColorWindowToNdc, 1, d.WindowToNdc);
    d.ColorArray.Bind();
    // New storage each time: the driver need not wait for earlier draws.
    d.ColorBuffer.Allocate(4 * sizeof(_DX_DRAW2D_VERTCLR), v, GL_STREAM_DRAW);
    device_.Gl().glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

// The texels must be premultiplied, as the source factor is GL_ONE: half-transparent red (0.5, 0,
// 0, 0.5) over white gives (1, 0.5, 0.5).
void TGLDraw2D::DrawFan(const _DX_DRAW2D_VERTTEX v[4], const TGLTexture& texture) {
    TImpl& d = *impl_;
    TGLRenderState state;
    state.DepthTest = false;
    state.DepthWrite = false;
    state.Blend = true;
    state.BlendSrc = GL_ONE;
    state.BlendDst = GL_ONE_MINUS_SRC_ALPHA;
    state.Multisample = false;
    device_.SetState(state);
    d.TextureProgram->Use();
    device_.Gl().glUniform4fv(d.TextureWindowToNdc, 1, d.WindowToNdc);
    // Must match the unit that TGLTexture::Bind uses.
    device_.Gl().glUniform1i(d.TexturePicture, 0);
    texture.Bind();
    d.TextureArray.Bind();
    d.TextureBuffer.Allocate(4 * sizeof(_DX_DRAW2D_VERTTEX), v, GL_STREAM_DRAW);
    device_.Gl().glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

_DX_DRAW2D_VERTCLR* DXDraw2DVertClr_SetVal(_DX_DRAW2D_VERTCLR* v, float x, float y, float z,
                                           float rhw, uint32_t color) {
    *v = {x, y, z, rhw, color};
    return v;
}

_DX_DRAW2D_VERTTEX* DXDraw2DVertTex_SetVal(_DX_DRAW2D_VERTTEX* v, float x, float y, float z,
                                           float rhw, float tu, float tv) {
    *v = {x, y, z, rhw, tu, tv};
    return v;
}

_DX_DRAW2D_VERTTEXCLR* DXDraw2DVertTexClr_SetVal(_DX_DRAW2D_VERTTEXCLR* v, float x, float y,
                                                 float z, float rhw, uint32_t color, float tu,
                                                 float tv) {
    *v = {x, y, z, rhw, color, tu, tv};
    return v;
}

// The quad is split along the diagonal from c0 to c2, so with four different colours the centre is
// the mean of c0 and c2 alone; c1 and c3 do not reach it.
void DXDraw2D_RectClr_f(TGLDraw2D& draw, float left, float top, float right, float bottom, float z,
                        uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, TGLDepth2D depth) {
    _DX_DRAW2D_VERTCLR v[4];
    DXDraw2DVertClr_SetVal(&v[0], left, top, z, 1.0f, c0);
    DXDraw2DVertClr_SetVal(&v[1], right, top, z, 1.0f, c1);
    DXDraw2DVertClr_SetVal(&v[2], right, bottom, z, 1.0f, c2);
    DXDraw2DVertClr_SetVal(&v[3], left, bottom, z, 1.0f, c3);
    draw.DrawFan(v, depth);
}

// Right and Bottom are outer edges: at scale 1, Left 10 and Right 20 cover the ten pixels 10 to
// 19.
void DXDraw2D_RectClr_L(TGLDraw2D& draw, const _ZK_LRECT& r, float z, uint32_t c0, uint32_t c1,
                        uint32_t c2, uint32_t c3, TGLDepth2D depth) {
    DXDraw2D_RectClr_f(draw, float(r.Left), float(r.Top), float(r.Right), float(r.Bottom), z, c0,
                       c1, c2, c3, depth);
}

// The bands overlap at the corners, which is harmless because unblended quads just store the same
// colour again. A width larger than the rectangle would push bands outside it.
void __dx_Draw_RectBorder(TGLDraw2D& draw, const _ZK_LRECT& r, int32_t width, uint32_t colour) {
    const _ZK_LRECT bands[4] = {
        {r.Left, r.Top, r.Left + width, r.Bottom},
        {r.Right - width, r.Top, r.Right, r.Bottom},
        {r.Left, r.Top, r.Right, r.Top + width},
        {r.Left, r.Bottom - width, r.Right, r.Bottom},
    };
    // Depth 0 passes the test against any stored depth and is then written, so later depth-tested
    // drawing at a greater depth stays behind the border.
    for (const _ZK_LRECT& band : bands)
        DXDraw2D_RectClr_L(draw, band, 0.0f, colour, colour, colour, colour);
}

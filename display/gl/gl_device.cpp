// The device layer: functions of the current context, objects, states.
#include "display/gl/gl_device.h"

#include <QOpenGLContext>
#include <QOpenGLVersionFunctionsFactory>

#include <vector>

namespace torvane::display_gl {

namespace {

void Toggle(TGLFunctions& gl, GLenum cap, bool on) {
    if (on)
        gl.glEnable(cap);
    else
        gl.glDisable(cap);
}

// The info log of a shader or of a program.
std::string ShaderLog(TGLFunctions& gl, GLuint shader) {
    // The reported length includes the terminating null and is 0 when there is no log. The extra
    // zeroed element keeps the text terminated in both cases, and the string stops at the first
    // null.
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(size_t(length > 0 ? length : 0) + 1, '\0');
    if (length > 0) gl.glGetShaderInfoLog(shader, length, nullptr, text.data());
    return std::string(text.data());
}
std::string ProgramLog(TGLFunctions& gl, GLuint program) {
    // Programs need their own query calls; the shader ones raise an error when given a program's
    // name.
    GLint length = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(size_t(length > 0 ? length : 0) + 1, '\0');
    if (length > 0) gl.glGetProgramInfoLog(program, length, nullptr, text.data());
    return std::string(text.data());
}

} // namespace

std::unique_ptr<TGLDevice> TGLDevice::Create(std::string* error) {
    // No context is made here: the device wraps the one that is current and keeps a plain pointer
    // to it. The device and the objects built on it work only while that context is current.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context == nullptr) {
        if (error) *error = "no OpenGL context is current";
        return nullptr;
    }
    const QSurfaceFormat format = context->format();
    // The pair compares major first, then minor: 3.2 is refused, while 4.1 passes although its
    // minor number is lower. OpenGL ES is refused whatever its version.
    if (context->isOpenGLES() || format.version() < qMakePair(3, 3)) {
        if (error)
            *error = "the OpenGL context is version " + std::to_string(format.majorVersion()) +
                     "." + std::to_string(format.minorVersion()) + ", not 3.3 or later";
        return nullptr;
    }
    auto* gl = QOpenGLVersionFunctionsFactory::get<TGLFunctions>(context);
    // The factory returns null when the context cannot supply the 3.3 core functions, so the
    // version number alone is not relied on.
    if (gl == nullptr || !gl->initializeOpenGLFunctions()) {
        if (error) *error = "the OpenGL context offers no OpenGL 3.3 core functions";
        return nullptr;
    }
    std::unique_ptr<TGLDevice> device(new TGLDevice());
    device->context_ = context;
    device->gl_ = gl;
    return device;
}

bool TGLDevice::IsCurrent() const {
    return QOpenGLContext::currentContext() == context_;
}

// Sends only the values that differ from state_, the copy of what was last sent. Code that changes
// any of these states directly must call Invalidate, or a needed change is skipped here as already
// made.
void TGLDevice::SetState(const TGLRenderState& s) {
    TGLFunctions& gl = *gl_;
    const bool all = !stateKnown_;
    if (all || s.DepthTest != state_.DepthTest) Toggle(gl, GL_DEPTH_TEST, s.DepthTest);
    if (all || s.DepthFunc != state_.DepthFunc) gl.glDepthFunc(s.DepthFunc);
    if (all || s.DepthWrite != state_.DepthWrite) gl.glDepthMask(s.DepthWrite ? GL_TRUE : GL_FALSE);
    if (all || s.Blend != state_.Blend) Toggle(gl, GL_BLEND, s.Blend);
    // The alpha factors GL_ZERO and GL_ONE leave the framebuffer's alpha untouched: a source alpha
    // of 0.25 over a stored 1.0 still leaves 1.0. Both colour factors go in one call, so a change
    // in either sends both.
    if (all || s.BlendSrc != state_.BlendSrc || s.BlendDst != state_.BlendDst)
        gl.glBlendFuncSeparate(s.BlendSrc, s.BlendDst, GL_ZERO, GL_ONE);
    if (all || s.PolygonOffset != state_.PolygonOffset)
        Toggle(gl, GL_POLYGON_OFFSET_FILL, s.PolygonOffset);
    if (all || s.OffsetFactor != state_.OffsetFactor || s.OffsetUnits != state_.OffsetUnits)
        gl.glPolygonOffset(s.OffsetFactor, s.OffsetUnits);
    if (all || s.Multisample != state_.Multisample) Toggle(gl, GL_MULTISAMPLE, s.Multisample);
    // Culling has no field in TGLRenderState, so it is switched off whenever the state is unknown
    // and not compared afterwards.
    if (all) gl.glDisable(GL_CULL_FACE);
    state_ = s;
    stateKnown_ = true;
}

void TGLDevice::SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Only the enable switch is remembered; the box is sent on every call.
    if (!scissorKnown_ || !scissorOn_) gl_->glEnable(GL_SCISSOR_TEST);
    // glScissor rejects a negative size and would keep the previous box. A size of 0 instead clips
    // everything away.
    gl_->glScissor(x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
    scissorOn_ = scissorKnown_ = true;
}

void TGLDevice::SetScissorOff() {
    // When the real state is unknown the disable is sent even if scissorOn_ is already false.
    if (!scissorKnown_ || scissorOn_) gl_->glDisable(GL_SCISSOR_TEST);
    scissorOn_ = false;
    scissorKnown_ = true;
}

void TGLDevice::Invalidate() {
    // Needed after other code has used the context. The next SetState then sends every value, and
    // the next scissor call sends its switch.
    stateKnown_ = scissorKnown_ = false;
}

// glGetError hands back one recorded error and clears it, so the loop reads on until none is left,
// even after finding the one it looks for. Errors of other kinds are dropped: an invalid enum
// followed by out of memory gives true and leaves nothing recorded.
bool TGLDevice::TakeOutOfMemory() {
    bool outOfMemory = false;
    // Bounded: a lost context may report an error for ever.
    for (int i = 0; i < 64; ++i) {
        const GLenum e = gl_->glGetError();
        if (e == GL_NO_ERROR) break;
        if (e == GL_OUT_OF_MEMORY) outOfMemory = true;
    }
    return outOfMemory;
}

// ---- Buffers ----

TGLBuffer::TGLBuffer(TGLDevice& device) : device_(device) {
    // This reserves only a name; the buffer has no storage until Allocate.
    device_.Gl().glGenBuffers(1, &name_);
}

TGLBuffer::~TGLBuffer() {
    if (name_ != 0) device_.Gl().glDeleteBuffers(1, &name_);
}

void TGLBuffer::Bind() const {
    device_.Gl().glBindBuffer(GL_ARRAY_BUFFER, name_);
}

bool TGLBuffer::Allocate(size_t bytes, const void* data, GLenum usage) {
    device_.TakeOutOfMemory(); // older errors are not ours
    Bind();
    // This replaces the whole storage, so earlier contents are lost; null data leaves the new
    // contents undefined. The buffer stays bound afterwards.
    device_.Gl().glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, usage);
    return !device_.TakeOutOfMemory();
}

void TGLBuffer::Write(size_t offset, size_t bytes, const void* data) {
    // This writes to whichever buffer is bound to GL_ARRAY_BUFFER, so call Bind first. offset +
    // bytes must stay within the allocated size, since the call cannot grow it.
    device_.Gl().glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), data);
}

// ---- Vertex arrays ----

TGLVertexArray::TGLVertexArray(TGLDevice& device) : device_(device) {
    device_.Gl().glGenVertexArrays(1, &name_);
}

TGLVertexArray::~TGLVertexArray() {
    if (name_ != 0) device_.Gl().glDeleteVertexArrays(1, &name_);
}

void TGLVertexArray::Bind() const {
    device_.Gl().glBindVertexArray(name_);
}

// The vertex array and the source buffer must both be bound before this call, because OpenGL
// records the attribute in the one and takes its data from the other. Stride and offset are in
// bytes: with stride 20 and offset 12, vertex 2 is read from byte 52.
void TGLVertexArray::FloatAttribute(GLuint location, GLint count, size_t stride, size_t offset) {
    TGLFunctions& gl = device_.Gl();
    gl.glEnableVertexAttribArray(location);
    gl.glVertexAttribPointer(location, count, GL_FLOAT, GL_FALSE, GLsizei(stride),
                             reinterpret_cast<const void*>(offset));
}

void TGLVertexArray::ColorAttribute(GLuint location, size_t stride, size_t offset) {
    TGLFunctions& gl = device_.Gl();
    // The same bindings are needed as for FloatAttribute. Normalising maps 0 to 255 onto 0 to 1,
    // so 0xFF800000 reaches the shader as red 0.502, green and blue 0, alpha 1.
    gl.glEnableVertexAttribArray(location);
    // GL_BGRA as the size reads the bytes in the order a 0xAARRGGBB word
    // has them in memory, the way Direct3D colours are laid out.
    gl.glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride),
                             reinterpret_cast<const void*>(offset));
}

// ---- Programs ----

std::unique_ptr<TGLProgram> TGLProgram::Build(TGLDevice& device, const std::string& vertexSource,
                                              const std::string& fragmentSource, std::string* log) {
    TGLFunctions& gl = device.Gl();
    std::string messages;
    // Returns 0 on failure, which is not a valid shader name. The log is appended before the
    // shader is deleted, as it goes with it.
    auto compile = [&](GLenum stage, const std::string& source, const char* stageName) -> GLuint {
        const GLuint shader = gl.glCreateShader(stage);
        const char* text = source.c_str();
        const GLint length = GLint(source.size());
        gl.glShaderSource(shader, 1, &text, &length);
        gl.glCompileShader(shader);
        GLint ok = GL_FALSE;
        gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok != GL_TRUE) {
            messages += std::string(stageName) + " stage:\n" + ShaderLog(gl, shader);
            gl.glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, "vertex");
    // Compiled even when the vertex stage failed, so that one log reports the errors of both.
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, "fragment");
    GLuint program = 0;
    if (vs != 0 && fs != 0) {
        program = gl.glCreateProgram();
        gl.glAttachShader(program, vs);
        gl.glAttachShader(program, fs);
        gl.glLinkProgram(program);
        GLint ok = GL_FALSE;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            messages += "link:\n" + ProgramLog(gl, program);
            gl.glDeleteProgram(program);
            program = 0;
        }
    }
    // A shader still attached to a linked program is only marked here and goes when the program
    // does; otherwise it is deleted at once.
    if (vs != 0) gl.glDeleteShader(vs);
    if (fs != 0) gl.glDeleteShader(fs);
    if (program == 0) {
        // The log is written only on failure; after success the caller's string is unchanged.
        if (log) *log = messages;
        return nullptr;
    }
    return std::unique_ptr<TGLProgram>(new TGLProgram(device, program));
}

TGLProgram::~TGLProgram() {
    // No test for 0 is needed, as Build constructs the object only with a linked program.
    device_.Gl().glDeleteProgram(name_);
}

void TGLProgram::Use() const {
    device_.Gl().glUseProgram(name_);
}

GLint TGLProgram::Uniform(const char* name) const {
    // The result is -1 when the program has no active uniform of that name, which includes one the
    // linker removed as unused. glUniform calls ignore -1.
    return device_.Gl().glGetUniformLocation(name_, name);
}

// ---- Textures ----

TGLTexture::TGLTexture(TGLDevice& device) : device_(device) {
    TGLFunctions& gl = device_.Gl();
    gl.glGenTextures(1, &name_);
    gl.glBindTexture(GL_TEXTURE_2D, name_);
    // The default minifying filter needs mipmaps, and Upload supplies only level 0. Without this
    // line the texture would be incomplete and could not be sampled properly.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping stops linear filtering at the border from mixing in texels of the opposite edge.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

TGLTexture::~TGLTexture() {
    if (name_ != 0) device_.Gl().glDeleteTextures(1, &name_);
}

void TGLTexture::Bind() const {
    // glBindTexture acts on the active unit, so unit 0 is chosen first and remains active.
    device_.Gl().glActiveTexture(GL_TEXTURE0);
    device_.Gl().glBindTexture(GL_TEXTURE_2D, name_);
}

void TGLTexture::Upload(int32_t width, int32_t height, const void* rgba) {
    Bind();
    TGLFunctions& gl = device_.Gl();
    // Both settings are context state that other code may have changed. Row length 0 means rows of
    // width texels with no gap; at 4 bytes a texel, a row of 127 takes 508 bytes, so an alignment
    // of 4 adds no padding.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Storage is specified afresh on each upload, so the size may differ from last time.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

} // namespace torvane::display_gl

// The small device layer the hardware viewport draws through: the current
// context's OpenGL 3.3 core functions, buffers, vertex arrays, programs,
// textures, and a cache of the render states the displayer changes.
//
// Every object here belongs to the context that was current when it was
// made; it must be used, and destroyed, while that context is current.
// User-interface thread only (the thread of the context).
#ifndef TORVANE_DISPLAY_GL_GL_DEVICE_H
#define TORVANE_DISPLAY_GL_GL_DEVICE_H

#include <QOpenGLFunctions_3_3_Core>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class QOpenGLContext;

namespace torvane::display_gl {

using TGLFunctions = QOpenGLFunctions_3_3_Core;

// The fixed-function states a draw depends on. Culling is always off; the
// scissor rectangle is set apart (TGLDevice::SetScissor).
struct TGLRenderState {
    bool DepthTest = true;
    GLenum DepthFunc = GL_LEQUAL;
    bool DepthWrite = true;
    // Blending mixes red, green and blue by these factors; the
    // destination's alpha is always kept.
    bool Blend = false;
    GLenum BlendSrc = GL_ONE;
    GLenum BlendDst = GL_ZERO;
    // Pushes filled triangles away from the eye by factor * slope + units.
    bool PolygonOffset = false;
    float OffsetFactor = 0.0f;
    float OffsetUnits = 0.0f;
    // Multisampled rasterization; off, a pixel is covered or not as a whole
    // (the same for quads on pixel boundaries, and much cheaper in a software
    // renderer).
    bool Multisample = true;

    bool operator==(const TGLRenderState&) const = default;
};

class TGLDevice {
public:
    // The device of the current context. Null, with a reason in error, when
    // no context is current or it offers no OpenGL 3.3 core functions.
    static std::unique_ptr<TGLDevice> Create(std::string* error);

    TGLFunctions& Gl() const { return *gl_; }
    QOpenGLContext* Context() const { return context_; }
    // True when this device's context is the current one.
    bool IsCurrent() const;

    // Sets the states of state that differ from the last ones set here (all
    // of them after Invalidate).
    void SetState(const TGLRenderState& state);
    // Scissor test on with the rectangle (framebuffer pixels, origin bottom
    // left), or off.
    void SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetScissorOff();
    // Forgets the cached states: call when other code may have drawn.
    void Invalidate();

    // Drops the pending error flags; true when one of them was
    // GL_OUT_OF_MEMORY.
    bool TakeOutOfMemory();

private:
    TGLDevice() = default;
    QOpenGLContext* context_ = nullptr;
    TGLFunctions* gl_ = nullptr;
    TGLRenderState state_;
    bool stateKnown_ = false;
    bool scissorOn_ = false;
    bool scissorKnown_ = false;
};

// A buffer object (vertex data). Not copyable.
class TGLBuffer {
public:
    explicit TGLBuffer(TGLDevice& device);
    ~TGLBuffer();
    TGLBuffer(const TGLBuffer&) = delete;
    TGLBuffer& operator=(const TGLBuffer&) = delete;

    GLuint Name() const { return name_; }
    // Binds the buffer to GL_ARRAY_BUFFER.
    void Bind() const;
    // New storage of bytes bytes (data may be null); the buffer stays bound.
    // False when the driver runs out of memory.
    bool Allocate(size_t bytes, const void* data, GLenum usage);
    // Copies bytes bytes of data to offset of the storage (the buffer must be
    // bound and the range inside its storage).
    void Write(size_t offset, size_t bytes, const void* data);

private:
    TGLDevice& device_;
    GLuint name_ = 0;
};

// A vertex array object. Not copyable.
class TGLVertexArray {
public:
    explicit TGLVertexArray(TGLDevice& device);
    ~TGLVertexArray();
    TGLVertexArray(const TGLVertexArray&) = delete;
    TGLVertexArray& operator=(const TGLVertexArray&) = delete;

    void Bind() const;
    // Attribute location of count floats at offset bytes into each vertex of
    // stride bytes of the buffer bound to GL_ARRAY_BUFFER (this array must be
    // bound).
    void FloatAttribute(GLuint location, GLint count, size_t stride, size_t offset);
    // A 32-bit colour 0xAARRGGBB (bytes blue, green, red, alpha in memory) at
    // offset, read as normalised red, green, blue, alpha.
    void ColorAttribute(GLuint location, size_t stride, size_t offset);

private:
    TGLDevice& device_;
    GLuint name_ = 0;
};

// A linked program of one vertex and one fragment stage.
class TGLProgram {
public:
    // Compiles and links; null with the compiler's and linker's messages in
    // log when either fails.
    static std::unique_ptr<TGLProgram> Build(TGLDevice& device, const std::string& vertexSource,
                                             const std::string& fragmentSource, std::string* log);
    ~TGLProgram();
    TGLProgram(const TGLProgram&) = delete;
    TGLProgram& operator=(const TGLProgram&) = delete;

    void Use() const;
    // The location of a uniform, -1 when the program has none of that name
    // (or the compiler removed it as unused).
    GLint Uniform(const char* name) const;

private:
    TGLProgram(TGLDevice& device, GLuint name) : device_(device), name_(name) {}
    TGLDevice& device_;
    GLuint name_;
};

// A two-dimensional RGBA8 texture with linear filtering, clamped at the
// edges. Not copyable.
class TGLTexture {
public:
    explicit TGLTexture(TGLDevice& device);
    ~TGLTexture();
    TGLTexture(const TGLTexture&) = delete;
    TGLTexture& operator=(const TGLTexture&) = delete;

    // Binds the texture to unit 0.
    void Bind() const;
    // New storage of width x height texels from rgba (row 0 first, 4 bytes a
    // texel, rows packed).
    void Upload(int32_t width, int32_t height, const void* rgba);

private:
    TGLDevice& device_;
    GLuint name_ = 0;
};

} // namespace torvane::display_gl

#endif

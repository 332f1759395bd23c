// Whether the hardware viewport can run on this machine, the surface format
// it asks for, and drawing without a window (tests, tools, benchmarks).
//
// Setting the environment variable TORVANE_GL_DISABLE to anything but "" or
// "0" makes every probe fail as on a machine without OpenGL 3.3, so the
// software fallback can be tried anywhere (docs/debugging.md).
//
// Everything here needs a QGuiApplication and runs on its thread.
#ifndef TORVANE_DISPLAY_GL_GL_CONTEXT_H
#define TORVANE_DISPLAY_GL_GL_CONTEXT_H

#include <QImage>
#include <QSurfaceFormat>

#include <cstdint>
#include <memory>
#include <string>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

// What a probe of the machine's OpenGL found.
struct TGLProbeResult {
    bool Available = false; // an OpenGL 3.3 core context could be made current
    int MaxSamples = 0;     // GL_MAX_SAMPLES of that context
    std::string Renderer;   // GL_RENDERER and GL_VERSION, for reports
    std::string Reason;     // why it is not available
};

// True when TORVANE_GL_DISABLE asks to behave as if there were no OpenGL.
bool GL_IsDisabledByEnvironment();

// Creates an OpenGL 3.3 core context on an offscreen surface, makes it
// current once and releases it again. The previously current context is
// current again afterwards.
TGLProbeResult GL_Probe();

// 1 when an OpenGL 3.3 core context can be created (GL_Probe), else 0: the
// hardware viewport's condition for being offered.
int __DX_D3DX9_IsInstalled();

// The multisample count to ask for: as high as the context accepts
// (maxSamples, its GL_MAX_SAMPLES), at most 16; 0 when it has none.
int GL_ChooseSamples(int maxSamples);

// The format the hardware viewport's contexts ask for: OpenGL 3.3 core, 8
// bits per colour channel and alpha, a 24-bit depth and an 8-bit stencil
// buffer, samples samples per pixel, no vertical sync wait.
QSurfaceFormat GL_ViewportFormat(int samples);

// TGLOffscreenTarget: a context of its own on an offscreen surface with a
// multisampled framebuffer to draw viewport frames into without a window.
class TGLOffscreenTarget {
public:
    // width x height pixels (at least 1 x 1); samples < 0 asks for the
    // highest count the context accepts, 0 for none. Null with a reason in
    // error when no OpenGL 3.3 context or framebuffer can be made
    // (TORVANE_GL_DISABLE included).
    static std::unique_ptr<TGLOffscreenTarget> Create(uint32_t width, uint32_t height, int samples,
                                                      std::string* error);
    ~TGLOffscreenTarget();
    TGLOffscreenTarget(const TGLOffscreenTarget&) = delete;
    TGLOffscreenTarget& operator=(const TGLOffscreenTarget&) = delete;

    // Makes the context current, binds the framebuffer and sets the viewport
    // to all of it. False when the context cannot be made current.
    bool Begin();
    // A new framebuffer of width x height with the same sample count; the
    // context is current afterwards. False (the old one kept) on failure.
    bool Resize(uint32_t width, uint32_t height);
    // Waits until everything drawn so far is finished.
    void Finish();
    // The frame drawn so far, multisamples resolved, row 0 at the top,
    // Format_RGB32. Makes the context current.
    QImage Image();

    QOpenGLContext* Context() const { return context_.get(); }
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    // Samples per pixel of the framebuffer (0: not multisampled).
    int Samples() const { return samples_; }

private:
    TGLOffscreenTarget() = default;
    bool MakeFramebuffer(uint32_t width, uint32_t height, int samples);

    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    uint32_t width_ = 0, height_ = 0;
    int samples_ = 0;
};

#endif

// Probing for OpenGL 3.3 and the windowless target.
#include "display/gl/gl_context.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/gl/gl_device.h"
#include "display/wgdi_font.h"

using torvane::display_gl::TGLDevice;
using torvane::display_gl::TGLFunctions;

namespace {

// Direct3D 9 offers up to 16 samples a pixel; more buys nothing visible.
constexpr int kMaxSamplesWanted = 16;

// The current context and surface, made current again on destruction.
class TCurrentContextKeeper {
public:
    TCurrentContextKeeper()
        : context_(QOpenGLContext::currentContext()),
          surface_(context_ != nullptr ? context_->surface() : nullptr) {}
    // With no context current at construction both pointers are null and nothing is restored, so
    // code in the scope has to release its own context.
    ~TCurrentContextKeeper() {
        if (context_ != nullptr && surface_ != nullptr) context_->makeCurrent(surface_);
    }

private:
    // Neither pointer is owned. context_ must stay declared before surface_, because the
    // initialiser of surface_ reads it.
    QOpenGLContext* context_;
    QSurface* surface_;
};

// A context of the viewport's format on a new offscreen surface, current,
// and its device; null with a reason otherwise (nothing current then).
std::unique_ptr<TGLDevice> MakeContext(int samples, std::unique_ptr<QOpenGLContext>& context,
                                       std::unique_ptr<QOffscreenSurface>& surface,
                                       std::string* reason) {
    // The switch is tested before anything is created, so context and surface stay null and the
    // reason names the variable even where OpenGL is absent.
    if (GL_IsDisabledByEnvironment()) {
        if (reason) *reason = "OpenGL is switched off by TORVANE_GL_DISABLE";
        return nullptr;
    }
    if (!torvane::display::HaveGuiApplication()) {
        if (reason) *reason = "no QGuiApplication runs";
        return nullptr;
    }
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(GL_ViewportFormat(samples));
    if (!context->create()) {
        if (reason) *reason = "no OpenGL context can be created";
        return nullptr;
    }
    surface = std::make_unique<QOffscreenSurface>();
    // The surface takes the format the context really got, not the one asked for, because the two
    // must match for makeCurrent to work.
    surface->setFormat(context->format());
    surface->create();
    if (!surface->isValid() || !context->makeCurrent(surface.get())) {
        if (reason) *reason = "the OpenGL context cannot be made current";
        return nullptr;
    }
    // The version and the 3.3 core functions are the device's to check.
    std::unique_ptr<TGLDevice> device = TGLDevice::Create(reason);
    // The refused context is released here because the caller still owns it and will destroy it
    // without having a device to work with.
    if (device == nullptr) context->doneCurrent();
    return device;
}

} // namespace

bool GL_IsDisabledByEnvironment() {
    const char* value = std::getenv("TORVANE_GL_DISABLE");
    // Only the exact text "0" counts as zero, so "1", "yes" and even "00" or "false" switch OpenGL
    // off.
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

TGLProbeResult GL_Probe() {
    TGLProbeResult result;
    // Declared before the context and surface, so it is destroyed after them: the earlier context
    // becomes current again once the probe's own objects are gone.
    TCurrentContextKeeper keep;
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOffscreenSurface> surface;
    // No samples are requested, since GL_MAX_SAMPLES is a limit of the context and does not depend
    // on its surface's format.
    const std::unique_ptr<TGLDevice> device = MakeContext(0, context, surface, &result.Reason);
    if (device == nullptr) return result;
    TGLFunctions& gl = device->Gl();
    GLint maxSamples = 0;
    gl.glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const auto* renderer = reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(gl.glGetString(GL_VERSION));
    // glGetString can return null on an error, and building a std::string from null is undefined,
    // hence the "?".
    result.Renderer = std::string(renderer ? renderer : "?") + ", " + (version ? version : "?");
    result.MaxSamples = maxSamples;
    result.Available = true;
    context->doneCurrent();
    return result;
}

int __DX_D3DX9_IsInstalled() {
    // Nothing is cached: each call creates and destroys a whole context, so callers that ask often
    // should keep the answer.
    return GL_Probe().Available ? 1 : 0;
}

int GL_ChooseSamples(int maxSamples) {
    // A limit of 32 gives 16, 8 stays 8, and a negative value gives 0.
    return std::clamp(maxSamples, 0, kMaxSamplesWanted);
}

QSurfaceFormat GL_ViewportFormat(int samples) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    // -1 is Qt's value for an unset sample count, so 0 and negative arguments both leave
    // multisampling unrequested.
    format.setSamples(samples > 0 ? samples : -1);
    format.setSwapInterval(0);
    return format;
}

// ---- TGLOffscreenTarget ----

std::unique_ptr<TGLOffscreenTarget> TGLOffscreenTarget::Create(uint32_t width, uint32_t height,
                                                               int samples, std::string* error) {
    std::unique_ptr<TGLOffscreenTarget> target(new TGLOffscreenTarget());
    // The context asks for no samples because multisampling belongs to the framebuffer object made
    // below. The device is needed only to read the limit and is gone when this function returns.
    const std::unique_ptr<TGLDevice> device =
        MakeContext(0, target->context_, target->surface_, error);
    if (device == nullptr) return nullptr;
    if (samples < 0) {
        GLint maxSamples = 0;
        device->Gl().glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        samples = GL_ChooseSamples(maxSamples);
    }
    // A request for 0 x 0 makes a 1 x 1 framebuffer. On failure the target's destructor releases
    // the context.
    if (!target->MakeFramebuffer(std::max(width, 1u), std::max(height, 1u), samples)) {
        if (error)
            *error = "no framebuffer of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels can be made";
        return nullptr;
    }
    return target;
}

TGLOffscreenTarget::~TGLOffscreenTarget() {
    // The framebuffer's objects are deleted in its own context.
    if (context_ && surface_ && context_->makeCurrent(surface_.get())) {
        fbo_.reset();
        context_->doneCurrent();
    }
}

bool TGLOffscreenTarget::MakeFramebuffer(uint32_t width, uint32_t height, int samples) {
    if (!context_->makeCurrent(surface_.get())) return false;
    // The first count, from the one asked for down to none, whose colour and
    // depth-stencil buffers the driver accepts.
    for (int s = samples; s >= 0; s = (s > 1 ? s / 2 : s - 1)) {
        // From 16 the counts tried are 16, 8, 4, 2, 1 and 0; from 6 they are 6, 3, 1 and 0. After
        // 0 the step gives -1 and ends the loop.
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        format.setSamples(s);
        format.setInternalTextureFormat(GL_RGBA8);
        auto fbo = std::make_unique<QOpenGLFramebufferObject>(int(width), int(height), format);
        if (fbo->isValid()) {
            // The members change only once a framebuffer is valid; a failed call leaves the
            // recorded size and count as they were.
            fbo_ = std::move(fbo);
            width_ = width;
            height_ = height;
            // Read back from the framebuffer, since the driver may give a different count from the
            // one requested.
            samples_ = fbo_->format().samples();
            return true;
        }
    }
    return false;
}

bool TGLOffscreenTarget::Begin() {
    if (!context_->makeCurrent(surface_.get())) return false;
    // The binding is state of the context, so it has to follow makeCurrent. The viewport is set on
    // each call because Resize may have changed the size.
    fbo_->bind();
    auto* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context_.get());
    gl->glViewport(0, 0, GLsizei(width_), GLsizei(height_));
    return true;
}

bool TGLOffscreenTarget::Resize(uint32_t width, uint32_t height) {
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    // An unchanged size keeps the framebuffer and its contents, but the context is still made
    // current as callers expect.
    if (width == width_ && height == height_) return context_->makeCurrent(surface_.get());
    // The old framebuffer is held until the new one exists, so both take memory for a moment. On
    // success it is deleted on return, while MakeFramebuffer has left the context current. The new
    // one starts from the count last obtained, not the one first requested.
    std::unique_ptr<QOpenGLFramebufferObject> old = std::move(fbo_);
    const uint32_t oldW = width_, oldH = height_;
    if (MakeFramebuffer(width, height, samples_)) return true;
    fbo_ = std::move(old);
    width_ = oldW;
    height_ = oldH;
    return false;
}

void TGLOffscreenTarget::Finish() {
    // Failure is not reported: the function then returns without having waited.
    if (!context_->makeCurrent(surface_.get())) return;
    QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context_.get())->glFinish();
}

QImage TGLOffscreenTarget::Image() {
    if (!context_->makeCurrent(surface_.get())) return QImage();
    // OpenGL keeps the bottom row first; the argument true flips the image.
    QImage image = fbo_->toImage(true);
    // The colours as stored: the alpha channel is not part of the picture.
    switch (image.format()) {
    // reinterpretAsFormat relabels the pixels without changing a byte. Converting a premultiplied
    // format directly would divide the colours by alpha: a stored 100 with alpha 128 would come
    // out as about 199.
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        image.reinterpretAsFormat(QImage::Format_RGBX8888);
        break;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        image.reinterpretAsFormat(QImage::Format_RGB32);
        break;
    default: break;
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

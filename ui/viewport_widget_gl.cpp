// The hardware viewport's widget and driver.
#include "ui/viewport_widget_gl.h"

#include <QEvent>
#include <QOpenGLContext>
#include <QTimer>

#include "display/gl/displayer3d_gl.h"
#include "display/gl/gl_context.h"
#include "platform/qt/present_widget.h"

TViewportWidgetGL::TViewportWidgetGL(TPresentWidget& panel, int samples)
    : QOpenGLWidget(&panel), panel_(panel) {
    setObjectName(QStringLiteral("ViewportWidgetGL"));
    setFormat(GL_ViewportFormat(samples));
    setLayoutDirection(Qt::LeftToRight);
    // The panel navigates and drives the tools.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(panel.rect());
    panel.installEventFilter(this);
    // A frame of the software displayer means this driver is not in use.
    connect(&panel, &TPresentWidget::framePresented, this, &QWidget::hide);
    hide();
}

TViewportWidgetGL::~TViewportWidgetGL() {
    // The context outlives this part of the widget: no call back into it.
    if (QOpenGLContext* c = context()) disconnect(c, nullptr, this, nullptr);
    if (displayer_ != nullptr) {
        makeCurrent();
        ReleaseDisplayer();
        doneCurrent();
    }
}

void TViewportWidgetGL::ReleaseDisplayer() {
    displayer_.reset();
}

void TViewportWidgetGL::RequestFrame(TScene3D* scene, TViewport3D* viewport,
                                     HPLATFORM_WINDOW window, const _ZK_VEC2D_I32* mouse) {
    if (failed_) return;
    scene_ = scene;
    viewport_ = viewport;
    window_ = window;
    mouse_ = mouse != nullptr ? *mouse : _ZK_VEC2D_I32{0, 0};
    if (isHidden()) {
        setGeometry(panel_.rect());
        show();
        raise();
    }
    update();
}

void TViewportWidgetGL::initializeGL() {
    // The context is new (first show, or the widget moved to another
    // window): whatever was made in the old one went with it.
    displayer_.reset(Displayer3D_Create_DX9(window_, nullptr));
    if (displayer_ == nullptr && !failed_) {
        failed_ = true;
        QTimer::singleShot(0, this, [this] {
            hide();
            emit displayerFailed();
        });
        return;
    }
    // One connection per context (initializeGL runs again for a new one).
    if (QOpenGLContext* c = context(); c != nullptr && c != watchedContext_) {
        watchedContext_ = c;
        connect(c, &QOpenGLContext::aboutToBeDestroyed, this, [this] {
            makeCurrent();
            ReleaseDisplayer();
            doneCurrent();
        });
    }
}

void TViewportWidgetGL::paintGL() {
    if (displayer_ == nullptr || scene_ == nullptr || viewport_ == nullptr) return;
    displayer_->SetDevicePixelRatio(devicePixelRatioF());
    displayer_->DrawViewport3D(scene_, viewport_, window_, &mouse_);
    ++frames_;
    emit frameDrawn();
}

bool TViewportWidgetGL::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &panel_ && event->type() == QEvent::Resize) setGeometry(panel_.rect());
    return QOpenGLWidget::eventFilter(watched, event);
}

void TViewportDisplayerGL::DrawViewport3D(TScene3D* scene, TViewport3D* viewport,
                                          HPLATFORM_WINDOW window, _ZK_VEC2D_I32* mouse) {
    if (widget_ != nullptr) widget_->RequestFrame(scene, viewport, window, mouse);
}

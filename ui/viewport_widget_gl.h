// TViewportWidgetGL: the surface the hardware displayer draws on, a
// QOpenGLWidget laid over the viewport panel; and TViewportDisplayerGL, the
// driver the main window draws through when the hardware path is in use.
//
// The main window draws every frame through a TDisplayer3D. The OpenGL
// displayer can only draw while its context is current, which is inside the
// widget's paintGL; so the main window's displayer for this driver is
// TViewportDisplayerGL, whose DrawViewport3D shows the widget and asks it to
// paint, and the widget's paintGL draws the frame through TDisplayer3D_DX9
// (display/gl/displayer3d_gl.h), made in the widget's context when it is
// first shown and released with that context.
//
// The widget covers the panel, passes every mouse and wheel event through to
// it (the panel does the navigation and the tools), draws at the screen's
// device pixel ratio, and hides itself when the panel shows a frame of the
// software displayer. It is content: left to right.
//
// User-interface thread only.
#ifndef TORVANE_UI_VIEWPORT_WIDGET_GL_H
#define TORVANE_UI_VIEWPORT_WIDGET_GL_H

#include <QOpenGLWidget>
#include <QPointer>

#include <memory>

#include "display/displayer3d.h"

class TDisplayer3D_DX9;
class TPresentWidget;

class TViewportWidgetGL final : public QOpenGLWidget {
    Q_OBJECT
public:
    // A hidden child of panel, covering it, multisampled samples per pixel.
    TViewportWidgetGL(TPresentWidget& panel, int samples);
    ~TViewportWidgetGL() override;

    // Keeps what to draw (scene and viewport must outlive the widget or the
    // next request), shows the widget and asks it to paint.
    void RequestFrame(TScene3D* scene, TViewport3D* viewport, HPLATFORM_WINDOW window,
                      const _ZK_VEC2D_I32* mouse);

    // The displayer, once the widget was first painted (null before, or
    // when it could not be made).
    TDisplayer3D_DX9* Displayer() const { return displayer_.get(); }
    // True when the displayer could not be made in the widget's context.
    bool Failed() const { return failed_; }
    // Frames drawn so far.
    quint64 FrameCount() const { return frames_; }

signals:
    // The displayer could not be made (sent once, after the widget hid).
    void displayerFailed();
    // After a frame was drawn.
    void frameDrawn();

protected:
    void initializeGL() override;
    void paintGL() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Releases the displayer; its context must be current.
    void ReleaseDisplayer();

    TPresentWidget& panel_;
    std::unique_ptr<TDisplayer3D_DX9> displayer_;
    bool failed_ = false;
    QPointer<QOpenGLContext> watchedContext_; // the context whose end releases the displayer
    TScene3D* scene_ = nullptr;
    TViewport3D* viewport_ = nullptr;
    HPLATFORM_WINDOW window_ = nullptr;
    _ZK_VEC2D_I32 mouse_{0, 0};
    quint64 frames_ = 0;
};

// The hardware driver as the main window sees it: DrawViewport3D asks the
// widget for a frame. The widget belongs to the panel (a Qt child); this
// driver only points at it and does nothing once it is gone.
class TViewportDisplayerGL final : public TDisplayer3D {
public:
    explicit TViewportDisplayerGL(TViewportWidgetGL* widget) : widget_(widget) {}
    void DrawViewport3D(TScene3D* scene, TViewport3D* viewport, HPLATFORM_WINDOW window,
                        _ZK_VEC2D_I32* mouse) override;
    TViewportWidgetGL* Widget() const { return widget_.data(); }

private:
    QPointer<TViewportWidgetGL> widget_;
};

#endif

// TPresentWidget: a window that displayers present finished frames into.
//
// It registers itself with the Qt platform and is known to the engine only
// by its HPLATFORM_WINDOW handle: TPlatform::Window_Present copies a frame
// into it, and its paint handler shows the last frame (black where the
// frame does not reach). It is content, not chrome: left to right whatever
// the application's direction.
//
// User-interface thread only.
#ifndef TORVANE_PLATFORM_QT_PRESENT_WIDGET_H
#define TORVANE_PLATFORM_QT_PRESENT_WIDGET_H

#include <QImage>
#include <QWidget>

#include "platform/platform.h"

class TPlatformQt;

class TPresentWidget : public QWidget {
    Q_OBJECT
public:
    // Registers with platform, which must outlive the widget.
    explicit TPresentWidget(TPlatformQt& platform, QWidget* parent = nullptr);
    ~TPresentWidget() override;

    // The handle displayers draw into.
    HPLATFORM_WINDOW Handle() const { return handle_; }

    // Keeps a copy of width x height 32-bit pixels (0x00RRGGBB words, row 0
    // at the top, stride bytes per row) and schedules a repaint. Sizes of 0
    // or less clear the frame.
    void PresentFrame(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride);
    // The last frame presented (null before the first).
    const QImage& Frame() const { return frame_; }
    // How many frames were presented.
    quint64 FrameCount() const { return frameCount_; }

signals:
    // After a frame was presented.
    void framePresented();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPlatformQt& platform_;
    HPLATFORM_WINDOW handle_;
    QImage frame_;
    quint64 frameCount_ = 0;
};

#endif

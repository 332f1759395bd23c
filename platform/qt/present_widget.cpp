// TPresentWidget: keeps and paints the frames presented into it.
#include "platform/qt/present_widget.h"

#include <cstring>

#include <QPainter>

#include "platform/qt/platform_qt.h"

// Holds its own copy of the last presented pixels and paints from that copy, so the caller's
// buffer is needed only during PresentFrame. Painting is deferred: presenting schedules it, and
// paintEvent reads whatever frame is held when it runs. The constructor obtains the handle and the
// destructor gives the same one back.
TPresentWidget::TPresentWidget(TPlatformQt& platform, QWidget* parent)
    : QWidget(parent), platform_(platform) {
    setLayoutDirection(Qt::LeftToRight);
    // Qt does not erase the background first, so paintEvent has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    handle_ = platform_.RegisterWindow(this);
}

TPresentWidget::~TPresentWidget() {
    platform_.UnregisterWindow(handle_);
}

void TPresentWidget::PresentFrame(const uint32_t* pixels, int32_t width, int32_t height,
                                  int32_t stride) {
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4) {
        frame_ = QImage();
    } else {
        // Reuse the frame's memory while the size stays.
        if (frame_.width() != width || frame_.height() != height ||
            frame_.format() != QImage::Format_RGB32)
            frame_ = QImage(width, height, QImage::Format_RGB32);
        if (!frame_.isNull()) {
            const auto* src = reinterpret_cast<const uchar*>(pixels);
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(frame_.scanLine(y), src + static_cast<qsizetype>(y) * stride,
                            static_cast<size_t>(width) * 4);
        }
    }
    // Reached for rejected input too: a call that clears the frame also counts, repaints and
    // signals.
    ++frameCount_;
    update();
    emit framePresented();
}

void TPresentWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!frame_.isNull()) painter.drawImage(0, 0, frame_);
    // Black where the frame does not reach.
    const int fw = frame_.isNull() ? 0 : frame_.width();
    const int fh = frame_.isNull() ? 0 : frame_.height();
    if (fw < width()) painter.fillRect(fw, 0, width() - fw, height(), Qt::black);
    // Stops at fw because the right strip already has full height: a 100x50 frame in a 300x200
    // widget leaves 200x200 at x = 100, then 100x150 at y = 50.
    if (fh < height()) painter.fillRect(0, fh, std::min(fw, width()), height() - fh, Qt::black);
}

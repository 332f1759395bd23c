// TRenderWindow: showing the render and following its progress.
#include "ui/render_window.h"

#include <algorithm>

#include <QPainter>

#include "platform/qt/display_bitmap_image.h"
#include "render/render_manager.h"

// Follows a render by polling on the user-interface thread. StartPolling resets the state of one
// run and starts the timer; each tick may copy the manager's bitmap into image_, which is what
// paintEvent draws. A run ends in two stages, renderIdle first and renderEnded later, and the
// timer stops at the second.
TRenderWindow::TRenderWindow(TRenderManager& manager, QWidget* owner)
    : QWidget(owner, Qt::Window), manager_(manager) {
    setObjectName(QStringLiteral("FormRender"));
    setLayoutDirection(Qt::LeftToRight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kWidth, kHeight);
    Timer1.setInterval(1);
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &TRenderWindow::Timer1Timer);
}

void TRenderWindow::StartPolling() {
    idleSignalled_ = false;
    shownProgress_ = 0;
    // An invalid clock lets the first copy of a run through without waiting for the interval.
    sinceCopy_.invalidate();
    Timer1.start();
}

void TRenderWindow::CopyImage() {
    // The deep copy is made inside the callback, so image_ stays usable after Draw returns,
    // whatever then happens to the bitmap.
    manager_.Draw(
        [&](const TDisplayBitmap& bitmap) { image_ = DisplayBitmapImage(bitmap).copy(); });
    sinceCopy_.start();
    update();
}

void TRenderWindow::Timer1Timer() {
    // Read before anything else: a thread that ends during this tick counts as running until the
    // next one, so the closing steps follow a full look at its final state.
    const bool threadEnded = !manager_.IsRendering();
    const bool busy = !idleSignalled_ && manager_.CheckRenderState() != 0;
    if (manager_.NeadForRedraw() != 0 && (threadEnded || !busy || !sinceCopy_.isValid() ||
                                          sinceCopy_.elapsed() >= kMinCopyIntervalMs)) {
        CopyImage();
        // Workers report progress read before their block's conversion, so
        // a late one may report less than an earlier one: the bar keeps the
        // highest value of this render.
        shownProgress_ = std::max(shownProgress_, static_cast<int>(manager_.GetProgressPer1000()));
        emit progressChanged(shownProgress_);
    }
    if (!idleSignalled_ && !busy) {
        idleSignalled_ = true;
        emit renderIdle();
    }
    if (threadEnded && idleSignalled_) {
        // Stopped before the signal, so a slot that calls StartPolling for a new render keeps its
        // timer running.
        Timer1.stop();
        if (manager_.NeadForRedraw() != 0) CopyImage();
        emit renderEnded();
    }
}

void TRenderWindow::ShowLastResult() {
    show();
    raise();
    CopyImage();
}

void TRenderWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // WA_OpaquePaintEvent means Qt erases nothing, so the area outside the image must be filled
    // here.
    painter.fillRect(rect(), Qt::black);
    if (!image_.isNull()) painter.drawImage(0, 0, image_);
}

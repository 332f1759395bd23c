// TMaterialPreview: restartable background renders of the preview scene.
#include "ui/material_preview.h"

#include "platform/qt/display_bitmap_image.h"
#include "render/material.h"

// Turns material changes into cancellable two-pass renders, driven by one timer. Show marks a
// render as pending, and StartPending launches it only when the manager is idle; otherwise Poll
// tries again on a later tick. When a quick pass finishes, Poll queues the fine one, and it stops
// the timer once nothing is left to start.
TMaterialPreview::TMaterialPreview(QObject* parent) : QObject(parent) {
    timer_.setInterval(kPollMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &TMaterialPreview::Poll);
}

TMaterialPreview::~TMaterialPreview() {
    timer_.stop();
    manager_.CancelRender();
    manager_.WaitForRender();
}

void TMaterialPreview::Show(const _MATERIAL_STRUCT& record) {
    // Setting the sphere's material is safe while a render runs: the render
    // works on the copy it took when it started.
    scene_.SetMaterial(record);
    pending_ = true;
    pendingSamples_ = kQuickSamples;
    // The cancelled render may still be winding down here. StartPending then returns without
    // starting anything, and pending_ stays true for Poll to pick up.
    if (manager_.IsRendering()) manager_.CancelRender();
    StartPending();
    if (!timer_.isActive()) timer_.start();
}

void TMaterialPreview::Clear() {
    pending_ = false;
    // With this false, Poll neither refines nor emits finished() for a cleared preview.
    latestStarted_ = false;
    manager_.CancelRender();
    const _MATERIAL_STRUCT plain = TMaterial::DefaultMaterialStruct();
    scene_.SetMaterial(plain);
}

void TMaterialPreview::StartPending() {
    if (!pending_ || manager_.IsRendering()) return;
    const _RENDER_SETTINGS_PARAM settings = scene_.Settings(pendingSamples_);
    if (manager_.Render(&scene_, &settings) == 0) {
        pending_ = false;
        latestStarted_ = true;
        runningSamples_ = pendingSamples_;
    }
}

void TMaterialPreview::CopyImage() {
    QImage image;
    manager_.Draw([&](const TDisplayBitmap& b) { image = DisplayBitmapImage(b).copy(); });
    if (image.isNull()) return;
    image_ = image;
    emit imageChanged(image_);
}

void TMaterialPreview::Poll() {
    if (manager_.NeadForRedraw() != 0) CopyImage();
    if (manager_.IsRendering()) return;
    if (pending_) {
        StartPending();
        return;
    }
    // The render can end between the redraw check and the IsRendering check above, so one more
    // copy picks up its last blocks.
    CopyImage();
    const bool done = latestStarted_ && manager_.GetLastRenderResult() == TRenderResult::Finished;
    if (done && runningSamples_ == kQuickSamples) {
        // The quick picture is in: refine it.
        pending_ = true;
        pendingSamples_ = kFineSamples;
        StartPending();
        return;
    }
    timer_.stop();
    if (done) {
        latestStarted_ = false;
        emit finished();
    }
}

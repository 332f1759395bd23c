// TMaterialPreview: the material editor's live preview. Show() renders the
// given record on the preview scene (ui/material_preview_scene.h) with the
// project's renderer in the background and shows the picture block by block
// as it comes: first quickly with one sample per pixel, then refined with
// 2 x 2. A change while a render runs cancels it and starts again once the
// cancelled render has ended. Nothing here waits for a render: the
// render manager takes its frozen copy on this thread and renders on its own
// threads, and a timer on the user-interface thread copies the picture.
//
// User-interface thread only (the render threads never touch a widget).
#ifndef TORVANE_UI_MATERIAL_PREVIEW_H
#define TORVANE_UI_MATERIAL_PREVIEW_H

#include <QImage>
#include <QObject>
#include <QTimer>

#include "render/material_records.h"
#include "render/render_manager.h"
#include "ui/material_preview_scene.h"

class TMaterialPreview final : public QObject {
    Q_OBJECT
public:
    // How often the picture is copied while a render runs.
    static constexpr int kPollMilliseconds = 30;
    // Samples per pixel side of the quick pass and of the refined one.
    static constexpr uint32_t kQuickSamples = 1;
    static constexpr uint32_t kFineSamples = 2;

    explicit TMaterialPreview(QObject* parent = nullptr);
    // Cancels a running render and waits for it (a preview render ends
    // within a block).
    ~TMaterialPreview() override;

    // Renders record (its maps are held until the next Show or Clear).
    void Show(const _MATERIAL_STRUCT& record);
    // Stops rendering and lets go of the last record's maps.
    void Clear();
    // The latest picture (kSize x kSize once the first block is in; null
    // before).
    const QImage& Image() const { return image_; }
    // True while a render runs or one is waiting to start.
    bool IsBusy() const { return pending_ || manager_.IsRendering(); }

signals:
    // The picture changed (a block or the whole image).
    void imageChanged(const QImage& image);
    // The refined render of the latest record has finished.
    void finished();

private:
    void Poll();
    void StartPending();
    void CopyImage();

    // The scene outlives the manager, whose render thread reads it.
    TMaterialPreviewScene scene_;
    TRenderManager manager_;
    QTimer timer_;
    QImage image_;
    bool pending_ = false;        // a render of the latest record is to start
    uint32_t pendingSamples_ = 0; // with this many samples per pixel side
    bool latestStarted_ = false;  // the running or last render is of the latest record
    uint32_t runningSamples_ = 0;
};

#endif

// TRenderWindow: the render window. It shows the render manager's display
// image, and its timer (Timer1: 1 ms) follows a running render: it copies
// the display bitmap whenever it changed (at most once per screen frame
// while the render runs), reports the progress, tells when the render is no
// longer busy (finished, cancelled by the button or by Escape), and keeps
// polling until the render thread has ended, so that after a cancel it
// shows the final image rather than a stale partial one.
//
// The image area is content: left to right. User-interface thread only.
#ifndef TORVANE_UI_RENDER_WINDOW_H
#define TORVANE_UI_RENDER_WINDOW_H

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

class TRenderManager;

class TRenderWindow final : public QWidget {
    Q_OBJECT
public:
    // The client size of a render: 1024 x 512.
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 512;
    // The shortest time between two copies of a changing image.
    static constexpr int kMinCopyIntervalMs = 15;

    // A top-level window owned by owner (destroyed with it).
    TRenderWindow(TRenderManager& manager, QWidget* owner);

    // Starts following a render that was just started (Timer1 enabled).
    void StartPolling();
    bool IsPolling() const { return Timer1.isActive(); }
    // One tick of Timer1 (tests call it directly).
    void Timer1Timer();
    // Shows the window with the last result (Button2Click).
    void ShowLastResult();
    // Copies the display bitmap now.
    void CopyImage();
    // The image shown.
    const QImage& Image() const { return image_; }

signals:
    // The progress in thousandths (never less than before during one
    // render), with each copy of the image.
    void progressChanged(int per1000);
    // The render is no longer busy: the buttons go back to idle.
    void renderIdle();
    // The render thread has ended and its final image is shown.
    void renderEnded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TRenderManager& manager_;
    QTimer Timer1;
    QElapsedTimer sinceCopy_;
    bool idleSignalled_ = true;
    int shownProgress_ = 0;
    QImage image_;
};

#endif

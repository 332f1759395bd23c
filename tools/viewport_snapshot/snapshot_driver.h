// The displayers viewport_snapshot can draw with, behind one small switch:
// each draws frames of a viewport without a window and hands back the last
// frame's pixels.
#ifndef TORVANE_TOOLS_VIEWPORT_SNAPSHOT_SNAPSHOT_DRIVER_H
#define TORVANE_TOOLS_VIEWPORT_SNAPSHOT_SNAPSHOT_DRIVER_H

#include <QImage>

#include <memory>
#include <string>

class TScene3D;
class TViewport3D;

class TSnapshotDriver {
public:
    virtual ~TSnapshotDriver() = default;
    // Draws one frame of viewport; false when the frame could not be drawn.
    virtual bool Draw(TScene3D& scene, TViewport3D& viewport) = 0;
    // A copy of the last frame (its window size, limited to what the driver
    // could draw).
    virtual QImage Image() const = 0;
};

// The driver named name ("gdi": the software displayer, "gl": the OpenGL
// one in an offscreen framebuffer), or null with a one-line reason in error.
std::unique_ptr<TSnapshotDriver> SnapshotDriver_Create(const std::string& name, std::string& error);

#endif

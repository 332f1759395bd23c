// orbit_timing: how fluid orbiting is in the main window's viewport.
//
//   orbit_timing [--demo | --sphere SEGMENTS | --obj FILE] [--frames N]
//
// Opens the main window (on the platform Qt picks: Xvfb, a desktop, or
// offscreen), fills the scene, then drags the viewport with the left button
// as a user orbits: every step is one mouse move of 4 pixels handed to the
// viewport panel, the frame drawn by the current displayer and the panel
// repainted on the screen. Prints name: value lines: triangles, frames,
// frame_ms (median of whole steps), frame_p95_ms, draw_ms (median of the
// displayer's part).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QCommandLineParser>
#include <QMouseEvent>

#include "app/render_tool_scene.h"
#include "platform/qt/platform_qt.h"
#include "render/zk_mesh.h"
#include "scene/geom_sphere.h"
#include "scene/scene3d.h"
#include "ui/main_window.h"
#include "ui/ui_style.h"
#include "viewport/viewport3d.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

uint64_t Triangles(TScene3D& scene) {
    uint64_t n = 0;
    for (unsigned i = 0; i < scene.GetNumObject3Ds(); ++i) {
        HZK_MESH__* mesh = scene.GetObject3Ds(i)->CreateRenderMesh(nullptr);
        _ZK_MESH_RAW_F32 raw;
        if (Get_PosMeshRaw_From_ZKMesh(&raw, mesh) != nullptr) n += raw.NumFaces;
        if (mesh != nullptr) ZK_Mesh_Release(mesh);
    }
    return n;
}

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("the demo scene"));
    const QCommandLineOption sphere(QStringLiteral("sphere"), QStringLiteral("a sphere"),
                                    QStringLiteral("SEGMENTS"));
    const QCommandLineOption obj(QStringLiteral("obj"), QStringLiteral("an OBJ file"),
                                 QStringLiteral("FILE"));
    const QCommandLineOption frames(QStringLiteral("frames"), QStringLiteral("steps to time"),
                                    QStringLiteral("N"), QStringLiteral("200"));
    parser.addOptions({demo, sphere, obj, frames});
    parser.addHelpOption();
    parser.process(app);
    UI_ApplyApplicationStyle(app);

    TPlatformQt platform;
    TPlatform::Set(&platform);
    int status = 0;
    {
        TForm1 form(platform);
        TScene3D& scene = *form.Scene();
        if (parser.isSet(sphere))
            scene.PushBackObject3D(new TGeomSphere(50.0f, parser.value(sphere).toUInt()));
        else if (parser.isSet(obj) && !form.ImportObjFile(parser.value(obj)))
            status = 1;
        else if (!parser.isSet(obj) || parser.isSet(demo))
            RenderTool_BuildDemoScene(scene);
        RenderTool_FrameCamera(scene, 1024, 512);
        form.show();
        form.Timer_CreateDisplayerTimer();
        form.SceneChanged();
        for (int i = 0; i < 20; ++i) QApplication::processEvents();

        QWidget* panel = &form.ViewportPanel();
        const int n = std::max(1, parser.value(frames).toInt());
        std::vector<double> steps, draws;
        QPoint at(panel->width() / 2, panel->height() / 2);
        Send(panel, QEvent::MouseButtonPress, at, Qt::LeftButton);
        for (int i = 0; i < n + 10; ++i) {
            at += QPoint((i / 50) % 2 ? -4 : 4, 0);
            const Clock::time_point t0 = Clock::now();
            Send(panel, QEvent::MouseMove, at, Qt::LeftButton);
            const Clock::time_point t1 = Clock::now();
            form.RedrawNow();
            const Clock::time_point t2 = Clock::now();
            panel->repaint();
            const Clock::time_point t3 = Clock::now();
            if (i >= 10) { // warm caches first
                steps.push_back(Ms(t3 - t0));
                draws.push_back(Ms(t2 - t1));
            }
            QApplication::processEvents();
        }
        Send(panel, QEvent::MouseButtonRelease, at, Qt::NoButton);
        std::printf("triangles: %llu\n", static_cast<unsigned long long>(Triangles(scene)));
        std::printf("window: %dx%d\n", panel->width(), panel->height());
        std::printf("frames: %zu\n", steps.size());
        std::printf("frame_ms: %.3f\n", Percentile(steps, 0.5));
        std::printf("frame_p95_ms: %.3f\n", Percentile(steps, 0.95));
        std::printf("draw_ms: %.3f\n", Percentile(draws, 0.5));
    }
    TPlatform::Set(nullptr);
    return status;
}

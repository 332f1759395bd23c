// viewport_snapshot: draws a scene through a displayer into a PNG without any
// window, for tests, benchmarks and a person's eyes. The view frames the
// whole scene; the report gives the frame time of a warm cache.
#include <QGuiApplication>
#include <QSaveFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/render_tool_scene.h"
#include "foundation/hx3d.h"
#include "platform/parallel_for.h"
#include "scene/scene3d.h"
#include "tools/viewport_snapshot/snapshot_driver.h"
#include "tools/viewport_snapshot/snapshot_options.h"
#include "viewport/viewport3d.h"

namespace {

// The safe frame of the application's viewport.
constexpr unsigned kSafeFrameWidth = 1024, kSafeFrameHeight = 512;

int Fail(const std::string& reason, int status) {
    std::fprintf(stderr, "viewport_snapshot: %s\n", reason.c_str());
    return status;
}

// Triangles the displayer draws: n - 2 for every polygon of n vertices.
uint64_t CountTriangles(const TScene3D& scene) {
    uint64_t n = 0;
    for (unsigned i = 0; i < scene.GetNumObject3Ds(); ++i) {
        const TObject3D* object = scene.GetObject3Ds(i);
        std::unique_ptr<TGDIGeometry> g(object != nullptr ? object->CreateDrawGeometry() : nullptr);
        if (g == nullptr) continue;
        for (uint32_t p = 0; p < g->GetNumPolys(); ++p)
            n += std::max<uint32_t>(g->GetPolyNumVerts(p), 2) - 2;
    }
    return n;
}

// Frames the bounding sphere of every object's outline (lights included), as
// the viewport frames a selection, with a depth range to suit its size.
void FrameScene(const TScene3D& scene, TViewport3D& viewport) {
    _ZK_VEC3D_F64 lo = {INFINITY, INFINITY, INFINITY}, hi = {-INFINITY, -INFINITY, -INFINITY};
    for (unsigned i = 0; i < scene.GetNumObject3Ds(); ++i) {
        const TObject3D* object = scene.GetObject3Ds(i);
        std::unique_ptr<TGDIGeometry> g(object != nullptr ? object->CreateDrawGeometry() : nullptr);
        if (g == nullptr) continue;
        _ZK_MAT4X4_F32 m;
        object->GetTransform(&m);
        for (uint32_t v = 0; v < g->GetNumVerts(); ++v) {
            _ZK_VEC3D_F32 w;
            HX3DVec3TransformCoord4x4_f32(&w, &g->GetVerts()[v], &m);
            if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z)) continue;
            lo = {std::min(lo.x, double(w.x)), std::min(lo.y, double(w.y)),
                  std::min(lo.z, double(w.z))};
            hi = {std::max(hi.x, double(w.x)), std::max(hi.y, double(w.y)),
                  std::max(hi.z, double(w.z))};
        }
    }
    if (!(lo.x <= hi.x)) return; // nothing to frame: the default view
    const double dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    const double radius = std::max(0.5 * std::sqrt(dx * dx + dy * dy + dz * dz), 1e-3);
    const _ZK_VEC4D_F64 sphere = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2, radius};
    viewport.Camera_SetFocus(&sphere);
    viewport.View_SetZ_Range(radius * 0.001, radius * 1000.0);
}

bool WritePng(const QImage& image, const std::string& path) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

int main(int argc, char** argv) {
    TSnapshotOptions options;
    const std::string error = Snapshot_ParseOptions(argc, argv, &options);
    if (!error.empty()) return Fail(error + " (see --help)", 2);
    if (options.Help) {
        std::fputs(Snapshot_Usage(), stdout);
        return 0;
    }
    // No window is ever shown: the offscreen platform serves text and fonts.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);

    TScene3D scene;
    if (options.Demo) RenderTool_BuildDemoScene(scene);
    const std::string objError = RenderTool_AddObjFiles(scene, options.Objs);
    if (!objError.empty()) return Fail(objError, 1);
    if (options.Select >= 0) {
        if (unsigned(options.Select) >= scene.GetNumObject3Ds())
            return Fail("--select " + std::to_string(options.Select) + ": the scene has " +
                            std::to_string(scene.GetNumObject3Ds()) + " objects",
                        2);
        scene._SetSelectedIndex(options.Select);
    }
    TViewport3D& viewport = *scene.VP3D_GetViewport(0);
    viewport.View_SetWH(kSafeFrameWidth, kSafeFrameHeight, options.Width, options.Height);
    viewport.View_SetType(_VIEW3D_TYPE(options.View));
    FrameScene(scene, viewport);

    std::string driverError;
    std::unique_ptr<TSnapshotDriver> driver = SnapshotDriver_Create(options.Driver, driverError);
    if (driver == nullptr) return Fail(driverError, 2);

    // One pool of helper threads for all frames, as the application keeps.
    torvane::TWorkerPoolScope pool;
    // The first frame builds the geometry cache; the timed ones find it warm.
    if (!driver->Draw(scene, viewport)) return Fail("the frame could not be drawn", 1);
    std::vector<double> ms;
    for (uint32_t f = 0; f < options.Frames; ++f) {
        const auto t0 = std::chrono::steady_clock::now();
        driver->Draw(scene, viewport);
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const double median =
        ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;

    const QImage image = driver->Image();
    if (image.isNull() || !WritePng(image, options.Png))
        return Fail("cannot write '" + options.Png + "'", 1);
    std::printf("width: %d\nheight: %d\ntriangles: %llu\nframes: %u\nframe_ms: %.3f\n",
                image.width(), image.height(), (unsigned long long)CountTriangles(scene),
                options.Frames, median);
    return 0;
}

// torvane-render: renders a scene without any window, through the same
// render manager as the application, and writes the raw float bitmap and
// optionally a PNG of the display image.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "app/render_tool_options.h"
#include "app/render_tool_scene.h"
#include "document/scene_file.h"
#include "io/rfb_writer.h"
#include "platform/platform_headless.h"
#include "render/render_manager.h"
#include "scene/scene3d.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int) {
    g_interrupted.store(true);
    // A second Ctrl-C ends the program at once.
    signal(SIGINT, SIG_DFL);
}

// The headless platform with the worker count the user asked for; messages
// are kept for the one-line failure reason instead of being printed.
class TToolPlatform final : public TPlatformHeadless {
public:
    explicit TToolPlatform(uint32_t threads) : Threads(threads) { SetEcho(false); }
    uint32_t System_GetProcessorCount() override {
        return Threads != 0 ? Threads : TPlatform::System_GetProcessorCount();
    }

private:
    uint32_t Threads;
};

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

int Fail(const std::string& reason, int status = 1) {
    std::fprintf(stderr, "torvane-render: %s\n", reason.c_str());
    return status;
}

// The platform's messages joined into one line.
std::string MessagesLine(const TPlatformHeadless& platform) {
    std::string line;
    for (const std::string& m : platform.Messages()) {
        if (!line.empty()) line += "; ";
        for (char c : m) line += c == '\n' ? ' ' : c;
    }
    return line;
}

// One line of progress on standard error: redrawn in place on a terminal,
// otherwise printed at every tenth.
class TProgressBar {
public:
    TProgressBar() : Terminal(isatty(STDERR_FILENO) != 0), Start(Clock::now()) {}

    void Show(const TRenderManager& m, bool last) {
        const TRenderCounters& c = m.GetCounters();
        const uint32_t total = c.BlockCount.load(), done = c.BlocksDone.load();
        const double fraction = total != 0 ? double(done) / total : 0.0;
        const double elapsed = Seconds(Start, Clock::now());
        const int tenth = static_cast<int>(fraction * 10.0);
        if (total == 0 && !last) return; // the grid is not cut yet
        if (!Terminal && tenth == LastTenth && (!last || tenth == 10)) return;
        LastTenth = tenth;
        char bar[31];
        const int filled = static_cast<int>(fraction * 30.0);
        for (int i = 0; i < 30; ++i) bar[i] = i < filled ? '#' : '-';
        bar[30] = 0;
        char left[32] = "?";
        if (fraction > 0.0)
            std::snprintf(left, sizeof left, "%.1f s", elapsed / fraction - elapsed);
        std::fprintf(stderr, "%s[%s] %5.1f%%  %u/%u blocks  elapsed %.1f s  left %s%s",
                     Terminal ? "\r" : "", bar, fraction * 100.0, done, total, elapsed,
                     last ? "0.0 s" : left, Terminal && !last ? "   " : "\n");
        std::fflush(stderr);
    }

private:
    bool Terminal;
    Clock::time_point Start;
    int LastTenth = -1;
};

// Writes the display image (blue, green, red, zero words) as an RGB PNG,
// through a temporary file renamed into place.
bool WritePng(TRenderManager& m, const std::string& file) {
    int32_t w = 0, h = 0;
    std::vector<unsigned char> rgb;
    m.Draw([&](const TDisplayBitmap& b) {
        w = b.Width();
        h = b.Height();
        rgb.resize(static_cast<size_t>(w) * h * 3);
        for (int32_t y = 0; y < h; ++y) {
            const uint32_t* row = b.Row(y);
            for (int32_t x = 0; x < w; ++x) {
                unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                p[0] = static_cast<unsigned char>(row[x] >> 16);
                p[1] = static_cast<unsigned char>(row[x] >> 8);
                p[2] = static_cast<unsigned char>(row[x]);
            }
        }
    });
    if (w <= 0 || h <= 0) return false;
    const std::string temporary = file + "." + std::to_string(getpid()) + ".tmp";
    if (stbi_write_png(temporary.c_str(), w, h, 3, rgb.data(), w * 3) == 0) {
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// The scene to render: a saved one with its camera and settings (the
// options given override them), or the demo scene or OBJ files framed by the
// default camera. An empty string, or the reason it cannot be had.
std::string BuildScene(const TRenderToolOptions& options, TSceneDocument* document) {
    if (!options.Scene.empty()) {
        TSceneReadResult read = SceneFile_Read(options.Scene);
        if (!read.Ok()) return read.Message;
        *document = std::move(*read.Document);
        TSceneRenderSettings& rs = document->RenderSettings();
        if (options.WidthGiven) rs.Width = options.Width;
        if (options.HeightGiven) rs.Height = options.Height;
        if (options.SamplesGiven) rs.PixelSamples = options.Samples;
        if (options.SkyGiven) document->Scene().SetSkyLightQuality(options.Sky);
        // Another image size: the view keeps its horizontal field and takes
        // the image's aspect.
        TScene3D& scene = document->Scene();
        TViewport3D* viewport = scene.VP3D_GetViewport(scene.VP3D_GetRenderViewportIndex());
        if ((options.WidthGiven || options.HeightGiven) && viewport != nullptr)
            viewport->View_SetWH(rs.Width, rs.Height, rs.Width, rs.Height);
        return std::string();
    }
    TScene3D& scene = document->Scene();
    RenderTool_SetEnvironment(scene);
    if (options.Demo) {
        RenderTool_BuildDemoScene(scene);
    } else {
        const std::string reason = RenderTool_AddObjFiles(scene, options.Objs);
        if (!reason.empty()) return reason;
    }
    RenderTool_FrameCamera(scene, options.Width, options.Height);
    scene.SetSkyLightQuality(options.Sky);
    document->RenderSettings() = {options.Width, options.Height, options.Samples};
    return std::string();
}

} // namespace

int main(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    TRenderToolOptions options;
    const std::string error = RenderTool_ParseOptions(argc, argv, &options);
    if (!error.empty()) return Fail(error + " (see --help)", 2);
    if (options.Help) {
        std::fputs(RenderTool_Usage(), stdout);
        return 0;
    }

    TToolPlatform platform(options.Threads);
    TPlatform::Set(&platform);
    int status = 0;
    {
        TSceneDocument document;
        std::string reason = BuildScene(options, &document);
        if (!reason.empty()) status = Fail(reason);
        if (status == 0 && !options.SaveScene.empty()) {
            const TDocumentResult saved = SceneFile_Save(document, options.SaveScene);
            if (!saved.Ok()) status = Fail(saved.Message);
        }
        if (status == 0 && !options.Out.empty()) {
            TScene3D& scene = document.Scene();
            _RENDER_SETTINGS_PARAM settings;
            document.FillRenderSettings(&settings);

            TRenderManager manager;
            signal(SIGINT, OnInterrupt);
            if (manager.Render(&scene, &settings) != 0) {
                status = Fail("the render could not start: " + MessagesLine(platform));
            } else {
                TProgressBar bar;
                bool cancelled = false;
                while (manager.IsRendering()) {
                    if (g_interrupted.load() && !cancelled) cancelled = manager.CancelRender() != 0;
                    bar.Show(manager, false);
                    platform.System_Sleep(100);
                }
                manager.WaitForRender();
                signal(SIGINT, SIG_DFL);
                const TRenderResult result = manager.GetLastRenderResult();
                if (result == TRenderResult::Failed) {
                    status = Fail("the render failed: " + MessagesLine(platform));
                } else {
                    bar.Show(manager, true);
                    if (RFB_SaveRenderBuffer(manager, options.Out.c_str()) != RFB_OK)
                        status = Fail("cannot write '" + options.Out + "'");
                    else if (!options.Png.empty() && !WritePng(manager, options.Png))
                        status = Fail("cannot write '" + options.Png + "'");
                    else if (result == TRenderResult::Cancelled)
                        status = Fail("cancelled; wrote what was rendered", 130);

                    const TRenderCounters& c = manager.GetCounters();
                    std::printf("width: %u\nheight: %u\nsamples: %u\nthreads: %u\n"
                                "triangles: %llu\nscene_s: %.3f\nrender_s: %.3f\n"
                                "total_s: %.3f\n",
                                settings.Width, settings.Height, settings.SuperSampling,
                                c.Threads.load(),
                                static_cast<unsigned long long>(c.Triangles.load()),
                                manager.GetSnapshotSeconds() + c.SpaceSeconds.load(),
                                c.ShadeSeconds.load(), Seconds(start, Clock::now()));
                }
            }
        }
    }
    TPlatform::Set(nullptr);
    return status;
}

// torvane-render: renders a scene without any window, through the same
// render manager as the application, and writes the raw float bitmap and
// optionally a PNG of the display image. For a render farm it also renders
// one tile or a turntable's frames, and merges tiles into the whole image
// (app/render_tool_farm.h).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/render_tool_farm.h"
#include "app/render_tool_options.h"
#include "app/render_tool_png.h"
#include "app/render_tool_scene.h"
#include "app/render_tool_stderr.h"
#include "document/scene_file.h"
#include "io/rfb_writer.h"
#include "platform/platform_headless.h"
#include "render/render_manager.h"
#include "render/render_rows.h"
#include "scene/environment_map.h"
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

// The tool's messages start on a line of their own, also after a text the
// libraries wrote without a line end.
void Say(const std::string& text) {
    RenderTool_StartStderrLine();
    std::fprintf(stderr, "torvane-render: %s\n", text.c_str());
}

int Fail(const std::string& reason, int status = 1) {
    Say(reason);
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
// through a temporary file renamed into place; on failure *reason says why.
bool WritePng(TRenderManager& m, const std::string& file, std::string* reason) {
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
    if (w <= 0 || h <= 0) {
        *reason = "no image";
        return false;
    }
    return RenderTool_WritePng(file, w, h, 3, rgb.data(), reason);
}

// Why file cannot be written, or "" when its folder exists and takes a new
// file: checked before rendering, so a long render is not lost to a typing
// error. The check creates and removes a file of its own in the folder.
std::string OutputProblem(const std::string& file) {
    namespace fs = std::filesystem;
    const std::string head = "cannot write '" + file + "': ";
    std::error_code ec;
    const fs::path path(file);
    if (fs::is_directory(path, ec)) return head + "it is a folder";
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const fs::file_status status = fs::status(folder, ec);
    if (status.type() == fs::file_type::not_found)
        return head + "the folder '" + folder.string() + "' does not exist";
    if (ec)
        return head + "the folder '" + folder.string() + "' cannot be reached (" + ec.message() +
               ")";
    if (!fs::is_directory(status)) return head + "'" + folder.string() + "' is not a folder";
    const fs::path probe =
        folder / (".torvane-render-" + std::to_string(static_cast<long>(getpid())) + ".probe");
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        return head + "the folder '" + folder.string() + "' takes no new file (" +
               std::strerror(err) + ")";
    }
    close(fd);
    unlink(probe.c_str());
    return std::string();
}

// Says once when the sky light's environment pictures are missing beside the
// executable: the sky then takes the environment colour.
void WarnWithoutEnvironmentPictures() {
    const std::filesystem::path folder = Environment_GetTextureFolder();
    HZK_BITMAP__* map = Environment_Load(folder);
    if (map != nullptr) {
        ZK_Bitmap_Release(map);
        return;
    }
    Say("warning: no environment pictures (" + std::string(kEnvironmentSkyFile) + ", " +
        kEnvironmentSunFile + ") in '" + folder.string() +
        "'; the sky takes the environment colour");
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
        const std::string reason = RenderTool_AddObjFiles(scene, options.Objs, options.ObjYUp);
        if (!reason.empty()) return reason;
    }
    RenderTool_FrameCamera(scene, options.Width, options.Height);
    scene.SetSkyLightQuality(options.Sky);
    document->RenderSettings() = {options.Width, options.Height, options.Samples};
    return std::string();
}

// Shows the progress until the render has ended; the first Ctrl-C cancels it.
TRenderResult WaitForRender(TRenderManager& manager, TPlatform& platform, TProgressBar& bar) {
    bool cancelled = false;
    while (manager.IsRendering()) {
        if (g_interrupted.load() && !cancelled) cancelled = manager.CancelRender() != 0;
        bar.Show(manager, false);
        platform.System_Sleep(20); // short tiles of a farm end within a few polls
    }
    manager.WaitForRender();
    return manager.GetLastRenderResult();
}

// Writes the outputs of a render that did not fail; 0, or the exit status.
int WriteOutputs(const TRenderToolOptions& options, TRenderManager& manager, TRenderResult result) {
    if (RFB_SaveRenderBuffer(manager, options.Out.c_str()) != RFB_OK)
        return Fail("cannot write '" + options.Out + "'");
    std::string reason;
    if (!options.Png.empty() && !WritePng(manager, options.Png, &reason))
        return Fail("cannot write '" + options.Png + "'" + (reason.empty() ? "" : ": " + reason));
    if (result == TRenderResult::Cancelled) return Fail("cancelled; wrote what was rendered", 130);
    return 0;
}

void PrintReport(const _RENDER_SETTINGS_PARAM& settings, const TRenderManager& manager,
                 Clock::time_point start) {
    const TRenderCounters& c = manager.GetCounters();
    std::printf("width: %u\nheight: %u\nsamples: %u\nthreads: %u\n"
                "triangles: %llu\nscene_s: %.3f\nrender_s: %.3f\n"
                "total_s: %.3f\n",
                settings.Width, settings.Height, settings.SuperSampling, c.Threads.load(),
                static_cast<unsigned long long>(c.Triangles.load()),
                manager.GetSnapshotSeconds() + c.SceneSeconds.load() + c.SpaceSeconds.load(),
                c.ShadeSeconds.load(), Seconds(start, Clock::now()));
}

// One render of a farm job: the whole image, or one tile of it when
// TileCount is not 0, with the outputs named for its frame.
struct TRenderJob {
    TRenderToolOptions Options;            // Out and Png as this job writes them
    uint32_t TileIndex = 0, TileCount = 0; // the tile
    torvane::render::TRenderRows Rows;     // its image rows
    TRenderFingerprint Fingerprint;        // its render
};

// Writes the tile of a render that did not fail; 0, or the exit status. A
// cancelled tile is not written: its merge would look complete.
int WriteTile(const TRenderJob& job, TRenderManager& manager, TRenderResult result) {
    if (result == TRenderResult::Cancelled) return Fail("cancelled; the tile was not written", 130);
    const std::string reason =
        RenderFarm_WriteTile(manager, job.Options.Out, job.TileIndex, job.TileCount, job.Rows.Top,
                             job.Rows.Bottom, job.Fingerprint);
    return reason.empty() ? 0 : Fail(reason);
}

// Renders one job and writes what it writes; the exit status.
int RenderJob(const TRenderJob& job, TScene3D& scene, const _RENDER_SETTINGS_PARAM& settings,
              TToolPlatform& platform, Clock::time_point start) {
    TRenderManager manager;
    manager.SetRows(job.Rows);
    signal(SIGINT, OnInterrupt);
    if (manager.Render(&scene, &settings) != 0) {
        signal(SIGINT, SIG_DFL);
        return Fail("the render could not start: " + MessagesLine(platform));
    }
    TProgressBar bar;
    const TRenderResult result = WaitForRender(manager, platform, bar);
    signal(SIGINT, SIG_DFL);
    if (result == TRenderResult::Failed)
        return Fail("the render failed: " + MessagesLine(platform));

    bar.Show(manager, true);
    const int status = job.TileCount != 0 ? WriteTile(job, manager, result)
                                          : WriteOutputs(job.Options, manager, result);
    PrintReport(settings, manager, start);
    std::fflush(stdout);
    return status;
}

// The renders the command line asks for: the whole image or one tile of it
// (--tile), once or for every frame of a turntable (--frames, --turntable).
// The exit status.
int RenderJobs(const TRenderToolOptions& options, TScene3D& scene,
               const _RENDER_SETTINGS_PARAM& settings, TToolPlatform& platform,
               Clock::time_point start) {
    const TRenderFarmOptions& farm = options.Farm;
    TRenderJob job;
    job.Options = options;
    if (farm.TileCount != 0) {
        _RENDER_SETTINGS_PARAM clamped = settings;
        RenderSettings_Clamp(&clamped);
        if (!torvane::render::TileRows(clamped.Height, farm.TileIndex, farm.TileCount, &job.Rows))
            return Fail("--tile " + std::to_string(farm.TileIndex) + "/" +
                            std::to_string(farm.TileCount) + ": an image " +
                            std::to_string(clamped.Height) + " pixels high has at most " +
                            std::to_string(torvane::render::TileLimit(clamped.Height)) + " tiles",
                        2);
        job.TileIndex = farm.TileIndex;
        job.TileCount = farm.TileCount;
    }
    // The fingerprint of a tile's render, with the turn of its frame.
    const auto fingerprint = [&](TRenderJob& j, double turn) {
        std::string reason;
        if (j.TileCount == 0 ||
            RenderFarm_Fingerprint(options, settings, scene.GetSkyLightQuality(), turn,
                                   &j.Fingerprint, &reason))
            return true;
        Fail(reason);
        return false;
    };
    if (!farm.Frames) {
        if (!fingerprint(job, 0.0)) return 1;
        return RenderJob(job, scene, settings, platform, start);
    }
    TTurntable turntable(scene, farm.Turntable);
    for (uint32_t frame = farm.FirstFrame; frame <= farm.LastFrame; ++frame) {
        if (!turntable.SetFrame(frame)) return Fail("--turntable: the scene has nothing to turn");
        TRenderJob j = job;
        j.Options.Out = RenderFarm_FrameFile(options.Out, frame);
        if (!options.Png.empty()) j.Options.Png = RenderFarm_FrameFile(options.Png, frame);
        if (!fingerprint(j, turntable.TurnOf(frame))) return 1;
        std::printf("frame: %u\n", frame);
        const int status = RenderJob(j, scene, settings, platform, start);
        if (status != 0) return status;
    }
    return 0;
}

// Builds the scene, saves it when asked, renders it and writes the outputs;
// the exit status.
int RunRender(const TRenderToolOptions& options, TToolPlatform& platform, Clock::time_point start) {
    for (const std::string* file : {&options.Out, &options.Png, &options.SaveScene}) {
        if (file->empty()) continue;
        const std::string problem = OutputProblem(*file);
        if (!problem.empty()) return Fail(problem);
    }

    TSceneDocument document;
    const std::string reason = BuildScene(options, &document);
    if (!reason.empty()) return Fail(reason);
    if (!options.SaveScene.empty()) {
        const TDocumentResult saved = SceneFile_Save(document, options.SaveScene);
        if (!saved.Ok()) return Fail(saved.Message);
    }
    if (options.Out.empty()) return 0;

    TScene3D& scene = document.Scene();
    if (scene.GetSkyLightQuality() != 0) WarnWithoutEnvironmentPictures();
    _RENDER_SETTINGS_PARAM settings;
    document.FillRenderSettings(&settings);
    return RenderJobs(options, scene, settings, platform, start);
}

} // namespace

int main(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    RenderTool_TrackStderr();
    TRenderToolOptions options;
    const std::string error = RenderTool_ParseOptions(argc, argv, &options);
    if (!error.empty()) return Fail(error + " (see --help)", 2);
    if (options.Help) {
        std::fputs(RenderTool_Usage(), stdout);
        std::fputs(RenderFarm_Usage(), stdout);
        return 0;
    }
    if (!options.Farm.Merge.empty()) {
        const std::string reason = RenderFarm_Merge(options);
        return reason.empty() ? 0 : Fail(reason);
    }

    TToolPlatform platform(options.Threads);
    TPlatform::Set(&platform);
    const int status = RunRender(options, platform, start);
    TPlatform::Set(nullptr);
    return status;
}

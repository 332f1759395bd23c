// viewport_snapshot run as users run it: a child process with arguments, its
// exit status, its report and the picture it writes.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using program_run::ReportLines;
using program_run::RunProgram;
using program_run::TRun;

// Runs the tool, with the environment variables env ("NAME=value") added.
TRun RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return RunProgram(TORVANE_VIEWPORT_SNAPSHOT, args, nullptr, env);
}

class ViewportSnapshot : public temp_folder::TTempFolderTest {
protected:
    ViewportSnapshot() : TTempFolderTest("viewport_snapshot_") {}
};

// Checks a run of the demo scene at 640 x 360 that drew frames frames into
// png (its status and report), reads the picture into image and checks its
// size and the frame's colour at the client rectangle's left edge (client
// 640 x 320 at (0, 20)).
void ReadDemoPicture(const TRun& run, const std::string& png, const char* frames, QImage* image) {
    ASSERT_EQ(run.Status, 0) << run.Err;
    const auto report = ReportLines(run.Out);
    EXPECT_EQ(report.at("width"), "640");
    EXPECT_EQ(report.at("height"), "360");
    EXPECT_EQ(report.at("frames"), frames);
    EXPECT_GT(std::stoi(report.at("triangles")), 1000);
    EXPECT_GE(std::stod(report.at("frame_ms")), 0.0);
    *image = QImage(QString::fromStdString(png));
    ASSERT_EQ(image->width(), 640);
    ASSERT_EQ(image->height(), 360);
    EXPECT_EQ(image->pixel(1, 180) & 0xFFFFFFu, 0xB09000u);
}

TEST_F(ViewportSnapshot, DrawsTheDemoSceneIntoAPicture) {
    const std::string png = PathOf("demo.png");
    const TRun run = RunTool({"--demo", "--width", "640", "--height", "360", "--select", "1",
                              "--frames", "3", "--png", png});
    QImage image;
    ASSERT_NO_FATAL_FAILURE(ReadDemoPicture(run, png, "3", &image));
    // The background, margins and scene fill the rest.
    EXPECT_EQ(image.pixel(320, 5) & 0xFFFFFFu, 0x606060u);
    // The scene covers a good part of the picture with colours of its own.
    int scene = 0;
    for (int y = 30; y < 330; ++y)
        for (int x = 10; x < 630; ++x) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFFu;
            scene += c != 0x303030u && c != 0x404040u && c != 0x606060u && c != 0;
        }
    EXPECT_GT(scene, 640 * 300 / 8);
}

// The OpenGL displayer through an offscreen framebuffer: the same report,
// the same frame and margins. Needs a display (Xvfb in CI).
TEST_F(ViewportSnapshot, DrawsTheDemoSceneWithOpenGL) {
    const std::string png = PathOf("demo_gl.png");
    const TRun run = RunTool({"--demo", "--driver", "gl", "--width", "640", "--height", "360",
                              "--select", "1", "--frames", "2", "--png", png});
    if (run.Status == 2 && run.Err.find("cannot draw with OpenGL") != std::string::npos)
        GTEST_SKIP() << "no OpenGL 3.3 here: " << run.Err;
    QImage image;
    ASSERT_NO_FATAL_FAILURE(ReadDemoPicture(run, png, "2", &image));
    // The top margin: the background gradient, 0x404040 at the top.
    const QRgb margin = image.pixel(320, 5);
    EXPECT_LE(std::abs(qRed(margin) - 0x41) + std::abs(qBlue(margin) - 0x41), 2)
        << std::hex << margin;
    int scene = 0;
    for (int y = 30; y < 330; ++y)
        for (int x = 10; x < 630; ++x) {
            const QRgb c = image.pixel(x, y);
            scene += qRed(c) != qGreen(c) || qGreen(c) != qBlue(c);
        }
    EXPECT_GT(scene, 640 * 300 / 8);
}

// With OpenGL switched off the tool says so and writes nothing.
TEST_F(ViewportSnapshot, OpenGLSwitchedOffIsRefused) {
    const std::string png = PathOf("off.png");
    const TRun run = RunTool({"--demo", "--driver", "gl", "--png", png}, {"TORVANE_GL_DISABLE=1"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("TORVANE_GL_DISABLE"), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(png));
}

TEST_F(ViewportSnapshot, ReadsObjFilesAndFramesThem) {
    const std::string png = PathOf("bunny.png");
    const TRun run = RunTool({"--obj", TORVANE_TESTDATA_DIR "/bunny.obj", "--view", "top",
                              "--width", "320", "--height", "160", "--png", png});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReportLines(run.Out).at("triangles"), "4968");
    const QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    // Framed: the mesh (grey 0x808080 wire colour does not apply; the default
    // material's grey does) reaches the middle of the picture.
    const QRgb middle = image.pixel(160, 80) & 0xFFFFFFu;
    EXPECT_NE(middle, 0x303030u);
}

TEST_F(ViewportSnapshot, RefusesBadCommandLinesAndFiles) {
    struct TCase {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::string png = PathOf("x.png");
    const TCase cases[] = {
        {{"--demo"}, 2, "--png OUT.png is required"},
        {{"--demo", "--obj", "a.obj", "--png", png}, 2, "exclude each other"},
        {{"--width", "0", "--png", png}, 2, "--width needs a number from 1 to 8192"},
        {{"--frames", "x", "--png", png}, 2, "--frames needs a number"},
        {{"--view", "side", "--png", png}, 2, "--view needs persp, ortho or top"},
        {{"--driver", "vulkan", "--png", png}, 2, "unknown driver 'vulkan'"},
        {{"--demo", "--select", "99", "--png", png}, 2, "--select 99"},
        {{"--bogus", "--png", png}, 2, "unknown option '--bogus'"},
        {{"--obj", (folder_ / "missing.obj").string(), "--png", png}, 1, "missing.obj"},
        {{"--demo", "--png", (folder_ / "no" / "such" / "dir.png").string()}, 1, "cannot write"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const TRun run = RunTool(c.args);
        EXPECT_EQ(run.Status, c.status) << run.Err;
        EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
    }
    EXPECT_FALSE(fs::exists(png));
    const TRun help = RunTool({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("usage: viewport_snapshot"), std::string::npos);
}

} // namespace

// torvane-render run as users run it: a child process with arguments, its
// exit status, its standard output and error, and the files it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using program_run::ReadBytes;
using program_run::ReportLines;
using program_run::RunProgram;
using program_run::TRun;

// Runs the tool (or the copy of it at exe) with args. When interruptAfter is
// given, sends SIGINT once standard error has shown that text.
TRun RunTool(const std::vector<std::string>& args, const char* interruptAfter = nullptr,
             const char* exe = TORVANE_RENDER_TOOL) {
    return RunProgram(exe, args, interruptAfter);
}

// A pixel of an RFB file's bytes.
struct TPixel {
    float r, g, b, a;
};
TPixel At(const std::vector<uint8_t>& rfb, uint32_t x, uint32_t y) {
    uint32_t w = 0;
    std::memcpy(&w, rfb.data(), 4);
    TPixel p;
    std::memcpy(&p, rfb.data() + 8 + 16 * (static_cast<size_t>(y) * w + x), 16);
    return p;
}

class TorvaneRender : public temp_folder::TTempFolderTest {
protected:
    TorvaneRender() : TTempFolderTest("torvane_render_") {}
};

TEST_F(TorvaneRender, RendersTheDemoSceneAndReports) {
    const TRun run =
        RunTool({"--demo", "--width", "128", "--height", "64", "--samples", "2", "--threads", "2",
                 "--out", PathOf("demo.rfb"), "--png", PathOf("demo.png")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const auto report = ReportLines(run.Out);
    for (const char* name :
         {"width", "height", "samples", "threads", "triangles", "scene_s", "render_s", "total_s"})
        EXPECT_EQ(report.count(name), 1u) << name;
    EXPECT_EQ(report.at("width"), "128");
    EXPECT_EQ(report.at("height"), "64");
    EXPECT_EQ(report.at("samples"), "2");
    EXPECT_EQ(report.at("threads"), "2");
    EXPECT_GT(std::stoul(report.at("triangles")), 1000u);
    EXPECT_NE(run.Err.find("100.0%"), std::string::npos);

    const std::vector<uint8_t> rfb = ReadBytes(folder_ / "demo.rfb");
    ASSERT_EQ(rfb.size(), 8u + 16u * 128u * 64u);
    // The top-left corner sees the environment (colour times intensity,
    // alpha 0); the middle of the image sees the scene (alpha 1).
    const TPixel sky = At(rfb, 0, 0);
    EXPECT_FLOAT_EQ(sky.r, 0.55f);
    EXPECT_FLOAT_EQ(sky.b, 0.85f);
    EXPECT_EQ(sky.a, 0.0f);
    EXPECT_FLOAT_EQ(At(rfb, 64, 40).a, 1.0f);
    const std::vector<uint8_t> png = ReadBytes(folder_ / "demo.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG", 4), 0);
    // Nothing but the two files is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

TEST_F(TorvaneRender, OneAndManyThreadsRenderTheSameImage) {
    const std::vector<std::string> common = {"--demo",    "--width", "96",    "--height", "48",
                                             "--samples", "2",       "--sky", "16"};
    std::vector<std::string> one = common, many = common;
    one.insert(one.end(), {"--threads", "1", "--out", PathOf("one.rfb")});
    many.insert(many.end(), {"--threads", "6", "--out", PathOf("many.rfb")});
    ASSERT_EQ(RunTool(one).Status, 0);
    ASSERT_EQ(RunTool(many).Status, 0);
    const std::vector<uint8_t> a = ReadBytes(folder_ / "one.rfb"),
                               b = ReadBytes(folder_ / "many.rfb");
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 8; i < a.size(); i += 16) {
        const size_t pixel = (i - 8) / 16;
        ASSERT_EQ(std::memcmp(&a[i], &b[i], 16), 0) << "pixel " << pixel % 96 << ", " << pixel / 96;
    }
}

TEST_F(TorvaneRender, RendersAnObjFile) {
    const TRun run = RunTool({"--obj", TORVANE_TESTDATA_DIR "/bunny.obj", "--width", "64",
                              "--height", "32", "--sky", "4", "--out", PathOf("bunny.rfb")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReportLines(run.Out).at("triangles"), "4968");
    EXPECT_EQ(fs::file_size(folder_ / "bunny.rfb"), 8u + 16u * 64u * 32u);
}

// A saved scene renders exactly like the scene it was saved from: the demo
// scene saved at one size, then rendered from the file with its own camera,
// size, samples and sky (each render the first of its process).
TEST_F(TorvaneRender, ASavedSceneRendersTheSameImage) {
    const std::vector<std::string> demo = {"--demo", "--width",   "64", "--height",
                                           "32",     "--samples", "2",  "--sky",
                                           "12",     "--threads", "1"};
    std::vector<std::string> save = demo, direct = demo;
    save.insert(save.end(), {"--save-scene", PathOf("d.tvs")});
    direct.insert(direct.end(), {"--out", PathOf("demo.rfb")});
    const TRun saved = RunTool(save);
    ASSERT_EQ(saved.Status, 0) << saved.Err;
    EXPECT_TRUE(saved.Out.empty()); // nothing rendered
    ASSERT_EQ(RunTool(direct).Status, 0);
    const TRun fromFile =
        RunTool({"--scene", PathOf("d.tvs"), "--threads", "1", "--out", PathOf("scene.rfb")});
    ASSERT_EQ(fromFile.Status, 0) << fromFile.Err;
    EXPECT_EQ(ReportLines(fromFile.Out).at("width"), "64");
    EXPECT_EQ(ReportLines(fromFile.Out).at("samples"), "2");
    const std::vector<uint8_t> a = ReadBytes(folder_ / "demo.rfb"),
                               b = ReadBytes(folder_ / "scene.rfb");
    ASSERT_EQ(a.size(), 8u + 64u * 32u * 16u);
    EXPECT_TRUE(a == b) << "the render from the scene file differs";

    // Options given on the command line override the file's settings; a
    // scene read and saved again renders the same.
    const TRun resaved =
        RunTool({"--scene", PathOf("d.tvs"), "--width", "40", "--samples", "1", "--threads", "1",
                 "--out", PathOf("small.rfb"), "--save-scene", PathOf("again.tvs")});
    ASSERT_EQ(resaved.Status, 0) << resaved.Err;
    EXPECT_EQ(ReportLines(resaved.Out).at("width"), "40");
    EXPECT_EQ(ReportLines(resaved.Out).at("height"), "32");
    EXPECT_EQ(ReportLines(resaved.Out).at("samples"), "1");
    EXPECT_EQ(fs::file_size(folder_ / "small.rfb"), 8u + 40u * 32u * 16u);
    const TRun again =
        RunTool({"--scene", PathOf("again.tvs"), "--threads", "1", "--out", PathOf("again.rfb")});
    ASSERT_EQ(again.Status, 0) << again.Err;
    EXPECT_TRUE(ReadBytes(folder_ / "small.rfb") == ReadBytes(folder_ / "again.rfb"));
}

TEST_F(TorvaneRender, ABrokenSceneFileIsRefusedWithItsReason) {
    { std::ofstream(PathOf("broken.tvs")) << "not a zip"; }
    const TRun run = RunTool({"--scene", PathOf("broken.tvs"), "--out", PathOf("x.rfb")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "torvane-render: '" + PathOf("broken.tvs") + "': not a zip archive\n");
    EXPECT_FALSE(fs::exists(folder_ / "x.rfb"));
    const TRun missing = RunTool({"--scene", PathOf("none.tvs"), "--out", PathOf("x.rfb")});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Err, "torvane-render: cannot open '" + PathOf("none.tvs") +
                               "': No such file or directory\n");
}

TEST_F(TorvaneRender, FailuresGiveAOneLineReasonAndANonZeroStatus) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* reason;
    } cases[] = {
        {{"--demo"}, 2, "torvane-render: --out IMAGE.rfb is required (see --help)\n"},
        {{"--demo", "--out", "x.rfb", "--samples", "9"},
         2,
         "torvane-render: --samples needs a number from 1 to 4, not '9' (see --help)\n"},
        {{"--obj", "/nonexistent/mesh.obj", "--out", "x.rfb"},
         1,
         "torvane-render: cannot read an OBJ mesh from '/nonexistent/mesh.obj'\n"},
        {{"--obj", TORVANE_TESTDATA_DIR "/leather_color.png", "--out", "x.rfb"},
         1,
         "torvane-render: cannot read an OBJ mesh from '" TORVANE_TESTDATA_DIR
         "/leather_color.png'\n"},
    };
    for (const auto& c : cases) {
        const TRun run = RunTool(c.args);
        EXPECT_EQ(run.Status, c.status) << c.args.back();
        EXPECT_NE(run.Err.find(c.reason), std::string::npos) << run.Err;
        EXPECT_TRUE(run.Out.empty());
    }
}

TEST_F(TorvaneRender, OutputsAreCheckedBeforeRendering) {
    std::ofstream(PathOf("plain_file")) << "x";
    fs::create_directories(folder_ / "folder.rfb");
    const std::string missing = PathOf("missing_folder/x.rfb");
    const std::string underFile = PathOf("plain_file/x.rfb");
    const std::string folder = PathOf("folder.rfb");
    const struct {
        std::vector<std::string> outputs; // --out, and --png when given
        std::string reason;
    } cases[] = {
        {{missing},
         "cannot write '" + missing + "': the folder '" + PathOf("missing_folder") +
             "' does not exist"},
        {{underFile},
         "cannot write '" + underFile + "': '" + PathOf("plain_file") + "' is not a folder"},
        {{folder}, "cannot write '" + folder + "': it is a folder"},
        // Even root cannot make a file in /proc.
        {{"/proc/x.rfb"}, "cannot write '/proc/x.rfb': the folder '/proc' takes no new file ("},
        {{PathOf("good.rfb"), missing},
         "cannot write '" + missing + "': the folder '" + PathOf("missing_folder") +
             "' does not exist"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--demo", "--width", "16",        "--height",
                                         "8",      "--out",   c.outputs[0]};
        if (c.outputs.size() > 1) args.insert(args.end(), {"--png", c.outputs[1]});
        const TRun run = RunTool(args);
        EXPECT_EQ(run.Status, 1) << c.reason;
        // Nothing but the reason: no render ran.
        EXPECT_EQ(run.Err.rfind("torvane-render: " + c.reason, 0), 0u) << run.Err;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        EXPECT_TRUE(run.Out.empty());
    }
    // The checks leave nothing behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

TEST_F(TorvaneRender, ItsMessagesStartOnALineOfTheirOwn) {
    // The memory stream's texts end without a line end.
    std::ofstream(PathOf("empty.obj")).close();
    const struct {
        std::string obj, err;
    } cases[] = {
        {"/nonexistent/mesh.obj",
         "File error!\ntorvane-render: cannot read an OBJ mesh from '/nonexistent/mesh.obj'\n"},
        {PathOf("empty.obj"), "Memory error!\ntorvane-render: cannot read an OBJ mesh from '" +
                                  PathOf("empty.obj") + "'\n"},
    };
    for (const auto& c : cases) {
        const TRun run = RunTool({"--obj", c.obj, "--out", PathOf("x.rfb")});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, c.err);
    }
}

TEST_F(TorvaneRender, SaysOnceWhenTheEnvironmentPicturesAreMissing) {
    // A copy of the tool without the Textures folder beside it.
    const fs::path lone = folder_ / "lone" / "torvane-render";
    fs::create_directories(lone.parent_path());
    fs::copy_file(TORVANE_RENDER_TOOL, lone);
    const std::string warning = "torvane-render: warning: no environment pictures "
                                "(Environment_Sky.jpg, Environment_Sun.jpg) in '" +
                                (lone.parent_path() / "Textures").string() +
                                "'; the sky takes the environment colour\n";
    const struct {
        const char* exe;
        const char* sky;
        size_t warnings;
    } cases[] = {
        {lone.c_str(), "8", 1},
        {lone.c_str(), "0", 0}, // no sky light: the pictures do not matter
        {TORVANE_RENDER_TOOL, "8", 0},
    };
    for (const auto& c : cases) {
        const TRun run = RunTool({"--demo", "--width", "32", "--height", "16", "--sky", c.sky,
                                  "--out", PathOf("env.rfb")},
                                 nullptr, c.exe);
        ASSERT_EQ(run.Status, 0) << run.Err;
        size_t found = 0;
        for (size_t at = run.Err.find("environment pictures"); at != std::string::npos;
             at = run.Err.find("environment pictures", at + 1))
            ++found;
        EXPECT_EQ(found, c.warnings) << c.exe << " --sky " << c.sky << "\n" << run.Err;
        if (c.warnings != 0) {
            EXPECT_EQ(run.Err.rfind(warning, 0), 0u) << run.Err;
        }
    }
}

TEST_F(TorvaneRender, CtrlCCancelsAndStillWritesWhatWasRendered) {
    // Big enough to be still running when the first progress line appears.
    const TRun run =
        RunTool({"--demo", "--width", "1024", "--height", "1024", "--samples", "4", "--sky", "256",
                 "--out", PathOf("cut.rfb"), "--png", PathOf("cut.png")},
                "blocks");
    EXPECT_EQ(run.Status, 130) << run.Err;
    EXPECT_NE(run.Err.find("torvane-render: cancelled; wrote what was rendered"), std::string::npos)
        << run.Err;
    EXPECT_EQ(fs::file_size(folder_ / "cut.rfb"), 8u + 16u * 1024u * 1024u);
    EXPECT_TRUE(fs::exists(folder_ / "cut.png"));
    EXPECT_EQ(ReportLines(run.Out).at("width"), "1024");
}

// Renders give the same numbers everywhere: the demo scene at 64 x 32, one
// sample and one worker, as the first render of its process (the sky light's
// pattern state carries on from one render to the next), hashed over the
// whole float image. A change that is meant to alter the numbers updates the
// stored value in the same commit and says why.
class GoldenRender : public TorvaneRender {};

uint64_t Fnv1a64(const std::vector<uint8_t>& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

TEST_F(GoldenRender, DemoSceneKeepsItsNumbers) {
    const TRun run = RunTool({"--demo", "--width", "64", "--height", "32", "--samples", "1",
                              "--threads", "1", "--out", PathOf("golden.rfb")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<uint8_t> rfb = ReadBytes(PathOf("golden.rfb"));
    ASSERT_EQ(rfb.size(), 8u + 64u * 32u * 16u);
    EXPECT_EQ(Fnv1a64(rfb), 0x05169180793461bcull) << std::hex << "hash 0x" << Fnv1a64(rfb);
}

} // namespace

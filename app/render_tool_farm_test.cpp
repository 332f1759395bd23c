// torvane-render on many machines: the farm options, the turntable camera,
// the fingerprint, and whole farm runs of the tool in separate processes
// (by hand, and through GNU parallel) merged into the one-machine image.
#include "app/render_tool_farm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <numbers>

#include "app/render_tool_options.h"
#include "app/render_tool_scene.h"
#include "scene/scene3d.h"
#include "testing/program_run.h"
#include "testing/temp_folder.h"
#include "viewport/c3dtm.h"
#include "viewport/viewport3d.h"

namespace torvane::app::test {
namespace {

namespace fs = std::filesystem;
using program_run::ReadBytes;
using program_run::RunProgram;
using program_run::TRun;

// Puts a program name in front, as a real argv has one, and returns the parser's refusal, which is
// empty when the options are accepted. The list is taken by value because it is changed.
std::string Parse(std::vector<const char*> args, TRenderToolOptions* o) {
    args.insert(args.begin(), "torvane-render");
    return RenderTool_ParseOptions(static_cast<int>(args.size()), args.data(), o);
}

TEST(RenderFarmOptions, ReadsTilesFramesAndMerges) {
    TRenderToolOptions t;
    ASSERT_EQ(Parse({"--demo", "--tile", "3/16", "--out", "p.rfbt"}, &t), "");
    EXPECT_EQ(t.Farm.TileIndex, 3u);
    EXPECT_EQ(t.Farm.TileCount, 16u);

    TRenderToolOptions f;
    // The turntable value begins with a dash and is still read as a number: the parser takes the
    // word after --turntable as it stands.
    ASSERT_EQ(Parse({"--demo", "--frames", "7..120", "--turntable", "-2.5", "--out", "s.rfb"}, &f),
              "");
    EXPECT_TRUE(f.Farm.Frames);
    EXPECT_EQ(f.Farm.FirstFrame, 7u);
    EXPECT_EQ(f.Farm.LastFrame, 120u);
    EXPECT_EQ(f.Farm.Turntable, -2.5);
    // 0 is what a run without --tile has, so these frames are whole images.
    EXPECT_EQ(f.Farm.TileCount, 0u);

    // A merge takes no scene.
    TRenderToolOptions m;
    // The file list ends at "--out", the first word that starts with two dashes. "b c.rfbt" is one
    // argument and stays one file despite its space.
    ASSERT_EQ(Parse({"--merge", "a.rfbt", "b c.rfbt", "--out", "x.rfb", "--png", "x.png"}, &m), "");
    EXPECT_EQ(m.Farm.Merge, (std::vector<std::string>{"a.rfbt", "b c.rfbt"}));
    EXPECT_EQ(m.Out, "x.rfb");
    EXPECT_EQ(m.Png, "x.png");
}

TEST(RenderFarmOptions, RefusesWhatDoesNotFit) {
    // Reason is searched for within the message, so a row may give just a part of it. The rows
    // with "not '...'" also check that the refused value is quoted, and the row that ends in
    // "--tile" covers an option with no word after it.
    const struct {
        std::vector<const char*> Args;
        const char* Reason;
    } cases[] = {
        {{"--demo", "--tile", "4/4", "--out", "p"}, "--tile needs I/N with 0 <= I < N, not '4/4'"},
        {{"--demo", "--tile", "0/0", "--out", "p"}, "--tile needs I/N"},
        {{"--demo", "--tile", "1", "--out", "p"}, "--tile needs I/N"},
        {{"--demo", "--tile", "-1/4", "--out", "p"}, "--tile needs I/N"},
        {{"--demo", "--tile", "1/4x", "--out", "p"}, "--tile needs I/N"},
        {{"--demo", "--out", "p", "--tile"}, "--tile needs I/N with 0 <= I < N"},
        {{"--demo", "--frames", "3..1", "--turntable", "5", "--out", "s"},
         "--frames needs A..B with 0 <= A <= B, not '3..1'"},
        {{"--demo", "--frames", "1-3", "--turntable", "5", "--out", "s"}, "--frames needs A..B"},
        {{"--demo", "--frames", "1..3", "--turntable", "nan", "--out", "s"},
         "--turntable needs a number of degrees, not 'nan'"},
        {{"--demo", "--frames", "1..3", "--out", "s"},
         "--frames A..B and --turntable DEGREES go together"},
        {{"--demo", "--turntable", "5", "--out", "s"}, "go together"},
        {{"--demo", "--tile", "0/2", "--out", "p", "--png", "p.png"},
         "a tile has no image of its own: give --png to --merge"},
        {{"--merge", "--out", "x.rfb"}, "--merge needs the tile files"},
        {{"--merge", "a.rfbt"}, "--merge needs --out IMAGE.rfb"},
        {{"--merge", "a.rfbt", "--demo", "--out", "x.rfb"},
         "--merge joins tile files: it takes no scene"},
        {{"--merge", "a.rfbt", "--tile", "0/2", "--out", "x.rfb"},
         "--merge cannot be combined with --tile or --frames"},
    };
    for (const auto& c : cases) {
        // A new object for each row, because the parser leaves flags and merge files in the
        // options it fills.
        TRenderToolOptions o;
        EXPECT_NE(Parse(c.Args, &o).find(c.Reason), std::string::npos)
            << c.Reason << " / " << Parse(c.Args, &o);
    }
}

TEST(RenderFarm, FrameFilesNumberTheNameBeforeItsExtension) {
    // The rows cover a dot in a folder's name, a name that begins with its dot, two dots in one
    // name and a frame number of more than four digits.
    const struct {
        const char* File;
        uint32_t Frame;
        const char* Want;
    } cases[] = {
        {"spin.png", 1, "spin_0001.png"}, {"out/spin.rfb", 42, "out/spin_0042.rfb"},
        {"spin", 7, "spin_0007"},         {"out.d/spin", 7, "out.d/spin_0007"},
        {"out/.rfb", 3, "out/.rfb_0003"}, {"a.b.png", 12345, "a.b_12345.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(RenderFarm_FrameFile(c.File, c.Frame), c.Want) << c.File;
}

// The eye and the viewing direction of the render camera.
struct TEye {
    _ZK_VEC3D_F64 Position, Forward;
};
// Takes the eye from the finished camera matrix, not from the fields the turntable changes, so a
// target and a heading that were turned by different amounts would show up.
TEye EyeOf(TScene3D& scene) {
    const TViewport3D* v = scene.VP3D_GetViewport(scene.VP3D_GetRenderViewportIndex());
    _ZK_MAT4X4_F64 m;
    C3DTM_GetMatrixFromViewTD_f64(&m, &v->Camera_GetTransData());
    // Row vectors: the last row is where the eye is, the third row its +z
    // (it looks down -z).
    return {{m.m[3][0], m.m[3][1], m.m[3][2]}, {-m.m[2][0], -m.m[2][1], -m.m[2][2]}};
}

TEST(RenderFarm, TheTurntableTurnsTheCameraAboutTheScenesCentre) {
    TScene3D scene;
    RenderTool_BuildDemoScene(scene);
    RenderTool_FrameCamera(scene, 200, 100);
    // Move the camera's pivot off the centre: the turn is about the scene's
    // centre all the same.
    TViewport3D* v = scene.VP3D_GetViewport(scene.VP3D_GetRenderViewportIndex());
    C3DTM_TransData td = v->Camera_GetTransData();
    td.Target.x += 30.0;
    td.Target.y -= 12.0;
    v->Camera_SetTransData(td);
    _ZK_VEC3D_F64 lo, hi;
    ASSERT_TRUE(RenderTool_SceneBounds(scene, &lo, &hi));
    const double cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2;

    // Taken before the turntable exists, as the start that the frames below are measured from.
    const TEye before = EyeOf(scene);
    TTurntable turntable(scene, 30.0);
    // The jumbled order shows that a frame does not build on the one set before it. Frame 12 is 12
    // x 30 = 360 degrees and must land where frame 0 does.
    for (uint32_t frame : {3u, 1u, 12u, 0u}) {
        ASSERT_TRUE(turntable.SetFrame(frame));
        const TEye after = EyeOf(scene);
        // The expected eye is worked out with a plain rotation, apart from the code under test.
        // For frame 3 the angle is 90 degrees, so c is about 0, s is 1 and an offset (x, y) from
        // the centre becomes (-y, x).
        const double a = frame * 30.0 * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
        const double x = before.Position.x - cx, y = before.Position.y - cy;
        EXPECT_NEAR(after.Position.x, cx + x * c - y * s, 1e-9) << frame;
        EXPECT_NEAR(after.Position.y, cy + x * s + y * c, 1e-9) << frame;
        EXPECT_NEAR(after.Position.z, before.Position.z, 1e-9) << frame;
        // A direction has no position, so it is turned without the centre. Its components are at
        // most 1 in size, which allows a tighter tolerance than for the eye's position.
        EXPECT_NEAR(after.Forward.x, before.Forward.x * c - before.Forward.y * s, 1e-12) << frame;
        EXPECT_NEAR(after.Forward.y, before.Forward.x * s + before.Forward.y * c, 1e-12) << frame;
        EXPECT_NEAR(after.Forward.z, before.Forward.z, 1e-12) << frame;
    }
    // Nothing to turn about.
    TScene3D empty;
    EXPECT_FALSE(RenderFarm_TurnCamera(empty, 10.0));
}

// Provides a small OBJ file, a copy of it under another path and a set of render settings, so that
// a test can vary one input of the fingerprint at a time.
class RenderFarmFingerprint : public temp_folder::TTempFolderTest {
protected:
    RenderFarmFingerprint() : TTempFolderTest("farm_print_") {}
    void SetUp() override {
        TTempFolderTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so this stops before
        // files are written to a folder that may not exist.
        if (HasFatalFailure()) return;
        // The unnamed stream closes at the end of the statement, so the contents are written out
        // before the file is copied below.
        std::ofstream(PathOf("a.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        fs::create_directories(folder_ / "elsewhere");
        fs::copy_file(PathOf("a.obj"), PathOf("elsewhere/a.obj"));
        RenderSettings_SetDefault(&settings_);
        settings_.Width = 64;
        settings_.Height = 32;
    }
    // Runs the real option parser, so the arguments reach the fingerprint as they do in the tool.
    // The settings come in separately and are not derived from args: a test can change one and
    // keep the other.
    TRenderFingerprint Of(std::vector<std::string> args, const _RENDER_SETTINGS_PARAM& settings,
                          uint32_t sky = 8, double turn = 0.0) {
        args.insert(args.begin(), "torvane-render");
        std::vector<const char*> argv;
        // The pointers refer into the strings of args, which must not change from here on.
        for (const std::string& a : args) argv.push_back(a.c_str());
        TRenderToolOptions options;
        // The fatal ASSERT macros need a function that returns void, so this one uses EXPECT and
        // goes on.
        EXPECT_EQ(RenderTool_ParseOptions(int(argv.size()), argv.data(), &options), "");
        TRenderFingerprint f;
        std::string reason;
        EXPECT_TRUE(RenderFarm_Fingerprint(options, settings, sky, turn, &f, &reason)) << reason;
        return f;
    }

    _RENDER_SETTINGS_PARAM settings_;
};

TEST_F(RenderFarmFingerprint, CoversWhatDecidesThePixelsAndNothingElse) {
    const std::vector<std::string> base = {"--obj", PathOf("a.obj"), "--width", "64",    "--height",
                                           "32",    "--tile",        "0/4",     "--out", "p0.rfbt"};
    const TRenderFingerprint f = Of(base, settings_);
    EXPECT_EQ(f.Description, "OBJ a.obj, 64 x 32, 1 x 1 samples, sky 8");

    // Another job of the same render, on another machine.
    EXPECT_EQ(Of({"--threads", "7", "--obj", PathOf("elsewhere/a.obj"), "--width", "64", "--height",
                  "32", "--tile", "3/4", "--out", "/other/p3.rfbt"},
                 settings_)
                  .Hash,
              f.Hash);

    // From here the arguments stay the same and a single resolved value changes, which shows that
    // settings, sky and turn count by themselves.
    _RENDER_SETTINGS_PARAM samples = settings_;
    samples.SuperSampling = 2;
    _RENDER_SETTINGS_PARAM filter = settings_;
    filter.FilterRadius = 1.5f;
    EXPECT_NE(Of(base, samples).Hash, f.Hash);
    EXPECT_NE(Of(base, filter).Hash, f.Hash);
    EXPECT_NE(Of(base, settings_, 16).Hash, f.Hash);
    EXPECT_NE(Of(base, settings_, 8, 10.0).Hash, f.Hash);
    EXPECT_EQ(Of(base, settings_, 8, 10.0).Description,
              "OBJ a.obj, 64 x 32, 1 x 1 samples, sky 8, turned 10 degrees");
    std::vector<std::string> more = base;
    // The settings passed in are the same, so the difference comes from the extra words alone. The
    // jobs of one render therefore need the same spelling of their options.
    more.insert(more.end(), {"--samples", "1"});
    EXPECT_NE(Of(more, settings_).Hash, f.Hash); // an option given counts as given
    // The same path with other contents.
    std::ofstream(PathOf("a.obj"), std::ios::app) << "v 0 0 1\n";
    EXPECT_NE(Of(base, settings_).Hash, f.Hash);

    // A file that cannot be read.
    const char* argv[] = {"torvane-render", "--obj", "/nonexistent/b.obj", "--out", "p"};
    TRenderToolOptions options;
    // The parser accepts a path that does not exist; the failure comes when the fingerprint reads
    // the file.
    ASSERT_EQ(RenderTool_ParseOptions(5, argv, &options), "");
    TRenderFingerprint g;
    std::string reason;
    EXPECT_FALSE(RenderFarm_Fingerprint(options, settings_, 8, 0.0, &g, &reason));
    EXPECT_EQ(reason, "cannot read '/nonexistent/b.obj'");
}

// ---- Whole farm runs of the tool ----

class RenderFarmRun : public temp_folder::TTempFolderTest {
protected:
    RenderFarmRun() : TTempFolderTest("farm_run_") {}

    // Each call is a process of its own, so no generator state or other globals carry over from
    // one render to the next.
    static TRun Tool(const std::vector<std::string>& args) {
        return RunProgram(TORVANE_RENDER_TOOL, args);
    }
    // The demo scene's options: 320 x 256 pixels, 5 block rows.
    static std::vector<std::string> Demo(std::vector<std::string> more) {
        // The options that decide the pixels come first and in one order, so the tiles built from
        // them share a fingerprint.
        std::vector<std::string> args = {"--demo", "--width",   "320", "--height",
                                         "256",    "--threads", "2"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

TEST_F(RenderFarmRun, FourTilesInFourProcessesMergeIntoTheWholeRender) {
    const TRun whole = Tool(Demo({"--out", PathOf("whole.rfb"), "--png", PathOf("whole.png")}));
    ASSERT_EQ(whole.Status, 0) << whole.Err;

    std::vector<std::future<TRun>> jobs;
    for (int i = 0; i < 4; ++i) {
        const std::vector<std::string> args = Demo({"--tile", std::to_string(i) + "/4", "--out",
                                                    PathOf("part_" + std::to_string(i) + ".rfbt")});
        // The launch policy makes the processes overlap instead of running when get() is called.
        // args is captured by copy because the loop's variable is gone before the thread may have
        // finished with it.
        jobs.push_back(std::async(std::launch::async, [args] { return Tool(args); }));
    }
    for (auto& job : jobs) {
        // If the assertion below ends the test early, the futures still left wait for their
        // threads as they are destroyed, so those jobs end before the fixture is torn down.
        const TRun run = job.get();
        ASSERT_EQ(run.Status, 0) << run.Err;
    }
    const std::vector<std::string> parts = {PathOf("part_0.rfbt"), PathOf("part_1.rfbt"),
                                            PathOf("part_2.rfbt"), PathOf("part_3.rfbt")};
    std::vector<std::string> merge = {"--merge"};
    merge.insert(merge.end(), {parts[3], parts[1], parts[0], parts[2]}); // any order
    merge.insert(merge.end(), {"--out", PathOf("merged.rfb"), "--png", PathOf("merged.png")});
    const TRun merged = Tool(merge);
    ASSERT_EQ(merged.Status, 0) << merged.Err;
    const std::vector<uint8_t> a = ReadBytes(PathOf("whole.rfb")),
                               b = ReadBytes(PathOf("merged.rfb"));
    // The file is 8 bytes followed by 16 a pixel, four floats: 8 + 16 x 81920 = 1310728. The check
    // also keeps two empty reads from comparing equal.
    ASSERT_EQ(a.size(), 8u + 16u * 320u * 256u);
    // Compared inside EXPECT_TRUE so that a difference does not print more than a million bytes,
    // as EXPECT_EQ might.
    EXPECT_TRUE(a == b) << "the merged image differs from the whole render";
    EXPECT_TRUE(ReadBytes(PathOf("whole.png")) == ReadBytes(PathOf("merged.png")));

    // A tile of another scene: OBJ files at the same size and tiling.
    const TRun other =
        Tool({"--obj", TORVANE_TESTDATA_DIR "/teapot.obj", "--width", "320", "--height", "256",
              "--threads", "2", "--tile", "2/4", "--out", PathOf("teapot_2.rfbt")});
    // This part has the image size and the tile number of the one it replaces below, so the
    // refusal has to come from the fingerprint.
    ASSERT_EQ(other.Status, 0) << other.Err;
    // The same contents under another name: a duplicate must be found by its tile number, not by
    // its path.
    fs::copy_file(parts[1], PathOf("copy_1.rfbt"));
    // The expected texts are compared whole. Rows 124-187, 64 of them, follow from the height of
    // 256 and the way its block rows are shared among four tiles, so a change of the size in Demo
    // changes this text as well.
    const struct {
        const char* What;
        std::vector<std::string> Parts;
        std::string Says;
    } cases[] = {
        {"a missing part",
         {parts[0], parts[1], parts[3]},
         "torvane-render: tile 2/4 is missing (rows 124-187 not covered)"},
        {"a part of another scene",
         {parts[0], parts[1], PathOf("teapot_2.rfbt"), parts[3]},
         "torvane-render: '" + PathOf("teapot_2.rfbt") +
             "' is from another scene or other settings (\"OBJ teapot.obj, 320 x 256, 1 x 1 "
             "samples, sky 8\", not \"demo scene, 320 x 256, 1 x 1 samples, sky 8\" like '" +
             parts[0] + "')"},
        {"a duplicated part",
         {parts[0], parts[1], PathOf("copy_1.rfbt"), parts[2], parts[3]},
         "torvane-render: tile 1/4 is given twice: '" + parts[1] + "' and '" +
             PathOf("copy_1.rfbt") + "'"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--merge"};
        args.insert(args.end(), c.Parts.begin(), c.Parts.end());
        args.insert(args.end(), {"--out", PathOf("bad.rfb"), "--png", PathOf("bad.png")});
        const TRun run = Tool(args);
        EXPECT_EQ(run.Status, 1) << c.What;
        // The whole error output has to match, so a second line or a stray warning fails the test
        // too.
        EXPECT_EQ(run.Err, c.Says + "\n") << c.What;
        // Neither output may appear, which holds as long as the parts are checked before the first
        // file is written.
        EXPECT_FALSE(fs::exists(PathOf("bad.rfb"))) << c.What;
        EXPECT_FALSE(fs::exists(PathOf("bad.png"))) << c.What;
    }
}

TEST_F(RenderFarmRun, ACancelledTileIsNotWritten) {
    // Big enough to be still running when the first progress line appears:
    // a tile cut short would merge into an image with a hole.
    const TRun run = RunProgram(TORVANE_RENDER_TOOL,
                                {"--demo", "--width", "1024", "--height", "1024", "--samples", "4",
                                 "--sky", "256", "--tile", "1/2", "--out", PathOf("part_1.rfbt")},
                                "blocks");
    // 130 is the usual exit status for a run ended by an interrupt, 128 + 2 for SIGINT.
    EXPECT_EQ(run.Status, 130) << run.Err;
    EXPECT_NE(run.Err.find("torvane-render: cancelled; the tile was not written"),
              std::string::npos)
        << run.Err;
    EXPECT_FALSE(fs::exists(PathOf("part_1.rfbt")));
    // The folder must be empty, so a leftover temporary file would fail here even though the tile
    // itself is absent.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 0);
}

TEST_F(RenderFarmRun, GnuParallelRunsTheTilesAsTheReadmeShows) {
    if (RunProgram("parallel", {"--version"}).Status != 0)
        GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
    // The README's command with the local machine (":") as the only host;
    // remote hosts are more --sshlogin entries.
    std::vector<std::string> args = {
        "--will-cite", "--sshlogin", "4/:", "--halt", "now,fail=1", TORVANE_RENDER_TOOL};
    const std::vector<std::string> demo = Demo({});
    args.insert(args.end(), demo.begin(), demo.end());
    // parallel runs the command once for each word after ":::" and puts that word in place of
    // "{}", so the first job gets "--tile 0/4" and writes part_0.rfbt. "4/:" allows four jobs at a
    // time on this machine, and "now,fail=1" stops the rest at the first failure.
    args.insert(args.end(),
                {"--tile", "{}/4", "--out", PathOf("part_{}.rfbt"), ":::", "0", "1", "2", "3"});
    const TRun farm = RunProgram("parallel", args);
    ASSERT_EQ(farm.Status, 0) << farm.Err;
    const TRun merged =
        Tool({"--merge", PathOf("part_0.rfbt"), PathOf("part_1.rfbt"), PathOf("part_2.rfbt"),
              PathOf("part_3.rfbt"), "--out", PathOf("merged.rfb")});
    ASSERT_EQ(merged.Status, 0) << merged.Err;
    // The reference image uses the same Demo options in a single process, without tiles.
    ASSERT_EQ(Tool(Demo({"--out", PathOf("whole.rfb")})).Status, 0);
    EXPECT_TRUE(ReadBytes(PathOf("whole.rfb")) == ReadBytes(PathOf("merged.rfb")));
}

TEST_F(RenderFarmRun, AFrameAloneEqualsTheSameFrameOfARun) {
    // At 40 degrees a frame these are turns of 0, 40 and 80 degrees.
    const TRun run =
        Tool({"--demo", "--width", "96", "--height", "48", "--frames", "0..2", "--turntable", "40",
              "--out", PathOf("spin.rfb"), "--png", PathOf("spin.png")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    for (const char* name : {"spin_0000.rfb", "spin_0001.rfb", "spin_0002.rfb", "spin_0000.png",
                             "spin_0001.png", "spin_0002.png"})
        EXPECT_TRUE(fs::exists(PathOf(name))) << name;
    // A range of one frame. The output is numbered by the frame itself, not by its place in the
    // run, hence one_0002.rfb further down.
    const TRun alone = Tool({"--demo", "--width", "96", "--height", "48", "--frames", "2..2",
                             "--turntable", "40", "--out", PathOf("one.rfb")});
    ASSERT_EQ(alone.Status, 0) << alone.Err;
    // Byte equality needs both the camera and the random generators to be put back for each frame:
    // in the long run, two renders have gone before this one.
    EXPECT_TRUE(ReadBytes(PathOf("spin_0002.rfb")) == ReadBytes(PathOf("one_0002.rfb")));
    // Frame 0 is the unturned camera; a turned frame shows another view.
    ASSERT_EQ(
        Tool({"--demo", "--width", "96", "--height", "48", "--out", PathOf("still.rfb")}).Status,
        0);
    // A turn of 0 still goes through the turntable, where the target becomes centre + (target -
    // centre), and the image must match a render that does not use it.
    EXPECT_TRUE(ReadBytes(PathOf("spin_0000.rfb")) == ReadBytes(PathOf("still.rfb")));
    // Without this check, a turntable that did nothing would pass the comparisons above.
    EXPECT_FALSE(ReadBytes(PathOf("spin_0001.rfb")) == ReadBytes(PathOf("still.rfb")));
}

} // namespace
} // namespace torvane::app::test

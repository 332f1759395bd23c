/*
 * Runs the option parser on made-up command lines and checks both the returned reason and the
 * filled struct. The Parse helper stands in for main's arguments, and the tests cover accepted
 * lines, refused lines and help. Reasons are compared word for word, so rewording a message in the
 * parser means changing the table here as well.
 */
#include "app/render_tool_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The vector is taken by value, so adding the program name leaves a caller's table unchanged. The
// parser skips argv[0]; without that entry the first option would be lost. No null pointer follows
// the last argument, so reading must be bounded by argc.
std::string Parse(std::vector<const char*> args, TRenderToolOptions* o) {
    args.insert(args.begin(), "torvane-render");
    return RenderTool_ParseOptions(static_cast<int>(args.size()), args.data(), o);
}

TEST(RenderToolOptions, ReadsEveryOption) {
    TRenderToolOptions o;
    // Height 2000, samples 4 and sky 0 sit exactly on their limits, which shows that the ranges
    // are inclusive. ASSERT stops the test here if parsing fails, since the fields would then hold
    // only defaults.
    ASSERT_EQ(Parse({"--obj",     "a.obj", "b c.obj", "--width", "640",       "--height", "2000",
                     "--samples", "4",     "--sky",   "0",       "--threads", "3",        "--out",
                     "x.rfb",     "--png", "x.png",   "--obj",   "d.obj",     "--up",     "y"},
                    &o),
              "");
    EXPECT_FALSE(o.Demo);
    // The second --obj adds to the first instead of replacing it, and a name with a space stays
    // whole because arguments are not split again.
    EXPECT_EQ(o.Objs, (std::vector<std::string>{"a.obj", "b c.obj", "d.obj"}));
    EXPECT_EQ(o.Width, 640u);
    EXPECT_EQ(o.Height, 2000u);
    EXPECT_EQ(o.Samples, 4u);
    EXPECT_EQ(o.Sky, 0u);
    EXPECT_EQ(o.Threads, 3u);
    EXPECT_EQ(o.Out, "x.rfb");
    EXPECT_EQ(o.Png, "x.png");
    EXPECT_TRUE(o.ObjYUp);

    TRenderToolOptions d;
    // The shortest line that renders: one source and one output. The checks after it pin the
    // defaults, and no given flag may be set.
    ASSERT_EQ(Parse({"--demo", "--out", "demo.rfb"}, &d), "");
    EXPECT_TRUE(d.Demo);
    EXPECT_EQ(d.Width, 1024u);
    EXPECT_EQ(d.Height, 512u);
    EXPECT_EQ(d.Samples, 1u);
    EXPECT_EQ(d.Sky, 8u);
    EXPECT_EQ(d.Threads, 0u);
    EXPECT_TRUE(d.Png.empty());
    EXPECT_FALSE(d.ObjYUp);
    EXPECT_FALSE(d.WidthGiven || d.HeightGiven || d.SamplesGiven || d.SkyGiven);

    // A scene file, and a scene file to write: only the options given
    // override the file's own settings.
    TRenderToolOptions s;
    // Sky is given as 0 on purpose: SkyGiven has to come from the option's presence, as a test for
    // a nonzero value would miss it.
    ASSERT_EQ(Parse({"--scene", "room.tvs", "--height", "300", "--sky", "0", "--out", "r.rfb",
                     "--save-scene", "copy.tvs"},
                    &s),
              "");
    EXPECT_EQ(s.Scene, "room.tvs");
    EXPECT_EQ(s.SaveScene, "copy.tvs");
    EXPECT_FALSE(s.WidthGiven);
    EXPECT_TRUE(s.HeightGiven);
    EXPECT_FALSE(s.SamplesGiven);
    EXPECT_TRUE(s.SkyGiven);
    TRenderToolOptions only;
    // Saving a scene counts as output, so --out may be left off.
    ASSERT_EQ(Parse({"--demo", "--save-scene", "d.tvs"}, &only), "");
    EXPECT_TRUE(only.Out.empty());

    // The last --up counts.
    TRenderToolOptions up;
    // The first --up sets ObjYUp to true and the second has to clear it again; a parser that only
    // ever set the flag would fail here.
    ASSERT_EQ(Parse({"--demo", "--out", "demo.rfb", "--up", "y", "--up", "z"}, &up), "");
    EXPECT_FALSE(up.ObjYUp);
}

TEST(RenderToolOptions, RefusesBadOptionsWithAOneLineReason) {
    // Lines with a malformed option fail inside the parsing loop; those with a bad combination get
    // through it and fail in the checks afterwards. The numbers 0, 2001 and 5 lie one step outside
    // their ranges, "2.5" must not be read as 2, and 99999999999 is beyond 32 bits, so it must be
    // refused and not wrapped into range.
    const struct {
        std::vector<const char*> args;
        const char* reason;
    } cases[] = {
        {{"--out", "x.rfb"}, "nothing to render: give --demo, --obj FILE or --scene FILE.tvs"},
        {{"--demo"}, "--out IMAGE.rfb is required"},
        {{"--demo", "--obj", "a.obj", "--out", "x"},
         "--demo, --obj and --scene cannot be combined"},
        {{"--scene", "a.tvs", "--demo", "--out", "x"},
         "--demo, --obj and --scene cannot be combined"},
        {{"--scene", "--out", "x"}, "--scene needs a file name"},
        {{"--demo", "--save-scene"}, "--save-scene needs a file name"},
        {{"--demo", "--save-scene", "d.tvs", "--png", "x.png"},
         "--png needs --out IMAGE.rfb as well"},
        {{"--obj", "--out", "x"}, "--obj needs at least one file"},
        {{"--demo", "--out"}, "--out needs a file name"},
        {{"--demo", "--out", "x", "--png", "--sky", "3"}, "--png needs a file name"},
        {{"--demo", "--out", "x", "--width", "0"},
         "--width needs a number from 1 to 2000, not '0'"},
        {{"--demo", "--out", "x", "--height", "2001"},
         "--height needs a number from 1 to 2000, not '2001'"},
        {{"--demo", "--out", "x", "--samples", "5"},
         "--samples needs a number from 1 to 4, not '5'"},
        {{"--demo", "--out", "x", "--samples", "2.5"},
         "--samples needs a number from 1 to 4, not '2.5'"},
        {{"--demo", "--out", "x", "--sky", "-1"}, "--sky needs a number from 0 to 1024, not '-1'"},
        {{"--demo", "--out", "x", "--threads"}, "--threads needs a number from 1 to 1024"},
        {{"--demo", "--out", "x", "--width", "99999999999"},
         "--width needs a number from 1 to 2000, not '99999999999'"},
        {{"--demo", "--out", "x", "--up", "x"}, "--up needs y or z, not 'x'"},
        {{"--demo", "--out", "x", "--up", "Y"}, "--up needs y or z, not 'Y'"},
        {{"--demo", "--out", "x", "--up"}, "--up needs y or z"},
        {{"--demo", "--out", "x", "--fast"}, "unknown option '--fast'"},
        {{"--demo", "--out", "x", "stray"}, "unknown option 'stray'"},
    };
    for (const auto& c : cases) {
        TRenderToolOptions o;
        // 77 is neither the default 1024 nor a width used in the table, so both a reset and a
        // partly written struct would show.
        o.Width = 77;
        // EXPECT lets the remaining cases run after a mismatch.
        EXPECT_EQ(Parse(c.args, &o), c.reason);
        EXPECT_EQ(o.Width, 77u) << "options are untouched on failure";
    }
}

TEST(RenderToolOptions, HelpStopsParsing) {
    TRenderToolOptions o;
    // "--bogus" would be refused if it were reached, and no source or output is given, so success
    // shows that help skips both kinds of check.
    EXPECT_EQ(Parse({"--help", "--bogus"}, &o), "");
    EXPECT_TRUE(o.Help);
    EXPECT_NE(std::string(RenderTool_Usage()).find("--out"), std::string::npos);
}

} // namespace

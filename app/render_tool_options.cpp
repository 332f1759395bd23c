/*
 * Turns the command line into a TRenderToolOptions in one left-to-right pass, then checks the
 * combination as a whole. A step that takes a value moves the index past it, so the loop lands on
 * the next option. Parsing fills a local copy, and the caller's struct is written only when the
 * returned string is empty, which means success or help. Checks across options wait until the loop
 * has ended, so they do not depend on the order of the arguments.
 */
#include "app/render_tool_options.h"

#include <algorithm>
#include <cstring>

#include "app/command_line.h"

// The ranges and defaults in this text are typed by hand: a change to the numbers table below or
// to the struct's initialisers needs the same change here.
const char* RenderTool_Usage() {
    return "usage: torvane-render [--demo | --obj FILE... | --scene FILE.tvs] [--up y|z]\n"
           "                      [--width W] [--height H] [--samples N] [--sky Q] [--threads T]\n"
           "                      [--out IMAGE.rfb] [--png IMAGE.png] [--save-scene FILE.tvs]\n"
           "  --demo        the built-in scene: primitives on a plane, a light plane, the sky\n"
           "  --obj FILE... OBJ files placed as fixed meshes with the default material\n"
           "  --up y|z      the OBJ files' up axis (default z; y: turned +90 degrees about x)\n"
           "  --scene FILE  a saved scene, rendered with its own camera, size, samples and\n"
           "                sky unless the options below are given\n"
           "  --width W     image width in pixels, 1 to 2000 (default 1024)\n"
           "  --height H    image height in pixels, 1 to 2000 (default 512)\n"
           "  --samples N   N x N samples per pixel, N from 1 to 4 (default 1)\n"
           "  --sky Q       sky light sample points, 0 to 1024 (default 8; 0: no sky light)\n"
           "  --threads T   worker threads, 1 to 1024 (default: one per logical processor)\n"
           "  --out FILE    the raw float bitmap (RFB) to write\n"
           "  --png FILE    also write the display image (gamma 1/2.2) as PNG\n"
           "  --save-scene FILE  write the scene, its camera and settings as a scene file\n"
           "                (without --out nothing is rendered)\n";
}

std::string RenderTool_ParseOptions(int argc, const char* const* argv,
                                    TRenderToolOptions* options) {
    TRenderToolOptions o;
    // With argc 0 the end would fall before argv + 1; the max turns that into an empty range. With
    // argc 3 the list holds argv[1] and argv[2].
    o.Farm.Arguments.assign(argv + 1, argv + std::max(argc, 1));
    struct TNumber {
        const char* Name;
        uint32_t Lo, Hi;
        uint32_t* Value;
        bool* Given;
    };
    // The Value and Given pointers lead into o, so a parsed number lands directly in the local
    // copy. Threads has no Given flag, hence the null tested before the flag is set.
    const TNumber numbers[] = {
        {"--width", 1, 2000, &o.Width, &o.WidthGiven},
        {"--height", 1, 2000, &o.Height, &o.HeightGiven},
        {"--samples", 1, 4, &o.Samples, &o.SamplesGiven},
        {"--sky", 0, 1024, &o.Sky, &o.SkyGiven},
        {"--threads", 1, 1024, &o.Threads, nullptr},
    };
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Help ends parsing at once: later arguments are not looked at and no scene or output is
        // demanded. A bad option before it is still reported first.
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            o.Help = true;
            *options = o;
            return std::string();
        }
        if (std::strcmp(arg, "--demo") == 0) {
            o.Demo = true;
            continue;
        }
        if (std::strcmp(arg, "--obj") == 0) {
            // Files of a repeated --obj are appended, so the count is compared with the one before
            // this option. An --obj without files is refused even when an earlier one supplied
            // some.
            const size_t before = o.Objs.size();
            while (i + 1 < argc && !CommandLine_IsOption(argv[i + 1])) o.Objs.push_back(argv[++i]);
            if (o.Objs.size() == before) return "--obj needs at least one file";
            continue;
        }
        if (std::strcmp(arg, "--up") == 0) {
            // A missing value becomes an empty string, which matches neither axis, so one test
            // covers both failures. The reason gets a null instead and then quotes no value.
            const char* axis = hasValue ? argv[i + 1] : "";
            if (std::strcmp(axis, "y") != 0 && std::strcmp(axis, "z") != 0)
                return "--up needs y or z" + CommandLine_NotValue(hasValue ? axis : nullptr);
            o.ObjYUp = axis[0] == 'y';
            ++i;
            continue;
        }
        const struct {
            const char* Name;
            std::string* Value;
        } files[] = {{"--out", &o.Out},
                     {"--png", &o.Png},
                     {"--scene", &o.Scene},
                     {"--save-scene", &o.SaveScene}};
        std::string* file = nullptr;
        for (const auto& f : files)
            if (std::strcmp(arg, f.Name) == 0) file = f.Value;
        if (file != nullptr) {
            // A following option is not taken as a file name: "--scene --out x" reports a missing
            // name for --scene instead of opening "--out".
            if (!hasValue || CommandLine_IsOption(argv[i + 1]))
                return std::string(arg) + " needs a file name";
            *file = argv[++i];
            continue;
        }
        std::string farmReason;
        // True means the option belonged to the farm, whether or not its value was good, so the
        // reason decides between failing and going on. False leaves the argument to the number
        // table.
        if (RenderFarm_ParseOption(argc, argv, &i, &o.Farm, &farmReason)) {
            if (!farmReason.empty()) return farmReason;
            continue;
        }
        const TNumber* number = nullptr;
        for (const TNumber& n : numbers)
            if (std::strcmp(arg, n.Name) == 0) number = &n;
        if (number == nullptr) return "unknown option '" + std::string(arg) + "'";
        // A value such as "-1" goes to the number parser without an option test, so the reason can
        // quote it along with the range.
        if (!hasValue ||
            !CommandLine_ParseNumber(argv[i + 1], number->Lo, number->Hi, number->Value))
            return CommandLine_NumberReason(number->Name, number->Lo, number->Hi,
                                            hasValue ? argv[i + 1] : nullptr);
        // The flag records presence, not difference: "--width 1024" equals the default but still
        // overrides a scene file's width.
        if (number->Given != nullptr) *number->Given = true;
        ++i;
    }
    std::string farm = RenderFarm_CheckOptions(o);
    // A merge leaves here even on success, before the checks that require a scene source and an
    // output.
    if (!farm.empty() || !o.Farm.Merge.empty()) {
        if (farm.empty()) *options = o; // --merge renders nothing
        return farm;
    }
    // Counts kinds of source, not files: "--obj a.obj b.obj" is one, and adding --demo makes two.
    const int sources = int(o.Demo) + int(!o.Objs.empty()) + int(!o.Scene.empty());
    if (sources > 1) return "--demo, --obj and --scene cannot be combined";
    if (sources == 0) return "nothing to render: give --demo, --obj FILE or --scene FILE.tvs";
    if (o.Out.empty() && o.SaveScene.empty()) return "--out IMAGE.rfb is required";
    // Past the previous check an empty Out means that only a scene file is written, so there would
    // be no rendered image for the PNG.
    if (o.Out.empty() && !o.Png.empty()) return "--png needs --out IMAGE.rfb as well";
    *options = o;
    return std::string();
}

/*
 * Turns the command line of viewport_snapshot into a TSnapshotOptions, or into a one-line reason
 * why it can't. A single pass over the arguments fills a local copy, and the loop index moves past
 * each value as its option takes it. The first error ends the pass, and the caller's options are
 * written only on success or for --help. Rules that span several options are checked after the
 * loop.
 */
#include "tools/viewport_snapshot/snapshot_options.h"

#include "app/command_line.h"

const char* Snapshot_Usage() {
    return "usage: viewport_snapshot [--demo | --obj FILE...] [--width W] [--height H]\n"
           "                         [--view persp|ortho|top] [--select N] [--frames N]\n"
           "                         [--driver gdi|gl] --png OUT.png\n"
           "  --demo        the built-in scene: primitives on a plane and a light plane\n"
           "  --obj FILE... OBJ files placed as fixed meshes\n"
           "  --width W     viewport width in pixels, 1 to 8192 (default 1024)\n"
           "  --height H    viewport height in pixels, 1 to 8192 (default 512)\n"
           "  --view V      persp, ortho or top (default persp)\n"
           "  --select N    select object N (from 0), outlined in black\n"
           "  --frames N    draw N frames after a first one and report the median time\n"
           "                (default 1)\n"
           "  --driver D    the displayer: gdi (software, the default) or gl (OpenGL 3.3\n"
           "                in an offscreen framebuffer; needs a display, such as Xvfb)\n"
           "  --png FILE    the picture of the last frame to write\n"
           "Prints width, height, triangles, frames and frame_ms (milliseconds per frame,\n"
           "drawing only) as 'name: value' lines.\n";
}

std::string Snapshot_ParseOptions(int argc, const char* const* argv, TSnapshotOptions* options) {
    TSnapshotOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Reads the current option's value into out and steps i over it, so the loop doesn't take
        // the number for an option. On a missing or refused value i stays put and the reason is
        // returned, which the check at the loop's end passes on.
        auto number = [&](uint32_t lo, uint32_t hi, uint32_t* out) -> std::string {
            if (value == nullptr || !CommandLine_ParseNumber(value, lo, hi, out))
                return CommandLine_NumberReason(arg, lo, hi, value);
            ++i;
            return std::string();
        };
        std::string error;
        if (arg == "--help" || arg == "-h") {
            // Help returns at once, so later arguments aren't looked at and --png isn't required.
            // An error in an earlier argument still wins.
            o.Help = true;
            *options = o;
            return std::string();
        } else if (arg == "--demo") {
            o.Demo = true;
        } else if (arg == "--obj") {
            // Needs one file, then takes arguments up to the next option. With "--obj a.obj b.obj
            // --png x.png" two files are stored and i rests on b.obj, so the loop goes on at
            // --png. A second --obj adds to the list.
            if (value == nullptr || CommandLine_IsOption(value))
                return "--obj needs at least one file";
            while (i + 1 < argc && !CommandLine_IsOption(argv[i + 1])) o.Objs.push_back(argv[++i]);
        } else if (arg == "--width") {
            error = number(1, 8192, &o.Width);
        } else if (arg == "--height") {
            error = number(1, 8192, &o.Height);
        } else if (arg == "--frames") {
            error = number(1, 100000, &o.Frames);
        } else if (arg == "--select") {
            uint32_t n = 0;
            // The upper limit is the largest int32_t, so the cast below can't give a negative
            // index, which would read as no selection.
            error = number(0, 0x7FFFFFFF, &n);
            o.Select = int32_t(n);
        } else if (arg == "--view") {
            const std::string v = value != nullptr ? value : "";
            if (v == "persp")
                o.View = 0;
            else if (v == "ortho")
                o.View = 1;
            else if (v == "top")
                o.View = 2;
            else
                return "--view needs persp, ortho or top" + CommandLine_NotValue(value);
            ++i;
        } else if (arg == "--driver" || arg == "--png") {
            // The driver's name isn't checked here; SnapshotDriver_Create refuses unknown ones.
            if (value == nullptr || CommandLine_IsOption(value)) return arg + " needs a value";
            (arg == "--driver" ? o.Driver : o.Png) = value;
            ++i;
        } else {
            return "unknown option '" + arg + "'";
        }
        if (!error.empty()) return error;
    }
    // Checked after the loop, so the order of the two options doesn't matter. Giving neither is
    // accepted.
    if (o.Demo && !o.Objs.empty()) return "--demo and --obj exclude each other";
    if (o.Png.empty()) return "--png OUT.png is required";
    *options = o;
    return std::string();
}

// The command line of torvane-render.
//
//   torvane-render [--demo | --obj FILE... | --scene FILE.tvs] [--up y|z]
//                  [--width W] [--height H] [--samples N] [--sky Q] [--threads T]
//                  [--out IMAGE.rfb] [--png IMAGE.png] [--save-scene FILE.tvs]
//
// and the farm options (--tile, --merge, --frames, --turntable), whose usage
// is RenderFarm_Usage (app/render_tool_farm.h).
#ifndef TORVANE_APP_RENDER_TOOL_OPTIONS_H
#define TORVANE_APP_RENDER_TOOL_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "app/render_tool_farm.h"

struct TRenderToolOptions {
    bool Demo = false;             // render the built-in demo scene
    std::vector<std::string> Objs; // OBJ files placed as fixed meshes
    bool ObjYUp = false;           // --up y: the OBJ files' up axis is +y (turned to +z)
    std::string Scene;             // a scene file to render with its own camera and settings
    uint32_t Width = 1024;         // 1 ... 2000
    uint32_t Height = 512;         // 1 ... 2000
    uint32_t Samples = 1;          // samples per pixel side, 1 ... 4
    uint32_t Sky = 8;              // sky light sample points, 0 (no sky light) ... 1024
    uint32_t Threads = 0;          // worker threads, 0: one per logical processor
    std::string Out;               // the raw float bitmap file to write
    std::string Png;               // the display image to write, or empty
    std::string SaveScene;         // the scene file to write, or empty
    // Which of width, height, samples and sky the command line gave (they
    // override a scene file's own).
    bool WidthGiven = false, HeightGiven = false, SamplesGiven = false, SkyGiven = false;
    TRenderFarmOptions Farm; // --tile, --merge, --frames, --turntable
    bool Help = false;       // --help: print the usage and stop
};

// The usage text (several lines, ending with a line feed).
const char* RenderTool_Usage();

// Parses argv[1 ...]. One of --demo, --obj and --scene is needed, and --out
// or --save-scene (or both), except with --merge, which takes no scene
// (RenderFarm_CheckOptions says how the farm options combine). On success returns an empty string
// and fills options; otherwise returns a one-line reason ("--width needs a number from 1 to 2000,
// not 'x'").
std::string RenderTool_ParseOptions(int argc, const char* const* argv, TRenderToolOptions* options);

#endif

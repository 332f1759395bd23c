// The command line of torvane-render.
//
//   torvane-render [--demo | --obj FILE...] [--up y|z] [--width W] [--height H]
//                  [--samples N] [--sky Q] [--threads T] --out IMAGE.rfb
//                  [--png IMAGE.png]
#ifndef TORVANE_APP_RENDER_TOOL_OPTIONS_H
#define TORVANE_APP_RENDER_TOOL_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

struct TRenderToolOptions {
    bool Demo = false;             // render the built-in demo scene
    std::vector<std::string> Objs; // OBJ files placed as fixed meshes
    bool ObjYUp = false;           // --up y: the OBJ files' up axis is +y (turned to +z)
    uint32_t Width = 1024;         // 1 ... 2000
    uint32_t Height = 512;         // 1 ... 2000
    uint32_t Samples = 1;          // samples per pixel side, 1 ... 4
    uint32_t Sky = 8;              // sky light sample points, 0 (no sky light) ... 1024
    uint32_t Threads = 0;          // worker threads, 0: one per logical processor
    std::string Out;               // the raw float bitmap file to write
    std::string Png;               // the display image to write, or empty
    bool Help = false;             // --help: print the usage and stop
};

// The usage text (several lines, ending with a line feed).
const char* RenderTool_Usage();

// Parses argv[1 ...]. On success returns an empty string and fills options;
// otherwise returns a one-line reason ("--width needs a number from 1 to
// 2000, not 'x'").
std::string RenderTool_ParseOptions(int argc, const char* const* argv, TRenderToolOptions* options);

#endif

// The command line of viewport_snapshot.
//
//   viewport_snapshot [--demo | --obj FILE...] [--width W] [--height H]
//                     [--view persp|ortho|top] [--select N] [--frames N]
//                     [--driver gdi|gl] --png OUT.png
#ifndef TORVANE_TOOLS_VIEWPORT_SNAPSHOT_SNAPSHOT_OPTIONS_H
#define TORVANE_TOOLS_VIEWPORT_SNAPSHOT_SNAPSHOT_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

struct TSnapshotOptions {
    bool Demo = false;             // the built-in demo scene
    std::vector<std::string> Objs; // OBJ files placed as fixed meshes
    uint32_t Width = 1024;         // viewport window, 1 ... 8192
    uint32_t Height = 512;         // 1 ... 8192
    uint32_t View = 0;             // _VIEW3D_TYPE: persp 0, ortho 1, top 2
    int32_t Select = -1;           // the selected object, -1 for none
    uint32_t Frames = 1;           // frames timed, 1 ... 100000
    std::string Driver = "gdi";    // the displayer
    std::string Png;               // the picture to write
    bool Help = false;             // --help: print the usage and stop
};

// The usage text (several lines, ending with a line feed).
const char* Snapshot_Usage();

// Parses argv[1 ...]: an empty string and options filled, or a one-line
// reason ("--frames needs a number from 1 to 100000, not 'x'").
std::string Snapshot_ParseOptions(int argc, const char* const* argv, TSnapshotOptions* options);

#endif

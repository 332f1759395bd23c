// torvane-render on many machines: one tile of a render (--tile I/N), the
// merge of the tiles (--merge), and turntable frames (--frames A..B
// --turntable DEGREES), so that a batch system (GNU parallel, a Slurm job
// array) can spread one render or one animation over the machines it has.
//
//   torvane-render SCENE... --tile I/N --out PART.rfbt
//   torvane-render --merge PART.rfbt... --out IMAGE.rfb [--png IMAGE.png]
//   torvane-render SCENE... --frames A..B --turntable DEGREES --out NAME.rfb
//
// A tile is a band of whole block rows (render/render_rows.h) and its file
// (io/rfb_tile.h) carries a fingerprint of everything that decides the
// pixels: the scene file or OBJ files' bytes (not their paths, which differ
// from machine to machine), the options, the render settings, the frame's
// turn and the environment pictures. Parts merge only when their
// fingerprints agree, and the merged image equals the one-machine render
// byte for byte.
//
// Frame k is rendered with the render camera turned k x DEGREES about the
// vertical axis through the centre of the scene's geometry; its outputs are
// NAME_0001.rfb and so on (four digits, more when needed), so one job may
// take one frame and give the same image as a job taking all of them.
//
// Threads: call on the tool's main thread.
#ifndef TORVANE_APP_RENDER_TOOL_FARM_H
#define TORVANE_APP_RENDER_TOOL_FARM_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/render_settings.h"

class TScene3D;
class TRenderManager;
struct TRenderToolOptions;

// The farm options of the command line.
struct TRenderFarmOptions {
    uint32_t TileIndex = 0;         // --tile I/N: I, 0 ... N - 1
    uint32_t TileCount = 0;         // N; 0: the whole image
    std::vector<std::string> Merge; // --merge PART...: join tile files instead of rendering
    bool Frames = false;            // --frames A..B given
    uint32_t FirstFrame = 0, LastFrame = 0;
    bool TurntableGiven = false;
    double Turntable = 0.0;             // --turntable: degrees the camera turns per frame
    std::vector<std::string> Arguments; // the whole command line (argv[1 ...]), for fingerprints
};

// The usage lines of the farm options (ending with a line feed).
const char* RenderFarm_Usage();

// Parses the farm option at argv[*i] and its values, advancing *i past the
// last one used: true when argv[*i] is a farm option (*reason then says what
// is wrong with its values, or is empty), false when it is some other option.
bool RenderFarm_ParseOption(int argc, const char* const* argv, int* i, TRenderFarmOptions* farm,
                            std::string* reason);

// What is wrong with how the farm options combine with the others, or an
// empty string. --merge needs --out and takes no scene, tile or frames;
// --frames and --turntable go together; a tile is written without --png.
std::string RenderFarm_CheckOptions(const TRenderToolOptions& options);

// file with "_" and the frame number (at least four digits) put before its
// extension: "out/spin.png", 7 -> "out/spin_0007.png"; "spin" -> "spin_0007".
std::string RenderFarm_FrameFile(const std::string& file, uint32_t frame);

// Turns the render viewport's camera by degrees about the vertical axis
// through the centre of the bounding box of the scene's geometry (the
// camera's target turns with it). False when the scene has no geometry or
// no render viewport (nothing is turned then).
bool RenderFarm_TurnCamera(TScene3D& scene, double degrees);

// The frames of a turntable: remembers the scene's render camera and the
// random generators' state (the lights a render builds draw from them), so
// that every frame starts from the same state and frame k of a run of many
// frames equals frame k rendered alone.
class TTurntable {
public:
    TTurntable(TScene3D& scene, double degreesPerFrame);
    ~TTurntable();
    TTurntable(const TTurntable&) = delete;
    TTurntable& operator=(const TTurntable&) = delete;

    // Restores the remembered state and turns the camera by frame x the
    // degrees per frame. False when there is nothing to turn about.
    bool SetFrame(uint32_t frame);
    // The turn of a frame in degrees.
    double TurnOf(uint32_t frame) const { return frame * degreesPerFrame_; }

private:
    struct TState;
    TScene3D& scene_;
    double degreesPerFrame_;
    std::unique_ptr<TState> state_;
};

// The fingerprint of one render and what it stands for, for tile files.
struct TRenderFingerprint {
    uint64_t Hash = 0;
    std::string Description; // "demo scene, 1024 x 512, 1 x 1 samples, sky 8"
};

// The fingerprint of the render the command line (options.Farm.Arguments)
// asks for, with the render settings it resolved to (a scene file's own, or
// the options'), the sky light quality and the turn of the frame in
// degrees. Options that do not change the pixels (outputs, threads, the
// tile, the frame range) are left out; files given by --scene and --obj
// count by their contents. False with *reason when a file cannot be read.
bool RenderFarm_Fingerprint(const TRenderToolOptions& options,
                            const _RENDER_SETTINGS_PARAM& settings, uint32_t sky, double turn,
                            TRenderFingerprint* out, std::string* reason);

// Writes rows `top` ... `bottom` - 1 of the manager's last image as tile
// index of count into file. An empty string, or the reason it failed.
std::string RenderFarm_WriteTile(TRenderManager& manager, const std::string& file, uint32_t index,
                                 uint32_t count, uint32_t top, uint32_t bottom,
                                 const TRenderFingerprint& fingerprint);

// torvane-render --merge: joins options.Farm.Merge into options.Out (and
// options.Png, the display image with gamma 1/2.2), writing nothing when a
// part is missing, given twice or of another render. An empty string, or
// the one-line reason.
std::string RenderFarm_Merge(const TRenderToolOptions& options);

// Writes the display image of linear pixels (w x h, row 0 at the top) as an
// RGB PNG at file, each channel converted as the render window converts it,
// through a temporary file renamed into place. An empty string, or the
// reason it failed.
std::string RenderFarm_WritePng(const std::string& file, uint32_t w, uint32_t h,
                                const _ZK_VEC4D_F32* pixels);

#endif

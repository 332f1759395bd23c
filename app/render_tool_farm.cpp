/*
 * Lets several processes share one render or one animation, and joins their results. Option texts
 * become tile, frame and merge settings, whose combinations are checked before use. A tile is
 * written with a hash that runs through the arguments, file contents, resolved settings, turn and
 * environment pictures in a fixed order, and the hash travels in the tile's header to the merge.
 * For a turntable, the camera and the random generators' seeds are captured once and put back
 * before a frame is turned, so frames can be set in any order.
 */
#include "app/render_tool_farm.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "app/command_line.h"
#include "app/render_tool_options.h"
#include "app/render_tool_png.h"
#include "app/render_tool_scene.h"
#include "foundation/hx3d.h"
#include "foundation/zk_irand.h"
#include "io/rfb_tile.h"
#include "render/render_display.h"
#include "render/render_manager.h"
#include "scene/environment_map.h"
#include "scene/scene3d.h"
#include "viewport/viewport3d.h"

namespace {

// What the fingerprint's text starts with; a change of what it covers
// changes this, so that parts of older programs do not merge with newer.
constexpr char kFingerprintVersion[] = "torvane-render tile 1";

bool Is(const char* arg, const char* name) {
    return std::strcmp(arg, name) == 0;
}

// "I/N" with 0 <= I < N.
bool ParseTile(const char* text, uint32_t* index, uint32_t* count) {
    // The first slash splits the text, so "1/2/3" leaves "2/3" for the count, which is refused as
    // no whole number.
    const char* slash = std::strchr(text, '/');
    if (slash == nullptr) return false;
    const char* end = text + std::strlen(text);
    // A count of at least 1 keeps 0 free to mean that no tile was asked for. Both outputs are
    // written before they are compared, so after "4/4" they hold 4 and 4 although the result is
    // false: go by the result, not by the outputs.
    return CommandLine_ParseWhole(text, slash, 0, UINT32_MAX, index) &&
           CommandLine_ParseWhole(slash + 1, end, 1, UINT32_MAX, count) && *index < *count;
}

// "A..B" with A <= B.
bool ParseFrames(const char* text, uint32_t* first, uint32_t* last) {
    // The first ".." splits the text, so "1...3" leaves ".3" for the last frame and is refused.
    const char* dots = std::strstr(text, "..");
    if (dots == nullptr) return false;
    const char* end = text + std::strlen(text);
    // The upper bound lies far below the uint32_t limit, so counting one past the last frame
    // cannot wrap to 0.
    return CommandLine_ParseWhole(text, dots, 0, 999999999, first) &&
           CommandLine_ParseWhole(dots + 2, end, 0, 999999999, last) && *first <= *last;
}

// A finite number of degrees, parsed without the locale.
bool ParseDegrees(const char* text, double* out) {
    const char* end = text + std::strlen(text);
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(text, end, v);
    // from_chars accepts "nan" and "inf" as numbers, hence the isfinite test. A leading minus is
    // read, so "-2.5" turns the other way; a leading plus is refused.
    if (ec != std::errc() || ptr != end || text == end || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

struct THash {
    // The running value is the start of the next step, so the order of the Add calls is part of
    // the result. Reordering them changes the fingerprint of the same render.
    uint64_t Value = RFBT_FINGERPRINT_START;
    void Add(const void* data, size_t size) { Value = RFBT_Fingerprint(Value, data, size); }
    // Texts are added with their terminating zero, so "ab" + "c" differs
    // from "a" + "bc".
    void Add(const std::string& text) { Add(text.c_str(), text.size() + 1); }
    void AddNumber(double v) {
        v += 0.0; // -0 turns as far as +0
        Add(&v, sizeof v);
    }
};

// Adds the contents of file; false when it cannot be read.
bool AddFile(THash& hash, const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<char> buffer(1 << 16);
    uint64_t size = 0;
    // The last read normally comes up short and ends the loop, but its bytes are still hashed
    // because gcount is used after it. A file of 70000 bytes gives 65536 and then 4464.
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        const auto n = static_cast<size_t>(in.gcount());
        hash.Add(buffer.data(), n);
        size += n;
    }
    // Reaching the end of the file also sets the stream's fail state, so bad() is what tells a
    // read error from a normal end.
    if (in.bad()) return false;
    // The size marks where one file stops: without it, two files holding "ab" and "c" would hash
    // like files holding "a" and "bc".
    hash.Add(&size, sizeof size);
    return true;
}

// The base name of a path, for descriptions.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The shortest text that reads back as degrees, without the locale.
std::string FormatDegrees(double degrees) {
    // The shortest form of a double takes at most 24 characters, such as
    // "-2.2250738585072014e-308", so the buffer is large enough.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, degrees);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

} // namespace

const char* RenderFarm_Usage() {
    return "rendering on many machines:\n"
           "  --tile I/N    render only tile I (0 to N-1) of N, bands of whole block rows\n"
           "                from the top, into a partial float image (--out PART.rfbt)\n"
           "  --merge PART... join the tiles of one render into --out IMAGE.rfb (and\n"
           "                --png IMAGE.png); nothing is written when a tile is missing,\n"
           "                given twice or belongs to another scene or settings\n"
           "  --frames A..B with --turntable DEGREES: frames A to B, frame k with the\n"
           "                camera turned k x DEGREES about the scene's centre; the outputs\n"
           "                are named NAME_0001.rfb, NAME_0001.png ...\n";
}

bool RenderFarm_ParseOption(int argc, const char* const* argv, int* i, TRenderFarmOptions* farm,
                            std::string* reason) {
    const char* arg = argv[*i];
    // The next word is only looked at here and is consumed by ++*i once it has parsed. With
    // "--tile" at index 3 and a good value, *i ends at 4, on the value itself; with a refused
    // value it stays at 3. When the option is the last word, value is null and the refusal quotes
    // nothing.
    const char* value = *i + 1 < argc ? argv[*i + 1] : nullptr;
    const std::string given = CommandLine_NotValue(value);
    reason->clear();
    if (Is(arg, "--tile")) {
        if (value == nullptr || !ParseTile(value, &farm->TileIndex, &farm->TileCount))
            *reason = "--tile needs I/N with 0 <= I < N" + given;
        else
            ++*i;
        return true;
    }
    if (Is(arg, "--frames")) {
        if (value == nullptr || !ParseFrames(value, &farm->FirstFrame, &farm->LastFrame)) {
            *reason = "--frames needs A..B with 0 <= A <= B" + given;
        } else {
            farm->Frames = true;
            ++*i;
        }
        return true;
    }
    if (Is(arg, "--turntable")) {
        if (value == nullptr || !ParseDegrees(value, &farm->Turntable)) {
            *reason = "--turntable needs a number of degrees" + given;
        } else {
            farm->TurntableGiven = true;
            ++*i;
        }
        return true;
    }
    if (Is(arg, "--merge")) {
        // Files from an earlier --merge may already be in the list, so this option's own share is
        // measured by growth: in "--merge a --merge" the second adds nothing and is refused.
        const size_t before = farm->Merge.size();
        while (*i + 1 < argc && !CommandLine_IsOption(argv[*i + 1]))
            farm->Merge.push_back(argv[++*i]);
        if (farm->Merge.size() == before) *reason = "--merge needs the tile files";
        return true;
    }
    return false;
}

std::string RenderFarm_CheckOptions(const TRenderToolOptions& o) {
    const TRenderFarmOptions& f = o.Farm;
    // A merge is judged by its own rules and returns here, which is why --png passes with --merge
    // but is refused below for a tile.
    if (!f.Merge.empty()) {
        if (o.Demo || !o.Objs.empty() || !o.Scene.empty() || !o.SaveScene.empty())
            return "--merge joins tile files: it takes no scene";
        if (f.TileCount != 0 || f.Frames || f.TurntableGiven)
            return "--merge cannot be combined with --tile or --frames";
        if (o.Out.empty()) return "--merge needs --out IMAGE.rfb";
        return std::string();
    }
    // Unequal flags mean that one of the pair was given without the other; both or neither pass.
    if (f.Frames != f.TurntableGiven) return "--frames A..B and --turntable DEGREES go together";
    if (f.TileCount != 0 && !o.Png.empty())
        return "a tile has no image of its own: give --png to --merge";
    return std::string();
}

std::string RenderFarm_FrameFile(const std::string& file, uint32_t frame) {
    char number[16];
    // Four digits are a minimum, not a limit: 7 gives "_0007" and 12345 gives "_12345". The
    // longest uint32_t takes ten digits, which with the underscore and the zero needs 12 of the 16
    // bytes.
    std::snprintf(number, sizeof number, "_%04u", frame);
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    // A dot that starts the name ("out/.rfb") or sits in a folder's name is
    // no extension.
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // In "out.d/spin" the dot is at 3 and the name starts at 6, so the number goes at the end. In
    // "a.b.png" the last dot is at 3, which gives "a.b" + "_0007" + ".png" for frame 7.
    if (dot == std::string::npos || dot <= nameStart) return file + number;
    return file.substr(0, dot) + number + file.substr(dot);
}

namespace {

// The centre of the bounding box of the scene's geometry; false when there
// is no geometry.
bool GeometryCentre(TScene3D& scene, _ZK_VEC3D_F64* centre) {
    _ZK_VEC3D_F64 lo, hi;
    if (!RenderTool_SceneBounds(scene, &lo, &hi)) return false;
    *centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    return true;
}

// Turns the viewport's camera by degrees about the vertical axis through
// centre.
void TurnCameraAbout(TViewport3D& viewport, const _ZK_VEC3D_F64& centre, double degrees) {
    // The camera's matrix is T(Offset) Rz(Z1) Rx(X) Rz(Z2) T(Target); turning
    // the whole rig by Rz(a) about the centre C multiplies it by
    // T(-C) Rz(a) T(C), which is the heading Z2 plus a and the target
    // C + (Target - C) Rz(a), with the rotation the camera itself uses.
    const double a = degrees * std::numbers::pi / 180.0;
    // Works from the camera as it stands, so two calls of 10 degrees add up to 20. A caller that
    // wants a turn from a fixed start has to restore the camera first.
    C3DTM_TransData td = viewport.Camera_GetTransData();
    _ZK_MAT4X4_F64 turn;
    HX3DMatrix4x4RotationZ_f64(&turn, a);
    const _ZK_VEC3D_F64 fromCentre = {td.Target.x - centre.x, td.Target.y - centre.y,
                                      td.Target.z - centre.z};
    _ZK_VEC3D_F64 turned;
    HX3DVec3TransformCoord4x4_f64(&turned, &fromCentre, &turn);
    // With the centre at (1, 1), a target at (3, 1) turned by 90 degrees lands at (1, 3). Its
    // height does not change, as the turn is about z.
    td.Target = {centre.x + turned.x, centre.y + turned.y, centre.z + turned.z};
    // The camera's angle counts in half turns while the matrix above takes radians: 90 degrees
    // adds 0.5 here and is about 1.5708 there. Both must stand for the same turn, or the camera
    // would swing off the centre.
    td.AngleZ2 += degrees / 180.0;
    viewport.Camera_SetTransData(td);
}

} // namespace

bool RenderFarm_TurnCamera(TScene3D& scene, double degrees) {
    TViewport3D* viewport = scene.VP3D_GetViewport(scene.VP3D_GetRenderViewportIndex());
    _ZK_VEC3D_F64 centre;
    if (viewport == nullptr || !GeometryCentre(scene, &centre)) return false;
    TurnCameraAbout(*viewport, centre, degrees);
    return true;
}

namespace {

// The generators with a state of their own, which building a render's lights
// advances.
template <class T>
struct TSeedOf {
    // Get and Set of one row must belong to the same generator, since a value read by the one is
    // later handed to the other.
    T (*Get)();
    void (*Set)(T);
};
// The arrays in TState take their sizes from these tables and the loops run over them, so a
// generator of one of these widths is added by a new row alone.
const TSeedOf<uint8_t> kSeeds8[] = {
    {ZK_iRand8_0i_u8____GetSeed, ZK_iRand8_0i_u8____SetSeed},
    {ZK_iRand8_0i_f32____GetSeed, ZK_iRand8_0i_f32____SetSeed},
    {ZK_iRand8_0i_f64____GetSeed, ZK_iRand8_0i_f64____SetSeed},
    {ZK_iRand8_0i_a2b_s8____GetSeed, ZK_iRand8_0i_a2b_s8____SetSeed},
    {ZK_iRand8_0i_a2b_f32____GetSeed, ZK_iRand8_0i_a2b_f32____SetSeed},
    {ZK_iRand8_0i_a2b_f64____GetSeed, ZK_iRand8_0i_a2b_f64____SetSeed},
};
const TSeedOf<uint16_t> kSeeds16[] = {
    {ZK_iRand16_0i_u16____GetSeed, ZK_iRand16_0i_u16____SetSeed},
    {ZK_iRand16_0i_f32____GetSeed, ZK_iRand16_0i_f32____SetSeed},
    {ZK_iRand16_0i_f64____GetSeed, ZK_iRand16_0i_f64____SetSeed},
    {ZK_iRand16_0i_a2b_s16____GetSeed, ZK_iRand16_0i_a2b_s16____SetSeed},
    {ZK_iRand16_0i_a2b_f32____GetSeed, ZK_iRand16_0i_a2b_f32____SetSeed},
    {ZK_iRand16_0i_a2b_f64____GetSeed, ZK_iRand16_0i_a2b_f64____SetSeed},
};
const TSeedOf<uint32_t> kSeeds32[] = {
    {ZK_iRand32_0i_u32____GetSeed, ZK_iRand32_0i_u32____SetSeed},
    {ZK_iRand32_0i_f32____GetSeed, ZK_iRand32_0i_f32____SetSeed},
    {ZK_iRand32_0i_f64____GetSeed, ZK_iRand32_0i_f64____SetSeed},
    {ZK_iRand32_0i_a2b_s32____GetSeed, ZK_iRand32_0i_a2b_s32____SetSeed},
    {ZK_iRand32_0i_a2b_f32____GetSeed, ZK_iRand32_0i_a2b_f32____SetSeed},
    {ZK_iRand32_0i_a2b_f64____GetSeed, ZK_iRand32_0i_a2b_f64____SetSeed},
};

} // namespace

struct TTurntable::TState {
    // Stays false when there was no render viewport at construction; SetFrame then refuses, even
    // if a viewport has been added since.
    bool HasCamera = false;
    C3DTM_TransData Camera{};
    // The geometry does not change between frames, so its centre is found
    // once.
    bool HasCentre = false;
    _ZK_VEC3D_F64 Centre{};
    // Entry i belongs to row i of the table of the same width.
    uint8_t Seeds8[std::size(kSeeds8)];
    uint16_t Seeds16[std::size(kSeeds16)];
    uint32_t Seeds32[std::size(kSeeds32)];
};

TTurntable::TTurntable(TScene3D& scene, double degreesPerFrame)
    : scene_(scene), degreesPerFrame_(degreesPerFrame), state_(std::make_unique<TState>()) {
    const TViewport3D* viewport = scene.VP3D_GetViewport(scene.VP3D_GetRenderViewportIndex());
    if (viewport != nullptr) {
        state_->HasCamera = true;
        state_->Camera = viewport->Camera_GetTransData();
    }
    // Measured before the generators are remembered, in case building the
    // meshes draws from them: each frame then starts from the state it would
    // have after measuring the geometry itself.
    state_->HasCentre = GeometryCentre(scene, &state_->Centre);
    for (size_t i = 0; i < std::size(kSeeds8); ++i) state_->Seeds8[i] = kSeeds8[i].Get();
    for (size_t i = 0; i < std::size(kSeeds16); ++i) state_->Seeds16[i] = kSeeds16[i].Get();
    for (size_t i = 0; i < std::size(kSeeds32); ++i) state_->Seeds32[i] = kSeeds32[i].Get();
}

// Defined here because destroying the unique_ptr needs the complete TState, which the header only
// declares.
TTurntable::~TTurntable() = default;

bool TTurntable::SetFrame(uint32_t frame) {
    // The seeds come back before the checks below, so they are restored even when the result is
    // false.
    for (size_t i = 0; i < std::size(kSeeds8); ++i) kSeeds8[i].Set(state_->Seeds8[i]);
    for (size_t i = 0; i < std::size(kSeeds16); ++i) kSeeds16[i].Set(state_->Seeds16[i]);
    for (size_t i = 0; i < std::size(kSeeds32); ++i) kSeeds32[i].Set(state_->Seeds32[i]);
    TViewport3D* viewport = scene_.VP3D_GetViewport(scene_.VP3D_GetRenderViewportIndex());
    if (!state_->HasCamera || viewport == nullptr) return false;
    // Starting from the remembered camera makes the turn absolute: at 40 degrees a frame, frame 2
    // is turned by 80 whatever was set before. It is one turn, not a sum of small ones, so
    // rounding does not build up along a run. Without geometry the camera is still put back,
    // though the result is false.
    viewport->Camera_SetTransData(state_->Camera);
    if (!state_->HasCentre) return false;
    TurnCameraAbout(*viewport, state_->Centre, TurnOf(frame));
    return true;
}

bool RenderFarm_Fingerprint(const TRenderToolOptions& options,
                            const _RENDER_SETTINGS_PARAM& settings, uint32_t sky, double turn,
                            TRenderFingerprint* out, std::string* reason) {
    const std::vector<std::string>& args = options.Farm.Arguments;
    THash hash;
    hash.Add(std::string(kFingerprintVersion));
    // The command line as given, less what does not change the pixels, with
    // files by their contents. Options this list does not know (added later)
    // count as they are written, so they can only keep parts apart.
    for (size_t i = 0; i < args.size(); ++i) {
        const char* arg = args[i].c_str();
        // These options take one value, which is skipped here; the loop's own step then reaches
        // the next option. An option without a value must not join this list, because the word
        // after it would drop out of the hash.
        if (Is(arg, "--out") || Is(arg, "--png") || Is(arg, "--threads") || Is(arg, "--tile") ||
            Is(arg, "--frames") || Is(arg, "--save-scene")) {
            ++i;
            continue;
        }
        // Words stay in the order given, so the same options in another order make another
        // fingerprint. A value of an ordinary option is hashed by the next pass of this loop.
        hash.Add(std::string(arg));
        const bool objs = Is(arg, "--obj");
        if (!objs && !Is(arg, "--scene")) continue;
        // Both options replace the path by the file's contents. --obj goes on to the next option,
        // while --scene stops after one file.
        while (i + 1 < args.size() && !CommandLine_IsOption(args[i + 1].c_str())) {
            const std::string& file = args[++i];
            if (!AddFile(hash, file)) {
                *reason = "cannot read '" + file + "'";
                return false;
            }
            if (!objs) break;
        }
    }
    // What the render was given in the end, and the frame's turn.
    for (const uint32_t v :
         {settings.FilterType, settings.FilterMapSize, settings.Width, settings.Height,
          settings.SuperSampling, settings.GILevel, settings.ReflectionLevel, sky})
        hash.Add(&v, sizeof v);
    // Fields are added one by one, not as a whole struct, whose padding bytes could differ between
    // runs. A new setting that changes pixels has to join these lists, or a value it gets from
    // elsewhere than the arguments and files would go unnoticed.
    for (const float v :
         {settings.FilterRadius, settings.EnvironmentColor.x, settings.EnvironmentColor.y,
          settings.EnvironmentColor.z, settings.EnvironmentColor.w})
        hash.Add(&v, sizeof v);
    hash.AddNumber(turn);
    // The environment pictures beside the program colour the sky light: a
    // machine with other pictures (or none) renders other pixels.
    const std::filesystem::path textures = Environment_GetTextureFolder();
    for (const char* name : {kEnvironmentSkyFile, kEnvironmentSunFile}) {
        hash.Add(std::string(name));
        // A picture that cannot be read is no failure: machines that lack it agree with one
        // another, but not with a machine that has it.
        if (textures.empty() || !AddFile(hash, (textures / name).string()))
            hash.Add(std::string("missing"));
    }

    // This text is for people and is not hashed. at(0) throws on an empty list, so options must
    // name the demo, a scene or at least one OBJ file.
    std::string what = options.Demo             ? "demo scene"
                       : !options.Scene.empty() ? "scene " + BaseName(options.Scene)
                                                : "OBJ " + BaseName(options.Objs.at(0)) +
                                                      (options.Objs.size() > 1 ? " ..." : "");
    what += ", " + std::to_string(settings.Width) + " x " + std::to_string(settings.Height) + ", " +
            std::to_string(settings.SuperSampling) + " x " +
            std::to_string(settings.SuperSampling) + " samples, sky " + std::to_string(sky);
    if (turn != 0.0) what += ", turned " + FormatDegrees(turn) + " degrees";
    out->Hash = hash.Value;
    // Cutting a long text to the limit leaves the hash as it is.
    out->Description = what.substr(0, RFBT_MAX_DESCRIPTION);
    return true;
}

std::string RenderFarm_WriteTile(TRenderManager& manager, const std::string& file, uint32_t index,
                                 uint32_t count, uint32_t top, uint32_t bottom,
                                 const TRenderFingerprint& fingerprint) {
    // The header gives the size of the whole image together with the band the tile covers. Right
    // and Bottom are one past the last column and row.
    TRfbTileHeader h;
    h.Width = manager.GetRenderBuffer_Width();
    h.Height = manager.GetRenderBuffer_Height();
    h.Left = 0;
    h.Right = h.Width;
    h.Top = top;
    h.Bottom = bottom;
    h.TileIndex = index;
    h.TileCount = count;
    h.Fingerprint = fingerprint.Hash;
    h.Description = fingerprint.Description;
    std::string reason;
    const int32_t status = RFBT_Write(
        file, h,
        [&](uint32_t y, _ZK_VEC4D_F32* row) {
            // y is passed on unchanged, so it has to count rows from the top of the whole image,
            // not of the band.
            return manager.GetRenderBuffer_LinePixels(row, y, 0, 0) != nullptr;
        },
        &reason);
    return status == RFBT_OK ? std::string() : reason;
}

std::string RenderFarm_WritePng(const std::string& file, uint32_t w, uint32_t h,
                                const _ZK_VEC4D_F32* pixels) {
    // Widened before multiplying, since 65536 x 65536 would wrap to 0 in 32 bits. The fourth
    // component of a pixel is left out.
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        rgb[i * 3 + 0] = __convert_ch_bygamma(pixels[i].x);
        rgb[i * 3 + 1] = __convert_ch_bygamma(pixels[i].y);
        rgb[i * 3 + 2] = __convert_ch_bygamma(pixels[i].z);
    }
    std::string reason;
    const bool saved =
        RenderTool_WritePng(file, static_cast<int>(w), static_cast<int>(h), 3, rgb.data(), &reason);
    // An empty string means success to the caller, so a failure that came without a reason gets
    // one here.
    return saved ? std::string() : (reason.empty() ? "cannot write '" + file + "'" : reason);
}

std::string RenderFarm_Merge(const TRenderToolOptions& options) {
    TRfbImage image;
    std::string reason;
    // The parts are joined in memory and a refusal returns before an output is written. The float
    // image is saved ahead of the PNG, so it is already there if the PNG fails.
    if (RFBT_Merge(options.Farm.Merge, &image, &reason) != RFBT_OK) return reason;
    if (RFBT_SaveImage(options.Out, image, &reason) != RFBT_OK) return reason;
    if (!options.Png.empty()) {
        reason = RenderFarm_WritePng(options.Png, image.Width, image.Height, image.Pixels.data());
        if (!reason.empty()) return reason;
    }
    return std::string();
}

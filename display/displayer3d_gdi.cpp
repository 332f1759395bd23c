// TDisplayer3D_GDI: one frame is a draw list of chunks (background and grid,
// the objects' polygons in pieces filled on helper threads, margins and
// frame), drawn band by band, then the captions and one copy to the window.
#include "display/displayer3d_gdi.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <new>

#include "display/draw_list_internal.h"
#include "display/gdi_frame_internal.h"
#include "display/viewport_captions.h"
#include "display/wgdi_bitmap_internal.h"
#include "display/wgdi_font.h"
#include "platform/parallel_for.h"
#include "scene/scene3d.h"
#include "texts/ui_texts.h"
#include "viewport/viewport3d.h"

using namespace torvane::display;

namespace {

constexpr uint32_t kBackgroundColour = 0x303030u;
constexpr uint32_t kMarginColour = 0x606060u;
constexpr uint32_t kFrameColour = 0x0090B0u; // red 176, green 144, blue 0
constexpr int32_t kFrameWidth = 4;
// The surface without a screen to measure: the viewport's default window.
constexpr uint32_t kDefaultSurfaceWidth = 1024, kDefaultSurfaceHeight = 512;
// Polygons per piece of work: enough pieces for every helper thread, few
// enough that each is worth a task.
constexpr uint32_t kMinUnitPolys = 512, kMaxUnitPolys = 16384, kUnitsPerThread = 4;
// Vertices per piece of the projection pass.
constexpr uint32_t kUnitVerts = 8192;
// Below this many polygons a frame is drawn on the calling thread alone:
// waking the helpers would cost more than they save.
constexpr uint64_t kParallelFramePolys = 4096;

// Draws one chunk onto a whole surface at once.
void DrawChunkNow(_HWGDI_BITMAP__* surface, TDrawChunk& chunk) {
    _WGDI_BITMAP_RES* res = WGB__GetResource(surface);
    if (res == nullptr) return;
    const TRasterTarget target = SurfaceTarget(*res);
    chunk.Bin(target.Height, 1);
    TRasterScratch scratch;
    chunk.DrawBand(target, 0, WholeTarget(target), scratch);
}

// A chunk for the immediate steps, sized to surface; false for an invalid one.
bool StartChunk(_HWGDI_BITMAP__* surface, TDrawChunk& chunk) {
    _WGDI_BITMAP_RES* res = WGB__GetResource(surface);
    if (res == nullptr) return false;
    chunk.Reset(int32_t(res->Width), int32_t(res->Height));
    return true;
}

} // namespace

struct TDisplayer3D_GDI::TFrameState {
    // A piece of one object's vertices or polygons (polygon piece u is drawn
    // into the frame's u-th object chunk).
    struct TUnit {
        uint32_t Setup;
        uint32_t First, Last;
    };
    TDrawList List;
    std::vector<TObjectDrawSetup> Setups;
    std::vector<size_t> VertexBase; // each setup's first vertex in World and Pixel
    std::vector<_ZK_VEC3D_F32> World;
    std::vector<_ZK_VEC2D_I32> Pixel;
    std::vector<TUnit> VertexUnits, Units;
};

TDisplayer3D_GDI::TDisplayer3D_GDI() : frame_(std::make_unique<TFrameState>()) {}

TDisplayer3D_GDI::~TDisplayer3D_GDI() {
    WGDI_Bitmap_Release(Surface);
}

TDisplayer3D_GDI* Displayer3D_Create_GDI(HPLATFORM_WINDOW window) {
    uint32_t width = kDefaultSurfaceWidth, height = kDefaultSurfaceHeight;
    if (HaveGuiApplication()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize size = screen->size();
            if (size.width() > 0 && size.height() > 0) {
                width = uint32_t(size.width());
                height = uint32_t(size.height());
            }
        }
    }
    return Displayer3D_Create_GDI(window, width, height);
}

TDisplayer3D_GDI* Displayer3D_Create_GDI(HPLATFORM_WINDOW window, uint32_t width, uint32_t height) {
    TDisplayer3D_GDI* displayer = new (std::nothrow) TDisplayer3D_GDI;
    if (displayer == nullptr) return nullptr;
    displayer->hWnd = window;
    displayer->Surface = WGDI_Bitmap_Create_BkClr(std::min(width, WGDI_MAX_SIDE),
                                                  std::min(height, WGDI_MAX_SIDE), 0);
    if (displayer->Surface == nullptr) {
        delete displayer;
        return nullptr;
    }
    return displayer;
}

void TDisplayer3D_GDI::EnsureSurface(uint32_t width, uint32_t height) {
    const uint32_t sw = WGDI_Bitmap_GetWidth(Surface), sh = WGDI_Bitmap_GetHeight(Surface);
    const uint32_t nw = std::min(std::max(sw, width), WGDI_MAX_SIDE);
    const uint32_t nh = std::min(std::max(sh, height), WGDI_MAX_SIDE);
    if (nw == sw && nh == sh) return;
    _HWGDI_BITMAP__* larger = WGDI_Bitmap_Create_BkClr(nw, nh, 0);
    if (larger == nullptr) return; // keep drawing on the surface there is
    WGDI_Bitmap_Release(Surface);
    Surface = larger;
}

void TDisplayer3D_GDI::DrawViewport3D(TScene3D* scene, TViewport3D* viewport,
                                      HPLATFORM_WINDOW window, _ZK_VEC2D_I32*) {
    if (scene == nullptr || viewport == nullptr) return;
    bool drawn;
    try {
        drawn = DrawFrame(*scene, *viewport);
    } catch (const std::bad_alloc&) {
        drawn = false;
    }
    // A frame that could not be finished is not shown.
    if (!drawn || window == nullptr) return;
    const _WGDI_BITMAP_RES* res = WGB__GetResource(Surface);
    TPlatform::Get().Window_Present(window, res->DibSection, int32_t(frameWidth_),
                                    int32_t(frameHeight_), int32_t(res->Width * sizeof(uint32_t)));
}

bool TDisplayer3D_GDI::DrawFrame(TScene3D& scene, TViewport3D& viewport) {
    frameWidth_ = frameHeight_ = 0;
    const uint32_t W = viewport.View_GetWindowWidth(), H = viewport.View_GetWindowHeight();
    EnsureSurface(W, H);
    _WGDI_BITMAP_RES* res = WGB__GetResource(Surface);
    if (res == nullptr) return false;
    // A window larger than the surface is drawn up to the surface.
    const TRasterTarget target =
        SurfaceTarget(*res, int32_t(std::min(W, res->Width)), int32_t(std::min(H, res->Height)));
    if (target.Width == 0 || target.Height == 0) return false;

    TFrameState& f = *frame_;
    f.List.Reset(target.Width, target.Height);
    const int32_t iw = int32_t(W), ih = int32_t(H);

    // Background and grid.
    TDrawChunk& first = f.List.Chunk(f.List.AddChunks(1));
    first.AddFillRect(0, 0, iw, ih, PixelOfColorRef(kBackgroundColour));
    EmitGrid(viewport, first);

    // The objects, in scene order, each cut into pieces of work.
    __Update_VecGeomByID_Count(&scene);
    f.Setups.clear();
    f.VertexBase.clear();
    f.Units.clear();
    f.VertexUnits.clear();
    const int selected = scene._GetSelectedIndex();
    uint64_t totalPolys = 0;
    size_t totalVerts = 0;
    for (unsigned int i = 0; i < scene.GetNumObject3Ds(); ++i) {
        TObjectDrawSetup setup;
        const unsigned int flags = kDrawFlagsObject | (int(i) == selected ? kDrawFlagSelected : 0);
        if (!ObjectDrawSetup_Make(setup, viewport, scene.GetObject3Ds(i), scene.GetMaterials(i),
                                  flags, GeometryCache[i].Geometry.get()))
            continue;
        f.Setups.push_back(setup);
        f.VertexBase.push_back(totalVerts);
        totalPolys += setup.Geometry->GetNumPolys();
        totalVerts += setup.Geometry->GetNumVerts();
    }
    f.World.resize(totalVerts);
    f.Pixel.resize(totalVerts);
    const uint32_t threads = threadCount_ != 0                  ? threadCount_
                             : totalPolys < kParallelFramePolys ? 1
                                                                : 0;
    // Bands only pay when several threads share them: a frame drawn on one
    // thread is one band (the pixels are the same either way).
    f.List.SetBands(bandCount_ != 0 ? bandCount_ : threads == 1 ? 1 : 0);
    const uint64_t helpers = threads != 0 ? threads : torvane::ParallelFor_DefaultThreads();
    const uint32_t unitPolys = uint32_t(std::clamp<uint64_t>(
        totalPolys / (helpers * kUnitsPerThread), kMinUnitPolys, kMaxUnitPolys));
    for (uint32_t s = 0; s < f.Setups.size(); ++s) {
        const uint32_t nv = f.Setups[s].Geometry->GetNumVerts();
        for (uint32_t v = 0; v < nv; v += kUnitVerts)
            f.VertexUnits.push_back({s, v, std::min(nv, v + kUnitVerts)});
        const uint32_t n = f.Setups[s].Geometry->GetNumPolys();
        for (uint32_t p = 0; p < n; p += unitPolys)
            f.Units.push_back({s, p, std::min(n, p + unitPolys)});
    }
    // Every vertex projected once, then the polygons from them.
    torvane::ParallelFor(f.VertexUnits.size(), 1, threads, [&](size_t b, size_t e) {
        for (size_t u = b; u < e; ++u) {
            const TFrameState::TUnit& unit = f.VertexUnits[u];
            const size_t base = f.VertexBase[unit.Setup];
            ProjectVertices(f.Setups[unit.Setup], unit.First, unit.Last, f.World.data() + base,
                            f.Pixel.data() + base);
        }
    });
    const uint32_t firstUnitChunk = f.List.AddChunks(uint32_t(f.Units.size()));
    const int32_t bandHeight = f.List.BandHeight();
    const uint32_t numBands = f.List.NumBands();
    // Chunks grow on helper threads: a failed allocation there is reported
    // after the loop (nothing may throw out of the loop).
    std::atomic<bool> outOfMemory{false};
    torvane::ParallelFor(f.Units.size(), 1, threads, [&](size_t b, size_t e) {
        for (size_t u = b; u < e; ++u) {
            const TFrameState::TUnit& unit = f.Units[u];
            TDrawChunk& chunk = f.List.Chunk(firstUnitChunk + uint32_t(u));
            try {
                const size_t base = f.VertexBase[unit.Setup];
                EmitObjectPolygons(f.Setups[unit.Setup], f.World.data() + base,
                                   f.Pixel.data() + base, unit.First, unit.Last, chunk);
                chunk.Bin(bandHeight, numBands);
            } catch (const std::bad_alloc&) {
                chunk.Reset(target.Width, target.Height);
                outOfMemory.store(true, std::memory_order_relaxed);
            }
        }
    });
    if (outOfMemory.load()) return false;

    // Margins beside the client rectangle and its frame.
    TDrawChunk& last = f.List.Chunk(f.List.AddChunks(1));
    const int32_t L = int32_t(viewport.View_GetClientLeft()),
                  T = int32_t(viewport.View_GetClientTop());
    const uint32_t margin = PixelOfColorRef(kMarginColour);
    if (L != 0) {
        last.AddFillRect(0, 0, L, ih, margin);
        last.AddFillRect(iw - L, 0, iw, ih, margin);
    } else if (T != 0) {
        last.AddFillRect(0, 0, iw, T, margin);
        last.AddFillRect(0, ih - T, iw, ih, margin);
    }
    EmitRectBorder(last, {L, T, iw - L, ih - T}, kFrameWidth, kFrameColour);

    f.List.Draw(target, threads);
    frameWidth_ = uint32_t(target.Width);
    frameHeight_ = uint32_t(target.Height);

    // Captions last, on top of everything (text needs a QGuiApplication;
    // without one the frame has no captions).
    ViewportCaptions_DrawOnSurface(
        Surface, ViewportCaptions_Get(viewport, torvane::texts::kDriverCaptionGDI));
    return true;
}

void TDisplayer3D_GDI::__Update_VecGeomByID_Count(TScene3D* scene) {
    if (scene != nullptr) GeometryCache_Update(GeometryCache, *scene);
}

void TDisplayer3D_GDI::__Draw_Grid3D(_HWGDI_BITMAP__* surface, TViewport3D* viewport) {
    TDrawChunk chunk;
    if (viewport == nullptr || !StartChunk(surface, chunk)) return;
    EmitGrid(*viewport, chunk);
    DrawChunkNow(surface, chunk);
}

void TDisplayer3D_GDI::__Draw_Obj3D_GDI(_HWGDI_BITMAP__* surface, TViewport3D* viewport,
                                        TObject3D* object, TMaterial* material,
                                        unsigned int drawFlags, TGDIGeometry* geometry) {
    TDrawChunk chunk;
    TObjectDrawSetup setup;
    if (viewport == nullptr || !StartChunk(surface, chunk) ||
        !ObjectDrawSetup_Make(setup, *viewport, object, material, drawFlags, geometry))
        return;
    std::vector<_ZK_VEC3D_F32> world(geometry->GetNumVerts());
    std::vector<_ZK_VEC2D_I32> pixel(geometry->GetNumVerts());
    ProjectVertices(setup, 0, geometry->GetNumVerts(), world.data(), pixel.data());
    EmitObjectPolygons(setup, world.data(), pixel.data(), 0, geometry->GetNumPolys(), chunk);
    DrawChunkNow(surface, chunk);
}

void TDisplayer3D_GDI::__Draw_RectBorder(_HWGDI_BITMAP__* surface, const _ZK_LRECT* rect,
                                         int32_t width, uint32_t colour) {
    TDrawChunk chunk;
    if (rect == nullptr || !StartChunk(surface, chunk)) return;
    EmitRectBorder(chunk, *rect, width, colour);
    DrawChunkNow(surface, chunk);
}

// TDisplayer3D_GDI: the software displayer, which always works. It paints a
// frame into its off-screen surface (display/wgdi_bitmap.h) and shows it in
// the window in one copy, so the window never shows half a frame:
// background 0x303030, the ground grid, every object in scene order as flat
// filled polygons (back faces culled, lit by the viewport's head light, the
// selection outlined in black), the margins beside the client rectangle, the
// client rectangle's 4-pixel frame and the three caption menus.
//
// There is no depth buffer: polygons are painted in scene order and, within
// an object, in the order of its draw geometry. The frame's rows are shared
// out in bands across the processors (torvane::ParallelFor) when the frame
// has enough polygons to be worth it; the pixels do not depend on how many
// bands or threads there are. A caller drawing many frames should keep a
// torvane::TWorkerPoolScope on the user-interface thread so the helper
// threads are started once, not twice a frame.
//
// The surface grows when the viewport's window outgrows it (up to
// WGDI_MAX_SIDE a side; beyond that, or when memory runs out, the frame is
// drawn up to the surface's size). Draw geometries are cached per object slot
// and rebuilt only when an object's MeshID changes.
//
// User-interface thread only; the displayer touches no window itself and
// shows frames through TPlatform::Window_Present.
#ifndef TORVANE_DISPLAY_DISPLAYER3D_GDI_H
#define TORVANE_DISPLAY_DISPLAYER3D_GDI_H

#include <cstdint>
#include <memory>
#include <vector>

#include "display/displayer3d.h"
#include "display/geometry_cache.h"
#include "display/wgdi_bitmap.h"

class TMaterial;
class TObject3D;
class TGDIGeometry;

class TDisplayer3D_GDI final : public TDisplayer3D {
public:
    ~TDisplayer3D_GDI() override;
    TDisplayer3D_GDI(const TDisplayer3D_GDI&) = delete;
    TDisplayer3D_GDI& operator=(const TDisplayer3D_GDI&) = delete;

    // Draws a frame of viewport (window size View_GetWindowWidth x
    // View_GetWindowHeight) and presents it in window (nothing is presented
    // for a null window). mouse is not read.
    void DrawViewport3D(TScene3D* scene, TViewport3D* viewport, HPLATFORM_WINDOW window,
                        _ZK_VEC2D_I32* mouse) override;

    // ---- The frame's steps, each drawn at once on the calling thread ----
    // Brings the geometry cache in line with the scene (geometry_cache.h).
    void __Update_VecGeomByID_Count(TScene3D* scene);
    // The ground grid of viewport onto surface.
    static void __Draw_Grid3D(_HWGDI_BITMAP__* surface, TViewport3D* viewport);
    // One object with its material; drawFlags bit 2 outlines it in black.
    // Nothing when the object, the geometry or an argument is null.
    static void __Draw_Obj3D_GDI(_HWGDI_BITMAP__* surface, TViewport3D* viewport, TObject3D* object,
                                 TMaterial* material, unsigned int drawFlags,
                                 TGDIGeometry* geometry);
    // Four bands of width pixels inside rect in colour (COLORREF): left
    // (Left, Top, Left + width, Bottom), right, top, bottom.
    static void __Draw_RectBorder(_HWGDI_BITMAP__* surface, const _ZK_LRECT* rect, int32_t width,
                                  uint32_t colour);

    // ---- Reading back ----
    // The surface the frames are drawn on (owned by the displayer; it may be
    // replaced by a larger one when a frame needs more room).
    _HWGDI_BITMAP__* GetSurface() const { return Surface; }
    // The size of the last frame: the window size, limited to the surface.
    uint32_t GetFrameWidth() const { return frameWidth_; }
    uint32_t GetFrameHeight() const { return frameHeight_; }
    // The cache, one entry per object slot.
    const TGDIGeometryCache& GetGeometryCache() const { return GeometryCache; }

    // Bands a frame is split into (0: chosen from the frame's height, or one
    // band when the frame is drawn on the calling thread alone), and
    // the threads that share them (0: one per logical processor for frames
    // with many polygons, the calling thread alone for the others). The
    // pixels are the same for every count.
    void SetBandCount(uint32_t bands) { bandCount_ = bands; }
    void SetThreadCount(uint32_t threads) { threadCount_ = threads; }

private:
    friend TDisplayer3D_GDI* Displayer3D_Create_GDI(HPLATFORM_WINDOW window, uint32_t width,
                                                    uint32_t height);
    TDisplayer3D_GDI();
    // The frame's reused buffers (draw list, object setups, work units).
    struct TFrameState;
    // Draws the frame into the surface; false when memory ran out on the way.
    bool DrawFrame(TScene3D& scene, TViewport3D& viewport);
    // Replaces the surface by one of at least width x height (capped at
    // WGDI_MAX_SIDE); keeps the old one when the new one cannot be made.
    void EnsureSurface(uint32_t width, uint32_t height);

    HPLATFORM_WINDOW hWnd = nullptr; // the window given at creation
    _HWGDI_BITMAP__* Surface = nullptr;
    TGDIGeometryCache GeometryCache;

    std::unique_ptr<TFrameState> frame_;
    uint32_t bandCount_ = 0;
    uint32_t threadCount_ = 0;
    uint32_t frameWidth_ = 0, frameHeight_ = 0;
};

// A software displayer for window with a black surface the size of the
// primary screen (1024 x 512 when there is no screen). Null when the surface
// cannot be made. The caller owns the displayer.
TDisplayer3D_GDI* Displayer3D_Create_GDI(HPLATFORM_WINDOW window);
// The same with a surface of width x height to start with.
TDisplayer3D_GDI* Displayer3D_Create_GDI(HPLATFORM_WINDOW window, uint32_t width, uint32_t height);

#endif

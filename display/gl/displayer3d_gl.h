// TDisplayer3D_DX9: the hardware viewport, drawn with OpenGL 3.3 core (the
// rest of the program knows it by its Direct3D 9 name: it is the hardware
// driver, shown as "OpenGL").
//
// A frame: the window's background (a vertical gradient 0x404040 to
// 0x808080) and the client rectangle's (0x000000 to 0x404040); every object
// in scene order through the viewport effect (viewport_effect.h): its faces
// when the solid option is on (flat colour in shade style 0, lit otherwise)
// and its edges in black when the wireframe option is on or it is the
// selected object; the ground grid (gl_grid.h); the client rectangle's frame,
// four bands 4 pixels wide in 0x00B09000; and the three caption menus.
// Objects and grid are clipped to the client rectangle and land on the same
// pixels as in the software displayer: the client rectangle's device
// coordinates map onto the window as the viewport's window matrix says, and
// a point at window position (x, y) covers the pixel whose centre is
// nearest, as in the software displayer.
//
// The displayer draws into whatever framebuffer is bound in its context (a
// viewport widget's, or an offscreen target's), at the device pixel ratio
// set with SetDevicePixelRatio: the window's coordinates, line widths and
// captions scale with it. It does not swap or present; the widget does.
//
// Vertex buffers are cached per object slot and rebuilt only when an
// object's MeshID changes (gl_mesh_cache.h).
//
// User-interface thread only; made, used and destroyed while its context is
// current.
#ifndef TORVANE_DISPLAY_GL_DISPLAYER3D_GL_H
#define TORVANE_DISPLAY_GL_DISPLAYER3D_GL_H

#include <cstdint>
#include <memory>

#include "display/displayer3d.h"
#include "display/gl/gl_mesh_cache.h"

namespace torvane::display_gl {
class TGLCaptions;
class TGLDevice;
class TGLDraw2D;
class TGLGridLines;
class TViewportEffect;
} // namespace torvane::display_gl

class TDisplayer3D_DX9 final : public TDisplayer3D {
public:
    ~TDisplayer3D_DX9() override;
    TDisplayer3D_DX9(const TDisplayer3D_DX9&) = delete;
    TDisplayer3D_DX9& operator=(const TDisplayer3D_DX9&) = delete;

    // Draws a frame of viewport (View_GetWindowWidth x View_GetWindowHeight
    // window pixels) into the framebuffer bound in the current context, when
    // that is the displayer's context. Otherwise nothing is drawn and window
    // is asked to paint again (TPlatform::Window_Update): its paint handler,
    // where the context is current, then calls again. mouse is not read.
    void DrawViewport3D(TScene3D* scene, TViewport3D* viewport, HPLATFORM_WINDOW window,
                        _ZK_VEC2D_I32* mouse) override;

    // Brings the vertex buffer cache in line with scene (context current).
    void __Update_DX9PolygonalMeshs_Count(TScene3D* scene);

    // Framebuffer pixels per window pixel (a widget's devicePixelRatioF);
    // 1 until set. Values that are not finite or not above 0 are ignored.
    void SetDevicePixelRatio(double ratio);
    double GetDevicePixelRatio() const { return devicePixelRatio_; }

    // The vertex buffers, one entry per object slot.
    const TGLMeshCache& GetMeshCache() const { return MeshCache; }
    // Frames drawn so far; caption pictures painted so far.
    uint64_t GetFrameCount() const { return frames_; }
    uint64_t GetCaptionPaints() const;

private:
    friend TDisplayer3D_DX9* Displayer3D_Create_DX9(HPLATFORM_WINDOW window,
                                                    const char* effectSource);
    TDisplayer3D_DX9();
    void DrawFrame(TScene3D& scene, TViewport3D& viewport);
    void DrawBackground(float width, float height, uint32_t windowHeight, const _ZK_LRECT& client);

    HPLATFORM_WINDOW hWnd = nullptr; // the window given at creation
    std::unique_ptr<torvane::display_gl::TGLDevice> Device;
    std::unique_ptr<torvane::display_gl::TViewportEffect> Effect;
    std::unique_ptr<torvane::display_gl::TGLGridLines> Line;
    std::unique_ptr<torvane::display_gl::TGLDraw2D> Draw2D;
    std::unique_ptr<torvane::display_gl::TGLCaptions> Captions;
    TGLMeshCache MeshCache;

    struct THandles;
    std::unique_ptr<THandles> handles_;
    double devicePixelRatio_ = 1.0;
    uint64_t frames_ = 0;
};

// The hardware displayer for window, in the context current now, its effect
// compiled from effectSource (the built-in effect when null). Null when no
// OpenGL 3.3 context is current or a part cannot be made; when the effect
// does not compile, the compiler's messages are shown first in a message box
// captioned "TorvaneRender3D". The caller owns the displayer and deletes it
// while the same context is current.
TDisplayer3D_DX9* Displayer3D_Create_DX9(HPLATFORM_WINDOW window, const char* effectSource);

#endif

// Caption menus painted once per change and laid over the frame.
#include "display/gl/gl_captions.h"

#include <QImage>
#include <QPainter>

#include <cmath>

#include "viewport/viewport3d.h"

namespace torvane::display_gl {

namespace {

// The comparison is exact, field by field, and decides whether Draw may reuse its texture. A
// caption field that changes the painting must be compared here too, or Draw keeps showing the old
// picture.
bool SameCaptions(const std::array<TViewportCaption, 3>& a,
                  const std::array<TViewportCaption, 3>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        const _ZK_LRECT &ra = a[i].Rect, &rb = b[i].Rect;
        if (ra.Left != rb.Left || ra.Top != rb.Top || ra.Right != rb.Right ||
            ra.Bottom != rb.Bottom || a[i].Color != b[i].Color || a[i].Text != b[i].Text)
            return false;
    }
    return true;
}

} // namespace

TGLCaptions::TGLCaptions(TGLDevice& device) : device_(device) {}

TGLCaptions::~TGLCaptions() = default;

void TGLCaptions::Draw(TGLDraw2D& draw, const TViewport3D& viewport, const char* driverName,
                       float scale) {
    const std::array<TViewportCaption, 3> captions = ViewportCaptions_Get(viewport, driverName);
    if (!valid_ || scale != scale_ || !SameCaptions(captions, captions_)) {
        _ZK_LRECT area;
        viewport.MenuUI_GetAllMenuRect(&area);
        // Rounding up keeps a partly covered last pixel: 101 units at scale 1.25 are 126.25
        // pixels, so 127. The lower bound of 1 keeps the picture from being null when the area is
        // empty.
        const int width = std::max(1, int(std::ceil((area.Right - area.Left) * scale)));
        const int height = std::max(1, int(std::ceil((area.Bottom - area.Top) * scale)));
        QImage picture(width, height, QImage::Format_RGBA8888_Premultiplied);
        picture.fill(Qt::transparent);
        picture.setDevicePixelRatio(scale);
        {
            // The painter has its own block so that it has finished before constBits is read. The
            // translation puts the menus' corner at the picture's origin.
            QPainter painter(&picture);
            painter.translate(-area.Left, -area.Top);
            ViewportCaptions_Draw(painter, captions);
        }
        if (texture_ == nullptr) texture_ = std::make_unique<TGLTexture>(device_);
        texture_->Upload(width, height, picture.constBits());
        captions_ = captions;
        scale_ = scale;
        area_ = area;
        valid_ = true;
        ++paints_;
    }
    // Texture row 0 is the picture's top row.
    const float left = float(area_.Left), top = float(area_.Top);
    // The quad takes the rounded pixel size, not the area's own: 127 / 1.25 = 101.6 units. One
    // texel then covers one framebuffer pixel, and linear filtering does not blur the text.
    const float right = left + float(std::ceil((area_.Right - area_.Left) * scale)) / scale;
    const float bottom = top + float(std::ceil((area_.Bottom - area_.Top) * scale)) / scale;
    _DX_DRAW2D_VERTTEX v[4];
    DXDraw2DVertTex_SetVal(&v[0], left, top, 0.0f, 1.0f, 0.0f, 0.0f);
    DXDraw2DVertTex_SetVal(&v[1], right, top, 0.0f, 1.0f, 1.0f, 0.0f);
    DXDraw2DVertTex_SetVal(&v[2], right, bottom, 0.0f, 1.0f, 1.0f, 1.0f);
    DXDraw2DVertTex_SetVal(&v[3], left, bottom, 0.0f, 1.0f, 0.0f, 1.0f);
    draw.DrawFan(v, *texture_);
}

} // namespace torvane::display_gl

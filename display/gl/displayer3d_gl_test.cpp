// The hardware viewport on the pixels of offscreen frames: background,
// client area, frame, captions, objects in each shade style, the wire
// edges, the grid against the software displayer's, the device pixel ratio,
// the vertex buffer cache and the failure paths.
#include "display/gl/displayer3d_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/render_tool_scene.h"
#include "display/display_shared_testutil.h"
#include "display/displayer3d_gdi.h"
#include "display/gl/gl_context.h"
#include "display/gl/gl_testutil.h"
#include "display/wgdi_bitmap.h"
#include "render/material.h"
#include "scene/geom_pyramid.h"
#include "scene/scene3d.h"
#include "texts/ui_texts.h"
#include "viewport/viewport3d.h"

namespace torvane::display_gl::test {
namespace {

// The render frame's reference size, as the main window sets it.
constexpr unsigned kRefW = 1024, kRefH = 512;

// A platform that records messages and repaint requests.
class TRecordingPlatform final : public TPlatform {
public:
    void Message_Show(const std::string& text, const std::string& caption, TMessageKind) override {
        messages.push_back({text, caption});
    }
    bool Key_IsEscapeDown() override { return false; }
    void Window_Update(HPLATFORM_WINDOW window) override { updates.push_back(window); }
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<HPLATFORM_WINDOW> updates;
};

using torvane::display::test::TPlatformScope;

uint8_t MaxChannel(uint32_t rgb) {
    return uint8_t(std::max({Red(rgb), Green(rgb), Blue(rgb)}));
}

class DisplayerGLTest : public ::testing::Test {
protected:
    // A target and a displayer, or a skip (see START_OR_SKIP).
    void Start(int samples = -1) {
        target_ = TGLOffscreenTarget::Create(64, 64, samples, &error_);
        if (target_ == nullptr) return;
        ASSERT_TRUE(target_->Begin());
        displayer_.reset(Displayer3D_Create_DX9(nullptr, nullptr));
        ASSERT_NE(displayer_, nullptr);
    }
    void TearDown() override {
        if (target_ != nullptr) target_->Begin();
        displayer_.reset();
    }
    // One frame of viewport at the displayer's pixel ratio.
    QImage Frame(TScene3D& scene, TViewport3D& viewport) {
        const double s = displayer_->GetDevicePixelRatio();
        EXPECT_TRUE(target_->Resize(uint32_t(std::lround(viewport.View_GetWindowWidth() * s)),
                                    uint32_t(std::lround(viewport.View_GetWindowHeight() * s))));
        target_->Begin();
        displayer_->DrawViewport3D(&scene, &viewport, nullptr, nullptr);
        return target_->Image();
    }

    std::string error_;
    std::unique_ptr<TGLOffscreenTarget> target_;
    std::unique_ptr<TDisplayer3D_DX9> displayer_;
};

#define START_OR_SKIP(samples)                                                                     \
    Start(samples);                                                                                \
    if (target_ == nullptr) GTEST_SKIP() << "no OpenGL 3.3 context here: " << error_;              \
    if (HasFatalFailure()) return

// The demo scene framed as a whole in a window of w x h with the render
// frame's safe frame.
void DemoScene(TScene3D& scene, unsigned w, unsigned h) {
    RenderTool_BuildDemoScene(scene);
    RenderTool_FrameCamera(scene, w, h);
    scene.VP3D_GetViewport(0)->View_SetWH(kRefW, kRefH, w, h);
}

// Pixels in the caption rectangle i brighter than anything behind them
// there (the background gradient is at most 0x80 bright there).
bool CaptionPixel(const QImage& image, int x, int y) {
    return MaxChannel(Rgb(image, x, y)) >= 0x90;
}
int CaptionPixels(const QImage& image, const TViewport3D& viewport, unsigned i, double scale) {
    _ZK_LRECT r;
    viewport.MenuUI_GetMenuRect(&r, i);
    int n = 0;
    for (int y = int(r.Top * scale); y < int(r.Bottom * scale); ++y)
        for (int x = std::max(0, int(r.Left * scale)); x < int(r.Right * scale); ++x)
            n += CaptionPixel(image, x, y) ? 1 : 0;
    return n;
}
// The width and height of the box around caption i's text.
std::pair<int, int> CaptionExtent(const QImage& image, const TViewport3D& viewport, unsigned i,
                                  double scale) {
    _ZK_LRECT r;
    viewport.MenuUI_GetMenuRect(&r, i);
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
    for (int y = int(r.Top * scale); y < int(r.Bottom * scale); ++y)
        for (int x = std::max(0, int(r.Left * scale)); x < int(r.Right * scale); ++x)
            if (CaptionPixel(image, x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    return {x1 - x0 + 1, y1 - y0 + 1};
}

// Window 600 x 400 with the safe frame: client 600 x 300 at (0, 50), the
// captions in the margin above it.
TEST_F(DisplayerGLTest, BackgroundClientFrameAndCaptions) {
    START_OR_SKIP(-1);
    TScene3D scene;
    TViewport3D& vp = *scene.VP3D_GetViewport(0);
    vp.View_SetWH(kRefW, kRefH, 600, 400);
    ASSERT_EQ(vp.View_GetClientTop(), 50u);
    ASSERT_EQ(vp.View_GetClientHeight(), 300u);
    const QImage image = Frame(scene, vp);
    ASSERT_EQ(image.width(), 600);
    ASSERT_EQ(image.height(), 400);
    struct TProbe {
        int X, Y;
        uint32_t Want;
        const char* What;
    };
    const TProbe probes[] = {
        {0, 0, 0x404040, "background, top left"},
        {599, 0, 0x404040, "background, top right"},
        {0, 399, 0x808080, "background, bottom left"},
        {599, 399, 0x808080, "background, bottom right"},
        {20, 54, 0x000000, "client, top (inside the frame)"},
        {20, 345, 0x404040, "client, bottom (inside the frame)"},
        {0, 200, 0xB09000, "frame, left band"},
        {3, 200, 0xB09000, "frame, left band's inner pixel"},
        {596, 100, 0xB09000, "frame, right band"},
        {300, 50, 0xB09000, "frame, top band"},
        {300, 349, 0xB09000, "frame, bottom band"},
        {4, 200, 0x1F1F1F, "client beside the frame, half way down"},
    };
    for (const TProbe& p : probes)
        EXPECT_LE(ChannelDistance(Rgb(image, p.X, p.Y), p.Want), 1)
            << p.What << ": " << std::hex << Rgb(image, p.X, p.Y);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_GT(CaptionPixels(image, vp, i, 1.0), 15) << "menu " << i;
    // The captions are painted once and kept while nothing changes.
    Frame(scene, vp);
    EXPECT_EQ(displayer_->GetCaptionPaints(), 1u);
    vp.MenuUI_SelectMenuByXY(590, 10); // hover over menu 0 changes its colour
    Frame(scene, vp);
    EXPECT_EQ(displayer_->GetCaptionPaints(), 2u);
}

// A framebuffer larger than the window: what lies beyond the window is
// cleared, not left from earlier frames.
TEST_F(DisplayerGLTest, FramebufferBeyondTheWindowIsCleared) {
    START_OR_SKIP(0);
    TScene3D scene;
    TViewport3D& vp = *scene.VP3D_GetViewport(0);
    ASSERT_TRUE(target_->Resize(400, 300));
    vp.View_SetWH(kRefW, kRefH, 400, 300);
    target_->Begin();
    displayer_->DrawViewport3D(&scene, &vp, nullptr, nullptr);
    // The same framebuffer, a smaller window: drawn at the framebuffer's
    // bottom left (OpenGL's origin), the top 100 rows and the right 100
    // columns of the picture lie beyond it.
    vp.View_SetWH(kRefW, kRefH, 300, 200);
    target_->Begin();
    displayer_->DrawViewport3D(&scene, &vp, nullptr, nullptr);
    const QImage image = target_->Image();
    for (const auto& [x, y] : {std::pair{350, 50}, std::pair{350, 250}, std::pair{100, 50}})
        EXPECT_EQ(Rgb(image, x, y), 0x202020u) << x << ", " << y;
    EXPECT_LE(ChannelDistance(Rgb(image, 150, 299), 0x808080), 1); // the window's bottom row
}

// Shade style 0: every object in its diffuse colour raised to 1/2.2, a
// light in its wire colour raised to 1/2.2.
TEST_F(DisplayerGLTest, FlatColourStyleShowsEachObjectsColour) {
    START_OR_SKIP(-1);
    TScene3D scene;
    DemoScene(scene, 800, 400);
    TViewport3D& vp = *scene.VP3D_GetViewport(0);
    vp.ShadeStyle_Set(SHADE_FLATCOLOR);
    const QImage image = Frame(scene, vp);
    // A visible point of each object (world), and which object it is.
    struct TPoint {
        unsigned Index;
        _ZK_VEC3D_F64 World;
    };
    const TPoint points[] = {
        {0, {100, -60, 0}}, {1, {-70, -10, 20}}, {2, {-10, 40, 24}},   {3, {50, 45, 25}},
        {4, {5, -45, 10}},  {5, {75, -52, 7}},   {6, {-110, -90, 90}},
    };
    for (const TPoint& p : points) {
        const TObject3D* object = scene.GetObject3Ds(p.Index);
        _ZK_VEC4D_F32 c;
        if (object->GetObject3DClassType() == OBJ3D_CLASS_LIGHT) {
            const uint32_t w = object->GetWireColorL();
            c = {float(w & 0xFF) / 255, float((w >> 8) & 0xFF) / 255, float((w >> 16) & 0xFF) / 255,
                 1};
        } else {
            _MATERIAL_STRUCT m;
            scene.GetMaterials(p.Index)->GetMaterialStruct(&m);
            c = m.DiffuseColor;
        }
        const uint32_t want = (uint32_t(std::lround(std::pow(c.x, 1 / 2.2) * 255)) << 16) |
                              (uint32_t(std::lround(std::pow(c.y, 1 / 2.2) * 255)) << 8) |
                              uint32_t(std::lround(std::pow(c.z, 1 / 2.2) * 255));
        _ZK_VEC3D_F64 screen;
        vp.Math_WorldVec3D_To_ScreenVec3D(&screen, &p.World);
        const int x = int(std::lround(screen.x)), y = int(std::lround(screen.y));
        EXPECT_LE(ChannelDistance(Rgb(image, x, y), want), 1)
            << "object " << p.Index << " " << (object->GetObject3DClassType()) << " at " << x
            << ", " << y << ": " << std::hex << Rgb(image, x, y) << " want " << want;
    }
}

// Two boxes side by side below the x axis, the right one selected, seen
// from the top in a window of w x h (the client fills it).
void TwoBoxes(TScene3D& scene, unsigned w, unsigned h) {
    for (float x : {-40.0f, 40.0f}) {
        auto* box = new TGeomBox(40, 40, 40, 40, 40);
        const _ZK_VEC3D_F32 pos = {x, -25, 0};
        box->SetPos(&pos);
        scene.PushBackObject3D(box);
    }
    scene._SetSelectedIndex(1);
    TViewport3D& vp = *scene.VP3D_GetViewport(0);
    vp.View_SetWH(kRefW, kRefH, w, h);
    vp.View_SetType(VIEW3D_TOP);
    // The view's centre above the boxes, so that they lie in its lower half.
    const _ZK_VEC4D_F64 focus = {0, 15, 20, 75};
    vp.Camera_SetFocus(&focus);
}

// The runs of black pixels (every channel below 0x10) along row y from x0
// to x1: their lengths.
std::vector<int> BlackRuns(const QImage& image, int y, int x0, int x1) {
    std::vector<int> runs;
    int run = 0;
    for (int x = x0; x <= x1; ++x) {
        if (MaxChannel(Rgb(image, x, y)) < 0x10) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run > 0) runs.push_back(run);
    return runs;
}

// The selected box shows its edges in black, about 2 pixels wide, over its
// faces; the other box shows none. With the solid option off only the edges
// of wire-enabled objects are drawn: the selected one, or every one with
// the wireframe option. (The boxes sit in the lower half of the client,
// where its gradient is light enough to tell black edges from it.)
TEST_F(DisplayerGLTest, WireEdgesOfSelectedAndWireEnabledObjects) {
    START_OR_SKIP(-1);
    TScene3D scene;
    TwoBoxes(scene, 640, 320);
    TViewport3D& vp = *scene.VP3D_GetViewport(0);
    vp.ShadeStyle_Set(SHADE_FLATCOLOR);
    auto screenOf = [&](double x, double y) {
        _ZK_VEC3D_F64 w = {x, y, 40}, s;
        vp.Math_WorldVec3D_To_ScreenVec3D(&s, &w);
        return std::pair{int(std::lround(s.x)), int(std::lround(s.y))};
    };
    const auto [lx, row] = screenOf(-40, -25);
    const auto [rx, ry] = screenOf(40, -25);
    const int half = screenOf(-20, -25).first - lx + 4; // a box's half width and a margin
    ASSERT_GT(row, 200);
    struct TCase {
        const char* Name;
        unsigned Options;
        bool LeftEdges, Faces;
    };
    const TCase cases[] = {
        {"solid (the default)", DRAWOPT_SOLID, false, true},
        {"solid and wireframe", DRAWOPT_SOLID | DRAWOPT_WIREFRAME, true, true},
        {"neither: the selection's edges only", 0, false, false},
        {"wireframe", DRAWOPT_WIREFRAME, true, false},
    };
    const uint32_t grey = 0xD9D9D9; // 0.7 ^ (1 / 2.2)
    for (const TCase& c : cases) {
        vp.DrawOptions_Set(c.Options);
        const QImage image = Frame(scene, vp);
        const std::vector<int> left = BlackRuns(image, row, lx - half, lx + half);
        const std::vector<int> right = BlackRuns(image, row, rx - half, rx + half);
        EXPECT_EQ(left.size(), c.LeftEdges ? 2u : 0u) << c.Name;
        EXPECT_EQ(right.size(), 2u) << c.Name; // the square's two sides
        for (const std::vector<int>* runs : {&left, &right})
            for (int run : *runs) {
                EXPECT_GE(run, 1) << c.Name;
                EXPECT_LE(run, 3) << c.Name << ": an edge about 2 pixels wide";
            }
        EXPECT_EQ(ChannelDistance(Rgb(image, lx, row), grey) <= 1, c.Faces) << c.Name;
        EXPECT_EQ(ChannelDistance(Rgb(image, rx, ry), grey) <= 1, c.Faces) << c.Name;
    }
}

// Smooth, faceted and cartoon shading light the same box differently; the
// caption names the style and the options.
TEST_F(DisplayerGLTest, ShadeStylesDiffer) {
    START_OR_SKIP(-1);
    TScene3D scene;
    DemoScene(scene, 800, 400);
    TViewport3D& vp = *scene.VP3D_GetViewport(0);
    const _ZK_VEC3D_F64 onSphere = {-10, 40, 24};
    _ZK_VEC3D_F64 s;
    vp.Math_WorldVec3D_To_ScreenVec3D(&s, &onSphere);
    std::vector<uint32_t> seen;
    for (auto style : {SHADE_FLATCOLOR, SHADE_SOLID, SHADE_SMOOTH, SHADE_CARTOON}) {
        vp.ShadeStyle_Set(style);
        const QImage image = Frame(scene, vp);
        // Sample off the sphere's centre, where smooth and faceted normals
        // part.
        seen.push_back(Rgb(image, int(s.x) + 9, int(s.y) + 7));
    }
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j)
            EXPECT_NE(seen[i], seen[j]) << "styles " << i << " and " << j;
}

// The software displayer's frame of the same viewport, as 0xRRGGBB values.
std::vector<uint32_t> SoftwareFrame(TScene3D& scene, TViewport3D& vp) {
    std::unique_ptr<TDisplayer3D_GDI> gdi(
        Displayer3D_Create_GDI(nullptr, vp.View_GetWindowWidth(), vp.View_GetWindowHeight()));
    gdi->DrawViewport3D(&scene, &vp, nullptr, nullptr);
    const int w = int(vp.View_GetWindowWidth()), h = int(vp.View_GetWindowHeight());
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] = *WGDI_Bitmap_Pixels(gdi->GetSurface(), x, y) & 0xFFFFFFu;
    return px;
}

// The grid lands where the software displayer puts it: every axis pixel of
// the software frame has a black pixel of ours within one pixel and the
// other way round, and every major line pixel has a major line pixel of ours
// within one pixel.
TEST_F(DisplayerGLTest, GridRegistersWithTheSoftwareDisplayer) {
    START_OR_SKIP(0); // no multisampling: a line covers whole pixels
    struct TCase {
        unsigned W, H, SafeFrame;
        _VIEW3D_TYPE View;
    };
    const TCase cases[] = {
        {640, 400, 1, VIEW3D_PERSPECTIVE},                                     // client at T = 40
        {640, 400, 0, VIEW3D_PERSPECTIVE},  {900, 300, 1, VIEW3D_PERSPECTIVE}, // client at L = 150
        {500, 500, 1, VIEW3D_TOP},                                             // T = 125
        {501, 333, 0, VIEW3D_TOP},                                             // odd sizes
        {700, 350, 1, VIEW3D_ORTHOGRAPHIC},
    };
    for (const TCase& c : cases) {
        TScene3D scene;
        TViewport3D& vp = *scene.VP3D_GetViewport(0);
        vp.View_SetWH(kRefW, kRefH, c.W, c.H);
        vp.View_SetShowSafeFrame(c.SafeFrame);
        vp.View_SetType(c.View);
        const QImage ours = Frame(scene, vp);
        const std::vector<uint32_t> soft = SoftwareFrame(scene, vp);
        const int w = int(c.W), h = int(c.H);
        auto softAt = [&](int x, int y) { return soft[size_t(y) * w + x]; };
        // Inside the client rectangle, clear of its frame and the captions.
        const int x0 = int(vp.View_GetClientLeft()) + 6,
                  y0 = std::max<int>(vp.View_GetClientTop() + 6, 44);
        const int x1 = int(vp.View_GetClientLeft() + vp.View_GetClientWidth()) - 7;
        const int y1 = int(vp.View_GetClientTop() + vp.View_GetClientHeight()) - 7;
        auto near = [&](int x, int y, auto&& pred) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (pred(x + dx, y + dy)) return true;
            return false;
        };
        // Black axes show against the client's gradient where it is light
        // enough: its lower half.
        const int ya = int(vp.View_GetClientTop() + vp.View_GetClientHeight() / 2);
        auto ourAxis = [&](int x, int y) { return MaxChannel(Rgb(ours, x, y)) < 0x10; };
        auto ourMajor = [&](int x, int y) {
            return ChannelDistance(Rgb(ours, x, y), 0x606060) <= 2;
        };
        auto softAxis = [&](int x, int y) { return softAt(x, y) == 0x000000; };
        int axis = 0, major = 0, missedAxis = 0, missedMajor = 0, strayAxis = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const uint32_t s = softAt(x, y);
                if (s == 0x000000 && y >= ya) {
                    ++axis;
                    missedAxis += near(x, y, ourAxis) ? 0 : 1;
                } else if (s == 0x606060) {
                    ++major;
                    missedMajor += near(x, y, ourMajor) ? 0 : 1;
                }
                if (y >= ya && ourAxis(x, y) && !near(x, y, softAxis)) ++strayAxis;
            }
        const std::string name = std::to_string(w) + " x " + std::to_string(h) + " safe frame " +
                                 std::to_string(c.SafeFrame) + " view " + std::to_string(c.View);
        EXPECT_GT(axis, 40) << name;
        EXPECT_GT(major, 100) << name;
        // Where other lines cross an axis, the two displayers draw them in
        // a different order; those few pixels may differ.
        EXPECT_LE(missedAxis, axis / 20) << name << " of " << axis;
        EXPECT_LE(missedMajor, major / 50) << name << " of " << major;
        EXPECT_LE(strayAxis, 2) << name;
    }
}

// At a device pixel ratio of 2 the frame has twice the pixels each way and
// everything lands at twice its place: the grid's centre, the frame's
// bands, the captions twice as wide.
TEST_F(DisplayerGLTest, DevicePixelRatioScalesTheWholeFrame) {
    START_OR_SKIP(0);
    TScene3D scene;
    TViewport3D& vp = *scene.VP3D_GetViewport(0);
    vp.View_SetWH(kRefW, kRefH, 500, 500);
    vp.View_SetType(VIEW3D_TOP);
    const QImage one = Frame(scene, vp);
    displayer_->SetDevicePixelRatio(2.0);
    const QImage two = Frame(scene, vp);
    ASSERT_EQ(two.width(), 1000);
    ASSERT_EQ(two.height(), 1000);
    // The axes cross at the window's centre.
    EXPECT_LT(MaxChannel(Rgb(one, 250, 250)), 0x10);
    EXPECT_LT(MaxChannel(Rgb(two, 500, 500)), 0x10);
    EXPECT_LT(MaxChannel(Rgb(two, 501, 499)), 0x10); // the axes 4 device pixels wide
    // The frame's top band: 4 window pixels from T = 125.
    for (int y : {250, 257}) EXPECT_EQ(Rgb(two, 500, y), 0xB09000u) << y;
    EXPECT_NE(Rgb(two, 500, 258), 0xB09000u);
    // A caption's text spans about twice as many pixels each way, at the
    // same place.
    const auto [w1, h1] = CaptionExtent(one, vp, 2, 1.0);
    const auto [w2, h2] = CaptionExtent(two, vp, 2, 2.0);
    EXPECT_NEAR(w2, 2 * w1, 3);
    EXPECT_NEAR(h2, 2 * h1, 3);
}

// Vertex buffers are built once per MeshID: moving an object keeps them,
// a new shape rebuilds its slot alone, removing an object shrinks the cache.
TEST_F(DisplayerGLTest, VertexBuffersFollowMeshIDs) {
    START_OR_SKIP(0);
    TScene3D scene;
    TwoBoxes(scene, 320, 160);
    TViewport3D& vp = *scene.VP3D_GetViewport(0);
    Frame(scene, vp);
    const TGLMeshCache& cache = displayer_->GetMeshCache();
    ASSERT_EQ(cache.Size(), 2u);
    EXPECT_EQ(cache.Builds(), 2u);
    // A box: 12 triangles; 6 faces of 4 edges each.
    EXPECT_EQ(cache.Entry(0)->GetTriangleCount(), 12u);
    EXPECT_EQ(cache.Entry(0)->GetWireLineCount(), 24u);
    auto* box = static_cast<TGeomBox*>(scene.GetObject3Ds(1));
    const _ZK_VEC3D_F32 moved = {50, 10, 0};
    box->SetPos(&moved);
    Frame(scene, vp);
    EXPECT_EQ(cache.Builds(), 2u);
    const uint64_t oldId = box->GetMeshID();
    const float taller = 60.0f;
    box->Property_SetValue(2, &taller); // "Height": a new shape
    ASSERT_NE(box->GetMeshID(), oldId);
    Frame(scene, vp);
    EXPECT_EQ(cache.Builds(), 3u);
    EXPECT_EQ(cache.Entry(1)->GetMeshID(), box->GetMeshID());
    delete scene.PopBackObject3D();
    Frame(scene, vp);
    EXPECT_EQ(cache.Size(), 1u);
}

// Called where its context is not current, the displayer draws nothing and
// asks the window to paint again (its paint handler calls back).
TEST_F(DisplayerGLTest, OutsideItsContextItAsksForARepaint) {
    START_OR_SKIP(0);
    TRecordingPlatform platform;
    TPlatformScope scope(&platform);
    TScene3D scene;
    auto* window = reinterpret_cast<HPLATFORM_WINDOW>(0x1234);
    target_->Context()->doneCurrent();
    displayer_->DrawViewport3D(&scene, scene.VP3D_GetViewport(0), window, nullptr);
    ASSERT_EQ(platform.updates.size(), 1u);
    EXPECT_EQ(platform.updates[0], window);
    EXPECT_EQ(displayer_->GetFrameCount(), 0u);
    target_->Begin();
    displayer_->DrawViewport3D(&scene, scene.VP3D_GetViewport(0), window, nullptr);
    EXPECT_EQ(displayer_->GetFrameCount(), 1u);
    EXPECT_EQ(platform.updates.size(), 1u);
}

// An effect that does not compile: the compiler's messages in a message
// box captioned "TorvaneRender3D", no displayer.
TEST_F(DisplayerGLTest, EffectThatDoesNotCompileIsReported) {
    START_OR_SKIP(0);
    TRecordingPlatform platform;
    TPlatformScope scope(&platform);
    std::unique_ptr<TDisplayer3D_DX9> broken(Displayer3D_Create_DX9(nullptr, "not an effect"));
    EXPECT_EQ(broken, nullptr);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].second, "TorvaneRender3D");
    EXPECT_NE(platform.messages[0].first.find("PASS_SHADED"), std::string::npos);
}

} // namespace
} // namespace torvane::display_gl::test

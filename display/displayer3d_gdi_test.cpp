// The software displayer, judged on the pixels of its frames.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "display/display_testutil.h"
#include "display/displayer3d_gdi.h"
#include "display/viewport_captions.h"
#include "render/material.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"
#include "scene/light_plane.h"
#include "scene/scene3d.h"
#include "viewport/viewport3d.h"

namespace torvane::display::test {
namespace {

constexpr uint32_t kBackground = 0x303030u;
constexpr uint32_t kMargin = 0x606060u;
constexpr uint32_t kFrame = 0xB09000u; // red 176, green 144, blue 0
constexpr uint32_t kGridMinor = 0x404040u;
constexpr uint32_t kGridMajor = 0x606060u;
constexpr uint32_t kBlack = 0x000000u;

class DisplayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        displayer_.reset(Displayer3D_Create_GDI(nullptr, 64, 64));
        ASSERT_NE(displayer_, nullptr);
        vp_ = scene_.VP3D_GetViewport(0);
        SetWindow(1024, 512);
    }
    void SetWindow(unsigned w, unsigned h) {
        vp_->View_SetWH(1024, 512, w, h);
        w_ = int(w);
        h_ = int(h);
    }
    void Draw() { displayer_->DrawViewport3D(&scene_, vp_, nullptr, nullptr); }
    _HWGDI_BITMAP__* Surface() const { return displayer_->GetSurface(); }
    uint32_t At(int x, int y) const { return Rgb(Surface(), x, y); }
    std::vector<uint32_t> Frame() const { return Snapshot(Surface(), w_, h_); }
    // Where a world point lands in the window, in whole pixels.
    _ZK_VEC2D_I32 Screen(double x, double y, double z) const {
        const _ZK_VEC3D_F64 world = {x, y, z};
        _ZK_VEC3D_F64 s;
        vp_->Math_WorldVec3D_To_ScreenVec3D(&s, &world);
        return {int(std::floor(s.x)), int(std::floor(s.y))};
    }
    bool InCaptions(int x, int y) const {
        _ZK_LRECT r;
        vp_->MenuUI_GetAllMenuRect(&r);
        return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
    }
    template <class T>
    T* Add(T* object) {
        scene_.PushBackObject3D(object);
        return object;
    }
    void SetDiffuse(unsigned i, float r, float g, float b) {
        _MATERIAL_STRUCT m;
        scene_.GetMaterials(i)->GetMaterialStruct(&m);
        m.DiffuseColor = {r, g, b, 1};
        scene_.GetMaterials(i)->SetMaterialStruct(&m);
    }
    // The colours of the pixels that differ between two frames.
    std::set<uint32_t> ChangedColours(const std::vector<uint32_t>& before,
                                      const std::vector<uint32_t>& after, int* count) const {
        std::set<uint32_t> colours;
        *count = 0;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i]) {
                colours.insert(after[i]);
                ++*count;
            }
        return colours;
    }

    TScene3D scene_;
    TViewport3D* vp_ = nullptr;
    std::unique_ptr<TDisplayer3D_GDI> displayer_;
    int w_ = 0, h_ = 0;
};

TEST_F(DisplayerTest, EmptySceneDrawsBackgroundGridFrameAndCaptionsOnly) {
    Draw();
    ASSERT_EQ(displayer_->GetFrameWidth(), 1024u);
    ASSERT_EQ(displayer_->GetFrameHeight(), 512u);
    std::map<uint32_t, int> seen;
    int captionPixels = 0;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const uint32_t c = At(x, y);
            if (InCaptions(x, y)) {
                captionPixels += c != kBackground && c != kFrame;
                continue;
            }
            const bool band = x < 4 || x >= w_ - 4 || y < 4 || y >= h_ - 4;
            if (band) {
                ASSERT_EQ(c, kFrame) << x << "," << y;
                continue;
            }
            ASSERT_TRUE(c == kBackground || c == kGridMinor || c == kGridMajor || c == kBlack)
                << std::hex << c << " at " << std::dec << x << "," << y;
            ++seen[c];
        }
    EXPECT_GT(seen[kBackground], w_ * h_ / 2);
    EXPECT_GT(seen[kGridMinor], 1000);
    EXPECT_GT(seen[kGridMajor], 200);
    EXPECT_GT(seen[kBlack], 100);
    EXPECT_GT(captionPixels, 100);
}

TEST_F(DisplayerTest, MarginsBesideTheClientRectangleAndItsFrame) {
    struct TCase {
        unsigned w, h;
        std::vector<std::pair<int, int>> margin, frame;
    };
    const TCase cases[] = {
        // 1000 x 800: client 1000 x 500 at (0, 150); bands above and below.
        {1000,
         800,
         {{500, 100}, {10, 0 + 60}, {500, 700}, {999, 799}},
         {{500, 150}, {500, 153}, {0, 400}, {999, 400}, {500, 649}}},
        // 600 x 100: client 200 x 100 at (200, 0); bands left and right.
        {600,
         100,
         {{0, 50}, {199, 99}, {400, 60}, {599, 99}},
         {{200, 50}, {203, 50}, {399, 50}, {300, 96}, {300, 99}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.w);
        SetWindow(c.w, c.h);
        Draw();
        for (auto [x, y] : c.margin) EXPECT_EQ(At(x, y), kMargin) << x << "," << y;
        for (auto [x, y] : c.frame) EXPECT_EQ(At(x, y), kFrame) << x << "," << y;
    }
    // Just inside the frame it is the scene again.
    EXPECT_NE(At(204, 50), kFrame);
}

TEST_F(DisplayerTest, GridAxesAreBlackAndTwoPixelsWide) {
    vp_->View_SetType(VIEW3D_TOP);
    Draw();
    // Across the x axis at x = 1 (between the lines x = 0 and x = 2), and
    // across the y axis at y = 1.
    const _ZK_VEC2D_I32 onX = Screen(1, 0, 0), onY = Screen(0, 1, 0);
    int blackRows = 0, blackCols = 0;
    for (int d = -6; d <= 6; ++d) {
        blackRows += At(onX.x, onX.y + d) == kBlack;
        blackCols += At(onY.x + d, onY.y) == kBlack;
    }
    EXPECT_EQ(blackRows, 2);
    EXPECT_EQ(blackCols, 2);
    // The other lines are one pixel wide: every fifth brighter.
    const _ZK_VEC2D_I32 minor = Screen(1, 2, 0), major = Screen(1, 10, 0);
    int minorRows = 0, majorRows = 0;
    for (int d = -3; d <= 3; ++d) {
        minorRows += At(minor.x, minor.y + d) == kGridMinor;
        majorRows += At(major.x, major.y + d) == kGridMajor;
    }
    EXPECT_EQ(minorRows, 1);
    EXPECT_EQ(majorRows, 1);
}

TEST_F(DisplayerTest, TheSelectedObjectIsOutlinedInBlack) {
    vp_->View_SetType(VIEW3D_TOP);
    const _ZK_VEC3D_F32 pos = {30, 20, 0};
    Add(new TGeomBox(40, 30, 40, 30, 10))->SetPos(&pos);
    // A row through the box's middle, from left of it to right of it.
    const _ZK_VEC2D_I32 a = Screen(5, 20, 10), b = Screen(55, 20, 10);
    auto blackInRow = [&] {
        int n = 0;
        for (int x = a.x; x <= b.x; ++x) n += At(x, a.y) == kBlack;
        return n;
    };
    scene_._SetSelectedIndex(0);
    Draw();
    EXPECT_EQ(blackInRow(), 2); // the left and right edges of the top face
    const uint32_t inside = At((a.x + b.x) / 2, a.y);
    EXPECT_NE(inside, kBlack);
    EXPECT_NE(inside, kBackground);
    scene_._SetSelectedIndex(-1);
    Draw();
    EXPECT_EQ(blackInRow(), 0);
    EXPECT_EQ(At((a.x + b.x) / 2, a.y), inside);
}

// Text pixels in caption rectangle i inside the frame's bands: grey ones
// (the menu colour 0xAAAAAA, blended with the background at the glyphs'
// edges) or orange ones (the highlight 0xFFC000, blended).
bool Grey(uint32_t c) {
    const uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r == g && g == b && r > 0x60;
}
bool Orange(uint32_t c) {
    const uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r > 0x60 && r > g && g > b && b < 0x30;
}
int CaptionPixels(_HWGDI_BITMAP__* s, const TViewport3D& vp, unsigned i, bool (*is)(uint32_t)) {
    _ZK_LRECT r;
    vp.MenuUI_GetMenuRect(&r, i);
    int n = 0;
    for (int y = r.Top + 4; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right - 4; ++x) n += is(Rgb(s, x, y));
    return n;
}

TEST_F(DisplayerTest, CaptionsAppearInTheirRectanglesInTheMenuColours) {
    Draw();
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_GT(CaptionPixels(Surface(), *vp_, i, Grey), 30) << i;
        EXPECT_EQ(CaptionPixels(Surface(), *vp_, i, Orange), 0) << i;
    }
    // The menu under the mouse is highlighted.
    ASSERT_EQ(vp_->MenuUI_SelectMenuByXY(w_ - 150, 10), 1);
    Draw();
    EXPECT_GT(CaptionPixels(Surface(), *vp_, 1, Orange), 30);
    EXPECT_EQ(CaptionPixels(Surface(), *vp_, 1, Grey), 0);
    EXPECT_EQ(CaptionPixels(Surface(), *vp_, 0, Orange), 0);
}

// The pixels of caption 0's rectangle.
std::vector<uint32_t> ViewCaption(_HWGDI_BITMAP__* s, const TViewport3D& vp) {
    _ZK_LRECT r;
    vp.MenuUI_GetMenuRect(&r, 0);
    std::vector<uint32_t> pixels;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) pixels.push_back(Rgb(s, x, y));
    return pixels;
}

TEST_F(DisplayerTest, ViewTypesOutsideTheTableShowThePerspectiveCaption) {
    Draw();
    const std::vector<uint32_t> perspective = ViewCaption(Surface(), *vp_);
    vp_->View_SetType(VIEW3D_ORTHOGRAPHIC);
    Draw();
    EXPECT_NE(ViewCaption(Surface(), *vp_), perspective);
    vp_->View_SetType(_VIEW3D_TYPE(9));
    Draw();
    EXPECT_EQ(ViewCaption(Surface(), *vp_), perspective);
}

TEST_F(DisplayerTest, BackFacesAreCulledUnlessTheGeometryIsTwoSided) {
    Draw();
    const std::vector<uint32_t> empty = Frame();
    // A triangle on the ground, counter-clockwise seen from above (the
    // camera's side), and the same triangle wound the other way.
    const std::vector<_ZK_VEC3D_F32> verts = {{-20, -20, 0}, {20, -20, 0}, {0, 20, 0}};
    const std::vector<std::vector<uint32_t>> front = {{0, 1, 2}}, back = {{0, 2, 1}};
    struct TCase {
        const char* name;
        const std::vector<std::vector<uint32_t>>* polys;
        uint32_t twoSided;
        bool drawn;
    };
    const TCase cases[] = {{"front, one-sided", &front, 0, true},
                           {"back, one-sided", &back, 0, false},
                           {"back, two-sided", &back, 1, true},
                           {"front, two-sided", &front, 1, true}};
    std::set<uint32_t> litColours;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        while (scene_.GetNumObject3Ds() > 0) delete scene_.PopBackObject3D();
        Add(new TTestPolyObject(verts, *c.polys, c.twoSided));
        Draw();
        int changed = 0;
        const std::set<uint32_t> colours = ChangedColours(empty, Frame(), &changed);
        if (!c.drawn) {
            EXPECT_EQ(changed, 0);
            continue;
        }
        EXPECT_GT(changed, 500);
        ASSERT_EQ(colours.size(), 1u) << "one flat colour";
        litColours.insert(*colours.begin());
    }
    // |cos|: the back of a two-sided triangle is as bright as its front.
    EXPECT_EQ(litColours.size(), 1u);
}

TEST_F(DisplayerTest, LightsTakeTheirWireColourAndGeometryItsMaterial) {
    Draw();
    const std::vector<uint32_t> empty = Frame();
    // A light plane with wire colour red 200, green 100, blue 50 and a green
    // material: drawn in the wire colour scaled by the lighting factor.
    TLightPlane* light = Add(new TLightPlane(40, 40));
    light->SetWireColorL(200u | 100u << 8 | 50u << 16);
    SetDiffuse(0, 0, 1, 0);
    Draw();
    int changed = 0;
    std::set<uint32_t> colours = ChangedColours(empty, Frame(), &changed);
    EXPECT_GT(changed, 500);
    ASSERT_EQ(colours.size(), 1u);
    const uint32_t c = *colours.begin();
    const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    EXPECT_GT(r, 40);
    EXPECT_LE(r, 200);
    EXPECT_NEAR(r, 2 * g, 2);
    EXPECT_NEAR(r, 4 * b, 4);

    // A plane in a red material: red only.
    delete scene_.PopBackObject3D();
    Add(new TGeomPlane(40, 40));
    SetDiffuse(0, 1, 0, 0);
    Draw();
    colours = ChangedColours(empty, Frame(), &changed);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_GT(*colours.begin() >> 16, 40u);
    EXPECT_EQ(*colours.begin() & 0xFFFFu, 0u);
}

TEST_F(DisplayerTest, PolygonsWithUnusableVerticesAreLeftOut) {
    vp_->View_SetType(VIEW3D_TOP);
    Draw();
    const std::vector<uint32_t> empty = Frame();
    const float nan = std::nanf(""), inf = INFINITY;
    // Polygon 0 has a NaN vertex, 1 an infinite one, 2 an index outside the
    // vertex list; 3 reaches far beyond the window; 4 is plain.
    Add(new TTestPolyObject({{-40, -40, 0},
                             {-20, -40, 0},
                             {-30, -20, 0},
                             {nan, 0, 0},
                             {inf, 0, 0},
                             {1e30f, 40, 0},
                             {20, 20, 0},
                             {40, 20, 0},
                             {30, 40, 0}},
                            {{0, 1, 3}, {0, 1, 4}, {0, 1, 99}, {6, 5, 8}, {6, 7, 8}}, 0));
    Draw();
    int changed = 0;
    ChangedColours(empty, Frame(), &changed);
    EXPECT_GT(changed, 1000);
    // Nothing of the first three: the area around their shared edge is empty.
    const _ZK_VEC2D_I32 p = Screen(-30, -38, 0);
    EXPECT_EQ(At(p.x, p.y), empty[size_t(p.y) * w_ + p.x]);
    // The long one reaches the right frame.
    const _ZK_VEC2D_I32 q = Screen(30, 30, 0);
    EXPECT_NE(At(q.x, q.y), empty[size_t(q.y) * w_ + q.x]);
}

TEST_F(DisplayerTest, PixelsDoNotDependOnTheBandCount) {
    Add(new TGeomPlane(120, 90));
    const _ZK_VEC3D_F32 a = {-20, 5, 0}, b = {25, -10, 12}, c = {10, 30, 0};
    Add(new TGeomBox(30, 30, 30, 30, 30))->SetPos(&a);
    Add(new TGeomSphere(15, 24))->SetPos(&b);
    Add(new TGeomTorus(14, 5, 24, 12))->SetPos(&c);
    const _ZK_VEC3D_F32 up = {-30, -30, 60};
    Add(new TLightPlane(30, 30))->SetPos(&up);
    scene_._SetSelectedIndex(1);
    displayer_->SetBandCount(1);
    displayer_->SetThreadCount(1);
    Draw();
    const std::vector<uint32_t> reference = Frame();
    struct TCase {
        uint32_t bands, threads;
    };
    for (const TCase c : {TCase{2, 1}, {5, 4}, {33, 0}, {512, 0}, {0, 1}, {0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.bands << " bands, " << c.threads << " threads");
        displayer_->SetBandCount(c.bands);
        displayer_->SetThreadCount(c.threads);
        Draw();
        EXPECT_EQ(Frame(), reference);
    }
}

TEST_F(DisplayerTest, TheSurfaceGrowsWithTheWindowUpToItsLimit) {
    // Created at 64 x 64; a 1024 x 512 window gets the whole frame.
    Draw();
    EXPECT_GE(WGDI_Bitmap_GetWidth(Surface()), 1024u);
    EXPECT_GE(WGDI_Bitmap_GetHeight(Surface()), 512u);
    EXPECT_EQ(At(1022, 300), kFrame);
    EXPECT_EQ(At(300, 510), kFrame);

    // Wider than any surface may be: drawn up to the surface's width.
    SetWindow(9000, 300); // client 600 x 300 at (4200, 0)
    Draw();
    EXPECT_EQ(WGDI_Bitmap_GetWidth(Surface()), WGDI_MAX_SIDE);
    EXPECT_EQ(displayer_->GetFrameWidth(), WGDI_MAX_SIDE);
    EXPECT_EQ(displayer_->GetFrameHeight(), 300u);
    EXPECT_EQ(At(4201, 150), kFrame);
    EXPECT_EQ(At(int(WGDI_MAX_SIDE) - 1, 150), kMargin);

    // Shrinking the window keeps the surface.
    SetWindow(300, 200);
    Draw();
    EXPECT_EQ(WGDI_Bitmap_GetWidth(Surface()), WGDI_MAX_SIDE);
    EXPECT_EQ(displayer_->GetFrameWidth(), 300u);
}

TEST_F(DisplayerTest, PresentsTheFrameThroughThePlatform) {
    TRecordingPlatform platform;
    TPlatformScope scope(&platform);
    auto* window = reinterpret_cast<HPLATFORM_WINDOW>(&platform);
    SetWindow(640, 360);
    displayer_->DrawViewport3D(&scene_, vp_, window, nullptr);
    ASSERT_EQ(platform.frames.size(), 1u);
    const TRecordingPlatform::TFrame& f = platform.frames[0];
    EXPECT_EQ(f.Window, window);
    EXPECT_EQ(f.Width, 640);
    EXPECT_EQ(f.Height, 360);
    EXPECT_EQ(f.Stride, int32_t(WGDI_Bitmap_GetWidth(Surface()) * 4));
    EXPECT_EQ(f.Pixels, WGDI_Bitmap_ScanLine(Surface(), 0));
    // No window, nothing shown; no scene or viewport, nothing drawn.
    displayer_->DrawViewport3D(&scene_, vp_, nullptr, nullptr);
    displayer_->DrawViewport3D(nullptr, vp_, window, nullptr);
    displayer_->DrawViewport3D(&scene_, nullptr, window, nullptr);
    EXPECT_EQ(platform.frames.size(), 1u);
}

TEST_F(DisplayerTest, TheStepsDrawOnAnySurface) {
    SurfacePtr s(WGDI_Bitmap_Create_BkClr(1024, 512, 0x303030u));
    const _ZK_LRECT rect = {10, 20, 110, 70};
    TDisplayer3D_GDI::__Draw_RectBorder(s.get(), &rect, 3, 0x0000FFu);
    EXPECT_EQ(Rgb(s.get(), 10, 20), 0xFF0000u);
    EXPECT_EQ(Rgb(s.get(), 12, 40), 0xFF0000u);
    EXPECT_EQ(Rgb(s.get(), 13, 40), 0x303030u);
    EXPECT_EQ(Rgb(s.get(), 109, 69), 0xFF0000u);
    EXPECT_EQ(Rgb(s.get(), 110, 69), 0x303030u);

    // The grid and an object drawn step by step give the frame's pixels there.
    vp_->View_SetType(VIEW3D_TOP);
    TGeomPlane* plane = Add(new TGeomPlane(30, 30));
    Draw();
    TDisplayer3D_GDI::__Draw_Grid3D(s.get(), vp_);
    std::unique_ptr<TGDIGeometry> g(plane->CreateDrawGeometry());
    TDisplayer3D_GDI::__Draw_Obj3D_GDI(s.get(), vp_, plane, scene_.GetMaterials(0), 1, g.get());
    TDisplayer3D_GDI::__Draw_Obj3D_GDI(s.get(), vp_, plane, nullptr, 1, nullptr);
    for (const auto& [x, y] : {Screen(0, 0, 0), Screen(4, 1, 0), Screen(25, 1, 0)})
        EXPECT_EQ(Rgb(s.get(), x, y), At(x, y)) << x << "," << y;
}

} // namespace
} // namespace torvane::display::test

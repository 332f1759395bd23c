#include "interaction/mouse_tool.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interaction/interaction_testutil.h"
#include "viewport/viewport3d.h"

namespace torvane::interaction::test {
namespace {

// Records which hook ran with which click count.
class TRecordingTool : public TMouseTool {
public:
    using TMouseTool::TMouseTool;
    ~TRecordingTool() = default;
    std::vector<std::string> calls;

protected:
    unsigned int On_Mouse_Point() override { return Record("point"); }
    unsigned int On_Mouse_Move() override { return Record("move"); }
    unsigned int On_Finish() override { return Record("finish"); }

private:
    unsigned int Record(const char* what) {
        calls.push_back(std::string(what) + std::to_string(NumClick));
        return NumClick;
    }
};

// A tool that exposes the measurements the creation tools use.
class TProbeTool : public TMouseTool {
public:
    using TMouseTool::TMouseTool;
    ~TProbeTool() = default;
    using TMouseTool::GroundDist;
    using TMouseTool::ScreenUp;
    using TMouseTool::WorldPerPixel;
};

enum class EEvent { Down, Move, Up, Finish };

TEST(MouseTool, InitialState) {
    TRecordingTool tool(nullptr);
    _ZK_VEC2D_F64 v2;
    _ZK_VEC3D_F64 v3;
    EXPECT_EQ(tool.GetScene3D(), nullptr);
    EXPECT_EQ(tool.GetNumClick(), 0u);
    EXPECT_EQ(tool.GetViewWH(&v2)->x, 1.0);
    EXPECT_EQ(v2.y, 1.0);
    EXPECT_EQ(tool.GetViewXY(&v2)->x, 0.0);
    EXPECT_EQ(tool.GetWorldPos(&v3)->z, 0.0);
    EXPECT_EQ(tool.GetViewDist(), 1.0);
    EXPECT_EQ(tool.GetViewDist_Prev(), 1.0);
}

// Press starts a sequence, every release counts, presses during a sequence
// and releases outside one count nothing; the previous values are those of
// the last counted click.
TEST(MouseTool, ClickCountingAndPreviousValues) {
    struct Step {
        EEvent event;
        TPixel at;
        unsigned int clicks; // NumClick afterwards
        const char* call;    // the hook that ran, "" for none
        TPixel prev;         // ViewXY_Prev afterwards
    };
    const Step steps[] = {
        {EEvent::Move, {5, 6}, 0, "move0", {0, 0}},
        {EEvent::Down, {10, 20}, 1, "point1", {10, 20}},
        {EEvent::Move, {12, 25}, 1, "move1", {10, 20}},
        {EEvent::Up, {14, 27}, 2, "point2", {14, 27}},
        {EEvent::Move, {30, 40}, 2, "move2", {14, 27}},
        {EEvent::Down, {31, 41}, 2, "", {14, 27}},
        {EEvent::Up, {33, 44}, 3, "point3", {33, 44}},
        {EEvent::Finish, {33, 44}, 0, "finish3", {33, 44}},
        {EEvent::Up, {50, 60}, 0, "", {33, 44}},
        {EEvent::Down, {70, 80}, 1, "point1", {70, 80}},
    };
    TViewport3D vp;
    TRecordingTool tool(nullptr);
    TMouseDriver<TRecordingTool> mouse{tool, vp};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "event " << static_cast<int>(s.event) << " at " << s.at.x
                                        << ", " << s.at.y);
        tool.calls.clear();
        switch (s.event) {
        case EEvent::Down: mouse.Down(s.at); break;
        case EEvent::Move: mouse.Move(s.at); break;
        case EEvent::Up: mouse.Up(s.at); break;
        case EEvent::Finish: EXPECT_EQ(tool.Finish(), 0u); break;
        }
        EXPECT_EQ(tool.GetNumClick(), s.clicks);
        EXPECT_EQ(tool.calls, std::string(s.call).empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{s.call});
        _ZK_VEC2D_F64 xy, prev;
        tool.GetViewXY(&xy);
        tool.GetViewXY_Prev(&prev);
        EXPECT_EQ(xy.x, s.at.x);
        EXPECT_EQ(xy.y, s.at.y);
        EXPECT_EQ(prev.x, s.prev.x);
        EXPECT_EQ(prev.y, s.prev.y);
    }
}

TEST(MouseTool, PreviousGroundPointAndDistanceFollowTheClick) {
    TViewport3D vp;
    TProbeTool tool(nullptr);
    TMouseDriver<TProbeTool> mouse{tool, vp};
    const TPixel click = {430, 300}, later = {590, 352};
    mouse.Click(click);
    mouse.Move(later);
    _ZK_VEC3D_F64 prev, now;
    tool.GetWorldPos_Prev(&prev);
    tool.GetWorldPos(&now);
    const _ZK_VEC3D_F64 g0 = GroundAt(vp, click), g1 = GroundAt(vp, later);
    EXPECT_NEAR(prev.x, g0.x, 1e-9);
    EXPECT_NEAR(prev.y, g0.y, 1e-9);
    EXPECT_NEAR(now.x, g1.x, 1e-9);
    EXPECT_NEAR(now.y, g1.y, 1e-9);
    EXPECT_NEAR(tool.GetViewDist_Prev(), NearDistAt(vp, click), 1e-9);
    EXPECT_NEAR(tool.GetViewDist(), NearDistAt(vp, later), 1e-9);
    EXPECT_NEAR(tool.GroundDist(), Dist2D(g0, g1), 1e-9);
    // Up on the screen is measured from the click, at the click's depth.
    EXPECT_NEAR(tool.ScreenUp(), (300 - 352) * WorldPerPixelAt(vp, click), 1e-9);
}

// The ground point, its distance and the view height against the viewport's
// own rays, in several kinds of view and window sizes.
TEST(MouseTool, GroundPointAndViewHeightMatchTheViewport) {
    struct Case {
        const char* name;
        _VIEW3D_TYPE type;
        unsigned int w, h;
        unsigned int safeFrame;
        TPixel at;
    };
    const Case cases[] = {
        {"perspective, centre", VIEW3D_PERSPECTIVE, 1024, 512, 1, {512, 256}},
        {"perspective, lower left", VIEW3D_PERSPECTIVE, 1024, 512, 1, {101, 470}},
        {"perspective, 640 x 480 without frame", VIEW3D_PERSPECTIVE, 640, 480, 0, {400, 390}},
        {"orthographic", VIEW3D_ORTHOGRAPHIC, 1024, 512, 1, {300, 333}},
        {"top", VIEW3D_TOP, 800, 400, 1, {20, 390}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TViewport3D vp;
        vp.View_SetShowSafeFrame(c.safeFrame);
        vp.View_SetWH(1024, 512, c.w, c.h);
        vp.View_SetType(c.type);
        TProbeTool tool(nullptr);
        TMouseDriver<TProbeTool> mouse{tool, vp};
        mouse.Move(c.at);

        _ZK_VEC3D_F64 g;
        tool.GetWorldPos(&g);
        const _ZK_VEC3D_F64 expected = GroundAt(vp, c.at);
        const double scale = 1e-9 * (1.0 + std::fabs(expected.x) + std::fabs(expected.y));
        EXPECT_NEAR(g.x, expected.x, scale);
        EXPECT_NEAR(g.y, expected.y, scale);
        EXPECT_EQ(g.z, 0.0);
        const double dist = NearDistAt(vp, c.at);
        EXPECT_NEAR(tool.GetViewDist(), dist, 1e-9 * dist);
        for (double depth : {1.0, dist, 1000.0}) {
            const double height = ViewHeightAt(vp, depth);
            EXPECT_NEAR(tool.GetViewHeight_InDepth(depth), height, 1e-9 * height) << depth;
        }
    }
}

// A mouse ray parallel to the ground has no height difference between its two
// points: the tool uses a tiny one instead and lands far away, finite.
TEST(MouseTool, RayParallelToTheGroundGivesAFarFinitePoint) {
    // A side view: window x = 2 X + 512, window y = 256 - 2 Z, depth = Y / 1000.
    _ZK_MAT4X4_F64 cpv = {{{2, 0, 0, 0}, {0, 0, 0.001, 0}, {0, -2, 0, 0}, {512, 256, 0, 1}}};
    TProbeTool tool(nullptr);
    const _MOUSE_DMU_INPUT in = {600, 200, 1024, 512}; // 28 units above the ground
    tool.MouseMove(&in, &cpv);
    _ZK_VEC3D_F64 g;
    tool.GetWorldPos(&g);
    EXPECT_TRUE(std::isfinite(g.x) && std::isfinite(g.y));
    EXPECT_DOUBLE_EQ(g.x, 44.0);
    EXPECT_GT(g.y, 1e15);
    EXPECT_EQ(g.z, 0.0);
    EXPECT_TRUE(std::isfinite(tool.GetViewDist()));
}

} // namespace
} // namespace torvane::interaction::test

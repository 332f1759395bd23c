// The main window in real widgets: layout and labels, the palette, keys,
// navigation in the viewport, the caption popups, importing OBJ files.
#include "ui/main_window.h"

#include <cmath>
#include <numbers>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>

#include "scene/geom_sphere.h"
#include "texts/ui_texts.h"
#include "ui/actions.h"
#include "ui/creation_controller.h"
#include "ui/main_window_testutil.h"
#include "ui/object_palette.h"
#include "viewport/viewport3d.h"

namespace torvane::ui::test {
namespace {

namespace tx = torvane::texts::ui;

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// The camera record as a tuple of its ten numbers.
std::vector<double> Camera(const TViewport3D& v) {
    const C3DTM_TransData& t = v.Camera_GetTransData();
    const double* d = reinterpret_cast<const double*>(&t);
    return std::vector<double>(d, d + 10);
}

void ExpectSameCamera(const TViewport3D& a, const TViewport3D& b) {
    const std::vector<double> ca = Camera(a), cb = Camera(b);
    for (size_t i = 0; i < ca.size(); ++i) EXPECT_NEAR(ca[i], cb[i], 1e-9) << "field " << i;
}

TEST_F(MainWindowTest, RightToLeftLayoutAndStartUpState) {
    EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("Torvane_3D 1400"));
    EXPECT_EQ(form_->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(form_->width(), 360 + 1050);
    // The command column on the right, the viewport filling the rest.
    auto* column = form_->findChild<QScrollArea*>(QStringLiteral("ScrollBox_Command"));
    ASSERT_NE(column, nullptr);
    const QRect c(column->mapTo(form_.get(), QPoint(0, 0)), column->size());
    const QRect v(form_->ViewportPanel().mapTo(form_.get(), QPoint(0, 0)),
                  form_->ViewportPanel().size());
    EXPECT_EQ(c.width(), 360);
    EXPECT_EQ(c.right(), form_->width() - 1);
    EXPECT_EQ(v.left(), 0);
    EXPECT_LT(v.right(), c.left());
    EXPECT_EQ(form_->ViewportPanel().layoutDirection(), Qt::LeftToRight);
    // The viewport knows its window size.
    EXPECT_EQ(Viewport().View_GetWindowWidth(), static_cast<unsigned>(v.width()));
    EXPECT_EQ(Viewport().View_GetWindowHeight(), static_cast<unsigned>(v.height()));
    // Start-up state of the controls.
    EXPECT_EQ(form_->SkyLightQualityBar()->value(), 8);
    EXPECT_EQ(form_->SkyLightQualityLabel()->text(), QString::fromUtf8("8 سمپل"));
    EXPECT_EQ(form_->SuperSamplingLabel()->text(), QStringLiteral("1x1"));
    EXPECT_TRUE(form_->RenderButton()->isVisible());
    EXPECT_FALSE(form_->CancelButton()->isVisible());
    EXPECT_FALSE(form_->ProgressBar()->isVisible());
    EXPECT_EQ(form_->ProgressBar()->maximum(), 1000);
    EXPECT_EQ(Scene().GetSkyLightQuality(), TScene3D::kDefaultSkyLightQuality);
    // The sky colour: the swatch 0xFAF0D8 (blue 0xFA, green 0xF0, red 0xD8)
    // made linear with the exponent 2.2.
    _ZK_VEC4D_F32 env;
    Scene().GetEnvironmentColor(&env);
    EXPECT_FLOAT_EQ(env.x, std::pow(0xD8 / 255.0f, 2.2f));
    EXPECT_FLOAT_EQ(env.y, std::pow(0xF0 / 255.0f, 2.2f));
    EXPECT_FLOAT_EQ(env.z, std::pow(0xFA / 255.0f, 2.2f));
    EXPECT_EQ(env.w, 1.0f);
    // The menus and their texts.
    const QList<QAction*> menus = form_->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QString::fromUtf8(tx::kMenuFile));
    EXPECT_EQ(menus[1]->text(), QString::fromUtf8(tx::kMenuHelp));
    EXPECT_EQ(menus[0]->menu()->actions()[0]->text(), QString::fromUtf8(":OBJ خواندن از فایل "));
    // Without an OpenGL displayer its driver item is disabled and GDI draws.
    EXPECT_FALSE(form_->Actions().Get(TActionId::DriverOpenGL)->isEnabled());
    EXPECT_EQ(form_->CurrentDriver(), TDisplayerKind::GDI);
    EXPECT_GE(form_->ViewportPanel().FrameCount(), 1u);
}

// The viewport shows the software displayer's frames through the platform:
// the frame covers the panel, the scene shows in it, and many redraw
// requests in one turn of the event loop draw one frame.
TEST_F(MainWindowTest, ViewportShowsTheDisplayersFrames) {
    TViewportPanel& panel = form_->ViewportPanel();
    ASSERT_EQ(panel.Frame().size(), panel.size());
    // The middle of the box's front, on the screen.
    const _ZK_VEC3D_F64 world = {0, -20, 20};
    _ZK_VEC3D_F64 screen;
    Viewport().Math_WorldVec3D_To_ScreenVec3D(&screen, &world);
    const QPoint centre(static_cast<int>(screen.x), static_cast<int>(screen.y));
    const QRgb empty = panel.Frame().pixel(centre + QPoint(3, 3));
    EXPECT_EQ(empty, 0xFF303030u); // the displayer's background
    AddBoxOnPlane();
    QApplication::processEvents();
    EXPECT_NE(panel.Frame().pixel(centre + QPoint(3, 3)), empty);
    const quint64 frames = panel.FrameCount();
    for (int i = 0; i < 10; ++i) form_->Redraw();
    QApplication::processEvents();
    EXPECT_EQ(panel.FrameCount(), frames + 1);
    // What the screen shows is that frame.
    EXPECT_EQ(panel.grab().toImage().pixel(centre), panel.Frame().pixel(centre));
}

TEST_F(MainWindowTest, TrackBarLabels) {
    struct {
        QSlider* Bar;
        QLabel* Label;
        int Position;
        const char* Text;
    } cases[] = {
        {form_->SuperSamplingBar(), form_->SuperSamplingLabel(), 3, "3x3"},
        {form_->SuperSamplingBar(), form_->SuperSamplingLabel(), 5, "5x5"},
        {form_->SkyLightQualityBar(), form_->SkyLightQualityLabel(), 0, "خاموش"},
        {form_->SkyLightQualityBar(), form_->SkyLightQualityLabel(), 16, "16 سمپل"},
        {form_->SkyLightQualityBar(), form_->SkyLightQualityLabel(), 256, "256 سمپل"},
    };
    for (const auto& c : cases) {
        c.Bar->setValue(c.Position);
        EXPECT_EQ(c.Label->text(), QString::fromUtf8(c.Text)) << c.Text;
    }
}

// The palette: a press selects a cell, a second press on it clears the
// selection, presses outside the 3 x 3 grid do nothing; the selected cell
// shows the highlighted icon in a 2-pixel green frame.
TEST_F(MainWindowTest, PaletteCells) {
    TObjectPalette& palette = form_->Palette();
    TCreationController& creation = form_->Creation();
    struct {
        QPoint At;
        int Expected;
    } presses[] = {{{150, 50}, 1}, {{150, 50}, -1}, {{250, 250}, 8}, {{10, 150}, 3}};
    for (const auto& p : presses) {
        QTest::mouseClick(&palette, Qt::LeftButton, Qt::NoModifier, p.At);
        EXPECT_EQ(palette.Selected(), p.Expected);
        EXPECT_EQ(creation.Selected(), p.Expected);
    }
    // Cell 3 (second row, first column) selected: its frame is green and 2
    // pixels wide, the others' silver and 1 pixel.
    const QImage& picture = palette.Picture();
    EXPECT_EQ(picture.pixel(1, 150), 0xFF008000u);
    EXPECT_EQ(picture.pixel(2, 150), 0xFF008000u);
    EXPECT_EQ(picture.pixel(99, 150), 0xFF008000u);
    EXPECT_EQ(picture.pixel(101, 150), 0xFFC0C0C0u);
    EXPECT_NE(picture.pixel(102, 150), 0xFFC0C0C0u);
    // The highlighted icon comes from row 150 of the strip.
    EXPECT_NE(picture.pixel(50, 105), palette.Icons().scaled(1350 * 2 / 3, 200).pixel(150 + 50, 5));
    // Outside the grid: nothing changes.
    EXPECT_EQ(TObjectPalette::CellAt(300, 10), -1);
    EXPECT_EQ(TObjectPalette::CellAt(-1, 10), -1);
    EXPECT_EQ(TObjectPalette::CellAt(299, 299), 8);
}

// Delete removes the selection and refreshes the list; with nothing
// selected it still refreshes. "z" frames the selection, or the origin
// with radius 150: by key code (a Persian layout types "ظ" on the Z key)
// and by character (a layout where "z" is another key).
TEST_F(MainWindowTest, DeleteAndFrameKeys) {
    AddBoxOnPlane();
    ASSERT_EQ(form_->ObjectList()->count(), 2);
    EXPECT_EQ(form_->ObjectList()->itemText(1), QStringLiteral("1: "));
    QTest::keyClick(form_.get(), Qt::Key_Delete);
    EXPECT_EQ(Scene().GetNumObject3Ds(), 2u);
    form_->ComboBox1Change(1);
    QTest::keyClick(form_.get(), Qt::Key_Delete);
    EXPECT_EQ(Scene().GetNumObject3Ds(), 1u);
    EXPECT_EQ(form_->ObjectList()->count(), 1);
    EXPECT_EQ(Scene()._GetSelectedIndex(), -1);

    const double fov = Viewport().Camera_GetTransData().FOV01;
    const double distance = 1.25 * 150 / std::sin(fov * std::numbers::pi / 2);
    struct {
        Qt::Key Key;
        const char* Text;
    } keys[] = {{Qt::Key_Z, "ظ"}, {static_cast<Qt::Key>(0x0638), "z"}, {Qt::Key_Z, "Z"}};
    for (const auto& k : keys) {
        Viewport().Camera_Orbit(40, 30);
        Viewport().Camera_Pan(10, 10);
        QKeyEvent press(QEvent::KeyPress, k.Key, Qt::NoModifier, QString::fromUtf8(k.Text));
        QApplication::sendEvent(form_.get(), &press);
        const C3DTM_TransData& t = Viewport().Camera_GetTransData();
        EXPECT_NEAR(t.Offset.z, distance, 1e-9) << k.Text;
        EXPECT_EQ(t.Offset.x, 0.0);
        EXPECT_EQ(t.Target.x, 0.0);
        EXPECT_EQ(t.AngleZ1, 0.0);
    }
    // A selected object is framed at its position.
    Scene().PushBackObject3D(new TGeomSphere(5, 8));
    const _ZK_VEC3D_F32 at = {30, -20, 4};
    Scene().GetObject3Ds(1)->SetPos(&at);
    Scene()._SetSelectedIndex(1);
    QTest::keyClick(form_.get(), Qt::Key_Z);
    EXPECT_EQ(Viewport().Camera_GetTransData().Target.x, 30.0);
    EXPECT_EQ(Viewport().Camera_GetTransData().Target.y, -20.0);
}

// Dragging in the viewport: each move calls the camera operation of its
// button and modifiers with the move's deltas, and navigation happens only
// while it is live (Alt down or no palette cell selected).
TEST_F(MainWindowTest, NavigationDrags) {
    QWidget* panel = &form_->ViewportPanel();
    const QPoint p0(300, 300), p1(340, 290);
    struct TCase {
        const char* Name;
        Qt::MouseButton Button;
        Qt::KeyboardModifiers Mods;
        int PaletteCell;
        std::function<void(TViewport3D&)> Expected;
    };
    const std::vector<TCase> cases = {
        {"left orbits", Qt::LeftButton, Qt::NoModifier, -1,
         [](TViewport3D& v) { v.Camera_Orbit(40, -10); }},
        {"shift left rolls", Qt::LeftButton, Qt::ShiftModifier, -1,
         [&](TViewport3D& v) { v.Camera_Roll(p1.x(), p1.y(), 40, -10); }},
        {"alt left orbits with a cell selected", Qt::LeftButton, Qt::AltModifier, 2,
         [](TViewport3D& v) { v.Camera_Orbit(40, -10); }},
        {"alt shift left rolls with a cell selected", Qt::LeftButton,
         Qt::AltModifier | Qt::ShiftModifier, 2,
         [&](TViewport3D& v) { v.Camera_Roll(p1.x(), p1.y(), 40, -10); }},
        {"right dollies to the pressed point", Qt::RightButton, Qt::NoModifier, -1,
         [&](TViewport3D& v) { v.Camera_Dolly2XY(-10, p0.x() + 0.5, p0.y() + 0.5); }},
        {"ctrl right dollies", Qt::RightButton, Qt::ControlModifier, -1,
         [](TViewport3D& v) { v.Camera_Dolly(-10); }},
        {"shift right zooms", Qt::RightButton, Qt::ShiftModifier, -1,
         [](TViewport3D& v) { v.Camera_Zoom(-10); }},
        {"shift ctrl right dolly-zooms", Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier,
         -1, [](TViewport3D& v) { v.Camera_ZoomDolly(-10); }},
        {"middle pans", Qt::MiddleButton, Qt::NoModifier, -1,
         [](TViewport3D& v) { v.Camera_Pan(40, -10); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        form_->Creation().SelectCell(c.PaletteCell);
        TViewport3D expected = Viewport();
        c.Expected(expected);
        SendMouse(panel, QEvent::MouseButtonPress, p0, c.Button, c.Button, c.Mods);
        EXPECT_TRUE(form_->ViewportPanel().Navigating());
        SendMouse(panel, QEvent::MouseMove, p1, Qt::NoButton, c.Button, c.Mods);
        SendMouse(panel, QEvent::MouseButtonRelease, p1, c.Button, Qt::NoButton, c.Mods);
        EXPECT_FALSE(form_->ViewportPanel().Navigating());
        ExpectSameCamera(Viewport(), expected);
    }
}

// The wheel dollies towards the point under the cursor in the viewport's
// own coordinates (not the screen's).
TEST_F(MainWindowTest, WheelDolliesTowardsTheCursor) {
    QWidget* panel = &form_->ViewportPanel();
    const QPoint at(200, 150);
    TViewport3D expected = Viewport();
    expected.Camera_Dolly2XY(120 * 0.025, at.x(), at.y());
    QWheelEvent wheel(QPointF(at), QPointF(panel->mapToGlobal(at)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel, &wheel);
    ExpectSameCamera(Viewport(), expected);
}

// A press on a caption opens its popup and starts no navigation; the
// popups' items change the view and show its state.
TEST_F(MainWindowTest, CaptionPopups) {
    QWidget* panel = &form_->ViewportPanel();
    const int w = static_cast<int>(Viewport().View_GetWindowWidth());
    struct {
        QPoint At;
        int Menu;
    } presses[] = {{{w - 1, 0}, 0}, {{w - 100, 39}, 0}, {{w - 101, 10}, 1}, {{w - 330, 20}, 2}};
    for (const auto& p : presses) {
        const std::vector<double> before = Camera(Viewport());
        SendMouse(panel, QEvent::MouseButtonPress, p.At, Qt::LeftButton, Qt::LeftButton);
        QMenu* menu = form_->CaptionMenu(p.Menu);
        EXPECT_TRUE(menu->isVisible()) << p.Menu;
        EXPECT_FALSE(form_->ViewportPanel().Navigating());
        menu->hide();
        SendMouse(panel, QEvent::MouseButtonRelease, p.At, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(Camera(Viewport()), before);
    }

    TActions& a = form_->Actions();
    a.Get(TActionId::ViewTop)->trigger();
    EXPECT_EQ(Viewport().View_GetType(), VIEW3D_TOP);
    a.Get(TActionId::ViewSafeFrame)->trigger();
    EXPECT_EQ(Viewport().View_GetShowSafeFrame(), 0u);
    emit form_->CaptionMenu(0)->aboutToShow();
    EXPECT_TRUE(a.Get(TActionId::ViewTop)->isChecked());
    EXPECT_FALSE(a.Get(TActionId::ViewPerspective)->isChecked());
    EXPECT_FALSE(a.Get(TActionId::ViewSafeFrame)->isChecked());

    struct {
        TActionId Item;
        _VIEWPORT3D_SHADE_STYLE Style;
        unsigned Options;
    } shading[] = {
        {TActionId::ShadeFlatColor, SHADE_FLATCOLOR, 6}, {TActionId::DrawWire, SHADE_FLATCOLOR, 5},
        {TActionId::DrawSolidWire, SHADE_FLATCOLOR, 7},  {TActionId::DrawSolid, SHADE_FLATCOLOR, 6},
        {TActionId::ShadeCartoon, SHADE_CARTOON, 6},
    };
    for (const auto& s : shading) {
        a.Get(s.Item)->trigger();
        EXPECT_EQ(Viewport().ShadeStyle_Get(), s.Style);
        EXPECT_EQ(Viewport().DrawOptions_Get(), s.Options);
    }
    Viewport().DrawOptions_Set(DRAWOPT_WIREFRAME | DRAWOPT_SOLID);
    emit form_->CaptionMenu(1)->aboutToShow();
    EXPECT_TRUE(a.Get(TActionId::ShadeCartoon)->isChecked());
    EXPECT_TRUE(a.Get(TActionId::DrawSolidWire)->isChecked());
    EXPECT_FALSE(a.Get(TActionId::DrawWire)->isChecked());
    EXPECT_FALSE(a.Get(TActionId::DrawSolid)->isChecked());
    emit form_->CaptionMenu(2)->aboutToShow();
    EXPECT_TRUE(a.Get(TActionId::DriverGdi)->isChecked());
    EXPECT_FALSE(a.Get(TActionId::DriverOpenGL)->isChecked());
}

// Importing: teapot.obj becomes one object named after the file; a file
// that does not parse adds nothing and says so in the status bar; OBJ
// files dropped on the window are imported.
TEST_F(MainWindowTest, ImportObjFiles) {
    const QString teapot = QStringLiteral(TORVANE_TESTDATA_DIR "/teapot.obj");
    ASSERT_TRUE(form_->ImportObjFile(teapot));
    ASSERT_EQ(Scene().GetNumObject3Ds(), 1u);
    EXPECT_EQ(Scene().GetObject3Ds(0)->GetName(), u"teapot.obj");
    EXPECT_EQ(Scene().GetObject3Ds(0)->GetWireColorL(), 0x808080u);
    EXPECT_EQ(Scene().GetNumGeometrys(), 1u);

    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.obj"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a mesh\nf 1 2 3\n");
    }
    for (const QString& path : {bad, dir.filePath(QStringLiteral("missing.obj"))}) {
        EXPECT_FALSE(form_->ImportObjFile(path));
        EXPECT_EQ(Scene().GetNumObject3Ds(), 1u);
        EXPECT_EQ(form_->statusBar()->currentMessage(),
                  QString::fromUtf8(tx::kObjNotRead) + QFileInfo(path).fileName());
    }
    EXPECT_TRUE(messages_.empty()); // no modal box

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(teapot), QUrl::fromLocalFile(dir.filePath("notes.txt"))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &drop);
    EXPECT_EQ(Scene().GetNumObject3Ds(), 2u);
}

} // namespace
} // namespace torvane::ui::test

// The object properties window on a real scene: each class's rollout, rows
// and captions, typed values reaching the right setter (with MeshID renewed
// for shape parameters), the count limits, the check boxes, the light's
// colour swatch, and what happens without a selection or with a fixed mesh.
#include "ui/object_properties_window.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/qt/qt_testutil.h"
#include "scene/geom_circle.h"
#include "scene/geom_cone.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"
#include "scene/light_plane.h"
#include "scene/scene3d.h"
#include "texts/ui_texts.h"
#include "ui/tool_windows_testutil.h"
#include "ui/ui_rollout.h"
#include "ui/ui_spinner.h"

namespace torvane::ui::test {
namespace {

namespace tx = torvane::texts::ui;

// Gives each test a new scene with a shown window attached to it. The tests drive the controls as
// a user would and read the results from the scene objects.
class PropertiesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because Qt needs its application object before a widget can be constructed.
        torvane::platform_qt::test::TestApp();
        window = std::make_unique<TForm_Object3D_Properties>();
        window->Scene = &scene;
        // Counts instead of drawing. It never refreshes the window, so control pointers taken in a
        // test stay valid until the next UpdateUIs.
        window->OnRedraw = [this] { ++redraws; };
        window->show();
    }
    // Adds object, selects it and refreshes the window.
    template <class T>
    T* Show(T* object) {
        // The object is handed to the scene, and the tests delete none themselves. It is appended,
        // so its index is the count minus 1: the first object gets 0.
        scene.PushBackObject3D(object);
        scene._SetSelectedIndex(static_cast<int>(scene.GetNumObject3Ds() - 1));
        // Selecting alone does not touch the window; the controls change with this call.
        window->UpdateUIs();
        return object;
    }
    QString RolloutTitle() const {
        if (window->UI_Rollouts.empty()) return QString();
        // The header also carries a label with the open or closed sign, which is skipped by its
        // text. The result is empty when there is no rollout or no other label.
        const auto labels = window->UI_Rollouts[0]->HeaderPanel->findChildren<QLabel*>();
        for (const QLabel* l : labels)
            if (l->text() != "+" && l->text() != "-") return l->text();
        return QString();
    }

    // Declared before the window, so it is destroyed after it and the window's Scene pointer stays
    // valid to the end.
    TScene3D scene;
    std::unique_ptr<TForm_Object3D_Properties> window;
    int redraws = 0;
};

// Expected texts go through the same UTF-8 source strings that the window uses, so a changed
// caption does not break the tests.
QString T(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Every class: the rollout's title and open height, the rows' captions in
// order, and a value typed into each row landing in that row's parameter.
TEST_F(PropertiesWindow, EachClassShowsItsRowsAndTypedValuesReachTheirSetters) {
    using TGet = std::function<double(const TObject3D&)>;
    // The typed numbers are all exact in a float, such as 4.5 or 0.25, so the trip through a float
    // setter does not disturb the comparison with want.
    struct TRowCase {
        const char* caption;
        const char* typed;
        double want;
        TGet get;
    };
    // A factory rather than an object, because each case puts a new object into the scene when its
    // turn comes.
    struct TClassCase {
        const char* title;
        int openHeight;
        std::function<TObject3D*()> make;
        std::vector<TRowCase> rows;
    };
// Builds a getter that casts without a check, so Class must match what the case's make returns.
// The conversion to double lets float and unsigned getters share one type.
#define ROW(Class, expr)                                                                           \
    [](const TObject3D& o) { return double(static_cast<const Class&>(o).expr); }
    // Within a class the typed values all differ, so a setter attached to the wrong row shows up
    // as a wrong value. The rows must be listed in the window's order, since they are matched by
    // index.
    const TClassCase cases[] = {
        {tx::kPropPlane,
         200,
         [] { return new TGeomPlane(1, 2); },
         {{tx::kRowWidth, "3", 3, ROW(TGeomPlane, GetWidth())},
          {tx::kRowLength, "4.5", 4.5, ROW(TGeomPlane, GetLength())}}},
        {tx::kPropBox,
         200,
         [] { return new TGeomBox(1, 2, 1, 2, 3); },
         {{tx::kRowWidth, "3", 3, ROW(TGeomBox, __GetWidth1())},
          {tx::kRowLength, "5", 5, ROW(TGeomBox, __GetLength1())},
          {tx::kRowHeight, "-7", -7, ROW(TGeomBox, GetHeight())}}},
        {tx::kPropPyramid,
         250,
         [] { return new TGeomPyramid(1, 1, 1, 1, 1); },
         {{tx::kRowWidth1, "2", 2, ROW(TGeomPyramid, __GetWidth1())},
          {tx::kRowLength1, "3", 3, ROW(TGeomPyramid, __GetLength1())},
          {tx::kRowWidth2, "0.5", 0.5, ROW(TGeomPyramid, __GetWidth2())},
          {tx::kRowLength2, "0.25", 0.25, ROW(TGeomPyramid, __GetLength2())},
          {tx::kRowHeight, "6", 6, ROW(TGeomPyramid, GetHeight())}}},
        {tx::kPropCircle,
         200,
         [] { return new TGeomCircle(1, 12); },
         {{tx::kRowRadius, "2.5", 2.5, ROW(TGeomCircle, GetRadius())},
          {tx::kRowSides, "7", 7, ROW(TGeomCircle, GetSides())}}},
        {tx::kPropSphere,
         200,
         [] { return new TGeomSphere(1, 16); },
         {{tx::kRowRadius, "9", 9, ROW(TGeomSphere, GetRadius())},
          {tx::kRowSegments, "24", 24, ROW(TGeomSphere, GetSegments())}}},
        {tx::kPropCone,
         250,
         [] { return new TGeomCone(2, 1, 3, 16); },
         {{tx::kRowRadius1, "4", 4, ROW(TGeomCone, __GetRadius1())},
          {tx::kRowRadius2, "0.5", 0.5, ROW(TGeomCone, __GetRadius2())},
          {tx::kRowHeight, "-2", -2, ROW(TGeomCone, GetHeight())},
          {tx::kRowSides, "5", 5, ROW(TGeomCone, GetSides())}}},
        {tx::kPropCylinder,
         200,
         [] { return new TGeomCylinder(2, 2, 3, 16); },
         {{tx::kRowRadius, "4", 4, ROW(TGeomCylinder, __GetRadius1())},
          {tx::kRowHeight, "8", 8, ROW(TGeomCylinder, GetHeight())},
          {tx::kRowSides, "9", 9, ROW(TGeomCylinder, GetSides())}}},
        {tx::kPropTorus,
         200,
         [] { return new TGeomTorus(5, 1, 24, 12); },
         {{tx::kRowRadius1, "6", 6, ROW(TGeomTorus, GetRadius1())},
          {tx::kRowRadius2, "2", 2, ROW(TGeomTorus, GetRadius2())},
          {tx::kRowSegments, "30", 30, ROW(TGeomTorus, GetSegments())},
          {tx::kRowSides, "8", 8, ROW(TGeomTorus, GetSides())}}},
        {tx::kPropLightPlane,
         350,
         [] { return new TLightPlane(2, 3); },
         {{tx::kRowMultiplier, "2.5", 2.5, ROW(TLightPlane, GetMultiplier())},
          {tx::kRowWidth, "7", 7, ROW(TLightPlane, GetWidth())},
          {tx::kRowLength, "8", 8, ROW(TLightPlane, GetLength())},
          {tx::kRowXSamples, "6", 6, ROW(TLightPlane, GetNumXSamples())},
          {tx::kRowYSamples, "1000000", 1000000, ROW(TLightPlane, GetNumYSamples())},
          {tx::kRowPatterns, "12", 12, ROW(TLightPlane, GetNumPatterns())}}},
    };
#undef ROW
    // The objects pile up in one scene, and each case works on the last. The window is rebuilt
    // from one class to the next, which also exercises the release of the old controls.
    for (const TClassCase& c : cases) {
        SCOPED_TRACE(c.title);
        TObject3D* object = Show(c.make());
        // The checks that stop the test come before any indexing, so a missing control fails
        // cleanly instead of reading past a vector.
        ASSERT_EQ(window->UIsReady, 1);
        ASSERT_EQ(window->UI_Rollouts.size(), 1u);
        EXPECT_EQ(RolloutTitle(), T(c.title));
        EXPECT_EQ(window->UI_Rollouts[0]->HeightOpen, static_cast<unsigned long>(c.openHeight));
        // Must be equal, not just large enough: an extra spinner would mean a parameter that this
        // table does not know.
        ASSERT_EQ(window->UI_Spinners.size(), c.rows.size());
        // One caption per row (the light's colour label comes last).
        ASSERT_GE(window->UI_Labels.size(), c.rows.size());
        for (size_t r = 0; r < c.rows.size(); ++r) {
            const TRowCase& row = c.rows[r];
            SCOPED_TRACE(row.caption);
            TUISpinnerVCL* spinner = window->UI_Spinners[r];
            EXPECT_EQ(window->UI_Labels[r]->text(), T(row.caption));
            EXPECT_EQ(spinner->x(), 30);
            EXPECT_EQ(spinner->width(), 150);
            EXPECT_EQ(window->UI_Labels[r]->pos(), QPoint(200, spinner->y() - 15));
            // Compared before typing, while the object still holds the value it was made with.
            EXPECT_DOUBLE_EQ(spinner->fValue, row.get(*object)) << "starts from the object";
            // Taken anew for each row, so the check below concerns this one edit and not an
            // earlier row's.
            const uint64_t meshID = object->GetMeshID();
            const int before = redraws;
            TypeInto(spinner, T(row.typed));
            EXPECT_DOUBLE_EQ(row.get(*object), row.want);
            // Asks for at least one redraw and leaves open how many changes the typing reports.
            EXPECT_GT(redraws, before);
            // The light's multiplier is no shape parameter.
            if (std::string(row.caption) == tx::kRowMultiplier) {
                EXPECT_EQ(object->GetMeshID(), meshID);
            } else {
                // Every other row has to renew the ID, the light's sample and pattern counts
                // included.
                EXPECT_NE(object->GetMeshID(), meshID);
            }
        }
    }
}

// The count spinners keep their values whole and within their limits: the
// sphere's segments 4 ... 100, the other counts 3 ... 100, the light plane's
// samples and patterns 1 ... 1 000 000.
TEST_F(PropertiesWindow, CountsStayWholeAndWithinTheirLimits) {
    // The row is an index into UI_Spinners: 3 for the cone means its sides, after two radii and
    // the height. The expected value is checked twice, in the spinner and in the object.
    struct TCase {
        const char* what;
        std::function<TObject3D*()> make;
        size_t row;
        const char* typed;
        double shown;
        std::function<unsigned int(const TObject3D&)> stored;
    } cases[] = {
        {"sphere segments below 4", [] { return new TGeomSphere(1, 16); }, 1, "3", 4,
         [](const TObject3D& o) { return static_cast<const TGeomSphere&>(o).GetSegments(); }},
        {"sphere segments above 100", [] { return new TGeomSphere(1, 16); }, 1, "250", 100,
         [](const TObject3D& o) { return static_cast<const TGeomSphere&>(o).GetSegments(); }},
        {"circle sides below 3", [] { return new TGeomCircle(1, 12); }, 1, "0", 3,
         [](const TObject3D& o) { return static_cast<const TGeomCircle&>(o).GetSides(); }},
        {"cone sides above 100", [] { return new TGeomCone(1, 0, 1, 12); }, 3, "101", 100,
         [](const TObject3D& o) { return static_cast<const TGeomCone&>(o).GetSides(); }},
        {"cylinder sides below 3", [] { return new TGeomCylinder(1, 1, 1, 12); }, 2, "-5", 3,
         [](const TObject3D& o) { return static_cast<const TGeomCylinder&>(o).GetSides(); }},
        {"torus segments below 3", [] { return new TGeomTorus(3, 1, 12, 8); }, 2, "2", 3,
         [](const TObject3D& o) { return static_cast<const TGeomTorus&>(o).GetSegments(); }},
        {"torus sides whole", [] { return new TGeomTorus(3, 1, 12, 8); }, 3, "7.6", 8,
         [](const TObject3D& o) { return static_cast<const TGeomTorus&>(o).GetSides(); }},
        {"light samples below 1", [] { return new TLightPlane(1, 1); }, 3, "0", 1,
         [](const TObject3D& o) { return static_cast<const TLightPlane&>(o).GetNumXSamples(); }},
        {"light samples a million", [] { return new TLightPlane(1, 1); }, 4, "1000000", 1000000,
         [](const TObject3D& o) { return static_cast<const TLightPlane&>(o).GetNumYSamples(); }},
        {"light patterns above a million", [] { return new TLightPlane(1, 1); }, 5, "5000000",
         1000000,
         [](const TObject3D& o) { return static_cast<const TLightPlane&>(o).GetNumPatterns(); }},
    };
    // Each case gets its own object, so a limited value from one case cannot hide a failure in the
    // next.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TObject3D* object = Show(c.make());
        // Protects the index below if a class loses a row.
        ASSERT_GT(window->UI_Spinners.size(), c.row);
        TypeInto(window->UI_Spinners[c.row], T(c.typed));
        EXPECT_EQ(window->UI_Spinners[c.row]->fValue, c.shown);
        // Shows that the setter received the limited value and not the typed one: 250 typed for
        // the sphere must be stored as 100.
        EXPECT_EQ(c.stored(*object), static_cast<unsigned int>(c.shown));
    }
}

// Typed text that is not a finite number keeps the previous value and the
// object unchanged.
TEST_F(PropertiesWindow, TextThatIsNotAFiniteNumberKeepsTheValue) {
    // Width 2 and height 4 differ, so a value landing in the wrong row would be seen.
    TGeomBox* box = Show(new TGeomBox(2, 3, 2, 3, 4));
    const uint64_t meshID = box->GetMeshID();
    // 1e400 looks like an ordinary number but is beyond the range of a double, whose largest value
    // is about 1.8e308.
    for (const char* text : {"nan", "NaN", "inf", "-inf", "1e400", "x", ""}) {
        SCOPED_TRACE(text);
        // Row 0 is a length and row 2 is signed, so both kinds of range are tried; -inf also meets
        // a row that allows negative values.
        TypeInto(window->UI_Spinners[0], T(text));
        TypeInto(window->UI_Spinners[2], T(text));
        // Checked after every text, so the trace names the one that got through.
        EXPECT_EQ(window->UI_Spinners[0]->fValue, 2.0);
        EXPECT_EQ(box->__GetWidth1(), 2.0f);
        EXPECT_EQ(box->GetHeight(), 4.0f);
    }
    // The value stays; writing it again is still a write (MeshID renews).
    EXPECT_NE(box->GetMeshID(), meshID);
}

// Goes through three situations in order: another object of the same class, no selection, and a
// selection changed without a refresh. The indices are fixed by the order of adding: spheres at 0
// and 1, the box at 2.
TEST_F(PropertiesWindow, RebuildsForEachSelectionAndKeepsControlsWithoutOne) {
    TGeomSphere* first = Show(new TGeomSphere(3, 10));
    TGeomSphere* second = Show(new TGeomSphere(7, 20));
    // Guards against a refresh that skips the rebuild because the class name has not changed.
    EXPECT_EQ(window->UI_Spinners[0]->fValue, 7.0) << "the same class shows the new object";
    EXPECT_EQ(window->UI_Spinners[1]->fValue, 20.0);
    // Back to the first sphere, whose own values have to return.
    scene._SetSelectedIndex(0);
    window->UpdateUIs();
    EXPECT_EQ(window->UI_Spinners[0]->fValue, 3.0);

    // Nothing selected: the controls stay, editing them changes nothing.
    scene._SetSelectedIndex(-1);
    // Returns early because the index is negative, so neither the controls nor UIsReady change.
    window->UpdateUIs();
    // A sphere has two rows, radius and segments; both must still be there.
    ASSERT_EQ(window->UI_Spinners.size(), 2u);
    const int before = redraws;
    // UIsReady is still 1 at this point, so it is the selection test in SelectedAs that stops the
    // edit.
    TypeInto(window->UI_Spinners[0], "11");
    EXPECT_EQ(first->GetRadius(), 3.0f);
    EXPECT_EQ(second->GetRadius(), 7.0f);
    // The handler leaves before the redraw when it finds no object, so the count must not move.
    EXPECT_EQ(redraws, before);

    // Another class selected behind the window's back: the sphere's
    // controls do not write into a box.
    TGeomBox* box = Show(new TGeomBox(1, 1, 1, 1, 1));
    scene._SetSelectedIndex(0);
    window->UpdateUIs();
    scene._SetSelectedIndex(2);
    // The selected object is now a box, so the sphere's handler gets null from its cast. Without
    // that check the radius setter would run on an object of the wrong type.
    TypeInto(window->UI_Spinners[0], "5");
    EXPECT_EQ(box->__GetWidth1(), 1.0f);
    // The sphere the controls were built for must stay unchanged as well, since it is no longer
    // selected.
    EXPECT_EQ(first->GetRadius(), 3.0f);
}

TEST_F(PropertiesWindow, FixedMeshLeavesTheWindowEmpty) {
    // Starts with a plane so that there are controls to remove; an empty window from the start
    // would prove nothing.
    Show(new TGeomPlane(1, 1));
    ASSERT_EQ(window->UI_Rollouts.size(), 1u);
    Show(new TGeomFixedMesh());
    QApplication::processEvents();
    EXPECT_TRUE(window->UI_Rollouts.empty());
    EXPECT_TRUE(window->UI_Spinners.empty());
    EXPECT_TRUE(window->UI_Labels.empty());
    // The container is made before the class is chosen, so it exists even though no rollout goes
    // into it.
    ASSERT_NE(window->RolloutFloater, nullptr);
    EXPECT_TRUE(window->RolloutFloater->Rollouts().empty());
    EXPECT_EQ(window->RolloutFloater->geometry(), window->rect());
    // The search covers the window's descendants. The old container has been detached, so its
    // spinners must no longer be found.
    EXPECT_TRUE(window->findChildren<TUISpinnerVCL*>().empty()) << "the old controls are gone";
}

TEST_F(PropertiesWindow, CheckBoxesSwitchTheirFlags) {
    // Starts with the flag off, which the unchecked box below confirms.
    TGeomCone* cone = Show(new TGeomCone(2, 1, 3, 12));
    ASSERT_EQ(window->UI_CheckBoxes.size(), 1u);
    QCheckBox* cylinder = window->UI_CheckBoxes[0];
    EXPECT_EQ(cylinder->text(), T(tx::kCheckCylinder));
    EXPECT_FALSE(cylinder->isChecked());
    EXPECT_EQ(cylinder->pos(), QPoint(200, 180));
    // click() sends the clicked signal as a user's click does; setChecked would change the box
    // without running the handler.
    cylinder->click();
    EXPECT_EQ(cone->__GetForceCylinder(), 1u);
    // The second click covers the way back, where the handler has to write 0.
    cylinder->click();
    EXPECT_EQ(cone->__GetForceCylinder(), 0u);

    // The refresh replaces the cone's check box, so the count must be 1 again and the earlier
    // pointer is not used any more.
    TLightPlane* light = Show(new TLightPlane(1, 1));
    ASSERT_EQ(window->UI_CheckBoxes.size(), 1u);
    QCheckBox* on = window->UI_CheckBoxes[0];
    EXPECT_EQ(on->text(), T(tx::kCheckEnabled));
    EXPECT_TRUE(on->isChecked());
    const uint64_t meshID = light->GetMeshID();
    on->click();
    EXPECT_EQ(light->GetEnabled(), 0u);
    // Switching the light is no change of shape, so the ID has to stay.
    EXPECT_EQ(light->GetMeshID(), meshID);
}

// The light's colour goes to the swatch with the power 0.45454545 and comes
// back with 2.2 whether the dialog is confirmed or cancelled: the same
// colour up to 8-bit rounding, or the chosen one.
TEST_F(PropertiesWindow, LightColourRoundTripsThroughTheSwatch) {
    // An empty chosen stands for a cancelled dialog. The dark case sits where the power curve is
    // steep: 0.002 becomes about 0.059, or 15 of 255.
    struct TCase {
        const char* what;
        _ZK_VEC3D_F64 colour;
        std::optional<QColor> chosen;
        _ZK_VEC3D_F64 want;
    } cases[] = {
        {"white, cancelled", {1, 1, 1}, std::nullopt, {1, 1, 1}},
        {"a warm colour, cancelled", {0.9, 0.35, 0.05}, std::nullopt, {0.9, 0.35, 0.05}},
        {"dark, cancelled", {0.002, 0.01, 0.0}, std::nullopt, {0.002, 0.01, 0.0}},
        {"a chosen colour", {1, 1, 1}, QColor(255, 128, 0), {1.0, std::pow(128 / 255.0, 2.2), 0.0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto* light = new TLightPlane(1, 1);
        // Set before the window is refreshed, because the swatch takes its colour while it is
        // being built.
        light->SetColor(&c.colour);
        Show(light);
        ASSERT_NE(window->LightSwatch(), nullptr);
        EXPECT_EQ(window->LightSwatch()->geometry(), QRect(30, 90, 150, 30));
        int dialogs = 0;
        QColor offered;
        // Stands in for the dialog and records what it was offered. It captures locals by
        // reference, so it is replaced before they go out of scope at the end of the turn.
        window->Dialogs.PickColor = [&](const QColor& initial, QWidget*) {
            ++dialogs;
            offered = initial;
            return c.chosen;
        };
        const int before = redraws;
        window->LightSwatch()->click();
        EXPECT_EQ(dialogs, 1);
        // Exactly one redraw, also for a cancelled dialog, because the colour is written back
        // either way.
        EXPECT_EQ(redraws, before + 1);
        // The dialog opened on the swatch's colour.
        const uint32_t packed = static_cast<uint32_t>(offered.red()) |
                                static_cast<uint32_t>(offered.green()) << 8 |
                                static_cast<uint32_t>(offered.blue()) << 16;
        // Just for cancelled cases: after a choice the swatch already holds the new colour, while
        // the recorded one is the old.
        if (!c.chosen) {
            EXPECT_EQ(packed, window->LightSwatchColor());
        }
        _ZK_VEC3D_F64 got;
        light->GetColor(&got);
        // One 8-bit step of the swatch, seen through the power 2.2.
        const auto tolerance = [](double v) {
            const double s = std::pow(v, 1 / 2.2);
            return std::pow(std::min(1.0, s + 1 / 255.0), 2.2) - v + 1e-12;
        };
        EXPECT_NEAR(got.x, c.want.x, tolerance(c.want.x));
        EXPECT_NEAR(got.y, c.want.y, tolerance(c.want.y));
        EXPECT_NEAR(got.z, c.want.z, tolerance(c.want.z));
        // A second pass changes nothing more.
        window->Dialogs.PickColor = [](const QColor&, QWidget*) { return std::nullopt; };
        // The swatch is not rebuilt in between, so this pass starts from the same 8-bit colour as
        // the first one ended with.
        window->LightSwatch()->click();
        _ZK_VEC3D_F64 again;
        light->GetColor(&again);
        // Exact equality is right here: the same bytes go through the same conversion, so repeated
        // cancelled dialogs cannot make the colour drift.
        EXPECT_EQ(again.x, got.x);
        EXPECT_EQ(again.y, got.y);
        EXPECT_EQ(again.z, got.z);
    }
}

} // namespace
} // namespace torvane::ui::test

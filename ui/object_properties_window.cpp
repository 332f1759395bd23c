// TForm_Object3D_Properties: one rollout per selected object, rebuilt on
// every refresh, with the rows of its class.
#include "ui/object_properties_window.h"

#include <cmath>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include "display/wgdi_font.h"
#include "foundation/zk_color.h"
#include "scene/geom_circle.h"
#include "scene/geom_cone.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"
#include "scene/light_plane.h"
#include "scene/scene3d.h"
#include "texts/ui_texts.h"
#include "ui/ui_rollout.h"
#include "ui/ui_spinner.h"
#include "ui/ui_strings.h"
#include "ui/ui_style.h"

namespace {

namespace tx = torvane::texts::ui;
using TRow = TForm_Object3D_Properties::TRow;
using TRowKind = TForm_Object3D_Properties::TRowKind;

// Spinner rows: left edge and width in the rollout; the caption label sits
// at x 200, 15 pixels above the spinner's top, in the content panel.
constexpr int kRowLeft = 30;
// The spinner covers x 30 up to 180, which leaves 20 pixels before the captions at x 200.
constexpr int kRowWidth = 150;
constexpr int kLabelLeft = 200;
constexpr int kLabelRise = 15;
// Upper limit of lengths; negated, it is also the lower limit of signed rows.
constexpr double kLengthMax = 1000000.0;
constexpr double kCountMax = 100.0;
constexpr double kLightCountMax = 1000000.0;
// The light's colour goes to the swatch with this power and comes back with
// 2.2 (the two are the interface's colour conversion).
constexpr double kToSwatchPower = 0.45454545;
// The two powers multiply to 0.99999999, so a channel that goes out and back changes by little
// more than the swatch's 8-bit rounding.
constexpr double kFromSwatchPower = 2.2;

// The setters, typed as each row passes its value: a float for lengths and
// signed sizes, the spinner's whole value as an unsigned count.
template <class T>
std::function<void(TObject3D&, double)> FloatSetter(float (T::*set)(float)) {
    // The downcast is unchecked. It holds because ApplyRow hands over an object that SelectedAs
    // has already proved to be of the window's current class, so T must be that class or one of
    // its bases. The double is narrowed to the nearest float here.
    return [set](TObject3D& o, double v) { (static_cast<T&>(o).*set)(static_cast<float>(v)); };
}
// The conversion to unsigned drops a fraction and is undefined for a negative value, so a row
// using this setter needs a range that starts at 0 or above and a spinner that keeps whole
// numbers.
template <class T>
std::function<void(TObject3D&, double)> CountSetter(unsigned int (T::*set)(unsigned int)) {
    // The spinner holds a whole number within its limits (at least 1).
    return
        [set](TObject3D& o, double v) { (static_cast<T&>(o).*set)(static_cast<unsigned int>(v)); };
}

// Makes a count row with its own minimum. Count(70, caption, 3, 12, set) gives a spinner at top 70
// that starts at 12 and runs from 3 to 100; the upper limit is added in BuildRollout.
TRow Count(int top, const char* caption, unsigned int min, unsigned int value,
           std::function<void(TObject3D&, double)> set) {
    // The cast is needed because braces reject an implicit conversion from unsigned to double.
    // CountMin is the last member and has a default, so it is left out here and set afterwards.
    TRow row{top, caption, TRowKind::Count, static_cast<double>(value), std::move(set)};
    row.CountMin = min;
    return row;
}

} // namespace

// Sets up the bare window. It has no container and no controls until the first UpdateUIs, so the
// other methods have to cope with a null RolloutFloater.
TForm_Object3D_Properties::TForm_Object3D_Properties(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("Form_Object3D_Properties"));
    setWindowTitle(T(tx::kPropCaption));
    // Affects text and the inner layout of the controls. Their positions are set by coordinates
    // and are not mirrored.
    setLayoutDirection(Qt::RightToLeft);
    resize(kClientWidth, kClientHeight);
    // Child controls inherit this font; captions and check boxes then replace the size with 12
    // points and turn bold on.
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);
}

TForm_Object3D_Properties::~TForm_Object3D_Properties() {
    // The controls go before the vectors and callbacks they reach.
    UIsReady = 0;
    // A spinner that reports a change while it is being destroyed then has no callback into this
    // half-destroyed window.
    for (TUISpinnerVCL* s : UI_Spinners) s->OnChange = nullptr;
    // Deleted by hand because the QWidget base would otherwise delete its children only after this
    // class's members were gone. Deleting null is harmless when no refresh ever built a container.
    delete RolloutFloater;
    RolloutFloater = nullptr;
}

void TForm_Object3D_Properties::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resize events can arrive before the first refresh, when there is no container yet. The
    // container is placed by hand since the window has no layout.
    if (RolloutFloater != nullptr) RolloutFloater->setGeometry(rect());
}

// Decides first whether there is something to show and only then tears down the old controls. The
// build runs with UIsReady at 0, and the flag goes up once the rollout is complete.
void TForm_Object3D_Properties::UpdateUIs() {
    // Stays empty for a missing scene, a negative index or a null object, so one test below covers
    // all three.
    std::u16string name;
    TObject3D* object = nullptr;
    if (Scene != nullptr && Scene->_GetSelectedIndex() >= 0) {
        object = Scene->GetObject3Ds(static_cast<unsigned int>(Scene->_GetSelectedIndex()));
        if (object != nullptr) name = object->_GetClassName();
    }
    // Leaves before the release, so the last controls and UIsReady stay as they are. Edits are
    // then stopped in SelectedAs by the selection test.
    if (name.empty()) return;

    Release_All_UIs();
    // A new container for each rebuild; the old one may still be waiting for its deletion. It
    // needs an explicit show because a child added to a visible window starts hidden.
    RolloutFloater = new TUIRolloutFloaterVCL(this);
    RolloutFloater->setGeometry(rect());
    RolloutFloater->show();

    // The class name picks the builder, and each static_cast relies on that name being true to the
    // object's type. The object is not null here, since a name was read from it. In the last
    // branch UIsReady stays 0, as there is nothing to edit.
    if (name == u"TGeomPlane")
        Create_UIs_TGeomPlane(static_cast<TGeomPlane*>(object));
    else if (name == u"TGeomCircle")
        Create_UIs_TGeomCircle(static_cast<TGeomCircle*>(object));
    else if (name == u"TGeomSphere")
        Create_UIs_TGeomSphere(static_cast<TGeomSphere*>(object));
    else if (name == u"TGeomCone")
        Create_UIs_TGeomCone(static_cast<TGeomCone*>(object));
    else if (name == u"TGeomCylinder")
        Create_UIs_TGeomCylinder(static_cast<TGeomCylinder*>(object));
    else if (name == u"TGeomTorus")
        Create_UIs_TGeomTorus(static_cast<TGeomTorus*>(object));
    else if (name == u"TGeomBox")
        Create_UIs_TGeomBox(static_cast<TGeomBox*>(object));
    else if (name == u"TGeomPyramid")
        Create_UIs_TGeomPyramid(static_cast<TGeomPyramid*>(object));
    else if (name == u"TLightPlane")
        Create_UIs_TLightPlane(static_cast<TLightPlane*>(object));
    else
        return; // any other class (a fixed mesh) leaves the container empty
    // Handlers act from here on, not while the controls were being set up.
    UIsReady = 1;
}

// Also runs before the first build, when the vectors are empty and the container is null. The
// order matters: handlers are disabled first, callbacks are cut while the spinner pointers are
// still listed, and the container goes last.
void TForm_Object3D_Properties::Release_All_UIs() {
    // Hiding a control that holds the focus ends its editing; that must not
    // reach an object any more.
    UIsReady = 0;
    for (TUISpinnerVCL* s : UI_Spinners) s->OnChange = nullptr;
    // The vectors hold plain pointers, so clearing them frees no widget; the widgets go with the
    // container.
    UI_CheckBoxes.clear();
    UI_Labels.clear();
    UI_Spinners.clear();
    UI_Rollouts.clear();
    // Must be emptied together with UI_Spinners, because a setter is found by its spinner's index.
    rowSetters_.clear();
    // The colour handler and ShowSwatchColor take null to mean that no light is shown.
    // swatchColor_ is not reset and keeps the last light's colour.
    swatch_ = nullptr;
    if (RolloutFloater != nullptr) {
        // Detached at once (the window no longer shows or lists them) and
        // deleted once control returns to the event loop, so a handler of
        // one of these controls may run a refresh safely.
        RolloutFloater->hide();
        // Without a parent the container is no longer deleted by the window's destructor, so the
        // deferred deletion is what frees it.
        RolloutFloater->setParent(nullptr);
        RolloutFloater->deleteLater();
    }
    // Keeps resizeEvent from touching the container that is on its way out.
    RolloutFloater = nullptr;
}

// The coordinates are relative to the content panel, not to the window. The order of calls fills
// UI_Labels, so captions of rows have to be made before extra labels.
QLabel* TForm_Object3D_Properties::__Create_New_Label(TUIRolloutVCL* rollout, int left, int top,
                                                      const QString& caption) {
    auto* label = new QLabel(caption, rollout->ContentPanel);
    QFont font = label->font();
    font.setPointSize(12);
    font.setBold(true);
    label->setFont(font);
    label->setLayoutDirection(Qt::RightToLeft);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Comes after the text and the font, since both decide the size.
    label->adjustSize();
    label->move(left, top);
    label->show();
    UI_Labels.push_back(label);
    return label;
}

// The box is added to UI_CheckBoxes, where the handlers look for it at index 0; a class with a
// second box would need handlers that look further.
QCheckBox* TForm_Object3D_Properties::__Create_New_CheckBox(TUIRolloutVCL* rollout, bool state,
                                                            std::function<void(QObject*)> onClick,
                                                            int left, int top,
                                                            const QString& caption) {
    auto* box = new QCheckBox(caption, rollout->ContentPanel);
    QFont font = box->font();
    font.setPointSize(12);
    font.setBold(true);
    box->setFont(font);
    box->setLayoutDirection(Qt::RightToLeft);
    box->setChecked(state);
    box->adjustSize();
    box->move(left, top);
    box->show();
    // The clicked signal follows a user's click or click(), not setChecked, so code can change the
    // state without running the handler. The box passes itself as sender because the handlers
    // compare it with the listed one.
    connect(box, &QCheckBox::clicked, this, [box, onClick = std::move(onClick)] { onClick(box); });
    UI_CheckBoxes.push_back(box);
    return box;
}

// Turns the row table into controls in two passes, spinners first and captions second. Spinner,
// setter and caption of row i all end up at index i of their vectors. One handler serves all rows
// and tells them apart by the sender.
TUIRolloutVCL*
TForm_Object3D_Properties::BuildRollout(const char* title, int openHeight, std::vector<TRow> rows,
                                        void (TForm_Object3D_Properties::*handler)(QObject*)) {
    auto* rollout = new TUIRolloutVCL(this, RolloutFloater, false, 0,
                                      static_cast<unsigned long>(openHeight), T(title));
    UI_Rollouts.push_back(rollout);
    // Not const, because the setter is moved out of the row at the end of each turn.
    for (TRow& row : rows) {
        // These are the limits of a Length row; the other kinds override what differs. A sphere's
        // segments row ends up with 4, 100 and step 1.
        double min = 0.0, max = kLengthMax, step = 0.1;
        switch (row.Kind) {
        case TRowKind::Length: break;
        case TRowKind::Signed: min = -kLengthMax; break;
        case TRowKind::Count:
            min = row.CountMin;
            max = kCountMax;
            step = 1.0;
            break;
        case TRowKind::LightCount:
            min = 1.0;
            max = kLightCountMax;
            step = 1.0;
            break;
        }
        // The callback is attached from the start, so a change reported during creation does reach
        // the handler. It is dropped there because UIsReady is still 0.
        TUISpinnerVCL* spinner =
            ui_Create_Spinner(kRowLeft, row.Top, kRowWidth, min, row.Value, max, step, false,
                              rollout, [this, handler](TUISpinnerVCL* s) { (this->*handler)(s); });
        // Keeps count rows whole: 7.6 typed becomes 8, which the conversion to unsigned then takes
        // unchanged.
        if (row.Kind == TRowKind::Count || row.Kind == TRowKind::LightCount)
            spinner->SetFracMulti(1.0);
        spinner->show();
        UI_Spinners.push_back(spinner);
        // Pushed in step with the spinner above; a row that added one without the other would
        // shift every later setter.
        rowSetters_.push_back(std::move(row.Set));
    }
    // The setters have been moved out by now, so just Top and Caption are read. A row at top 30
    // gets its caption at 15.
    for (const TRow& row : rows)
        __Create_New_Label(rollout, kLabelLeft, row.Top - kLabelRise, T(row.Caption));
    return rollout;
}

// Looks the object up at the moment of the edit instead of keeping a pointer from the build. The
// dynamic_cast gives null for a null object and for another class, so a sphere's controls cannot
// write into a box.
template <class T>
T* TForm_Object3D_Properties::SelectedAs() const {
    if (UIsReady == 0 || Scene == nullptr || Scene->_GetSelectedIndex() < 0) return nullptr;
    return dynamic_cast<T*>(
        Scene->GetObject3Ds(static_cast<unsigned int>(Scene->_GetSelectedIndex())));
}

// The index at which the sender is found in UI_Spinners selects the setter. A sender that is not
// listed changes nothing but still leads to a redraw.
template <class T>
void TForm_Object3D_Properties::ApplyRow(QObject* sender) {
    T* object = SelectedAs<T>();
    if (object == nullptr) return;
    for (size_t i = 0; i < UI_Spinners.size(); ++i) {
        if (UI_Spinners[i] != sender) continue;
        // fValue is the value after the spinner has applied its limits, not the typed text.
        rowSetters_[i](*object, UI_Spinners[i]->fValue);
        break;
    }
    // Comes after the setter so that the redraw shows the new value.
    if (OnRedraw) OnRedraw();
}

// ---- The classes ----

void TForm_Object3D_Properties::Create_UIs_TGeomPlane(TGeomPlane* o) {
    // The current values are read once, here; a later change made elsewhere shows after the next
    // UpdateUIs.
    BuildRollout(
        tx::kPropPlane, 200,
        {{30, tx::kRowWidth, TRowKind::Length, o->GetWidth(), FloatSetter(&TGeomPlane::SetWidth)},
         {70, tx::kRowLength, TRowKind::Length, o->GetLength(),
          FloatSetter(&TGeomPlane::SetLength)}},
        &TForm_Object3D_Properties::UIEvent_TGeomPlane_Width);
}

void TForm_Object3D_Properties::Create_UIs_TGeomBox(TGeomBox* o) {
    // Offers one width and one length, read and written through the first pair of the base class
    // it shares with the pyramid. Height is signed, so -7 is accepted.
    BuildRollout(tx::kPropBox, 200,
                 {{30, tx::kRowWidth, TRowKind::Length, o->__GetWidth1(),
                   FloatSetter<TGeomPyramid_Base>(&TGeomPyramid_Base::__SetWidth1)},
                  {70, tx::kRowLength, TRowKind::Length, o->__GetLength1(),
                   FloatSetter<TGeomPyramid_Base>(&TGeomPyramid_Base::__SetLength1)},
                  {110, tx::kRowHeight, TRowKind::Signed, o->GetHeight(),
                   FloatSetter<TGeomPyramid_Base>(&TGeomPyramid_Base::SetHeight)}},
                 &TForm_Object3D_Properties::UIEvent_TGeomBox_Width);
}

void TForm_Object3D_Properties::Create_UIs_TGeomPyramid(TGeomPyramid* o) {
    using B = TGeomPyramid_Base;
    // Both width and length pairs are editable here, five rows at steps of 40 pixels, which is why
    // the rollout opens to 250.
    BuildRollout(
        tx::kPropPyramid, 250,
        {{30, tx::kRowWidth1, TRowKind::Length, o->__GetWidth1(), FloatSetter<B>(&B::__SetWidth1)},
         {70, tx::kRowLength1, TRowKind::Length, o->__GetLength1(),
          FloatSetter<B>(&B::__SetLength1)},
         {110, tx::kRowWidth2, TRowKind::Length, o->__GetWidth2(), FloatSetter<B>(&B::__SetWidth2)},
         {150, tx::kRowLength2, TRowKind::Length, o->__GetLength2(),
          FloatSetter<B>(&B::__SetLength2)},
         {190, tx::kRowHeight, TRowKind::Signed, o->GetHeight(), FloatSetter<B>(&B::SetHeight)}},
        &TForm_Object3D_Properties::UIEvent_TGeomPyramid_Width1);
}

void TForm_Object3D_Properties::Create_UIs_TGeomCircle(TGeomCircle* o) {
    // Three is the least number of sides that encloses an area.
    BuildRollout(tx::kPropCircle, 200,
                 {{30, tx::kRowRadius, TRowKind::Length, o->GetRadius(),
                   FloatSetter(&TGeomCircle::SetRadius)},
                  Count(70, tx::kRowSides, 3, o->GetSides(), CountSetter(&TGeomCircle::SetSides))},
                 &TForm_Object3D_Properties::UIEvent_TGeomCircle_Radius);
}

void TForm_Object3D_Properties::Create_UIs_TGeomSphere(TGeomSphere* o) {
    // Segments start at 4 here, while the other shapes' counts start at 3.
    BuildRollout(
        tx::kPropSphere, 200,
        {{30, tx::kRowRadius, TRowKind::Length, o->GetRadius(),
          FloatSetter(&TGeomSphere::SetRadius)},
         Count(70, tx::kRowSegments, 4, o->GetSegments(), CountSetter(&TGeomSphere::SetSegments))},
        &TForm_Object3D_Properties::UIEvent_TGeomSphere_Radius);
}

void TForm_Object3D_Properties::Create_UIs_TGeomCone(TGeomCone* o) {
    using B = TGeomCone_Base;
    // The rollout is kept because the check box has to go into the same content panel as the rows.
    TUIRolloutVCL* rollout = BuildRollout(
        tx::kPropCone, 250,
        {{30, tx::kRowRadius1, TRowKind::Length, o->__GetRadius1(),
          FloatSetter<B>(&B::__SetRadius1)},
         {70, tx::kRowRadius2, TRowKind::Length, o->__GetRadius2(),
          FloatSetter<B>(&B::__SetRadius2)},
         {110, tx::kRowHeight, TRowKind::Signed, o->GetHeight(), FloatSetter<B>(&B::SetHeight)},
         Count(150, tx::kRowSides, 3, o->GetSides(), CountSetter<B>(&B::SetSides))},
        &TForm_Object3D_Properties::UIEvent_TGeomCone_Radius1);
    // Placed in the caption column below the sides row at 150. It is the first check box after the
    // release, so it lands at index 0, where its handler expects it.
    __Create_New_CheckBox(
        rollout, o->__GetForceCylinder() != 0,
        [this](QObject* sender) { UIEvent_TGeomCone_ForceCylinder(sender); }, 200, 180,
        T(tx::kCheckCylinder));
}

void TForm_Object3D_Properties::Create_UIs_TGeomCylinder(TGeomCylinder* o) {
    using B = TGeomCone_Base;
    // One radius row, tied to the base class's first radius; the cone's second radius and its
    // check box are not offered.
    BuildRollout(
        tx::kPropCylinder, 200,
        {{30, tx::kRowRadius, TRowKind::Length, o->__GetRadius1(),
          FloatSetter<B>(&B::__SetRadius1)},
         {70, tx::kRowHeight, TRowKind::Signed, o->GetHeight(), FloatSetter<B>(&B::SetHeight)},
         Count(110, tx::kRowSides, 3, o->GetSides(), CountSetter<B>(&B::SetSides))},
        &TForm_Object3D_Properties::UIEvent_TGeomCylinder_Radius);
}

void TForm_Object3D_Properties::Create_UIs_TGeomTorus(TGeomTorus* o) {
    // Segments come before sides, and this order is also the order of UI_Spinners.
    BuildRollout(
        tx::kPropTorus, 200,
        {{30, tx::kRowRadius1, TRowKind::Length, o->GetRadius1(),
          FloatSetter(&TGeomTorus::SetRadius1)},
         {70, tx::kRowRadius2, TRowKind::Length, o->GetRadius2(),
          FloatSetter(&TGeomTorus::SetRadius2)},
         Count(110, tx::kRowSegments, 3, o->GetSegments(), CountSetter(&TGeomTorus::SetSegments)),
         Count(150, tx::kRowSides, 3, o->GetSides(), CountSetter(&TGeomTorus::SetSides))},
        &TForm_Object3D_Properties::UIEvent_TGeomTorus_Radius1);
}

void TForm_Object3D_Properties::Create_UIs_TLightPlane(TLightPlane* o) {
    // Shortens the three light count rows. They need no minimum of their own, since BuildRollout
    // gives this kind 1 to 1 000 000.
    const auto lightCount = [](int top, const char* caption, unsigned int value,
                               unsigned int (TLightPlane::*set)(unsigned int)) {
        return TRow{top, caption, TRowKind::LightCount, static_cast<double>(value),
                    CountSetter(set)};
    };
    // The rows start at 70 to leave room for the check box at 30, and the gap between 70 and 150
    // takes the swatch. The multiplier's setter gets the spinner's double as it is, without the
    // narrowing in FloatSetter.
    TUIRolloutVCL* rollout = BuildRollout(
        tx::kPropLightPlane, 350,
        {{70, tx::kRowMultiplier, TRowKind::Signed, o->GetMultiplier(),
          [](TObject3D& l, double v) { static_cast<TLightPlane&>(l).SetMultiplier(v); }},
         {150, tx::kRowWidth, TRowKind::Length, o->GetWidth(), FloatSetter(&TLightPlane::SetWidth)},
         {190, tx::kRowLength, TRowKind::Length, o->GetLength(),
          FloatSetter(&TLightPlane::SetLength)},
         lightCount(230, tx::kRowXSamples, o->GetNumXSamples(), &TLightPlane::SetNumXSamples),
         lightCount(270, tx::kRowYSamples, o->GetNumYSamples(), &TLightPlane::SetNumYSamples),
         lightCount(310, tx::kRowPatterns, o->GetNumPatterns(), &TLightPlane::SetNumPatterns)},
        &TForm_Object3D_Properties::UIEvent_TLightPlane_Width);
    __Create_New_CheckBox(
        rollout, o->GetEnabled() != 0,
        [this](QObject* sender) { UIEvent_TLightPlane_Enabled(sender); }, 150, 30,
        T(tx::kCheckEnabled));

    // The swatch: the light's colour with each channel to the power
    // 0.45454545, packed with the top byte 0.
    _ZK_VEC3D_F64 colour;
    // A channel of 0.5 becomes about 0.73, which is 186 of 255. Channels must not be negative,
    // because pow with a fractional exponent then gives NaN.
    o->GetColor(&colour);
    const _ZK_VEC3D_F64 shown = {std::pow(colour.x, kToSwatchPower),
                                 std::pow(colour.y, kToSwatchPower),
                                 std::pow(colour.z, kToSwatchPower)};
    swatch_ = new QPushButton(rollout->ContentPanel);
    swatch_->setObjectName(QStringLiteral("LightColorSwatch"));
    swatch_->setGeometry(30, 90, 150, 30);
    // A click on the swatch leaves the keyboard focus where it is.
    swatch_->setFocusPolicy(Qt::NoFocus);
    // Must follow the assignment of swatch_, otherwise the colour would be stored but not painted.
    ShowSwatchColor(ZK_Clr_RGB_F64_to_ULONG(&shown, 0));
    connect(swatch_, &QPushButton::clicked, this,
            [this, swatch = swatch_] { UIEvent_TLightPlane_Color(swatch); });
    swatch_->show();
    // Made after the six row captions, so it gets index 6 and the captions keep the indices of
    // their spinners.
    __Create_New_Label(rollout, kLabelLeft, 90, T(tx::kRowColor));
}

// Stores the colour even when there is no swatch to paint. The stored value, not the button, is
// what the colour handler later sends to the light.
void TForm_Object3D_Properties::ShowSwatchColor(uint32_t colorRef) {
    // Drops the top byte, so the stored value holds just the three channels, red lowest.
    swatchColor_ = colorRef & 0x00FFFFFFu;
    if (swatch_ == nullptr) return;
    UI_PaintSwatch(swatch_, torvane::display::ColorOfColorRef(swatchColor_));
}

// ---- Handlers ----

void TForm_Object3D_Properties::UIEvent_TGeomPlane_Width(QObject* sender) {
    // The template argument has to fit the casts inside the row setters of the matching Create_UIs
    // method; the handlers below follow the same rule.
    ApplyRow<TGeomPlane>(sender);
}
void TForm_Object3D_Properties::UIEvent_TGeomBox_Width(QObject* sender) {
    // Asks for the box itself, although its setters belong to the base class.
    ApplyRow<TGeomBox>(sender);
}
void TForm_Object3D_Properties::UIEvent_TGeomPyramid_Width1(QObject* sender) {
    ApplyRow<TGeomPyramid>(sender);
}
void TForm_Object3D_Properties::UIEvent_TGeomCircle_Radius(QObject* sender) {
    ApplyRow<TGeomCircle>(sender);
}
void TForm_Object3D_Properties::UIEvent_TGeomSphere_Radius(QObject* sender) {
    ApplyRow<TGeomSphere>(sender);
}
void TForm_Object3D_Properties::UIEvent_TGeomCone_Radius1(QObject* sender) {
    ApplyRow<TGeomCone>(sender);
}
void TForm_Object3D_Properties::UIEvent_TGeomCylinder_Radius(QObject* sender) {
    // Asks for the cylinder itself, although the setters come from the base class it shares with
    // the cone.
    ApplyRow<TGeomCylinder>(sender);
}
void TForm_Object3D_Properties::UIEvent_TGeomTorus_Radius1(QObject* sender) {
    ApplyRow<TGeomTorus>(sender);
}
void TForm_Object3D_Properties::UIEvent_TLightPlane_Width(QObject* sender) {
    ApplyRow<TLightPlane>(sender);
}

// Separate from the spinner handler because a check box has no entry in rowSetters_.
void TForm_Object3D_Properties::UIEvent_TGeomCone_ForceCylinder(QObject* sender) {
    TGeomCone* cone = SelectedAs<TGeomCone>();
    if (cone == nullptr) return;
    // Guards against a sender that is not the current build's check box; the redraw follows in
    // either case.
    if (!UI_CheckBoxes.empty() && UI_CheckBoxes[0] == sender)
        cone->__SetForceCylinder(UI_CheckBoxes[0]->isChecked() ? 1 : 0);
    if (OnRedraw) OnRedraw();
}

void TForm_Object3D_Properties::UIEvent_TLightPlane_Enabled(QObject* sender) {
    TLightPlane* light = SelectedAs<TLightPlane>();
    if (light == nullptr) return;
    // The flag is written as 1 or 0 from the state the box has after the click.
    if (!UI_CheckBoxes.empty() && UI_CheckBoxes[0] == sender)
        light->SetEnabled(UI_CheckBoxes[0]->isChecked() ? 1 : 0);
    if (OnRedraw) OnRedraw();
}

void TForm_Object3D_Properties::UIEvent_TLightPlane_Color(QObject*) {
    TLightPlane* light = SelectedAs<TLightPlane>();
    // The swatch test comes on top of the class test, since the colour to write is the one the
    // swatch shows.
    if (light == nullptr || swatch_ == nullptr) return;
    // The dialog opens on the 8-bit colour of the swatch, not on the light's own value.
    const QColor current = torvane::display::ColorOfColorRef(swatchColor_);
    if (Dialogs.PickColor) {
        // An empty result means the dialog was cancelled and leaves the swatch alone. A choice of
        // 255, 128, 0 is packed as 0x000080FF.
        if (const std::optional<QColor> chosen = Dialogs.PickColor(current, this))
            ShowSwatchColor(static_cast<uint32_t>(chosen->red()) |
                            static_cast<uint32_t>(chosen->green()) << 8 |
                            static_cast<uint32_t>(chosen->blue()) << 16);
    }
    // Confirmed or not, the swatch's colour goes to the light.
    const _ZK_RGB_U8 packed = {static_cast<uint8_t>(swatchColor_ & 0xFF),
                               static_cast<uint8_t>((swatchColor_ >> 8) & 0xFF),
                               static_cast<uint8_t>((swatchColor_ >> 16) & 0xFF)};
    _ZK_VEC3D_F64 c;
    // A byte becomes a fraction of 255 before the power: 128 gives about 0.502 and then about
    // 0.22.
    ZK_Clr_RGB_U8_to_RGB_F64(&c, &packed);
    const _ZK_VEC3D_F64 linear = {std::pow(c.x, kFromSwatchPower), std::pow(c.y, kFromSwatchPower),
                                  std::pow(c.z, kFromSwatchPower)};
    // After a cancelled dialog this still rounds the light to what 8 bits can hold: 0.5 was shown
    // as 186 and returns as about 0.4995.
    light->SetColor(&linear);
    if (OnRedraw) OnRedraw();
}

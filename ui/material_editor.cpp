// TForm_Material_Editor: the working copy, its controls, the texture menu,
// the depth-to-normal button, the curve and the live preview.
#include "ui/material_editor.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "foundation/zk_color.h"
#include "io/depth_normal.h"
#include "io/zk_picture.h"
#include "platform/platform.h"
#include "render/material.h"
#include "texts/ui_texts.h"
#include "ui/bitmap_image.h"
#include "ui/bump_example.h"
#include "ui/material_preview.h"
#include "ui/ui_rollout.h"
#include "ui/ui_strings.h"
#include "ui/ui_style.h"

namespace {

namespace tx = torvane::texts::ui;

// The colour conversion of the swatches: linear = (c / 255)^2.2, shown =
// linear^(1/2.2) (0.45454544 in single precision).
constexpr float kToLinear = 2.2f;
constexpr float kToSwatch = 0.45454544f;
// Design-time state of the controls.
const QColor kDiffuseSwatch(0x7F, 0x7F, 0x7F);
const QColor kSpecularSwatch(0xFF, 0xFF, 0xFF);
constexpr int kPwrUpStart = 0;
// Position 250 stands for level 2 - 2 * 250 / 1000 = 1.5.
constexpr int kLevelStart = 250;
// Position 50 stands for a falling power of 0.5 + (20 * 50 / 1000)^2 = 1.5.
constexpr int kPwrDnStart = 50;
// Of 500 at most: Button1Click squares the fraction, so 250 gives a depth height of 0.25.
constexpr int kDepthHeightStart = 250;
constexpr int kPixelRadiusStart = 0;
constexpr int kPixelRadiusMax = 1000;
// Texture images, the curve preview and the preview picture.
constexpr int kTextureSide = 100;
constexpr int kCurveWidth = 200;
constexpr int kCurveHeight = 100;
constexpr int kPreviewStrip = 144;

// A texture image: a press opens the texture menu.
class TTextureImage final : public QLabel {
public:
    // The callback gets the label itself, so one handler can serve several images and tell them
    // apart by pointer.
    TTextureImage(QWidget* parent, std::function<void(QLabel*, const QPoint&)> onPress)
        : QLabel(parent), onPress_(std::move(onPress)) {
        setFixedSize(kTextureSide, kTextureSide);
        // A picture is stretched to the square, so its proportions are not kept here;
        // Display_TextureClick shows it undistorted.
        setScaledContents(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The mouse button is not checked, so a left press opens the menu as well as a right one.
        // The position is global because QMenu::popup expects screen coordinates.
        if (onPress_) onPress_(this, event->globalPosition().toPoint());
    }

private:
    std::function<void(QLabel*, const QPoint&)> onPress_;
};

// A swatch: a flat button painted in its colour by its own style sheet, so
// the application's style does not paint over it.
QPushButton* NewSwatch(QWidget* parent, const char* name) {
    auto* swatch = new QPushButton(parent);
    swatch->setObjectName(QString::fromLatin1(name));
    swatch->setFixedSize(50, 30);
    swatch->setFocusPolicy(Qt::NoFocus);
    return swatch;
}

// The range must be set before the position: a new QSlider runs 0 to 99 and would cut a start of
// 250 down to 99. The position is set before a caller can connect to the bar, so building it
// triggers no handler.
QSlider* NewBar(QWidget* parent, Qt::Orientation orientation, int min, int max, int position) {
    auto* bar = new QSlider(orientation, parent);
    bar->setRange(min, max);
    bar->setValue(position);
    bar->setSingleStep(1);
    bar->setPageStep((max - min) / 20);
    return bar;
}

// A bar position from a record value: rounded to the nearest step and kept
// within the bar (a value outside the bar's range, or not a number, would
// otherwise give no position at all).
int BarPosition(double position, int max) {
    // Written as a negated comparison so that a NaN, for which comparisons are false, also ends at
    // 0. Positive infinity is caught by the next test, so lround only sees values within the bar.
    if (!(position >= 0.0)) return 0;
    if (position >= max) return max;
    return static_cast<int>(std::lround(position));
}

// The middle grey 0x7F becomes (127 / 255)^2.2, about 0.216. Alpha is not taken from the swatch;
// the caller derives it from whether a texture is set.
_ZK_VEC4D_F32 LinearOf(const QColor& c, float alpha) {
    return {std::pow(c.red() / 255.0f, kToLinear), std::pow(c.green() / 255.0f, kToLinear),
            std::pow(c.blue() / 255.0f, kToLinear), alpha};
}

QImage Placeholder() {
    const int n = TForm_Material_Editor::kPlaceholderSize;
    QImage image(n, n, QImage::Format_RGB32);
    image.fill(QColor(0xA0, 0xA0, 0xA0));
    QPainter p(&image);
    p.setPen(QPen(QColor(0xD0, 0xD0, 0xD0), 4));
    p.drawLine(20, 20, 80, 80);
    p.drawLine(20, 80, 80, 20);
    // The frame's colour 0x8080D0 is blue-green-red: a soft red.
    p.setPen(QPen(QColor(0xD0, 0x80, 0x80), 8));
    p.setBrush(Qt::NoBrush);
    // The rectangle runs along the picture's edge, so about half of the 8-pixel pen falls outside
    // and is clipped.
    p.drawRect(0, 0, n, n);
    return image;
}

QLabel* NewLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(T(text), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// ---- Creation ----

TForm_Material_Editor::TForm_Material_Editor(QWidget* parent)
    : QDialog(parent), MatStruct(NewMaterialStruct()) {
    // The style sheet below selects the window by this name; the two must change together.
    setObjectName(QStringLiteral("Form_Material_Editor"));
    setWindowTitle(T(tx::kMatEditorCaption));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    // The window is still hidden, so Qt holds the resize event back until it is shown. By then
    // FormCreate has made the preview label and the floater that resizeEvent moves; showing the
    // window before FormCreate would reach unset pointers.
    resize(kDesignWidth, kDesignHeight);
    // The name selector keeps the background on this window; a plain rule would be inherited by
    // the child widgets too.
    setStyleSheet(QStringLiteral("#Form_Material_Editor { background-color: #646464; }"));
    QFont font = this->font();
    font.setPixelSize(16);
    setFont(font);
    FormCreate();
}

// Destroying the editor writes nothing back; that happens in done, through FormClose. The child
// widgets are deleted by Qt with their parent.
TForm_Material_Editor::~TForm_Material_Editor() = default;

// The order matters: the placeholder must exist before an image is filled, and the three groups
// must be built before the record is read from their controls and shown in them again.
void TForm_Material_Editor::FormCreate() {
    // 1. The placeholder.
    p_BitmTexFree = Placeholder();

    // The preview strip above the rollouts.
    Preview = new TMaterialPreview(this);
    Image_Preview = new QLabel(this);
    Image_Preview->setObjectName(QStringLiteral("Image_Preview"));
    Image_Preview->setFixedSize(TMaterialPreviewScene::kSize, TMaterialPreviewScene::kSize);
    Image_Preview->setStyleSheet(QStringLiteral("background-color: #0d0d0e;"));
    connect(Preview, &TMaterialPreview::imageChanged, this,
            [this](const QImage& image) { Image_Preview->setPixmap(QPixmap::fromImage(image)); });

    // 3. The container and three open rollouts; the controls go into their
    // content panels.
    RolloutFloater = new TUIRolloutFloaterVCL(this);
    // Titles, heights and the three Build calls below go by the same index: 0 diffuse, 1 specular,
    // 2 bump.
    const char* titles[3] = {tx::kMatRolloutDiffuse, tx::kMatRolloutSpecular, tx::kMatRolloutBump};
    const unsigned long heights[3] = {150, 330, 290};
    for (int i = 0; i < 3; ++i)
        Rollouts[i] = new TUIRolloutVCL(this, RolloutFloater, false, 0, heights[i], T(titles[i]));
    BuildDiffuseGroup(Rollouts[0]->ContentPanel);
    BuildSpecularGroup(Rollouts[1]->ContentPanel);
    BuildBumpGroup(Rollouts[2]->ContentPanel);

    // One menu serves all three texture images. Its actions carry no image, so the handlers work
    // on PopupImage, which the press has to set first.
    PopupMenu1 = new QMenu(this);
    // Set again here because Qt does not pass a widget's layout direction on to child windows, and
    // a menu is one.
    PopupMenu1->setLayoutDirection(Qt::RightToLeft);
    connect(PopupMenu1->addAction(T(tx::kMatMenuLoad)), &QAction::triggered, this,
            &TForm_Material_Editor::Load_TextureClick);
    connect(PopupMenu1->addAction(T(tx::kMatMenuClear)), &QAction::triggered, this,
            &TForm_Material_Editor::Clear_TextureClick);
    PopupMenu1->addSeparator();
    connect(PopupMenu1->addAction(T(tx::kMatMenuShowLarge)), &QAction::triggered, this,
            &TForm_Material_Editor::Display_TextureClick);

    // 1 (cont.) and 2. The placeholder in the three images; the record from
    // the design-time controls with no textures; the curve.
    for (QLabel* image : {Image_Diffuse_Tex, Image_Spec_Tex, Image_Normal_Tex})
        _Set_Image_Bitm(image, nullptr);
    // Update_Material_Struct reads these two fields, not the buttons, so they must be set before
    // it runs. The buttons get their paint from Update_UIs_From_MatStruct at the end.
    diffuseColor_ = kDiffuseSwatch;
    specularColor_ = kSpecularSwatch;
    // The result differs from NewMaterialStruct, for example level 1.5 against 0.75, and stays
    // until a material is loaded or the record is reset.
    Update_Material_Struct();
    for (TMaterialMap slot : {TMaterialMap::Diffuse, TMaterialMap::Specular, TMaterialMap::Normal})
        MatStruct.SetMap(slot, nullptr);
    Update_UIs_From_MatStruct();
}

void TForm_Material_Editor::BuildDiffuseGroup(QWidget* content) {
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(8, 6, 8, 6);
    Panel_Diffuse_Color = NewSwatch(content, "Panel_Diffuse_Color");
    // Both swatches use this handler; the button passed in decides which colour is edited.
    connect(Panel_Diffuse_Color, &QPushButton::clicked, this,
            [this] { Panel_Diffuse_ColorClick(Panel_Diffuse_Color); });
    // The three texture images share this handler as well, and SlotOf later turns the label into
    // its map slot.
    Image_Diffuse_Tex = new TTextureImage(
        content, [this](QLabel* image, const QPoint& at) { Image_Spec_TexMouseDown(image, at); });
    grid->addWidget(NewLabel(tx::kMatColorLabel, content), 0, 0);
    grid->addWidget(Panel_Diffuse_Color, 0, 1, Qt::AlignLeading);
    grid->addWidget(NewLabel(tx::kMatTextureLabel, content), 1, 0);
    grid->addWidget(Image_Diffuse_Tex, 1, 1, Qt::AlignLeading);
    grid->setColumnStretch(1, 1);
}

void TForm_Material_Editor::BuildSpecularGroup(QWidget* content) {
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(8, 6, 8, 6);
    Panel_Specular_Color = NewSwatch(content, "Panel_Specular_Color");
    connect(Panel_Specular_Color, &QPushButton::clicked, this,
            [this] { Panel_Diffuse_ColorClick(Panel_Specular_Color); });
    Image_Spec_Tex = new TTextureImage(
        content, [this](QLabel* image, const QPoint& at) { Image_Spec_TexMouseDown(image, at); });
    TrackBar_Spec_Pwr_Up = NewBar(content, Qt::Horizontal, 0, kBarMax, kPwrUpStart);
    // The level bar stands upright with its 0 (the highest level) at the top.
    TrackBar_Spec_Level = NewBar(content, Qt::Vertical, 0, kBarMax, kLevelStart);
    TrackBar_Spec_Level->setInvertedAppearance(true);
    // Reverses the keys and the wheel to match: the Up key lowers the position and so raises the
    // level.
    TrackBar_Spec_Level->setInvertedControls(true);
    TrackBar_Spec_Level->setFixedHeight(kCurveHeight);
    TrackBar_Spec_Pwr_Dn = NewBar(content, Qt::Horizontal, 0, kBarMax, kPwrDnStart);
    Image_Spec_Curve = new QLabel(content);
    Image_Spec_Curve->setFixedSize(kCurveWidth, kCurveHeight);
    // Connected after the bars have their start positions and the curve label exists, since the
    // handler redraws the curve.
    for (QSlider* bar : {TrackBar_Spec_Pwr_Up, TrackBar_Spec_Level, TrackBar_Spec_Pwr_Dn})
        connect(bar, &QSlider::valueChanged, this,
                &TForm_Material_Editor::TrackBar_Spec_LevelChange);

    auto* curveRow = new QWidget(content);
    auto* curveLayout = new QHBoxLayout(curveRow);
    curveLayout->setContentsMargins(0, 0, 0, 0);
    curveLayout->addWidget(TrackBar_Spec_Level);
    curveLayout->addWidget(Image_Spec_Curve);
    curveLayout->addStretch(1);

    grid->addWidget(NewLabel(tx::kMatColorLabel, content), 0, 0);
    grid->addWidget(Panel_Specular_Color, 0, 1, Qt::AlignLeading);
    grid->addWidget(NewLabel(tx::kMatTextureLabel, content), 1, 0);
    grid->addWidget(Image_Spec_Tex, 1, 1, Qt::AlignLeading);
    grid->addWidget(NewLabel(tx::kMatPowerUpLabel, content), 2, 0);
    grid->addWidget(TrackBar_Spec_Pwr_Up, 2, 1);
    grid->addWidget(NewLabel(tx::kMatLevelLabel, content), 3, 0);
    grid->addWidget(curveRow, 3, 1);
    grid->addWidget(NewLabel(tx::kMatPowerDownLabel, content), 4, 0);
    grid->addWidget(TrackBar_Spec_Pwr_Dn, 4, 1);
    grid->setColumnStretch(1, 1);
}

void TForm_Material_Editor::BuildBumpGroup(QWidget* content) {
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(8, 6, 8, 6);
    Image_Normal_Tex = new TTextureImage(
        content, [this](QLabel* image, const QPoint& at) { Image_Spec_TexMouseDown(image, at); });
    Image_Bump_Example = new QLabel(content);
    Image_Bump_Example->setPixmap(QPixmap::fromImage(BumpExamplePicture()));
    Button1 = new QPushButton(T(tx::kMatDepthButton), content);
    connect(Button1, &QPushButton::clicked, this, &TForm_Material_Editor::Button1Click);
    // Neither depth bar is connected to a handler. Button1Click reads them when it converts a
    // picture, so moving them later leaves an existing normal map as it is.
    TrackBar_Depth_Height =
        NewBar(content, Qt::Horizontal, -kDepthHeightMax, kDepthHeightMax, kDepthHeightStart);
    TrackBar_Depth_PixelRadius =
        NewBar(content, Qt::Horizontal, 0, kPixelRadiusMax, kPixelRadiusStart);

    grid->addWidget(NewLabel(tx::kMatTextureLabel, content), 0, 0);
    grid->addWidget(Image_Normal_Tex, 0, 1, Qt::AlignLeading);
    grid->addWidget(NewLabel(tx::kMatExampleLabel, content), 1, 0);
    grid->addWidget(Image_Bump_Example, 1, 1, Qt::AlignLeading);
    grid->addWidget(Button1, 2, 0, 1, 2);
    grid->addWidget(NewLabel(tx::kMatDepthHeightLabel, content), 3, 0);
    grid->addWidget(TrackBar_Depth_Height, 3, 1);
    grid->addWidget(NewLabel(tx::kMatPixelRadiusLabel, content), 4, 0);
    grid->addWidget(TrackBar_Depth_PixelRadius, 4, 1);
    grid->setColumnStretch(1, 1);
}

void TForm_Material_Editor::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The preview centred in its strip, the rollouts below it.
    Image_Preview->move((width() - Image_Preview->width()) / 2,
                        (kPreviewStrip - Image_Preview->height()) / 2);
    // These children are in no layout and must be placed by hand. At the design height of 600 the
    // rollouts get 456 pixels; in a window lower than the strip the height stops at 0 instead of
    // turning negative.
    RolloutFloater->setGeometry(0, kPreviewStrip, width(), std::max(0, height() - kPreviewStrip));
}

// ---- The record and the controls ----

_MATERIAL_STRUCT TForm_Material_Editor::NewMaterialStruct() {
    _MATERIAL_STRUCT m{};
    m.DiffuseColor = {0.5f, 0.5f, 0.5f, 1.0f};
    m.SpecularColor = {0.5f, 0.5f, 0.5f, 1.0f};
    m.SpecularEnable = 1;
    m.Specular_Level = 0.75f;
    m.Specular_PwrUp = 2.0f;
    // This falls between two bar steps: 1000 * sqrt(0.5) / 20 = 35.4 becomes position 35, and
    // reading the bars again gives 0.5 + 0.7^2 = 0.99.
    m.Specular_PwrDn = 1.0f;
    return m;
}

// Changes the record alone. Callers must follow with Update_UIs_From_MatStruct, or the next
// Update_Material_Struct would write the old control values into the fresh record.
void TForm_Material_Editor::Reset_MatStruct_To_New() {
    MatStruct.Reset(NewMaterialStruct());
}

// The address of the caller's pointer is compared and kept until FormClose, so that variable must
// outlive the editing. Moving straight to another one replaces the working copy without writing to
// the earlier material. If p is set but *p is null, a fresh record is edited.
void TForm_Material_Editor::SetCurrentMaterialPtr(TMaterial** p) {
    if (p == CurrentMaterial) return;
    CurrentMaterial = p;
    if (p != nullptr && *p != nullptr)
        MatStruct.Load(**p);
    else
        Reset_MatStruct_To_New();
    Update_UIs_From_MatStruct();
    // This also reads the controls back, so the working copy takes on the bar steps as soon as a
    // material opens: a falling power of 2.0 goes to position 61 and returns as 0.5 + 1.22^2 =
    // 1.9884.
    if (CurrentMaterial != nullptr) RefreshPreview();
}

QColor TForm_Material_Editor::PanelColor(const QPushButton* panel) const {
    return panel == Panel_Specular_Color ? specularColor_ : diffuseColor_;
}

// Starts from a copy of the current record so that fields without a control, such as
// ReflectionEnable, keep their values.
void TForm_Material_Editor::Update_Material_Struct() {
    _MATERIAL_STRUCT m = MatStruct.Get();
    const double levelPos = TrackBar_Spec_Level->value();
    const double upPos = TrackBar_Spec_Pwr_Up->value();
    const double downPos = TrackBar_Spec_Pwr_Dn->value();
    const double bar = kBarMax;
    m.DiffuseColor =
        LinearOf(diffuseColor_, MatStruct.GetMap(TMaterialMap::Diffuse) != nullptr ? 0.0f : 1.0f);
    m.SpecularColor =
        LinearOf(specularColor_, MatStruct.GetMap(TMaterialMap::Specular) != nullptr ? 0.0f : 1.0f);
    // Has no control: a record that arrives with specular off leaves the editor with it on.
    m.SpecularEnable = 1;
    // Position 625 gives 2 - 1.25 = 0.75; position 0 gives the highest level, 2.
    m.Specular_Level = static_cast<float>(2.0 - 2.0 * levelPos / bar);
    m.Specular_PwrUp = static_cast<float>(2.0 + 20.0 * upPos / bar);
    // Squaring makes the bar fine at its low end: the first step adds 0.0004, the last about 0.8.
    const double down = 20.0 * downPos / bar;
    m.Specular_PwrDn = static_cast<float>(0.5 + down * down);
    MatStruct.SetFields(m);
}

// Stores the colour as well as painting it, because the stored field is what goes back into the
// record. Linear 0.5 shows as 0.5^0.4545, about 0.73 of full brightness. The alpha is ignored.
void TForm_Material_Editor::_Set_Panel_Color(QPushButton* panel, const _ZK_VEC4D_F32* c) {
    const auto shown = [](float v) {
        return static_cast<int>(ZK_Clr_X_F32_to_X_U8(std::pow(v, kToSwatch)));
    };
    const QColor colour(shown(c->x), shown(c->y), shown(c->z));
    (panel == Panel_Specular_Color ? specularColor_ : diffuseColor_) = colour;
    UI_PaintSwatch(panel, colour);
}

void TForm_Material_Editor::Update_UIs_From_MatStruct() {
    const _MATERIAL_STRUCT& m = MatStruct.Get();
    _Set_Panel_Color(Panel_Diffuse_Color, &m.DiffuseColor);
    _Set_Panel_Color(Panel_Specular_Color, &m.SpecularColor);
    {
        // Positioning the bars from the record writes nothing back.
        const QSignalBlocker up(TrackBar_Spec_Pwr_Up);
        // Without the blockers, moving the first bar would run TrackBar_Spec_LevelChange, which
        // would overwrite the record with the old positions of the bars not yet moved.
        const QSignalBlocker level(TrackBar_Spec_Level);
        const QSignalBlocker down(TrackBar_Spec_Pwr_Dn);
        TrackBar_Spec_Level->setValue(
            BarPosition(kBarMax * (1.0 - 0.5 * double(m.Specular_Level)), kBarMax));
        // A rising power of 3.3333 gives 66.67, so position 67, which reads back as 3.34.
        TrackBar_Spec_Pwr_Up->setValue(
            BarPosition(kBarMax * (double(m.Specular_PwrUp) - 2.0) / 20.0, kBarMax));
        // A falling power below 0.5 makes the root NaN, which BarPosition turns into position 0,
        // that is 0.5.
        TrackBar_Spec_Pwr_Dn->setValue(
            BarPosition(kBarMax * std::sqrt(double(m.Specular_PwrDn) - 0.5) / 20.0, kBarMax));
    }
    _Set_Image_Bitm(Image_Diffuse_Tex, m.DiffuseMap);
    _Set_Image_Bitm(Image_Spec_Tex, m.SpecularMap);
    _Set_Image_Bitm(Image_Normal_Tex, m.NormalMap);
    // Called directly because the blocked bars sent no signal that would redraw the curve.
    Update_Specular_Image();
}

void TForm_Material_Editor::Update_Specular_Image() {
    const int w = Image_Spec_Curve->width();
    const int h = Image_Spec_Curve->height();
    // Made once and then reused; this relies on the curve label having a fixed size.
    if (p_BitmSpecular.isNull()) p_BitmSpecular = QImage(w, h, QImage::Format_RGB32);
    const _MATERIAL_STRUCT& m = MatStruct.Get();
    QPainter p(&p_BitmSpecular);
    p.fillRect(0, 0, w + 1, h + 1, QColor(0x30, 0x30, 0x30));
    p.setPen(QPen(Qt::white, 2));
    // Starts left of and below the picture, so the first segment leads into the curve from
    // outside.
    QPoint last(-1, h);
    for (int i = 0; i < w; ++i) {
        // The distance from the centre: 1 at column 0, 0 at column 100 of 200, and 0.99 at the
        // last column.
        const double x = std::abs(2.0 * i / w - 1.0);
        double f = double(m.Specular_Level) *
                   std::pow(1.0 - std::pow(x, double(m.Specular_PwrUp)), double(m.Specular_PwrDn));
        if (!std::isfinite(f)) f = 0.0; // powers out of any sensible range
        // Heights beyond the picture are clipped, not wrapped.
        const double y = std::clamp(std::trunc((h - 1) - f * (h - 1)), -2.0 * h, 2.0 * h);
        // With a height of 100, level 0.5 peaks at trunc(99 - 49.5) = 49. Level 2 gives 99 - 198 =
        // -99, above the picture, so the top of such a curve is cut off. The clamp also keeps the
        // value within what an int can hold.
        const QPoint next(i, static_cast<int>(y));
        p.drawLine(last, next);
        last = next;
    }
    // The painter has to let go of the image before it is turned into a pixmap.
    p.end();
    Image_Spec_Curve->setPixmap(QPixmap::fromImage(p_BitmSpecular));
}

void TForm_Material_Editor::RefreshPreview() {
    // Needed after a texture change too: setting or clearing a map does not touch the colour's
    // alpha, which is worked out here.
    Update_Material_Struct();
    Preview->Show(MatStruct.Get());
}

// ---- Swatches and bars ----

void TForm_Material_Editor::Panel_Diffuse_ColorClick(QPushButton* panel) {
    // With no colour dialog installed, a click does nothing.
    if (!Dialogs.PickColor) return;
    const std::optional<QColor> chosen = Dialogs.PickColor(PanelColor(panel), this);
    if (!chosen) return;
    // The swatch changes here and, with a material, the record and the
    // preview at once; the material itself gets the record on close.
    (panel == Panel_Specular_Color ? specularColor_ : diffuseColor_) = *chosen;
    UI_PaintSwatch(panel, *chosen);
    if (CurrentMaterial != nullptr) RefreshPreview();
}

void TForm_Material_Editor::TrackBar_Spec_LevelChange() {
    // The record comes first because the curve is drawn from it. The preview then gets it
    // directly, as RefreshPreview would only read the controls a second time.
    Update_Material_Struct();
    Update_Specular_Image();
    if (CurrentMaterial != nullptr) Preview->Show(MatStruct.Get());
}

// ---- Textures ----

TMaterialMap TForm_Material_Editor::SlotOf(const QLabel* image) const {
    // A label that is neither of these two, including null, counts as the diffuse one.
    if (image == Image_Spec_Tex) return TMaterialMap::Specular;
    if (image == Image_Normal_Tex) return TMaterialMap::Normal;
    return TMaterialMap::Diffuse;
}

void TForm_Material_Editor::_Set_Image_Bitm(QLabel* image, HZK_BITMAP__* bitmap) {
    // A bitmap that yields no image is shown as the placeholder, just like null. The record is not
    // changed here.
    const QImage picture = bitmap != nullptr ? ImageOfBitmap(bitmap) : QImage();
    image->setPixmap(QPixmap::fromImage(picture.isNull() ? p_BitmTexFree : picture));
}

void TForm_Material_Editor::Image_Spec_TexMouseDown(QLabel* image, const QPoint& globalPos) {
    // Must be set before the menu opens: popup returns at once and the chosen action runs later.
    // The value stays after the menu closes, until the next press.
    PopupImage = image;
    PopupMenu1->popup(globalPos);
}

bool TForm_Material_Editor::Load_Image_In_MatStruct(QLabel* image, TMaterialMap slot) {
    if (!Dialogs.PickPicture) return false;
    const QString path = Dialogs.PickPicture(this);
    if (path.isEmpty()) return false;
    HZK_BITMAP__* bitmap = ZK_Picture_LoadFileA(path.toUtf8().constData());
    if (bitmap == nullptr) {
        // Not a picture the program reads, or too large: nothing changes.
        TPlatform::Get().Message_Show(std::string(tx::kMatPictureNotRead) + path.toStdString(),
                                      std::string(), TMessageKind::Warning);
        return false;
    }
    // The slot takes the new picture and lets go of the one it replaces (a
    // picture the material or a render still holds stays alive).
    MatStruct.SetMap(slot, bitmap);
    // The colour's alpha is still the old one at this point; the caller's RefreshPreview, or
    // FormClose, brings it up to date.
    _Set_Image_Bitm(image, bitmap);
    return true;
}

void TForm_Material_Editor::Clear_Image_From_MatStruct(QLabel* image, TMaterialMap slot) {
    _Set_Image_Bitm(image, nullptr);
    MatStruct.SetMap(slot, nullptr);
}

void TForm_Material_Editor::Load_TextureClick() {
    if (PopupImage == nullptr) return;
    // The picture is loaded even when no material is edited; the preview follows only after a
    // successful load with one.
    if (Load_Image_In_MatStruct(PopupImage, SlotOf(PopupImage)) && CurrentMaterial != nullptr)
        RefreshPreview();
}

void TForm_Material_Editor::Clear_TextureClick() {
    if (PopupImage == nullptr) return;
    Clear_Image_From_MatStruct(PopupImage, SlotOf(PopupImage));
    if (CurrentMaterial != nullptr) RefreshPreview();
}

void TForm_Material_Editor::Display_TextureClick() {
    if (PopupImage == nullptr) return;
    const QImage picture = ImageOfBitmap(MatStruct.GetMap(SlotOf(PopupImage)));
    const QPixmap pixmap = QPixmap::fromImage(picture.isNull() ? p_BitmTexFree : picture);
    auto* window = new QDialog(this);
    window->setObjectName(QStringLiteral("TextureLargeView"));
    // The window frees itself on closing and no pointer to it is kept, so each call makes a new
    // one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(T(tx::kMatMenuShowLarge));
    // Has no parent yet; setWidget below hands it to the scroll area, which then owns it.
    auto* label = new QLabel;
    label->setPixmap(pixmap);
    // The scroll area leaves its widget's size alone by default, so the label must be given the
    // full picture size for scrolling to work.
    label->resize(pixmap.size());
    auto* area = new QScrollArea(window);
    area->setWidget(label);
    area->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    // As large as the picture, within the screen.
    QSize size = pixmap.size() + QSize(4, 4);
    // A 37 by 21 picture opens at 41 by 25; one beyond nine tenths of the available screen is
    // limited to that and scrolls.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    window->resize(size);
    // Returns at once, so the handler ends while the window is still open.
    window->open();
}

void TForm_Material_Editor::Button1Click() {
    // The depth picture goes into the normal slot first and is replaced there by the result. On a
    // cancelled or unreadable file the slot still has its earlier map.
    if (!Load_Image_In_MatStruct(Image_Normal_Tex, TMaterialMap::Normal)) return;
    const double p = TrackBar_Depth_Height->value();
    const double heightFraction = p / kDepthHeightMax;
    // The square gives finer control near 0, and copysign restores the direction that squaring
    // loses: 250 gives 0.25, -500 gives -1.
    const float height = static_cast<float>(std::copysign(heightFraction * heightFraction, p));
    const float radius =
        static_cast<float>(1.0 + 20.0 * TrackBar_Depth_PixelRadius->value() / kPixelRadiusMax);
    // The depth picture must still be in its slot while it is read; the SetMap after this drops
    // it.
    HZK_BITMAP__* normals =
        CreateNormalBitmapFromDepth(MatStruct.GetMap(TMaterialMap::Normal), height, radius);
    // The depth picture is let go; the slot keeps the normal map.
    MatStruct.SetMap(TMaterialMap::Normal, normals);
    _Set_Image_Bitm(Image_Normal_Tex, normals);
    // The preview is first refreshed here, so it does not render the raw depth picture as a normal
    // map.
    if (CurrentMaterial != nullptr) RefreshPreview();
}

// ---- Closing ----

void TForm_Material_Editor::FormClose() {
    // Makes a second close harmless to the record: once the material is forgotten there is nothing
    // left to write.
    if (CurrentMaterial == nullptr) return;
    Update_Material_Struct();
    // The caller's pointer is read anew at this moment; if it has become null, the edits are
    // dropped.
    if (*CurrentMaterial != nullptr) MatStruct.WriteTo(**CurrentMaterial);
    // Without this, opening the same material again would return early in SetCurrentMaterialPtr
    // and not load its record.
    CurrentMaterial = nullptr;
    // The material holds the textures now; the working copy lets go.
    Reset_MatStruct_To_New();
    Update_UIs_From_MatStruct();
    // The preview's sphere holds the textures too and has to release them, so that the material is
    // left as their holder.
    Preview->Clear();
}

void TForm_Material_Editor::done(int result) {
    // Runs before the base class hides the window and emits finished, so a listener finds the
    // material already updated. Escape and the window's close button also arrive here, through
    // reject.
    FormClose();
    QDialog::done(result);
}

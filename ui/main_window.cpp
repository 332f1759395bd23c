// TForm1: the main window's layout and handlers.
#include "ui/main_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

#include "display/wgdi_font.h"
#include "document/scene_document.h"
#include "foundation/zk_irand.h"
#include "io/obj_reader.h"
#include "platform/qt/platform_qt.h"
#include "render/render_manager.h"
#include "render/render_settings.h"
#include "render/zk_mesh.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/scene3d.h"
#include "texts/ui_texts.h"
#include "ui/actions.h"
#include "ui/creation_controller.h"
#include "ui/object_palette.h"
#include "ui/render_save.h"
#include "ui/render_window.h"
#include "ui/tool_window_set.h"
#include "ui/tool_windows.h"
#include "ui/ui_strings.h"
#include "ui/ui_style.h"
#include "ui/viewport_widget_gl.h"
#include "viewport/viewport3d.h"

namespace {

namespace tx = torvane::texts::ui;
using torvane::display::ColorOfColorRef;

// Builds the main window and ties its controls to the scene, the renderer and the undo stack.
// Setting changes become undo steps whose apply functions bring member, control and scene to the
// same value. Redraw gathers requests into one timer shot, after which RedrawNow draws with the
// chosen driver. document_ owns the scene and p_Scene3D only points into it, so ReplaceDocument
// has to move the creation controller, the tool windows and that pointer together. Closing and
// destruction wait for a running render first.
uint32_t ToColorRef(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

// The swatch colour 0x00BBGGRR as the scene's linear environment colour:
// each channel c / 255 raised to 2.2, intensity 1.
_ZK_VEC4D_F32 LinearOf(uint32_t c) {
    // Red sits in the low byte: 0x0000FF is pure red and gives {1, 0, 0, 1}. The grey 0x808080
    // gives (128 / 255)^2.2, about 0.22, in each colour channel.
    const float r = (c & 0xFF) / 255.0f;
    const float g = ((c >> 8) & 0xFF) / 255.0f;
    const float b = ((c >> 16) & 0xFF) / 255.0f;
    return {std::pow(r, 2.2f), std::pow(g, 2.2f), std::pow(b, 2.2f), 1.0f};
}

// The nearest swatch colour of a linear colour (channels raised to 1/2.2).
uint32_t SwatchOf(const _ZK_VEC4D_F32& linear) {
    auto channel = [](float v) {
        // The clamp comes first: a negative base with a fractional exponent gives NaN, and a value
        // above 1 would round past 255 and spill into the next channel's bits. A linear 0.2195
        // comes back as 128.
        const double c = std::pow(std::clamp(static_cast<double>(v), 0.0, 1.0), 1.0 / 2.2);
        return static_cast<uint32_t>(std::lround(c * 255.0));
    };
    // The fourth component has no place in a swatch, so an intensity other than 1 is lost here.
    return channel(linear.x) | channel(linear.y) << 8 | channel(linear.z) << 16;
}

// The track bars' limits as the scene file keeps them.
constexpr int kSkyLightQualityBarMax = 256;

QLabel* NewLabel(const QString& text, QWidget* parent, int left, int top, int pixelSize,
                 bool bold) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    // A pixelSize of 0 keeps the widget's own font size; QFont does not accept a pixel size of
    // zero.
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->move(left, top);
    // Runs after the font is set, because the size the label needs depends on it.
    label->adjustSize();
    return label;
}

QPushButton* NewButton(const QString& text, QWidget* parent, QRect geometry) {
    auto* button = new QPushButton(text, parent);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

QSlider* NewTrackBar(QWidget* parent, QRect geometry, int min, int max, int tick) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setGeometry(geometry);
    bar->setRange(min, max);
    bar->setTickPosition(QSlider::TicksBothSides);
    bar->setTickInterval(tick);
    // A click beside the handle moves the bar by one tick: 8 for sky light quality, 1 for pixel
    // samples.
    bar->setPageStep(tick);
    return bar;
}

} // namespace

// The order of construction matters. The manager and the document come first, since later parts
// take references to them; creation_ must exist before BuildCommandPanel connects to it; the panel
// must exist before the render window is connected to ProgressBar_Render; actions_ comes before
// the menus are built from it.
TForm1::TForm1(TPlatformQt& platform, QWidget* parent) : QMainWindow(parent), platform_(platform) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(T(tx::kMainCaption));
    setLayoutDirection(Qt::RightToLeft);
    setAcceptDrops(true);

    // FormCreate: hash tables, the process-wide objects.
    ZK_iRand_Initialize();
    p_RenderManager = std::make_unique<TRenderManager>();
    document_ = std::make_unique<TSceneDocument>();
    // A borrowed pointer: it is good only as long as document_ holds the same document.
    p_Scene3D = &document_->Scene();
    creation_ = std::make_unique<TCreationController>(*p_Scene3D);
    // The tool windows in their order: material editor, transform window,
    // object properties window.
    toolWindows_ = std::make_unique<TToolWindowSet>(this);
    editor_ = std::make_unique<TSceneEditor>(*this);
    files_ = std::make_unique<TSceneFiles>(*this, TRecentFiles::DefaultSettingsFile());
    actions_ = new TActions(this);
    // A click sequence is one undo step; the tool windows' next edit starts
    // from what the tool made.
    connect(creation_.get(), &TCreationController::objectCreated, this,
            [this](unsigned int index, int selectionBefore) {
                editor_->RecordCreation(index, selectionBefore);
            });
    connect(creation_.get(), &TCreationController::toolEventDone, this,
            [this] { editor_->TakeEditBase(); });
    connect(files_.get(), &TSceneFiles::titleChanged, this, &QWidget::setWindowTitle);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Form1Client"));
    auto* row = new QHBoxLayout(client);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Right to left: the first item is the command column on the right.
    ScrollBox_Command = new QScrollArea(client);
    ScrollBox_Command->setObjectName(QStringLiteral("ScrollBox_Command"));
    ScrollBox_Command->setFixedWidth(kCommandWidth);
    ScrollBox_Command->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox_Command->setFrameShape(QFrame::NoFrame);
    auto* command = new QWidget();
    command->setObjectName(QStringLiteral("Panel_Command"));
    // A fixed size, because the controls on it are placed by absolute pixels; in a lower window
    // the scroll area makes the rest reachable.
    command->setFixedSize(339, 800);
    BuildCommandPanel(command);
    ScrollBox_Command->setWidget(command);
    row->addWidget(ScrollBox_Command);

    auto* viewports = new QWidget(client);
    viewports->setObjectName(QStringLiteral("Panel_MainViewports"));
    auto* fill = new QHBoxLayout(viewports);
    fill->setContentsMargins(0, 0, 0, 0);
    Panel_Viewport_A = new TViewportPanel(platform_, *this, viewports);
    fill->addWidget(Panel_Viewport_A);
    // The stretch of 1 gives the viewport the width that the fixed command column leaves.
    row->addWidget(viewports, 1);
    setCentralWidget(client);

    p_FormRender = new TRenderWindow(*p_RenderManager, this);
    connect(p_FormRender, &TRenderWindow::progressChanged, ProgressBar_Render,
            &QProgressBar::setValue);
    connect(p_FormRender, &TRenderWindow::renderIdle, this, &TForm1::OnRenderIdle);
    connect(p_FormRender, &TRenderWindow::renderEnded, this, &TForm1::renderEnded);

    BuildMenus();
    WireActions();
    statusBar();

    Scene3D_Update_Environment_Color();
    TrackBar_SkyLightQuality->setValue(kStartUpSkyLightQuality);
    // Read back from the bar, not from the constant, since a slider clamps to its range. The undo
    // handlers are not connected yet, so setting the start values records no steps.
    skyLightQuality_ = TrackBar_SkyLightQuality->value();
    documentSkyLightQuality_ = static_cast<uint32_t>(skyLightQuality_);
    pixelSamples_ = TrackBar_SuperSampling->value();
    // From here on the track bars' changes are undo steps (a drag is one).
    connect(TrackBar_SkyLightQuality, &QSlider::valueChanged, this, [this](int position) {
        // The slider has already moved when this runs, so the old value comes from
        // skyLightQuality_. Pushing calls ApplySkyLightQuality, which sets the bar with its
        // signals blocked and so does not come back here.
        editor_->PushSetting<int>(
            kUndoIdSkyLightQuality, T(tx::kUndoSkyLightQuality), skyLightQuality_, position,
            [this](const int& p) { ApplySkyLightQuality(p); },
            editor_->Gesture(TrackBar_SkyLightQuality->isSliderDown()));
    });
    connect(TrackBar_SuperSampling, &QSlider::valueChanged, this, [this](int position) {
        // Works as the sky light handler does, with pixelSamples_ as the old value.
        editor_->PushSetting<int>(
            kUndoIdPixelSamples, T(tx::kUndoPixelSamples), pixelSamples_, position,
            [this](const int& p) { ApplyPixelSamples(p); },
            editor_->Gesture(TrackBar_SuperSampling->isSliderDown()));
    });
    QUndoStack& stack = editor_->Stack();
    connect(&stack, &QUndoStack::canUndoChanged, this, &TForm1::UpdateUndoActions);
    connect(&stack, &QUndoStack::canRedoChanged, this, &TForm1::UpdateUndoActions);
    connect(&stack, &QUndoStack::undoTextChanged, this, &TForm1::UpdateUndoActions);
    connect(&stack, &QUndoStack::redoTextChanged, this, &TForm1::UpdateUndoActions);
    // Called once by hand: the stack signals only changes, and the two actions need a first state.
    UpdateUndoActions();
    setWindowTitle(files_->Title());
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Floating-point exceptions are masked by default here; nothing to do.
    resize(kCommandWidth + kViewportStartWidth, 765 + menuBar()->sizeHint().height());

    connect(Panel_Viewport_A, &TPresentWidget::framePresented, this, &TForm1::NoteFrameShown);
    // The displayers come once the window exists.
    QTimer::singleShot(1, this, &TForm1::Timer_CreateDisplayerTimer);
}

// Deletes by hand what Qt would delete too late: child widgets otherwise go in the base class
// destructor, after members such as p_RenderManager and document_ have been destroyed.
TForm1::~TForm1() {
    // Comes first, while the manager is whole and this thread can still serve a message box the
    // render thread may be waiting in.
    WaitForRenderToEnd();
    // Widgets that refer to the manager and the scene go before them.
    toolWindows_.reset();
    delete p_FormRender;
    delete Panel_Viewport_A;
    p_Displayer_DX9.reset();
    p_Displayer_GDI.reset();
}

void TForm1::BuildCommandPanel(QWidget* panel) {
    auto* paletteFrame = new QWidget(panel);
    paletteFrame->setObjectName(QStringLiteral("Panel_CreateObjects3D"));
    paletteFrame->setGeometry(13, 16, 300, 300);
    Image_PanelCreateObjects3D = new TObjectPalette(paletteFrame);
    connect(Image_PanelCreateObjects3D, &TObjectPalette::selectionChanged, this,
            &TForm1::Panel_CreateObjects3DMouseDown);
    connect(creation_.get(), &TCreationController::selectionChanged, Image_PanelCreateObjects3D,
            [this](int cell) {
                // Writes only when the palette differs, so a choice that began there is not sent
                // back to it.
                if (Image_PanelCreateObjects3D->Selected() != cell)
                    Image_PanelCreateObjects3D->SetSelected(cell);
            });

    NewLabel(T(tx::kSelectedObjectLabel), panel, 178, 339, 0, false);
    ComboBox1 = new QComboBox(panel);
    ComboBox1->setGeometry(19, 369, 284, 27);
    // activated is sent for the user's choices only, so the setCurrentIndex calls in
    // Update_Objects_List do not pass for a new selection.
    connect(ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Change);

    Button3 = NewButton(T(tx::kMaterialButton), panel, QRect(23, 412, 280, 39));
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    Button1 = NewButton(T(tx::kTransformButton), panel, QRect(17, 474, 139, 34));
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    Button4 = NewButton(T(tx::kPropertiesButton), panel, QRect(162, 474, 147, 34));
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);

    Panel_EnvColor = NewButton(T(tx::kSkyLightSwatch), panel, QRect(179, 538, 125, 31));
    Panel_EnvColor->setObjectName(QStringLiteral("Panel_EnvColor"));
    connect(Panel_EnvColor, &QPushButton::clicked, this, &TForm1::Panel_EnvColorClick);

    Label_SkyLightQuality = NewLabel(T(tx::kSkyLightQualityInitial), panel, 27, 544, 21, true);
    // Replaces the size NewLabel took from the first text, so that longer and shorter captions
    // stay centred in one box.
    Label_SkyLightQuality->setFixedSize(146, 25);
    Label_SkyLightQuality->setAlignment(Qt::AlignCenter);
    TrackBar_SkyLightQuality =
        NewTrackBar(panel, QRect(25, 575, 277, 24), 0, kSkyLightQualityBarMax, 8);
    // Connected before the constructor's undo handler exists: the start-up value reaches the
    // caption without becoming an undo step.
    connect(TrackBar_SkyLightQuality, &QSlider::valueChanged, this,
            &TForm1::TrackBar_SkyLightQualityChange);

    NewLabel(T(tx::kPixelSamplesLabel), panel, 200, 625, 0, true);
    Label_SuperSampling = NewLabel(T(tx::kSuperSamplingInitial), panel, 142, 620, 21, true);
    Label_SuperSampling->setLayoutDirection(Qt::LeftToRight);
    TrackBar_SuperSampling = NewTrackBar(panel, QRect(23, 620, 113, 35), 1, 5, 1);
    TrackBar_SuperSampling->setValue(1);
    connect(TrackBar_SuperSampling, &QSlider::valueChanged, this,
            &TForm1::TrackBar_SuperSamplingChange);

    Button_Render = NewButton(T(tx::kRenderButton), panel, QRect(180, 666, 120, 37));
    connect(Button_Render, &QPushButton::clicked, this, &TForm1::Button_RenderClick);
    Button2 = NewButton(T(tx::kShowLastResultButton), panel, QRect(27, 666, 147, 37));
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    ProgressBar_Render = new QProgressBar(panel);
    ProgressBar_Render->setGeometry(27, 715, 273, 17);
    // The render window's progress values arrive here unscaled, so 500 stands half way.
    ProgressBar_Render->setRange(0, 1000);
    ProgressBar_Render->setTextVisible(false);
    ProgressBar_Render->hide();
    Button_CancelRender = NewButton(T(tx::kCancelRenderButton), panel, QRect(167, 744, 132, 37));
    Button_CancelRender->hide();
    connect(Button_CancelRender, &QPushButton::clicked, this, &TForm1::Button_CancelRenderClick);
}

void TForm1::BuildMenus() {
    setMenuBar(actions_->BuildMenuBar(this, &recentMenu_));
    // Filled each time just before it opens, so it shows the list as it is then.
    connect(recentMenu_, &QMenu::aboutToShow, this, &TForm1::FillRecentMenu);
    PopupMenu_ViewportType = actions_->BuildViewTypeMenu(this);
    PopupMenu_Shadeing = actions_->BuildShadingMenu(this);
    PopupMenu_SetDriver = actions_->BuildDriverMenu(this);

    // OnPopup: the check marks follow the viewport and the driver.
    connect(PopupMenu_ViewportType, &QMenu::aboutToShow, this, [this] {
        TViewport3D* vp = GetActiveViewport3D();
        if (vp == nullptr) return;
        actions_->Get(TActionId::ViewSafeFrame)->setChecked(vp->View_GetShowSafeFrame() != 0);
        actions_->Get(TActionId::ViewPerspective)
            ->setChecked(vp->View_GetType() == VIEW3D_PERSPECTIVE);
        actions_->Get(TActionId::ViewOrthographic)
            ->setChecked(vp->View_GetType() == VIEW3D_ORTHOGRAPHIC);
        actions_->Get(TActionId::ViewTop)->setChecked(vp->View_GetType() == VIEW3D_TOP);
    });
    connect(PopupMenu_Shadeing, &QMenu::aboutToShow, this, [this] {
        TViewport3D* vp = GetActiveViewport3D();
        if (vp == nullptr) return;
        const _VIEWPORT3D_SHADE_STYLE style = vp->ShadeStyle_Get();
        actions_->Get(TActionId::ShadeSmooth)->setChecked(style == SHADE_SMOOTH);
        actions_->Get(TActionId::ShadeSolid)->setChecked(style == SHADE_SOLID);
        actions_->Get(TActionId::ShadeFlatColor)->setChecked(style == SHADE_FLATCOLOR);
        actions_->Get(TActionId::ShadeCartoon)->setChecked(style == SHADE_CARTOON);
        const bool w = vp->DrawOptions_IsEnable(DRAWOPT_WIREFRAME) != 0;
        const bool s = vp->DrawOptions_IsEnable(DRAWOPT_SOLID) != 0;
        // Each plain item is marked by the absence of the other option. Solid on and wire off (s
        // true, w false) marks DrawSolid alone; both on marks DrawSolidWire alone.
        actions_->Get(TActionId::DrawWire)->setChecked(!s);
        actions_->Get(TActionId::DrawSolid)->setChecked(!w);
        actions_->Get(TActionId::DrawSolidWire)->setChecked(w && s);
    });
    connect(PopupMenu_SetDriver, &QMenu::aboutToShow, this, [this] {
        actions_->Get(TActionId::DriverOpenGL)->setChecked(driver_ == TDisplayerKind::OpenGL);
        actions_->Get(TActionId::DriverGdi)->setChecked(driver_ == TDisplayerKind::GDI);
    });
}

void TForm1::WireActions() {
    // Binds one action to one handler, with the window as context object so that the connection
    // ends with it. The handlers take no argument, so the checked flag that triggered carries is
    // dropped.
    auto on = [this](TActionId id, auto&& fn) {
        connect(actions_->Get(id), &QAction::triggered, this, std::forward<decltype(fn)>(fn));
    };
    on(TActionId::NewScene, [this] { files_->NewScene(); });
    on(TActionId::OpenScene, [this] { files_->Open(); });
    on(TActionId::SaveScene, [this] { files_->Save(); });
    on(TActionId::SaveSceneAs, [this] { files_->SaveAs(); });
    on(TActionId::ImportObj, [this] { OBJ1Click(); });
    on(TActionId::ImportGltf, [this] { files_->ImportGltf(); });
    on(TActionId::ExportObj, [this] { files_->ExportObj(); });
    on(TActionId::ExportGltf, [this] { files_->ExportGlb(); });
    on(TActionId::SaveRender, [this] { Save_Rendered_ImageClick(); });
    // close() and not a direct quit, so that closeEvent still asks about unsaved changes and ends
    // a running render.
    on(TActionId::Quit, [this] { close(); });
    on(TActionId::Undo, [this] { editor_->Undo(); });
    on(TActionId::Redo, [this] { editor_->Redo(); });
    on(TActionId::About, [this] { AboutClick(); });
    on(TActionId::DeleteSelection, [this] { DeleteSelection(); });
    on(TActionId::FrameSelection, [this] { FrameSelection(); });
    on(TActionId::CancelRender, [this] { Button_CancelRenderClick(); });

    // PopupItem_SetViewType_PerspectiveClick
    auto viewType = [this](_VIEW3D_TYPE type) {
        ChangeView(tx::kUndoViewType, [type](TViewport3D& vp) { vp.View_SetType(type); });
    };
    on(TActionId::ViewPerspective, [=] { viewType(VIEW3D_PERSPECTIVE); });
    on(TActionId::ViewOrthographic, [=] { viewType(VIEW3D_ORTHOGRAPHIC); });
    on(TActionId::ViewTop, [=] { viewType(VIEW3D_TOP); });
    on(TActionId::ViewSafeFrame, [this] {
        ChangeView(tx::kUndoSafeFrame, [](TViewport3D& vp) {
            // Flips the viewport's own flag and ignores the action's check mark, which is brought
            // up to date only when the menu opens.
            vp.View_SetShowSafeFrame(vp.View_GetShowSafeFrame() != 0 ? 0u : 1u);
        });
    });
    // PopupItem_SetShadeStyle_SmoothClick
    auto shade = [this](_VIEWPORT3D_SHADE_STYLE style) {
        ChangeView(tx::kUndoShading, [style](TViewport3D& vp) { vp.ShadeStyle_Set(style); });
    };
    on(TActionId::ShadeSmooth, [=] { shade(SHADE_SMOOTH); });
    on(TActionId::ShadeSolid, [=] { shade(SHADE_SOLID); });
    on(TActionId::ShadeFlatColor, [=] { shade(SHADE_FLATCOLOR); });
    on(TActionId::ShadeCartoon, [=] { shade(SHADE_CARTOON); });
    auto draw = [this](unsigned enable, unsigned disable) {
        ChangeView(tx::kUndoShading, [enable, disable](TViewport3D& vp) {
            // One mask to switch on, then one to switch off: DrawWire enables wire and disables
            // solid, while DrawSolidWire enables both and passes 0 so that nothing is switched
            // off.
            vp.DrawOptions_SetEnable(enable);
            vp.DrawOptions_SetDisable(disable);
        });
    };
    on(TActionId::DrawSolid, [=] { draw(DRAWOPT_SOLID, DRAWOPT_WIREFRAME); });
    on(TActionId::DrawWire, [=] { draw(DRAWOPT_WIREFRAME, DRAWOPT_SOLID); });
    on(TActionId::DrawSolidWire, [=] { draw(DRAWOPT_SOLID | DRAWOPT_WIREFRAME, 0); });
    // PopupItem_SetDriver_DX9Click
    on(TActionId::DriverGdi, [this] {
        driver_ = TDisplayerKind::GDI;
        Redraw();
    });
    on(TActionId::DriverOpenGL, [this] {
        // Without an OpenGL displayer the current driver stays.
        if (p_Displayer_DX9) driver_ = TDisplayerKind::OpenGL;
        Redraw();
    });
}

void TForm1::Timer_CreateDisplayerTimer() {
    // An existing software displayer marks the work as done; a second run would replace displayers
    // already in use.
    if (p_Displayer_GDI) return;
    p_Displayer_GDI = UI_CreateDisplayer(TDisplayerKind::GDI, Panel_Viewport_A->Handle());
    p_Displayer_DX9 = UI_CreateDisplayer(TDisplayerKind::OpenGL, Panel_Viewport_A->Handle());
    // OpenGL is preferred whenever it could be made. A null result is no error here: the menu item
    // is greyed and the software displayer draws.
    driver_ = p_Displayer_DX9 ? TDisplayerKind::OpenGL : TDisplayerKind::GDI;
    actions_->Get(TActionId::DriverOpenGL)->setEnabled(p_Displayer_DX9 != nullptr);
    // The OpenGL displayer is made when its widget is first shown; if that
    // fails, the software one takes over for good.
    if (auto* gl = dynamic_cast<TViewportDisplayerGL*>(p_Displayer_DX9.get())) {
        connect(gl->Widget(), &TViewportWidgetGL::displayerFailed, this, [this] {
            p_Displayer_DX9.reset();
            driver_ = TDisplayerKind::GDI;
            actions_->Get(TActionId::DriverOpenGL)->setEnabled(false);
            RedrawNow();
        });
        connect(gl->Widget(), &TViewportWidgetGL::frameDrawn, this, &TForm1::NoteFrameShown);
    }
    RedrawNow();
}

void TForm1::NoteFrameShown() {
    // The panel and the OpenGL widget both report their frames here, and only the first report of
    // either becomes firstFrameShown.
    if (frameShown_) return;
    frameShown_ = true;
    emit firstFrameShown();
}

TViewport3D* TForm1::GetActiveViewport3D() const {
    // The window shows viewport 0 of the scene and no other. Callers test for null, since the
    // scene may have none to give.
    return p_Scene3D ? p_Scene3D->VP3D_GetViewport(0) : nullptr;
}

QMenu* TForm1::CaptionMenu(int menu) const {
    switch (menu) {
    case 0: return PopupMenu_ViewportType;
    case 1: return PopupMenu_Shadeing;
    case 2: return PopupMenu_SetDriver;
    default: return nullptr;
    }
}

void TForm1::OpenCaptionMenu(int menu, QPoint globalPos) {
    if (QMenu* popup = CaptionMenu(menu)) popup->popup(globalPos);
}

// Merges requests: handlers that call Redraw several times before control returns to the event
// loop cause one drawing. This lets each handler ask without knowing whether another already has.
void TForm1::Redraw() {
    if (redrawPending_) return;
    redrawPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before drawing, so a request made during RedrawNow gets a timer shot of its own
        // instead of being swallowed.
        redrawPending_ = false;
        RedrawNow();
    });
}

void TForm1::RedrawNow() {
    // Button_RenderClick holds this at 0 while it starts a render. A request that ends here is
    // dropped, not kept for later.
    if (AllowRedraw == 0) return;
    // Falls back to the software displayer when driver_ names OpenGL but none exists. Until
    // Timer_CreateDisplayerTimer has run both are null, and the method returns below.
    TDisplayer3D* displayer = driver_ == TDisplayerKind::OpenGL && p_Displayer_DX9
                                  ? p_Displayer_DX9.get()
                                  : p_Displayer_GDI.get();
    TViewport3D* viewport = GetActiveViewport3D();
    if (displayer == nullptr || viewport == nullptr) return;
    // Read at the moment of drawing, in panel coordinates; a cursor left of the panel or above it
    // gives negative values.
    const QPoint cursor = Panel_Viewport_A->mapFromGlobal(QCursor::pos());
    _ZK_VEC2D_I32 mouse = {cursor.x(), cursor.y()};
    displayer->DrawViewport3D(p_Scene3D, viewport, Panel_Viewport_A->Handle(), &mouse);
}

void TForm1::UpdateToolWindows() {
    // Null once the destructor has let the tool windows go.
    if (toolWindows_) toolWindows_->UpdateAll();
    // Taken after the windows are refreshed: their next edit is measured from the object as it
    // stands now.
    editor_->TakeEditBase();
}

void TForm1::OnToolWindowEdit() {
    // The tool window has already changed the object through its setters; the editor is told
    // afterwards and nothing is applied twice.
    editor_->NoteSelectedObjectEdited();
    Redraw();
}

void TForm1::SetToolWindows(std::unique_ptr<TToolWindows> windows) {
    // A null argument becomes a TNoToolWindows, so the button handlers can call through
    // toolWindows_ without testing it.
    toolWindows_ = windows ? std::move(windows) : std::make_unique<TNoToolWindows>();
}

void TForm1::SceneChanged() {
    // Ends a click sequence before the list is rebuilt, since the tool may be working on an object
    // the change has touched.
    creation_->OnSceneChanged();
    // The viewport needs both sizes, the render picture's and the panel's. The lower limit of 1
    // keeps a panel that has no extent yet from passing a zero.
    if (TViewport3D* vp = GetActiveViewport3D())
        vp->View_SetWH(TRenderWindow::kWidth, TRenderWindow::kHeight,
                       static_cast<unsigned>(std::max(1, Panel_Viewport_A->width())),
                       static_cast<unsigned>(std::max(1, Panel_Viewport_A->height())));
    Update_Objects_List();
    Redraw();
}

// ---- Palette, list, tool windows ----

void TForm1::Panel_CreateObjects3DMouseDown(int cell) {
    creation_->SelectCell(cell);
}

void TForm1::Update_Objects_List() {
    // An open drop-down is left alone, as clearing it would take the entries from under the user.
    // The tool windows are not refreshed in that case either; the next call does both.
    if (ComboBox1->view()->isVisible()) return;
    {
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setCurrentIndex(-1);
        ComboBox1->clear();
        for (unsigned i = 0; i < p_Scene3D->GetNumObject3Ds(); ++i) {
            const TObject3D* object = p_Scene3D->GetObject3Ds(i);
            // A missing object still gets a row with an empty name, because ComboBox1Change uses
            // the row number as the scene index.
            const std::u16string name = object ? object->GetName() : std::u16string();
            ComboBox1->addItem(QString::number(i) + T(tx::kObjectListSeparator) +
                               QString::fromStdU16String(name));
        }
        // Set last: adding the first item to an empty combo box makes row 0 current by itself.
        // With no selection the index is -1 and the box shows nothing.
        ComboBox1->setCurrentIndex(p_Scene3D->_GetSelectedIndex());
    }
    UpdateToolWindows();
}

void TForm1::ComboBox1Change(int index) {
    // The running sequence ends while the old selection still stands; only then does the selection
    // move.
    creation_->OnSceneChanged();
    p_Scene3D->_SetSelectedIndex(index);
    if (TViewport3D* vp = GetActiveViewport3D()) MoveTargetToSelection(p_Scene3D, *vp);
    UpdateToolWindows();
    // Otherwise the combo box would keep the keyboard, and arrow keys or letters would go on
    // changing the selection.
    Panel_Viewport_A->setFocus(Qt::OtherFocusReason);
    Redraw();
}

void TForm1::Button3Click() {
    const int selected = p_Scene3D->_GetSelectedIndex();
    TMaterial* material =
        selected >= 0 ? p_Scene3D->GetMaterials(static_cast<unsigned>(selected)) : nullptr;
    if (material == nullptr) return;
    // The editor is modal and writes the material when it closes: what it
    // wrote is one undo step.
    const TMaterial before = *material;
    toolWindows_->ShowMaterialEditor(&material);
    // The index is passed and not the pointer: a recorded step looks its material up again each
    // time it is undone or redone.
    editor_->RecordMaterialEdit(static_cast<unsigned>(selected), before);
    Redraw();
}

void TForm1::Button1Click() {
    toolWindows_->ToggleTransformWindow(p_Scene3D, [this] { OnToolWindowEdit(); });
}

void TForm1::Button4Click() {
    toolWindows_->TogglePropertiesWindow(p_Scene3D, [this] { OnToolWindowEdit(); });
}

// ---- Keys ----

void TForm1::DeleteSelection() {
    const int selected = p_Scene3D->_GetSelectedIndex();
    // One undo step; its redo refreshes the list, the tool windows and the
    // view. Without a selection they are refreshed all the same.
    if (selected < 0 || !editor_->DeleteObject(static_cast<unsigned>(selected))) {
        creation_->OnSceneChanged();
        Update_Objects_List();
        Redraw();
    }
}

void TForm1::FrameSelection() {
    // Used as it stands when nothing is selected: radius 150 about the origin. A selected object
    // replaces the centre with its position but keeps the 150, whatever its size.
    _ZK_VEC4D_F64 sphere = {0, 0, 0, 150};
    const int selected = p_Scene3D->_GetSelectedIndex();
    if (selected >= 0) {
        if (const TObject3D* object = p_Scene3D->GetObject3Ds(static_cast<unsigned>(selected))) {
            _ZK_VEC3D_F32 p;
            object->GetPos(&p);
            sphere = {p.x, p.y, p.z, 150};
        }
    }
    if (TViewport3D* vp = GetActiveViewport3D()) vp->Camera_SetFocus(&sphere);
    Redraw();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Keys no shortcut took: matched once more by key code or character.
    if (actions_->TriggerByKey(*event)) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---- Environment and render settings ----

void TForm1::Scene3D_Update_Environment_Color() {
    // The swatch is the source here and overwrites the scene's colour. ShowDocumentSettings goes
    // the other way and calls only ShowEnvironmentSwatch; calling this method there would replace
    // the loaded colour with one rounded to 8 bits.
    const _ZK_VEC4D_F32 colour = LinearOf(envColor_);
    p_Scene3D->SetEnvironmentColor(&colour);
    ShowEnvironmentSwatch();
}

void TForm1::ShowEnvironmentSwatch() {
    const QColor c = ColorOfColorRef(envColor_);
    // The swatch shows its colour with a caption that stays readable on it.
    const QColor text = c.lightness() > 128 ? QColor(0x20, 0x20, 0x20) : QColor(0xf0, 0xf0, 0xf0);
    UI_PaintSwatch(Panel_EnvColor, c, &text);
}

void TForm1::Panel_EnvColorClick() {
    const QColor chosen = QColorDialog::getColor(ColorOfColorRef(envColor_), this);
    // A cancelled dialog returns an invalid colour.
    if (!chosen.isValid()) return;
    SetEnvironmentSwatchColor(ToColorRef(chosen));
}

void TForm1::TrackBar_SuperSamplingChange(int n) {
    // The setting counts samples along one side of the pixel, so the number appears twice: 3 reads
    // as 3 by 3.
    Label_SuperSampling->setText(QString::number(n) + T(tx::kSuperSamplingTimes) +
                                 QString::number(n));
    Label_SuperSampling->adjustSize();
}

void TForm1::TrackBar_SkyLightQualityChange(int position) {
    Label_SkyLightQuality->setText(position == 0 ? T(tx::kSkyLightOff)
                                                 : QString::asprintf("%i", position) +
                                                       T(tx::kSkyLightSamplesSuffix));
}

// ---- Rendering ----

void TForm1::Button_RenderClick() {
    // Nothing happens without geometry or while the manager reports state 1, the state
    // Button_CancelRenderClick requires.
    if (p_Scene3D->GetNumGeometrys() == 0 || p_RenderManager->CheckRenderState() == 1) return;
    Button_Render->hide();
    Button_CancelRender->show();
    ProgressBar_Render->setValue(0);
    ProgressBar_Render->show();
    // Stays 0 until Render has returned. A message box shown on the way would run the event loop,
    // and a pending Redraw would then draw in the middle of the start.
    AllowRedraw = 0;
    // The document keeps the pixel samples the bar shows (5 x 5 kept as the
    // renderer's 4 x 4); the render always fills the render window.
    _RENDER_SETTINGS_PARAM settings;
    document_->FillRenderSettings(&settings);
    settings.Width = TRenderWindow::kWidth;
    settings.Height = TRenderWindow::kHeight;
    p_FormRender->resize(TRenderWindow::kWidth, TRenderWindow::kHeight);
    p_FormRender->show();
    // The bar's value is handed over here because at start-up the scene still has its own default,
    // not what the bar shows.
    p_Scene3D->SetSkyLightQuality(static_cast<uint32_t>(TrackBar_SkyLightQuality->value()));
    // -1: a render is still running or ending. Other failures have been
    // reported by the manager itself.
    if (p_RenderManager->Render(p_Scene3D, &settings) == -1) platform_.Message_Show(tx::kInProcess);
    // Started whatever Render returned: this method does not bring the render button back,
    // OnRenderIdle does when renderIdle arrives.
    p_FormRender->StartPolling();
    AllowRedraw = 1;
}

void TForm1::OnRenderIdle() {
    Button_Render->show();
    Button_CancelRender->hide();
    ProgressBar_Render->hide();
}

void TForm1::Button_CancelRenderClick() {
    if (p_RenderManager->CheckRenderState() != 1) return;
    p_RenderManager->CancelRender();
    // The cancel button is left visible for OnRenderIdle to hide, since cancelling only asks the
    // render to stop.
    ProgressBar_Render->hide();
    Button_Render->show();
}

void TForm1::Button2Click() {
    p_FormRender->ShowLastResult();
}

// Asks the render to stop, keeps serving requests until IsRendering turns false, and only then
// calls the blocking wait. With the blocking wait first, a render thread held in a message box
// would wait for this thread while this thread waited for it.
void TForm1::WaitForRenderToEnd() {
    if (!p_RenderManager || !p_RenderManager->IsRendering()) return;
    p_RenderManager->CancelRender();
    // The render thread may be waiting in a message box: keep serving them.
    platform_.WaitServing([this] { return !p_RenderManager->IsRendering(); });
    p_RenderManager->WaitForRender();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // closing_ is tested before the question about saving. The wait below serves events, so a
    // second close request can arrive during the first one; it is turned away without asking
    // again. A false from MaybeSave keeps the window open.
    if (closing_ || !files_->MaybeSave()) {
        event->ignore();
        return;
    }
    closing_ = true;
    WaitForRenderToEnd();
    // Reset, so the window can be closed again if it is shown once more.
    closing_ = false;
    p_FormRender->close();
    event->accept();
}

// ---- Files ----

bool TForm1::ImportObjFile(const QString& path) {
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    // Stays null when the file does not open, when reading fails and when the reader returns
    // non-zero, so one test below covers all three.
    HZK_MESH__* mesh = nullptr;
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray text = file.readAll();
        // readAll returns what it got even after an error; a cut-off text must not be parsed as
        // the whole file.
        if (file.error() == QFileDevice::NoError) {
            // The reader takes zero-terminated text; the array keeps one.
            if (Create_ZKMesh_From_OBJ3D_A(text.constData(), &mesh) != 0) mesh = nullptr;
        }
    }
    if (mesh == nullptr) {
        statusBar()->showMessage(T(tx::kObjNotRead) + name);
        return false;
    }
    // Held by a raw pointer until PushBackObject3D succeeds. On the failure path below the object
    // is still this method's to delete.
    auto* object = new TGeomFixedMesh();
    object->SetName(name.toStdU16String().c_str());
    const int32_t status = object->SetMesh(mesh);
    // Gives up this method's hold on the mesh in either case, whether SetMesh succeeded or not.
    ZK_Mesh_Release(mesh);
    object->SetWireColorL(0x808080u);
    // Read before the object goes in, because undoing the import has to restore the selection from
    // before it.
    const int selection = p_Scene3D->_GetSelectedIndex();
    // A failed SetMesh skips the insertion and yields -1, so both failures share one branch.
    const int index = status == 0 ? p_Scene3D->PushBackObject3D(object) : -1;
    if (index < 0) {
        delete object;
        statusBar()->showMessage(T(tx::kObjNotRead) + name);
        return false;
    }
    editor_->RecordImport(static_cast<unsigned>(index), 1, selection, name);
    creation_->OnSceneChanged();
    statusBar()->clearMessage();
    Redraw();
    return true;
}

void TForm1::OBJ1Click() {
    const QString path = QFileDialog::getOpenFileName(this);
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    ImportObjFile(path);
}

int32_t TForm1::SaveRenderTo(const QString& path, const QString& filter) {
    // The format follows the chosen name filter, not the suffix in path.
    return UI_SaveRender(*p_RenderManager, path, UI_RenderFormatOfFilter(filter));
}

void TForm1::Save_Rendered_ImageClick() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(UI_RenderSaveFilters());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SaveRenderTo(dialog.selectedFiles().front(), dialog.selectedNameFilter());
}

void TForm1::AboutClick() {
    platform_.Message_Show(tx::kAboutText, tx::kAboutTitle, TMessageKind::Info);
}

QStringList TForm1::DroppedFilesOf(const QMimeData* mime) {
    QStringList files;
    if (mime == nullptr || !mime->hasUrls()) return files;
    static const QStringList kSuffixes = {QStringLiteral("obj"), QStringLiteral("gltf"),
                                          QStringLiteral("glb"), QStringLiteral("tvs")};
    // Links that are not local files and files with other suffixes are passed over one by one, so
    // a mixed drop still yields its usable files. Case is ignored: MODEL.OBJ counts.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() &&
            kSuffixes.contains(QFileInfo(url.toLocalFile()).suffix(), Qt::CaseInsensitive))
            files << url.toLocalFile();
    return files;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // One usable file is enough to accept the drag; dropEvent filters the list again.
    if (!DroppedFilesOf(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedFilesOf(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    // Handled in the order of the drop: an .obj listed before a .tvs is imported into the scene
    // that the .tvs then replaces.
    for (const QString& file : files) {
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix == QLatin1String("tvs")) {
            // A scene file replaces the scene: unsaved changes are asked about.
            if (files_->MaybeSave()) files_->OpenFile(file);
        } else if (suffix == QLatin1String("obj")) {
            ImportObjFile(file);
        } else {
            // Only gltf and glb can get here, as DroppedFilesOf lets through four suffixes and the
            // two others are handled above.
            files_->ImportGltfFile(file);
        }
    }
}

// ---- Undo steps of the window's own settings ----

bool TForm1::TEnvironment::operator==(const TEnvironment& other) const {
    // TSetValueCommand compares its values with ==, so the type must provide it. The linear colour
    // is compared by its bytes: 0.0f and -0.0f count as different.
    return Swatch == other.Swatch && std::memcmp(&Linear, &other.Linear, sizeof Linear) == 0;
}

void TForm1::SetEnvironmentSwatchColor(uint32_t colorRef) {
    TEnvironment before{envColor_, {}};
    // The old linear colour is taken from the scene, not computed from envColor_: a colour loaded
    // from a file may lie between two swatch steps, and undo must bring back exactly that one.
    p_Scene3D->GetEnvironmentColor(&before.Linear);
    const TEnvironment after{colorRef, LinearOf(colorRef)};
    // The gesture key 0 keeps every pick a step of its own, since commands with key 0 do not
    // merge.
    editor_->PushSetting<TEnvironment>(
        kUndoIdEnvironmentColor, T(tx::kUndoEnvironmentColor), before, after,
        [this](const TEnvironment& e) {
            envColor_ = e.Swatch;
            p_Scene3D->SetEnvironmentColor(&e.Linear);
            ShowEnvironmentSwatch();
        },
        0);
}

void TForm1::ApplySkyLightQuality(int position) {
    // The next slider change reads this member as its old value, so undo and redo have to update
    // it too.
    skyLightQuality_ = position;
    {
        // Without the blocker setValue would reach the constructor's handler, and an undo would
        // push a new step.
        const QSignalBlocker block(TrackBar_SkyLightQuality);
        TrackBar_SkyLightQuality->setValue(position);
    }
    // Called directly because the blocked signal would have updated the caption.
    TrackBar_SkyLightQualityChange(position);
    p_Scene3D->SetSkyLightQuality(static_cast<uint32_t>(position));
}

void TForm1::ApplyPixelSamples(int position) {
    pixelSamples_ = position;
    {
        // Blocked for the same reason as in ApplySkyLightQuality.
        const QSignalBlocker block(TrackBar_SuperSampling);
        TrackBar_SuperSampling->setValue(position);
    }
    TrackBar_SuperSamplingChange(position);
    // Position 5 is stored as the renderer's limit of 4, while pixelSamples_ keeps the 5, so undo
    // and redo put the bar back where it was.
    document_->RenderSettings().PixelSamples = static_cast<uint32_t>(
        std::min<int>(position, static_cast<int>(TSceneRenderSettings::kMaxPixelSamples)));
}

TForm1::TViewSettings TForm1::ViewSettings() const {
    TViewSettings v;
    if (const TViewport3D* vp = GetActiveViewport3D()) {
        v.Type = vp->View_GetType();
        v.Shade = vp->ShadeStyle_Get();
        v.DrawOptions = vp->DrawOptions_Get();
        v.SafeFrame = vp->View_GetShowSafeFrame();
    }
    return v;
}

void TForm1::ApplyViewSettings(const TViewSettings& v) {
    if (TViewport3D* vp = GetActiveViewport3D()) {
        // A step that altered only shading or options does not call View_SetType.
        if (static_cast<int>(vp->View_GetType()) != v.Type)
            vp->View_SetType(static_cast<_VIEW3D_TYPE>(v.Type));
        vp->ShadeStyle_Set(static_cast<_VIEWPORT3D_SHADE_STYLE>(v.Shade));
        vp->DrawOptions_Set(v.DrawOptions);
        vp->View_SetShowSafeFrame(v.SafeFrame);
    }
    Redraw();
}

// Runs change on the viewport and records the settings before and after it, so a menu item
// supplies only the change itself. Pushing applies the after state once more, which sets the
// values the viewport already has.
void TForm1::ChangeView(const char* text, const std::function<void(TViewport3D&)>& change) {
    TViewport3D* vp = GetActiveViewport3D();
    if (vp == nullptr) return;
    const TViewSettings before = ViewSettings();
    change(*vp);
    editor_->PushSetting<TViewSettings>(
        kUndoIdViewSettings, T(text), before, ViewSettings(),
        [this](const TViewSettings& v) { ApplyViewSettings(v); }, 0);
    Redraw();
}

void TForm1::UpdateUndoActions() {
    const QUndoStack& stack = editor_->Stack();
    auto show = [](QAction* action, const char* verb, bool can, const QString& step) {
        action->setEnabled(can);
        // The step's name follows the verb only when there is a step and it has a text; otherwise
        // the verb stands alone.
        action->setText(can && !step.isEmpty() ? T(verb) + T(tx::kMenuStepSeparator) + step
                                               : T(verb));
    };
    show(actions_->Get(TActionId::Undo), tx::kMenuUndo, stack.canUndo(), stack.undoText());
    show(actions_->Get(TActionId::Redo), tx::kMenuRedo, stack.canRedo(), stack.redoText());
}

void TForm1::FillRecentMenu() {
    // Also deletes the menu's old actions, and their connections with them.
    recentMenu_->clear();
    const QStringList files = files_->Recent().Files();
    if (files.isEmpty()) {
        recentMenu_->addAction(T(tx::kMenuRecentEmpty))->setEnabled(false);
        return;
    }
    for (const QString& file : files) {
        // The entry shows the bare file name; the tips carry the full path, which tells two files
        // of the same name apart.
        QAction* item = recentMenu_->addAction(QFileInfo(file).fileName());
        item->setToolTip(file);
        item->setStatusTip(file);
        item->setData(file);
        // file is captured by value: the local list is gone by the time the entry is chosen.
        connect(item, &QAction::triggered, this, [this, file] { files_->OpenRecent(file); });
    }
    recentMenu_->addSeparator();
    connect(recentMenu_->addAction(T(tx::kMenuRecentClear)), &QAction::triggered, this,
            [this] { files_->Recent().Clear(); });
}

// ---- TSceneEditorHost ----

void TForm1::EndCreationSequence() {
    creation_->OnSceneChanged();
}

void TForm1::AfterObjectListChanged() {
    // Ended before the list is rebuilt, as the tool may hold an object that was just taken out.
    creation_->OnSceneChanged();
    Update_Objects_List();
    Redraw();
}

void TForm1::AfterObjectChanged() {
    // The list is rebuilt for a change to a single object because its name may be what changed.
    // Unlike AfterObjectListChanged, this leaves a click sequence running.
    Update_Objects_List();
    Redraw();
}

// ---- TSceneFilesHost ----

void TForm1::ReplaceDocument(std::unique_ptr<TSceneDocument> document, bool fresh) {
    if (document == nullptr) return;
    // The steps name objects of the old scene.
    editor_->Clear();
    // The controller and the tool windows move to the new scene while the old one still exists, so
    // neither is left with a reference to a destroyed scene.
    creation_->SetScene(document->Scene());
    toolWindows_->SetScene(&document->Scene());
    std::unique_ptr<TSceneDocument> old = std::move(document_);
    document_ = std::move(document);
    // Must follow document_ before old is released; the settings methods below read the scene
    // through this pointer.
    p_Scene3D = &document_->Scene();
    // A render still running works on its own copy: the old scene may go.
    old.reset();
    // A fresh document takes the window's start-up values; an opened one tells the controls what
    // to show.
    if (fresh) {
        ApplyStartUpSettings();
    } else {
        ShowDocumentSettings();
    }
    // Comes last: it fills the list from the new scene and gives that scene's viewport the panel's
    // size.
    SceneChanged();
}

void TForm1::ApplyStartUpSettings() {
    envColor_ = kStartUpEnvColor;
    Scene3D_Update_Environment_Color();
    // Sets the bar, the caption and the scene; the scene's part is replaced again below.
    ApplySkyLightQuality(kStartUpSkyLightQuality);
    documentSkyLightQuality_ = kStartUpSkyLightQuality;
    // The scene keeps its own default until a render or a save, as at
    // start-up.
    p_Scene3D->SetSkyLightQuality(TScene3D::kDefaultSkyLightQuality);
    ApplyPixelSamples(1);
}

void TForm1::ShowDocumentSettings() {
    _ZK_VEC4D_F32 env;
    p_Scene3D->GetEnvironmentColor(&env);
    envColor_ = SwatchOf(env);
    ShowEnvironmentSwatch();
    const uint32_t quality = p_Scene3D->GetSkyLightQuality();
    // Keeps the exact value of the document, which the bar may be unable to show: 1000 appears as
    // 256. StoreSettingsInDocument needs the original to write it back.
    documentSkyLightQuality_ = quality;
    {
        // Showing a document's settings is not an edit, so the undo handler must not hear of it.
        const QSignalBlocker block(TrackBar_SkyLightQuality);
        TrackBar_SkyLightQuality->setValue(static_cast<int>(
            std::min<uint32_t>(quality, static_cast<uint32_t>(kSkyLightQualityBarMax))));
    }
    // Taken from the bar after its clamp, so the next undo step starts from a position the bar can
    // return to.
    skyLightQuality_ = TrackBar_SkyLightQuality->value();
    TrackBar_SkyLightQualityChange(skyLightQuality_);
    {
        const QSignalBlocker block(TrackBar_SuperSampling);
        TrackBar_SuperSampling->setValue(
            static_cast<int>(document_->RenderSettings().PixelSamples));
    }
    // Read back for the same reason; this bar runs from 1 to 5.
    pixelSamples_ = TrackBar_SuperSampling->value();
    TrackBar_SuperSamplingChange(pixelSamples_);
}

void TForm1::StoreSettingsInDocument() {
    const uint32_t bar = static_cast<uint32_t>(TrackBar_SkyLightQuality->value());
    const bool barAsOpened =
        bar ==
        std::min<uint32_t>(documentSkyLightQuality_, static_cast<uint32_t>(kSkyLightQualityBarMax));
    // A bar still standing where the document put it must not cut the stored value. Opened with
    // 1000, the bar shows 256, min(1000, 256) equals it, and 1000 is kept. With the bar moved to
    // 100, 100 is stored. Moved away and back to 256, it gives 1000 again.
    p_Scene3D->SetSkyLightQuality(barAsOpened ? documentSkyLightQuality_ : bar);
    // The track bar goes to 5 x 5; the renderer (and so the file) stops at
    // 4 x 4.
    document_->RenderSettings().PixelSamples = static_cast<uint32_t>(std::min<int>(
        TrackBar_SuperSampling->value(), static_cast<int>(TSceneRenderSettings::kMaxPixelSamples)));
}

void TForm1::ShowError(const QString& text) {
    platform_.Message_Show(text.toStdString(), std::string(), TMessageKind::Error);
}

void TForm1::ShowStatus(const QString& text) {
    statusBar()->showMessage(text);
}

void TForm1::ObjectsImported() {
    creation_->OnSceneChanged();
    // Unlike SceneChanged, this leaves the viewport's size alone: the scene is the same one with
    // more objects in it.
    Update_Objects_List();
    Redraw();
}

void TForm1::StartSession(const QString& autosaveFolder) {
    // An empty folder name selects the default autosave folder.
    files_->StartAutosave(autosaveFolder.isEmpty() ? TAutosave::DefaultFolder() : autosaveFolder);
    files_->OfferRecovery();
}

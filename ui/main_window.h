// TForm1: the main window. It owns the scene, the render manager, the
// render window, the displayers and the creation controller, lays out the
// right-to-left interface (the command column on the right, the viewport
// on the left), and wires the controls, menus, popups, keys and timers to
// them. The palette, the viewport panel and the render window are widgets
// of their own; the actions live in ui/actions.
//
// The scene belongs to a TSceneDocument, which opening a file replaces
// (the window, the creation tool and the tool windows then follow the new
// scene). Every change a user makes goes through the undo stack of
// TSceneEditor (ui/scene_editor.h); the File menu's work is in TSceneFiles
// (ui/scene_files.h). Closing with unsaved changes asks first.
//
// Closing the window while a render runs cancels it and waits for its
// thread before anything is destroyed (messages the render raises
// meanwhile are still shown). User-interface thread only.
#ifndef TORVANE_UI_MAIN_WINDOW_H
#define TORVANE_UI_MAIN_WINDOW_H

#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>
#include <QStringList>

#include "ui/displayer_factory.h"
#include "ui/scene_editor.h"
#include "ui/scene_files.h"
#include "ui/viewport_panel.h"

class QComboBox;
class QLabel;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class TActions;
class TCreationController;
class TObjectPalette;
class TPlatformQt;
class TRenderManager;
class TRenderWindow;
class TScene3D;
class TSceneDocument;
class TToolWindows;
class TViewport3D;

class TForm1 final : public QMainWindow,
                     public TViewportHost,
                     public TSceneEditorHost,
                     public TSceneFilesHost {
    Q_OBJECT
public:
    // The command column's width; the window starts this much plus 1050
    // pixels wide.
    static constexpr int kCommandWidth = 360;
    static constexpr int kViewportStartWidth = 1050;

    explicit TForm1(TPlatformQt& platform, QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- TViewportHost ----
    TScene3D* Scene() override { return p_Scene3D; }
    TViewport3D* ActiveViewport() override { return GetActiveViewport3D(); }
    TCreationController& Creation() override { return *creation_; }
    // Schedules one draw of the viewport (many calls in one turn of the
    // event loop draw once). Nothing while AllowRedraw is 0 or there is no
    // displayer.
    void Redraw() override;
    void UpdateToolWindows() override;
    void UpdateObjectsList() override { Update_Objects_List(); }
    void OpenCaptionMenu(int menu, QPoint globalPos) override;

    // Draws the viewport now (what a scheduled Redraw does).
    void RedrawNow();
    TViewport3D* GetActiveViewport3D() const;

    // Imports an OBJ file as a fixed mesh named after the file (one undo
    // step); false (and a note in the status bar) when the file adds
    // nothing.
    bool ImportObjFile(const QString& path);
    // After objects were added from outside (the start-up scene): the view
    // takes the panel's size again, the list and the view follow.
    void SceneChanged();
    // Saves the last render under path in the format the dialog filter
    // names (see ui/render_save.h).
    int32_t SaveRenderTo(const QString& path, const QString& filter);
    // Replaces the tool windows (the stand-in opens nothing).
    void SetToolWindows(std::unique_ptr<TToolWindows> windows);
    // The tool windows' callback: the selected object was changed through
    // its setters. Records the change as an undo step and redraws.
    void OnToolWindowEdit();

    // ---- Scene files and undo ----
    TSceneEditor& Editor() override { return *editor_; }
    TSceneFiles& Files() { return *files_; }
    TSceneDocument& Document() override { return *document_; }
    // Starts the autosave (TAutosave::DefaultFolder() when folder is empty)
    // and offers to recover what a session that did not close left there.
    void StartSession(const QString& autosaveFolder = QString());

    // ---- Handlers of the controls, menus and keys ----
    void Panel_CreateObjects3DMouseDown(int cell);
    void ComboBox1Change(int index);
    void Button3Click();
    void Button1Click();
    void Button4Click();
    void Panel_EnvColorClick();
    void Button_RenderClick();
    void Button_CancelRenderClick();
    void Button2Click();
    void TrackBar_SuperSamplingChange(int position);
    void TrackBar_SkyLightQualityChange(int position);
    void DeleteSelection();
    void FrameSelection();
    void OBJ1Click();
    void Save_Rendered_ImageClick();
    void AboutClick();
    void Update_Objects_List();
    void Scene3D_Update_Environment_Color();
    // The environment swatch's colour (0x00BBGGRR) and its setter: one undo
    // step, the scene's environment colour follows.
    uint32_t EnvironmentSwatchColor() const { return envColor_; }
    void SetEnvironmentSwatchColor(uint32_t colorRef);

    // ---- Parts, for tests and the start-up tool ----
    TRenderManager& RenderManager() { return *p_RenderManager; }
    TRenderWindow& RenderWindow() { return *p_FormRender; }
    TViewportPanel& ViewportPanel() { return *Panel_Viewport_A; }
    TObjectPalette& Palette() { return *Image_PanelCreateObjects3D; }
    TActions& Actions() { return *actions_; }
    QComboBox* ObjectList() const { return ComboBox1; }
    QProgressBar* ProgressBar() const { return ProgressBar_Render; }
    QPushButton* RenderButton() const { return Button_Render; }
    QPushButton* CancelButton() const { return Button_CancelRender; }
    QPushButton* EnvColorSwatch() const { return Panel_EnvColor; }
    QSlider* SkyLightQualityBar() const { return TrackBar_SkyLightQuality; }
    QSlider* SuperSamplingBar() const { return TrackBar_SuperSampling; }
    QLabel* SkyLightQualityLabel() const { return Label_SkyLightQuality; }
    QLabel* SuperSamplingLabel() const { return Label_SuperSampling; }
    QMenu* CaptionMenu(int menu) const;
    // The driver in use.
    TDisplayerKind CurrentDriver() const { return driver_; }
    // Creates the displayers now (the start-up timer does it otherwise).
    void Timer_CreateDisplayerTimer();

    // ---- TSceneEditorHost ----
    TScene3D& EditedScene() override { return *p_Scene3D; }
    void EndCreationSequence() override;
    void AfterObjectListChanged() override;
    void AfterObjectChanged() override;

    // ---- TSceneFilesHost ----
    void ReplaceDocument(std::unique_ptr<TSceneDocument> document, bool fresh) override;
    void StoreSettingsInDocument() override;
    QWidget* DialogParent() override { return this; }
    void ShowError(const QString& text) override;
    void ShowStatus(const QString& text) override;
    void ObjectsImported() override;

signals:
    // After the viewport showed its first frame (software or OpenGL), once.
    void firstFrameShown();
    // The render thread has ended and the render window shows its image.
    void renderEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The environment swatch's colour (0x00BBGGRR) and the sky-light bar's
    // position at start-up and for a new scene.
    static constexpr uint32_t kStartUpEnvColor = 0x00FAF0D8;
    static constexpr int kStartUpSkyLightQuality = 8;

    // Emits firstFrameShown the first time either viewport surface shows a frame.
    void NoteFrameShown();
    void BuildCommandPanel(QWidget* panel);
    void BuildMenus();
    void WireActions();
    void WaitForRenderToEnd();
    void OnRenderIdle();
    // The controls follow the document's settings (after new or open).
    void ShowDocumentSettings();
    void UpdateUndoActions();
    void FillRecentMenu();
    // The viewport's view type, shading, draw options and safe frame as one
    // undo step.
    struct TViewSettings {
        int Type = 0;
        int Shade = 0;
        unsigned int DrawOptions = 0;
        unsigned int SafeFrame = 0;
        bool operator==(const TViewSettings&) const = default;
    };
    TViewSettings ViewSettings() const;
    void ApplyViewSettings(const TViewSettings& settings);
    void ChangeView(const char* text, const std::function<void(TViewport3D&)>& change);
    void ApplySkyLightQuality(int position);
    void ApplyPixelSamples(int position);
    // The environment as one undo step: the swatch and the scene's linear
    // colour (kept exactly: a file's colour need not be an 8-bit one).
    struct TEnvironment {
        uint32_t Swatch = 0;
        _ZK_VEC4D_F32 Linear{};
        bool operator==(const TEnvironment& other) const;
    };
    void ShowEnvironmentSwatch();
    void ApplyStartUpSettings();
    // The dropped files the window takes: scene files, OBJ and glTF files.
    static QStringList DroppedFilesOf(const QMimeData* mime);

    TPlatformQt& platform_;
    // Process-wide objects, in the order they are made.
    std::unique_ptr<TSceneDocument> document_;
    TScene3D* p_Scene3D = nullptr; // the document's scene
    std::unique_ptr<TRenderManager> p_RenderManager;
    std::unique_ptr<TCreationController> creation_;
    std::unique_ptr<TToolWindows> toolWindows_;
    std::unique_ptr<TSceneEditor> editor_;
    std::unique_ptr<TSceneFiles> files_;
    std::unique_ptr<TDisplayer3D> p_Displayer_GDI;
    std::unique_ptr<TDisplayer3D> p_Displayer_DX9; // the OpenGL displayer, when there is one
    TDisplayerKind driver_ = TDisplayerKind::OpenGL;
    bool frameShown_ = false; // firstFrameShown has been emitted
    int AllowRedraw = 1;
    bool redrawPending_ = false;
    bool closing_ = false;

    TActions* actions_;
    TRenderWindow* p_FormRender;
    TViewportPanel* Panel_Viewport_A;
    TObjectPalette* Image_PanelCreateObjects3D;
    QScrollArea* ScrollBox_Command;
    QComboBox* ComboBox1;
    QPushButton* Button3;
    QPushButton* Button1;
    QPushButton* Button4;
    QPushButton* Panel_EnvColor;
    QLabel* Label_SkyLightQuality;
    QSlider* TrackBar_SkyLightQuality;
    QLabel* Label_SuperSampling;
    QSlider* TrackBar_SuperSampling;
    QPushButton* Button_Render;
    QPushButton* Button2;
    QProgressBar* ProgressBar_Render;
    QPushButton* Button_CancelRender;
    QMenu* PopupMenu_ViewportType;
    QMenu* PopupMenu_Shadeing;
    QMenu* PopupMenu_SetDriver;
    QMenu* recentMenu_ = nullptr;
    uint32_t envColor_ = kStartUpEnvColor;
    // The track bars' positions the last undo step left (the "before" of
    // the next one).
    int skyLightQuality_ = 0;
    int pixelSamples_ = 1;
    // The opened file's sky light quality, which may lie beyond the track
    // bar's range: saving keeps it while the bar stays where it showed it.
    uint32_t documentSkyLightQuality_ = 0;
};

#endif

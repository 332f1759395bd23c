// TSceneFiles: the File menu's work. It knows which scene file the main
// window has open (none for a new scene) and whether the scene has changes
// not yet saved (the undo stack is not at its saved step, or the scene was
// recovered), and it builds the window title from both. New, open, save,
// save as, the recent files, glTF import and OBJ / glTF export are here,
// with the unsaved-changes question before a scene is replaced or the
// window closes, and the autosave with its recovery.
//
// Failures are shown to the user with what went wrong and where, and
// change nothing: a file that cannot be opened leaves the open scene as it
// is; a save that fails keeps the file on disk as it was.
//
// The questions and file dialogs go through replaceable functions (tests
// answer them). User-interface thread only.
#ifndef TORVANE_UI_SCENE_FILES_H
#define TORVANE_UI_SCENE_FILES_H

#include <filesystem>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "document/document_status.h"
#include "ui/autosave.h"
#include "ui/recent_files.h"

class QWidget;
class TSceneDocument;
class TSceneEditor;
class TScene3D;

// What TSceneFiles asks of the main window.
class TSceneFilesHost {
public:
    virtual ~TSceneFilesHost() = default;
    virtual TSceneDocument& Document() = 0;
    // Swaps document in for the open one (which is destroyed); the window,
    // its controls and tool windows follow the new scene. fresh: a new
    // scene, which takes the window's start-up settings; otherwise the
    // controls show the document's.
    virtual void ReplaceDocument(std::unique_ptr<TSceneDocument> document, bool fresh) = 0;
    // Writes the window's own settings (sky light quality, pixel samples)
    // into the document before it is written out.
    virtual void StoreSettingsInDocument() = 0;
    virtual TSceneEditor& Editor() = 0;
    virtual QWidget* DialogParent() = 0;
    // A failure, in a message box.
    virtual void ShowError(const QString& text) = 0;
    // A note in the status bar.
    virtual void ShowStatus(const QString& text) = 0;
    // Objects were added by an import: the list and the view follow.
    virtual void ObjectsImported() = 0;
};

enum class TSaveAnswer { Save, Discard, Cancel };
enum class TPathPurpose { OpenScene, SaveScene, ImportGltf, ExportObj, ExportGlb };

class TSceneFiles final : public QObject {
    Q_OBJECT
public:
    // The unsaved-changes question for the named scene.
    using TAskSave = std::function<TSaveAnswer(const QString& sceneName)>;
    // Whether to recover a copy left by a session that did not close.
    using TAskRecover = std::function<bool(const TAutosave::TOrphan& orphan)>;
    // A file dialog: the chosen path, or empty when cancelled.
    using TChoosePath = std::function<QString(TPathPurpose purpose, const QString& suggestion)>;

    TSceneFiles(TSceneFilesHost& host, QString recentFilesSettings, QObject* parent = nullptr);
    ~TSceneFiles() override;

    // The open file, empty for a new scene.
    QString Path() const { return path_; }
    // Its file name, or "بی‌نام".
    QString DisplayName() const;
    bool IsModified() const;
    // "NAME - Torvane_3D 1400" (just the caption for a new scene), marked
    // with "*" in front while modified.
    QString Title() const;

    // ---- The File menu (each asks about unsaved changes first) ----
    bool NewScene();
    bool Open();                          // the open dialog
    bool OpenRecent(const QString& path); // a missing file leaves the list
    bool Save();                          // save as for a new scene
    bool SaveAs();
    bool ImportGltf();
    bool ExportObj();
    bool ExportGlb();
    // Before the window closes: asks about unsaved changes; false to stay.
    bool MaybeSave();

    // ---- The same without dialogs or questions ----
    // Opens path in place of the open scene; false (message shown, nothing
    // changed) when it cannot be read.
    bool OpenFile(const QString& path);
    bool SaveTo(const QString& path);
    bool ImportGltfFile(const QString& path);
    bool ExportObjTo(const QString& path);
    bool ExportGlbTo(const QString& path);

    // ---- Autosave and recovery ----
    // Starts this session's autosave in folder (TAutosave::DefaultFolder()).
    bool StartAutosave(const QString& folder);
    TAutosave* Autosave() { return autosave_.get(); }
    // When an earlier session left a copy behind, asks whether to recover
    // the newest one; recovered, it becomes the open scene with unsaved
    // changes (under its old file name, if it had one). Either way that copy
    // is removed. True when a scene was recovered.
    bool OfferRecovery();

    TRecentFiles& Recent() { return recent_; }

    void SetAskSave(TAskSave ask) { askSave_ = std::move(ask); }
    void SetAskRecover(TAskRecover ask) { askRecover_ = std::move(ask); }
    void SetChoosePath(TChoosePath choose) { choosePath_ = std::move(choose); }

signals:
    // The title changed (file name or modified state).
    void titleChanged(const QString& title);

private:
    void SetPath(const QString& path, bool modified);
    void Replace(std::unique_ptr<TSceneDocument> document, bool fresh, const QString& path,
                 bool modified);
    void EmitTitle();
    QString Choose(TPathPurpose purpose, const QString& suggestion);
    // Writes the scene to path with exportTo; a failure is shown, success
    // reported in the status bar.
    using TExportFn = TDocumentResult (*)(const TScene3D&, const std::filesystem::path&);
    bool Export(const QString& path, TExportFn exportTo);

    TSceneFilesHost& host_;
    TRecentFiles recent_;
    std::unique_ptr<TAutosave> autosave_;
    QString path_;
    // Unsaved although the undo stack is at its saved step (a recovery).
    bool forcedModified_ = false;
    TAskSave askSave_;
    TAskRecover askRecover_;
    TChoosePath choosePath_;
};

#endif

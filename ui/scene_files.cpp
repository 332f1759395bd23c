// TSceneFiles: scene files, exchange formats, the title and the autosave.
#include "ui/scene_files.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QUndoStack>

#include "document/exchange.h"
#include "document/scene_file.h"
#include "scene/scene3d.h"
#include "texts/ui_texts.h"
#include "ui/scene_editor.h"
#include "ui/ui_strings.h"

namespace {

namespace tx = torvane::texts::ui;

// Keeps the open document, its path, its saved state and its autosave in step. Menu methods ask
// for a path and pass it to a dialog-free counterpart, which does the work and reports through the
// host. New, open and recovery all end in Replace, and saving ends in SaveTo; both mark the undo
// stack clean, drop the autosave copy and finish in SetPath, which sends the title. Between those
// points the stack's signals drive the title and the autosave. Methods that return bool use false
// for both a cancel and a failure, so callers can chain them.
QString FileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// "what failed" and, on a line of its own, the library's reason.
QString Failure(const char* text, const QString& path, const std::string& reason) {
    // The reason is appended after arg() has run, so a percent sign in the library's text is not
    // taken for a placeholder.
    QString message = T(text).arg(path);
    if (!reason.empty()) message += QLatin1Char('\n') + QString::fromStdString(reason);
    return message;
}

TSaveAnswer AskSaveWithBox(QWidget* parent, const QString& name) {
    QMessageBox box(QMessageBox::Warning, T(tx::kSaveChangesTitle),
                    T(tx::kSaveChangesQuestion).arg(name), QMessageBox::NoButton, parent);
    box.setLayoutDirection(Qt::RightToLeft);
    QPushButton* save = box.addButton(T(tx::kButtonSave), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(T(tx::kButtonDiscard), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(T(tx::kButtonCancel), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    // Escape and closing the box count as Cancel, so dismissing the question neither saves nor
    // loses changes.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save) return TSaveAnswer::Save;
    if (box.clickedButton() == discard) return TSaveAnswer::Discard;
    return TSaveAnswer::Cancel;
}

bool AskRecoverWithBox(QWidget* parent, const TAutosave::TOrphan& orphan) {
    const QString name =
        orphan.OriginalPath.isEmpty() ? T(tx::kUntitled) : FileName(orphan.OriginalPath);
    const QString when = QLocale().toString(orphan.Written, QLocale::ShortFormat);
    // Name and time go in through one arg() call with two values, so a file name that contains
    // "%2" is left as it is.
    QMessageBox box(QMessageBox::Question, T(tx::kRecoverTitle),
                    T(tx::kRecoverQuestion).arg(QStringLiteral("«%1» (%2)").arg(name, when)),
                    QMessageBox::NoButton, parent);
    box.setLayoutDirection(Qt::RightToLeft);
    QPushButton* recover = box.addButton(T(tx::kButtonRecover), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(T(tx::kButtonDiscardRecovery), QMessageBox::RejectRole);
    box.setDefaultButton(recover);
    // Escape gives the same answer as the discard button here: the box has no third choice that
    // would postpone the decision.
    box.setEscapeButton(discard);
    box.exec();
    return box.clickedButton() == recover;
}

QString ChooseWithDialog(QWidget* parent, TPathPurpose purpose, const QString& suggestion) {
    switch (purpose) {
    case TPathPurpose::OpenScene:
        return QFileDialog::getOpenFileName(parent, T(tx::kMenuOpen), suggestion,
                                            T(tx::kFilterScene));
    case TPathPurpose::SaveScene:
        return QFileDialog::getSaveFileName(parent, T(tx::kMenuSaveAs), suggestion,
                                            T(tx::kFilterScene));
    case TPathPurpose::ImportGltf:
        return QFileDialog::getOpenFileName(parent, T(tx::kMenuImportGltf), suggestion,
                                            T(tx::kFilterGltf));
    case TPathPurpose::ExportObj:
        return QFileDialog::getSaveFileName(parent, T(tx::kMenuExportObj), suggestion,
                                            T(tx::kFilterObj));
    case TPathPurpose::ExportGlb:
        return QFileDialog::getSaveFileName(parent, T(tx::kMenuExportGltf), suggestion,
                                            T(tx::kFilterGlb));
    }
    return {};
}

// path with suffix added when it has none (".tvs" to "scene").
QString WithSuffix(const QString& path, const char* suffix) {
    // Any suffix counts, not just the expected one: with ".obj", "lamp" becomes "lamp.obj" while
    // "lamp.glb" stays. An empty path means a cancelled dialog and must stay empty, since callers
    // test for that.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    return path + QLatin1String(suffix);
}

// A suggestion for a dialog: the open scene's folder and name with suffix.
QString Suggestion(const QString& scenePath, const char* suffix) {
    if (scenePath.isEmpty()) return {};
    const QFileInfo info(scenePath);
    // completeBaseName drops the last suffix only: "room.v2.tvs" with ".obj" suggests
    // "room.v2.obj" in the same folder.
    return info.dir().filePath(info.completeBaseName() + QLatin1String(suffix));
}

} // namespace

TSceneFiles::TSceneFiles(TSceneFilesHost& host, QString recentFilesSettings, QObject* parent)
    : QObject(parent), host_(host), recent_(std::move(recentFilesSettings)) {
    // The default answers read DialogParent when they are called, not now, so the host need not
    // have its window ready at construction.
    askSave_ = [this](const QString& name) { return AskSaveWithBox(host_.DialogParent(), name); };
    askRecover_ = [this](const TAutosave::TOrphan& orphan) {
        return AskRecoverWithBox(host_.DialogParent(), orphan);
    };
    choosePath_ = [this](TPathPurpose purpose, const QString& suggestion) {
        return ChooseWithDialog(host_.DialogParent(), purpose, suggestion);
    };
    // The connections are made to this one stack object, so the host's editor must exist by now
    // and stay the same when documents are replaced.
    QUndoStack& stack = host_.Editor().Stack();
    connect(&stack, &QUndoStack::cleanChanged, this, [this] { EmitTitle(); });
    // The index moves on a push, an undo and a redo alike, so each of them marks the autosave.
    // autosave_ is tested at call time because it is created later, or not at all.
    connect(&stack, &QUndoStack::indexChanged, this, [this] {
        if (autosave_) autosave_->MarkChanged();
    });
}

TSceneFiles::~TSceneFiles() = default;

QString TSceneFiles::DisplayName() const {
    return path_.isEmpty() ? T(tx::kUntitled) : FileName(path_);
}

bool TSceneFiles::IsModified() const {
    // Undoing back to the saved step makes the scene unmodified again, except after a recovery:
    // there the flag holds until SetPath is called with false.
    return forcedModified_ || !host_.Editor().Stack().isClean();
}

QString TSceneFiles::Title() const {
    // Built from the back: the caption, then the file name and separator before it, then the mark,
    // as in "*room.tvs - caption".
    QString title = T(tx::kMainCaption);
    if (!path_.isEmpty()) title = FileName(path_) + T(tx::kTitleSeparator) + title;
    if (IsModified()) title = T(tx::kTitleModifiedMark) + title;
    return title;
}

void TSceneFiles::EmitTitle() {
    emit titleChanged(Title());
}

QString TSceneFiles::Choose(TPathPurpose purpose, const QString& suggestion) {
    return choosePath_ ? choosePath_(purpose, suggestion) : QString();
}

void TSceneFiles::SetPath(const QString& path, bool modified) {
    path_ = path;
    forcedModified_ = modified;
    // The autosave is told the path so that a copy recovered later can go back to its old name.
    if (autosave_) autosave_->SetOriginalPath(path_);
    EmitTitle();
}

// Takes ownership of document. Callers must have settled unsaved changes already, as nothing is
// asked here.
void TSceneFiles::Replace(std::unique_ptr<TSceneDocument> document, bool fresh, const QString& path,
                          bool modified) {
    host_.ReplaceDocument(std::move(document), fresh);
    // setClean may send a title that still has the old path; SetPath below sends the final one.
    host_.Editor().Stack().setClean();
    if (autosave_) autosave_->Discard();
    SetPath(path, modified);
    // A recovered scene sits on a clean stack, so no index change would report it. It is marked by
    // hand, and after Discard, which belongs to the scene just replaced.
    if (modified && autosave_) autosave_->MarkChanged();
}

bool TSceneFiles::MaybeSave() {
    // An object still being drawn is a change too.
    host_.Editor().EndCreationSequence();
    if (!IsModified()) return true;
    // With no question function set the answer is Cancel, so the scene is kept rather than
    // dropped.
    switch (askSave_ ? askSave_(DisplayName()) : TSaveAnswer::Cancel) {
    // The result of Save is passed on: a cancelled save dialog or a failed write also stops the
    // caller from replacing the scene or closing.
    case TSaveAnswer::Save: return Save();
    case TSaveAnswer::Discard: return true;
    case TSaveAnswer::Cancel: break;
    }
    return false;
}

bool TSceneFiles::NewScene() {
    if (!MaybeSave()) return false;
    Replace(std::make_unique<TSceneDocument>(), true, QString(), false);
    return true;
}

bool TSceneFiles::Open() {
    // Asked before the dialog, so a path is chosen only once the open scene may be given up.
    if (!MaybeSave()) return false;
    const QString path = Choose(TPathPurpose::OpenScene, QFileInfo(path_).path());
    return !path.isEmpty() && OpenFile(path);
}

bool TSceneFiles::OpenRecent(const QString& path) {
    // Checked before the unsaved-changes question, so the user is not asked to save for a file
    // that is gone.
    if (!QFileInfo::exists(path)) {
        recent_.Remove(path);
        host_.ShowError(T(tx::kRecentMissing).arg(path));
        return false;
    }
    return MaybeSave() && OpenFile(path);
}

bool TSceneFiles::OpenFile(const QString& path) {
    // The whole file is read into a new document first; the open one is touched only after that
    // succeeded.
    TSceneReadResult read = SceneFile_Read(FsPath(path));
    if (!read.Ok()) {
        host_.ShowError(Failure(tx::kSceneNotOpened, path, read.Message));
        return false;
    }
    // Absolute, so that the path and the recent list still hold if the working folder changes.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    Replace(std::move(read.Document), false, absolute, false);
    recent_.Add(absolute);
    return true;
}

bool TSceneFiles::Save() {
    return path_.isEmpty() ? SaveAs() : SaveTo(path_);
}

bool TSceneFiles::SaveAs() {
    const QString path = WithSuffix(Choose(TPathPurpose::SaveScene, path_), kSceneFileExtension);
    // An empty path is a cancelled dialog and returns false, which MaybeSave treats as a reason to
    // stay.
    return !path.isEmpty() && SaveTo(path);
}

bool TSceneFiles::SaveTo(const QString& path) {
    // An object still being drawn is saved as it is, as its own step.
    host_.Editor().EndCreationSequence();
    // The window's settings live outside the document until this call, so it must come before the
    // write.
    host_.StoreSettingsInDocument();
    const TDocumentResult saved = SceneFile_Save(host_.Document(), FsPath(path));
    if (!saved.Ok()) {
        host_.ShowError(Failure(tx::kSceneNotSaved, path, saved.Message));
        return false;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // From here on the file is on disk. Doing these steps earlier would show a scene as saved, and
    // drop its autosave copy, although the write could still fail.
    host_.Editor().Stack().setClean();
    if (autosave_) autosave_->Discard();
    SetPath(absolute, false);
    recent_.Add(absolute);
    host_.ShowStatus(T(tx::kSceneSaved).arg(absolute));
    return true;
}

bool TSceneFiles::ImportGltf() {
    const QString path = Choose(TPathPurpose::ImportGltf, QFileInfo(path_).path());
    return !path.isEmpty() && ImportGltfFile(path);
}

bool TSceneFiles::ImportGltfFile(const QString& path) {
    TGltfImportResult imported = Import_Gltf(FsPath(path));
    if (!imported.Ok()) {
        host_.ShowError(Failure(tx::kGltfNotRead, path, imported.Message));
        return false;
    }
    // A readable file without meshes is reported on its own, before the scene is touched and
    // without an undo step.
    if (imported.Meshes.empty()) {
        host_.ShowError(T(tx::kGltfNothingToImport).arg(path));
        return false;
    }
    TScene3D& scene = host_.Document().Scene();
    // Object count and selection are read before the import adds to them: the count is the index
    // of the first new object, and the selection is what undo needs to restore.
    const unsigned int first = scene.GetNumObject3Ds();
    const int selection = scene._GetSelectedIndex();
    const unsigned int added = Import_AddToScene(scene, imported);
    // Recorded before the host refreshes its list and view. With nothing added RecordImport pushes
    // no step, and the result is false.
    host_.Editor().RecordImport(first, added, selection, FileName(path));
    host_.ObjectsImported();
    return added > 0;
}

bool TSceneFiles::ExportObj() {
    // The suffix is added again to the answer, because the user may type a bare name over the
    // suggestion.
    const QString path =
        WithSuffix(Choose(TPathPurpose::ExportObj, Suggestion(path_, ".obj")), ".obj");
    return !path.isEmpty() && ExportObjTo(path);
}

bool TSceneFiles::ExportObjTo(const QString& path) {
    // The lambda captures nothing, so it converts to the plain function pointer that Export takes.
    return Export(path, [](const TScene3D& scene, const std::filesystem::path& file) {
        return Export_SceneObj(scene, file);
    });
}

bool TSceneFiles::ExportGlb() {
    const QString path =
        WithSuffix(Choose(TPathPurpose::ExportGlb, Suggestion(path_, ".glb")), ".glb");
    return !path.isEmpty() && ExportGlbTo(path);
}

bool TSceneFiles::ExportGlbTo(const QString& path) {
    return Export(path, Export_SceneGlb);
}

// An export is not a save: the path, the clean mark, the recent list and the autosave stay as they
// are.
bool TSceneFiles::Export(const QString& path, TExportFn exportTo) {
    const TDocumentResult result = exportTo(host_.Document().Scene(), FsPath(path));
    if (!result.Ok()) {
        host_.ShowError(Failure(tx::kExportFailed, path, result.Message));
        return false;
    }
    host_.ShowStatus(T(tx::kSceneExported).arg(path));
    return true;
}

bool TSceneFiles::StartAutosave(const QString& folder) {
    autosave_ = std::make_unique<TAutosave>(folder);
    // The callback runs later and uses this object and its host; autosave_ is owned here, so it
    // does not outlive them. It writes a copy and leaves path_ and the clean mark alone, so the
    // scene still counts as modified.
    const bool started = autosave_->Start([this](const std::filesystem::path& file) {
        host_.StoreSettingsInDocument();
        return SceneFile_SaveCopy(host_.Document(), file);
    });
    if (!started) {
        // Reset on failure, so that the tests of autosave_ elsewhere see that there is none.
        autosave_.reset();
        return false;
    }
    connect(autosave_.get(), &TAutosave::saveFailed, this, [this](const QString& reason) {
        host_.ShowStatus(T(tx::kAutosaveFailed).arg(reason));
    });
    autosave_->SetOriginalPath(path_);
    // Changes made before the autosave existed sent their signals to nobody, so they are reported
    // now.
    if (IsModified()) autosave_->MarkChanged();
    return true;
}

bool TSceneFiles::OfferRecovery() {
    // Needs a successful StartAutosave first, since the search for left copies goes through that
    // object.
    if (!autosave_) return false;
    const std::vector<TAutosave::TOrphan> orphans = autosave_->FindOrphans();
    if (orphans.empty()) return false;
    // One copy is handled per call; further ones stay in the folder.
    const TAutosave::TOrphan& orphan = orphans.front();
    bool recovered = false;
    if (askRecover_ && askRecover_(orphan)) {
        TSceneReadResult read = SceneFile_Read(FsPath(orphan.SceneFile));
        if (read.Ok()) {
            // Opened as modified under the original path, so Save writes to the old file, or asks
            // for a name when that path is empty. The copy's own path never becomes the scene's
            // path.
            Replace(std::move(read.Document), false, orphan.OriginalPath, true);
            recovered = true;
        } else {
            host_.ShowError(Failure(tx::kSceneNotOpened, orphan.SceneFile, read.Message));
        }
    }
    TAutosave::RemoveOrphan(orphan);
    return recovered;
}

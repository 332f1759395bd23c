// TAutosave: the running session's safety copy of the scene, and the
// copies that sessions which ended without closing (a crash, a kill) left
// behind.
//
// A session owns three files in the autosave folder, named after its
// process id (and a count, for further sessions of one process):
// autosave-<pid>.tvs (the scene), autosave-<pid>.path (the file
// the scene was opened from or saved to, UTF-8, empty for a new scene) and
// autosave-<pid>.lock, a lock file held while the session lives. Every
// kIntervalMs the scene is written, when it has changed since the last
// copy; a clean exit (the destructor) removes all three. A copy whose lock
// is not held by a live process is an orphan: the next start offers to
// recover it.
//
// User-interface thread only.
#ifndef TORVANE_UI_AUTOSAVE_H
#define TORVANE_UI_AUTOSAVE_H

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QString>

#include "document/document_status.h"

class QLockFile;
class QTimer;

class TAutosave final : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 3 * 60 * 1000;

    // Writes the current scene to a path (SceneFile_SaveCopy of it).
    using TWriter = std::function<TDocumentResult(const std::filesystem::path&)>;

    // A copy left by a session that ended without closing.
    struct TOrphan {
        QString SceneFile;    // the copy
        QString OriginalPath; // the file the scene came from, or empty
        QDateTime Written;    // when the copy was made
    };

    // folder: where the copies go (made when missing).
    explicit TAutosave(QString folder, QObject* parent = nullptr);
    // A clean exit: this session's files are removed.
    ~TAutosave() override;
    // $XDG_DATA_HOME/<application>/autosave (QStandardPaths::AppDataLocation).
    static QString DefaultFolder();

    // Takes the session's lock and starts the timer; writer makes the copies.
    // False (and no timer) when the folder cannot be made or locked.
    bool Start(TWriter writer);
    bool Started() const { return lock_ != nullptr; }
    QString Folder() const { return folder_; }
    QString SceneFile() const;

    // The scene changed: the next tick writes a copy.
    void MarkChanged();
    // The file the scene belongs to (shown again after a recovery).
    void SetOriginalPath(const QString& path);
    // Writes the copy now when the scene changed since the last one; false
    // when writing failed (the copy before stays).
    bool SaveNow();
    // The scene is saved or replaced: the copy goes until the next change.
    void Discard();

    // Copies of other sessions whose lock no live process holds, newest
    // first.
    std::vector<TOrphan> FindOrphans() const;
    // Removes an orphan's files.
    static void RemoveOrphan(const TOrphan& orphan);

signals:
    // A copy could not be written (the message says why).
    void saveFailed(const QString& message);

private:
    QString FilePath(const QString& suffix) const;

    QString folder_;
    QString id_;
    std::unique_ptr<QLockFile> lock_;
    QTimer* timer_;
    TWriter writer_;
    QString originalPath_;
    bool changed_ = false;
    bool written_ = false;
};

#endif

// TAutosave: safety copies of the scene and their recovery.
#include "ui/autosave.h"

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include "io/atomic_file.h"
#include "ui/ui_strings.h"

namespace {

constexpr char kPrefix[] = "autosave-";
constexpr char kSceneSuffix[] = ".tvs";
constexpr char kPathSuffix[] = ".path";
constexpr char kLockSuffix[] = ".lock";
// An original path longer than this is not a path this program wrote.
constexpr qint64 kMaxPathBytes = 64 * 1024;

QString ReadOriginalPath(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxPathBytes) return {};
    return QString::fromUtf8(f.readAll());
}

// The session's name: the process id, and a count after it for every
// further session of the same process.
QString NewSessionId() {
    static int sessions = 0;
    QString id = QString::number(QCoreApplication::applicationPid());
    if (sessions > 0) id += QLatin1Char('_') + QString::number(sessions);
    ++sessions;
    return id;
}

} // namespace

TAutosave::TAutosave(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), id_(NewSessionId()), timer_(new QTimer(this)) {
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { SaveNow(); });
}

TAutosave::~TAutosave() {
    if (!Started()) return;
    Discard();
    lock_->unlock();
}

QString TAutosave::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/autosave");
}

QString TAutosave::FilePath(const QString& suffix) const {
    return QDir(folder_).filePath(QLatin1String(kPrefix) + id_ + suffix);
}

QString TAutosave::SceneFile() const {
    return FilePath(QLatin1String(kSceneSuffix));
}

bool TAutosave::Start(TWriter writer) {
    if (Started()) return true;
    if (folder_.isEmpty() || !QDir().mkpath(folder_)) return false;
    auto lock = std::make_unique<QLockFile>(FilePath(QLatin1String(kLockSuffix)));
    // Only a live process keeps a lock: a session's age never makes it stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    lock_ = std::move(lock);
    writer_ = std::move(writer);
    timer_->start();
    return true;
}

void TAutosave::MarkChanged() {
    changed_ = true;
}

void TAutosave::SetOriginalPath(const QString& path) {
    if (path == originalPath_) return;
    originalPath_ = path;
    // The copy on disk names the old path: write it again at the next tick.
    if (written_) changed_ = true;
}

bool TAutosave::SaveNow() {
    if (!Started() || !changed_ || !writer_) return true;
    const TDocumentResult result = writer_(FsPath(SceneFile()));
    if (!result.Ok()) {
        emit saveFailed(QString::fromStdString(result.Message));
        return false;
    }
    const QByteArray original = originalPath_.toUtf8();
    torvane::io::WriteFileAtomically(
        FsPath(FilePath(QLatin1String(kPathSuffix))).string(), [&](std::FILE* f) {
            return std::fwrite(original.constData(), 1, static_cast<size_t>(original.size()), f) ==
                   static_cast<size_t>(original.size());
        });
    changed_ = false;
    written_ = true;
    return true;
}

void TAutosave::Discard() {
    changed_ = false;
    written_ = false;
    if (!Started()) return;
    QFile::remove(SceneFile());
    QFile::remove(FilePath(QLatin1String(kPathSuffix)));
}

std::vector<TAutosave::TOrphan> TAutosave::FindOrphans() const {
    std::vector<TOrphan> orphans;
    const QDir dir(folder_);
    const QString pattern = QLatin1String(kPrefix) + QStringLiteral("*") + kSceneSuffix;
    for (const QFileInfo& info : dir.entryInfoList({pattern}, QDir::Files)) {
        const QString base = info.completeBaseName(); // autosave-<id>
        if (base == QLatin1String(kPrefix) + id_) continue;
        // The lock is free when its session is gone (a lock whose process
        // has died counts as free).
        QLockFile lock(dir.filePath(base + kLockSuffix));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0)) continue;
        lock.unlock();
        orphans.push_back({info.absoluteFilePath(),
                           ReadOriginalPath(dir.filePath(base + kPathSuffix)),
                           info.lastModified()});
    }
    std::sort(orphans.begin(), orphans.end(),
              [](const TOrphan& a, const TOrphan& b) { return a.Written > b.Written; });
    return orphans;
}

void TAutosave::RemoveOrphan(const TOrphan& orphan) {
    const QFileInfo info(orphan.SceneFile);
    QFile::remove(orphan.SceneFile);
    QFile::remove(info.dir().filePath(info.completeBaseName() + kPathSuffix));
}

// TRecentFiles: the recent scene files.
#include "ui/recent_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Keeps a list of paths under one key of an INI file, with no copy in memory: Add and Remove read
// it through Files, edit it and write it back whole through Store. Both compare paths in the form
// Canonical gives.
constexpr char kKey[] = "recent/files";

QString Canonical(const QString& path) {
    // Works on the text of the path, so the file need not exist and symbolic links are not
    // resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

TRecentFiles::TRecentFiles(QString settingsFile) : settingsFile_(std::move(settingsFile)) {}

QString TRecentFiles::DefaultSettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/recent-files.ini");
}

QStringList TRecentFiles::Files() const {
    const QSettings settings(settingsFile_, QSettings::IniFormat);
    QStringList files;
    for (const QString& f : settings.value(QLatin1String(kKey)).toStringList()) {
        if (f.isEmpty() || files.contains(f)) continue;
        files << f;
        if (files.size() == kMaxFiles) break;
    }
    return files;
}

void TRecentFiles::Add(const QString& path) {
    const QString file = Canonical(path);
    QStringList files = Files();
    // Removing first moves a known file to the front instead of listing it twice.
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > kMaxFiles) files.removeLast();
    Store(files);
}

void TRecentFiles::Remove(const QString& path) {
    QStringList files = Files();
    // An unlisted path causes no write.
    if (files.removeAll(Canonical(path)) > 0) Store(files);
}

void TRecentFiles::Clear() {
    Store({});
}

void TRecentFiles::Store(const QStringList& files) {
    QSettings settings(settingsFile_, QSettings::IniFormat);
    settings.setValue(QLatin1String(kKey), files);
    settings.sync();
}

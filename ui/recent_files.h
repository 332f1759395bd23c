// TRecentFiles: the scene files opened or saved last, newest first, kept
// between runs in a small settings file of the user's configuration folder.
//
// User-interface thread only.
#ifndef TORVANE_UI_RECENT_FILES_H
#define TORVANE_UI_RECENT_FILES_H

#include <QString>
#include <QStringList>

class TRecentFiles {
public:
    static constexpr int kMaxFiles = 10;

    // The list kept in settingsFile (an INI file; made when first written).
    explicit TRecentFiles(QString settingsFile);
    // $XDG_CONFIG_HOME/<application>/recent-files.ini.
    static QString DefaultSettingsFile();

    // Newest first, at most kMaxFiles, absolute paths.
    QStringList Files() const;
    // Puts path at the front (once).
    void Add(const QString& path);
    void Remove(const QString& path);
    void Clear();

private:
    void Store(const QStringList& files);

    QString settingsFile_;
};

#endif

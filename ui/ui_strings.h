// Strings the windows share: interface texts (UTF-8 in texts/ui_texts.h) as
// QStrings, and file names as the standard library's paths.
#ifndef TORVANE_UI_UI_STRINGS_H
#define TORVANE_UI_UI_STRINGS_H

#include <filesystem>

#include <QFile>
#include <QString>

// An interface text as a QString.
inline QString T(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A file name as the file system spells it (the local 8-bit encoding Qt
// uses for file names).
inline std::filesystem::path FsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

#endif

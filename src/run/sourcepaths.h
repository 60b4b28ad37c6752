#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QUrl;

// The local path that a dropped URL names, with white space removed at both ends; a URL that
// names no local file gives an empty path.
QString sourcePathOf(const QUrl &url);

// Every file below folder, at all depths, in the order the directory walk yields them; hidden
// and system entries are skipped and folders never appear themselves.
QStringList filesBelow(const QString &folder);

// Why a source cannot be played, when it names, once links are resolved, a local file that is no
// regular file: a FIFO would block the player in its open for ever, a device such as /dev/zero
// would feed it for ever. Nothing for a regular file, a folder, a path that does not exist (the
// player tells that itself) or a network URL.
std::optional<QString> unplayableSource(const QString &source);

// The sources gathered so far, each path once (compared exactly, letter case included), in
// the order they were added. The source list and the command-line tool gather through it.
class SourcePaths
{
public:
    // Adds the file at path, or every file below it when path names a folder; returns the
    // paths that were not there yet, in order.
    QStringList add(const QString &path);
    QStringList addFolder(const QString &folder);
    bool addFile(const QString &path);
    void remove(const QString &path);

    const QStringList &paths() const { return m_paths; }

private:
    QStringList m_paths;
    QSet<QString> m_known; // the same paths, for a quick duplicate test on large folders
};

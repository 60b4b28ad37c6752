#pragma once

#include "runlog.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QUrl;

// The local path that a dropped URL names, with white space removed at both ends; a URL that
// names no local file gives an empty path. A name that is no UTF-8 is given by carriedPath.
QString sourcePathOf(const QUrl &url);

// Every file below folder, at all depths, each folder's entries in the order of their names'
// bytes (as `LC_ALL=C ls` gives them); hidden and system entries are skipped and folders never
// appear themselves, but FIFOs, devices and sockets do (they are told apart when played). A file
// whose name Qt cannot carry is given by carriedPath. readable tells whether the folder could
// be read.
QStringList filesBelow(const QString &folder, bool *readable = nullptr);

// A path given as the file system's bytes, as Qt and the player can both carry it: decoded, when
// the bytes survive decoding and encoding again; else, for an existing file or folder, a
// symbolic link to it in a private temporary folder, whose path shows the original path with
// its bytes that are no UTF-8 written as \xHH (a Latin-1 "caf\xE9.mpg"). Two such names never
// become one.
QString carriedPath(const QByteArray &rawPath);

// Where the link cannot be made (a name too long for a link's, a temporary folder that cannot
// be written), the path as text (escapedFileName), for which unplayableSource then says why it
// is not played: nothing else is played in its place.

// The path a source was given as, for one that carriedPath gave a link: the source's own path,
// its bytes that are no UTF-8 as \xHH; any other source as it is
QString originalPathOf(const QString &source);
// What a path names where it is a FIFO, a device or a socket, the link itself where links are
// not followed; none for a regular file, a folder, a link not followed, or nothing
std::optional<RunLog::FileKind> specialFileKindOf(const QString &path, bool followLinks = true);
// The bytes of the absolute path of the file on disk, for a source that carriedPath gave a link
// as for any other: two sources whose shown paths read alike still differ here
QByteArray originalPathBytesOf(const QString &source);

// Removes the link folders that killed programs left in the temporary folder: those whose owner
// no longer holds their lock. Another live program's folder is never touched.
void sweepStaleLinkFolders();

// The bytes of a path as text: UTF-8 decoded, every byte that is no part of valid UTF-8 as \xHH
QString escapedFileName(QByteArrayView rawPath);

// Why a source cannot be played, when it names, once links are resolved, a local file that is no
// regular file: a FIFO would block the player in its open for ever, a device such as /dev/zero
// would feed it for ever. An empty path names nothing, and a name without its link (carriedPath)
// cannot be given. Nothing for a regular file, a folder, a path that does not exist (the player
// tells that itself) or a network URL.
std::optional<QString> unplayableSource(const QString &source);

// Why a source that the command-line tool was given is not analysed, found before any player
// starts: what unplayableSource finds, a path that does not exist, a file that cannot be read,
// an empty one. A URL ("scheme://...", which the player opens itself) is left to the player.
std::optional<QString> unanalysableSource(const QString &source);

// The sources gathered so far, each file once however its path is written (resolved as the
// file system resolves it; compared exactly, letter case included), under the name it was
// first given, in the order they were added. The source list and the command-line tool gather
// through it.
class SourcePaths
{
public:
    // Adds the file at path, or every file below it when path names a folder; returns the
    // paths that were not there yet, in order.
    QStringList add(const QString &path);
    // found tells whether the folder held any file, readable whether it could be read
    QStringList addFolder(const QString &folder, bool *found = nullptr, bool *readable = nullptr);
    bool addFile(const QString &path);
    void remove(const QString &path);

    const QStringList &paths() const { return m_paths; }

private:
    QStringList m_paths;
    // The same paths, for a quick duplicate test on large folders, each with the key of the
    // file it names
    QHash<QString, QByteArray> m_known;
    QSet<QByteArray> m_keys;
};

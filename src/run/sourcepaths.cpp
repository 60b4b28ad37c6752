#include "sourcepaths.h"

#include "runlog.h"

#include "cadence/lineassembler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Whether the bytes, decoded as the file system's text and encoded again, give the same bytes
bool survivesDecoding(const QByteArray &rawPath)
{
    return QFile::encodeName(QFile::decodeName(rawPath)) == rawPath;
}

#ifdef Q_OS_UNIX
// The length of the valid UTF-8 sequence at the start of bytes, 0 when there is none
qsizetype utf8SequenceLength(QByteArrayView bytes)
{
    const auto lead = static_cast<unsigned char>(bytes.front());
    qsizetype length = 0;
    char32_t lowest = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    char32_t code = lead & (0x3f >> (length - 1));
    for (qsizetype i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3f);
    }
    if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

constexpr char linkFolderPrefix[] = "vantrel-sources-";
// The file in a link folder that its program holds locked while it lives: a folder whose lock
// can be taken was left by a program that was killed
constexpr char ownerFileName[] = ".owner";

// The folder temporary files go to: TMPDIR where it names a folder that can be written, else
// the system's
QString temporaryBase()
{
    const QFileInfo chosen(QDir::tempPath());
    if (chosen.isDir() && chosen.isWritable())
        return chosen.absoluteFilePath();
    return u"/tmp"_s;
}

// Why the link folder could not be made, when it could not
QString &linkFolderError()
{
    static QString error;
    return error;
}

// The folder of links to sources whose names Qt cannot carry; made on first need, private to
// the user, and removed with the links in it (never with what they point to) when the program
// ends. Its owner file is locked for the program's life (before it gets its name, so that a
// sweep never finds it unlocked).
QTemporaryDir &linkFolder()
{
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto made = std::make_unique<QTemporaryDir>(
            temporaryBase() + u'/' + QLatin1StringView(linkFolderPrefix) + u"XXXXXX"_s);
        if (!made->isValid()) {
            linkFolderError() = made->errorString();
            return made;
        }
        const QByteArray owner = QFile::encodeName(made->path()) + '/' + ownerFileName;
        const QByteArray unnamed = owner + ".new";
        const int fd = ::open(unnamed.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0)
            ::rename(unnamed.constData(), owner.constData());
        // The descriptor stays open, and the lock held, until the program ends
        return made;
    }();
    return *folder;
}

// Sources whose link could not be made, and why: they are not played
QHash<QString, QString> &unlinkedSources()
{
    static QHash<QString, QString> sources;
    return sources;
}

// A path that stands for a source whose link could not be made: its own path as text, with its
// bytes that are no UTF-8 as \xHH, which names no file, and why it stands alone
QString unlinked(const QByteArray &rawPath, const QString &why)
{
    const QString shown = escapedFileName(rawPath);
    unlinkedSources().insert(shown, why);
    return shown;
}
#endif

} // namespace

QString escapedFileName(QByteArrayView rawPath)
{
    QString text;
#ifdef Q_OS_UNIX
    while (!rawPath.isEmpty()) {
        const qsizetype length = utf8SequenceLength(rawPath);
        if (length > 0) {
            text += QString::fromUtf8(rawPath.first(length));
            rawPath = rawPath.sliced(length);
        } else {
            const auto byte = static_cast<unsigned char>(rawPath.front());
            text += u"\\x"_s + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
            rawPath = rawPath.sliced(1);
        }
    }
#else
    text = QFile::decodeName(rawPath.toByteArray());
#endif
    return text;
}

QString carriedPath(const QByteArray &rawPath)
{
    if (survivesDecoding(rawPath))
        return QFile::decodeName(rawPath);
#ifdef Q_OS_UNIX
    struct stat info;
    if (::lstat(rawPath.constData(), &info) != 0)
        return QFile::decodeName(rawPath);
    QByteArray target = rawPath;
    if (!target.startsWith('/'))
        target.prepend(QFile::encodeName(QDir::currentPath()) + '/');
    QTemporaryDir &folder = linkFolder();
    if (!folder.isValid()) {
        return unlinked(target,
            RunLog::linkFolderNotMade(escapedFileName(target), temporaryBase(), linkFolderError()));
    }
    // The link's path shows the source's own path, its bytes that are no UTF-8 as \xHH
    const QString shown = escapedFileName(target);
    for (int copy = 0;; ++copy) {
        const QString link
            = folder.path() + shown + (copy == 0 ? QString() : u"~"_s + QString::number(copy));
        QDir().mkpath(QFileInfo(link).path());
        const QByteArray linkBytes = QFile::encodeName(link);
        if (::symlink(target.constData(), linkBytes.constData()) == 0)
            return link;
        if (errno != EEXIST)
            return unlinked(
                target, RunLog::linkNotMade(shown, QString::fromLocal8Bit(::strerror(errno))));
        // The same source reached again keeps its link; another one that shows alike gets one
        // of its own
        QByteArray existing(4096, '\0');
        const ssize_t size = ::readlink(linkBytes.constData(), existing.data(), existing.size());
        if (size >= 0 && existing.first(size) == target)
            return link;
    }
#else
    return QFile::decodeName(rawPath);
#endif
}

QString sourcePathOf(const QUrl &url)
{
    const QString path = url.toLocalFile().trimmed();
    if (!url.isLocalFile())
        return path;
    // The file manager writes a name's bytes percent-encoded, whether or not they are UTF-8
    const QByteArray raw = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (survivesDecoding(raw))
        return path;
    const QByteArrayView trimmed = trimmedLatin1(raw);
    return carriedPath(QByteArray(trimmed.data(), trimmed.size()));
}

std::optional<QString> unplayableSource(const QString &source)
{
    // A script's empty variable: the player would be given no file at all
    if (source.isEmpty())
        return RunLog::emptySource();
#ifdef Q_OS_UNIX
    // The player cannot be given a name Qt cannot carry without its link
    if (const auto unlinked = unlinkedSources().constFind(source);
        unlinked != unlinkedSources().constEnd())
        return unlinked.value();
    if (const std::optional<RunLog::FileKind> kind = specialFileKindOf(source))
        return RunLog::notARegularFile(source, *kind);
#endif
    return std::nullopt;
}

std::optional<RunLog::FileKind> specialFileKindOf(const QString &path, bool followLinks)
{
#ifdef Q_OS_UNIX
    struct stat info;
    const QByteArray bytes = QFile::encodeName(path);
    if ((followLinks ? ::stat(bytes.constData(), &info) : ::lstat(bytes.constData(), &info)) != 0)
        return std::nullopt;
    if (S_ISFIFO(info.st_mode))
        return RunLog::FileKind::Fifo;
    if (S_ISCHR(info.st_mode))
        return RunLog::FileKind::CharacterDevice;
    if (S_ISBLK(info.st_mode))
        return RunLog::FileKind::BlockDevice;
    if (S_ISSOCK(info.st_mode))
        return RunLog::FileKind::Socket;
#else
    Q_UNUSED(path)
    Q_UNUSED(followLinks)
#endif
    return std::nullopt;
}

std::optional<QString> unanalysableSource(const QString &source)
{
    if (std::optional<QString> why = unplayableSource(source))
        return why;
    if (source.contains(u"://"_s))
        return std::nullopt;
    const QFileInfo file(source);
    // A dangling link names nothing either
    if (!file.exists())
        return RunLog::missingSource(source);
    if (file.isDir())
        return std::nullopt;
    QFile reading(source);
    if (!reading.open(QIODevice::ReadOnly))
        return RunLog::unreadableSource(source, reading.errorString());
    if (reading.size() == 0)
        return RunLog::emptyFile(source);
    return std::nullopt;
}

QString originalPathOf(const QString &source)
{
#ifdef Q_OS_UNIX
    // Only a link folder that was made holds links: asking does not make one
    static const QString prefix = u"/"_s + QLatin1StringView(linkFolderPrefix);
    const qsizetype at = source.indexOf(prefix);
    if (at >= 0 && source.startsWith(temporaryBase() + prefix)) {
        const qsizetype end = source.indexOf(u'/', at + 1);
        if (end > at)
            return source.sliced(end);
    }
#endif
    return source;
}

QByteArray originalPathBytesOf(const QString &source)
{
#ifdef Q_OS_UNIX
    if (originalPathOf(source) != source) {
        // The link's target is the file's own path, as its bytes
        const QByteArray link = QFile::encodeName(source);
        QByteArray target(4096, '\0');
        const ssize_t size = ::readlink(link.constData(), target.data(), target.size());
        if (size > 0)
            return target.first(size);
    }
#endif
    return QFile::encodeName(QFileInfo(source).absoluteFilePath());
}

void sweepStaleLinkFolders()
{
#ifdef Q_OS_UNIX
    const QDir base(temporaryBase());
    const QStringList folders = base.entryList({QLatin1StringView(linkFolderPrefix) + u"*"_s},
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : folders) {
        const QString folder = base.filePath(name);
        struct stat info;
        const QByteArray folderBytes = QFile::encodeName(folder);
        // Only the user's own folders, never through a link
        if (::lstat(folderBytes.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::getuid())
            continue;
        const QByteArray owner = folderBytes + '/' + ownerFileName;
        const int fd = ::open(owner.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue; // not yet named, or made by another program: left alone
        // A lock that can be taken is a dead program's; a live one holds its own
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(folder).removeRecursively();
        ::close(fd);
    }
#endif
}

#ifdef Q_OS_UNIX
namespace {

// The walk over the names' bytes (Qt's own iterator leaves out, without a word, every name that
// is no valid UTF-8), each folder's entries sorted by their bytes, as `LC_ALL=C ls` lists them,
// so that every machine walks a folder in one order; a folder's files and subfolders in that
// order, each subfolder's files where it stands. Hidden entries and broken links are skipped
// and links to folders not followed; FIFOs, devices and sockets are given, so that each gets
// its line as when it is given directly. Gives whether the folder could be read.
bool walk(const QByteArray &folder, QStringList &files)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    for (const QByteArray &name : names) {
        const QByteArray path = prefix + name;
        struct stat info;
        if (::stat(path.constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            struct stat link;
            if (::lstat(path.constData(), &link) == 0 && !S_ISLNK(link.st_mode))
                walk(path, files);
        } else {
            files.append(carriedPath(path));
        }
    }
    return true;
}

} // namespace
#else
namespace {

// The same walk through Qt, each folder's entries sorted by name
void walk(const QString &folder, QStringList &files)
{
    const QDir dir(folder);
    for (const QFileInfo &entry :
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        // Names begun with a dot are hidden as on Linux; the filter leaves out those hidden
        // by their attribute
        if (entry.fileName().startsWith(u'.'))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            walk(entry.filePath(), files);
        else if (!entry.isDir())
            files.append(entry.filePath());
    }
}

} // namespace
#endif

QStringList filesBelow(const QString &folder, bool *readable)
{
    QStringList files;
    bool opened = true;
#ifdef Q_OS_UNIX
    opened = walk(QFile::encodeName(folder), files);
#else
    walk(folder, files);
    opened = QFileInfo(folder).isReadable();
#endif
    if (readable)
        *readable = opened;
    return files;
}

QStringList SourcePaths::add(const QString &path)
{
    if (QFileInfo(path).isDir())
        return addFolder(path);
    return addFile(path) ? QStringList {path} : QStringList {};
}

QStringList SourcePaths::addFolder(const QString &folder, bool *found, bool *readable)
{
    QStringList added;
    const QStringList files = filesBelow(folder, readable);
    if (found)
        *found = !files.isEmpty();
    for (const QString &file : files) {
        if (addFile(file))
            added.append(file);
    }
    return added;
}

namespace {

// What names one file however it is written ("a/x", "$PWD/a/x", "a/../a/x", a link to it): the
// file system's own resolved path, as bytes, so that names that are no UTF-8 stay apart; for a
// path that does not resolve (a missing file, a URL), the path made absolute and clean
QByteArray fileKeyOf(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray bytes = QFile::encodeName(path);
    if (char *resolved = ::realpath(bytes.constData(), nullptr)) {
        QByteArray key(resolved);
        ::free(resolved);
        return key;
    }
#endif
    if (path.contains(u"://"_s))
        return path.toUtf8();
    return QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

} // namespace

bool SourcePaths::addFile(const QString &path)
{
    if (m_known.contains(path))
        return false;
    const QByteArray key = fileKeyOf(path);
    if (m_keys.contains(key))
        return false;
    m_known.insert(path, key);
    m_keys.insert(key);
    m_paths.append(path);
    return true;
}

void SourcePaths::remove(const QString &path)
{
    const auto known = m_known.constFind(path);
    if (known == m_known.constEnd())
        return;
    m_keys.remove(known.value());
    m_known.erase(known);
    m_paths.removeAll(path);
}

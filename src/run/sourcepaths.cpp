#include "sourcepaths.h"

#include "runlog.h"

#include "cadence/lineassembler.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <dirent.h>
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

// The folder of links to sources whose names Qt cannot carry; made on first need, private to
// the user, and removed with the links in it (never with what they point to) when the program
// ends
QTemporaryDir &linkFolder()
{
    static const std::unique_ptr<QTemporaryDir> folder
        = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/vantrel-sources-XXXXXX"_s);
    return *folder;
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
    QTemporaryDir &folder = linkFolder();
    if (::lstat(rawPath.constData(), &info) != 0 || !folder.isValid())
        return QFile::decodeName(rawPath);
    QByteArray target = rawPath;
    if (!target.startsWith('/'))
        target.prepend(QFile::encodeName(QDir::currentPath()) + '/');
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
            return QFile::decodeName(rawPath);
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
#ifdef Q_OS_UNIX
    struct stat info;
    if (source.isEmpty() || ::stat(QFile::encodeName(source).constData(), &info) != 0)
        return std::nullopt;
    if (S_ISFIFO(info.st_mode))
        return RunLog::notARegularFile(source, RunLog::FileKind::Fifo);
    if (S_ISCHR(info.st_mode))
        return RunLog::notARegularFile(source, RunLog::FileKind::CharacterDevice);
    if (S_ISBLK(info.st_mode))
        return RunLog::notARegularFile(source, RunLog::FileKind::BlockDevice);
    if (S_ISSOCK(info.st_mode))
        return RunLog::notARegularFile(source, RunLog::FileKind::Socket);
#else
    Q_UNUSED(source)
#endif
    return std::nullopt;
}

#ifdef Q_OS_UNIX
namespace {

// The walk of QDirIterator with subfolders and its default filter, over the names' bytes: Qt's
// own iterator leaves out, without a word, every name that is no valid UTF-8. Entries come in
// the order the folder gives them, each folder's files right after its own entry; hidden
// entries, FIFOs, devices, sockets and broken links are skipped, links to folders not followed.
// Gives whether the folder could be read.
bool walk(const QByteArray &folder, QStringList &files)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray path = prefix + entry->d_name;
        struct stat info;
        if (::stat(path.constData(), &info) != 0)
            continue;
        if (S_ISREG(info.st_mode)) {
            files.append(carriedPath(path));
        } else if (S_ISDIR(info.st_mode)) {
            struct stat link;
            if (::lstat(path.constData(), &link) == 0 && !S_ISLNK(link.st_mode))
                walk(path, files);
        }
    }
    ::closedir(dir);
    return true;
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
    // The iterator's default filter: files and folders, but neither hidden nor system entries
    QDirIterator it(folder, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isDir())
            files.append(path);
    }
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

bool SourcePaths::addFile(const QString &path)
{
    if (m_known.contains(path))
        return false;
    m_known.insert(path);
    m_paths.append(path);
    return true;
}

void SourcePaths::remove(const QString &path)
{
    if (m_known.remove(path))
        m_paths.removeAll(path);
}

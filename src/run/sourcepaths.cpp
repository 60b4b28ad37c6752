#include "sourcepaths.h"

#include "runlog.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

QString sourcePathOf(const QUrl &url)
{
    return url.toLocalFile().trimmed();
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

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // The iterator's default filter: files and folders, but neither hidden nor system entries
    QDirIterator it(folder, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isDir())
            files.append(path);
    }
    return files;
}

QStringList SourcePaths::add(const QString &path)
{
    if (QFileInfo(path).isDir())
        return addFolder(path);
    return addFile(path) ? QStringList {path} : QStringList {};
}

QStringList SourcePaths::addFolder(const QString &folder)
{
    QStringList added;
    for (const QString &file : filesBelow(folder)) {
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

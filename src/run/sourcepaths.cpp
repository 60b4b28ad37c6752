#include "sourcepaths.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>

QString sourcePathOf(const QUrl &url)
{
    return url.toLocalFile().trimmed();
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

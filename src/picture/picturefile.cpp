#include "picturefile.h"

#include "run/runlog.h"
#include "run/sourcepaths.h"
#include "svgcanvas.h"
#include "timelinepicture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The picture's width in pixels, and its font's: a page's width at a size people read
constexpr int pictureWidth = 1000;
constexpr int fontPixels = 13;
constexpr int margin = 12;
// A name longer than this is cut: file names have a limit of 255 bytes
constexpr qsizetype maxNameLength = 100;

bool isSafe(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
        || c == u'.' || c == u'-' || c == u'_';
}

} // namespace

QString pictureFileName(const QString &source, const QByteArray &rawPath)
{
    QString name = QFileInfo(source).fileName().left(maxNameLength);
    for (QChar &c : name) {
        if (!isSafe(c))
            c = u'_';
    }
    // Neither a hidden file nor one that reads as an option
    if (name.isEmpty() || name.front() == u'.' || name.front() == u'-')
        name.prepend(u'_');
    const QByteArray path
        = rawPath.isEmpty() ? QFileInfo(source).absoluteFilePath().toUtf8() : rawPath;
    const QByteArray hash = QCryptographicHash::hash(path, QCryptographicHash::Sha1);
    return name + u'-' + QString::fromLatin1(hash.toHex().first(8)) + u".svg"_s;
}

QString writeTimelinePicture(const QString &file, const TimelineSubject &subject)
{
    const DejaVuSansMetrics metrics(fontPixels);
    const int width = pictureWidth;
    const int height
        = int(std::ceil(timelineHeight(metrics, width - 2 * margin, subject))) + 2 * margin;
    SvgCanvas svg(width, height, fontPixels, QFileInfo(subject.source).fileName(),
        u"The cadence timeline of %1"_s.arg(subject.source));
    svg.fillRect(QRectF(0, 0, width, height), Rgb {0xff, 0xff, 0xff});
    paintTimeline(svg, QRectF(margin, margin, width - 2 * margin, height - 2 * margin), subject);

    return writeFileWhole(file, svg.document());
}

namespace {

// What stands under the name, where it is neither missing, nor a file, nor a link to replace
QString notToBeReplaced(const QString &file)
{
    if (const std::optional<RunLog::FileKind> kind = specialFileKindOf(file, false))
        return RunLog::fileKindName(*kind);
    if (QFileInfo(file).isDir() && !QFileInfo(file).isSymLink())
        return u"a folder"_s;
    return QString();
}

// The permissions a new file gets from the user's mask, as QFile would give it
QFile::Permissions newFilePermissions()
{
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
        | QFile::WriteUser | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
        | QFile::WriteOther;
#ifdef Q_OS_UNIX
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (mask & S_IWGRP)
        permissions &= ~QFile::WriteGroup;
    if (mask & S_IWOTH)
        permissions &= ~QFile::WriteOther;
    if (mask & S_IRGRP)
        permissions &= ~QFile::ReadGroup;
    if (mask & S_IROTH)
        permissions &= ~QFile::ReadOther;
#endif
    return permissions;
}

} // namespace

QString writeFileWhole(const QString &file, const QByteArray &bytes)
{
    if (const QString kind = notToBeReplaced(file); !kind.isEmpty())
        return u"it is not a regular file but %1; it is left as it is"_s.arg(kind);
    const QFileInfo info(file);
    // A name of its own beside the file, which no other run can have: two runs writing one
    // folder each put down a whole picture
    QTemporaryFile temporary(info.dir().filePath(u"."_s + info.fileName() + u".XXXXXX"_s));
    if (!temporary.open())
        return temporary.errorString();
    // A write that failed (a full disk) shows at the flush at the latest
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        return temporary.errorString();
    temporary.setPermissions(newFilePermissions());
    temporary.close();
    std::error_code error;
#ifdef Q_OS_WIN
    std::filesystem::rename(temporary.fileName().toStdWString(), file.toStdWString(), error);
#else
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).constData(),
        QFile::encodeName(file).constData(), error);
#endif
    if (error)
        return QString::fromLocal8Bit(error.message().c_str());
    temporary.setAutoRemove(false);
    return QString();
}

#include "picturefile.h"

#include "svgcanvas.h"
#include "timelinepicture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cmath>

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

QString pictureFileName(const QString &source)
{
    QString name = QFileInfo(source).fileName().left(maxNameLength);
    for (QChar &c : name) {
        if (!isSafe(c))
            c = u'_';
    }
    // Neither a hidden file nor one that reads as an option
    if (name.isEmpty() || name.front() == u'.' || name.front() == u'-')
        name.prepend(u'_');
    const QByteArray hash = QCryptographicHash::hash(
        QFileInfo(source).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1);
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

    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return out.errorString();
    // A write that failed (a full disk) shows at the flush at the latest
    if (out.write(svg.document()) < 0 || !out.flush())
        return out.errorString();
    return QString();
}

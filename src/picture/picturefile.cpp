#include "picturefile.h"

#include "timelinepicture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QSvgGenerator>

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

// Text for an SVG element's content: the generator writes its title and description as they
// are, so markup is escaped here; control characters are written as escapes, as the picture
// shows them, and what else XML allows nowhere (lone surrogates, U+FFFE, U+FFFF) becomes U+FFFD
QString xmlText(const QString &text)
{
    const QString printable = printableName(text);
    QString allowed;
    allowed.reserve(printable.size());
    for (qsizetype i = 0; i < printable.size(); ++i) {
        const QChar c = printable[i];
        if (c.isHighSurrogate() && i + 1 < printable.size() && printable[i + 1].isLowSurrogate()) {
            allowed += c;
            allowed += printable[++i];
        } else if (c.isSurrogate() || c.unicode() == 0xfffe || c.unicode() == 0xffff) {
            allowed += QChar(QChar::ReplacementCharacter);
        } else {
            allowed += c;
        }
    }
    return allowed.toHtmlEscaped();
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
    // CSS's generic family, which every viewer of SVG knows; fontconfig gives its metrics here
    QFont font(u"sans-serif"_s);
    font.setPixelSize(fontPixels);
    const QFontMetricsF metrics(font);
    const int width = pictureWidth;
    const int height
        = int(std::ceil(timelineHeight(metrics, width - 2 * margin, subject))) + 2 * margin;

    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return out.errorString();
    QSvgGenerator svg;
    svg.setOutputDevice(&out);
    svg.setSize(QSize(width, height));
    svg.setViewBox(QRect(0, 0, width, height));
    // Its size is written in millimetres: at 96 dots an inch, as browsers take a pixel, the
    // picture is shown at its width in pixels
    svg.setResolution(96);
    svg.setTitle(xmlText(QFileInfo(subject.source).fileName()));
    svg.setDescription(xmlText(u"The cadence timeline of %1"_s.arg(subject.source)));
    QPainter painter(&svg);
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    painter.setFont(font);
    paintTimeline(
        painter, QRectF(margin, margin, width - 2 * margin, height - 2 * margin), subject);
    painter.end();
    // The generator says nothing of a write that failed (a full disk); the file does
    if (!out.flush() || out.error() != QFileDevice::NoError)
        return out.errorString();
    return QString();
}

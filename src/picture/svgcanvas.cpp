/*
 * Builds an SVG document as text: each drawing call appends one element to a body, and the
 * finished document is a fixed head, that body and the closing tag. Later calls therefore paint
 * over earlier ones. Numbers, colours, strokes and texts go through small formatting helpers on
 * their way into the markup. Text widths come from built-in tables rather than a font on the
 * machine, so callers can measure and lay out with the same object they draw on.
 */
#include "svgcanvas.h"

#include "timelinepicture.h"

using namespace Qt::StringLiterals;

namespace {

// Advance widths of DejaVu Sans 2.37 for the printable ASCII characters (space to tilde), in
// its units of 1/2048 em, regular and bold; its ascent and descent in the same units
constexpr int unitsPerEm = 2048;
constexpr int fontAscent = 1901;
constexpr int fontDescent = 483;
// Indexed by the character's code less 0x20, so the order must stay that of ASCII: "A" (0x41) is
// entry 33, 1401 units.
constexpr short regularAdvances[95] = {651, 821, 942, 1716, 1303, 1946, 1597, 563, 799, 799, 1024,
    1716, 651, 739, 651, 690, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690, 690,
    1716, 1716, 1716, 1087, 2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604, 604, 1343,
    1141, 1767, 1532, 1612, 1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799,
    690, 799, 1716, 1024, 1024, 1255, 1300, 1126, 1300, 1260, 721, 1300, 1298, 569, 569, 1186, 569,
    1995, 1298, 1253, 1300, 1300, 842, 1067, 803, 1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,
    1303, 1716};
constexpr short boldAdvances[95] = {713, 934, 1067, 1716, 1425, 2052, 1786, 627, 936, 936, 1071,
    1716, 778, 850, 778, 748, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 819, 819,
    1716, 1716, 1716, 1188, 2048, 1585, 1561, 1503, 1700, 1399, 1399, 1681, 1714, 762, 762, 1587,
    1305, 2038, 1714, 1741, 1501, 1741, 1577, 1475, 1397, 1663, 1585, 2259, 1579, 1483, 1485, 936,
    748, 936, 1716, 1024, 1024, 1382, 1466, 1214, 1466, 1389, 891, 1466, 1458, 702, 702, 1362, 702,
    2134, 1458, 1407, 1466, 1466, 1010, 1219, 979, 1458, 1335, 1892, 1321, 1335, 1192, 1458, 748,
    1458, 1716};
// An average lower-case letter, for the letters beyond ASCII
constexpr int regularLetter = 1260;
constexpr int boldLetter = 1389;

bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf)
        || (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff)
        || (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60)
        || (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x1f300 && c <= 0x1faff)
        || (c >= 0x20000 && c <= 0x3fffd);
}

bool isCombining(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036f) || (c >= 0x1ab0 && c <= 0x1aff)
        || (c >= 0x1dc0 && c <= 0x1dff) || (c >= 0x20d0 && c <= 0x20ff)
        || (c >= 0xfe20 && c <= 0xfe2f) || c == 0x200b || c == 0x200c || c == 0x200d;
}

// Gives one character's advance in font units. The tables cover 0x20 to 0x7e only, so the range
// test must guard the index.
int unitsOf(char32_t c, bool bold)
{
    if (c >= 0x20 && c < 0x7f)
        return (bold ? boldAdvances : regularAdvances)[c - 0x20];
    if (c == 0x2014 || c == 0x2026 || isWide(c))
        return unitsPerEm; // the em dash, the ellipsis, wide characters
    if (isCombining(c))
        return 0;
    return bold ? boldLetter : regularLetter;
}

QByteArray number(qreal value)
{
    QByteArray text = QByteArray::number(value, 'f', 2);
    // The two fixed decimals put a point before these zeros, so the loop stops there and 100.00
    // keeps the zeros of its hundred.
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    // A tiny negative such as -0.001 rounds to "-0.00" and is trimmed to "-0".
    return text == "-0" ? QByteArray("0") : text;
}

QByteArray colourOf(Rgb c)
{
    // Setting bit 0x100 forces three hex digits, and dropping the first leaves two: 0x0a becomes
    // "10a", then "0a".
    return '#' + QByteArray::number(c.red | 0x100, 16).mid(1)
        + QByteArray::number(c.green | 0x100, 16).mid(1)
        + QByteArray::number(c.blue | 0x100, 16).mid(1);
}

// Dashes scale with the stroke's width: at 1.8 a dashed line has dashes of 7.2 and gaps of 3.6, a
// dotted one dots of 1.8 and the same gaps. A solid line gets no dash attribute. The text begins
// with a space, so it can follow another attribute directly.
QByteArray strokeOf(const Stroke &s)
{
    QByteArray attributes
        = " stroke=\"" + colourOf(s.colour) + "\" stroke-width=\"" + number(s.width) + '"';
    if (s.dash == Dash::Dashed)
        attributes
            += " stroke-dasharray=\"" + number(4 * s.width) + ' ' + number(2 * s.width) + '"';
    else if (s.dash == Dash::Dotted)
        attributes += " stroke-dasharray=\"" + number(s.width) + ' ' + number(2 * s.width) + '"';
    return attributes;
}

// A rectangle's place and size as attributes
QByteArray rectOf(const QRectF &r)
{
    return "x=\"" + number(r.x()) + "\" y=\"" + number(r.y()) + "\" width=\"" + number(r.width())
        + "\" height=\"" + number(r.height()) + '"';
}

QByteArray pointsOf(const QList<QPointF> &points)
{
    QByteArray text;
    // A rough guess of the bytes per point; longer coordinates only make the array grow.
    text.reserve(points.size() * 14);
    for (const QPointF &p : points) {
        if (!text.isEmpty())
            text += ' ';
        text += number(p.x()) + ',' + number(p.y());
    }
    return text;
}

} // namespace

QString xmlText(const QString &text)
{
    // Control characters become visible octal first, so the loop below has only surrogates and the
    // two noncharacters to deal with.
    const QString printable = printableName(text);
    QString allowed;
    allowed.reserve(printable.size());
    for (qsizetype i = 0; i < printable.size(); ++i) {
        const QChar c = printable[i];
        // A valid pair is copied whole and the index moves past its second half, which would
        // otherwise be taken for a lone surrogate.
        if (c.isHighSurrogate() && i + 1 < printable.size() && printable[i + 1].isLowSurrogate()) {
            allowed += c;
            allowed += printable[++i];
        } else if (c.isSurrogate() || c.unicode() == 0xfffe || c.unicode() == 0xffff) {
            allowed += QChar(QChar::ReplacementCharacter);
        } else {
            allowed += c;
        }
    }
    // Escaping comes last and covers the double quote but not the single one, so an attribute
    // holding this text must be in double quotes.
    return allowed.toHtmlEscaped();
}

DejaVuSansMetrics::DejaVuSansMetrics(qreal pixelSize)
    : m_pixelSize(pixelSize)
{ }

qreal DejaVuSansMetrics::advance(const QString &text, bool bold) const
{
    qint64 units = 0;
    // Going by code points counts a surrogate pair as one character. Widths are simply added,
    // without kerning.
    for (const char32_t c : text.toUcs4())
        units += unitsOf(c, bold);
    // The pixel size is a qreal, so this does not divide as integers: "A" at 16 pixels is 1401 *
    // 16 / 2048, about 10.95.
    return units * m_pixelSize / unitsPerEm;
}

qreal DejaVuSansMetrics::ascent() const
{
    return fontAscent * m_pixelSize / unitsPerEm;
}

qreal DejaVuSansMetrics::descent() const
{
    return fontDescent * m_pixelSize / unitsPerEm;
}

SvgCanvas::SvgCanvas(
    int width, int height, qreal fontPixels, const QString &title, const QString &description)
    : m_metrics(fontPixels)
{
    const QByteArray w = QByteArray::number(width), h = QByteArray::number(height);
    // Sizes without a unit are pixels, as a browser shows them
    m_head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\""
             " width=\""
        + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + ' ' + h
        + "\""
          " font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\""
        + number(fontPixels) + "\">\n<title>" + xmlText(title).toUtf8() + "</title>\n<desc>"
        + xmlText(description).toUtf8() + "</desc>\n";
}

qreal SvgCanvas::advance(const QString &text, bool bold) const
{
    return m_metrics.advance(text, bold);
}

qreal SvgCanvas::ascent() const
{
    return m_metrics.ascent();
}

qreal SvgCanvas::descent() const
{
    return m_metrics.descent();
}

void SvgCanvas::fillRect(const QRectF &r, Rgb colour)
{
    m_body += "<rect " + rectOf(r) + " fill=\"" + colourOf(colour) + "\"/>\n";
}

void SvgCanvas::strokeRect(const QRectF &r, const Stroke &stroke)
{
    // SVG fills shapes with black by default, so an outline must switch the fill off.
    m_body += "<rect " + rectOf(r) + " fill=\"none\"" + strokeOf(stroke) + "/>\n";
}

void SvgCanvas::line(QPointF from, QPointF to, const Stroke &stroke)
{
    m_body += "<line x1=\"" + number(from.x()) + "\" y1=\"" + number(from.y()) + "\" x2=\""
        + number(to.x()) + "\" y2=\"" + number(to.y()) + '"' + strokeOf(stroke) + "/>\n";
}

void SvgCanvas::polyline(const QList<QPointF> &points, const Stroke &stroke)
{
    // A single point makes no line, so curves with fewer than two points add nothing.
    if (points.size() < 2)
        return;
    // Butt ends keep each dash at its stated length; other caps would eat into the gaps.
    m_body += "<polyline fill=\"none\" stroke-linecap=\"butt\" stroke-linejoin=\"round\""
        + strokeOf(stroke) + " points=\"" + pointsOf(points) + "\"/>\n";
}

void SvgCanvas::fillPolygon(const QList<QPointF> &corners, Rgb colour)
{
    m_body += "<polygon fill=\"" + colourOf(colour) + "\" points=\"" + pointsOf(corners) + "\"/>\n";
}

void SvgCanvas::text(QPointF baseline, const QString &text, Rgb colour, bool bold)
{
    // Preserved spaces keep runs of them from collapsing, so that the drawn text matches its
    // measured advance, which counts each space.
    m_body += "<text x=\"" + number(baseline.x()) + "\" y=\"" + number(baseline.y()) + "\" fill=\""
        + colourOf(colour) + '"' + (bold ? " font-weight=\"bold\"" : "")
        + " xml:space=\"preserve\">" + xmlText(text).toUtf8() + "</text>\n";
}

void SvgCanvas::centredText(const QRectF &rect, const QString &text, Rgb colour)
{
    // The letters reach further above the baseline than below, so it lies under the centre by half
    // the difference: at 16 pixels (14.85 - 3.77) / 2, about 5.5. Across, the viewer centres the
    // text itself by the anchor.
    const qreal baseline = rect.center().y() + (ascent() - descent()) / 2;
    m_body += "<text x=\"" + number(rect.center().x()) + "\" y=\"" + number(baseline) + "\" fill=\""
        + colourOf(colour) + "\" text-anchor=\"middle\" xml:space=\"preserve\">"
        + xmlText(text).toUtf8() + "</text>\n";
}

QByteArray SvgCanvas::document() const
{
    // The closing tag is added to the result only, so drawing can go on after a call and a later
    // one gives the longer document.
    return m_head + m_body + "</svg>\n";
}

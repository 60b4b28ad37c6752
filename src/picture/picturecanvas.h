#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

// A colour of the picture, 8 bits a channel; the window turns it into a QColor
struct Rgb
{
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;

    friend constexpr bool operator==(Rgb a, Rgb b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
    friend constexpr bool operator!=(Rgb a, Rgb b) { return !(a == b); }
};

// The dash of a line, in the pattern Qt's pens draw: dashes of four widths with gaps of two, or
// dots of one width with gaps of two
enum class Dash
{
    Solid,
    Dashed,
    Dotted
};

struct Stroke
{
    Rgb colour;
    qreal width = 1.0;
    Dash dash = Dash::Solid;
};

// What the picture's layout needs to know of its font: how wide a text is and how tall a line
class TextMetrics
{
public:
    virtual ~TextMetrics() = default;
    virtual qreal advance(const QString &text, bool bold = false) const = 0;
    virtual qreal ascent() const = 0;
    virtual qreal descent() const = 0;
    qreal lineHeight() const { return ascent() + descent(); }
};

// Where the picture is drawn: the window's painter or an SVG file. Coordinates are pixels from
// the top left; a text is placed by the left end of its baseline.
class PictureCanvas : public TextMetrics
{
public:
    virtual void fillRect(const QRectF &rect, Rgb colour) = 0;
    virtual void strokeRect(const QRectF &rect, const Stroke &stroke) = 0;
    virtual void line(QPointF from, QPointF to, const Stroke &stroke) = 0;
    // Lines with flat ends and round joins
    virtual void polyline(const QList<QPointF> &points, const Stroke &stroke) = 0;
    virtual void fillPolygon(const QList<QPointF> &corners, Rgb colour) = 0;
    virtual void text(QPointF baseline, const QString &text, Rgb colour, bool bold = false) = 0;
    // One line of text centred in a rectangle, both ways
    virtual void centredText(const QRectF &rect, const QString &text, Rgb colour) = 0;
};

enum class Elision
{
    Right,
    Middle
};

// The text cut to width with an ellipsis at its end or in its middle; the text itself where it
// fits
QString elidedText(
    const TextMetrics &metrics, const QString &text, Elision where, qreal width, bool bold = false);

// The text broken into lines of at most width: at blanks, and inside a word only where the word
// alone is wider
QStringList wrappedLines(const TextMetrics &metrics, const QString &text, qreal width);

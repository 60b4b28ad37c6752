/*
 * Draws shapes and text through a QPainter that the caller owns, and measures text in the same
 * fonts it draws with. The constructor saves the painter's state and the destructor restores it,
 * so the canvas must be destroyed while the painter is still active. Each outline or text call
 * sets its own pen first, so nothing carries over from the call before.
 */
#include "paintercanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

// Flat ends and sharp corners by default, as SVG draws its lines
QPen penOf(const Stroke &stroke, Qt::PenJoinStyle join = Qt::MiterJoin)
{
    const Qt::PenStyle style = stroke.dash == Dash::Dashed ? Qt::DashLine
        : stroke.dash == Dash::Dotted                      ? Qt::DotLine
                                                           : Qt::SolidLine;
    // Qt counts dash lengths in pen widths, so a stroke twice as wide has dashes twice as long. A
    // width of 0 still draws a line one pixel wide.
    return QPen(qColorOf(stroke.colour), stroke.width, style, Qt::FlatCap, join);
}

} // namespace

QColor qColorOf(Rgb colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

FontTextMetrics::FontTextMetrics(const QFont &font, const QPaintDevice *device)
    : m_regular(font, device)
    , m_bold(boldOf(font), device)
{ }

qreal FontTextMetrics::advance(const QString &text, bool bold) const
{
    return (bold ? m_bold : m_regular).horizontalAdvance(text);
}

qreal FontTextMetrics::ascent() const
{
    return m_regular.ascent();
}

qreal FontTextMetrics::descent() const
{
    return m_regular.descent();
}

// Both fonts and the metrics come from the painter's font at this moment; a font set on the
// painter later changes neither the drawing nor the measuring.
PainterCanvas::PainterCanvas(QPainter &painter)
    : m_painter(painter)
    , m_font(painter.font())
    , m_boldFont(boldOf(painter.font()))
    , m_metrics(painter.font(), painter.device())
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    // Without a brush, drawRect() leaves the inside of a stroked rectangle untouched.
    m_painter.setBrush(Qt::NoBrush);
}

PainterCanvas::~PainterCanvas()
{
    m_painter.restore();
}

qreal PainterCanvas::advance(const QString &text, bool bold) const
{
    return m_metrics.advance(text, bold);
}

qreal PainterCanvas::ascent() const
{
    return m_metrics.ascent();
}

qreal PainterCanvas::descent() const
{
    return m_metrics.descent();
}

void PainterCanvas::fillRect(const QRectF &rect, Rgb colour)
{
    m_painter.fillRect(rect, qColorOf(colour));
}

void PainterCanvas::strokeRect(const QRectF &rect, const Stroke &stroke)
{
    m_painter.setPen(penOf(stroke));
    // The stroke is centred on the edge: a width of 2 reaches 1 outside the rectangle and 1
    // inside.
    m_painter.drawRect(rect);
}

void PainterCanvas::line(QPointF from, QPointF to, const Stroke &stroke)
{
    m_painter.setPen(penOf(stroke));
    m_painter.drawLine(from, to);
}

void PainterCanvas::polyline(const QList<QPointF> &points, const Stroke &stroke)
{
    m_painter.setPen(penOf(stroke, Qt::RoundJoin));
    m_painter.drawPolyline(QPolygonF(points));
}

void PainterCanvas::fillPolygon(const QList<QPointF> &corners, Rgb colour)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(corners));
    path.closeSubpath();
    // The path keeps Qt's odd-even rule, so an area that the outline encloses twice stays
    // unfilled.
    m_painter.fillPath(path, qColorOf(colour));
}

void PainterCanvas::text(QPointF baseline, const QString &text, Rgb colour, bool bold)
{
    // The baseline point is the text's left end; its top lies about ascent() higher.
    m_painter.setFont(bold ? m_boldFont : m_font);
    m_painter.setPen(qColorOf(colour));
    m_painter.drawText(baseline, text);
}

void PainterCanvas::centredText(const QRectF &rect, const QString &text, Rgb colour)
{
    m_painter.setFont(m_font);
    m_painter.setPen(qColorOf(colour));
    m_painter.drawText(rect, Qt::AlignCenter, text);
}

#pragma once

#include "picture/picturecanvas.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>

class QPaintDevice;
class QPainter;

QColor qColorOf(Rgb colour);

// The metrics of a font as Qt sets it on a device, regular and bold
class FontTextMetrics : public TextMetrics
{
public:
    FontTextMetrics(const QFont &font, const QPaintDevice *device);
    qreal advance(const QString &text, bool bold = false) const override;
    qreal ascent() const override;
    qreal descent() const override;

private:
    QFontMetricsF m_regular;
    QFontMetricsF m_bold;
};

// Draws the picture with a painter, antialiased, in the painter's font; the painter's state is
// given back as it was
class PainterCanvas : public PictureCanvas
{
public:
    explicit PainterCanvas(QPainter &painter);
    ~PainterCanvas() override;

    qreal advance(const QString &text, bool bold = false) const override;
    qreal ascent() const override;
    qreal descent() const override;

    void fillRect(const QRectF &rect, Rgb colour) override;
    void strokeRect(const QRectF &rect, const Stroke &stroke) override;
    void line(QPointF from, QPointF to, const Stroke &stroke) override;
    void polyline(const QList<QPointF> &points, const Stroke &stroke) override;
    void fillPolygon(const QList<QPointF> &corners, Rgb colour) override;
    void text(QPointF baseline, const QString &text, Rgb colour, bool bold = false) override;
    void centredText(const QRectF &rect, const QString &text, Rgb colour) override;

private:
    QPainter &m_painter;
    QFont m_font;
    QFont m_boldFont;
    FontTextMetrics m_metrics;
};

#pragma once

#include "picturecanvas.h"

#include <QByteArray>

// The metrics of DejaVu Sans (the sans-serif of Debian and of most Linux desktops; Verdana,
// which SVG viewers elsewhere fall back to, sets text about as wide) at a pixel size, from the
// font's own advance widths, so that a picture is laid out alike on every machine and without
// Qt Gui. Characters outside ASCII take the width of their kind: wide East Asian ones an em,
// combining marks nothing, the rest an average letter.
class DejaVuSansMetrics : public TextMetrics
{
public:
    explicit DejaVuSansMetrics(qreal pixelSize);
    qreal advance(const QString &text, bool bold = false) const override;
    qreal ascent() const override;
    qreal descent() const override;

private:
    qreal m_pixelSize;
};

// Draws into an SVG document of a fixed size, in that font; every text is escaped for XML
class SvgCanvas : public PictureCanvas
{
public:
    SvgCanvas(
        int width, int height, qreal fontPixels, const QString &title, const QString &description);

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

    // The whole document, closed
    QByteArray document() const;

private:
    DejaVuSansMetrics m_metrics;
    QByteArray m_body;
    QByteArray m_head;
};

// Text for XML content or an attribute: markup escaped, control characters written as the
// picture shows them (\001), and what XML allows nowhere (lone surrogates, U+FFFE, U+FFFF)
// made U+FFFD
QString xmlText(const QString &text);

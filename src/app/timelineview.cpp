/*
 * Paints a stored timeline subject on a white widget; the size hints and height-for-width share
 * one height calculation, made with the same subject, font and margin as the painting.
 */
#include "timelineview.h"

#include "paintercanvas.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int margin = 8;

} // namespace

TimelineView::TimelineView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TimelineView::setSubject(const TimelineSubject &subject)
{
    m_subject = subject;
    // The height depends on the subject, so the layout has to ask again; update() alone would
    // repaint at the old size.
    updateGeometry();
    update();
}

int TimelineView::heightFor(int width, qreal curveLines) const
{
    const FontTextMetrics metrics(font(), this);
    // A width of 820 leaves 804 for the picture; rounding up keeps a fractional last row.
    return int(std::ceil(timelineHeight(metrics, width - 2 * margin, m_subject, curveLines)))
        + 2 * margin;
}

QSize TimelineView::sizeHint() const
{
    return QSize(820, heightFor(820, 7));
}

QSize TimelineView::minimumSizeHint() const
{
    return QSize(360, heightFor(360, 4));
}

int TimelineView::heightForWidth(int width) const
{
    return heightFor(width, 7);
}

void TimelineView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The picture's colours are chosen against white, as in the files
    painter.fillRect(rect(), Qt::white);
    painter.setFont(font());
    PainterCanvas canvas(painter);
    paintTimeline(canvas, QRectF(rect()).adjusted(margin, margin, -margin, -margin), m_subject);
}

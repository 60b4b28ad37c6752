#include "timelinepicture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TimelinePicture", text);
}

constexpr ScanType allTypes[] = {ScanType::Progressive, ScanType::Interlaced, ScanType::Telecine,
    ScanType::Irregular, ScanType::NoMotion, ScanType::Undetermined};

// Heights of the picture's parts, in lines of its font
constexpr qreal gapLines = 0.5;
constexpr qreal breakMarkLines = 0.7; // the cadence breaks' marks above the strip
constexpr qreal stripLines = 2.2;
constexpr qreal axisLines = 1.5; // the ticks and the timecodes under the strip
constexpr qreal legendRowLines = 1.4;

const QColor textColour(0x20, 0x20, 0x20);
const QColor warningColour(0xa3, 0x3b, 0x00); // a darker vermillion, readable on white
const QColor gridColour(0xd8, 0xd8, 0xd8);

// The window signals, each in a colour and a dash of its own so that they part without colour
struct Curve
{
    QString name;
    QColor colour;
    Qt::PenStyle style;
    double (*value)(const WindowFigures &);
};

// How well fields pair inside their own frames, 0-1: the share of the pairing marks that lie
// inside frames, scaled down below one such mark per entry, where pairing proves nothing
double pairingOf(const WindowFigures &w)
{
    const double marks = w.within + w.across;
    if (marks <= 0.0)
        return 0.0;
    return w.within / marks * qMin(1.0, w.within / LabelThresholds().progressiveWithin);
}

const QList<Curve> &curves()
{
    static const QList<Curve> all {
        {tr("motion"), QColor(0x20, 0x20, 0x20), Qt::SolidLine,
            [](const WindowFigures &w) { return w.motion; }},
        {tr("3:2 share"), scanTypeColour(ScanType::Telecine), Qt::DashLine,
            [](const WindowFigures &w) { return w.telecineShare; }},
        {tr("field pairing"), QColor(0x00, 0x7a, 0x5a), Qt::DotLine, pairingOf},
    };
    return all;
}

bool isDark(const QColor &colour)
{
    return 0.2126 * colour.redF() + 0.7152 * colour.greenF() + 0.0722 * colour.blueF() < 0.45;
}

QString titleRest(const TimelineSubject &s)
{
    return u"  \u2014  "_s + tr("verdict: %1").arg(s.verdict) + u"  \u2014  "_s
        + tr("timeline: %1").arg(s.insight.summary);
}

// The lines under the title, each wrapped at the picture's width
QStringList noteLines(const TimelineSubject &s)
{
    QStringList lines {fieldOrderLine(s.insight.fieldOrder)};
    for (const InsightWarning &w : s.insight.warnings)
        lines.append(tr("warning: %1").arg(w.text));
    return lines;
}

qreal wrappedHeight(const QFontMetricsF &metrics, qreal width, const QString &text)
{
    return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
}

qreal headerHeight(const QFontMetricsF &metrics, qreal width, const TimelineSubject &s)
{
    qreal height = metrics.height();
    for (const QString &line : noteLines(s))
        height += wrappedHeight(metrics, width, line);
    return height;
}

// One entry of the legend: a sample (a swatch, a break mark or a stretch of curve) and its name
struct LegendItem
{
    enum Kind
    {
        Swatch,
        BreakMark,
        CurveSample
    };
    Kind kind;
    QString name;
    QColor colour;
    Qt::PenStyle style = Qt::SolidLine;
    QPointF at; // the sample's top left, once laid out
};

// The curves' entries begin a row of their own: the colours of the strip come first

QList<LegendItem> legendItems()
{
    QList<LegendItem> items;
    for (const ScanType type : allTypes)
        items.append(
            {LegendItem::Swatch, scanTypeName(type), scanTypeColour(type), Qt::SolidLine, {}});
    items.append({LegendItem::BreakMark, tr("cadence break"), textColour, Qt::SolidLine, {}});
    for (const Curve &c : curves())
        items.append({LegendItem::CurveSample, c.name, c.colour, c.style, {}});
    return items;
}

qreal sampleWidth(const QFontMetricsF &metrics)
{
    return 1.8 * metrics.height();
}

// Lays the legend out in rows from left within width; gives the rows used
int layOutLegend(
    QList<LegendItem> &items, const QFontMetricsF &metrics, QPointF topLeft, qreal width)
{
    const qreal lh = metrics.height();
    qreal x = 0.0;
    int row = 0;
    for (LegendItem &item : items) {
        const qreal itemWidth
            = sampleWidth(metrics) + 0.4 * lh + metrics.horizontalAdvance(item.name);
        const bool firstCurve = item.kind == LegendItem::CurveSample && &item != &items.front()
            && (&item - 1)->kind != LegendItem::CurveSample;
        if (x > 0.0 && (x + itemWidth > width || firstCurve)) {
            x = 0.0;
            ++row;
        }
        item.at = topLeft + QPointF(x, row * legendRowLines * lh);
        x += itemWidth + 1.2 * lh;
    }
    return row + 1;
}

qreal legendHeight(const QFontMetricsF &metrics, qreal width)
{
    QList<LegendItem> items = legendItems();
    return layOutLegend(items, metrics, QPointF(), width) * legendRowLines * metrics.height();
}

// The axis's step in seconds: the shortest of the usual ones whose labels do not touch
double axisStep(double seconds, qreal width, qreal labelWidth)
{
    static const double steps[] = {
        0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 14400, 36000};
    for (const double step : steps) {
        if (width * step / seconds >= labelWidth)
            return step;
    }
    return seconds;
}

QString axisLabel(double seconds, bool withMilliseconds)
{
    const QString text = timecode(seconds);
    return withMilliseconds ? text : text.first(8);
}

// A curve with as many points as a long source has windows (14,400 for two hours) keeps, in
// each half pixel of width, its first and last point and its highest and lowest: it looks the
// same, and a file holds a few thousand points in place of tens of thousands
QPolygonF thinnedOut(const QPolygonF &points)
{
    QPolygonF kept;
    qsizetype first = 0;
    while (first < points.size()) {
        const qreal column = std::floor(points[first].x() * 2);
        qsizetype end = first;
        qsizetype lowest = first, highest = first;
        while (end < points.size() && std::floor(points[end].x() * 2) == column) {
            if (points[end].y() > points[lowest].y())
                lowest = end;
            if (points[end].y() < points[highest].y())
                highest = end;
            ++end;
        }
        for (const qsizetype i : {first, qMin(lowest, highest), qMax(lowest, highest), end - 1}) {
            if (kept.isEmpty() || kept.constLast() != points[i])
                kept.append(points[i]);
        }
        first = end;
    }
    return kept;
}

void drawBreakMark(QPainter &painter, qreal x, qreal top, qreal height)
{
    QPainterPath mark;
    mark.moveTo(x - 0.45 * height, top);
    mark.lineTo(x + 0.45 * height, top);
    mark.lineTo(x, top + height);
    mark.closeSubpath();
    painter.fillPath(mark, textColour);
}

} // namespace

QColor scanTypeColour(ScanType type)
{
    switch (type) {
    case ScanType::Progressive:
        return QColor(0x00, 0x9e, 0x73); // bluish green
    case ScanType::Interlaced:
        return QColor(0xd5, 0x5e, 0x00); // vermillion
    case ScanType::Telecine:
        return QColor(0x00, 0x72, 0xb2); // blue
    case ScanType::Irregular:
        return QColor(0xcc, 0x79, 0xa7); // reddish purple
    case ScanType::NoMotion:
        return QColor(0xc8, 0xc8, 0xc8); // light grey
    case ScanType::Undetermined:
        break;
    }
    return QColor(0xf0, 0xe4, 0x42); // yellow
}

QString fieldOrderLine(const FieldOrderFinding &f)
{
    if (f.method == u"none") {
        // The finding says why it holds nothing: FFmpeg was not there, or gave no answer in time
        if (f.evidence == fieldOrderFinding(std::nullopt, std::nullopt).evidence)
            return tr("field order unknown (FFmpeg not found)");
        return tr("field order unknown: %1").arg(f.evidence);
    }
    return tr("field order: declared %1, content %2")
        .arg(fieldOrderName(f.declared), fieldOrderName(f.content));
}

QString printableName(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            shown += u'\\' + QString::number(c.unicode(), 8).rightJustified(3, u'0');
        else
            shown += c;
    }
    return shown;
}

QString insightToolTip(const QString &verdict, const Insight &insight)
{
    return tr("answer: %1").arg(insight.answer.text()) + u'\n' + tr("verdict: %1").arg(verdict)
        + u'\n' + tr("timeline: %1").arg(insight.summary) + u'\n'
        + fieldOrderLine(insight.fieldOrder);
}

qreal timelineHeight(
    const QFontMetricsF &metrics, qreal width, const TimelineSubject &subject, qreal curveLines)
{
    const qreal lh = metrics.height();
    return headerHeight(metrics, width, subject)
        + (3 * gapLines + breakMarkLines + stripLines + axisLines + curveLines) * lh
        + legendHeight(metrics, width);
}

void paintTimeline(QPainter &painter, const QRectF &area, const TimelineSubject &subject)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = painter.font();
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(font, painter.device());
    const QFontMetricsF boldMetrics(bold, painter.device());
    const qreal lh = metrics.height();
    const Insight &insight = subject.insight;
    const Timeline &t = insight.timeline;

    // The title: the file name (shortened in its middle where the width needs it), the verdict
    // and the summary; then the field order and the warnings, wrapped
    qreal y = area.top();
    painter.setPen(textColour);
    const QString rest = metrics.elidedText(titleRest(subject), Qt::ElideRight, area.width() * 0.7);
    const qreal nameWidth = area.width() - metrics.horizontalAdvance(rest);
    const QString name
        = boldMetrics.elidedText(
            printableName(QFileInfo(subject.source).fileName()), Qt::ElideMiddle, nameWidth);
    painter.setFont(bold);
    painter.drawText(QPointF(area.left(), y + boldMetrics.ascent()), name);
    painter.setFont(font);
    painter.drawText(
        QPointF(area.left() + boldMetrics.horizontalAdvance(name), y + metrics.ascent()), rest);
    y += lh;
    const QStringList notes = noteLines(subject);
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const qreal height = wrappedHeight(metrics, area.width(), notes[i]);
        painter.setPen(i == 0 ? textColour : warningColour);
        painter.drawText(QRectF(area.left(), y, area.width(), height),
            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, notes[i]);
        y += height;
    }
    y += gapLines * lh;

    // The plot's width: room for the scale's labels on the left and half a timecode either side
    const qreal timeWidth = metrics.horizontalAdvance(axisLabel(0.0, true));
    const qreal left = area.left()
        + qMax(metrics.horizontalAdvance(u"0.5"_s) + 0.6 * lh, timeWidth / 2 + 0.2 * lh);
    const qreal right = area.right() - timeWidth / 2 - 0.2 * lh;
    const qreal plotWidth = qMax(1.0, right - left);
    int frames = qMax(1, t.analysedFrames);
    for (const Segment &s : t.segments)
        frames = qMax(frames, s.endFrame);
    const auto xOf = [&](double frame) { return left + plotWidth * frame / frames; };

    // The strip: a band per segment, its type written in where it fits
    const qreal stripTop = y + breakMarkLines * lh;
    const qreal stripHeight = stripLines * lh;
    const QRectF strip(left, stripTop, plotWidth, stripHeight);
    painter.fillRect(strip, QColor(0xf4, 0xf4, 0xf4));
    for (const Segment &s : t.segments) {
        const QRectF band(
            xOf(s.firstFrame), stripTop, xOf(s.endFrame) - xOf(s.firstFrame), stripHeight);
        const QColor colour = scanTypeColour(s.type);
        painter.fillRect(band, colour);
        const QString label = scanTypeName(s.type);
        if (metrics.horizontalAdvance(label) + 0.6 * lh <= band.width()) {
            painter.setPen(isDark(colour) ? Qt::white : textColour);
            painter.drawText(band, Qt::AlignCenter, label);
        }
    }
    // A thin white seam between bands keeps two neighbours of one colour family apart
    painter.setPen(QPen(Qt::white, 1.0));
    for (qsizetype i = 1; i < t.segments.size(); ++i) {
        const qreal x = xOf(t.segments[i].firstFrame);
        painter.drawLine(QPointF(x, stripTop), QPointF(x, stripTop + stripHeight));
    }
    if (t.segments.isEmpty()) {
        painter.setPen(textColour);
        painter.drawText(strip, Qt::AlignCenter, tr("no timeline: too little video was analysed"));
    }
    // Breaks closer than a mark's width share one mark; where they are that close their lines
    // would hide the band, so sparse breaks cross the strip and dense ones only notch its top
    const qreal markHeight = breakMarkLines * lh * 0.85;
    const bool sparse = t.cadenceBreaks.size() * markHeight <= plotWidth;
    painter.setPen(QPen(textColour, sparse ? 1.5 : 1.0));
    qreal lastMark = -1e9;
    qreal lastLine = -1e9;
    for (const int frame : t.cadenceBreaks) {
        const qreal x = xOf(frame);
        if (x - lastMark >= markHeight) {
            drawBreakMark(painter, x, y, markHeight);
            lastMark = x;
        }
        if (x - lastLine >= 1.0) {
            painter.drawLine(QPointF(x, stripTop),
                QPointF(x, stripTop + (sparse ? stripHeight : stripHeight / 4)));
            lastLine = x;
        }
    }
    painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(strip);

    // The axis: ticks at a step whose timecodes do not touch
    const qreal axisTop = stripTop + stripHeight;
    painter.setPen(QPen(textColour, 1.0));
    if (t.clock.fps > 0.0 && frames > 0) {
        const double seconds = t.seconds(frames);
        // Whole seconds need no milliseconds, and their shorter labels allow a shorter step
        double step
            = axisStep(seconds, plotWidth, metrics.horizontalAdvance(axisLabel(0, false)) + lh);
        if (step < 1.0)
            step = axisStep(seconds, plotWidth, timeWidth + lh);
        for (int i = 0; i * step <= seconds + 1e-9; ++i) {
            // The strip is drawn by frames, which a variable rate spreads unevenly over time
            const qreal x = left + plotWidth * t.clock.frameAt(i * step) / frames;
            painter.drawLine(QPointF(x, axisTop), QPointF(x, axisTop + 0.35 * lh));
            const QString label = axisLabel(i * step, step < 1.0);
            const qreal width = metrics.horizontalAdvance(label);
            painter.drawText(QPointF(x - width / 2, axisTop + 0.35 * lh + metrics.ascent()), label);
        }
    }

    // The curves of the windows, on one scale from 0 to 1
    const qreal curvesTop = axisTop + (axisLines + gapLines) * lh;
    const qreal legendTop = area.bottom() - legendHeight(metrics, area.width());
    const qreal curvesBottom = qMax(curvesTop + lh, legendTop - gapLines * lh);
    const QRectF plot(left, curvesTop, plotWidth, curvesBottom - curvesTop);
    // A curve at 0 or 1 runs inside the frame, not on it
    const QRectF scale = plot.adjusted(0, 0.3 * lh, 0, -0.3 * lh);
    const auto yOf = [&](double value) {
        return scale.bottom() - scale.height() * std::clamp(value, 0.0, 1.0);
    };
    painter.fillRect(plot, QColor(0xfc, 0xfc, 0xfc));
    for (const double level : {0.0, 0.5, 1.0}) {
        painter.setPen(QPen(gridColour, 1.0));
        painter.drawLine(QPointF(plot.left(), yOf(level)), QPointF(plot.right(), yOf(level)));
        const QString label = level == 0.5 ? u"0.5"_s : QString::number(int(level));
        painter.setPen(textColour);
        painter.drawText(QPointF(plot.left() - 0.3 * lh - metrics.horizontalAdvance(label),
                             yOf(level) + metrics.ascent() / 2 - metrics.descent() / 2),
            label);
    }
    // The segments' bounds run on through the curves, faintly, to show which signal made them
    painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1.0, Qt::DashLine));
    for (qsizetype i = 1; i < t.segments.size(); ++i) {
        const qreal x = xOf(t.segments[i].firstFrame);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    for (const Curve &curve : curves()) {
        QPolygonF points;
        for (const WindowFigures &w : t.windows)
            points.append(QPointF(xOf((w.firstFrame + w.endFrame) / 2.0), yOf(curve.value(w))));
        points = thinnedOut(points);
        painter.setPen(QPen(curve.colour, 1.8, curve.style, Qt::FlatCap, Qt::RoundJoin));
        painter.drawPolyline(points);
    }
    painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.0));
    painter.drawRect(plot);

    // The legend: every type's colour, the break mark and the curves
    QList<LegendItem> items = legendItems();
    layOutLegend(items, metrics, QPointF(area.left(), legendTop + 0.2 * lh), area.width());
    const qreal sample = sampleWidth(metrics);
    for (const LegendItem &item : items) {
        const QRectF box(item.at, QSizeF(sample, 0.8 * lh));
        switch (item.kind) {
        case LegendItem::Swatch:
            painter.fillRect(box, item.colour);
            painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.0));
            painter.drawRect(box);
            break;
        case LegendItem::BreakMark:
            drawBreakMark(painter, box.center().x(), box.top(), box.height());
            break;
        case LegendItem::CurveSample:
            painter.setPen(QPen(item.colour, 1.8, item.style, Qt::FlatCap));
            painter.drawLine(
                QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
            break;
        }
        painter.setPen(textColour);
        painter.drawText(QPointF(box.right() + 0.4 * lh,
                             box.center().y() + metrics.ascent() / 2 - metrics.descent() / 2),
            item.name);
    }
    painter.restore();
}

void paintSummaryMark(QPainter &painter, const QRectF &area, const Insight &insight)
{
    painter.save();
    const Timeline &t = insight.timeline;
    if (insight.answer.family == u"mixed" && !t.segments.isEmpty()) {
        const double frames
            = qMax(1, t.segments.constLast().endFrame - t.segments.constFirst().firstFrame);
        for (const Segment &s : t.segments) {
            const qreal x0 = area.left()
                + area.width() * (s.firstFrame - t.segments.constFirst().firstFrame) / frames;
            const qreal x1 = area.left()
                + area.width() * (s.endFrame - t.segments.constFirst().firstFrame) / frames;
            painter.fillRect(
                QRectF(x0, area.top(), x1 - x0, area.height()), scanTypeColour(s.type));
        }
    } else {
        ScanType type = ScanType::NoMotion; // also too short to tell
        for (const ScanType candidate : allTypes) {
            if (insight.answer.family == scanTypeName(candidate))
                type = candidate;
        }
        painter.fillRect(area, scanTypeColour(type));
    }
    painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

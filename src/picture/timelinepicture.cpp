#include "timelinepicture.h"

#include "report/answertext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>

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

constexpr Rgb white {0xff, 0xff, 0xff};
constexpr Rgb textColour {0x20, 0x20, 0x20};
constexpr Rgb warningColour {0xa3, 0x3b, 0x00}; // a darker vermillion, readable on white
constexpr Rgb gridColour {0xd8, 0xd8, 0xd8};
constexpr Rgb frameColour {0x90, 0x90, 0x90};

// The window signals, each in a colour and a dash of its own so that they part without colour
struct Curve
{
    QString name;
    Rgb colour;
    Dash dash;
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
        {tr("motion"), Rgb {0x20, 0x20, 0x20}, Dash::Solid,
            [](const WindowFigures &w) { return w.motion; }},
        {tr("3:2 share"), scanTypeColour(ScanType::Telecine), Dash::Dashed,
            [](const WindowFigures &w) { return w.telecineShare; }},
        {tr("field pairing"), Rgb {0x00, 0x7a, 0x5a}, Dash::Dotted, pairingOf},
    };
    return all;
}

// A colour's relative luminance, as the contrast of text is measured (WCAG 2)
double luminanceOf(Rgb colour)
{
    const auto linear = [](quint8 channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green)
        + 0.0722 * linear(colour.blue);
}

QString titleRest(const TimelineSubject &s)
{
    return u"  \u2014  "_s + tr("verdict: %1").arg(s.verdict) + u"  \u2014  "_s
        + tr("timeline: %1").arg(summaryName(s.insight.summary));
}

// The lines under the title, each wrapped at the picture's width
QStringList noteLines(const TimelineSubject &s)
{
    if (!s.notes)
        return {};
    QStringList lines {fieldOrderLine(s.insight.fieldOrder)};
    for (const InsightWarning &w : s.insight.warnings)
        lines.append(tr("warning: %1").arg(w.text));
    return lines;
}

qreal headerHeight(const TextMetrics &metrics, qreal width, const TimelineSubject &s)
{
    qreal height = metrics.lineHeight();
    for (const QString &line : noteLines(s))
        height += wrappedLines(metrics, line, width).size() * metrics.lineHeight();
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
    Rgb colour;
    Dash dash = Dash::Solid;
    QPointF at; // the sample's top left, once laid out
};

// The curves' entries begin a row of their own: the colours of the strip come first

QList<LegendItem> legendItems()
{
    QList<LegendItem> items;
    for (const ScanType type : allTypes)
        items.append(
            {LegendItem::Swatch, scanTypeName(type), scanTypeColour(type), Dash::Solid, {}});
    items.append({LegendItem::BreakMark, tr("cadence break"), textColour, Dash::Solid, {}});
    for (const Curve &c : curves())
        items.append({LegendItem::CurveSample, c.name, c.colour, c.dash, {}});
    return items;
}

qreal sampleWidth(const TextMetrics &metrics)
{
    return 1.8 * metrics.lineHeight();
}

// Lays the legend out in rows from left within width; gives the rows used
int layOutLegend(QList<LegendItem> &items, const TextMetrics &metrics, QPointF topLeft, qreal width)
{
    const qreal lh = metrics.lineHeight();
    qreal x = 0.0;
    int row = 0;
    for (LegendItem &item : items) {
        const qreal itemWidth = sampleWidth(metrics) + 0.4 * lh + metrics.advance(item.name);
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

qreal legendHeight(const TextMetrics &metrics, qreal width)
{
    QList<LegendItem> items = legendItems();
    return layOutLegend(items, metrics, QPointF(), width) * legendRowLines * metrics.lineHeight();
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
QList<QPointF> thinnedOut(const QList<QPointF> &points)
{
    QList<QPointF> kept;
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

void drawBreakMark(PictureCanvas &canvas, qreal x, qreal top, qreal height)
{
    canvas.fillPolygon({QPointF(x - 0.45 * height, top), QPointF(x + 0.45 * height, top),
                           QPointF(x, top + height)},
        textColour);
}

// Text placed by its box's top left, one line
void textAt(
    PictureCanvas &canvas, QPointF topLeft, const QString &text, Rgb colour, bool bold = false)
{
    canvas.text(QPointF(topLeft.x(), topLeft.y() + canvas.ascent()), text, colour, bold);
}

} // namespace

Rgb scanTypeColour(ScanType type)
{
    switch (type) {
    case ScanType::Progressive:
        return {0x00, 0x9e, 0x73}; // bluish green
    case ScanType::Interlaced:
        return {0xd5, 0x5e, 0x00}; // vermillion
    case ScanType::Telecine:
        return {0x00, 0x72, 0xb2}; // blue
    case ScanType::Irregular:
        return {0xcc, 0x79, 0xa7}; // reddish purple
    case ScanType::NoMotion:
        return {0xc8, 0xc8, 0xc8}; // light grey
    case ScanType::Undetermined:
        break;
    }
    return {0xf0, 0xe4, 0x42}; // yellow
}

double contrastRatio(Rgb a, Rgb b)
{
    const double la = luminanceOf(a), lb = luminanceOf(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

Rgb labelColourOn(Rgb background)
{
    // The picture's own text colour or white, whichever stands out more; black where neither
    // reaches the 4.5:1 that text needs (the vermillion)
    const Rgb better = contrastRatio(white, background) > contrastRatio(textColour, background)
        ? white
        : textColour;
    return contrastRatio(better, background) >= 4.5 ? better : Rgb {0, 0, 0};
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
    return tr("answer: %1").arg(answerText(insight.answer)) + u'\n' + tr("verdict: %1").arg(verdict)
        + u'\n' + tr("timeline: %1").arg(summaryName(insight.summary)) + u'\n'
        + fieldOrderLine(insight.fieldOrder);
}

qreal timelineHeight(
    const TextMetrics &metrics, qreal width, const TimelineSubject &subject, qreal curveLines)
{
    const qreal lh = metrics.lineHeight();
    return headerHeight(metrics, width, subject)
        + (3 * gapLines + breakMarkLines + stripLines + axisLines + curveLines) * lh
        + legendHeight(metrics, width);
}

void paintTimeline(PictureCanvas &canvas, const QRectF &area, const TimelineSubject &subject)
{
    const qreal lh = canvas.lineHeight();
    const Insight &insight = subject.insight;
    const Timeline &t = insight.timeline;

    // The title: the file name (shortened in its middle where the width needs it), the verdict
    // and the summary; then the field order and the warnings, wrapped
    qreal y = area.top();
    const QString rest = elidedText(canvas, titleRest(subject), Elision::Right, area.width() * 0.7);
    const qreal nameWidth = area.width() - canvas.advance(rest);
    const QString name = elidedText(canvas, printableName(QFileInfo(subject.source).fileName()),
        Elision::Middle, nameWidth, true);
    textAt(canvas, QPointF(area.left(), y), name, textColour, true);
    textAt(canvas, QPointF(area.left() + canvas.advance(name, true), y), rest, textColour);
    y += lh;
    const QStringList notes = noteLines(subject);
    for (qsizetype i = 0; i < notes.size(); ++i) {
        for (const QString &line : wrappedLines(canvas, notes[i], area.width())) {
            textAt(canvas, QPointF(area.left(), y), line, i == 0 ? textColour : warningColour);
            y += lh;
        }
    }
    y += gapLines * lh;

    // The plot's width: room for the scale's labels on the left and half a timecode either side
    const qreal timeWidth = canvas.advance(axisLabel(0.0, true));
    const qreal left
        = area.left() + qMax(canvas.advance(u"0.5"_s) + 0.6 * lh, timeWidth / 2 + 0.2 * lh);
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
    canvas.fillRect(strip, Rgb {0xf4, 0xf4, 0xf4});
    for (const Segment &s : t.segments) {
        const QRectF band(
            xOf(s.firstFrame), stripTop, xOf(s.endFrame) - xOf(s.firstFrame), stripHeight);
        const Rgb colour = scanTypeColour(s.type);
        canvas.fillRect(band, colour);
        const QString label = scanTypeName(s.type);
        if (canvas.advance(label) + 0.6 * lh <= band.width())
            canvas.centredText(band, label, labelColourOn(colour));
    }
    // A thin white seam between bands keeps two neighbours of one colour family apart
    for (qsizetype i = 1; i < t.segments.size(); ++i) {
        const qreal x = xOf(t.segments[i].firstFrame);
        canvas.line(QPointF(x, stripTop), QPointF(x, stripTop + stripHeight), {white, 1.0});
    }
    if (t.segments.isEmpty())
        canvas.centredText(strip, tr("no timeline: too little video was analysed"), textColour);
    // Breaks closer than a mark's width share one mark; where they are that close their lines
    // would hide the band, so sparse breaks cross the strip and dense ones only notch its top
    const qreal markHeight = breakMarkLines * lh * 0.85;
    const bool sparse = t.cadenceBreaks.size() * markHeight <= plotWidth;
    const Stroke breakLine {textColour, sparse ? 1.5 : 1.0};
    qreal lastMark = -1e9;
    qreal lastLine = -1e9;
    for (const int frame : t.cadenceBreaks) {
        const qreal x = xOf(frame);
        if (x - lastMark >= markHeight) {
            drawBreakMark(canvas, x, y, markHeight);
            lastMark = x;
        }
        if (x - lastLine >= 1.0) {
            canvas.line(QPointF(x, stripTop),
                QPointF(x, stripTop + (sparse ? stripHeight : stripHeight / 4)), breakLine);
            lastLine = x;
        }
    }
    canvas.strokeRect(strip, {frameColour, 1.0});

    // The axis: ticks at a step whose timecodes do not touch
    const qreal axisTop = stripTop + stripHeight;
    const QList<SourceRange> &ranges = t.clock.ranges;
    // Ranges spread across the source: a gap between each two, and each range's start on the
    // axis, where their timecodes do not touch
    for (qsizetype i = 1; i < ranges.size(); ++i) {
        const qreal x = xOf(ranges[i].firstFrame);
        canvas.line(QPointF(x, stripTop), QPointF(x, stripTop + stripHeight), {white, 3.0});
        canvas.line(QPointF(x, stripTop), QPointF(x, stripTop + stripHeight),
            {textColour, 1.0, Dash::Dashed});
    }
    if (!ranges.isEmpty() && t.clock.fps > 0.0 && frames > 0) {
        qreal lastEnd = -1e9;
        for (const SourceRange &range : ranges) {
            const qreal x = xOf(range.firstFrame);
            const QString label = axisLabel(t.seconds(range.firstFrame), false);
            const qreal width = canvas.advance(label);
            canvas.line(QPointF(x, axisTop), QPointF(x, axisTop + 0.35 * lh), {textColour, 1.0});
            if (x - width / 2 < lastEnd + 0.5 * lh)
                continue;
            textAt(canvas, QPointF(x - width / 2, axisTop + 0.35 * lh), label, textColour);
            lastEnd = x + width / 2;
        }
    } else if (t.clock.fps > 0.0 && frames > 0) {
        const double seconds = t.seconds(frames);
        // Whole seconds need no milliseconds, and their shorter labels allow a shorter step
        double step = axisStep(seconds, plotWidth, canvas.advance(axisLabel(0, false)) + lh);
        if (step < 1.0)
            step = axisStep(seconds, plotWidth, timeWidth + lh);
        for (int i = 0; i * step <= seconds + 1e-9; ++i) {
            // The strip is drawn by frames, which a variable rate spreads unevenly over time
            const qreal x = left + plotWidth * t.clock.frameAt(i * step) / frames;
            canvas.line(QPointF(x, axisTop), QPointF(x, axisTop + 0.35 * lh), {textColour, 1.0});
            const QString label = axisLabel(i * step, step < 1.0);
            textAt(canvas, QPointF(x - canvas.advance(label) / 2, axisTop + 0.35 * lh), label,
                textColour);
        }
    }

    // The curves of the windows, on one scale from 0 to 1
    const qreal curvesTop = axisTop + (axisLines + gapLines) * lh;
    const qreal legendTop = area.bottom() - legendHeight(canvas, area.width());
    const qreal curvesBottom = qMax(curvesTop + lh, legendTop - gapLines * lh);
    const QRectF plot(left, curvesTop, plotWidth, curvesBottom - curvesTop);
    // A curve at 0 or 1 runs inside the frame, not on it
    const QRectF scale = plot.adjusted(0, 0.3 * lh, 0, -0.3 * lh);
    const auto yOf = [&](double value) {
        return scale.bottom() - scale.height() * std::clamp(value, 0.0, 1.0);
    };
    // A text's baseline that centres its letters on a height
    const qreal centring = (canvas.ascent() - canvas.descent()) / 2;
    canvas.fillRect(plot, Rgb {0xfc, 0xfc, 0xfc});
    for (const double level : {0.0, 0.5, 1.0}) {
        canvas.line(
            QPointF(plot.left(), yOf(level)), QPointF(plot.right(), yOf(level)), {gridColour, 1.0});
        const QString label = level == 0.5 ? u"0.5"_s : QString::number(int(level));
        canvas.text(QPointF(plot.left() - 0.3 * lh - canvas.advance(label), yOf(level) + centring),
            label, textColour);
    }
    // The segments' bounds run on through the curves, faintly, to show which signal made them
    for (qsizetype i = 1; i < t.segments.size(); ++i) {
        const qreal x = xOf(t.segments[i].firstFrame);
        canvas.line(QPointF(x, plot.top()), QPointF(x, plot.bottom()),
            {Rgb {0xb0, 0xb0, 0xb0}, 1.0, Dash::Dashed});
    }
    for (qsizetype i = 1; i < ranges.size(); ++i) {
        const qreal x = xOf(ranges[i].firstFrame);
        canvas.line(QPointF(x, plot.top()), QPointF(x, plot.bottom()), {white, 3.0});
    }
    for (const Curve &curve : curves()) {
        QList<QPointF> points;
        points.reserve(t.windows.size());
        for (const WindowFigures &w : t.windows)
            points.append(QPointF(xOf((w.firstFrame + w.endFrame) / 2.0), yOf(curve.value(w))));
        canvas.polyline(thinnedOut(points), {curve.colour, 1.8, curve.dash});
    }
    canvas.strokeRect(plot, {frameColour, 1.0});

    // The legend: every type's colour, the break mark and the curves
    QList<LegendItem> items = legendItems();
    layOutLegend(items, canvas, QPointF(area.left(), legendTop + 0.2 * lh), area.width());
    const qreal sample = sampleWidth(canvas);
    for (const LegendItem &item : items) {
        const QRectF box(item.at, QSizeF(sample, 0.8 * lh));
        switch (item.kind) {
        case LegendItem::Swatch:
            canvas.fillRect(box, item.colour);
            canvas.strokeRect(box, {frameColour, 1.0});
            break;
        case LegendItem::BreakMark:
            drawBreakMark(canvas, box.center().x(), box.top(), box.height());
            break;
        case LegendItem::CurveSample:
            canvas.line(QPointF(box.left(), box.center().y()),
                QPointF(box.right(), box.center().y()), {item.colour, 1.8, item.dash});
            break;
        }
        canvas.text(
            QPointF(box.right() + 0.4 * lh, box.center().y() + centring), item.name, textColour);
    }
}

void paintSummaryMark(PictureCanvas &canvas, const QRectF &area, const Insight &insight)
{
    const Timeline &t = insight.timeline;
    if (insight.answer.family == Summary::Mixed && !t.segments.isEmpty()) {
        const double frames
            = qMax(1, t.segments.constLast().endFrame - t.segments.constFirst().firstFrame);
        for (const Segment &s : t.segments) {
            const qreal x0 = area.left()
                + area.width() * (s.firstFrame - t.segments.constFirst().firstFrame) / frames;
            const qreal x1 = area.left()
                + area.width() * (s.endFrame - t.segments.constFirst().firstFrame) / frames;
            canvas.fillRect(QRectF(x0, area.top(), x1 - x0, area.height()), scanTypeColour(s.type));
        }
    } else {
        // Too short to tell is shown as no motion
        canvas.fillRect(
            area, scanTypeColour(scanTypeOf(insight.answer.family).value_or(ScanType::NoMotion)));
    }
    canvas.strokeRect(area.adjusted(0.5, 0.5, -0.5, -0.5), {Rgb {0x50, 0x50, 0x50}, 1.0});
}

#pragma once

#include "insight/insight.h"
#include "picturecanvas.h"

#include <QRectF>
#include <QString>

// What a timeline picture shows of one source: its file name, the 20-rule verdict and the
// insight of its two passes
struct TimelineSubject
{
    QString source; // the path; the title gives its file name
    QString verdict;
    Insight insight;
    // The field order and the warnings under the title; left out where they stand beside the
    // picture already (the window's details)
    bool notes = true;
};

// A name as the picture shows it: control characters, which neither a picture nor XML can
// hold, written as an escape (\001), as the command line writes them
QString printableName(const QString &name);

// The colour of a segment type: the palette of Okabe and Ito, which people with any common
// colour vision deficiency tell apart, and greys for what has no family
Rgb scanTypeColour(ScanType type);

// The contrast of two colours as WCAG 2 measures it, from 1:1 to 21:1
double contrastRatio(Rgb a, Rgb b);

// The colour of a text written on a background, at a contrast of 4.5:1 at least
Rgb labelColourOn(Rgb background);

// "field order: declared top-first, content bottom-first", or "field order unknown (FFmpeg not
// found)" when FFmpeg could not be asked, or "field order unknown: WHY" when it gave no answer
QString fieldOrderLine(const FieldOrderFinding &fieldOrder);

// The lines of a source's tooltip: its answer, its verdict, the timeline's summary and the field
// order
QString insightToolTip(const QString &verdict, const Insight &insight);

// The picture, filling area: a title (file name, verdict, summary, field order, warnings), a strip
// with a band per segment and ticks at the cadence breaks, an axis with timecodes, the window
// signals as curves on one 0-1 scale, and a legend. Text is laid out in the canvas's font.
void paintTimeline(PictureCanvas &canvas, const QRectF &area, const TimelineSubject &subject);

// The height the picture needs at a width in a font: the title's lines wrap, the curves get
// curveLines lines of text in height
qreal timelineHeight(
    const TextMetrics &metrics, qreal width, const TimelineSubject &subject, qreal curveLines = 7);

// A small mark of the answer for a list row: the family's colour, or for a mixed source the
// colours of its segments side by side in their shares
void paintSummaryMark(PictureCanvas &canvas, const QRectF &area, const Insight &insight);

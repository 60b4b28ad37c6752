/*
 * Turns a source's verdict and insight into an indented plain-text report, appended line by line
 * to one string under the source's path. Segments and cadence breaks come from the row builders
 * with frame numbers already converted to the source's, while ranges, field order changes and the
 * suggestion's segments are read straight from the insight and converted here through the
 * timeline. The sections for ranges, segments, breaks and order changes are left out when their
 * lists are empty.
 */
#include "explaintext.h"

#include "answertext.h"
#include "segmentrows.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Insight", text);
}

QString seconds(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

QString explainText(
    const QString &source, const QString &verdict, const Insight &insight, const QString &command)
{
    const Timeline &t = insight.timeline;
    QString text = source + u'\n';
    text += u"  "_s + tr("answer:") + u' ' + answerText(insight.answer) + u" ("_s
        + insight.answer.why + u")\n"_s;
    text += u"  "_s + tr("verdict:") + u' ' + verdict + u'\n';
    // A rate of zero or less means unknown, so it is tested before the variable case could print
    // it. The text is filled in fully here, leaving no marker for the arg calls below to catch.
    const QString rate = t.clock.fps <= 0.0 ? tr("frame rate unknown")
        : t.clock.isVariable()
        ? tr("variable frame rate, %1 fps on average").arg(QString::number(t.clock.fps, 'f', 3))
        : tr("%1 fps").arg(QString::number(t.clock.fps, 'f', 3));
    // With ranges, the clock's position at analysedFrames would count the skipped stretches too,
    // so the analysed length is then taken as a duration of that many frames.
    text += u"  "_s + tr("timeline:") + u' ' + summaryName(insight.summary) + u" ("_s
        + tr("%1, %2 frames, %3 s analysed, windows of %4 s every %5 s")
              .arg(rate)
              .arg(t.analysedFrames)
              .arg(seconds(t.clock.ranges.isEmpty() ? t.seconds(t.analysedFrames)
                                                    : t.clock.duration(t.analysedFrames)),
                  seconds(t.clock.duration(t.windowFrames)), seconds(t.clock.duration(t.hopFrames)))
        + u")\n"_s;
    if (!t.clock.ranges.isEmpty()) {
        QStringList ranges;
        for (const SourceRange &range : t.clock.ranges) {
            // Range frames are counted in the analysed sequence and the end is exclusive: 500 plus
            // 250 frames gives 750, which is already the first frame of a range that follows, so
            // secondsAtEnd is asked for the time where frame 749 ends.
            ranges.append(timecode(t.seconds(range.firstFrame)) + u'-'
                + timecode(t.secondsAtEnd(range.firstFrame + range.frames)));
        }
        text += u"  "_s + tr("ranges analysed:") + u' ' + ranges.join(u", "_s) + u'\n';
    }
    text += u"  "_s + tr("analysed:") + u' ' + shareText(insight.share)
        + (insight.share.isWhole() ? QString() : tr("; the rest is unseen")) + u'\n';
    if (!t.segments.isEmpty()) {
        text += QString::asprintf("    %-13s %9s %9s  %-12s  %-12s  %s\n", "type", "frame", "to",
            "start", "end", "pattern");
        for (const SegmentRow &row : segmentRows(insight)) {
            // trimmed() drops the padding left behind by an empty pattern, but also the indent and
            // the line end, so both are put back.
            text += QString::asprintf("    %-13s %9d %9d  %-12s  %-12s  %s\n",
                        qPrintable(scanTypeName(row.type)), row.firstFrame, row.endFrame,
                        qPrintable(timecode(row.start)), qPrintable(timecode(row.end)),
                        qPrintable(pulldownName(row.pulldown)))
                        .trimmed()
                        .prepend(u"    "_s)
                + u'\n';
        }
    }
    if (!t.cadenceBreaks.isEmpty()) {
        QStringList breaks;
        for (const BreakRow &row : breakRows(t))
            breaks.append(u"%1 (%2)"_s.arg(row.frame).arg(timecode(row.at)));
        text += u"  "_s + tr("cadence breaks at frames:") + u' ' + breaks.join(u", "_s) + u'\n';
    }
    const FieldOrderFinding &f = insight.fieldOrder;
    text += u"  "_s
        + tr("field order: declared %1, content %2")
              .arg(fieldOrderName(f.declared), fieldOrderName(f.content))
        + (f.doubtful ? tr(", doubtful: the timeline finds nothing combed") : QString()) + u" ("_s
        + f.evidence + u")\n"_s;
    if (!f.changes.isEmpty()) {
        QStringList changes;
        for (const FieldOrderChange &change : f.changes) {
            changes.append(u"%1 from frame %2 (%3)"_s.arg(fieldOrderName(change.order))
                               .arg(t.clock.sourceFrame(change.frame))
                               .arg(timecode(t.seconds(change.frame))));
        }
        text += u"  "_s + tr("field order changes:") + u' ' + changes.join(u", "_s) + u'\n';
    }
    text += u"  "_s + tr("motion:") + u' ' + QString::number(t.motion, 'f', 2) + u'\n';
    for (const InsightWarning &w : insight.warnings)
        text += u"  "_s + tr("warning:") + u' ' + w.text + u'\n';
    const Suggestion &s = insight.suggestion;
    text += u"  "_s + tr("next step:") + u' ' + s.note + u'\n';
    // A suggestion without a filter prints its note and no command, even if a command was passed
    // in.
    if (!s.filter.isEmpty() && !command.isEmpty())
        text += u"    "_s + command + u'\n';
    else if (!s.filter.isEmpty())
        text += u"    ffmpeg -i SOURCE -vf \""_s + s.filter + u"\" OUTPUT\n"_s;
    for (const SegmentFilter &segment : s.segments) {
        // The buffers behind qPrintable last only until this statement ends, so the calls have to
        // stay inside it and not move into variables.
        text += QString::asprintf("    %s to %s  %-13s %s\n",
            qPrintable(timecode(t.seconds(segment.segment.firstFrame))),
            qPrintable(timecode(t.secondsAtEnd(segment.segment.endFrame))),
            qPrintable(scanTypeName(segment.segment.type)),
            segment.filter.isEmpty() ? "(nothing)" : qPrintable(segment.filter));
    }
    return text;
}

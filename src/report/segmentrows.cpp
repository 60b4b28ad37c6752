/*
 * Turns a timeline's segments and cadence breaks into rows ready to show, converting frame numbers
 * to the source's and adding times, so that the outputs built on them agree.
 */
#include "segmentrows.h"

QList<SegmentRow> segmentRows(const Insight &insight)
{
    const Timeline &t = insight.timeline;
    const QList<SegmentFilter> &chains = insight.suggestion.segments;
    QList<SegmentRow> rows;
    rows.reserve(t.segments.size());
    for (qsizetype i = 0; i < t.segments.size(); ++i) {
        const Segment &s = t.segments.at(i);
        // The chains, where there are any, follow the segments one by one
        const QString chain = i < chains.size() ? chains.at(i).filter : QString();
        // The values follow SegmentRow's members by position, so a member moved or added there has
        // to be matched here.
        rows.append({s.type, t.clock.sourceFrame(s.firstFrame), t.clock.sourceEnd(s.endFrame),
            t.seconds(s.firstFrame), t.secondsAtEnd(s.endFrame), s.pulldown, s.fieldOrder,
            s.fieldOrderCounts, chain});
    }
    return rows;
}

QList<BreakRow> breakRows(const Timeline &timeline)
{
    QList<BreakRow> rows;
    for (const int frame : timeline.cadenceBreaks)
        rows.append({timeline.clock.sourceFrame(frame), timeline.seconds(frame)});
    return rows;
}

/*
 * Gathers an insight into one nested JSON object. The timeline, warnings, suggestion, answer and
 * field order are each built as a value of their own and put together at the end; Qt's JSON
 * containers hold copies, so a part has to be complete before it is inserted in another. Segments
 * and breaks come from the shared row builders, with source frame numbers and times already worked
 * out. Some optional parts, such as ranges and windows, have no key at all when absent, so a
 * reader has to test for them.
 */
#include "insightjson.h"

#include "answertext.h"
#include "segmentrows.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// A time goes out twice, as a number to reckon with and as a timecode to show, both from the same
// value.
QJsonObject secondsJson(double at)
{
    return {{u"seconds"_s, at}, {u"timecode"_s, timecode(at)}};
}

// Takes a frame counted in the analysed sequence; a number already converted to the source's would
// give the wrong time where ranges were analysed.
QJsonObject timeJson(const Timeline &timeline, int frame)
{
    return secondsJson(timeline.seconds(frame));
}

// Where a stretch ending before that frame ends
QJsonObject endTimeJson(const Timeline &timeline, int end)
{
    return secondsJson(timeline.secondsAtEnd(end));
}

} // namespace

QJsonObject insightJson(const Insight &insight, bool withWindows)
{
    const Timeline &t = insight.timeline;
    QJsonArray segments;
    for (const SegmentRow &row : segmentRows(insight)) {
        QJsonObject segment {{u"type"_s, scanTypeName(row.type)}, {u"firstFrame"_s, row.firstFrame},
            {u"endFrame"_s, row.endFrame}, {u"start"_s, secondsJson(row.start)},
            {u"end"_s, secondsJson(row.end)}};
        // No pulldown means no "pattern" key here, whereas the windows below carry one in any
        // case.
        if (row.pulldown != Pulldown::None)
            segment.insert(u"pattern"_s, pulldownName(row.pulldown));
        const IdetCounts &c = row.fieldOrderCounts;
        segment.insert(u"fieldOrder"_s,
            QJsonObject {{u"order"_s, fieldOrderName(row.fieldOrder)}, {u"tff"_s, c.topFirst},
                {u"bff"_s, c.bottomFirst}, {u"progressive"_s, c.progressive},
                {u"undetermined"_s, c.undetermined}});
        segments.append(segment);
    }
    QJsonArray breaks;
    for (const BreakRow &row : breakRows(t))
        breaks.append(QJsonObject {{u"frame"_s, row.frame}, {u"time"_s, secondsJson(row.at)}});
    QJsonArray jumps;
    for (const int frame : t.clock.jumps)
        jumps.append(QJsonObject {{u"frame"_s, frame}, {u"time"_s, timeJson(t, frame)}});
    // An unknown rate is not left out: fps then holds the clock's value of zero or less, which
    // explainText words as unknown.
    QJsonObject timeline {{u"fps"_s, t.clock.fps}, {u"variableFrameRate"_s, t.clock.isVariable()},
        {u"analysedFrames"_s, t.analysedFrames},
        {u"window"_s,
            QJsonObject {
                {u"frames"_s, t.windowFrames}, {u"seconds"_s, t.clock.duration(t.windowFrames)}}},
        {u"hop"_s,
            QJsonObject {
                {u"frames"_s, t.hopFrames}, {u"seconds"_s, t.clock.duration(t.hopFrames)}}},
        {u"segments"_s, segments}, {u"cadenceBreaks"_s, breaks}, {u"timestampJumps"_s, jumps}};
    if (!t.clock.ranges.isEmpty()) {
        QJsonArray ranges;
        for (const SourceRange &range : t.clock.ranges) {
            // The same range has two numberings. With firstFrame 500, sourceFrame 9000 and 250
            // frames, the JSON says 9000 to 9250, while the times are looked up at 500 and at the
            // end 750.
            const int end = range.firstFrame + range.frames;
            ranges.append(QJsonObject {{u"firstFrame"_s, range.sourceFrame},
                {u"endFrame"_s, range.sourceFrame + range.frames},
                {u"start"_s, timeJson(t, range.firstFrame)}, {u"end"_s, endTimeJson(t, end)}});
        }
        timeline.insert(u"ranges"_s, ranges);
    }
    if (withWindows) {
        QJsonArray windows;
        for (const WindowFigures &w : t.windows) {
            // endFrame is one past the window's last frame and goes through sourceEnd, since at
            // the edge of a range the frame of that number already belongs to the next range.
            windows.append(QJsonObject {{u"firstFrame"_s, t.clock.sourceFrame(w.firstFrame)},
                {u"endFrame"_s, t.clock.sourceEnd(w.endFrame)}, {u"label"_s, scanTypeName(w.label)},
                {u"motion"_s, w.motion}, {u"telecineShare"_s, w.telecineShare},
                {u"within"_s, w.within}, {u"across"_s, w.across}, {u"breakShare"_s, w.breakShare},
                {u"firstPassEntries"_s, w.firstPassEntries},
                {u"secondPassEntries"_s, w.secondPassEntries},
                {u"passLabel"_s, scanTypeName(w.passLabel)},
                {u"idetLabel"_s, scanTypeName(w.idetLabel)}, {u"idetFrames"_s, w.idetFrames},
                {u"idetInterlaced"_s, w.idetSureInterlaced},
                {u"idetProgressive"_s, w.idetSureProgressive}, {u"idetRepeated"_s, w.idetRepeated},
                {u"repeatPeriod"_s, w.repeatPeriod}, {u"pattern"_s, pulldownName(w.pulldown)}});
        }
        timeline.insert(u"windows"_s, windows);
    }

    QJsonArray warnings;
    for (const InsightWarning &w : insight.warnings)
        warnings.append(QJsonObject {{u"code"_s, w.code}, {u"text"_s, w.text}});

    QJsonArray segmentFilters;
    for (const SegmentFilter &s : insight.suggestion.segments) {
        segmentFilters.append(QJsonObject {{u"type"_s, scanTypeName(s.segment.type)},
            {u"firstFrame"_s, t.clock.sourceFrame(s.segment.firstFrame)},
            {u"endFrame"_s, t.clock.sourceEnd(s.segment.endFrame)}, {u"filter"_s, s.filter}});
    }
    QJsonObject suggestion {
        {u"filter"_s, insight.suggestion.filter}, {u"note"_s, insight.suggestion.note}};
    // Chains by segment get a key only when there are some; within them an empty filter stands for
    // a segment with nothing to do.
    if (!segmentFilters.isEmpty())
        suggestion.insert(u"segments"_s, segmentFilters);
    suggestion.insert(u"restsOnPart"_s, insight.suggestion.restsOnPart);

    const FieldOrderFinding &f = insight.fieldOrder;
    const Answer &a = insight.answer;
    QJsonObject answer {{u"family"_s, summaryName(a.family)},
        {u"fieldOrder"_s, fieldOrderName(a.fieldOrder)},
        {u"fieldOrderDoubtful"_s, a.fieldOrderDoubtful},
        {u"restsOn"_s, QJsonArray::fromStringList(a.restsOn)}, {u"why"_s, a.why},
        {u"text"_s, answerText(a)}};
    // These changes carry a time only; those under "fieldOrder" below have frame numbers as well.
    if (!a.fieldOrderChanges.isEmpty()) {
        QJsonArray changes;
        for (const Answer::OrderFrom &change : a.fieldOrderChanges) {
            changes.append(QJsonObject {{u"fieldOrder"_s, fieldOrderName(change.order)},
                {u"from"_s, secondsJson(change.seconds)}});
        }
        answer.insert(u"fieldOrderChanges"_s, changes);
    }
    // softPulldown has a meaning only with a pulldown, so the two keys appear or stay away
    // together.
    if (a.pulldown != Pulldown::None) {
        answer.insert(u"pattern"_s, pulldownName(a.pulldown));
        answer.insert(u"softPulldown"_s, a.softPulldown);
    }
    // Where the combed segments' orders change
    QJsonArray orderChanges;
    for (const FieldOrderChange &change : f.changes) {
        orderChanges.append(QJsonObject {{u"frame"_s, t.clock.sourceFrame(change.frame)},
            {u"time"_s, timeJson(t, change.frame)}, {u"order"_s, fieldOrderName(change.order)}});
    }
    // QJsonObject keeps its keys sorted, so the order of the entries here does not show in the
    // output.
    return {{u"answer"_s, answer}, {u"summary"_s, summaryName(insight.summary)},
        {u"fieldOrder"_s,
            QJsonObject {{u"declared"_s, fieldOrderName(f.declared)},
                {u"content"_s, fieldOrderName(f.content)}, {u"method"_s, f.method},
                {u"evidence"_s, f.evidence}, {u"doubtful"_s, f.doubtful},
                {u"changes"_s, orderChanges}}},
        {u"motion"_s, t.motion}, {u"timeline"_s, timeline}, {u"warnings"_s, warnings},
        {u"suggestion"_s, suggestion}};
}

#include "segmentorder.h"

#include <algorithm>
#include <cmath>

namespace {

// A frame's vote: +1 top-first, -1 bottom-first, 0 neither. The call on its own fields comes
// first: the multi-frame call carries an old order some frames past a change
int voteOf(const IdetFrame &frame)
{
    const IdetCall call = IdetFrame::isInterlacedCall(frame.single) ? frame.single : frame.multiple;
    return call == IdetCall::TopFirst ? 1 : call == IdetCall::BottomFirst ? -1 : 0;
}

IdetCounts countsOf(const std::vector<IdetFrame> &frames, int first, int end)
{
    IdetCounts counts;
    for (int i = first; i < end; ++i)
        counts.add(frames[size_t(i)].multiple);
    return counts;
}

// The frame in [low, high] before which the votes lean most to the sign before and after which
// most to the sign after; of equal leans (frames that vote neither way) the middle
int leaningPoint(const std::vector<int> &prefix, int low, int high, int before, int after)
{
    int best = low;
    int bestEnd = low;
    int bestLean = 0;
    for (int at = low; at <= high; ++at) {
        const int lean = before * (prefix[size_t(at)] - prefix[size_t(low)])
            + after * (prefix[size_t(high)] - prefix[size_t(at)]);
        if (at == low || lean > bestLean) {
            best = bestEnd = at;
            bestLean = lean;
        } else if (lean == bestLean && bestEnd == at - 1) {
            bestEnd = at;
        }
    }
    return best + (bestEnd - best + 1) / 2;
}

int signOf(FieldOrder order)
{
    return order == FieldOrder::TopFirst ? 1 : order == FieldOrder::BottomFirst ? -1 : 0;
}

// The frames of [first, end) where the order changes: windows name an order, runs of one order
// long enough stand, and between two runs of different orders the boundary is the frame before
// which the votes lean most to the first order and after which most to the second
QList<int> orderChangesIn(const std::vector<int> &prefix, int first, int end, int windowFrames,
    const insightrules::FieldOrderThresholds &t)
{
    struct Run
    {
        int sign = 0;
        int firstWindowStart = 0;
        int lastWindowStart = 0;
        int windows = 0;
    };
    QList<Run> runs;
    const int hop = qMax(1, windowFrames / 4);
    const auto votesIn = [&prefix](int a, int b, int sign) {
        int count = 0;
        for (int i = a; i < b; ++i)
            count += (prefix[size_t(i) + 1] - prefix[size_t(i)]) == sign;
        return count;
    };
    for (int start = first; start + windowFrames <= end; start += hop) {
        const int top = votesIn(start, start + windowFrames, 1);
        const int bottom = votesIn(start, start + windowFrames, -1);
        const int larger = qMax(top, bottom);
        const int smaller = qMin(top, bottom);
        if (larger < t.windowShare * windowFrames || larger < t.dominance * smaller)
            continue;
        const int sign = top > bottom ? 1 : -1;
        if (!runs.isEmpty() && runs.last().sign == sign
            && runs.last().lastWindowStart + hop >= start) {
            runs.last().lastWindowStart = start;
            ++runs.last().windows;
        } else {
            runs.append({sign, start, start, 1});
        }
    }
    QList<Run> standing;
    for (const Run &run : runs) {
        if (run.windows < t.minRunWindows)
            continue;
        if (!standing.isEmpty() && standing.last().sign == run.sign) {
            standing.last().lastWindowStart = run.lastWindowStart;
            standing.last().windows += run.windows;
        } else {
            standing.append(run);
        }
    }
    QList<int> changes;
    for (qsizetype i = 1; i < standing.size(); ++i) {
        const Run &before = standing.at(i - 1);
        const Run &after = standing.at(i);
        // The change lies after the last window that shows only the old order starts, and
        // before the first one of the new order ends
        const int low = before.lastWindowStart + 1;
        const int high = qMin(end - 1, after.firstWindowStart + windowFrames - 1);
        changes.append(leaningPoint(prefix, low, high, before.sign, after.sign));
    }
    return changes;
}

// Whether a range of a spread share starts inside frames (first, end)
bool rangeStartsInside(const Timeline &timeline, int first, int end)
{
    return std::any_of(timeline.clock.ranges.cbegin(), timeline.clock.ranges.cend(),
        [&](const SourceRange &r) { return r.firstFrame > first && r.firstFrame < end; });
}

// A progressive segment between combed ones that idet calls, on its own fields and with the
// frames before, in the order the passes did not take: an insert whose fields the passes paired
// misled. It becomes interlaced, joined to interlaced neighbours, for the orders to split where
// idet's calls change sides. Gives the frames of the inserts taken.
QList<std::pair<int, int>> takeMisledInserts(Timeline &timeline,
    const std::vector<IdetFrame> &frames, FieldOrder passesOrder,
    const insightrules::FieldOrderThresholds &t)
{
    QList<std::pair<int, int>> taken; // the frames [first, end) of each insert taken
    if (!insightrules::isInterlacedOrder(passesOrder))
        return taken;
    const IdetCall other
        = passesOrder == FieldOrder::TopFirst ? IdetCall::BottomFirst : IdetCall::TopFirst;
    QList<Segment> &segments = timeline.segments;
    // Only between combed segments: at a file's start or end, progressive video that moves a
    // line a field (rolling credits, a scrolling cellular automaton) is called one order on
    // every frame by idet as well, and looks to the passes as a misled part does
    for (qsizetype i = 1; i + 1 < segments.size(); ++i) {
        Segment &s = segments[i];
        if (s.type != ScanType::Progressive || !isCombed(segments.at(i - 1).type)
            || !isCombed(segments.at(i + 1).type) || s.endFrame > int(frames.size()))
            continue;
        // The passes' ends of such a part may lie a few frames off the change of order, as
        // far as idet's multi-frame call lags it: the frames that near each end do not count
        const int margin = s.frames() > 4 * t.multiFrameLag ? t.multiFrameLag : 0;
        const int first = s.firstFrame + margin;
        const int end = s.endFrame - margin;
        int called = 0;
        for (int f = first; f < end; ++f) {
            const int followed = qMin(f + t.multiFrameLag, s.endFrame - 1);
            called
                += frames[size_t(f)].single == other && frames[size_t(followed)].multiple == other;
        }
        if (called < t.misledInsert * (end - first))
            continue;
        s.type = ScanType::Interlaced;
        s.pulldown = Pulldown::None;
        taken.append({s.firstFrame, s.endFrame});
    }
    // Interlaced neighbours are one segment, for the orders to split where idet's calls change
    // sides, unless a range of a spread share starts between
    QList<Segment> joined;
    for (const Segment &s : std::as_const(segments)) {
        if (!joined.isEmpty() && joined.last().type == s.type && s.type == ScanType::Interlaced
            && !rangeStartsInside(timeline, joined.last().firstFrame, s.endFrame))
            joined.last().endFrame = s.endFrame;
        else
            joined.append(s);
    }
    segments = joined;
    return taken;
}

} // namespace

void orderSegments(Timeline &timeline, const IdetFrames &idet, FieldOrder passesOrder,
    const insightrules::FieldOrderThresholds &t)
{
    const bool withCalls = timeline.withIdetCalls && !idet.isEmpty();
    const std::vector<IdetFrame> &frames = idet.frames();
    const int known = withCalls ? int(frames.size()) : 0;
    // The votes' running sums: prefix[i] is the sum of frames [0, i)
    std::vector<int> prefix(size_t(known) + 1, 0);
    for (int i = 0; i < known; ++i)
        prefix[size_t(i) + 1] = prefix[size_t(i)] + voteOf(frames[size_t(i)]);
    const double rate = timeline.clock.fps > 0.0 ? timeline.clock.fps : 25.0;
    const int windowFrames = qMax(t.minWindowFrames, int(std::lround(t.windowSeconds * rate)));
    const QList<std::pair<int, int>> inserts = withCalls
        ? takeMisledInserts(timeline, frames, passesOrder, t)
        : QList<std::pair<int, int>> {};
    const int hop = qMax(1, windowFrames / 4);
    const int host = signOf(passesOrder);

    QList<Segment> ordered;
    for (const Segment &segment : std::as_const(timeline.segments)) {
        const int first = qMin(segment.firstFrame, known);
        const int end = qMin(segment.endFrame, known);
        QList<int> cuts;
        if (isCombed(segment.type) && end > first)
            cuts = orderChangesIn(prefix, first, end, windowFrames, t);
        // An insert taken above that is too short for a run of the order's windows keeps its
        // own place: its ends where the votes lean most to each side, a window's hop about
        // the passes' ends of it
        for (const std::pair<int, int> &insert : inserts) {
            const int a = insert.first;
            const int b = insert.second;
            if (a < first || b > end || std::any_of(cuts.cbegin(), cuts.cend(), [&](int cut) {
                    return cut > a - hop && cut < b + hop;
                }))
                continue;
            const int start
                = leaningPoint(prefix, qMax(first, a - hop), qMin(b - 1, a + hop), host, -host);
            const int stop = leaningPoint(
                prefix, qMax(start + 1, b - hop), qMin(end - 1, b + hop), -host, host);
            cuts.append(start);
            cuts.append(stop);
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.prepend(segment.firstFrame);
        cuts.append(segment.endFrame);
        for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
            Segment piece = segment;
            piece.firstFrame = cuts.at(i);
            piece.endFrame = cuts.at(i + 1);
            const int a = qMin(piece.firstFrame, known);
            const int b = qMin(piece.endFrame, known);
            piece.fieldOrderCounts = countsOf(frames, a, b);
            if (segment.type == ScanType::Progressive)
                piece.fieldOrder = FieldOrder::Progressive;
            else if (isCombed(segment.type) && b > a) {
                const FieldOrder counted = fieldOrderOfCounts(piece.fieldOrderCounts);
                piece.fieldOrder
                    = insightrules::isInterlacedOrder(counted) ? counted : FieldOrder::Unknown;
            }
            ordered.append(piece);
        }
    }
    // Where the order changes under flags that stay the same, the windows across the change
    // find the new order's fields paired inside their frames, as progressive ones are: a short
    // progressive stretch between combed segments of the two orders, that idet calls combed
    // throughout, is the two of them, split where the calls change sides
    for (qsizetype i = 1; i + 1 < ordered.size(); ++i) {
        Segment &before = ordered[i - 1];
        const Segment &middle = ordered.at(i);
        Segment &after = ordered[i + 1];
        if (middle.type != ScanType::Progressive || middle.frames() > 2 * windowFrames
            || !isCombed(before.type) || !isCombed(after.type)
            || !insightrules::isInterlacedOrder(before.fieldOrder)
            || !insightrules::isInterlacedOrder(after.fieldOrder)
            || before.fieldOrder == after.fieldOrder || middle.endFrame > known)
            continue;
        int combed = 0;
        for (int f = middle.firstFrame; f < middle.endFrame; ++f)
            combed += frames[size_t(f)].isSurelyInterlaced();
        if (combed < t.stretchCombed * middle.frames())
            continue;
        const int cut = leaningPoint(prefix, middle.firstFrame, middle.endFrame,
            signOf(before.fieldOrder), signOf(after.fieldOrder));
        before.endFrame = cut;
        after.firstFrame = cut;
        before.fieldOrderCounts = countsOf(frames, before.firstFrame, before.endFrame);
        after.fieldOrderCounts = countsOf(frames, after.firstFrame, qMin(after.endFrame, known));
        ordered.removeAt(i);
    }
    timeline.segments = ordered;
}

QList<FieldOrderChange> fieldOrderChangesOf(const Timeline &timeline)
{
    QList<FieldOrderChange> changes;
    FieldOrder current = FieldOrder::Unknown;
    for (const Segment &s : timeline.segments) {
        if (!isCombed(s.type) || !insightrules::isInterlacedOrder(s.fieldOrder))
            continue;
        if (current != FieldOrder::Unknown && s.fieldOrder != current)
            changes.append({s.firstFrame, s.fieldOrder});
        current = s.fieldOrder;
    }
    return changes;
}

QString clockTimecode(double seconds)
{
    return timecode(std::round(qMax(0.0, seconds))).first(8);
}

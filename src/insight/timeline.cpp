// A timeline of a source's cadence: windows laid over the frames, their labels turned into
// segments, and the cadence breaks inside telecine

#include "timeline.h"

#include "cadencecycle.h"
#include "noisyfields.h"
#include "repeatphase.h"
#include "titlebounds.h"
#include "windowfigures.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

int lastFrameOf(const PassFrames &pass)
{
    return pass.entries().empty() ? -1 : pass.entries().back().frame;
}

// The stretches of frames [begin, end) that windows are laid over: all of them, or each range
// of a spread share
QList<std::pair<int, int>> stretchesOf(const QList<SourceRange> &ranges, int frames)
{
    if (ranges.isEmpty())
        return {{0, frames}};
    QList<std::pair<int, int>> stretches;
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        const int begin = qMin(ranges[i].firstFrame, frames);
        const int end = i + 1 < ranges.size() ? qMin(ranges[i + 1].firstFrame, frames) : frames;
        if (end > begin)
            stretches.append({begin, end});
    }
    return stretches;
}

// Segments cut where one range of a spread share ends and the next begins. A boundary found
// near a range's edge may leave a sliver of the next range's type there: a segment shorter than
// edgeFrames at either end of a range goes to its neighbour within the range.
void splitAtRanges(QList<Segment> &segments, const QList<SourceRange> &ranges, int edgeFrames)
{
    if (ranges.isEmpty())
        return;
    QList<Segment> split;
    for (const auto &[begin, end] :
        stretchesOf(ranges, segments.isEmpty() ? 0 : segments.last().endFrame)) {
        QList<Segment> inRange;
        for (const Segment &segment : segments) {
            Segment part = segment;
            part.firstFrame = qMax(segment.firstFrame, begin);
            part.endFrame = qMin(segment.endFrame, end);
            if (part.endFrame > part.firstFrame)
                inRange.append(part);
        }
        while (inRange.size() > 1 && inRange.first().frames() < edgeFrames) {
            inRange[1].firstFrame = inRange.first().firstFrame;
            inRange.removeFirst();
        }
        while (inRange.size() > 1 && inRange.last().frames() < edgeFrames) {
            inRange[inRange.size() - 2].endFrame = inRange.last().endFrame;
            inRange.removeLast();
        }
        split += inRange;
    }
    segments = split;
}

} // namespace

Timeline timelineOf(const PassFrames &firstAsFiltered, const PassFrames &second, double headerFps,
    const TimelineSettings &settings, const IdetFrames &givenIdet)
{
    const PassFrames first = alignedFirstPass(firstAsFiltered, second);
    Timeline timeline;
    // The frames are pass 2's, and so is the clock, unless it showed none
    timeline.clock
        = frameClockOf(second.clock().size() >= 2 ? second.clock() : first.clock(), headerFps);
    if (!settings.ranges.isEmpty()) {
        // The player's clock jumps from range to range: the frames keep the source's rate
        timeline.clock = FrameClock();
        timeline.clock.fps = headerFps > 0.0 ? headerFps : 0.0;
        timeline.clock.ranges = settings.ranges;
    }
    timeline.analysedFrames = qMax(lastFrameOf(first), lastFrameOf(second)) + 1;
    // idet's calls are tied to the frames by their numbers: where FFmpeg decoded another count
    // of frames than the passes (pass 2's, to which pass 1 is aligned), the numbers name other
    // frames, and the calls are left out
    static const IdetFrames noCalls;
    timeline.idetCallsLeftOut = !givenIdet.isEmpty()
        && std::abs(givenIdet.count() - timeline.analysedFrames) > 3 + timeline.analysedFrames / 50;
    const IdetFrames &idet = timeline.idetCallsLeftOut ? noCalls : givenIdet;
    timeline.withIdetCalls = !idet.isEmpty();
    timeline.repeatedFields = repeatedFields(firstAsFiltered, second);
    const double rate
        = qMin(timeline.clock.fps > 0.0 ? timeline.clock.fps : 25.0, settings.windowRateCap);
    timeline.windowFrames = qMax(1, int(std::lround(settings.windowSeconds * rate)));
    timeline.hopFrames = qMax(1, int(std::lround(settings.hopSeconds * rate)));

    const PassTotals firstTotals(first);
    const PassTotals secondTotals(second);
    const IdetTotals idetTotals(idet);
    const int frames = timeline.analysedFrames;
    timeline.motion
        = windowFiguresOf(firstTotals, secondTotals, idetTotals, 0, frames, settings.thresholds)
              .motion;
    if (frames < timeline.windowFrames)
        return timeline;

    // A window never mixes two ranges of a spread share: each range has windows of its own
    const QList<std::pair<int, int>> stretches = stretchesOf(settings.ranges, frames);
    const auto figures = [&](int begin, int end) {
        return windowFiguresOf(firstTotals, secondTotals, idetTotals, begin, end,
            settings.thresholds, settings.pairingMisled);
    };
    for (const auto &[begin, end] : stretches) {
        if (end - begin < timeline.windowFrames)
            continue;
        int start = begin;
        for (; start + timeline.windowFrames <= end; start += timeline.hopFrames)
            timeline.windows.append(figures(start, start + timeline.windowFrames));
        // The last window ends where the stretch ends, so that none is left out
        if (timeline.windows.last().endFrame < end)
            timeline.windows.append(figures(end - timeline.windowFrames, end));
    }
    if (timeline.windows.isEmpty())
        return timeline;

    // Windows of a quarter of the length find the sections that the long ones mix with others
    QList<WindowFigures> fineWindows;
    const int fineFrames = qMax(4, timeline.windowFrames / 4);
    const int fineHop = qMax(1, fineFrames / 5);
    for (const auto &[begin, end] : stretches) {
        for (int at = begin; at + fineFrames <= end; at += fineHop)
            fineWindows.append(figures(at, at + fineFrames));
    }
    relabelNoisySource(timeline.windows, fineWindows, settings.thresholds);
    timeline.segments = segmentsOf(
        timeline.windows, first, second, frames, idet, fineWindows, settings.thresholds);
    refineTitleBounds(timeline.segments, idet, timeline.windowFrames);
    // The filter's dropped frames tell the phase; where it drops none (smooth pictures), idet's
    // repeated top fields tell it
    // Where both of idet's repeated fields hold one phase, the filter's change there is its
    // stumbling over held drawings; they show the changes the filter misses among them
    const RepeatPhase repeats = repeatPhaseOf(idet);
    QList<int> changes = phaseChanges(first);
    changes.removeIf([&repeats](int frame) { return repeats.holdsAcross(frame); });
    for (const int frame : repeatPhaseChanges(idet) + repeats.changes) {
        const bool known = std::any_of(changes.cbegin(), changes.cend(),
            [frame](int c) { return std::abs(c - frame) <= settlingFrames; });
        if (!known && !repeats.holdsAcross(frame))
            changes.append(frame);
    }
    std::sort(changes.begin(), changes.end());
    splitAtRanges(timeline.segments, settings.ranges, timeline.windowFrames / 2);
    for (const int frame : changes) {
        // A range starts the cadence anew, wherever the one before left it
        const bool afterGap = std::any_of(
            settings.ranges.cbegin(), settings.ranges.cend(), [frame](const SourceRange &range) {
                return range.firstFrame > 0 && frame >= range.firstFrame - settlingFrames
                    && frame <= range.firstFrame + settlingFrames;
            });
        if (afterGap)
            continue;
        const bool insideTelecine = std::any_of(
            timeline.segments.cbegin(), timeline.segments.cend(), [frame](const Segment &s) {
                // The cadence that starts again next to another type is no break: the filter
                // and idet settle there as after an edit
                return s.type == ScanType::Telecine && frame > s.firstFrame + settlingFrames
                    && frame < s.endFrame - settlingFrames;
            });
        if (insideTelecine)
            timeline.cadenceBreaks.append(frame);
    }
    return timeline;
}

QString timecode(double seconds)
{
    const qint64 ms = std::llround(qMax(0.0, seconds) * 1000.0);
    return QString::asprintf(
        "%02lld:%02lld:%02lld.%03lld", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
}

#include "timeline.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The 3:2 cycle: four film frames in five coded frames
constexpr int cycleFrames = 5;
// Without a dropped frame for this long, telecine has stopped; the next drops start a new run
// rather than break the old one.
constexpr int cycleGapFrames = 3 * cycleFrames;
// A phase that follows a break this closely is the filter settling after the same edit
constexpr int settlingFrames = 2 * cycleFrames;

bool isStep32(int duration, int previousDuration)
{
    return duration == 2 && previousDuration == 3;
}

// Running totals over a pass's entries, so that any window's figures take two look-ups
struct Totals
{
    int entries = 0;
    int affinityEntries = 0;
    int strong = 0;
    int within = 0;
    int across = 0;
    int durations = 0;
    int steps32 = 0;
    int breaks = 0;
};

class PassTotals
{
public:
    explicit PassTotals(const PassFrames &pass)
        : m_entries(pass.entries())
    {
        m_totals.reserve(m_entries.size() + 1);
        Totals running;
        m_totals.push_back(running);
        int previousDuration = 0;
        for (const PullupEntry &entry : m_entries) {
            ++running.entries;
            if (entry.has(PullupEntry::HasAffinity)) {
                ++running.affinityEntries;
                running.within += entry.within;
                running.across += entry.across;
                if (entry.has(PullupEntry::StrongPair))
                    ++running.strong;
            }
            if (entry.duration > 0) {
                ++running.durations;
                if (isStep32(entry.duration, previousDuration))
                    ++running.steps32;
                previousDuration = entry.duration;
            }
            if (entry.has(PullupEntry::Break))
                ++running.breaks;
            m_totals.push_back(running);
        }
    }

    // The totals of the entries of frames [firstFrame, endFrame)
    Totals between(int firstFrame, int endFrame) const
    {
        const Totals &a = m_totals[indexOf(firstFrame)];
        const Totals &b = m_totals[indexOf(endFrame)];
        return {b.entries - a.entries, b.affinityEntries - a.affinityEntries, b.strong - a.strong,
            b.within - a.within, b.across - a.across, b.durations - a.durations,
            b.steps32 - a.steps32, b.breaks - a.breaks};
    }

private:
    size_t indexOf(int frame) const
    {
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), frame,
            [](const PullupEntry &entry, int f) { return entry.frame < f; });
        return size_t(it - m_entries.begin());
    }

    const std::vector<PullupEntry> &m_entries;
    std::vector<Totals> m_totals;
};

double shareOf(int part, int whole)
{
    return whole > 0 ? double(part) / whole : 0.0;
}

WindowFigures figuresOf(const PassTotals &first, const PassTotals &second, int firstFrame,
    int endFrame, const LabelThresholds &thresholds)
{
    const Totals a = first.between(firstFrame, endFrame);
    const Totals b = second.between(firstFrame, endFrame);
    WindowFigures figures;
    figures.firstFrame = firstFrame;
    figures.endFrame = endFrame;
    figures.firstPassEntries = a.entries;
    figures.secondPassEntries = b.entries;
    // Either pass's strong pairs show motion: the filter pairs nothing on a still picture
    figures.motion
        = qMax(shareOf(b.strong, b.affinityEntries), shareOf(a.strong, a.affinityEntries));
    figures.telecineShare = shareOf(a.steps32, a.durations);
    const int middle = firstFrame + (endFrame - firstFrame) / 2;
    const Totals early = first.between(firstFrame, middle);
    const Totals late = first.between(middle, endFrame);
    figures.earlyTelecineShare = shareOf(early.steps32, early.durations);
    figures.lateTelecineShare = shareOf(late.steps32, late.durations);
    figures.within = shareOf(a.within, a.affinityEntries);
    figures.across = shareOf(a.across, a.affinityEntries);
    figures.breakShare = shareOf(a.breaks, a.entries);
    figures.label = labelOf(figures, thresholds);
    return figures;
}

int lastFrameOf(const PassFrames &pass)
{
    return pass.entries().empty() ? -1 : pass.entries().back().frame;
}

// What the entries of one frame show, for moving a boundary to the frame
struct FrameEvidence
{
    quint8 telecineLike = 0; // 3 fields, a 2 after a 3, or a frame that pass 1 dropped
    quint8 progressiveLike = 0; // more marks inside frames than across
    quint8 interlacedLike = 0; // no more marks inside frames than across
    quint8 moving = 0; // pass-2 entries with a strong pair
    quint8 still = 0; // pass-2 entries without one
};

std::vector<FrameEvidence> evidenceOf(const PassFrames &first, const PassFrames &second, int frames)
{
    std::vector<FrameEvidence> evidence(size_t(qMax(frames, 0)));
    auto at = [&evidence](int frame) -> FrameEvidence * {
        return frame >= 0 && size_t(frame) < evidence.size() ? &evidence[size_t(frame)] : nullptr;
    };
    int previousDuration = 0;
    int previousFrame = -1;
    for (const PullupEntry &entry : first.entries()) {
        for (int dropped = previousFrame + 1; previousFrame >= 0 && dropped < entry.frame;
             ++dropped) {
            if (FrameEvidence *e = at(dropped))
                e->telecineLike = quint8(qMin(e->telecineLike + 1, 255));
        }
        previousFrame = entry.frame;
        FrameEvidence *e = at(entry.frame);
        const int duration = entry.duration;
        const bool telecine = duration == 3 || isStep32(duration, previousDuration);
        if (duration > 0)
            previousDuration = duration;
        // A single field comes where the filter loses or finds its footing: no evidence
        if (!e || duration == 1)
            continue;
        quint8 &counter = telecine        ? e->telecineLike
            : entry.within > entry.across ? e->progressiveLike
                                          : e->interlacedLike;
        counter = quint8(qMin(counter + 1, 255));
    }
    for (const PullupEntry &entry : second.entries()) {
        if (FrameEvidence *e = at(entry.frame)) {
            quint8 &counter = entry.has(PullupEntry::StrongPair) ? e->moving : e->still;
            counter = quint8(qMin(counter + 1, 255));
        }
    }
    return evidence;
}

// How badly a frame's entries fit a type
double costOf(const FrameEvidence &e, ScanType type)
{
    switch (type) {
    case ScanType::Telecine:
        return e.progressiveLike + e.interlacedLike + e.still;
    case ScanType::Progressive:
        return e.telecineLike + e.interlacedLike + e.still;
    case ScanType::Interlaced:
        return e.telecineLike + e.progressiveLike + e.still;
    case ScanType::NoMotion:
        return e.moving;
    case ScanType::Irregular:
    case ScanType::Undetermined:
        break;
    }
    return 0.5 * (e.telecineLike + e.progressiveLike + e.interlacedLike + e.moving + e.still);
}

// The frame in [lo, hi] where frames before it fit "before" and frames from it on fit "after"
// best; of a run of equally good frames (frames without evidence) the middle one.
int bestBoundary(
    const std::vector<FrameEvidence> &evidence, int lo, int hi, ScanType before, ScanType after)
{
    double running = 0.0;
    double best = 0.0;
    int firstBest = lo;
    int lastBest = lo;
    bool atBest = true;
    for (int frame = lo; frame < hi; ++frame) {
        const FrameEvidence &e = evidence[size_t(frame)];
        running += costOf(e, before) - costOf(e, after);
        if (running < best - 1e-9) {
            best = running;
            firstBest = lastBest = frame + 1;
            atBest = true;
        } else if (atBest && running <= best + 1e-9) {
            lastBest = frame + 1;
        } else {
            atBest = false;
        }
    }
    return (firstBest + lastBest) / 2;
}

// Segments shorter than minFrames go to a neighbour: to the one of their own type when both
// neighbours have it, else to the one before (the one after for the first)
QList<Segment> withoutSlivers(QList<Segment> segments, int minFrames)
{
    for (;;) {
        qsizetype shortest = -1;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (segments.size() > 1 && segments[i].frames() < minFrames
                && (shortest < 0 || segments[i].frames() < segments[shortest].frames()))
                shortest = i;
        }
        if (shortest < 0)
            return segments;
        const Segment sliver = segments.takeAt(shortest);
        if (shortest > 0)
            segments[shortest - 1].endFrame = sliver.endFrame;
        else
            segments[0].firstFrame = sliver.firstFrame;
        // Neighbours of one type become one segment
        if (shortest > 0 && shortest < segments.size()
            && segments[shortest - 1].type == segments[shortest].type) {
            segments[shortest - 1].endFrame = segments[shortest].endFrame;
            segments.removeAt(shortest);
        }
    }
}

} // namespace

QString scanTypeName(ScanType type)
{
    switch (type) {
    case ScanType::Progressive:
        return u"progressive"_s;
    case ScanType::Interlaced:
        return u"interlaced"_s;
    case ScanType::Telecine:
        return u"telecine"_s;
    case ScanType::Irregular:
        return u"irregular"_s;
    case ScanType::NoMotion:
        return u"no-motion"_s;
    case ScanType::Undetermined:
        break;
    }
    return u"undetermined"_s;
}

std::optional<ScanType> scanTypeNamed(QStringView name)
{
    for (const ScanType type : {ScanType::Progressive, ScanType::Interlaced, ScanType::Telecine,
             ScanType::Irregular, ScanType::NoMotion, ScanType::Undetermined}) {
        if (scanTypeName(type) == name)
            return type;
    }
    return std::nullopt;
}

ScanType labelOf(const WindowFigures &f, const LabelThresholds &t)
{
    if (f.firstPassEntries == 0 || f.secondPassEntries == 0)
        return ScanType::Undetermined;
    if (f.motion < t.minMotion)
        return ScanType::NoMotion;
    if (f.telecineShare >= t.telecineShare)
        return ScanType::Telecine;
    if (f.telecineShare >= t.irregularShare && f.breakShare >= t.irregularBreaks) {
        const double lower = qMin(f.earlyTelecineShare, f.lateTelecineShare);
        const double higher = qMax(f.earlyTelecineShare, f.lateTelecineShare);
        if (higher >= t.telecineShare && lower < t.irregularShare)
            return ScanType::Undetermined;
        return ScanType::Irregular;
    }
    if (f.within >= t.progressiveWithin && f.across <= t.acrossRatio * f.within)
        return ScanType::Progressive;
    if ((f.within < t.interlacedSilence && f.across < t.interlacedSilence)
        || f.across > t.acrossRatio * f.within)
        return ScanType::Interlaced;
    return ScanType::Undetermined;
}

WindowFigures windowFigures(const PassFrames &first, const PassFrames &second, int firstFrame,
    int endFrame, const LabelThresholds &thresholds)
{
    return figuresOf(PassTotals(first), PassTotals(second), firstFrame, endFrame, thresholds);
}

Timeline timelineOf(const PassFrames &firstAsFiltered, const PassFrames &second,
    double headerFps, const TimelineSettings &settings)
{
    const PassFrames first = alignedFirstPass(firstAsFiltered, second);
    Timeline timeline;
    // The frames are pass 2's, and so is the clock, unless it showed none
    timeline.clock
        = frameClockOf(second.clock().size() >= 2 ? second.clock() : first.clock(), headerFps);
    timeline.analysedFrames = qMax(lastFrameOf(first), lastFrameOf(second)) + 1;
    timeline.repeatedFields = repeatedFields(firstAsFiltered, second);
    const double rate = timeline.clock.fps > 0.0 ? timeline.clock.fps : 25.0;
    timeline.windowFrames = qMax(1, int(std::lround(settings.windowSeconds * rate)));
    timeline.hopFrames = qMax(1, int(std::lround(settings.hopSeconds * rate)));

    const PassTotals firstTotals(first);
    const PassTotals secondTotals(second);
    const int frames = timeline.analysedFrames;
    timeline.motion = figuresOf(firstTotals, secondTotals, 0, frames, settings.thresholds).motion;
    if (frames < timeline.windowFrames)
        return timeline;

    int start = 0;
    for (; start + timeline.windowFrames <= frames; start += timeline.hopFrames) {
        timeline.windows.append(figuresOf(
            firstTotals, secondTotals, start, start + timeline.windowFrames, settings.thresholds));
    }
    // The last window ends where the analysed frames end, so that none is left out
    if (timeline.windows.last().endFrame < frames) {
        timeline.windows.append(figuresOf(firstTotals, secondTotals, frames - timeline.windowFrames,
            frames, settings.thresholds));
    }

    timeline.segments = segmentsOf(timeline.windows, first, second, frames);
    for (const int frame : phaseChanges(first)) {
        const bool insideTelecine = std::any_of(
            timeline.segments.cbegin(), timeline.segments.cend(), [frame](const Segment &s) {
                return s.type == ScanType::Telecine && frame > s.firstFrame && frame < s.endFrame;
            });
        if (insideTelecine)
            timeline.cadenceBreaks.append(frame);
    }
    return timeline;
}

QList<Segment> segmentsOf(const QList<WindowFigures> &windows, const PassFrames &first,
    const PassFrames &second, int analysedFrames)
{
    if (windows.isEmpty() || analysedFrames <= 0)
        return {};
    QList<ScanType> labels;
    for (const WindowFigures &w : windows)
        labels.append(w.label);
    for (qsizetype i = 1; i + 1 < windows.size(); ++i) {
        if (labels[i - 1] == windows[i + 1].label && labels[i] != labels[i - 1])
            labels[i] = labels[i - 1];
    }

    // Runs of equal labels, as the indices of their first and last windows
    struct Run
    {
        ScanType type;
        qsizetype first;
        qsizetype last;
    };
    QList<Run> runs;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (!runs.isEmpty() && runs.last().type == labels[i])
            runs.last().last = i;
        else
            runs.append({labels[i], i, i});
    }
    // A window across a boundary mixes the two sides' signals and often says undetermined: one
    // or two such windows between two other labels are the boundary, not a segment
    for (qsizetype r = 1; r + 1 < runs.size(); ++r) {
        if (runs[r].type == ScanType::Undetermined && runs[r].last - runs[r].first < 2
            && runs[r - 1].type != runs[r + 1].type) {
            runs.removeAt(r);
            --r;
        }
    }

    const std::vector<FrameEvidence> evidence = evidenceOf(first, second, analysedFrames);
    auto centreOf
        = [&windows](qsizetype i) { return (windows[i].firstFrame + windows[i].endFrame) / 2; };
    const int windowFrames = windows.first().endFrame - windows.first().firstFrame;
    QList<Segment> segments;
    int segmentStart = 0;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        int end = analysedFrames;
        if (r + 1 < runs.size()) {
            // The boundary lies near the centres of the last window of this run and the first
            // of the next: a window's label can hide up to half of it
            const int slack = windowFrames / 2;
            const int lo = qMax(segmentStart + 1, centreOf(runs[r].last) - slack);
            const int hi = qMin(analysedFrames - 1,
                qMax(lo, qMin(centreOf(runs[r + 1].first) + slack, centreOf(runs[r + 1].last))));
            end = bestBoundary(evidence, lo, hi, runs[r].type, runs[r + 1].type);
        }
        if (end <= segmentStart)
            continue;
        if (!segments.isEmpty() && segments.last().type == runs[r].type)
            segments.last().endFrame = end;
        else
            segments.append({runs[r].type, segmentStart, end});
        segmentStart = end;
    }
    if (!segments.isEmpty())
        segments.last().endFrame = analysedFrames;
    return withoutSlivers(segments, qMax(1, windowFrames / 4));
}

QList<int> phaseChanges(const PassFrames &first)
{
    const std::vector<PullupEntry> &entries = first.entries();
    if (entries.empty())
        return {};

    // Each frame's outputs, to compare a frame with the frame a cycle before it
    struct FrameOutputs
    {
        qint8 count = 0;
        qint8 firstDuration = 0;
        qint8 lastDuration = 0;
        bool operator!=(const FrameOutputs &o) const
        {
            return count != o.count || firstDuration != o.firstDuration
                || lastDuration != o.lastDuration;
        }
    };
    std::vector<FrameOutputs> outputs(size_t(entries.back().frame) + 1);
    std::vector<int> dropped;
    int previousFrame = -1;
    for (const PullupEntry &entry : entries) {
        for (int frame = previousFrame + 1; previousFrame >= 0 && frame < entry.frame; ++frame)
            dropped.push_back(frame);
        previousFrame = entry.frame;
        FrameOutputs &o = outputs[size_t(entry.frame)];
        if (o.count == 0)
            o.firstDuration = entry.duration;
        o.lastDuration = entry.duration;
        o.count = qint8(qMin(o.count + 1, 100));
    }

    auto firstDeviation = [&outputs](int lastOldDrop, int firstNewDrop) {
        for (int frame = lastOldDrop + 1; frame < firstNewDrop; ++frame) {
            if (frame - cycleFrames < 0
                || outputs[size_t(frame)] != outputs[size_t(frame - cycleFrames)])
                return frame;
        }
        return firstNewDrop;
    };

    QList<int> changes;
    int phase = -1;
    int lastDrop = -1;
    int pending = -1; // a drop out of phase, waiting for a second one
    for (const int drop : dropped) {
        if (lastDrop >= 0 && drop - lastDrop > cycleGapFrames
            && (pending < 0 || drop - pending > cycleGapFrames)) {
            phase = -1;
            pending = -1;
        }
        const int dropPhase = drop % cycleFrames;
        if (phase < 0) {
            if (pending >= 0 && drop - pending == cycleFrames) {
                phase = dropPhase;
                lastDrop = drop;
                pending = -1;
            } else {
                pending = drop;
            }
            continue;
        }
        if (dropPhase == phase) {
            lastDrop = drop;
            pending = -1;
        } else if (pending >= 0 && pending % cycleFrames == dropPhase) {
            // After an edit the filter can take a cycle or two to settle on the new phase
            const int change = firstDeviation(lastDrop, pending);
            if (changes.isEmpty() || change - changes.last() > settlingFrames)
                changes.append(change);
            phase = dropPhase;
            lastDrop = drop;
            pending = -1;
        } else {
            pending = drop;
        }
    }
    return changes;
}

QString timecode(double seconds)
{
    const qint64 ms = std::llround(qMax(0.0, seconds) * 1000.0);
    return QString::asprintf(
        "%02lld:%02lld:%02lld.%03lld", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
}

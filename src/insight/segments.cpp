// The segments of a timeline: runs of window labels, their boundaries put where the frames'
// evidence changes sides, slivers merged, and the short sections that the long windows miss

#include "frameevidence.h"
#include "timeline.h"

#include <algorithm>
#include <map>

namespace {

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

bool isFamily(ScanType type)
{
    return type == ScanType::Progressive || type == ScanType::Interlaced
        || type == ScanType::Telecine;
}

// The rates of pulldown marks of windows: pass 1's 3:2 steps and idet's repeated fields
struct Rates
{
    double steps = 0.0;
    double repeats = 0.0;
};

// The mean rates of the windows [begin, end)
Rates meanRatesOf(const QList<WindowFigures> &windows, qsizetype begin, qsizetype end)
{
    Rates sum;
    for (qsizetype i = begin; i < end; ++i) {
        sum.steps += windows[i].telecineShare;
        sum.repeats += windows[i].idetRepeated;
    }
    const double count = double(qMax<qsizetype>(1, end - begin));
    return {sum.steps / count, sum.repeats / count};
}

// The highest rates of the windows that pass the test: those of a window all inside a
// section, where its pulldown shows at its full rate
template<typename Test> Rates highestRatesOf(const QList<WindowFigures> &windows, Test test)
{
    Rates highest;
    for (const WindowFigures &w : windows) {
        if (test(w)) {
            highest.steps = qMax(highest.steps, w.telecineShare);
            highest.repeats = qMax(highest.repeats, w.idetRepeated);
        }
    }
    return highest;
}

// Whether a window's label stands on its own: both witnesses say it, or the filter pairs
// progressive fields beyond doubt where idet takes sharp edges for combing. A short window's
// label must, to make a segment: in so few frames a witness that is merely unsure often tips
// the fused label.
bool isFirm(const WindowFigures &w, const LabelThresholds &t)
{
    if (w.passLabel != w.label)
        return false;
    if (w.idetFrames == 0 || w.idetLabel == w.label)
        return true;
    return w.label == ScanType::Progressive && w.within >= t.strongWithin;
}

// Sections shorter than the windows vanish in them: where two or more short windows in a row
// firmly name another family than the segment they lie in, their frames become a segment of
// that family, its ends put where the frames' evidence changes sides
QList<Segment> withShortSections(const QList<Segment> &segments,
    const QList<WindowFigures> &windows, const QList<WindowFigures> &fineWindows,
    const std::vector<FrameEvidence> &evidence, const LabelThresholds &thresholds)
{
    const int fineFrames = fineWindows.first().endFrame - fineWindows.first().firstFrame;
    const int frames = int(evidence.size());
    auto typeAt = [&segments](int frame) {
        for (const Segment &s : segments) {
            if (frame >= s.firstFrame && frame < s.endFrame)
                return s.type;
        }
        return ScanType::Undetermined;
    };
    // Each frame's type, the short sections written over the segments'
    std::vector<ScanType> types(size_t(qMax(frames, 0)));
    for (int frame = 0; frame < frames; ++frame)
        types[size_t(frame)] = typeAt(frame);
    for (qsizetype i = 0; i < fineWindows.size();) {
        const ScanType label = fineWindows[i].label;
        const bool firm = isFirm(fineWindows[i], thresholds);
        qsizetype end = i + 1;
        while (end < fineWindows.size() && fineWindows[end].label == label
            && isFirm(fineWindows[end], thresholds) == firm)
            ++end;
        const int first = fineWindows[i].firstFrame;
        const int last = fineWindows[end - 1].endFrame;
        const int middle = (first + last) / 2;
        const ScanType around = typeAt(middle);
        // A short window can miss a pulldown's repeated fields (one in twelve frames for 24p in
        // 50i): telecine is left only where both witnesses see them at less than a quarter of
        // the rate the segment's purest window shows
        bool leavesTelecine = true;
        if (around == ScanType::Telecine) {
            // ... nor in less than two of its cycles: 24p in 50i shows 12 frames combed, then
            // 12 clean
            const bool longCycle
                = std::any_of(windows.cbegin(), windows.cend(), [&](const WindowFigures &w) {
                      return w.pulldown == Pulldown::TwentyFourInFifty
                          && typeAt((w.firstFrame + w.endFrame) / 2) == around;
                  });
            const int cycleFrames = longCycle ? 12 : 5;
            const Rates run = meanRatesOf(fineWindows, i, end);
            const Rates segment = highestRatesOf(fineWindows, [&](const WindowFigures &w) {
                return w.label == ScanType::Telecine
                    && typeAt((w.firstFrame + w.endFrame) / 2) == around;
            });
            leavesTelecine = run.steps * 4 <= segment.steps && run.repeats * 4 <= segment.repeats
                && last - first >= 2 * cycleFrames;
        }
        if (firm && end - i >= 2 && isFamily(label) && label != around && isFamily(around)
            && leavesTelecine) {
            const int slack = fineFrames / 2;
            // A run at either end of the frames starts or ends there
            const int from = first == 0
                ? 0
                : bestBoundary(evidence, qMax(0, first - slack), qMin(frames - 1, first + slack),
                    typeAt(qMax(0, first - 1)), label);
            const int to = last >= frames
                ? frames
                : bestBoundary(evidence, qMax(from, last - slack), qMin(frames - 1, last + slack),
                    label, typeAt(qMin(frames - 1, last)));
            for (int frame = from; frame < to; ++frame)
                types[size_t(frame)] = label;
        }
        i = end;
    }
    QList<Segment> result;
    for (int frame = 0; frame < frames; ++frame) {
        if (!result.isEmpty() && result.last().type == types[size_t(frame)])
            result.last().endFrame = frame + 1;
        else
            result.append({types[size_t(frame)], frame, frame + 1});
    }
    return result;
}

} // namespace

QList<Segment> segmentsOf(const QList<WindowFigures> &windows, const PassFrames &first,
    const PassFrames &second, int analysedFrames, const IdetFrames &idet,
    const QList<WindowFigures> &fineWindows, const LabelThresholds &thresholds)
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
    // Two windows between two runs of one family are a lapse of the witnesses, not a section:
    // a section that short is found again by the short windows (withShortSections), where
    // both witnesses agree on it
    for (qsizetype i = 1; i + 2 < windows.size(); ++i) {
        if (isFamily(labels[i - 1]) && labels[i - 1] == windows[i + 2].label
            && labels[i] != labels[i - 1] && labels[i + 1] != labels[i - 1]) {
            labels[i] = labels[i + 1] = labels[i - 1];
        }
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

    const std::vector<FrameEvidence> evidence = evidenceOf(first, second, analysedFrames, idet);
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
    segments = withoutSlivers(segments, qMax(1, windowFrames / 4));
    if (!fineWindows.isEmpty())
        segments = withShortSections(segments, windows, fineWindows, evidence, thresholds);
    // A telecined segment's pulldown is the one most of its windows show; a progressive one's,
    // where most of its windows show whole frames repeated one in five
    for (Segment &segment : segments) {
        if (segment.type != ScanType::Telecine && segment.type != ScanType::Progressive)
            continue;
        std::map<Pulldown, int> votes;
        for (const WindowFigures &w : windows) {
            const int centre = (w.firstFrame + w.endFrame) / 2;
            if (centre >= segment.firstFrame && centre < segment.endFrame
                && w.pulldown != Pulldown::None)
                ++votes[w.pulldown];
        }
        if (segment.type == ScanType::Progressive) {
            int windowsInside = 0;
            for (const WindowFigures &w : windows) {
                const int centre = (w.firstFrame + w.endFrame) / 2;
                windowsInside += centre >= segment.firstFrame && centre < segment.endFrame;
            }
            const int repeating
                = votes.count(Pulldown::TwoTwoTwoFour) > 0 ? votes.at(Pulldown::TwoTwoTwoFour) : 0;
            if (repeating * 2 > windowsInside)
                segment.pulldown = Pulldown::TwoTwoTwoFour;
            continue;
        }
        // Where the filter shows no pattern but idet repeated fields, the common one; a whole
        // frame repeated is no telecine's pattern
        votes.erase(Pulldown::TwoTwoTwoFour);
        votes.erase(Pulldown::TwoTwo);
        const auto telecineMost = std::max_element(votes.cbegin(), votes.cend(),
            [](const auto &a, const auto &b) { return a.second < b.second; });
        segment.pulldown = telecineMost == votes.cend() ? Pulldown::ThreeTwo : telecineMost->first;
    }
    return segments;
}

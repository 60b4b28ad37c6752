#include "timeline.h"

#include <algorithm>
#include <cmath>
#include <map>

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

    // The entries of frames [firstFrame, endFrame)
    std::pair<const PullupEntry *, const PullupEntry *> entriesBetween(
        int firstFrame, int endFrame) const
    {
        const PullupEntry *base = m_entries.data();
        return {base + indexOf(firstFrame), base + indexOf(endFrame)};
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

// Running counts of idet's calls, frame by frame
class IdetTotals
{
public:
    struct Counts
    {
        int frames = 0;
        int interlaced = 0;
        int progressive = 0;
        int repeated = 0;
        int sureInterlaced = 0;
        int sureProgressive = 0;
    };

    explicit IdetTotals(const IdetFrames &idet)
        : m_frames(idet.frames())
    {
        m_totals.reserve(idet.frames().size() + 1);
        Counts running;
        m_totals.push_back(running);
        for (const IdetFrame &frame : idet.frames()) {
            ++running.frames;
            running.interlaced += frame.isInterlaced();
            running.progressive += frame.multiple == IdetCall::Progressive;
            running.repeated += frame.repeated != IdetRepeat::Neither;
            running.sureInterlaced += frame.isSurelyInterlaced();
            running.sureProgressive += frame.isSurelyProgressive();
            m_totals.push_back(running);
        }
    }

    Counts between(int firstFrame, int endFrame) const
    {
        const Counts &a = m_totals[indexOf(firstFrame)];
        const Counts &b = m_totals[indexOf(endFrame)];
        return {b.frames - a.frames, b.interlaced - a.interlaced, b.progressive - a.progressive,
            b.repeated - a.repeated, b.sureInterlaced - a.sureInterlaced,
            b.sureProgressive - a.sureProgressive};
    }

    // Whether the repeated fields of frames [firstFrame, endFrame) come one every 12 frames
    // or so, three or more of them: 24 frames a second carried in 50 fields. On smooth
    // pictures idet misses some: a step of twice or three times 12 is as regular.
    bool repeatsEveryTwelve(int firstFrame, int endFrame) const
    {
        QList<int> at;
        for (int frame = qMax(0, firstFrame); frame < endFrame && size_t(frame) < m_frames.size();
             ++frame) {
            if (m_frames[size_t(frame)].repeated != IdetRepeat::Neither)
                at.append(frame);
        }
        if (at.size() < 3)
            return false;
        int regular = 0;
        for (qsizetype i = 1; i < at.size(); ++i) {
            const int step = at[i] - at[i - 1];
            const int cycles = (step + 6) / 12;
            regular += cycles >= 1 && cycles <= 3 && std::abs(step - 12 * cycles) <= cycles;
        }
        return regular * 4 >= (at.size() - 1) * 3;
    }

private:
    size_t indexOf(int frame) const { return size_t(qBound(0, frame, int(m_totals.size()) - 1)); }

    const std::vector<IdetFrame> &m_frames;
    std::vector<Counts> m_totals;
};

// Still frames at fixed places of a cycle, the other frames moving: a picture repeated in a
// pattern (frame-rate conversion by duplication, or 2:2:2:4 pulldown)
struct Repeats
{
    int period = 0; // 0: none
    int moving = 0; // entries at the moving places
    int strongMoving = 0; // of them, those with a strong pair
};

// The entries with an affinity at each place of the period, and those of them without a strong
// pair; the period is a constant of each call, so that no entry costs a division
template<int period>
void countPlaces(const PullupEntry *begin, const PullupEntry *end, int *still, int *total)
{
    for (const PullupEntry *e = begin; e != end; ++e) {
        if (!e->has(PullupEntry::HasAffinity))
            continue;
        const unsigned place = unsigned(e->frame) % unsigned(period);
        ++total[place];
        still[place] += !e->has(PullupEntry::StrongPair);
    }
}

Repeats repeatsOf(const PullupEntry *begin, const PullupEntry *end)
{
    constexpr int longestPeriod = 6;
    using Count = void (*)(const PullupEntry *, const PullupEntry *, int *, int *);
    constexpr Count countsOfPeriod[longestPeriod + 1] = {nullptr, nullptr, countPlaces<2>,
        countPlaces<3>, countPlaces<4>, countPlaces<5>, countPlaces<6>};
    for (int period = 2; period <= longestPeriod; ++period) {
        int still[longestPeriod] = {};
        int total[longestPeriod] = {};
        countsOfPeriod[period](begin, end, still, total);
        Repeats repeats {period, 0, 0};
        int stillPlaces = 0;
        bool clear = true;
        for (int place = 0; place < period && clear; ++place) {
            // Each place must be seen twice, and be still most of the time or move nearly
            // every time
            if (total[place] < 2)
                clear = false;
            else if (still[place] * 5 >= total[place] * 3)
                ++stillPlaces;
            else if (still[place] * 4 <= total[place]) {
                repeats.moving += total[place];
                repeats.strongMoving += total[place] - still[place];
            } else
                clear = false;
        }
        if (clear && stillPlaces > 0 && repeats.moving > 0)
            return repeats;
    }
    return {};
}

Pulldown pulldownBetween(const PullupEntry *firstBegin, const PullupEntry *firstEnd,
    const Repeats &repeats, const LabelThresholds &thresholds)
{
    int durations = 0;
    int threes = 0;
    int pairedThrees = 0; // a 3 right after a 3
    int steps32 = 0;
    QList<int> threeAt; // the places of the 3s among the durations
    int previous = 0;
    for (const PullupEntry *e = firstBegin; e != firstEnd; ++e) {
        if (e->duration <= 0)
            continue;
        if (e->duration == 3) {
            ++threes;
            pairedThrees += previous == 3;
            threeAt.append(durations);
        }
        steps32 += isStep32(e->duration, previous);
        previous = e->duration;
        ++durations;
    }
    if (durations < 8)
        return Pulldown::None;
    const double threeShare = double(threes) / durations;
    if (threeShare >= 0.35 && threeShare <= 0.65) {
        // 3:2 never has two 3s in a row; 2:3:3:2 has every second 3 after another
        if (pairedThrees * 4 >= threes)
            return Pulldown::TwoThreeThreeTwo;
        if (steps32 >= thresholds.telecineShare * durations)
            return Pulldown::ThreeTwo;
        return Pulldown::None;
    }
    if (threes >= 3 && threeShare <= 0.15) {
        // One 3 in twelve durations, at regular steps
        int regular = 0;
        for (qsizetype i = 1; i < threeAt.size(); ++i) {
            const int step = threeAt[i] - threeAt[i - 1];
            regular += step >= 11 && step <= 13;
        }
        if (regular * 4 >= (threeAt.size() - 1) * 3)
            return Pulldown::TwentyFourInFifty;
    }
    // A whole frame repeated in every five, and no field of a 3
    if (repeats.period == 5 && threes * 10 <= durations)
        return Pulldown::TwoTwoTwoFour;
    return Pulldown::None;
}

WindowFigures figuresOf(const PassTotals &first, const PassTotals &second,
    const IdetTotals &idet, int firstFrame, int endFrame, const LabelThresholds &thresholds,
    bool pairingMisled = false)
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
    // Either pass can show the repeats: each pairs the fields of a repeated picture its own way
    const auto [secondBegin, secondEnd] = second.entriesBetween(firstFrame, endFrame);
    const auto [firstBegin, firstEnd] = first.entriesBetween(firstFrame, endFrame);
    Repeats repeats = repeatsOf(secondBegin, secondEnd);
    if (repeats.period == 0)
        repeats = repeatsOf(firstBegin, firstEnd);
    if (repeats.period > 0) {
        figures.repeatPeriod = repeats.period;
        figures.motion = qMax(figures.motion, shareOf(repeats.strongMoving, repeats.moving));
    }
    figures.pulldown = pulldownBetween(firstBegin, firstEnd, repeats, thresholds);
    // Where the filter misses the one repeated field in twelve frames (smooth pictures), idet
    // can show it
    if (figures.pulldown == Pulldown::None && idet.repeatsEveryTwelve(firstFrame, endFrame))
        figures.pulldown = Pulldown::TwentyFourInFifty;
    const IdetTotals::Counts calls = idet.between(firstFrame, endFrame);
    figures.idetFrames = calls.frames;
    figures.idetInterlaced = shareOf(calls.interlaced, calls.frames);
    figures.idetProgressive = shareOf(calls.progressive, calls.frames);
    figures.idetRepeated = shareOf(calls.repeated, calls.frames);
    figures.idetSureInterlaced = shareOf(calls.sureInterlaced, calls.frames);
    figures.idetSureProgressive = shareOf(calls.sureProgressive, calls.frames);
    figures.passLabel = labelOf(figures, thresholds);
    figures.idetLabel = idetLabelOf(figures).value_or(ScanType::Undetermined);
    figures.label = fusedLabelOf(figures, thresholds, pairingMisled);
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

std::vector<FrameEvidence> evidenceOf(
    const PassFrames &first, const PassFrames &second, int frames, const IdetFrames &idet)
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
        // A single field comes where the filter loses or finds its footing: no evidence. An
        // entry that pairs nothing at all is smooth or fine detail as much as interlacing:
        // where idet calls the frame progressive beyond doubt, it is left to idet.
        const bool silent = entry.within == 0 && entry.across == 0;
        const bool idetProgressive = size_t(entry.frame) < idet.frames().size()
            && idet.frames()[size_t(entry.frame)].isSurelyProgressive();
        if (!e || duration == 1 || (!telecine && silent && idetProgressive))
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
    // idet's sure calls are one more witness of each frame
    for (size_t frame = 0; frame < idet.frames().size() && frame < evidence.size(); ++frame) {
        const IdetFrame &call = idet.frames()[frame];
        FrameEvidence &e = evidence[frame];
        quint8 *counter = call.repeated != IdetRepeat::Neither ? &e.telecineLike
            : call.isSurelyInterlaced()                        ? &e.interlacedLike
            : call.isSurelyProgressive()                       ? &e.progressiveLike
                                                               : nullptr;
        if (counter)
            *counter = quint8(qMin(*counter + 1, 255));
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
template<typename Test>
Rates highestRatesOf(const QList<WindowFigures> &windows, Test test)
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
// progressive fields beyond doubt where idet takes sharp edges for combing. A short window's label must, to make a segment: in so few frames a
// witness that is merely unsure often tips the fused label.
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
            const bool longCycle = std::any_of(windows.cbegin(), windows.cend(),
                [&](const WindowFigures &w) {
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
            const int from = first == 0 ? 0
                                        : bestBoundary(evidence, qMax(0, first - slack),
                                            qMin(frames - 1, first + slack),
                                            typeAt(qMax(0, first - 1)), label);
            const int to = last >= frames ? frames
                                          : bestBoundary(evidence, qMax(from, last - slack),
                                              qMin(frames - 1, last + slack), label,
                                              typeAt(qMin(frames - 1, last)));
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

// The frames where the 3:2 phase changes, from events that fall once a cycle at its phase (the
// frames pass 1 drops, or idet's repeated top fields): a new phase counts once two events hold
// it, and changeAt(last event of the old phase, first of the new) names the frame of the change.
// A long stretch without events ends the phase: what comes after starts anew.
template<typename ChangeAt>
QList<int> changesOfPhase(const std::vector<int> &events, ChangeAt changeAt)
{
    QList<int> changes;
    int phase = -1;
    int lastEvent = -1; // the last event of the phase held
    int pending = -1; // an event out of phase, waiting for a second one
    for (const int event : events) {
        if (lastEvent >= 0 && event - lastEvent > cycleGapFrames
            && (pending < 0 || event - pending > cycleGapFrames)) {
            phase = -1;
            pending = -1;
        }
        const int place = event % cycleFrames;
        if (phase < 0) {
            if (pending >= 0 && event - pending == cycleFrames) {
                phase = place;
                lastEvent = event;
                pending = -1;
            } else {
                pending = event;
            }
            continue;
        }
        if (place == phase) {
            lastEvent = event;
            pending = -1;
        } else if (pending >= 0 && pending % cycleFrames == place) {
            const int change = changeAt(lastEvent, pending);
            if (changes.isEmpty() || change - changes.last() > settlingFrames)
                changes.append(change);
            phase = place;
            lastEvent = event;
            pending = -1;
        } else {
            pending = event;
        }
    }
    return changes;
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
    // A whole frame repeated (2:2:2:4) leaves progressive frames: its pattern is named, but
    // nothing combed is there to match
    if (f.telecineShare >= t.telecineShare || f.pulldown == Pulldown::ThreeTwo
        || f.pulldown == Pulldown::TwoThreeThreeTwo || f.pulldown == Pulldown::TwentyFourInFifty)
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

std::optional<ScanType> idetLabelOf(const WindowFigures &f)
{
    // A window that idet saw less than half of has no call of its
    if (f.idetFrames * 2 < f.endFrame - f.firstFrame || f.idetFrames == 0)
        return std::nullopt;
    if (f.idetRepeated >= 0.2)
        return ScanType::Telecine;
    if (f.idetInterlaced >= 0.5)
        return ScanType::Interlaced;
    if (f.idetProgressive >= 0.5)
        return ScanType::Progressive;
    return ScanType::Undetermined;
}

ScanType fusedLabelOf(const WindowFigures &f, const LabelThresholds &t, bool pairingMisled)
{
    ScanType pass = f.passLabel;
    // Fields that a misleading header let the filter pair show nothing of the scan
    if (pairingMisled && pass == ScanType::Progressive)
        pass = ScanType::Undetermined;
    if (!idetLabelOf(f))
        return pass;
    // Fields of one frame that idet finds combed come from two moments: motion, where the
    // filter saw too little (slight motion over a large picture) to pair fields
    if (pass == ScanType::NoMotion && f.idetSureInterlaced >= t.idetSure)
        return f.idetRepeated >= t.idetRepeated ? ScanType::Telecine : ScanType::Interlaced;
    // idet calls still frames as it calls moving ones; the filter finds the cadence of any
    // pulldown, whatever the picture
    if (pass == ScanType::NoMotion || pass == ScanType::Telecine)
        return pass;
    // Only pulldown repeats fields this often; the filter misses it where the header calls
    // the video progressive and where smooth pictures give it nothing to pair
    if (f.idetRepeated >= t.idetRepeated)
        return ScanType::Telecine;
    const bool idetInterlaced = f.idetSureInterlaced >= t.idetSure;
    const bool idetProgressive = f.idetSureProgressive >= t.idetSure;
    switch (pass) {
    case ScanType::Progressive:
        // Sharp still edges look combed to idet; weakly paired fields are what a header that
        // lies about the order lets the filter pair
        return idetInterlaced && f.within < t.strongWithin ? ScanType::Interlaced
                                                           : ScanType::Progressive;
    case ScanType::Interlaced: {
        // Smooth pictures fool the filter's pairing, not idet's comparison of the lines
        if (idetProgressive)
            return ScanType::Progressive;
        // Nothing paired at all is as much fine detail as interlacing: idet must agree, if
        // only by its multi-frame call (noise leaves its single-frame calls undetermined)
        const bool silent = f.within < t.interlacedSilence && f.across < t.interlacedSilence;
        return silent && f.idetInterlaced < t.idetSure ? ScanType::Undetermined
                                                       : ScanType::Interlaced;
    }
    case ScanType::Undetermined:
        return idetInterlaced ? ScanType::Interlaced
            : idetProgressive ? ScanType::Progressive
                              : ScanType::Undetermined;
    case ScanType::Irregular:
    case ScanType::Telecine:
    case ScanType::NoMotion:
        break;
    }
    return pass;
}

QString pulldownName(Pulldown pulldown)
{
    switch (pulldown) {
    case Pulldown::ThreeTwo:
        return u"3:2"_s;
    case Pulldown::TwoThreeThreeTwo:
        return u"2:3:3:2"_s;
    case Pulldown::TwoTwoTwoFour:
        return u"2:2:2:4"_s;
    case Pulldown::TwentyFourInFifty:
        return u"2:2:2:2:2:2:2:2:2:2:2:3"_s;
    case Pulldown::TwoTwo:
        return u"2:2"_s;
    case Pulldown::None:
        break;
    }
    return QString();
}

Pulldown pulldownOf(const PassFrames &first, const PassFrames &second, int firstFrame,
    int endFrame, const LabelThresholds &thresholds)
{
    // The passes' part of a window's figures: without idet's calls they are all it rests on
    return windowFigures(first, second, firstFrame, endFrame, thresholds).pulldown;
}

WindowFigures windowFigures(const PassFrames &first, const PassFrames &second, int firstFrame,
    int endFrame, const LabelThresholds &thresholds, const IdetFrames &idet)
{
    return figuresOf(
        PassTotals(first), PassTotals(second), IdetTotals(idet), firstFrame, endFrame, thresholds);
}

namespace {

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

Timeline timelineOf(const PassFrames &firstAsFiltered, const PassFrames &second,
    double headerFps, const TimelineSettings &settings, const IdetFrames &givenIdet)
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
        && std::abs(givenIdet.count() - timeline.analysedFrames)
            > 3 + timeline.analysedFrames / 50;
    const IdetFrames &idet = timeline.idetCallsLeftOut ? noCalls : givenIdet;
    timeline.withIdetCalls = !idet.isEmpty();
    timeline.repeatedFields = repeatedFields(firstAsFiltered, second);
    const double rate = timeline.clock.fps > 0.0 ? timeline.clock.fps : 25.0;
    timeline.windowFrames = qMax(1, int(std::lround(settings.windowSeconds * rate)));
    timeline.hopFrames = qMax(1, int(std::lround(settings.hopSeconds * rate)));

    const PassTotals firstTotals(first);
    const PassTotals secondTotals(second);
    const IdetTotals idetTotals(idet);
    const int frames = timeline.analysedFrames;
    timeline.motion
        = figuresOf(firstTotals, secondTotals, idetTotals, 0, frames, settings.thresholds).motion;
    if (frames < timeline.windowFrames)
        return timeline;

    // A window never mixes two ranges of a spread share: each range has windows of its own
    const QList<std::pair<int, int>> stretches = stretchesOf(settings.ranges, frames);
    const auto figures = [&](int begin, int end) {
        return figuresOf(firstTotals, secondTotals, idetTotals, begin, end, settings.thresholds,
            settings.pairingMisled);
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
    timeline.segments = segmentsOf(
        timeline.windows, first, second, frames, idet, fineWindows, settings.thresholds);
    // The filter's dropped frames tell the phase; where it drops none (smooth pictures), idet's
    // repeated top fields tell it
    QList<int> changes = phaseChanges(first);
    for (const int frame : repeatPhaseChanges(idet)) {
        const bool known = std::any_of(changes.cbegin(), changes.cend(),
            [frame](int c) { return std::abs(c - frame) <= settlingFrames; });
        if (!known)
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
                return s.type == ScanType::Telecine && frame > s.firstFrame && frame < s.endFrame;
            });
        if (insideTelecine)
            timeline.cadenceBreaks.append(frame);
    }
    return timeline;
}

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
            const int repeating = votes.count(Pulldown::TwoTwoTwoFour) > 0
                ? votes.at(Pulldown::TwoTwoTwoFour)
                : 0;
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
        segment.pulldown
            = telecineMost == votes.cend() ? Pulldown::ThreeTwo : telecineMost->first;
    }
    return segments;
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

    // After an edit the filter can take a cycle or two to settle on the new phase
    return changesOfPhase(dropped, firstDeviation);
}

QList<int> repeatPhaseChanges(const IdetFrames &idet)
{
    std::vector<int> repeats;
    const std::vector<IdetFrame> &frames = idet.frames();
    for (int frame = 0; size_t(frame) < frames.size(); ++frame) {
        if (frames[size_t(frame)].repeated == IdetRepeat::Top)
            repeats.push_back(frame);
    }
    // The edit lies between the old phase's last repeat and the new one's first
    return changesOfPhase(repeats,
        [](int lastOld, int firstNew) { return (lastOld + firstNew + 1) / 2; });
}

QString timecode(double seconds)
{
    const qint64 ms = std::llround(qMax(0.0, seconds) * 1000.0);
    return QString::asprintf(
        "%02lld:%02lld:%02lld.%03lld", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
}

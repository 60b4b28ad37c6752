// A window's figures: the passes' shares of pairings and pulldown steps, the repeats and the
// pulldown their entries show, and idet's calls on the same frames

#include "windowfigures.h"

#include <QVarLengthArray>

namespace {

// Still frames at fixed places of a cycle, the other frames moving: a picture repeated in a
// pattern (frame-rate conversion by duplication, or 2:2:2:4 pulldown)
struct Repeats
{
    int period = 0; // 0: none
    int moving = 0; // entries at the moving places
    int strongMoving = 0; // of them, those with a strong pair
};

constexpr int longestPeriod = 6;
using PlaceCounts = int[longestPeriod + 1][longestPeriod];

// An entry at its place of a period, a constant of each call so that no entry costs a division
template<int period>
inline void countPlace(unsigned frame, int unpaired, PlaceCounts &still, PlaceCounts &total)
{
    const unsigned place = frame % unsigned(period);
    ++total[period][place];
    still[period][place] += unpaired;
}

// Whether the entries show a picture repeated at fixed places of a period of 2 to 6 frames: the
// entries with an affinity at each place of each period, and those of them without a strong pair,
// counted in one walk over the entries
Repeats repeatsOf(const PullupEntry *begin, const PullupEntry *end)
{
    PlaceCounts still = {};
    PlaceCounts total = {};
    for (const PullupEntry *e = begin; e != end; ++e) {
        if (!e->has(PullupEntry::HasAffinity))
            continue;
        const unsigned frame = unsigned(e->frame);
        const int unpaired = !e->has(PullupEntry::StrongPair);
        countPlace<2>(frame, unpaired, still, total);
        countPlace<3>(frame, unpaired, still, total);
        countPlace<4>(frame, unpaired, still, total);
        countPlace<5>(frame, unpaired, still, total);
        countPlace<6>(frame, unpaired, still, total);
    }
    for (int period = 2; period <= longestPeriod; ++period) {
        Repeats repeats {period, 0, 0};
        int stillPlaces = 0;
        bool clear = true;
        for (int place = 0; place < period && clear; ++place) {
            // Each place must be seen twice, and be still most of the time or move nearly
            // every time
            const int seen = total[period][place];
            const int unmoved = still[period][place];
            if (seen < 2)
                clear = false;
            else if (unmoved * 5 >= seen * 3)
                ++stillPlaces;
            else if (unmoved * 4 <= seen) {
                repeats.moving += seen;
                repeats.strongMoving += seen - unmoved;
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
    const LabelThresholds::Pulldowns &t = thresholds.pulldowns;
    int durations = 0;
    int threes = 0;
    int pairedThrees = 0; // a 3 right after a 3
    int steps32 = 0;
    QVarLengthArray<int, 256> threeAt; // the places of the 3s among the durations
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
    if (durations < t.minDurations)
        return Pulldown::None;
    const double threeShare = double(threes) / durations;
    if (threeShare >= t.threeShareLow && threeShare <= t.threeShareHigh) {
        if (pairedThrees >= t.pairedThrees * threes)
            return Pulldown::TwoThreeThreeTwo;
        if (steps32 >= thresholds.telecineShare * durations)
            return Pulldown::ThreeTwo;
        return Pulldown::None;
    }
    if (threes >= t.minSparseThrees && threeShare <= t.sparseThreeShare) {
        int regular = 0;
        for (qsizetype i = 1; i < threeAt.size(); ++i) {
            const int step = threeAt[i] - threeAt[i - 1];
            regular += step >= t.twelveStepLow && step <= t.twelveStepHigh;
        }
        if (regular >= t.regularSteps * double(threeAt.size() - 1))
            return Pulldown::TwentyFourInFifty;
    }
    // A whole frame repeated in every five, and no field of a 3
    if (repeats.period == 5 && threes <= t.repeatThreeShare * durations)
        return Pulldown::TwoTwoTwoFour;
    return Pulldown::None;
}

} // namespace

WindowFigures windowFiguresOf(const PassTotals &first, const PassTotals &second,
    const IdetTotals &idet, int firstFrame, int endFrame, const LabelThresholds &thresholds,
    bool pairingMisled)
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
    figures.idetLabel = idetLabelOf(figures, thresholds).value_or(ScanType::Undetermined);
    figures.label = fusedLabelOf(figures, thresholds, pairingMisled);
    return figures;
}

Pulldown pulldownOf(const PassFrames &first, const PassFrames &second, int firstFrame, int endFrame,
    const LabelThresholds &thresholds)
{
    // The passes' part of a window's figures: without idet's calls they are all it rests on
    return windowFigures(first, second, firstFrame, endFrame, thresholds).pulldown;
}

WindowFigures windowFigures(const PassFrames &first, const PassFrames &second, int firstFrame,
    int endFrame, const LabelThresholds &thresholds, const IdetFrames &idet)
{
    return windowFiguresOf(
        PassTotals(first), PassTotals(second), IdetTotals(idet), firstFrame, endFrame, thresholds);
}

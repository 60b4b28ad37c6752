#include "frameclock.h"

#include <algorithm>
#include <cmath>

namespace {

// Beyond these the timestamps start again rather than time a frame: backwards by more than the
// decode order of H.264 ever shows, or forwards by more than ten minutes beyond the frames' own
// time (a screen recording may hold a picture for minutes; recordings joined end to end jump by
// hours, or back)
constexpr double backwardJump = 1.0;
constexpr double forwardJump = 600.0;
// How far the player's clock may stray from a constant rate: it shows tenths of a second, and on
// H.264 the frames in decode order
constexpr double rateTolerance = 0.35;
// In decode order the frames on either side of a jump come mixed, each one a jump from the one
// before (new, old, new): a jump this close to the last is the same one
constexpr int jumpSettleFrames = 16;

double snappedToStandardRate(double fps)
{
    static const double rates[] = {24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0, 48.0, 50.0,
        60000.0 / 1001.0, 60.0, 100.0, 120000.0 / 1001.0, 120.0};
    for (const double rate : rates) {
        if (std::abs(fps - rate) < 0.01 * rate)
            return rate;
    }
    return fps;
}

// The range a frame of the timeline lies in: the last that begins at or before it
const SourceRange *rangeOf(const QList<SourceRange> &ranges, int frame)
{
    const auto after = std::upper_bound(ranges.cbegin(), ranges.cend(), frame,
        [](int f, const SourceRange &range) { return f < range.firstFrame; });
    return after == ranges.cbegin() ? nullptr : &*(after - 1);
}

} // namespace

int FrameClock::sourceFrame(int frame) const
{
    const SourceRange *range = rangeOf(ranges, frame);
    return range ? range->sourceFrame + (frame - range->firstFrame) : frame;
}

int FrameClock::sourceEnd(int end) const
{
    return ranges.isEmpty() || end <= 0 ? end : sourceFrame(end - 1) + 1;
}

double FrameClock::secondsAtEnd(int end) const
{
    if (ranges.isEmpty() || end <= 0 || !(fps > 0.0))
        return seconds(end);
    return sourceEnd(end) / fps;
}

double FrameClock::seconds(int frame) const
{
    if (!ranges.isEmpty())
        return fps > 0.0 ? sourceFrame(frame) / fps : 0.0;
    if (knots.isEmpty() || frame <= 0)
        return frame > 0 && fps > 0.0 ? frame / fps : 0.0;
    const auto after = std::upper_bound(knots.cbegin(), knots.cend(), frame,
        [](int f, const TimeKnot &knot) { return f < knot.frame; });
    const TimeKnot &before = *(after - 1);
    if (after == knots.cend())
        return before.seconds + duration(frame - before.frame);
    const double share = double(frame - before.frame) / (after->frame - before.frame);
    return before.seconds + share * (after->seconds - before.seconds);
}

double FrameClock::frameAt(double time) const
{
    if (!ranges.isEmpty()) {
        const double source = time * fps;
        const auto after = std::upper_bound(ranges.cbegin(), ranges.cend(), source,
            [](double f, const SourceRange &range) { return f < range.sourceFrame; });
        if (after == ranges.cbegin())
            return ranges.front().firstFrame;
        const SourceRange &range = *(after - 1);
        return range.firstFrame + qMin(source - range.sourceFrame, double(range.frames));
    }
    if (knots.isEmpty() || time <= 0.0)
        return time > 0.0 ? time * fps : 0.0;
    const auto after = std::upper_bound(knots.cbegin(), knots.cend(), time,
        [](double t, const TimeKnot &knot) { return t < knot.seconds; });
    const TimeKnot &before = *(after - 1);
    if (after == knots.cend())
        return before.frame + (time - before.seconds) * fps;
    const double share = (time - before.seconds) / (after->seconds - before.seconds);
    return before.frame + share * (after->frame - before.frame);
}

FrameClock frameClockOf(const std::vector<ClockSample> &samples, double headerFps)
{
    FrameClock clock;
    clock.fps = headerFps > 0.0 ? headerFps : 0.0;
    if (samples.size() < 2)
        return clock;

    // Seconds since the first sample, the jumps taken out
    const double bridgingRate = clock.fps > 0.0 ? clock.fps : 25.0;
    std::vector<double> times(samples.size(), 0.0);
    for (size_t i = 1; i < samples.size(); ++i) {
        const double expected = (samples[i].frame - samples[i - 1].frame) / bridgingRate;
        // In double: the clocks a status line can show lie two thousand million tenths either
        // side of zero, and their difference would overflow an int
        double step = (double(samples[i].tenths) - double(samples[i - 1].tenths)) / 10.0;
        if (step < -backwardJump || step > expected + forwardJump) {
            if (clock.jumps.isEmpty() || samples[i].frame - clock.jumps.last() > jumpSettleFrames)
                clock.jumps.append(samples[i].frame);
            step = expected;
        }
        times[i] = times[i - 1] + step;
    }
    const int spanFrames = samples.back().frame - samples.front().frame;
    const double spanSeconds = times.back();
    // A clock that stands still (a raw stream, the player's correct-pts mode) tells nothing
    if (spanFrames <= 0 || spanSeconds < 0.5)
        return clock;

    const auto fits = [&](double rate) {
        for (size_t i = 0; i < samples.size(); ++i) {
            const double atRate = (samples[i].frame - samples.front().frame) / rate;
            if (std::abs(times[i] - atRate) > rateTolerance)
                return false;
        }
        return true;
    };
    // The header's rate, or half of it (an AVI's empty chunk behind every frame), or the rate the
    // clock itself shows, if the frames keep to it
    for (const double rate :
        {clock.fps, clock.fps / 2.0, snappedToStandardRate(spanFrames / spanSeconds)}) {
        if (rate > 0.0 && fits(rate)) {
            clock.fps = rate;
            return clock;
        }
    }

    clock.fps = spanFrames / spanSeconds;
    // Frame 0 came a little before the first status line
    const double start = samples.front().frame / clock.fps;
    clock.knots.append({0, 0.0});
    for (size_t i = 0; i < samples.size(); ++i) {
        const TimeKnot &last = clock.knots.last();
        const TimeKnot knot {samples[i].frame, qMax(start + times[i], last.seconds)};
        if (knot.frame > last.frame)
            clock.knots.append(knot);
    }
    return clock;
}

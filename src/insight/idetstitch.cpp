#include "idetstitch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

std::vector<IdetCall> multiFrameCallsOf(const std::vector<IdetFrame> &frames)
{
    constexpr std::size_t historySize = 4;
    std::array<IdetCall, historySize> history;
    history.fill(IdetCall::Undetermined);
    IdetCall last = IdetCall::Undetermined;
    std::vector<IdetCall> calls;
    calls.reserve(frames.size());
    for (const IdetFrame &frame : frames) {
        for (std::size_t i = historySize - 1; i > 0; --i)
            history[i] = history[i - 1];
        history[0] = frame.single;
        // The calls of the last frames that name something must all name the same
        IdetCall best = IdetCall::Undetermined;
        int match = 0;
        for (IdetCall call : history) {
            if (call == IdetCall::Undetermined)
                continue;
            if (best == IdetCall::Undetermined)
                best = call;
            if (call != best) {
                match = 0;
                break;
            }
            ++match;
        }
        if (last == IdetCall::Undetermined ? match > 0 : match > 2)
            last = best;
        calls.push_back(last);
    }
    return calls;
}

IdetSummary idetSummaryFromCalls(const IdetFrames &frames)
{
    IdetCounts single;
    IdetCounts multiple;
    for (const IdetFrame &frame : frames.frames()) {
        single.add(frame.single);
        multiple.add(frame.multiple);
    }
    return {single, multiple};
}

namespace {

// Timestamps so far from 0 that their differences could overflow are no timestamps of a frame
bool withinBound(qint64 timestamp)
{
    constexpr qint64 bound = qint64(1) << 60;
    return timestamp > -bound && timestamp < bound;
}

// The source frame of a piece's first frame, counted in steps of a frame's duration from origin;
// none where a timestamp is missing or the frames do not follow each other
std::optional<qint64> firstFrameOf(const IdetFrames &frames, qint64 origin, qint64 step)
{
    const std::vector<qint64> &timestamps = frames.timestamps();
    if (frames.isEmpty() || timestamps.size() != frames.frames().size())
        return std::nullopt;
    for (qint64 timestamp : timestamps) {
        if (!withinBound(timestamp))
            return std::nullopt;
    }
    const qint64 first = timestamps.front();
    if (first < origin || (first - origin) % step != 0)
        return std::nullopt;
    for (std::size_t i = 1; i < timestamps.size(); ++i) {
        if (timestamps[i] - timestamps[i - 1] != step)
            return std::nullopt;
    }
    return (first - origin) / step;
}

bool sameLocalCalls(const IdetFrame &a, const IdetFrame &b)
{
    return a.single == b.single && a.repeated == b.repeated;
}

// Why a piece (or range) cannot be joined for its printed multi-frame calls: they must be the
// ones its single calls give; empty when they are
QString multiFrameRuleBroken(const IdetFrames &frames, const QString &which)
{
    const std::vector<IdetCall> multiple = multiFrameCallsOf(frames.frames());
    for (std::size_t i = 0; i < multiple.size(); ++i) {
        if (multiple[i] != frames.frames()[i].multiple)
            return u"idet: the multi-frame calls of %1 are not the ones its single calls give"_s
                .arg(which);
    }
    return {};
}

// Single calls joined from pieces or ranges as one run's: idet's multi-frame call depends on
// every frame before it, so it is called again over them, and the counts are tallied from them
StitchedIdet joinedCalls(std::vector<IdetFrame> frames)
{
    const std::vector<IdetCall> multiple = multiFrameCallsOf(frames);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i].multiple = multiple[i];
    StitchedIdet joined;
    joined.frames = IdetFrames::of(std::move(frames));
    joined.summary = idetSummaryFromCalls(joined.frames);
    return joined;
}

} // namespace

StitchedIdet stitchIdetPieces(const std::vector<IdetPiece> &pieces, const IdetStitchRules &rules)
{
    StitchedIdet stitched;
    const std::vector<qint64> &firstTimestamps
        = pieces.empty() ? std::vector<qint64>() : pieces.front().frames.timestamps();
    // The first piece's first two frames give the origin and a frame's duration
    const bool timed = firstTimestamps.size() > 1 && withinBound(firstTimestamps[0])
        && withinBound(firstTimestamps[1]);
    const qint64 origin = timed ? firstTimestamps[0] : 0;
    const qint64 step = timed ? firstTimestamps[1] - origin : 0;
    if (step <= 0) {
        stitched.failure = u"idet: the first piece gave no frame duration"_s;
        return stitched;
    }
    std::vector<qint64> firsts;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const IdetPiece &piece = pieces[k];
        const QString which = u"piece %1 of %2"_s.arg(k + 1).arg(pieces.size());
        const std::optional<qint64> first = firstFrameOf(piece.frames, origin, step);
        if (!first || *first > std::numeric_limits<qint32>::max()) {
            stitched.failure = u"idet: the frames of %1 do not follow each other"_s.arg(which);
            return stitched;
        }
        stitched.failure = multiFrameRuleBroken(piece.frames, which);
        if (!stitched.failure.isEmpty())
            return stitched;
        firsts.push_back(*first);
    }

    std::vector<IdetFrame> frames;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::vector<IdetFrame> &calls = pieces[k].frames.frames();
        const qint64 first = firsts[k];
        // From the seam on: the place the frames so far end at, which the later piece must
        // reach with its warm-up behind it
        const qint64 seam = qint64(frames.size());
        if (k > 0) {
            const std::vector<IdetFrame> &before = pieces[k - 1].frames.frames();
            const qint64 beforeFirst = firsts[k - 1];
            const qint64 beforeEnd = beforeFirst + qint64(before.size()) - 1; // its last is off
            const qint64 from = first + rules.warmUpFrames;
            if (from > seam || beforeEnd - from < rules.agreeingFrames) {
                stitched.failure
                    = u"idet: piece %1 of %2 did not overlap the one before"_s.arg(k + 1).arg(
                        pieces.size());
                return stitched;
            }
            for (qint64 frame = from; frame < beforeEnd; ++frame) {
                if (!sameLocalCalls(calls[std::size_t(frame - first)],
                        before[std::size_t(frame - beforeFirst)])) {
                    stitched.failure = u"idet: the seam at frame %1 did not line up"_s.arg(seam);
                    return stitched;
                }
            }
        }
        // Up to the next piece's seam; the last piece to its end
        qint64 end = first + qint64(calls.size());
        if (k + 1 < pieces.size()) {
            const qint64 next = pieces[k + 1].seamFrame;
            end = std::max(qint64(frames.size()), std::min(next, end - 1));
        }
        // The first piece begins the run: its first frame is frame 0, the seam
        for (qint64 frame = seam; frame < end; ++frame)
            frames.push_back(calls[std::size_t(frame - first)]);
    }
    return joinedCalls(std::move(frames));
}

StitchedIdet joinIdetRanges(const std::vector<IdetRange> &ranges, double firstTime, double fps)
{
    StitchedIdet joined;
    std::vector<IdetFrame> frames;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const IdetRange &range = ranges[k];
        const QString which = u"range %1 of %2"_s.arg(k + 1).arg(ranges.size());
        const std::vector<double> &times = range.frames.times();
        const std::vector<IdetFrame> &calls = range.frames.frames();
        if (!(fps > 0.0) || times.size() != calls.size()) {
            joined.failure = u"idet: %1 gave no times"_s.arg(which);
            return joined;
        }
        joined.failure = multiFrameRuleBroken(range.frames, which);
        if (!joined.failure.isEmpty())
            return joined;
        qint64 next = range.firstFrame;
        for (std::size_t i = 0; i < calls.size() && next < range.endFrame; ++i) {
            const double frame = std::round((times[i] - firstTime) * fps);
            if (!std::isfinite(frame) || frame < next)
                continue;
            if (frame > next) {
                joined.failure = u"idet: %1 missed frame %2"_s.arg(which).arg(next);
                return joined;
            }
            frames.push_back(calls[i]);
            ++next;
        }
        if (next < range.endFrame) {
            joined.failure = u"idet: %1 ended before frame %2"_s.arg(which).arg(range.endFrame);
            return joined;
        }
    }
    return joinedCalls(std::move(frames));
}

/*
 * Turns the entries of two passes and idet's calls into vote counters per frame, and finds from
 * them the frame where one scan type gives way to another. In evidenceOf the first pass votes
 * telecine, progressive or interlaced, the second moving or still, and idet adds to the first
 * three. bestBoundary then compares two types frame by frame through costOf, which counts the
 * votes that speak against a type.
 */
#include "frameevidence.h"

#include "cadencecycle.h"

namespace {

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
    // Half of all votes, a middle cost: with telecineLike 2 and moving 1 this gives 1.5, against 0
    // for telecine and 2 for progressive.
    return 0.5 * (e.telecineLike + e.progressiveLike + e.interlacedLike + e.moving + e.still);
}

} // namespace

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
        // Entries at frames 4 and 7 give 5 and 6 a telecine vote each. Frames ahead of the first
        // entry get none, as previousFrame is still -1.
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
        // A negative frame becomes a huge size_t and fails this test, so it never indexes the
        // list.
        const bool idetProgressive = size_t(entry.frame) < idet.frames().size()
            && idet.frames()[size_t(entry.frame)].isSurelyProgressive();
        if (!e || duration == 1 || (!telecine && silent && idetProgressive))
            continue;
        // A tie counts as interlaced, a silent entry included.
        quint8 &counter = telecine        ? e->telecineLike
            : entry.within > entry.across ? e->progressiveLike
                                          : e->interlacedLike;
        // Stops at 255, where a quint8 would wrap to 0 and lose the evidence.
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
        // A repeated field outranks the other calls, so each frame gets at most one vote from
        // idet.
        quint8 *counter = call.repeated != IdetRepeat::Neither ? &e.telecineLike
            : call.isSurelyInterlaced()                        ? &e.interlacedLike
            : call.isSurelyProgressive()                       ? &e.progressiveLike
                                                               : nullptr;
        if (counter)
            *counter = quint8(qMin(*counter + 1, 255));
    }
    return evidence;
}

int bestBoundary(
    const std::vector<FrameEvidence> &evidence, int lo, int hi, ScanType before, ScanType after)
{
    // The cost of a boundary relative to one at lo: passing a frame adds its cost as "before" and
    // takes off its cost as "after". Steps of -1, -1, 0, +1 from lo = 10 make 12 and 13 equally
    // good, and 12 is returned. The range must lie within evidence; an empty one returns lo.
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
            // Ends the run, so a later return to the same minimum does not stretch it across worse
            // frames.
            atBest = false;
        }
    }
    return (firstBest + lastBest) / 2;
}

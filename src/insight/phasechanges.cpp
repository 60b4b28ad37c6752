// The frames where the 3:2 phase changes: an edit in telecined video

#include "cadencecycle.h"
#include "timeline.h"

namespace {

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
    return changesOfPhase(
        repeats, [](int lastOld, int firstNew) { return (lastOld + firstNew + 1) / 2; });
}

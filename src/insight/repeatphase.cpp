#include "repeatphase.h"

#include "cadencecycle.h"
#include "insightrules.h"

namespace {

// One cycle's repeats: the first one's frame and field, the gap to the other field's (0: none)
struct Unit
{
    int first = 0;
    int last = 0;
    int place = 0; // the first repeat's place in the cycle
    int gap = 0;
    unsigned phases = 0; // the phases it allows, one bit each

    bool samePlaces(const Unit &o) const { return place == o.place && gap == o.gap; }
};

unsigned phaseBit(int phase)
{
    return 1u << unsigned(((phase % cycleFrames) + cycleFrames) % cycleFrames);
}

std::vector<Unit> unitsOf(const IdetFrames &idet)
{
    const std::vector<IdetFrame> &frames = idet.frames();
    std::vector<Unit> units;
    for (int frame = 0; size_t(frame) < frames.size(); ++frame) {
        const IdetRepeat field = frames[size_t(frame)].repeated;
        if (field == IdetRepeat::Neither)
            continue;
        Unit unit {frame, frame, frame % cycleFrames, 0, 0};
        for (int gap = 1; gap <= 2 && size_t(frame + gap) < frames.size(); ++gap) {
            const IdetRepeat other = frames[size_t(frame + gap)].repeated;
            if (other != IdetRepeat::Neither && other != field) {
                unit.gap = gap;
                unit.last = frame + gap;
                break;
            }
        }
        // Two fields apart: the pulldown's own places; one apart, one of them held; alone,
        // either field of either kind
        if (unit.gap == 2)
            unit.phases = phaseBit(frame - 2);
        else if (unit.gap == 1)
            unit.phases = phaseBit(frame - 2) | phaseBit(frame - 3);
        else
            unit.phases = phaseBit(frame - 2) | phaseBit(frame - 3) | phaseBit(frame - 4);
        units.push_back(unit);
        frame = unit.last;
    }
    return units;
}

} // namespace

bool RepeatPhase::holdsAcross(int frame) const
{
    const int margin = insightrules::heldDrawings.steadyCycles * cycleFrames;
    for (const auto &[first, last] : steady) {
        if (frame >= first + margin && frame <= last - margin)
            return true;
    }
    return false;
}

RepeatPhase repeatPhaseOf(const IdetFrames &idet)
{
    RepeatPhase result;
    unsigned phases = 0; // the phases the current stretch allows; 0: none held
    bool oneKind = true; // every cycle of it repeats at the same places
    Unit kind;
    int steadyFirst = 0;
    int lastFrame = -1;
    // A cycle that fits none of the phases held, waiting for another
    Unit pending;
    bool waiting = false;
    int firstUnfit = 0; // the first frame of the cycles since the last that fitted
    auto close = [&]() {
        if (phases != 0)
            result.steady.append({steadyFirst, lastFrame});
        phases = 0;
    };
    // The waiting cycle and this one, which agree, begin a stretch of their phases
    auto beginWith = [&](const Unit &unit) {
        phases = pending.phases & unit.phases;
        oneKind = pending.samePlaces(unit);
        kind = unit;
        steadyFirst = pending.first;
        lastFrame = unit.last;
        waiting = false;
    };
    for (const Unit &unit : unitsOf(idet)) {
        if (phases != 0 && unit.first - lastFrame > cycleGapFrames) {
            close();
            waiting = false;
        }
        if (phases == 0) {
            if (waiting && (pending.phases & unit.phases)
                && unit.first - pending.last <= cycleGapFrames) {
                beginWith(unit);
            } else {
                pending = unit;
                waiting = true;
            }
            continue;
        }
        // Of one kind, other places fit only where they allow no phase the old ones did not: a
        // lone repeat, then both fields, tell the phase more closely
        const bool narrows = (unit.phases & ~phases) == 0;
        const bool fits
            = (phases & unit.phases) != 0 && (!oneKind || unit.samePlaces(kind) || narrows);
        if (fits) {
            if (oneKind && !unit.samePlaces(kind))
                oneKind = false;
            // A cycle of other places between two of the old ones: drawings held by turns
            if (waiting && (pending.phases & phases & unit.phases)) {
                phases &= pending.phases;
                oneKind = false;
            }
            waiting = false;
            phases &= unit.phases;
            lastFrame = unit.last;
            continue;
        }
        // Two cycles that agree on phases the old ones did not allow; or, of one kind, on new
        // places
        const unsigned agreed = waiting ? pending.phases & unit.phases : 0;
        if (agreed != 0 && ((agreed & phases) == 0 || (oneKind && pending.samePlaces(unit)))) {
            const int change = (lastFrame + firstUnfit + 1) / 2;
            if (result.changes.isEmpty() || change - result.changes.last() > 2 * settlingFrames)
                result.changes.append(change);
            close();
            beginWith(unit);
        } else {
            if (!waiting)
                firstUnfit = unit.first;
            pending = unit;
            waiting = true;
        }
    }
    close();
    return result;
}

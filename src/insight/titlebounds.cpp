#include "titlebounds.h"

#include "cadencecycle.h"
#include "insightrules.h"

#include <cstdlib>

namespace {

IdetRepeat repeatAt(const IdetFrames &idet, int frame)
{
    return frame >= 0 && size_t(frame) < idet.frames().size()
        ? idet.frames()[size_t(frame)].repeated
        : IdetRepeat::Neither;
}

// A field repeated with the other field repeated a frame or two away: a 3:2 cycle's two
// repeats, as the pulldown or held drawings place them. A lone one is as often a still
// picture's coding.
bool pairedRepeatAt(const IdetFrames &idet, int frame)
{
    const IdetRepeat field = repeatAt(idet, frame);
    if (field == IdetRepeat::Neither)
        return false;
    for (const int other : {frame - 2, frame - 1, frame + 1, frame + 2}) {
        const IdetRepeat repeat = repeatAt(idet, other);
        if (repeat != IdetRepeat::Neither && repeat != field)
            return true;
    }
    return false;
}

// The paired repeat from frame on, in the direction of step, after which none follows for more
// than a cycle gap (or none up to end): where the telecine's repeats stop; -1 where none is
// there, or they go on to end
int lastRepeatOf(const IdetFrames &idet, int frame, int end, int step)
{
    int last = -1;
    for (; frame != end; frame += step) {
        if (pairedRepeatAt(idet, frame))
            last = frame;
        else if (last >= 0 && std::abs(frame - last) > cycleGapFrames)
            return last;
    }
    return last >= 0 && std::abs(end - last) > 2 * cycleFrames ? last : -1;
}

} // namespace

void refineTitleBounds(QList<Segment> &segments, const IdetFrames &idet, int windowFrames)
{
    if (idet.isEmpty())
        return;
    const int least = insightrules::heldDrawings.titleFrames;
    // Only ever towards the title: the windows that straddle its ends call held drawings combed
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        Segment &before = segments[i];
        Segment &after = segments[i + 1];
        const int boundary = after.firstFrame;
        int moved = boundary;
        // A segment shorter than a window comes from the short windows, its ends put already
        if (qMin(before.frames(), after.frames()) < windowFrames)
            continue;
        if (before.type == ScanType::Telecine && after.type == ScanType::Interlaced) {
            const int last = lastRepeatOf(
                idet, qMax(before.firstFrame, boundary - windowFrames), after.endFrame, 1);
            if (last >= 0)
                moved = qMax(boundary, last + 1);
        } else if (before.type == ScanType::Interlaced && after.type == ScanType::Telecine) {
            const int first = lastRepeatOf(idet, qMin(after.endFrame, boundary + windowFrames) - 1,
                qMax(before.firstFrame, boundary - windowFrames) - 1, -1);
            if (first >= 0)
                moved = qMin(boundary, first - 2);
        }
        if (moved != boundary && moved >= before.firstFrame + least
            && moved <= after.endFrame - least) {
            before.endFrame = moved;
            after.firstFrame = moved;
        }
    }
}

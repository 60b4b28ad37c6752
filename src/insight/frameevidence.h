#pragma once

// What each frame's entries and idet's call on it show, for putting a boundary on the frame
// where the evidence changes sides

#include "cadence/passframes.h"
#include "idetframes.h"
#include "timeline.h"

#include <QtGlobal>

#include <vector>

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
    const PassFrames &first, const PassFrames &second, int frames, const IdetFrames &idet);

// The frame in [lo, hi] where frames before it fit "before" and frames from it on fit "after"
// best; of a run of equally good frames (frames without evidence) the middle one.
int bestBoundary(
    const std::vector<FrameEvidence> &evidence, int lo, int hi, ScanType before, ScanType after);

#pragma once

// The ends of a short interlaced title among telecined stretches, to the frame: the windows
// that straddle them mix the two, and held drawings look combed to every witness but one

#include "idetframes.h"
#include "timeline.h"

// Each boundary between a telecined and an interlaced segment moved, within a window's length
// of it, to the frame after the telecine's last repeated field (before the interlaced one) or
// two frames before its first (after it): the title's own fields repeat none
void refineTitleBounds(QList<Segment> &segments, const IdetFrames &idet, int windowFrames);

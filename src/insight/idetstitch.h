#pragma once

#include "fieldorder.h"
#include "idetframes.h"

#include <QString>

#include <vector>

// One piece of FFmpeg's idet run over a long source, started with -ss a little before its share:
// its calls on each frame with their timestamps (IdetFrames::keepTimestamps), and the frame from
// which its calls are taken, the seam with the piece before. The first piece is the run's start.
struct IdetPiece
{
    IdetFrames frames;
    qint32 seamFrame = 0;
};

struct IdetStitchRules
{
    // A piece's first frames: idet compares each frame with the one before it, and the piece's
    // first has none. Its last frame has no next one either, and is never taken.
    int warmUpFrames = 2;
    int agreeingFrames = 10; // overlap past the warm-up where both pieces must agree, at least
};

struct StitchedIdet
{
    IdetFrames frames; // as one run over the whole source would have called them
    IdetSummary summary; // the counts of its last lines
    QString failure; // why the pieces could not be joined; empty when they were

    bool joined() const { return failure.isEmpty(); }
};

// idet's multi-frame call on each frame, from its single-frame calls: it keeps the last four and
// takes the one they agree on, once it has any and then only where three of them agree; it
// starts with none. That is what the filter does, and a piece shows whether it still does: the
// calls a piece printed must be the ones its own single calls give from a start.
std::vector<IdetCall> multiFrameCallsOf(const std::vector<IdetFrame> &frames);

// The counts idet writes at its end, tallied from its calls on each frame
IdetSummary idetSummaryFromCalls(const IdetFrames &frames);

// Joins the pieces into one run. Each frame is placed by its timestamp: its pts less the first
// piece's first, in steps of the first piece's first frame duration, and the frames of each piece
// must follow each other one step apart (the pts of a stream with pulldown flags do not). At each
// seam the later piece must begin, past its warm-up, at or before the seam, and the two pieces
// must call every frame they share, past that warm-up, alike: single call and repeated field. A
// piece's multi-frame calls depend on every frame before it, so they are not joined but called
// again over the joined single calls (multiFrameCallsOf), after each piece has shown that its
// own printed calls follow that rule.
StitchedIdet stitchIdetPieces(
    const std::vector<IdetPiece> &pieces, const IdetStitchRules &rules = {});

// One range of idet's look at a share taken across the source: its calls with their times
// (IdetFrames::keepTimestamps), and the source frames [firstFrame, endFrame) it is to give
struct IdetRange
{
    IdetFrames frames;
    qint32 firstFrame = 0;
    qint32 endFrame = 0;
};

// Puts the ranges' calls one after the other. A call's source frame is its time less the source's
// first (firstTime), at the rate fps, as the keyframe index counts them; each range must hold
// every frame from its first frame to its end frame. The multi-frame calls are called again over
// the joined single calls, as stitchIdetPieces does.
StitchedIdet joinIdetRanges(const std::vector<IdetRange> &ranges, double firstTime, double fps);

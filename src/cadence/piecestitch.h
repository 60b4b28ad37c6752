#pragma once

#include "pullupcapture.h"

#include <vector>

// One piece of a pass over a long source, played from a keyframe some way into it: the lines its
// player retained, and the source frame its first output frame is expected at (the keyframe's
// place in display order, from the source's keyframe index).
struct PassPiece
{
    PullupLines lines;
    qint32 expectedFirstFrame = 0;
};

// Where a piece took over from the one before it
struct PieceSeam
{
    qint32 frame = 0; // the source frame from which the later piece's lines are taken
    // Fields from the place the earlier piece's and the keyframes' give the later piece to the
    // one where its overlap lined up. A seam is taken only where that is 0 (see stitchPieces).
    qint32 shift = 0;
    int agreeing = 0; // the entries of the overlap that agreed, from the seam to its end
    // false: the overlap lined up nowhere, or at more than one place, and the piece lies where
    // expected
    bool matched = false;
};

struct StitchedPass
{
    PullupLines lines; // as one pass over the whole would have retained them
    std::vector<PieceSeam> seams; // one between each two neighbouring pieces
};

struct StitchRules
{
    int warmUpEntries = 3; // a piece's first entries, written before the filter has locked on
    int agreeingEntries = 10; // entries, at the least, that must agree for a seam to be taken
    // Frames from the expected place within which a place that also lines up is looked for: a
    // seam that lines up at two places, or only away from the expected one, is refused
    int maxShift = 12;
};

// Places each piece on the source's frames and joins them into one pass. A piece lies as far
// from the one before as their keyframes say, checked against the overlap with the piece before:
// past the later piece's warm-up, every entry to the end of the overlap shows the same duration,
// affinity and breaks lines, after a status line of the same position, and after as many decoded
// frames from the source's start by both pieces' status counters (each counting from its
// keyframe). The filter decides each duration from the fields it holds, so a piece lined up a
// field or more away from that place holds others than the whole pass at the seam and may part
// from it later: such a seam, and one whose overlap agrees nowhere or at two places, is kept at
// the expected place and reported, never taken. The later piece's status lines are renumbered to
// go on from the earlier piece's counter, so that the stitched lines read like one pass.
StitchedPass stitchPieces(const std::vector<PassPiece> &pieces, const StitchRules &rules = {});

// One range of a share taken across the source, played from a keyframe: the lines its player
// retained, the source frame its first output frame is expected at, and the source frames
// [firstFrame, endFrame) it is to give
struct RangePiece
{
    PullupLines lines;
    qint32 expectedFirstFrame = 0;
    qint32 firstFrame = 0;
    qint32 endFrame = 0;
};

struct JoinedRanges
{
    PullupLines lines; // the ranges' lines one after the other, read as one pass
    // By range: the frame of the joined pass its first entry is at, and the frames it gave
    std::vector<qint32> joinedFirstFrames;
    std::vector<qint32> frames;
};

// Puts the ranges' lines one after the other: of each, the entries from its first frame to its
// end frame (the warm-up before and the tail after left out), with the status lines among them;
// each range's counter is renumbered to go on from the one before, as in stitchPieces. Nothing
// lines up across two ranges, so nothing is checked there.
JoinedRanges joinRanges(const std::vector<RangePiece> &ranges);

#pragma once

#include "cadence/passframes.h"

#include <QList>

#include <vector>

// A frame's place in time
struct TimeKnot
{
    int frame = 0;
    double seconds = 0.0;
};

// A stretch of the source that was played where a share is taken across it in ranges: its frames
// follow the range before it in the timeline, and lie further on in the source
struct SourceRange
{
    int firstFrame = 0; // in the timeline
    int sourceFrame = 0; // the same frame in the source, counted from its first
    int frames = 0;

    friend bool operator==(const SourceRange &a, const SourceRange &b)
    {
        return a.firstFrame == b.firstFrame && a.sourceFrame == b.sourceFrame
            && a.frames == b.frames;
    }
};

// How a source's frames map to time. Most sources have a constant frame rate, and frame n is at
// n / fps. Where the player's clock shows the frames coming at a rate that varies (a phone's
// video, a screen recording, an AVI whose empty chunks stand for repeated frames), each frame is
// placed by that clock instead, between the knots. Timestamps that start again somewhere else
// (recordings joined end to end) are no frame timing: the frames go on at their rate there.
struct FrameClock
{
    double fps = 0.0; // the constant rate, or the average of a variable one; 0: unknown
    QList<TimeKnot> knots; // only for a variable rate: ascending in frames and in time
    QList<int> jumps; // the frames where the timestamps start again
    // Where the timeline holds ranges spread across the source, at the constant rate: a frame's
    // time is its place in the source's; empty: the timeline's frames are the source's
    QList<SourceRange> ranges;

    bool isVariable() const { return !knots.isEmpty(); }
    // The time of a frame since frame 0; 0 when the rate is unknown
    double seconds(int frame) const;
    // The time at which frames up to one before end have passed: in a range, where its last
    // frame ends, not where the next range begins
    double secondsAtEnd(int end) const;
    // The frame, in parts of one, that comes at a time since frame 0; in a gap between ranges,
    // the next range's first
    double frameAt(double seconds) const;
    // The source's frame of a frame of the timeline, and of an end (see secondsAtEnd)
    int sourceFrame(int frame) const;
    int sourceEnd(int end) const;
    // How long a number of frames lasts at the clock's rate
    double duration(int frames) const { return fps > 0.0 ? frames / fps : 0.0; }
};

// The clock of a pass from the positions its status lines showed; headerFps is the rate the
// source declares (0: none), which holds unless the clock shows another.
FrameClock frameClockOf(const std::vector<ClockSample> &samples, double headerFps);

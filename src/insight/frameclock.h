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

    bool isVariable() const { return !knots.isEmpty(); }
    // The time of a frame since frame 0; 0 when the rate is unknown
    double seconds(int frame) const;
    // The frame, in parts of one, that comes at a time since frame 0
    double frameAt(double seconds) const;
    // How long a number of frames lasts at the clock's rate
    double duration(int frames) const { return fps > 0.0 ? frames / fps : 0.0; }
};

// The clock of a pass from the positions its status lines showed; headerFps is the rate the
// source declares (0: none), which holds unless the clock shows another.
FrameClock frameClockOf(const std::vector<ClockSample> &samples, double headerFps);

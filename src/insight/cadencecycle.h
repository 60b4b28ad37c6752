#pragma once

// The 3:2 cycle and what the timeline's parts count in it

// The 3:2 cycle: four film frames in five coded frames
constexpr int cycleFrames = 5;
// Without a dropped frame for this long, telecine has stopped; the next drops start a new run
// rather than break the old one.
constexpr int cycleGapFrames = 3 * cycleFrames;
// A phase that follows a break this closely is the filter settling after the same edit
constexpr int settlingFrames = 2 * cycleFrames;

// A 2 right after a 3 among pass 1's durations: a step of 3:2 pulldown
constexpr bool isStep32(int duration, int previousDuration)
{
    return duration == 2 && previousDuration == 3;
}

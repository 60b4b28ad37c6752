#pragma once

#include <QString>

#include <optional>

// Where a pass's player has come to, and what it is to play: the basis of the share done and
// of an estimate of the time left.
struct PassProgress
{
    double position = 0.0; // seconds, as the player's status line gives them
    std::optional<double> end; // where the pass stops: the share's end; none when not known
    qint64 elapsedMs = 0; // since the pass's player started
};

// Where a pass over a source of that length stops: the share's end, or the whole length where
// the share is too short to cut; none when the length is not known (not probed)
std::optional<double> passEnd(double percent, double length);

// The share of the pass that is played, from 0 to 1; none without its end
std::optional<double> shareDone(const PassProgress &pass);

// The time left until the pass ends and laterSeconds more are played at the same pace; none
// without the pass's end, or before a second is played (the pace is not known yet)
std::optional<qint64> msLeft(const PassProgress &pass, double laterSeconds = 0.0);

// "0:42", "12:05", "1:02:03": the clock time of what is analysed, in whole seconds
QString durationText(qint64 ms);

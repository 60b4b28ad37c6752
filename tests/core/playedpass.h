#pragma once

// What a pass's player wrote, as its owner reads it once the player has ended: for the suites of
// a pass's end and of a source's run.

#include "cadence/pullupcapture.h"
#include "run/playerrefusal.h"

#include <QByteArray>

namespace PlayedPassFixture {

// A picture whose height the filter refuses, the filter's words for it, and a pass's lines
inline const QByteArray oddHeight
    = "VDec: vo config request - 720 x 466 (preferred colorspace: Planar YV12)\n";
inline const QByteArray heightError = "height must be divisible by four\n";
inline const QByteArray filterLines
    = "V:   1.3   40/ 40\naffinity: .0+.1..2..3.\nbreaks:   .0..1..2..3.\n";

struct PlayedPass
{
    PullupCapture output;
    PlayerErrors errors;
};

// Both read whole, their unfinished last lines too
inline PlayedPass played(const QByteArray &output, const QByteArray &errors)
{
    PlayedPass pass;
    pass.output.feed(output);
    pass.output.finish();
    pass.errors.feed(errors);
    pass.errors.finish();
    return pass;
}

} // namespace PlayedPassFixture

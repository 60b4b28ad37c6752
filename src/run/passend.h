#pragma once

#include "cadence/pullupcapture.h"
#include "run/playercommand.h"
#include "run/playerrefusal.h"

#include <QProcess>
#include <QString>

#include <optional>

// What follows the end of a pass's player, from what it wrote: the player started again,
// mended, where it refused the source in a way that can be mended; the pass's lines evaluated;
// or the source failed, its player crashed or refusing it for good. Whoever owns the player's
// process (the window or SourceAnalysis) takes the same step.
struct PassEnd
{
    enum class Step
    {
        Again, // start mend's command; the log tells the pass once, however often it started
        Evaluated,
        Crashed,
        Refused,
    };
    Step step = Step::Evaluated;
    std::optional<PassMend> mend; // Again: the command and the note that says what was done
    QString failure; // Crashed, Refused: why, as the log and the result say it
};
PassEnd passEndOf(const PlayerCommand &command, int exitCode, QProcess::ExitStatus exitStatus,
    const PullupCapture &output, const PlayerErrors &errors, const QString &source);

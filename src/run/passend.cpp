/*
 * Turns the end of a player's process into the next step of its pass. A full capture settles the
 * matter before the exit code is looked at; otherwise the outcome decides, and only a pass without
 * frames can lead to another start.
 */
#include "passend.h"

#include "run/player.h"
#include "run/runlog.h"

PassEnd passEndOf(const PlayerCommand &command, int exitCode, QProcess::ExitStatus exitStatus,
    const PullupCapture &output, const PlayerErrors &errors, const QString &source)
{
    PassEnd end;
    // Its player was stopped: what it wrote had filled the capture
    if (output.isFull()) {
        end.step = PassEnd::Step::Refused;
        end.failure = RunLog::passOutputFull(source);
        return end;
    }
    switch (passOutcome(exitCode, exitStatus, output.lines().hasFilterLines())) {
    case PassOutcome::Crashed:
        end.step = PassEnd::Step::Crashed;
        end.failure = RunLog::crashed(exitCode, int(exitStatus));
        break;
    case PassOutcome::NoFrames: {
        // Whether any line was captured counts too, besides the header and the errors.
        const PassRefusal refusal
            = refusalOf(output.header(), errors.lines(), !output.lines().isEmpty());
        end.mend = mendOf(command, refusal, output.header());
        // Without a mend the refusal is final, and its message names the source.
        if (end.mend) {
            end.step = PassEnd::Step::Again;
        } else {
            end.step = PassEnd::Step::Refused;
            end.failure = refusal.message(source);
        }
        break;
    }
    case PassOutcome::Evaluated:
        end.step = PassEnd::Step::Evaluated;
        break;
    }
    return end;
}

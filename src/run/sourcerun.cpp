/*
 * Takes one source through its duration probe, two passes and FFmpeg's field order as a state
 * machine: the owner reports each event, and the returned Step tells it what to do next. The end
 * of a pass is recorded in its Pass and handed to settle(), which tells the passes in order
 * whichever ended first and classifies after the second. The field order may come before or after
 * that; finishInsight() joins it with the frames of both passes. m_stage decides which late events
 * still count, and both fail() and finishInsight() leave it at Done.
 */
#include "sourcerun.h"

#include "classification/report.h"
#include "insight/playerpairing.h"
#include "run/insightinputs.h"
#include "run/passend.h"
#include "run/player.h"
#include "run/playerwatchdog.h"
#include "run/runlog.h"
#include "run/sourcepaths.h"

#include <utility>

SourceRun::SourceRun(const QString &source, double percent, double length, Gate gate)
    : m_percent(percent)
    , m_length(length)
    , m_gate(gate)
{
    m_result.source = source;
}

std::optional<QString> SourceRun::turnedAway(const QString &source, Gate gate)
{
    return gate == Gate::Playable ? unplayableSource(source) : unanalysableSource(source);
}

bool SourceRun::admit()
{
    const std::optional<QString> why = turnedAway(source(), m_gate);
    // With crashed given as false, the reason reaches the log whatever m_logsCrash says.
    if (why)
        fail(m_result.passLog, *why, false);
    return !why;
}

// Each entry is kept twice: in its phase's list, which stays in the result, and in m_newEntries,
// until takeLog() hands it over.
void SourceRun::log(QStringList &phase, const QString &entry)
{
    phase.append(entry);
    m_newEntries.append(entry);
}

QStringList SourceRun::takeLog()
{
    return std::exchange(m_newEntries, {});
}

QString SourceRun::report() const
{
    // settle() stores both passes' statistics before it classifies, so this one test covers the
    // two other dereferences below.
    if (!m_result.classification)
        return {};
    return reportText(*m_result.firstPass, *m_result.secondPass, *m_result.classification);
}

PlayerCommand SourceRun::probeCommand()
{
    m_stage = Stage::Probing;
    m_probe.clear();
    const PlayerCommand command = grabLengthCommand(source());
    log(m_result.probeLog, RunLog::grabbingLength(command.text()));
    return command;
}

void SourceRun::probeRead(QByteArrayView read)
{
    recordLength(m_probe.feed(read));
}

// A read that gave no length leaves the one from the constructor standing; a length found replaces
// it, and m_probedLength tells the two cases apart.
void SourceRun::recordLength(std::optional<double> length)
{
    if (!length)
        return;
    log(m_result.probeLog, RunLog::lengthFound(*length));
    m_length = *length;
    m_probedLength = length;
}

SourceRun::Step SourceRun::probeEnded(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Done before the exit is judged: a probe that crashed still leaves the length it found,
    // logged ahead of the crash.
    recordLength(m_probe.finish());
    // This replaces a value from setStreamStart(), with 0.0 where the probe read no start time.
    m_streamStart = m_probe.startTime().value_or(0.0);
    if (playerEnd(exitCode, exitStatus) == PlayerEnd::Crashed)
        return fail(m_result.probeLog, RunLog::crashed(exitCode, int(exitStatus)), true);
    m_stage = Stage::Idle;
    return Step::Done;
}

SourceRun::Step SourceRun::probeStalled()
{
    return fail(
        m_result.probeLog, RunLog::probeStalled(source(), PlayerWatchdog::stallTimeout()), false);
}

SourceRun::Step SourceRun::probeNotStarted(const QString &error)
{
    return fail(m_result.probeLog, RunLog::playerNotStarted(error), false);
}

// A pass's entries go to the log once the passes before it are told, as a run of one pass
// after the other writes them
void SourceRun::logPass(int pass, const QString &entry)
{
    // A pass that ends after the source failed has nothing more to tell
    if (m_stage != Stage::Passes)
        return;
    // With m_told at 0, pass 1 writes straight to the log and pass 2's entries are held back; once
    // settle() has told pass 1, m_told is 1 and pass 2 writes directly.
    if (pass == m_told + 1)
        log(m_result.passLog, entry);
    else
        m_passes[pass - 1].log.append(entry);
}

PlayerCommand SourceRun::startPass(int pass)
{
    // Set before the first logPass(), which drops entries in any other stage.
    m_stage = Stage::Passes;
    Pass &p = m_passes[pass - 1];
    p.started = true;
    logPass(pass, RunLog::passStarted(pass, source()));
    p.command = analyseCommand(source(), pass, m_percent, m_length, decoderThreadCount());
    p.command.streamStart = m_streamStart;
    // What streamTold() has chosen so far, or the defaults; if it is called later, it changes the
    // stored command, so an owner that waited must fetch it again with command().
    p.command.decoderThreads = m_decoderThreads;
    p.command.fieldDominance = fieldDominanceOf(m_dominance);
    logPass(pass, p.command.text());
    p.timer.start();
    return p.command;
}

void SourceRun::streamTold(const QString &codec, std::optional<FieldOrder> declared)
{
    const QString decoded = m_indexCodec.isEmpty() ? codec : QString::fromLatin1(m_indexCodec);
    m_decoderThreads = decoderThreadsFor(decoded);
    m_dominance = dominanceFor(decoded, declared);
    // Commands already built are changed here; a pass not yet started gets its values from the
    // members when startPass() builds its command.
    for (Pass &pass : m_passes) {
        pass.command.decoderThreads = m_decoderThreads;
        pass.command.fieldDominance = fieldDominanceOf(m_dominance);
    }
}

void SourceRun::passWaited(int pass)
{
    m_passes[pass - 1].timer.start();
}

SourceRun::Step SourceRun::passEnded(int pass, int exitCode, QProcess::ExitStatus exitStatus,
    PullupCapture &output, const PlayerErrors &errors)
{
    Pass &p = m_passes[pass - 1];
    const PassEnd end = passEndOf(p.command, exitCode, exitStatus, output, errors, source());
    if (end.step == PassEnd::Step::Again) {
        // The pass stays open, without ended set or settle() called, and the mended command is
        // stored so that command() returns it for the new start.
        p.command = end.mend->command;
        // Both passes may need the same mending; its note is kept once.
        if (!m_notes.contains(end.mend->note))
            m_notes.append(end.mend->note);
        return Step::Again;
    }
    if (end.step == PassEnd::Step::Evaluated)
        return passFinished(pass, output);
    logPass(pass, RunLog::passFinished(pass, p.timer.elapsed()));
    p.failure = end.failure;
    p.crashed = end.step == PassEnd::Step::Crashed;
    p.ended = true;
    return settle();
}

SourceRun::Step SourceRun::passGiven(int pass, PullupCapture &output)
{
    // There is no single player's exit or error output to judge, so passEndOf() is left out and
    // the output counts as evaluated.
    return passFinished(pass, output);
}

SourceRun::Step SourceRun::passFinished(int pass, PullupCapture &output)
{
    Pass &p = m_passes[pass - 1];
    // Logged before settle(), which may move the stage on from Passes, after which logPass() would
    // drop the entry.
    logPass(pass, RunLog::passFinished(pass, p.timer.elapsed()));
    p.stats = output.stats();
    p.frames = output.takeFrames();
    p.fps = output.header().fps;
    p.picture = output.header().picture;
    p.ended = true;
    return settle();
}

SourceRun::Step SourceRun::passStalled(int pass)
{
    Pass &p = m_passes[pass - 1];
    // The failure is only stored: if pass 2 stalls while pass 1 still runs, it is told after pass
    // 1 has ended, and not at all if pass 1 fails.
    p.failure = RunLog::passStalled(pass, source(), PlayerWatchdog::stallTimeout());
    p.ended = true;
    return settle();
}

SourceRun::Step SourceRun::passNotStarted(int pass, const QString &error)
{
    Pass &p = m_passes[pass - 1];
    p.failure = RunLog::playerNotStarted(error);
    p.ended = true;
    return settle();
}

// Tells the passes in their order, each once it has ended: pass 1 ending badly decides, however
// pass 2 ended; once both have ended well the source is classified
SourceRun::Step SourceRun::settle()
{
    // Once pass 1 has failed, the end of a pass 2 still running changes nothing.
    if (m_stage != Stage::Passes)
        return Step::Waiting;
    // One call can tell both passes. If pass 2 ends first, m_told is 0 and pass 1 has not ended,
    // so the answer is Waiting; when pass 1 ends, the loop tells it, goes round again, finds pass
    // 2 ended and goes on to classify.
    while (m_told < 2) {
        Pass &p = m_passes[m_told];
        if (!p.started)
            return Step::NextPass;
        if (!p.ended)
            return Step::Waiting;
        ++m_told;
        if (p.failure)
            return fail(m_result.passLog, *p.failure, p.crashed);
        if (m_told == 1) {
            m_result.firstPass = p.stats;
            // Pass 2's entries so far follow pass 1's; the rest go to the log as they come
            for (const QString &entry : std::as_const(m_passes[1].log))
                log(m_result.passLog, entry);
            m_passes[1].log.clear();
        }
    }
    const Pass &first = m_passes[0];
    const Pass &second = m_passes[1];
    m_result.secondPass = second.stats;
    m_result.classification = classify(*first.stats, *second.stats);
    m_stage = Stage::AwaitingFieldOrder;
    // After the passes FFmpeg gets a deadline scaled to the share alone
    m_grace = ::fieldOrderGrace(
        playedSeconds(first.frames.frames(), first.fps ? first.fps : second.fps));
    // Field order that came during the passes was stored by fieldOrderTold(), so the run ends here
    // without a wait.
    if (m_evidence)
        return finishInsight(&*m_evidence, QString());
    return Step::AwaitFieldOrder;
}

SourceRun::Step SourceRun::fail(QStringList &phase, const QString &why, bool crashed)
{
    if (!crashed || m_logsCrash)
        log(phase, why);
    m_result.error = why;
    m_stage = Stage::Done;
    return crashed ? Step::Crashed : Step::Failed;
}

SourceRun::Step SourceRun::fieldOrderTold(const FieldOrderEvidence &evidence)
{
    if (m_stage == Stage::AwaitingFieldOrder)
        return finishInsight(&evidence, QString());
    // Kept as a copy, because the insight needs the classification first; after a failure it is
    // dropped.
    if (m_stage != Stage::Done)
        m_evidence = evidence;
    return Step::Waiting;
}

SourceRun::Step SourceRun::fieldOrderTimedOut()
{
    // A deadline that fires after the field order was told finds the stage at Done and must not
    // build the insight again.
    if (m_stage != Stage::AwaitingFieldOrder)
        return Step::Waiting;
    return finishInsight(nullptr, RunLog::fieldOrderTimedOut(m_grace));
}

// The insight of the source from both passes, frame by frame, and what FFmpeg told; missing:
// why FFmpeg told nothing
SourceRun::Step SourceRun::finishInsight(const FieldOrderEvidence *evidence, const QString &missing)
{
    Pass &first = m_passes[0];
    Pass &second = m_passes[1];
    GatheredRun run;
    // The rate is 0.0 where neither pass's header gave one.
    run.fps = first.fps ? *first.fps : second.fps.value_or(0.0);
    run.picture = first.picture.isValid() ? first.picture : second.picture;
    run.evidence = evidence;
    run.verdict = m_result.classification->decision;
    run.notes = m_notes;
    run.percent = m_percent;
    run.length = m_length;
    run.spread = m_spread;
    run.indexCodec = m_indexCodec;
    run.playersPaired = m_dominance;
    InsightInputs inputs = insightInputsOf(run);
    // Called after the inputs are filled and before insightOf() reads them, so its changes count;
    // evidence is null after a timeout.
    if (m_adjustInputs)
        m_adjustInputs(inputs, evidence);
    m_result.insight = insightOf(first.frames, second.frames, inputs);
    const QString note = fieldOrderEvidenceNote(evidence, missing);
    if (!note.isEmpty())
        m_result.insight->fieldOrder.evidence = note;
    first.frames.clear();
    second.frames.clear();
    // evidence may point into m_evidence, so this must stay behind its last use.
    m_evidence.reset();
    m_stage = Stage::Done;
    return Step::Done;
}

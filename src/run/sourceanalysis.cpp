#include "sourceanalysis.h"

#include "run/playercommand.h"
#include "run/runlog.h"
#include "run/sourcepaths.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// ffprobe reads a two-hour transport stream's packets in seconds
constexpr std::chrono::milliseconds maxIndexTime {60000};
// A line of 30 bytes or so a packet: ten hours at 60 frames a second are 80 MB
constexpr qsizetype maxIndexOutput = 256 * 1024 * 1024;

} // namespace

SourceAnalysis::SourceAnalysis(
    const QString &source, double percent, const Player &player, double length, QObject *parent)
    : QObject(parent)
    , m_percent(percent)
    , m_player(player)
    , m_run(source, percent, length, SourceRun::Gate::Analysable)
{
    // The command line's log tells a crash, where the window shows a box
    m_run.setLogsCrash(true);
    m_run.setInputsAdjustment([this](InsightInputs &inputs, const FieldOrderEvidence *evidence) {
        adjustInputs(inputs, evidence);
    });
    connect(&m_probeWatchdog, &PlayerWatchdog::stalled, this, &SourceAnalysis::probeStalled);
    for (int i = 0; i < 2; ++i) {
        Pass &pass = m_passes[i];
        pass.number = i + 1;
        connect(
            &pass.watchdog, &PlayerWatchdog::stalled, this, [this, &pass] { passStalled(pass); });
    }
    connect(&m_fieldOrder, &FieldOrderCheck::finished, this, &SourceAnalysis::fieldOrderChecked);
    connect(&m_fieldOrder, &FieldOrderCheck::streamRead, this, &SourceAnalysis::streamRead);
    m_fieldOrderDeadline.setSingleShot(true);
    connect(&m_fieldOrderDeadline, &QTimer::timeout, this,
        [this] { insightEnded(m_run.fieldOrderTimedOut()); });
}

SourceAnalysis::~SourceAnalysis()
{
    abort();
}

void SourceAnalysis::probe()
{
    // A source that no player may open, or that holds nothing to play, gets no probe; its
    // passes say why
    if (SourceRun::turnedAway(m_run.source(), SourceRun::Gate::Analysable)) {
        emit probeFinished();
        return;
    }
    m_stage = Stage::Probing;
    const PlayerCommand command = m_run.probeCommand();
    stopPlayer(m_probe);
    m_probe = newPlayer(m_probeWatchdog);
    connect(m_probe, &QProcess::readyReadStandardOutput, this, &SourceAnalysis::readProbe);
    connect(m_probe, &QProcess::finished, this, &SourceAnalysis::probeEnded);
    connect(m_probe, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            probeNotStarted();
    });
    startPlayer(*m_probe, command, m_player);
}

void SourceAnalysis::analyse()
{
    if (!m_run.admit()) {
        stopAll();
        emit finished();
        return;
    }
    const QString ffprobe = ffmpegTool(u"ffprobe"_s);
    m_spreadPossible = false;
    const bool byBytes = startsOnKeyframeBytes(m_run.source());
    // Measured with MPlayer 1.x's use of libavformat's demuxers only
    m_seeksByTime = !byBytes && startsOnKeyframeTimes(m_run.source())
        && m_player.flavour == Player::Flavour::MPlayer1;
    if (m_spreadCount > 1) {
        std::optional<RunNote::Kind> why;
        if (!endPosition(m_percent, m_run.length()))
            why = RunNote::Kind::WholeShare;
        else if (m_passOrder != PassOrder::Together)
            why = RunNote::Kind::PassesInTurn;
        else if (ffprobe.isEmpty())
            why = RunNote::Kind::NoFfprobe;
        else if (!byBytes && !m_seeksByTime)
            why = RunNote::Kind::NoKeyframeStart;
        if (!why)
            m_spreadPossible = true;
        else if (!m_spreadByDefault || endPosition(m_percent, m_run.length()))
            m_run.result().spreadNotes.append(RunNote::of(*why));
    }
    if (((m_pieceCount > 1 && byBytes) || m_spreadPossible) && !ffprobe.isEmpty()) {
        // The keyframes first: ffprobe reads them from the container in a fraction of a pass
        m_stage = Stage::Indexing;
        const ToolCommand command = keyframeIndexCommand(ffprobe, m_run.source());
        m_indexer = new QProcess(this);
        m_indexer->setStandardErrorFile(QProcess::nullDevice());
        makeChildOfThisProgram(*m_indexer);
        m_indexOutput.clear();
        // Read as it comes: an ffprobe that writes on and on would fill memory within the
        // minute it is given
        connect(m_indexer, &QProcess::readyReadStandardOutput, this, [this] {
            m_indexOutput += m_indexer->readAllStandardOutput();
            if (m_indexOutput.size() <= maxIndexOutput)
                return;
            m_indexOutput.clear();
            m_run.result().pieceFallbacks.append(
                RunNote::indexTooLong(maxIndexOutput / (1024 * 1024)));
            stopPlayer(m_indexer);
            m_fieldOrder.start(m_run.source(), endPosition(m_percent, m_run.length()));
            startPasses();
        });
        connect(m_indexer, &QProcess::finished, this, &SourceAnalysis::indexEnded);
        connect(m_indexer, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                indexEnded();
        });
        m_indexer->start(command.program, command.arguments, QIODevice::ReadOnly);
        // An ffprobe that never ends must not hold the passes: they are then played whole
        QTimer::singleShot(maxIndexTime, m_indexer, [this] {
            m_run.result().pieceFallbacks.append(
                RunNote::indexTooSlow(double(maxIndexTime.count()) / 1000.0));
            stopPlayer(m_indexer);
            m_fieldOrder.start(m_run.source(), endPosition(m_percent, m_run.length()));
            startPasses();
        });
        return;
    }
    m_fieldOrder.start(m_run.source(), endPosition(m_percent, m_run.length()));
    startPasses();
}

void SourceAnalysis::startPasses()
{
    if (!m_fieldOrder.streamIsRead()) {
        m_stage = Stage::ReadingStream;
        return;
    }
    m_run.streamTold(m_fieldOrder.evidence().stream.codec, m_fieldOrder.evidence().declared);
    m_stage = Stage::Passes;
    // A player that cannot be started ends the analysis before the next one would start
    for (Pass &pass : m_passes) {
        if (m_stage != Stage::Passes)
            return;
        startPass(pass);
        if (m_passOrder == PassOrder::OneAfterTheOther)
            return;
    }
}

void SourceAnalysis::streamRead()
{
    if (m_stage == Stage::ReadingStream)
        startPasses();
}

void SourceAnalysis::abort()
{
    stopPlayers();
    m_fieldOrder.abort();
    m_fieldOrderDeadline.stop();
}

void SourceAnalysis::stopPlayers()
{
    m_probeWatchdog.stop();
    stopPlayer(m_probe);
    stopPlayer(m_indexer);
    for (Pass &pass : m_passes) {
        pass.watchdog.stop();
        stopPlayer(pass.process);
        // The pieces themselves stay: this may run within a signal of one of theirs
        for (const std::unique_ptr<PiecePlayer> &piece : pass.pieces) {
            if (!piece)
                continue; // a range of a spread share that had not started
            piece->watchdog.stop();
            stopPlayer(piece->process);
            piece->output.clear();
        }
    }
}

// A player process of this source's, watched for stalls from its start: a pass's player by the
// progress its capture sees
QProcess *SourceAnalysis::newPlayer(PlayerWatchdog &watchdog, const PullupCapture *output)
{
    auto *process = new QProcess(this);
    watchdog.watch(process, output);
    return process;
}

void SourceAnalysis::startPass(Pass &pass)
{
    m_run.startPass(pass.number);
    launchPass(pass);
}

// The pass's player, started anew when it refused the source in a way that can be mended
void SourceAnalysis::launchPass(Pass &pass)
{
    if (!m_plan.empty() && !pass.wholeAfterPieces) {
        launchPieces(pass);
        return;
    }
    pass.output.clear();
    pass.errors.clear();
    pass.process = newPlayer(pass.watchdog, &pass.output);
    connect(
        pass.process, &QProcess::readyReadStandardOutput, this, [this, &pass] { readPass(pass); });
    connect(pass.process, &QProcess::readyReadStandardError, this,
        [&pass] { pass.errors.feed(pass.process->readAllStandardError()); });
    connect(pass.process, &QProcess::finished, this,
        [this, &pass](int exitCode, QProcess::ExitStatus exitStatus) {
            passEnded(pass, exitCode, exitStatus);
        });
    connect(
        pass.process, &QProcess::errorOccurred, this, [this, &pass](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                passNotStarted(pass);
        });
    startPlayer(*pass.process, m_run.command(pass.number), m_player, ErrorOutput::Kept);
}

void SourceAnalysis::readPass(Pass &pass)
{
    if (const std::optional<QString> position
        = pass.output.feed(pass.process->readAllStandardOutput()))
        emit positionChanged(pass.number, *position);
    // Its end, once the player has gone, tells why
    if (pass.output.isFull())
        killProcessGroup(*pass.process);
}

void SourceAnalysis::passEnded(Pass &pass, int exitCode, QProcess::ExitStatus exitStatus)
{
    // Whatever output is still unread belongs to the pass, and so does its unfinished last line
    readPass(pass);
    if (const std::optional<QString> position = pass.output.finish())
        emit positionChanged(pass.number, *position);
    pass.errors.feed(pass.process->readAllStandardError());
    pass.errors.finish();
    pass.watchdog.stop();
    stopPlayer(pass.process);

    const SourceRun::Step step
        = m_run.passEnded(pass.number, exitCode, exitStatus, pass.output, pass.errors);
    if (step == SourceRun::Step::Again) {
        launchPass(pass);
        return;
    }
    passDone(pass, step);
}

// A player that cannot be started sends no finished notification
void SourceAnalysis::passNotStarted(Pass &pass)
{
    const QString error = pass.process->errorString();
    pass.watchdog.stop();
    stopPlayer(pass.process);
    passDone(pass, m_run.passNotStarted(pass.number, error));
}

// A player that writes nothing any more is given up on: the source has no verdict, and the run
// goes on without it
void SourceAnalysis::passStalled(Pass &pass)
{
    stopPlayer(pass.process);
    passDone(pass, m_run.passStalled(pass.number));
}

// What follows a pass's end, as the run tells it: pass 2 where it waits for pass 1, the end of
// the analysis where one failed, the field order once both are told
void SourceAnalysis::passDone(Pass &pass, SourceRun::Step step)
{
    pass.output.clear();
    pass.errors.clear();
    pass.ended = true;
    if (m_stage != Stage::Passes)
        return;
    switch (step) {
    case SourceRun::Step::NextPass:
        startPass(m_passes[1]);
        return;
    case SourceRun::Step::Failed:
    case SourceRun::Step::Crashed:
        stopAll();
        emit finished();
        return;
    case SourceRun::Step::AwaitFieldOrder:
    case SourceRun::Step::Done:
        passesTold();
        return;
    case SourceRun::Step::Again:
    case SourceRun::Step::Waiting:
        return;
    }
}

// Both passes are told and the source classified: its report closes the log, and its insight
// follows once FFmpeg has told, or its grace has passed
void SourceAnalysis::passesTold()
{
    SourceResult &result = m_run.result();
    // The passes' pieces end in either order: pass 1's word first
    sortRunNotes(result.pieceFallbacks);
    sortRunNotes(result.pieceRepairs);
    result.passLog.append(RunLog::reportEntry(m_run.report()));
    if (m_spreading && m_indexFps > 0.0) {
        QList<TimeSpan> spread;
        for (const SourceRange &range : std::as_const(m_sourceRanges))
            spread.append(
                {range.sourceFrame / m_indexFps, (range.sourceFrame + range.frames) / m_indexFps});
        m_run.setSpread(spread);
    }
    if (m_fieldOrder.isDone()) {
        insightEnded(m_run.fieldOrderTold(m_fieldOrder.evidence()));
        return;
    }
    m_stage = Stage::WaitingForFieldOrder;
    m_fieldOrderDeadline.start(m_run.fieldOrderGrace());
}

void SourceAnalysis::fieldOrderChecked()
{
    if (m_stage == Stage::WaitingForFieldOrder)
        insightEnded(m_run.fieldOrderTold(m_fieldOrder.evidence()));
}

void SourceAnalysis::insightEnded(SourceRun::Step step)
{
    if (step != SourceRun::Step::Done)
        return;
    m_fieldOrder.abort();
    m_fieldOrderDeadline.stop();
    m_stage = Stage::Done;
    emit finished();
}

void SourceAnalysis::readProbe()
{
    m_run.probeRead(m_probe->readAllStandardOutput());
}

void SourceAnalysis::probeEnded(int exitCode, QProcess::ExitStatus exitStatus)
{
    readProbe();
    m_probeWatchdog.stop();
    stopPlayer(m_probe);
    if (m_run.probeEnded(exitCode, exitStatus) == SourceRun::Step::Crashed)
        stopAll();
    else
        m_stage = Stage::Idle;
    emit probeFinished();
}

void SourceAnalysis::probeNotStarted()
{
    m_run.probeNotStarted(m_probe->errorString());
    stopAll();
    emit probeFinished();
}

void SourceAnalysis::probeStalled()
{
    m_run.probeStalled();
    stopAll();
    emit probeFinished();
}

// The source gets no verdict: whatever still runs for it is stopped
void SourceAnalysis::stopAll()
{
    stopPlayers();
    m_fieldOrder.abort();
    m_stage = Stage::Done;
}

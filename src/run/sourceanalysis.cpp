#include "sourceanalysis.h"

#include "classification/report.h"
#include "run/playercommand.h"
#include "run/runlog.h"
#include "run/sourcepaths.h"

SourceAnalysis::SourceAnalysis(
    const QString &source, double percent, const Player &player, double length, QObject *parent)
    : QObject(parent)
    , m_percent(percent)
    , m_player(player)
    , m_length(length)
{
    m_result.source = source;
    connect(&m_watchdog, &PlayerWatchdog::stalled, this, &SourceAnalysis::playerStalled);
    connect(&m_fieldOrder, &FieldOrderCheck::finished, this, &SourceAnalysis::fieldOrderChecked);
    m_fieldOrderDeadline.setSingleShot(true);
    connect(&m_fieldOrderDeadline, &QTimer::timeout, this, &SourceAnalysis::finishInsight);
}

SourceAnalysis::~SourceAnalysis()
{
    abort();
}

void SourceAnalysis::probe()
{
    // A source that no player may open gets no probe; its passes say why
    if (unplayableSource(m_result.source)) {
        emit probeFinished();
        return;
    }
    m_stage = Stage::Probing;
    const PlayerCommand command = grabLengthCommand(m_result.source);
    m_result.probeLog.append(RunLog::grabbingLength(command.text()));
    m_probeOutput.clear();
    launch(command);
}

void SourceAnalysis::analyse()
{
    if (const std::optional<QString> why = unplayableSource(m_result.source)) {
        fail(*why);
        emit finished();
        return;
    }
    startPass(1);
    m_fieldOrder.start(m_result.source, endPosition(m_percent, m_length));
}

void SourceAnalysis::abort()
{
    stopPlayer(m_process);
    m_fieldOrder.abort();
    m_fieldOrderDeadline.stop();
}

void SourceAnalysis::startPass(int pass)
{
    m_stage = pass == 1 ? Stage::Pass1 : Stage::Pass2;
    m_result.passLog.append(RunLog::passStarted(pass, m_result.source));
    const PlayerCommand command
        = analyseCommand(m_result.source, pass, m_percent, m_length, decoderThreadCount());
    m_result.passLog.append(command.text());
    m_passOutput.clear();
    m_passTimer.start();
    launch(command);
}

// Every probe and pass gets a process of its own; the one before is stopped first
void SourceAnalysis::launch(const PlayerCommand &command)
{
    stopPlayer(m_process);
    m_process = new QProcess(this);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &SourceAnalysis::readOutput);
    connect(m_process, &QProcess::finished, this, &SourceAnalysis::processFinished);
    connect(m_process, &QProcess::errorOccurred, this, &SourceAnalysis::processFailed);
    m_watchdog.watch(m_process);
    startPlayer(*m_process, command, m_player);
}

void SourceAnalysis::readOutput()
{
    const QByteArray output = m_process->readAllStandardOutput();
    if (m_stage == Stage::Probing) {
        recordLength(m_probeOutput.feed(output));
    } else if (const std::optional<QString> position = m_passOutput.feed(output)) {
        emit positionChanged(m_stage == Stage::Pass1 ? 1 : 2, *position);
    }
}

void SourceAnalysis::recordLength(std::optional<double> length)
{
    if (!length)
        return;
    m_result.probeLog.append(RunLog::lengthFound(*length));
    m_length = *length;
}

void SourceAnalysis::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    readOutput();
    if (m_stage != Stage::Probing) {
        passFinished(exitCode, exitStatus);
        return;
    }
    recordLength(m_probeOutput.finish());
    if (playerEnd(exitCode, exitStatus) == PlayerEnd::Crashed)
        fail(RunLog::crashed(exitCode, int(exitStatus)));
    else
        m_stage = Stage::Idle;
    emit probeFinished();
}

void SourceAnalysis::passFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    const int pass = m_stage == Stage::Pass1 ? 1 : 2;
    if (const std::optional<QString> position = m_passOutput.finish())
        emit positionChanged(pass, *position);
    m_result.passLog.append(RunLog::passFinished(pass, m_passTimer.elapsed()));

    switch (passOutcome(exitCode, exitStatus, m_passOutput.lines().hasFilterLines())) {
    case PassOutcome::Crashed:
        fail(RunLog::crashed(exitCode, int(exitStatus)));
        emit finished();
        return;
    case PassOutcome::NoFrames:
        fail(RunLog::noFramesAnalysed(m_result.source));
        emit finished();
        return;
    case PassOutcome::Evaluated:
        break;
    }

    if (!m_fps)
        m_fps = m_passOutput.videoFps();
    if (pass == 1) {
        m_result.firstPass = m_passOutput.stats();
        m_firstPassFrames = m_passOutput.takeFrames();
        startPass(2);
        return;
    }
    m_result.secondPass = m_passOutput.stats();
    m_result.classification = classify(*m_result.firstPass, *m_result.secondPass);
    m_result.passLog.append(RunLog::reportEntry(
        reportText(*m_result.firstPass, *m_result.secondPass, *m_result.classification)));
    if (m_fieldOrder.isDone()) {
        finishInsight();
        return;
    }
    m_stage = Stage::WaitingForFieldOrder;
    if (PlayerWatchdog::stallTimeout().count() > 0)
        m_fieldOrderDeadline.start(PlayerWatchdog::stallTimeout());
}

void SourceAnalysis::fieldOrderChecked()
{
    if (m_stage == Stage::WaitingForFieldOrder)
        finishInsight();
}

// The insight of the source from both passes, frame by frame, and what FFmpeg told; when FFmpeg
// is still at work a stall timeout after the passes, its field order stays unknown
void SourceAnalysis::finishInsight()
{
    const bool checked = m_fieldOrder.isDone();
    m_fieldOrder.abort();
    m_fieldOrderDeadline.stop();
    InsightInputs inputs;
    inputs.fps = m_fps.value_or(0.0);
    if (checked) {
        const FieldOrderEvidence &evidence = m_fieldOrder.evidence();
        inputs.declared = evidence.declared;
        inputs.idet = evidence.idet;
        inputs.keyFrameFlags = evidence.keyFrameFlags;
    }
    inputs.verdict = m_result.classification->decision.verdict;
    m_result.insight = insightOf(m_firstPassFrames, m_passOutput.frames(), inputs);
    if (!checked)
        m_result.insight->fieldOrder.evidence = RunLog::fieldOrderTimedOut();
    m_firstPassFrames.clear();
    m_passOutput.clear();
    m_stage = Stage::Done;
    emit finished();
}

// A player that cannot be started sends no finished notification
void SourceAnalysis::processFailed(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    const bool probing = m_stage == Stage::Probing;
    fail(RunLog::playerNotStarted(m_process->errorString()));
    if (probing)
        emit probeFinished();
    else
        emit finished();
}

// A player that writes nothing any more is given up on: the source has no verdict, and the run
// goes on without it
void SourceAnalysis::playerStalled()
{
    const bool probing = m_stage == Stage::Probing;
    stopPlayer(m_process);
    if (probing) {
        fail(RunLog::probeStalled(m_result.source, PlayerWatchdog::stallTimeout()));
        emit probeFinished();
    } else {
        fail(RunLog::passStalled(
            m_stage == Stage::Pass1 ? 1 : 2, m_result.source, PlayerWatchdog::stallTimeout()));
        emit finished();
    }
}

void SourceAnalysis::fail(const QString &message)
{
    m_fieldOrder.abort();
    (m_stage == Stage::Probing ? m_result.probeLog : m_result.passLog).append(message);
    m_result.error = message;
    m_stage = Stage::Done;
}

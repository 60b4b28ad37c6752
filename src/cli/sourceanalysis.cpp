/*
 * Runs a player process for one source, first for its length if asked, then for two passes, and
 * classifies the statistics of both passes together. m_stage tells the shared process handlers
 * which run the output or the end belongs to. probe() has to end before analyse() starts, since
 * the length it finds goes into the commands of the passes. The end of pass 1 starts pass 2, and
 * failures go through fail() before the closing signal is sent.
 */
#include "sourceanalysis.h"

#include "classification/report.h"
#include "run/playercommand.h"
#include "run/runlog.h"

SourceAnalysis::SourceAnalysis(
    const QString &source, double percent, const Player &player, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_percent(percent)
    , m_player(player)
{ }

SourceAnalysis::~SourceAnalysis()
{
    abort();
}

void SourceAnalysis::probe()
{
    m_stage = Stage::Probing;
    replaceProcess();
    const PlayerCommand command = grabLengthCommand(m_source);
    m_probeLog.append(RunLog::grabbingLength(command.text()));
    m_probeOutput.clear();
    startPlayer(*m_process, command, m_player);
}

void SourceAnalysis::analyse()
{
    startPass(1);
}

void SourceAnalysis::abort()
{
    if (!m_process)
        return;
    // Disconnected before the kill, because waiting for the end would otherwise deliver the
    // process's signals to this object.
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

void SourceAnalysis::startPass(int pass)
{
    m_stage = pass == 1 ? Stage::Pass1 : Stage::Pass2;
    m_passLog.append(RunLog::passStarted(pass, m_source));
    replaceProcess();
    const PlayerCommand command
        = analyseCommand(m_source, pass, m_percent, m_length, decoderThreadCount());
    m_passLog.append(command.text());
    m_passOutput.clear();
    m_passTimer.start();
    startPlayer(*m_process, command, m_player);
}

// Gives each run a fresh process; the old one is stopped and cut off first, so its output cannot
// reach the new run's reader.
void SourceAnalysis::replaceProcess()
{
    abort();
    m_process = std::make_unique<QProcess>();
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this, &SourceAnalysis::readOutput);
    connect(m_process.get(), &QProcess::finished, this, &SourceAnalysis::processFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, &SourceAnalysis::processFailed);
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

// A later length replaces an earlier one. When none is found, m_length keeps its value, 0.0 at the
// start.
void SourceAnalysis::recordLength(std::optional<double> length)
{
    if (!length)
        return;
    m_probeLog.append(RunLog::lengthFound(*length));
    m_length = *length;
}

void SourceAnalysis::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Takes what is still buffered before the reader's finish() is called, so the last lines count
    // too.
    readOutput();
    if (m_stage != Stage::Probing) {
        passFinished(exitCode, exitStatus);
        return;
    }
    recordLength(m_probeOutput.finish());
    // Only a crash is an error here: a probe that ends without a length leaves the stage Idle and
    // m_error untouched. probeFinished() follows in both cases.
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
    m_passLog.append(RunLog::passFinished(pass, m_passTimer.elapsed()));

    if (playerEnd(exitCode, exitStatus) == PlayerEnd::Crashed) {
        fail(RunLog::crashed(exitCode, int(exitStatus)));
        emit finished();
        return;
    }
    // A player can end normally without having analysed a frame; its statistics would then say
    // nothing.
    if (!m_passOutput.lines().hasFilterLines()) {
        fail(RunLog::noFramesAnalysed(m_source));
        emit finished();
        return;
    }

    const CadenceStats stats = m_passOutput.stats();
    if (pass == 1) {
        m_firstPass = stats;
        startPass(2);
        return;
    }
    m_secondPass = stats;
    m_classification = classify(*m_firstPass, *m_secondPass);
    m_passLog.append(
        RunLog::reportEntry(reportText(*m_firstPass, *m_secondPass, *m_classification)));
    m_stage = Stage::Done;
    emit finished();
}

void SourceAnalysis::processFailed(QProcess::ProcessError error)
{
    // Other errors are left alone: after a crash QProcess also sends finished(), which handles it,
    // whereas a process that failed to start sends no finished().
    if (error != QProcess::FailedToStart)
        return;
    // Read before fail(), which moves the stage to Done.
    const bool probing = m_stage == Stage::Probing;
    fail(RunLog::playerNotStarted(m_process->errorString()));
    if (probing)
        emit probeFinished();
    else
        emit finished();
}

// The stage picks the log, so it must still be that of the failed run when this is called.
void SourceAnalysis::fail(const QString &message)
{
    (m_stage == Stage::Probing ? m_probeLog : m_passLog).append(message);
    m_error = message;
    m_stage = Stage::Done;
}

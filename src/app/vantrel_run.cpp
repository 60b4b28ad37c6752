// The analysis run of the main window: the Analyse button, the passes of each source one after
// another, the duration probes that come first when only a share of each source is analysed,
// and the player processes they start.

#include "vantrel.h"

#include "run/playercommand.h"
#include "run/runlog.h"
#include "run/sourcepaths.h"
#include "ui_vantrel.h"

#include <QMessageBox>

void Vantrel::on_analysePushButton_clicked()
{
    if (!checkMPlayer())
        return;
    if (m_busy)
        return;

    m_probeIndex = 0;
    ui->textBrowser->clear();
    m_analysePercent = ui->toAnalyseDoubleSpinBox->value();
    appendLog(RunLog::goingToAnalyse(m_analysePercent));
    m_pendingSources.clear();
    if (ui->listWidget->count() == 0) {
        // A probe that still runs is left to end without effect: the run is over
        if (m_running)
            runEnded(QString());
        return;
    }

    m_pass = 0;
    m_currentSource = QString();
    m_stalledSources.clear();
    m_removedSources.clear();
    for (int row = 0; row < ui->listWidget->count(); ++row)
        m_pendingSources.append(ui->listWidget->item(row)->text());
    runStarted();

    if (analysesPartOfEachSource(m_analysePercent))
        grabLength();
    else
        startAnalyse();
}

bool Vantrel::checkMPlayer()
{
    const Player player = findPlayer();
    if (player.isFound()) {
        // A press that a running pass ignores leaves the run with the player it started with
        if (!m_busy)
            m_player = player;
        return true;
    }
    // Below the box's own words, where the lookup looked
    QMessageBox box(QMessageBox::Information, RunLog::errorTitle(), RunLog::playerMissing(),
        QMessageBox::Ok, this);
    box.setInformativeText(RunLog::playerLookedFor());
    box.exec();
    return false;
}

void Vantrel::startAnalyse()
{
    if (m_pass == 0) {
        if (m_pendingSources.isEmpty())
            return;
        // A source that no player may open gets its line and no player, one whose probe gave up
        // has had its line; the run goes on
        for (;;) {
            m_currentSource = m_pendingSources.takeFirst();
            m_run.emplace(
                m_currentSource, m_analysePercent, m_sourceLengths.value(m_currentSource, 0.0));
            m_run->setStreamStart(m_sourceStarts.value(m_currentSource, 0.0));
            if (m_removedSources.contains(m_currentSource)) {
                // Its row was removed during the run: it leaves the run
            } else if (!m_run->admit()) {
                appendLog(m_run->takeLog());
                sourceFailed(m_currentSource, m_run->result().error);
            } else if (!m_stalledSources.contains(m_currentSource)) {
                break;
            }
            if (m_pendingSources.isEmpty()) {
                ui->label->setText(RunLog::analyseFinished());
                runEnded(tr("Done"));
                return;
            }
        }
    }
    ++m_pass;
    if (m_pass == 1)
        sourceStarted();
    m_run->startPass(m_pass);
    appendLog(m_run->takeLog());
    m_busy = true;
    m_passTimer.start();
    // The player's decoder threads follow the codec, which ffprobe tells first
    if (m_fieldOrderStarted && !m_fieldOrder->streamIsRead()) {
        m_awaitingStream = true;
        return;
    }
    if (m_fieldOrderStarted)
        m_run->streamTold(m_fieldOrder->evidence().stream.codec, m_fieldOrder->evidence().declared);
    else
        m_run->streamTold(QString());
    launchPass();
}

// ffprobe has read the stream of the source whose pass 1 waits for it
void Vantrel::streamRead()
{
    if (!m_awaitingStream)
        return;
    m_awaitingStream = false;
    m_passTimer.start();
    m_run->streamTold(m_fieldOrder->evidence().stream.codec, m_fieldOrder->evidence().declared);
    m_run->passWaited(m_pass);
    launchPass();
}

// The pass's player, started anew when it refused the source in a way that can be mended
void Vantrel::launchPass()
{
    const PlayerCommand command = m_run->command(m_pass);
    replaceProcess(&Vantrel::handleMPlayerOutput, &Vantrel::mplayerFinished);
    m_pullupLines.clear();
    m_playerErrors.clear();
    // A pass's player is watched by what its capture takes for progress
    m_watchdog.watch(m_process, &m_pullupLines);
    launch(command, ErrorOutput::Kept);
}

void Vantrel::mplayerFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Whatever output is still unread belongs to this pass, and so does its unfinished last line
    handleMPlayerOutput();
    if (const std::optional<QString> position = m_pullupLines.finish())
        ui->label->setText(*position);
    m_playerErrors.feed(m_process->readAllStandardError());
    m_playerErrors.finish();

    const SourceRun::Step step
        = m_run->passEnded(m_pass, exitCode, exitStatus, m_pullupLines, m_playerErrors);
    if (step == SourceRun::Step::Again) {
        // A player that refused the source in a way that can be mended is started again, mended
        launchPass();
        return;
    }
    appendLog(m_run->takeLog());
    m_busy = false;

    switch (step) {
    case SourceRun::Step::Crashed:
        sourceFailed(m_currentSource, m_run->result().error);
        showCrash(exitCode, exitStatus);
        return;
    case SourceRun::Step::Failed:
        // Without filter lines there is nothing to compare, and no verdict to give
        sourceFailed(m_currentSource, m_run->result().error);
        continueRun(false);
        return;
    case SourceRun::Step::NextPass:
        evaluatePullupLog();
        continueRun(true);
        return;
    case SourceRun::Step::AwaitFieldOrder:
    case SourceRun::Step::Done:
        evaluatePullupLog();
        // The run goes on once the field order is known
        checkFieldOrder(step);
        return;
    case SourceRun::Step::Again:
    case SourceRun::Step::Waiting:
        return;
    }
}

// What follows a pass that ended normally: pass 2 of the same source, or pass 1 of the next one,
// or the end of the run.
void Vantrel::continueRun(bool startSecondPass)
{
    if (startSecondPass) {
        startAnalyse();
    } else if (m_pendingSources.isEmpty()) {
        ui->label->setText(RunLog::analyseFinished());
        runEnded(tr("Done"));
    } else {
        m_pass = 0;
        startAnalyse();
    }
}

void Vantrel::grabLength()
{
    // A source that no player may open is not probed; its turn for passes says why
    while (SourceRun::turnedAway(m_pendingSources.at(m_probeIndex), SourceRun::Gate::Playable)) {
        if (m_probeIndex + 1 == m_pendingSources.size()) {
            startAnalyse();
            return;
        }
        ++m_probeIndex;
    }
    replaceProcess(&Vantrel::handleMPlayerAnalyseOutput, &Vantrel::mplayerAnalyseFinished);
    m_probeRun.emplace(m_pendingSources.at(m_probeIndex), m_analysePercent);
    const PlayerCommand command = m_probeRun->probeCommand();
    appendLog(m_probeRun->takeLog());
    launch(command);
    showProbeProgress();
}

void Vantrel::handleMPlayerAnalyseOutput()
{
    m_probeRun->probeRead(m_process->readAllStandardOutput());
    recordLength(m_probeRun->probedLength());
}

void Vantrel::recordLength(std::optional<double> length)
{
    appendLog(m_probeRun->takeLog());
    // A probe left running by a run that found an empty list has no source to store it for
    if (length && m_probeIndex >= 0 && m_probeIndex < m_pendingSources.size())
        m_sourceLengths.insert(m_pendingSources.at(m_probeIndex), *length);
}

void Vantrel::mplayerAnalyseFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    handleMPlayerAnalyseOutput();
    const SourceRun::Step step = m_probeRun->probeEnded(exitCode, exitStatus);
    recordLength(m_probeRun->probedLength());
    if (m_probeIndex >= 0 && m_probeIndex < m_pendingSources.size())
        m_sourceStarts.insert(m_pendingSources.at(m_probeIndex), m_probeRun->streamStart());

    if (step == SourceRun::Step::Crashed) {
        showCrash(exitCode, exitStatus);
        return;
    }
    if (m_probeIndex + 1 < m_pendingSources.size()) {
        ++m_probeIndex;
        grabLength();
    } else {
        startAnalyse();
    }
}

// Only one player runs at a time: the one before is disconnected first, so that none of its
// notifications reach the window any more, even when this is called from within its own.
void Vantrel::replaceProcess(OutputSlot outputSlot, FinishedSlot finishedSlot)
{
    stopPlayer(m_process);
    m_process = new QProcess(this);
    connect(m_process, &QProcess::readyReadStandardOutput, this, outputSlot);
    connect(m_process, &QProcess::finished, this, finishedSlot);
    connect(m_process, &QProcess::errorOccurred, this, &Vantrel::handleProcessError);
    // Only a pass keeps its player's standard error, to say why the player refused a source
    connect(m_process, &QProcess::readyReadStandardError, this,
        [this] { m_playerErrors.feed(m_process->readAllStandardError()); });
    m_watchdog.watch(m_process);
}

void Vantrel::launch(const PlayerCommand &command, ErrorOutput errors)
{
    startPlayer(*m_process, command, m_player, errors);
}

// A player that cannot be started sends no finished notification: the run ends here, and the
// next Analyse starts afresh.
void Vantrel::handleProcessError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    const QString reason = m_process->errorString();
    if (m_busy) {
        m_run->passNotStarted(m_pass, reason);
        appendLog(m_run->takeLog());
        sourceFailed(m_currentSource, m_run->result().error);
    } else if (m_probeRun) {
        m_probeRun->probeNotStarted(reason);
        appendLog(m_probeRun->takeLog());
    }
    m_busy = false;
    runEnded(tr("Stopped: the player could not be started"));
    QMessageBox::warning(
        this, RunLog::errorTitle(), RunLog::playerNotStarted(reason), QMessageBox::Ok);
}

// A player that writes nothing any more is given up on: its source gets no verdict, and the run
// goes on with the next probe or source
void Vantrel::playerStalled()
{
    stopPlayer(m_process);
    if (!m_busy) {
        // A probe that Analyse left running, with no source left to probe, just goes
        if (m_probeIndex >= m_pendingSources.size())
            return;
        m_probeRun->probeStalled();
        appendLog(m_probeRun->takeLog());
        m_stalledSources.insert(m_pendingSources.at(m_probeIndex));
        if (m_probeIndex + 1 < m_pendingSources.size()) {
            ++m_probeIndex;
            grabLength();
        } else {
            startAnalyse();
        }
        return;
    }
    m_run->passStalled(m_pass);
    appendLog(m_run->takeLog());
    sourceFailed(m_currentSource, m_run->result().error);
    m_busy = false;
    continueRun(false);
}

void Vantrel::showCrash(int exitCode, QProcess::ExitStatus exitStatus)
{
    runEnded(tr("Stopped: the player crashed"));
    QMessageBox::critical(
        this, RunLog::crashedTitle(), RunLog::crashed(exitCode, int(exitStatus)), QMessageBox::Ok);
}

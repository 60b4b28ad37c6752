#include "playerwatchdog.h"

#include "cadence/pullupcapture.h"

#include <QProcess>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

std::chrono::milliseconds configuredTimeout = 60s;

} // namespace

std::chrono::milliseconds PlayerWatchdog::stallTimeout()
{
    return configuredTimeout;
}

void PlayerWatchdog::setStallTimeout(std::chrono::milliseconds timeout)
{
    configuredTimeout = std::max(timeout, 0ms);
}

PlayerWatchdog::PlayerWatchdog(QObject *parent)
    : QObject(parent)
{
    connect(&m_checks, &QTimer::timeout, this, &PlayerWatchdog::check);
}

void PlayerWatchdog::watch(QProcess *process, const PullupCapture *output)
{
    stop();
    m_timeout = configuredTimeout;
    if (!process || m_timeout <= 0ms)
        return;
    m_process = process;
    m_output = output;
    // The time since the last output is taken at every read, which costs a clock reading; a
    // timer restarted at every read would cost far more on a player that writes all the time.
    // A capture's progress is looked at by the checks alone.
    if (output)
        m_progress = output->progress();
    else
        connect(
            process, &QProcess::readyReadStandardOutput, this, [this] { m_sinceOutput.start(); });
    connect(process, &QProcess::finished, this, &PlayerWatchdog::stop);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            stop();
    });
    m_sinceOutput.start();
    m_checks.start(std::clamp(m_timeout / 4, 10ms, std::chrono::milliseconds(1s)));
}

void PlayerWatchdog::stop()
{
    m_checks.stop();
    if (m_process)
        m_process->disconnect(this);
    m_process = nullptr;
    m_output = nullptr;
}

void PlayerWatchdog::check()
{
    if (!m_process)
        return;
    if (m_output && m_output->progress() != m_progress) {
        m_progress = m_output->progress();
        m_sinceOutput.start();
        return;
    }
    if (std::chrono::milliseconds(m_sinceOutput.elapsed()) < m_timeout)
        return;
    stop();
    emit stalled();
}

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class PullupCapture;
class QProcess;

// Gives up on a player that has written nothing for a while, or nothing new. A player blocked in
// its open, or spinning in a demuxer that finds nothing, never ends by itself; a healthy one
// writes a status line for every frame. One that sleeps on a frame hours away writes its status
// line again and again, and makes no progress either.
class PlayerWatchdog : public QObject
{
    Q_OBJECT

public:
    // How long a player may go without output before it is given up; zero turns the watch off.
    // 60 seconds unless set, far beyond any healthy player.
    static std::chrono::milliseconds stallTimeout();
    static void setStallTimeout(std::chrono::milliseconds timeout);

    explicit PlayerWatchdog(QObject *parent = nullptr);

    // Watches the player from now on, until it has finished or another one is watched. Any
    // output counts as progress, or with the capture that reads a pass's output, only what
    // the capture takes for progress (PullupCapture::progress).
    void watch(QProcess *process, const PullupCapture *output = nullptr);
    void stop();

signals:
    // The player wrote nothing for the stall timeout; it still runs
    void stalled();

private:
    void check();

    QPointer<QProcess> m_process;
    const PullupCapture *m_output = nullptr;
    quint64 m_progress = 0; // of m_output, as the last check saw it
    QElapsedTimer m_sinceOutput;
    QTimer m_checks;
    std::chrono::milliseconds m_timeout {0};
};

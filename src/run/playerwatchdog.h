#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QProcess;

// Gives up on a player that has written nothing for a while. A player blocked in its open, or
// spinning in a demuxer that finds nothing, never ends by itself; a healthy one writes a status
// line for every frame.
class PlayerWatchdog : public QObject
{
    Q_OBJECT

public:
    // How long a player may go without output before it is given up; zero turns the watch off.
    // 60 seconds unless set, far beyond any healthy player.
    static std::chrono::milliseconds stallTimeout();
    static void setStallTimeout(std::chrono::milliseconds timeout);

    explicit PlayerWatchdog(QObject *parent = nullptr);

    // Watches the player from now on, until it has finished or another one is watched
    void watch(QProcess *process);
    void stop();

signals:
    // The player wrote nothing for the stall timeout; it still runs
    void stalled();

private:
    void check();

    QPointer<QProcess> m_process;
    QElapsedTimer m_sinceOutput;
    QTimer m_checks;
    std::chrono::milliseconds m_timeout {0};
};

#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Ctrl-C, a termination request, a hang-up, a quit request, the user signals, an alarm and a
// broken pipe, delivered through the event loop so that the program can end cleanly, kill its
// players and remove its temporary folder first. Only one may exist; on a platform without Unix
// signals it never reports anything.
class InterruptWatch : public QObject
{
    Q_OBJECT

public:
    InterruptWatch();
    ~InterruptWatch() override;

    // Whether a write found its reader gone: the write itself failed at once, before the
    // signal reaches the event loop
    static bool pipeBroken();
    static int brokenPipeSignal();

signals:
    void interrupted(int signalNumber);

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Ctrl-C, a termination request, a hang-up and a quit request, delivered through the event loop
// so that the program can end cleanly and kill its players first. Only one may exist; on a
// platform without Unix signals it never reports anything.
class InterruptWatch : public QObject
{
    Q_OBJECT

public:
    InterruptWatch();
    ~InterruptWatch() override;

signals:
    void interrupted(int signalNumber);

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

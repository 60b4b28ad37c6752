#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Ctrl-C and a termination request, delivered through the event loop so that the players can be
// killed before the program ends. Only one may exist; on a platform without Unix signals it
// never reports anything.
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

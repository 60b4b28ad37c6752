#include "interruptwatch.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
int signalPipe[2] = {-1, -1};
constexpr int watchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A signal handler may do next to nothing: it writes the signal's number into a pipe, which the
// event loop reads
void forwardSignal(int signalNumber)
{
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// The pipe is made once and kept for the program's life; the handlers are set while a watch
// lives
bool catchInterrupts(void (*handler)(int))
{
    if (signalPipe[0] < 0) {
        if (::pipe(signalPipe) != 0)
            return false;
        ::fcntl(signalPipe[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(signalPipe[1], F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : watchedSignals) {
        if (::sigaction(signalNumber, &action, nullptr) != 0)
            return false;
    }
    return true;
}
#endif

} // namespace

InterruptWatch::InterruptWatch()
{
#ifdef Q_OS_UNIX
    if (!catchInterrupts(forwardSignal))
        return;
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char signalNumber = 0;
        if (::read(signalPipe[0], &signalNumber, 1) == 1)
            emit interrupted(signalNumber);
    });
#endif
}

InterruptWatch::~InterruptWatch()
{
#ifdef Q_OS_UNIX
    if (m_notifier)
        catchInterrupts(SIG_DFL);
#endif
}

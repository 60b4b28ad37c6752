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
// Besides the interrupts, the signals whose default is to end the process at once, leaving its
// temporary folder behind: the user signals, an alarm, and a broken pipe (a reader such as
// `head -1` that has what it wanted)
constexpr int watchedSignals[]
    = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM};
volatile sig_atomic_t pipeBroken = 0;

// A signal handler may do next to nothing: it writes the signal's number into a pipe, which the
// event loop reads
void forwardSignal(int signalNumber)
{
    if (signalNumber == SIGPIPE)
        pipeBroken = 1;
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

bool InterruptWatch::pipeBroken()
{
#ifdef Q_OS_UNIX
    return ::pipeBroken != 0;
#else
    return false;
#endif
}

int InterruptWatch::brokenPipeSignal()
{
#ifdef Q_OS_UNIX
    return SIGPIPE;
#else
    return 13;
#endif
}

InterruptWatch::~InterruptWatch()
{
#ifdef Q_OS_UNIX
    if (m_notifier)
        catchInterrupts(SIG_DFL);
#endif
}

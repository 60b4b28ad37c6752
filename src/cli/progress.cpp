#include "progress.h"

#include "terminaltext.h"

#include <QTextStream>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

ProgressLine::ProgressLine(QTextStream &terminal, bool enabled)
    : m_terminal(terminal)
    , m_enabled(enabled)
{ }

void ProgressLine::show(
    int index, int count, int pass, const QString &position, const QString &source)
{
    if (!m_enabled)
        return;
    m_terminal << "\r\x1b[K"
               << "[" << index + 1 << "/" << count << "] pass " << pass << " at "
               << escapedForTerminal(position) << " s: " << escapedForTerminal(source) << Qt::flush;
}

void ProgressLine::clear()
{
    if (m_enabled)
        m_terminal << "\r\x1b[K" << Qt::flush;
}

bool isTerminal(int fd)
{
#ifdef Q_OS_UNIX
    return ::isatty(fd) == 1;
#else
    Q_UNUSED(fd)
    return false;
#endif
}

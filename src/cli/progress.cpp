/*
 * Keeps the latest position of both passes for the sources that play and redraws them, with the
 * source's name, on one terminal line. Other output to the terminal needs clear() first, or it
 * would run into that line.
 */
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
    if (!m_enabled || pass < 1 || pass > 2)
        return;
    std::array<QString, 2> &positions = m_positions[index];
    // pass is 1 or 2 after the check above, so the index stays within the array.
    positions[size_t(pass - 1)] = position;
    m_terminal << "\r\x1b[K"
               << "[" << index + 1 << "/" << count << "]";
    const char *separator = " ";
    for (int shown = 1; shown <= 2; ++shown) {
        const QString &at = positions[size_t(shown - 1)];
        if (at.isEmpty())
            continue;
        m_terminal << separator << "pass " << shown << " at " << escapedForTerminal(at) << " s";
        separator = ", ";
    }
    m_terminal << ": " << escapedForTerminal(source) << Qt::flush;
}

void ProgressLine::forget(int index)
{
    m_positions.erase(index);
}

// The positions are kept, so the next show() draws both passes again.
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

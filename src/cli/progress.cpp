/*
 * Keeps the last position of both passes per source and draws them as one terminal line. show()
 * stores a position, rebuilds the text from both passes and overwrites the line. forget() drops
 * the stored positions but leaves the screen alone, so clear() is needed to wipe what was drawn.
 */
#include "progress.h"

#include "run/runprogress.h"
#include "terminaltext.h"

#include <QTextStream>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

ProgressLine::ProgressLine(QTextStream &terminal, bool enabled)
    : m_terminal(terminal)
    , m_enabled(enabled)
{ }

void ProgressLine::show(int index, int count, int pass, const QString &position,
    const QString &source, std::optional<double> end)
{
    // Only passes 1 and 2 have a slot in the array below; another number would index outside it.
    if (!m_enabled || pass < 1 || pass > 2)
        return;
    std::array<Shown, 2> &positions = m_positions[index];
    Shown &now = positions[size_t(pass - 1)];
    now.position = position;
    // Started once per pass, so the estimate rests on the time since the first position, not since
    // the last update.
    if (!now.sinceFirst.isValid())
        now.sinceFirst.start();
    QString line;
    QTextStream status(&line);
    status << "[" << index + 1 << "/" << count << "]";
    const char *separator = " ";
    std::optional<qint64> left;
    for (const Shown &shown : positions) {
        if (shown.position.isEmpty())
            continue;
        // Position "12.5" of pass 1 with an end of 60 reads "pass 1 at 12.5 of 60.0 s".
        status << separator << "pass " << (&shown - positions.data()) + 1 << " at "
               << escapedForTerminal(shown.position);
        if (end)
            status << " of " << QString::number(*end, 'f', 1);
        status << " s";
        separator = ", ";
        // The passes play together: the source is done when the slower one is
        const std::optional<qint64> passLeft
            = msLeft({shown.position.toDouble(), end, shown.sinceFirst.elapsed()});
        if (passLeft)
            left = qMax(left.value_or(0), *passLeft);
    }
    if (left)
        status << ", about " << durationText(*left) << " left";
    // The stream buffers its text, so line is complete only after this.
    status.flush();
    m_terminal << "\r\x1b[K" << fittedLine(line, escapedForTerminal(source), terminalColumns())
               << Qt::flush;
}

void ProgressLine::forget(int index)
{
    m_positions.erase(index);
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

/*
 * Builds the one-line status of a running encode or copy check and writes it over the line before.
 * A timer is kept per source index, so several fixes can take turns on the line, each with its own
 * estimate.
 */
#include "fixprogress.h"

#include "run/runprogress.h"
#include "terminaltext.h"

#include <QTextStream>

FixProgressLine::FixProgressLine(QTextStream &terminal, bool enabled)
    : m_terminal(terminal)
    , m_enabled(enabled)
{ }

void FixProgressLine::show(
    int index, int count, FixJob::Stage stage, double position, double total, const QString &source)
{
    if (!m_enabled)
        return;
    Shown &shown = m_shown[index];
    // A new entry has no running timer, and the position is measured per stage, so time spent
    // encoding must not enter the estimate for the check.
    if (shown.stage != stage || !shown.sinceStart.isValid()) {
        shown.stage = stage;
        shown.sinceStart.start();
    }
    const std::optional<double> end = total > 0.0 ? std::optional<double>(total) : std::nullopt;
    QString line;
    QTextStream status(&line);
    status << "[" << index + 1 << "/" << count << "] "
           << (stage == FixJob::Stage::Encoding ? "fix at " : "copy checked at ")
           << QString::number(position, 'f', 1);
    if (end)
        status << " of " << QString::number(*end, 'f', 1);
    status << " s";
    if (const std::optional<qint64> left = msLeft({position, end, shown.sinceStart.elapsed()}))
        status << ", about " << durationText(*left) << " left";
    status.flush();
    m_terminal << "\r\x1b[K" << fittedLine(line, escapedForTerminal(source), terminalColumns())
               << Qt::flush;
}

void FixProgressLine::forget(int index)
{
    m_shown.erase(index);
}

#pragma once

#include "fix/fixjob.h"

#include <QElapsedTimer>
#include <QString>

#include <map>

class QTextStream;

// The fixes that run, on the terminal's one progress line as the passes' positions are: where
// each encode, or the analysis of its copy, has come to, of how much, and the time left. Does
// nothing when the stream is no terminal.
class FixProgressLine
{
public:
    FixProgressLine(QTextStream &terminal, bool enabled);

    void show(int index, int count, FixJob::Stage stage, double position, double total,
        const QString &source);
    // The source's fix has ended: it is shown no more
    void forget(int index);

private:
    QTextStream &m_terminal;
    bool m_enabled;
    struct Shown
    {
        FixJob::Stage stage = FixJob::Stage::Idle;
        QElapsedTimer sinceStart; // of its stage
    };
    std::map<int, Shown> m_shown;
};

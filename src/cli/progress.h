#pragma once

#include <QString>

class QTextStream;

// The position of the pass that runs, on one line of a terminal that each update rewrites.
// Does nothing when the stream is no terminal.
class ProgressLine
{
public:
    ProgressLine(QTextStream &terminal, bool enabled);

    void show(int index, int count, int pass, const QString &position, const QString &source);
    // Before anything else is written to the terminal
    void clear();

private:
    QTextStream &m_terminal;
    bool m_enabled;
};

bool isTerminal(int fd);

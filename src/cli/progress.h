#pragma once

#include <QElapsedTimer>
#include <QString>

#include <array>
#include <map>
#include <optional>

class QTextStream;

// The positions of a source's passes that run, on one line of a terminal that each update
// rewrites: both passes of a source play at the same time. With the pass's end known (a probed
// length), each position says of how much, and the line ends with the time the source's
// passes have left. Does nothing when the stream is no terminal.
class ProgressLine
{
public:
    ProgressLine(QTextStream &terminal, bool enabled);

    void show(int index, int count, int pass, const QString &position, const QString &source,
        std::optional<double> end = std::nullopt);
    // The source's passes have ended: its positions are shown no more
    void forget(int index);
    // Before anything else is written to the terminal
    void clear();

private:
    QTextStream &m_terminal;
    bool m_enabled;
    struct Shown
    {
        QString position;
        QElapsedTimer sinceFirst; // from the pass's first position
    };
    std::map<int, std::array<Shown, 2>> m_positions; // of the sources that play, by pass
};

bool isTerminal(int fd);

#include "passlog.h"

#include <QFile>
#include <QList>

#include <cstdio>
#include <optional>

namespace {

constexpr double framesPerSecond = 30000.0 / 1001.0;

bool isStatusLine(QByteArrayView line)
{
    return line.trimmed().startsWith("V:");
}

// The text of the status line "V:   0.6   4/  4 ??% ..." with the position and the frame
// numbers of the given frame, the rest as recorded
QByteArray renumbered(QByteArrayView update, int frame)
{
    qsizetype at = 2;
    auto skipBlanks = [&] {
        while (at < update.size() && update[at] == ' ')
            ++at;
    };
    auto skipTo = [&](char stop) {
        while (at < update.size() && update[at] != stop && update[at] != ' ')
            ++at;
    };
    skipBlanks();
    skipTo(' ');
    skipBlanks();
    skipTo('/');
    if (at >= update.size() || update[at] != '/')
        return update.toByteArray();
    ++at;
    skipBlanks();
    skipTo(' ');

    char numbers[64];
    const int length = std::snprintf(
        numbers, sizeof numbers, "V:%6.1f %3d/%3d", frame / framesPerSecond, frame, frame);
    return QByteArray(numbers, length).append(update.sliced(at));
}

// A status line may hold several updates, each ended by "\r"; each is a frame of its own.
// numberOf() gives the frame number of the next update, or nothing to leave that update out.
template<typename NumberOf> QByteArray renumberedStatusLine(QByteArrayView line, NumberOf numberOf)
{
    QByteArray result;
    const QList<QByteArray> updates = line.toByteArray().split('\r');
    for (qsizetype i = 0; i < updates.size(); ++i) {
        const QByteArray &update = updates.at(i);
        if (!update.startsWith("V:")) {
            result += update;
        } else if (const std::optional<int> frame = numberOf()) {
            result += renumbered(update, *frame);
        } else {
            continue;
        }
        if (i + 1 < updates.size())
            result += '\r';
    }
    return result;
}

struct Line
{
    qsizetype begin;
    qsizetype end; // behind its "\n", if it has one
};

QList<Line> linesOf(const QByteArray &text)
{
    QList<Line> lines;
    for (qsizetype begin = 0; begin < text.size();) {
        const qsizetype newline = text.indexOf('\n', begin);
        const qsizetype end = newline < 0 ? text.size() : newline + 1;
        lines.append(Line {begin, end});
        begin = end;
    }
    return lines;
}

} // namespace

QByteArray repeatedPassLog(const QByteArray &recorded, int frames)
{
    const QList<Line> lines = linesOf(recorded);
    auto text = [&](const Line &line) {
        return QByteArrayView(recorded).sliced(line.begin, line.end - line.begin);
    };

    // The frames run from the first status line to the status line behind the last duration
    // line; what follows is the player's end.
    qsizetype firstFrame = 0;
    while (firstFrame < lines.size() && !isStatusLine(text(lines.at(firstFrame))))
        ++firstFrame;
    qsizetype end = lines.size();
    while (end > firstFrame && !text(lines.at(end - 1)).trimmed().startsWith("duration"))
        --end;
    while (end < lines.size() && !isStatusLine(text(lines.at(end))))
        ++end;
    if (firstFrame >= end)
        return recorded;

    QByteArray log;
    for (qsizetype i = 0; i < firstFrame; ++i)
        log.append(text(lines.at(i)));

    int frame = 1;
    for (qsizetype i = firstFrame;; i = i + 1 < end ? i + 1 : firstFrame) {
        const QByteArrayView line = text(lines.at(i));
        if (!isStatusLine(line)) {
            log.append(line);
            continue;
        }
        if (frame > frames)
            break;
        log += renumberedStatusLine(line, [&]() -> std::optional<int> {
            if (frame > frames)
                return std::nullopt;
            return frame++;
        });
    }
    // The player's end shows the last frame again
    for (qsizetype i = end; i < lines.size(); ++i) {
        const QByteArrayView line = text(lines.at(i));
        if (isStatusLine(line))
            log += renumberedStatusLine(line, [&] { return std::optional(frames); });
        else
            log.append(line);
    }
    return log;
}

QByteArray recordedPassOutput(int pass)
{
    QFile file(QStringLiteral(RECORDED_OUTPUT_DIR "/mplayer-telecined-pass%1.txt").arg(pass));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

QByteArray twoHourPassLog(int pass)
{
    return repeatedPassLog(recordedPassOutput(pass), twoHourFrames);
}

bool writeTwoHourPassLog(int pass, const QString &path)
{
    QFile file(path);
    const QByteArray log = twoHourPassLog(pass);
    return file.open(QIODevice::WriteOnly) && file.write(log) == log.size();
}

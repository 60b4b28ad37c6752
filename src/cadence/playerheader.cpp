#include "playerheader.h"

#include "lineassembler.h"

#include <QList>
#include <QString>

#include <cmath>

namespace {

// High-speed cameras record thousands of frames a second; a rate beyond a million is no rate
constexpr double highestRate = 1'000'000.0;

std::optional<double> positiveNumber(QByteArrayView text)
{
    bool ok = false;
    const double value = QString::fromLatin1(trimmedLatin1(text)).toDouble(&ok);
    return ok && value > 0.0 && value < highestRate ? std::optional<double>(value) : std::nullopt;
}

// The player writes 29.970 for 30000/1001; over two hours the difference is 7 ms of timecode
std::optional<double> snappedRate(std::optional<double> fps)
{
    if (!fps)
        return fps;
    for (const double base : {24.0, 30.0, 60.0, 120.0}) {
        const double ntscRate = base * 1000.0 / 1001.0;
        if (std::abs(*fps - ntscRate) < 0.0015)
            return ntscRate;
    }
    return fps;
}

// The decimal number that stands in line from at up to the next blank
QByteArrayView wordAt(QByteArrayView line, qsizetype at)
{
    qsizetype end = at;
    while (end < line.size() && !isLatin1Space(static_cast<unsigned char>(line[end])))
        ++end;
    return line.sliced(at, end - at);
}

// The number of "VDec: vo config request - 800 x 450 (...)" before and after its "x"
QSize pictureOfConfigRequest(QByteArrayView line)
{
    const QByteArrayView prefix = "VDec: vo config request - ";
    if (!line.startsWith(prefix))
        return {};
    const QList<QByteArray> words = line.sliced(prefix.size()).toByteArray().split(' ');
    if (words.size() < 3 || words[1] != "x")
        return {};
    bool widthOk = false, heightOk = false;
    const int width = words[0].toInt(&widthOk);
    const int height = words[2].toInt(&heightOk);
    if (!widthOk || !heightOk || width <= 0 || height <= 0 || width > 65536 || height > 65536)
        return {};
    return QSize(width, height);
}

} // namespace

void PlayerHeader::read(QByteArrayView rawLine)
{
    const QByteArrayView line = trimmedLatin1(rawLine);
    if (line.startsWith("VIDEO:") || line.startsWith("[V] "))
        videoStream = true;
    if (!fps && line.startsWith("VIDEO:")) {
        fps = fpsOfVideoHeader(line);
    } else if (!m_streamFps && line.startsWith("[V] ")) {
        m_streamFps = fpsOfStreamLine(line);
    } else if (!picture.isValid() && line.startsWith("VDec: ")) {
        picture = pictureOfConfigRequest(line);
        // Raw streams have no header line: their stream line is all there is
        if (!fps)
            fps = m_streamFps;
    }
}

std::optional<double> fpsOfProbeLine(QByteArrayView line)
{
    line = trimmedLatin1(line);
    if (!line.startsWith("ID_VIDEO_FPS="))
        return std::nullopt;
    return snappedRate(positiveNumber(line.sliced(13)));
}

std::optional<double> fpsOfVideoHeader(QByteArrayView line)
{
    line = trimmedLatin1(line);
    if (!line.startsWith("VIDEO:"))
        return std::nullopt;
    const qsizetype unit = line.indexOf(" fps");
    if (unit < 0)
        return std::nullopt;
    qsizetype start = unit;
    while (start > 0 && line[start - 1] != ' ')
        --start;
    return snappedRate(positiveNumber(line.sliced(start, unit - start)));
}

std::optional<double> fpsOfStreamLine(QByteArrayView line)
{
    line = trimmedLatin1(line);
    const qsizetype at = line.indexOf(" fps:");
    if (!line.startsWith("[V] ") || at < 0)
        return std::nullopt;
    std::optional<double> fps = positiveNumber(wordAt(line, at + 5));
    // MPlayer's H.264 elementary-stream demuxer (file format 30) takes the stream's time scale
    // for its frame rate, which H.264 counts in fields: twice the frames' rate
    if (fps && line.startsWith("[V] filefmt:30 "))
        *fps /= 2.0;
    return snappedRate(fps);
}

std::optional<double> fpsOfRate(QByteArrayView rate)
{
    rate = trimmedLatin1(rate);
    const qsizetype slash = rate.indexOf('/');
    if (slash < 0)
        return positiveNumber(rate);
    bool numeratorOk = false, denominatorOk = false;
    const double numerator = QString::fromLatin1(rate.first(slash)).toDouble(&numeratorOk);
    const double denominator = QString::fromLatin1(rate.sliced(slash + 1)).toDouble(&denominatorOk);
    if (!numeratorOk || !denominatorOk || !(denominator > 0.0))
        return std::nullopt;
    return positiveNumber(QByteArray::number(numerator / denominator, 'g', 12));
}

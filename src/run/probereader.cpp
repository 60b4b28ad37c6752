#include "probereader.h"

#include <QString>

using namespace Qt::StringLiterals;

std::optional<double> lengthOf(QByteArrayView rawLine)
{
    const QByteArrayView line = trimmedLatin1(rawLine);
    if (!line.startsWith("ID_LENGTH="))
        return std::nullopt;
    QString value = QString::fromLatin1(line);
    value.remove(u"ID_LENGTH="_s);
    // The player writes the seconds with a decimal point whatever the locale, so they are read
    // in the C locale
    return value.trimmed().toDouble();
}

void ProbeReader::readStartTime(QByteArrayView rawLine)
{
    const QByteArrayView line = trimmedLatin1(rawLine);
    if (!line.startsWith("ID_START_TIME="))
        return;
    bool ok = false;
    const double start = QString::fromLatin1(line.sliced(14)).toDouble(&ok);
    // Negative where an MPEG clock wraps soon after the start (its 33 bits of 90 kHz ticks
    // last 95443.7 s): the demuxer counts the time before the wrap below zero
    if (ok && start > -mpegClockWrap && start < 1e9)
        m_startTime = start;
}

std::optional<double> ProbeReader::feed(QByteArrayView read)
{
    std::optional<double> length;
    m_assembler.feed(read, [this, &length](QByteArrayView line) {
        readStartTime(line);
        if (!length)
            length = lengthOf(line);
    });
    return length;
}

std::optional<double> ProbeReader::finish()
{
    std::optional<double> length;
    m_assembler.finish([this, &length](QByteArrayView line) {
        readStartTime(line);
        length = lengthOf(line);
    });
    return length;
}

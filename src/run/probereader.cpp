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

std::optional<double> ProbeReader::feed(QByteArrayView read)
{
    std::optional<double> length;
    m_assembler.feed(read, [&length](QByteArrayView line) {
        if (!length)
            length = lengthOf(line);
    });
    return length;
}

std::optional<double> ProbeReader::finish()
{
    std::optional<double> length;
    m_assembler.finish([&length](QByteArrayView line) { length = lengthOf(line); });
    return length;
}

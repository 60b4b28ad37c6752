#include "shellcommand.h"

#include "run/sourcepaths.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_WIN
constexpr QByteArrayView separators = "/\\";
#else
constexpr QByteArrayView separators = "/";
#endif

// The length of the UTF-8 sequence of a printable character that path starts with; 0 for a
// byte that starts none, for a control character (C0, DEL, C1) and for a sequence cut short
qsizetype printableLength(QByteArrayView path)
{
    const auto lead = static_cast<unsigned char>(path.front());
    if (lead < 0x80)
        return lead >= 0x20 && lead != 0x7f ? 1 : 0;
    const qsizetype length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
    if (length == 0 || path.size() < length)
        return 0;
    // A malformed or overlong sequence does not come back from its decoding
    const QString decoded = QString::fromUtf8(path.first(length));
    if (decoded.toUtf8() != path.first(length))
        return 0;
    return decoded.front().category() == QChar::Other_Control ? 0 : length;
}

} // namespace

QString shellWord(QByteArrayView path)
{
#ifdef Q_OS_WIN
    // No Windows name holds a double quote or a control character; inside double quotes cmd.exe
    // takes & | < > ^ as they are
    return u'"' + QString::fromUtf8(path) + u'"';
#else
    bool plain = true;
    for (QByteArrayView rest = path; !rest.isEmpty() && plain;) {
        const qsizetype length = printableLength(rest);
        plain = length > 0;
        rest = rest.sliced(qMax<qsizetype>(length, 1));
    }
    if (plain) {
        return u'\'' + QString::fromUtf8(path).replace(u"'"_s, u"'\\''"_s) + u'\'';
    }
    // The command's substitution drops the newlines its output ends with: those stay as they
    // are, in single quotes
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == '\n')
        --end;
    QString format;
    for (QByteArrayView rest = path.first(end); !rest.isEmpty();) {
        const qsizetype length = printableLength(rest);
        // printf reads its own escapes and conversions, and a leading dash as an option
        const bool special = rest.front() == '\'' || rest.front() == '\\' || rest.front() == '%'
            || (format.isEmpty() && rest.front() == '-');
        if (length > 0 && !special) {
            format += QString::fromUtf8(rest.first(length));
            rest = rest.sliced(length);
        } else {
            const auto byte = static_cast<unsigned char>(rest.front());
            format += u'\\' + QString::number(byte, 8).rightJustified(3, u'0');
            rest = rest.sliced(1);
        }
    }
    QString word = u"\"$(printf '"_s + format + u"')\""_s;
    if (end < path.size())
        word += u'\'' + QString(path.size() - end, u'\n') + u'\'';
    return word;
#endif
}

QByteArray sourceBytes(const QString &source)
{
#ifdef Q_OS_UNIX
    if (originalPathOf(source) != source) {
        QByteArray target(4096, '\0');
        const ssize_t size
            = ::readlink(QFile::encodeName(source).constData(), target.data(), target.size());
        if (size >= 0)
            return target.first(size);
    }
    return QFile::encodeName(source);
#else
    // UTF-8, which shellWord reads: the ANSI code page cannot hold every name
    return source.toUtf8();
#endif
}

QString suggestedCommand(const QString &source, const Suggestion &suggestion)
{
    if (suggestion.filter.isEmpty())
        return QString();
    QByteArray input = sourceBytes(source);
    // A relative path that starts with a dash would be taken for an option ("-" for standard
    // input)
    if (input.startsWith('-'))
        input.prepend("./");
    qsizetype nameStart = 0;
    for (const char separator : separators)
        nameStart = qMax(nameStart, input.lastIndexOf(separator) + 1);
    const QByteArrayView name = QByteArrayView(input).sliced(nameStart);
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray output = input.first(nameStart)
        + (dot > 0 ? name.first(dot) : name).toByteArray() + ".progressive.mkv";
    // The chains quote their expressions with single quotes, never with double ones
    return u"ffmpeg -i "_s + shellWord(input) + u" -vf \""_s + suggestion.filter + u"\" "_s
        + shellWord(output);
}

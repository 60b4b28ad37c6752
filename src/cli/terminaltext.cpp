/*
 * Prepares text for a terminal line: control characters are escaped, and a status with a name is
 * cut to the terminal's width. The name should be escaped before fittedLine() measures it, as an
 * escape takes more characters than what it replaces.
 */
#include "terminaltext.h"

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

QString escapedForTerminal(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    // Characters beyond the basic plane come as two surrogates, both above the escaped ranges, so
    // they pass unchanged.
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        switch (code) {
        case u'\n':
            escaped += u"\\n"_s;
            break;
        case u'\r':
            escaped += u"\\r"_s;
            break;
        case u'\t':
            escaped += u"\\t"_s;
            break;
        case u'\a':
            escaped += u"\\a"_s;
            break;
        case u'\b':
            escaped += u"\\b"_s;
            break;
        case u'\f':
            escaped += u"\\f"_s;
            break;
        case u'\v':
            escaped += u"\\v"_s;
            break;
        // DEL (0x7f) becomes \177 and the one-character CSI (0x9b) \233.
        default:
            // C0, DEL and C1 (the one-character CSI among them)
            if (code < 0x20 || (code >= 0x7f && code < 0xa0))
                escaped += u'\\' + QString::number(code, 8).rightJustified(3, u'0');
            else
                escaped += c;
        }
    }
    return escaped;
}

QString fittedLine(const QString &status, const QString &name, int columns)
{
    const QString whole = status + u": " + name;
    if (columns <= 0 || whole.size() < columns)
        return whole;
    // Room for the name's end, after "STATUS: …"
    const qsizetype room = columns - 1 - status.size() - 3;
    if (room >= 8)
        return status + u": \u2026" + name.right(room);
    return whole.left(columns - 1);
}

int terminalColumns()
{
#ifdef Q_OS_UNIX
    winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0)
        return size.ws_col;
#endif
    // fittedLine() takes 0 as no limit.
    return 0;
}

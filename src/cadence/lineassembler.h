#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>

// The characters that QString::trimmed removes, for text taken one byte to one Latin-1
// character: 9 to 13, the blank, NEL and the no-break space.
constexpr bool isLatin1Space(unsigned char c)
{
    return c == ' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xa0;
}

QByteArrayView trimmedLatin1(QByteArrayView text);

// Whether text begins with the literal prefix: the same as QByteArrayView::startsWith, inlined,
// since the capture asks it several times of every line a pass writes
template<size_t N> inline bool beginsWith(QByteArrayView text, const char (&prefix)[N])
{
    constexpr size_t length = N - 1;
    return size_t(text.size()) >= length && std::memcmp(text.data(), prefix, length) == 0;
}

// Turns the reads of a player's standard output into whole lines. Only "\n" ends a line; a read's
// text ends at its first zero byte. The text after the last "\n" of a read is kept and put in
// front of the next read, so a line never depends on how the pipe happened to split the output.
class LineAssembler
{
public:
    // A kept piece that grows beyond this is handled as a line at once, so that a player that
    // never writes "\n" cannot exhaust memory.
    static constexpr qsizetype maxKeptLength = 1024 * 1024;

    // Calls handleLine(QByteArrayView) for every line that this read completes, in order.
    template<typename LineHandler> void feed(QByteArrayView read, LineHandler &&handleLine);

    // Hands on what is still kept once the player has finished, as its last line.
    template<typename LineHandler> void finish(LineHandler &&handleLine);

    void clear() { m_kept.clear(); }
    qsizetype keptLength() const { return m_kept.size(); }

private:
    QByteArray m_kept;
};

template<typename LineHandler>
void LineAssembler::feed(QByteArrayView read, LineHandler &&handleLine)
{
    // An empty read may come without any data pointer, which memchr must not be given
    if (read.isEmpty())
        return;
    if (const void *zero = std::memchr(read.data(), '\0', size_t(read.size())))
        read = read.first(static_cast<const char *>(zero) - read.data());
    if (read.isEmpty())
        return;

    const char *lineStart = read.data();
    const char *const end = lineStart + read.size();
    auto nextNewline = [&] {
        return static_cast<const char *>(std::memchr(lineStart, '\n', size_t(end - lineStart)));
    };

    const char *newline = nextNewline();
    if (newline && !m_kept.isEmpty()) {
        m_kept.append(lineStart, newline - lineStart);
        handleLine(QByteArrayView(m_kept));
        m_kept.resize(0);
        lineStart = newline + 1;
        newline = nextNewline();
    }
    for (; newline; newline = nextNewline()) {
        handleLine(QByteArrayView(lineStart, newline - lineStart));
        lineStart = newline + 1;
    }
    m_kept.append(lineStart, end - lineStart);
    if (m_kept.size() > maxKeptLength) {
        handleLine(QByteArrayView(m_kept));
        m_kept.resize(0);
    }
}

template<typename LineHandler> void LineAssembler::finish(LineHandler &&handleLine)
{
    if (m_kept.isEmpty())
        return;
    handleLine(QByteArrayView(m_kept));
    m_kept.clear();
}

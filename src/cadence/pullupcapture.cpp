#include "pullupcapture.h"

#include <QHash>

namespace {

constexpr size_t hashSeed = size_t(0x9e3779b97f4a7c15ULL);

} // namespace

void PullupLines::append(QByteArrayView line)
{
    m_text.append(line);
    m_ends.push_back(m_text.size());
    if (!beginsWith(line, "V:"))
        ++m_filterLineCount;
}

void PullupLines::clear()
{
    m_text.clear();
    m_ends = {};
    m_filterLineCount = 0;
}

QByteArrayView PullupLines::at(qsizetype i) const
{
    const qsizetype begin = i == 0 ? 0 : m_ends[size_t(i - 1)];
    return QByteArrayView(m_text.constData() + begin, m_ends[size_t(i)] - begin);
}

QStringList PullupLines::toStringList() const
{
    QStringList lines;
    lines.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        lines.append(QString::fromLatin1(at(i)));
    return lines;
}

PullupLines PullupLines::fromStringList(const QStringList &lines)
{
    PullupLines result;
    for (const QString &line : lines)
        result.append(line.toLatin1());
    return result;
}

void OutputProgress::feed(QByteArrayView read)
{
    // An empty read may have no data at all, which memchr must not be given
    if (read.isEmpty())
        return;
    const char *at = read.data();
    const char *const end = at + read.size();
    // The next "\n" is looked for once and kept: a run of pieces ended by "\r" alone must not
    // search the rest of the read again for each
    const char *newline = nullptr;
    for (;;) {
        if (!newline || newline < at) {
            newline = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
            if (!newline)
                newline = end;
        }
        const char *carriageReturn
            = static_cast<const char *>(std::memchr(at, '\r', size_t(newline - at)));
        // The piece up to its end, or the unfinished rest of the read
        const char *pieceEnd = carriageReturn ? carriageReturn : newline;
        const bool ended = pieceEnd < end;
        const QByteArrayView part(at, pieceEnd - at);
        if (ended && m_pending.isEmpty()) {
            // Most pieces begin and end in one read: they are told as they lie in it
            countPiece(part);
        } else {
            // The rest of a read is kept whole, so that a piece is told the same however the
            // pipe cut it
            m_pending.append(part);
            if (ended || m_pending.size() > LineAssembler::maxKeptLength) {
                countPiece(m_pending);
                m_pending.resize(0);
            }
        }
        if (!ended)
            return;
        at = pieceEnd + 1;
    }
}

void OutputProgress::countPiece(QByteArrayView piece)
{
    // A status line is told by its fields, any other piece by its hash. Seeded, Qt's hash uses
    // the processor's AES instructions where it has them, several times faster than the SipHash
    // it falls back on
    const QByteArrayView head = trimmedLatin1(piece.first(qMin(piece.size(), headLength)));
    if (beginsWith(head, "V:")) {
        statusFields(head, m_fields);
        if (m_fields != m_lastStatusFields) {
            ++m_count;
            m_lastStatusFields.swap(m_fields);
        }
    } else if (!head.isEmpty() || piece.size() > headLength) {
        const size_t hash = qHash(piece, hashSeed);
        if (!m_hadOther || hash != m_lastOther)
            ++m_count;
        m_lastOther = hash;
        m_hadOther = true;
    }
}

std::optional<QString> PullupCapture::feed(QByteArrayView read)
{
    m_progress.feed(read);
    m_lastStatusLine = -1;
    m_assembler.feed(read, [this](QByteArrayView line) { handleLine(line); });
    return lastPosition();
}

std::optional<QString> PullupCapture::finish()
{
    m_lastStatusLine = -1;
    m_assembler.finish([this](QByteArrayView line) { handleLine(line); });
    // A status line that no filter line followed opened nothing
    m_pendingStatus.reset();
    return lastPosition();
}

// Only the last position of a read can be seen: the label is drawn after the read is handled
std::optional<QString> PullupCapture::lastPosition() const
{
    if (m_lastStatusLine < 0)
        return std::nullopt;
    return statusPosition(m_lines.at(m_lastStatusLine));
}

void PullupCapture::clear()
{
    m_assembler.clear();
    m_lines.clear();
    m_evaluation.clear();
    m_frames.clear();
    m_header = PlayerHeader();
    m_lastStatusFields.clear();
    m_pendingStatus.reset();
    m_filterLineSinceStatus = false;
    m_full = false;
}

void PullupCapture::handleLine(QByteArrayView rawLine)
{
    const QByteArrayView line = trimmedLatin1(rawLine);
    if (beginsWith(line, "affinity") || beginsWith(line, "breaks")
        || beginsWith(line, "duration")) {
        if (m_pendingStatus) {
            keep(*m_pendingStatus);
            m_pendingStatus.reset();
        }
        keep(line);
        m_filterLineSinceStatus = true;
    } else if (beginsWith(line, "V:")) {
        statusFields(line, m_statusFields);
        if (m_statusFields == m_lastStatusFields) {
            // The same status line after filter lines opens their next group if more follow it:
            // in its correct-pts mode the player writes "V:   0.0   0/  0" before every group.
            // With none behind it, it is the end of a pass repeated.
            if (m_filterLineSinceStatus && !m_pendingStatus)
                m_pendingStatus = QByteArray(line.data(), line.size());
            m_filterLineSinceStatus = false;
            return;
        }
        m_pendingStatus.reset();
        m_lastStatusFields.swap(m_statusFields);
        keep(line);
        m_filterLineSinceStatus = false;
    } else if (!m_lines.hasFilterLines()) {
        m_header.read(line);
    }
}

void PullupCapture::keepRetained(const PullupLines &lines, const PlayerHeader &header)
{
    clear();
    m_header = header;
    for (qsizetype i = 0; i < lines.size(); ++i)
        keep(lines.at(i));
}

void PullupCapture::keep(QByteArrayView line)
{
    if (m_full || m_lines.size() >= m_maxLines || m_lines.byteSize() + line.size() > m_maxBytes) {
        m_full = true;
        return;
    }
    m_lines.append(line);
    m_evaluation.add(line);
    m_frames.add(line);
    if (beginsWith(line, "V:"))
        m_lastStatusLine = m_lines.size() - 1;
}

void statusFields(QByteArrayView statusLine, QByteArray &fields)
{
    fields.resize(0);
    QByteArrayView rest = statusLine.sliced(qMin<qsizetype>(2, statusLine.size()));
    for (int field = 0; field < 2; ++field) {
        rest = trimmedLatin1(rest);
        qsizetype end = 0;
        while (end < rest.size() && !isLatin1Space(static_cast<unsigned char>(rest[end])))
            ++end;
        if (field > 0)
            fields.append(' ');
        fields.append(rest.first(end));
        rest = rest.sliced(end);
    }
}

QString statusPosition(QByteArrayView statusLine)
{
    // The player writes "V:1234.5" once the position has four digits before its point: only
    // "V:" goes, never a digit
    QByteArrayView position
        = trimmedLatin1(statusLine.sliced(qMin<qsizetype>(2, statusLine.size())));
    const qsizetype blank = position.indexOf(' ');
    if (blank >= 0)
        position = position.first(blank);
    return QString::fromLatin1(position.first(qMin(position.size(), maxPositionLength)));
}

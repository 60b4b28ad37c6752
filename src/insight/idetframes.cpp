#include "idetframes.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Longer lines are no metadata line: their rest is passed over
constexpr qsizetype longestLine = 512;

// The match is exact, case included; any other word counts as undetermined, so a new word from the
// filter fails no parse.
IdetCall callOf(QByteArrayView value)
{
    if (value == "tff")
        return IdetCall::TopFirst;
    if (value == "bff")
        return IdetCall::BottomFirst;
    if (value == "progressive")
        return IdetCall::Progressive;
    return IdetCall::Undetermined;
}

IdetRepeat repeatOf(QByteArrayView value)
{
    if (value == "top")
        return IdetRepeat::Top;
    if (value == "bottom")
        return IdetRepeat::Bottom;
    return IdetRepeat::Neither;
}

// The digits a text starts with, as a number; none without a digit there
std::optional<qint64> leadingNumberOf(QByteArrayView text)
{
    qsizetype digits = 0;
    // Without a digit in front the view handed to toLongLong() is empty, so ok stays false; a
    // number too large for 64 bits ends the same way.
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    bool ok = false;
    const qint64 number = text.first(digits).toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// "frame:12   pts:12012   pts_time:0.4004": the pts itself, as pts_time is rounded to six digits
qint64 ptsOf(QByteArrayView line)
{
    // The blank in front and the colon behind keep this from matching inside " pts_time:".
    const qsizetype at = line.indexOf(" pts:");
    if (at < 0)
        return IdetFrames::noTimestamp;
    const QByteArrayView value = line.sliced(at + 5).trimmed();
    // The sign is taken off first, as leadingNumberOf() accepts digits alone: "-1001" is read as
    // 1001 and negated.
    const bool negative = value.startsWith('-');
    const std::optional<qint64> pts = leadingNumberOf(negative ? value.sliced(1) : value);
    return pts ? (negative ? -*pts : *pts) : IdetFrames::noTimestamp;
}

// The same line's pts_time, in seconds; NaN without one
double ptsTimeOf(QByteArrayView line)
{
    const qsizetype at = line.indexOf(" pts_time:");
    if (at < 0)
        return std::numeric_limits<double>::quiet_NaN();
    QByteArrayView value = line.sliced(at + 10).trimmed();
    const qsizetype blank = value.indexOf(' ');
    if (blank >= 0)
        value = value.first(blank);
    bool ok = false;
    const double seconds = value.toByteArray().toDouble(&ok);
    return ok && std::isfinite(seconds) ? seconds : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

void IdetFrames::feed(QByteArrayView chunk)
{
    while (!chunk.isEmpty()) {
        const qsizetype end = chunk.indexOf('\n');
        const QByteArrayView piece = end < 0 ? chunk : chunk.first(end);
        // A line whole in the chunk is read where it lies; only the rest of one is kept
        if (end >= 0 && m_partial.isEmpty()) {
            if (piece.size() <= longestLine)
                readLine(piece);
            chunk = chunk.sliced(end + 1);
            continue;
        }
        if (m_partial.size() + piece.size() <= longestLine)
            m_partial.append(piece);
        else
            m_partial.resize(longestLine + 1); // marks the line as too long
        if (end < 0)
            return;
        if (m_partial.size() <= longestLine)
            readLine(m_partial);
        m_partial.resize(0);
        chunk = chunk.sliced(end + 1);
    }
}

void IdetFrames::finish()
{
    if (!m_partial.isEmpty() && m_partial.size() <= longestLine)
        readLine(m_partial);
    m_partial.clear();
}

IdetFrames IdetFrames::of(std::vector<IdetFrame> frames)
{
    IdetFrames result;
    result.m_frames = std::move(frames);
    return result;
}

void IdetFrames::readLine(QByteArrayView line)
{
    line = line.trimmed();
    if (line.startsWith("frame:")) {
        // The frames come in order from 0; a number out of step starts no new frame
        const std::optional<qint64> frame = leadingNumberOf(line.sliced(6).trimmed());
        // With three frames read, "frame:3" alone opens the next. After any other number the idet
        // lines are skipped too, so they cannot overwrite the frame before. The upper limit keeps
        // count() within an int.
        m_inFrame = frame && *frame == qint64(m_frames.size())
            && *frame < std::numeric_limits<int>::max();
        if (!m_inFrame)
            return;
        m_frames.push_back({});
        // Both lists grow together with m_frames, missing values included, so one index serves all
        // three.
        if (m_keepTimestamps) {
            m_timestamps.push_back(ptsOf(line));
            m_times.push_back(ptsTimeOf(line));
        }
        return;
    }
    if (!m_inFrame || !line.startsWith("lavfi.idet."))
        return;
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return;
    const QByteArrayView key = line.first(equals);
    const QByteArrayView value = line.sliced(equals + 1);
    IdetFrame &frame = m_frames.back();
    if (key == "lavfi.idet.single.current_frame")
        frame.single = callOf(value);
    else if (key == "lavfi.idet.multiple.current_frame")
        frame.multiple = callOf(value);
    else if (key == "lavfi.idet.repeated.current_frame")
        frame.repeated = repeatOf(value);
}

IdetFrames idetFramesOf(QByteArrayView metadataOutput)
{
    IdetFrames frames;
    frames.feed(metadataOutput);
    frames.finish();
    return frames;
}

#pragma once

#include <QByteArrayView>

#include <optional>
#include <vector>

// What one output frame of the pullup filter showed: the affinity, breaks and duration lines of
// one group, tied to the frame that the status line before them names. Kept small: a two-hour
// pass has about 216,000 of them.
struct PullupEntry
{
    enum Flag : quint8
    {
        HasAffinity = 1, // an affinity line was read
        StrongPair = 2, // the affinity line holds "++": two fields that want each other
        Break = 4, // the breaks line marks a break ("|")
    };

    qint32 frame = 0; // the source frame, counted from 0 (see PassFrames::frameOfCounter)
    qint8 duration = 0; // the fields the filter gave the frame; 0 without a duration line
    quint8 within = 0; // affinity marks that pair fields inside a coded frame (0-1, 2-3)
    quint8 across = 0; // affinity marks that pair fields of neighbouring frames (-1-0, 1-2, 3-4)
    quint8 flags = 0;

    bool has(Flag flag) const { return flags & flag; }
};

// The marks of one affinity entry such as ".0++1..2+.3.": a "+" before a field's digit pairs it
// with the field before, one after it with the field after.
struct AffinityMarks
{
    int within = 0;
    int across = 0;
    bool strongPair = false;
};
AffinityMarks affinityMarksOf(QByteArrayView affinityLine);

// The decoded-frame counter and the time of a status line such as
// "V:   0.6   4/  4 ??% ... \x1b[J\rV:   0.6   5/  5 ...": a line can hold several updates, and
// the last one counts.
struct StatusUpdate
{
    int decodedFrames = 0;
    int tenths = 0; // the position in tenths of a second
};
std::optional<StatusUpdate> statusUpdateOf(QByteArrayView statusLine);

// A pass's filter output frame by frame, taken line by line from the lines the capture retains
// (trimmed; affinity, breaks, duration and status lines) in arrival order. The decoded-frame
// counter names the same frame in both passes, which the line positions do not: pass 1 drops a
// frame in five on telecined video.
class PassFrames
{
public:
    // The status line before a group names the decoded frame that completed it: counted from 1,
    // and one frame ahead of the group's first field, which the filter holds back to look ahead.
    static constexpr int pullupLag = 2;
    static int frameOfCounter(int decodedFrames) { return qMax(0, decodedFrames - pullupLag); }

    void add(QByteArrayView line);
    void clear() { *this = PassFrames(); }

    const std::vector<PullupEntry> &entries() const { return m_entries; }
    // The frames that the status lines have named so far; 0 before the first
    int statusFrames() const { return m_lastCounter < 0 ? 0 : frameOfCounter(m_lastCounter) + 1; }

private:
    PullupEntry &openEntry();

    std::vector<PullupEntry> m_entries;
    int m_lastCounter = -1; // none before the first status line: lines before it are not tied
    bool m_open = false; // the last entry still waits for its duration line
};

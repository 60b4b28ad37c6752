#pragma once

#include <QByteArrayView>

#include <optional>
#include <vector>

// What one output frame of the pullup filter showed: the affinity, breaks and duration lines of
// one group, tied to the decoded frame its first field comes from. Kept small: a two-hour pass
// has about 216,000 of them.
struct PullupEntry
{
    enum Flag : quint8
    {
        HasAffinity = 1, // an affinity line was read
        StrongPair = 2, // the affinity line holds "++": two fields that want each other
        Break = 4, // the breaks line marks a break ("|")
    };

    qint32 frame = 0; // the decoded frame, counted from 0 (see PassFrames)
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
// the last one counts. "V:36001.4" (no blank behind the colon) is read too.
struct StatusUpdate
{
    int decodedFrames = 0;
    int tenths = 0; // the position in tenths of a second
};
std::optional<StatusUpdate> statusUpdateOf(QByteArrayView statusLine);

// The player's clock at a status line: the position it showed, and the frames the filter had
// been given by then
struct ClockSample
{
    qint32 frame = 0;
    qint32 tenths = 0;
};

// A pass's filter output frame by frame, taken line by line from the lines the capture retains
// (trimmed; affinity, breaks, duration and status lines) in arrival order.
//
// The frames are counted by the filter itself: a duration line tells how many fields its output
// frame spans, and every field the filter is given comes out in exactly one output frame, so the
// fields before a group, halved, are the number of the decoded frame its first field comes from.
// That names the same frame in both passes (pass 1 gives no output for one frame in five on
// telecined video, and spreads the others over three and two fields), whatever the container,
// the decoder's delay or the player's frame counter, which counts packets, not frames: an AVI's
// empty chunks, a field per packet, nothing at all in the player's correct-pts mode.
class PassFrames
{
public:
    void add(QByteArrayView line);
    void clear() { *this = PassFrames(); }

    const std::vector<PullupEntry> &entries() const { return m_entries; }
    // The frames the filter's output has accounted for so far
    int frames() const { return int(qMin<qint64>(m_fields / 2, 1'000'000'000)); }
    // The positions the status lines showed as the frames went by, one sample for each change
    const std::vector<ClockSample> &clock() const { return m_clock; }

private:
    // A group whose duration line is missing or unreadable took one frame, as most do; the
    // filter spans at most a frame and a half with one output frame, so more is unreadable too
    static constexpr int unknownDuration = 2;
    static constexpr int maxDuration = 4;

    PullupEntry &openEntry();
    void closeEntry(int duration);

    std::vector<PullupEntry> m_entries;
    std::vector<ClockSample> m_clock;
    qint64 m_fields = 0; // of the groups closed so far
    bool m_open = false; // the last entry still waits for its duration line
};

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

// The player's decoded-frame counter at a status line, and the fields the filter had put out by
// then. The counter counts packets, the same in both passes of a source, so it ties the passes'
// fields together where they count them differently (see alignedFirstPass).
struct CounterSample
{
    qint32 counter = 0;
    qint32 fields = 0;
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
    // The fields put out at each status line whose counter had moved on
    const std::vector<CounterSample> &counters() const { return m_counters; }
    qint64 fields() const { return m_fields; }

    // The same output with every entry's frame put to fields of another count (see
    // alignedFirstPass)
    PassFrames withFramesOfFields(const std::vector<qint64> &firstFields) const;

    // The fields an entry of that duration took in. One whose duration line is missing or
    // unreadable took one frame, as most do; the filter spans at most a frame and a half with
    // one output frame, so more is unreadable too.
    static int fieldsOf(int duration) { return duration > 0 && duration <= 4 ? duration : 2; }
    // The number a duration line ("duration: 3") gives, 0 where it gives none
    static int durationOf(QByteArrayView durationLine);

private:
    PullupEntry &openEntry();
    void closeEntry(int duration);

    std::vector<PullupEntry> m_entries;
    std::vector<ClockSample> m_clock;
    std::vector<CounterSample> m_counters;
    qint64 m_fields = 0; // of the groups closed so far
    bool m_open = false; // the last entry still waits for its duration line
};

// Pass 1 in the frames of pass 2. Soft pulldown (flags that repeat a field, as on DVDs of films)
// reaches the filter of pass 1, which then counts five fields for every two decoded frames, but
// not the linear blend's output that pass 2 filters: there the fields are the decoded frames'.
// Where the two counts part, pass 1's entries are moved to the frames of pass 2 through the
// player's counter, which both passes share; where they keep together (as everywhere else) pass 1
// is left as it is.
PassFrames alignedFirstPass(const PassFrames &first, const PassFrames &second);
// The fields that pass 1 counts beyond pass 2: the fields that soft pulldown repeats; 0 where the
// two counts keep together
int repeatedFields(const PassFrames &first, const PassFrames &second);

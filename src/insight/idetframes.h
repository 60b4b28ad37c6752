#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <limits>
#include <vector>

// What FFmpeg's idet filter calls one frame
enum class IdetCall : quint8
{
    Undetermined,
    TopFirst,
    BottomFirst,
    Progressive,
};

// Which field of a frame idet finds repeated from the frame before
enum class IdetRepeat : quint8
{
    Neither,
    Top,
    Bottom,
};

struct IdetFrame
{
    IdetCall single = IdetCall::Undetermined; // from this frame's own fields
    IdetCall multiple = IdetCall::Undetermined; // with the frames before it
    IdetRepeat repeated = IdetRepeat::Neither;

    bool isInterlaced() const { return isInterlacedCall(multiple); }
    // Called so on its own fields and with the frames before: the multi-frame call alone
    // carries an old call over frames idet cannot tell
    bool isSurelyInterlaced() const { return isInterlacedCall(single) && isInterlaced(); }
    bool isSurelyProgressive() const
    {
        return single == IdetCall::Progressive && multiple == IdetCall::Progressive;
    }

    static bool isInterlacedCall(IdetCall call)
    {
        return call == IdetCall::TopFirst || call == IdetCall::BottomFirst;
    }
};

// idet's per-frame results, as the metadata filter prints them after it (idetCommand): a line
// "frame:N pts:… pts_time:…" opens each frame, and lines such as
// "lavfi.idet.multiple.current_frame=tff" follow. Fed in pieces as FFmpeg writes them; a frame
// takes one byte, so a long source stays small. Lines of other kinds are passed over.
class IdetFrames
{
public:
    void feed(QByteArrayView chunk);
    void finish();

    const std::vector<IdetFrame> &frames() const { return m_frames; }
    bool isEmpty() const { return m_frames.empty(); }
    int count() const { return int(m_frames.size()); }

    // Keeps each frame's pts too (eight bytes a frame), in the filter's time base, for a piece
    // of the source whose frames are placed by their timestamps; before the first feed()
    void keepTimestamps() { m_keepTimestamps = true; }
    // One per frame when kept; noTimestamp for a frame whose line gave none
    const std::vector<qint64> &timestamps() const { return m_timestamps; }
    static constexpr qint64 noTimestamp = std::numeric_limits<qint64>::min();
    // The same as seconds (pts_time), kept with them; NaN where the line gave none
    const std::vector<double> &times() const { return m_times; }

    // Made-up frames for tests and benchmarks
    static IdetFrames of(std::vector<IdetFrame> frames);

private:
    void readLine(QByteArrayView line);

    std::vector<IdetFrame> m_frames;
    std::vector<qint64> m_timestamps;
    std::vector<double> m_times;
    QByteArray m_partial;
    bool m_inFrame = false;
    bool m_keepTimestamps = false;
};

IdetFrames idetFramesOf(QByteArrayView metadataOutput);

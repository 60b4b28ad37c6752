#pragma once

#include "frameclock.h"
#include "passframes.h"

#include <QList>
#include <QString>

#include <optional>

// What a stretch of video is, as the two passes show it
enum class ScanType : quint8
{
    Progressive,
    Interlaced,
    Telecine, // 3:2 pulldown: film frames spread over three and two fields
    Irregular, // a broken cadence: some 3:2 steps among many breaks
    NoMotion, // too little motion to tell anything
    Undetermined, // motion, but the signals disagree
};
QString scanTypeName(ScanType type);
// The type of a name that scanTypeName gives; none for another text
std::optional<ScanType> scanTypeNamed(QStringView name);

// The limits that turn a window's shares into a label. Shares, not counts, so that a window's
// length does not matter; measured on the labelled clips of bench/insight-accuracy.sh.
struct LabelThresholds
{
    double minMotion = 0.5; // share of entries with a strong pair, in either pass
    double telecineShare = 0.30; // pass-1 3:2 steps per duration line
    double irregularShare = 0.12; // a lower share of 3:2 steps ...
    double irregularBreaks = 0.25; // ... among this share of entries with breaks
    // Progressive frames pair their own fields: clean progressive video shows two or three such
    // marks per pass-1 entry. Smooth pictures show fewer whatever the scan, so below one mark
    // per entry the pairing proves nothing.
    double progressiveWithin = 1.0;
    // Progressive video next to never pairs fields across frames; interlaced video with some
    // still areas pairs them either way
    double acrossRatio = 0.25;
    // Interlaced fields each stand alone in time: the filter pairs almost none of them
    double interlacedSilence = 0.05;
};

struct TimelineSettings
{
    double windowSeconds = 2.0;
    double hopSeconds = 0.5;
    LabelThresholds thresholds;
};

// The figures of one window of frames [firstFrame, endFrame)
struct WindowFigures
{
    int firstFrame = 0;
    int endFrame = 0;
    int firstPassEntries = 0;
    int secondPassEntries = 0;
    double motion = 0.0;
    double telecineShare = 0.0;
    // The same for each half of the window: telecine in one half only is a boundary, not an
    // irregular cadence
    double earlyTelecineShare = 0.0;
    double lateTelecineShare = 0.0;
    double within = 0.0;
    double across = 0.0;
    double breakShare = 0.0;
    ScanType label = ScanType::Undetermined;
};

ScanType labelOf(const WindowFigures &figures, const LabelThresholds &thresholds);

// A stretch of one type, frames [firstFrame, endFrame)
struct Segment
{
    ScanType type = ScanType::Undetermined;
    int firstFrame = 0;
    int endFrame = 0;

    int frames() const { return endFrame - firstFrame; }
    friend bool operator==(const Segment &a, const Segment &b)
    {
        return a.type == b.type && a.firstFrame == b.firstFrame && a.endFrame == b.endFrame;
    }
};

struct Timeline
{
    FrameClock clock; // where each frame is in time
    int windowFrames = 0;
    int hopFrames = 0;
    int analysedFrames = 0; // frames that either pass has an entry for, from frame 0 on
    double motion = 0.0; // over the whole source, as a window's motion
    QList<WindowFigures> windows;
    QList<Segment> segments;
    QList<int> cadenceBreaks; // frames where a new 3:2 phase begins inside a telecined segment
    // Fields that soft pulldown flags repeat: the film's frames are stored whole, and the player
    // shows them telecined
    int repeatedFields = 0;

    // Most of the video is soft pulldown: of a 3:2 cadence, one frame in two repeats a field
    bool isSoftPulldown() const { return repeatedFields * 4 >= analysedFrames && analysedFrames > 0; }

    double seconds(int frame) const { return clock.seconds(frame); }
};

// The figures of frames [firstFrame, endFrame) of both passes
WindowFigures windowFigures(const PassFrames &first, const PassFrames &second, int firstFrame,
    int endFrame, const LabelThresholds &thresholds = {});

// headerFps: the frame rate the source declares (0: none); the passes' clock may show another, or
// a variable one
Timeline timelineOf(const PassFrames &first, const PassFrames &second, double headerFps,
    const TimelineSettings &settings = {});

// Windows labelled one by one into segments: runs of a label, a lone window between two equal
// neighbours taken as theirs, each boundary then moved to the frame where the per-frame evidence
// of the two passes changes sides.
QList<Segment> segmentsOf(const QList<WindowFigures> &windows, const PassFrames &first,
    const PassFrames &second, int analysedFrames);

// The frames of pass 1 where the 3:2 phase changes: the dropped frames (those the filter gave no
// output for) fall every fifth frame, and a new phase counts once two dropped frames hold it. The
// break is the first frame after the last drop of the old phase that no longer repeats the old
// cycle.
QList<int> phaseChanges(const PassFrames &first);

// A time as HH:MM:SS.mmm
QString timecode(double seconds);

#pragma once

#include "cadence/passframes.h"
#include "fieldorder.h"
#include "frameclock.h"
#include "idetframes.h"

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
// Combed video, whose fields are taken in an order: interlaced, telecined or irregular
bool isCombed(ScanType type);

// How film frames are spread over fields, as the pattern of the repeated fields shows it
enum class Pulldown : quint8
{
    None,
    ThreeTwo, // 24p in 60i: fields 3, 2, 3, 2
    TwoThreeThreeTwo, // 24p in 60i as some cameras record it: 2, 3, 3, 2
    TwoTwoTwoFour, // 24p in 60i by a whole frame repeated: 2, 2, 2, 4; progressive frames
    TwentyFourInFifty, // 24p in 50i: one field repeated every 12 frames
    TwoTwo, // progressive frames carried as interlaced, each frame's two fields together
};
// "3:2", "2:3:3:2", "2:2:2:4", "2:2:2:2:2:2:2:2:2:2:2:3", "2:2"; empty for none
QString pulldownName(Pulldown pulldown);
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
    // Progressive frames the filter pairs this well are progressive whatever idet says: idet
    // calls sharp still edges combed. Interlaced fields that a header's wrong order lets the
    // filter pair reach 1.5 to 1.7 marks an entry.
    double strongWithin = 2.0;
    // idet's witness: a share of frames with a field repeated from the frame before that only
    // pulldown gives, and the share of frames it must call one way (single- and multi-frame
    // alike) to decide where the filter's pairing proves nothing
    double idetRepeated = 0.25;
    double idetSure = 0.5;
    // Fields of one moment: where idet can tell next to nothing (its multi-frame call names
    // either way for at most oneMomentTold of the frames: noise of each frame's own, a smooth
    // picture), a moving window in which the filter marks next to no breaks and pairs next to
    // no fields across frames shows no combing between a frame's own fields: progressive
    double oneMomentTold = 0.1;
    double oneMomentBreaks = 0.05;
    double oneMomentAcross = 0.05;
    // The plain idet rule that the insight is measured against (idetLabelOf): a field repeated
    // in this share of the frames is telecine, else this share of the frames called one way
    // names that way
    double idetRuleRepeated = 0.2;
    double idetRuleMajority = 0.5;
    // The pulldown that pass 1's durations show
    struct Pulldowns
    {
        int minDurations = 8; // fewer show no pattern
        // 3:2 and 2:3:3:2 give a 3 in every second duration, give or take
        double threeShareLow = 0.35;
        double threeShareHigh = 0.65;
        // 3:2 never has two 3s in a row; 2:3:3:2 has every second 3 after another
        double pairedThrees = 0.25;
        // 24p in 50i: one 3 in twelve durations, at least three of them, most a dozen apart
        double sparseThreeShare = 0.15;
        int minSparseThrees = 3;
        int twelveStepLow = 11;
        int twelveStepHigh = 13;
        double regularSteps = 0.75;
        // A whole frame repeated in every five (2:2:2:4) has almost no 3
        double repeatThreeShare = 0.1;
    } pulldowns;
};

struct TimelineSettings
{
    double windowSeconds = 2.0;
    double hopSeconds = 0.5;
    // Above this rate the windows are as many frames as they are at it: the passes' evidence
    // comes a frame at a time, and a high-speed camera's second holds three of 60 frames
    double windowRateCap = 60.0;
    LabelThresholds thresholds;
    // The header names another field order than the content's: the player took its word, and
    // fields that pair inside their frames prove nothing
    bool pairingMisled = false;
    // The ranges of a share spread across the source, one after the other in the passes; empty:
    // the passes played the source from its start
    QList<SourceRange> ranges;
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
    // FFmpeg's idet on the same frames: how many it called, and the shares of them it called
    // interlaced and progressive (its multi-frame calls) and found a field repeated in
    int idetFrames = 0;
    double idetInterlaced = 0.0;
    double idetProgressive = 0.0;
    double idetRepeated = 0.0;
    // The shares of the frames that idet calls the same way on their own fields and with the
    // frames before: its multi-frame call alone carries an old call over frames it cannot tell
    double idetSureInterlaced = 0.0;
    double idetSureProgressive = 0.0;
    // Pass 2 shows a still frame at a fixed place in every repeatPeriod frames, the others
    // moving: frames repeated in a pattern (0: none). motion is then that of the others.
    int repeatPeriod = 0;
    Pulldown pulldown = Pulldown::None;
    ScanType passLabel = ScanType::Undetermined; // what the two passes alone show
    ScanType idetLabel = ScanType::Undetermined; // what idet alone shows
    ScanType label = ScanType::Undetermined; // what both show together
};

// The pulldown that entries of frames [firstFrame, endFrame) show: the durations of pass 1
// (3:2, 2:3:3:2, one 3 in twelve), or a whole frame repeated every fifth in pass 2 (2:2:2:4)
Pulldown pulldownOf(const PassFrames &first, const PassFrames &second, int firstFrame, int endFrame,
    const LabelThresholds &thresholds = {});

// What the two passes alone show
ScanType labelOf(const WindowFigures &figures, const LabelThresholds &thresholds);
// What idet alone shows, by the plain rule of the field: a field repeated in a fifth of the
// frames is telecine, else half the frames called interlaced or progressive name that; else
// undetermined. None without idet's calls.
std::optional<ScanType> idetLabelOf(
    const WindowFigures &figures, const LabelThresholds &thresholds = {});
// The label of both witnesses: see labels.cpp
ScanType fusedLabelOf(
    const WindowFigures &figures, const LabelThresholds &thresholds, bool pairingMisled = false);

// A stretch of one type, frames [firstFrame, endFrame)
struct Segment
{
    ScanType type = ScanType::Undetermined;
    int firstFrame = 0;
    int endFrame = 0;
    // Of a telecined segment, what most of its windows show; of a progressive one, 2:2:2:4 where
    // most of them repeat a whole frame in five, 2:2 in a stream flagged interlaced
    Pulldown pulldown = Pulldown::None;
    // The content's field order in it, and idet's multi-frame counts over its frames that tell
    // it (orderSegments); progressive for a progressive segment, unknown without idet's calls
    FieldOrder fieldOrder = FieldOrder::Unknown;
    IdetCounts fieldOrderCounts {};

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
    QList<Segment> segments; // none reaches over the gap between two of the clock's ranges
    QList<int> cadenceBreaks; // frames where a new 3:2 phase begins inside a telecined segment
    // Fields that soft pulldown flags repeat: the film's frames are stored whole, and the player
    // shows them telecined
    int repeatedFields = 0;
    // idet's call on each frame took part; or it was left out, FFmpeg having decoded another
    // count of frames than the passes
    bool withIdetCalls = false;
    bool idetCallsLeftOut = false;

    // Most of the video is soft pulldown: of a 3:2 cadence, one frame in two repeats a field
    bool isSoftPulldown() const
    {
        return repeatedFields * 4 >= analysedFrames && analysedFrames > 0;
    }

    double seconds(int frame) const { return clock.seconds(frame); }
    double secondsAtEnd(int end) const { return clock.secondsAtEnd(end); }
};

// The figures of frames [firstFrame, endFrame) of both passes
WindowFigures windowFigures(const PassFrames &first, const PassFrames &second, int firstFrame,
    int endFrame, const LabelThresholds &thresholds = {}, const IdetFrames &idet = {});

// headerFps: the frame rate the source declares (0: none); the passes' clock may show another, or
// a variable one. idet: FFmpeg's call on each frame, empty without FFmpeg; its frames are taken
// as pass 2's, from frame 0 on, and left out where their count is not the passes'.
Timeline timelineOf(const PassFrames &first, const PassFrames &second, double headerFps,
    const TimelineSettings &settings = {}, const IdetFrames &idet = {});

// Windows labelled one by one into segments: runs of a label, one or two windows between two
// equal neighbours taken as theirs, each boundary then moved to the frame where the per-frame
// evidence of the two passes changes sides. fineWindows: windows a quarter as long, whose runs of
// another family than the segment they lie in become short segments of their own (none: no such
// search)
QList<Segment> segmentsOf(const QList<WindowFigures> &windows, const PassFrames &first,
    const PassFrames &second, int analysedFrames, const IdetFrames &idet = {},
    const QList<WindowFigures> &fineWindows = {}, const LabelThresholds &thresholds = {});

// The frames of pass 1 where the 3:2 phase changes: the dropped frames (those the filter gave no
// output for) fall every fifth frame, and a new phase counts once two dropped frames hold it. The
// break is the first frame after the last drop of the old phase that no longer repeats the old
// cycle.
QList<int> phaseChanges(const PassFrames &first);

// The same from idet's repeated top fields, one in each 3:2 cycle at a fixed place: the change
// lies between the old place's last repeat and the new place's first
QList<int> repeatPhaseChanges(const IdetFrames &idet);

// A time as HH:MM:SS.mmm
QString timecode(double seconds);

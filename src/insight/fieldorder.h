#pragma once

#include "insight/idetframes.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class FieldOrder : quint8
{
    Unknown,
    Progressive,
    TopFirst,
    BottomFirst
};
QString fieldOrderName(FieldOrder order); // "unknown", "progressive", "top-first", "bottom-first"

// The field order that ffprobe's stream=field_order gives ("progressive", "tt", "bb", "tb",
// "bt"), from its first line that holds one; none when no line does. The first letter is the
// field that comes first: FFmpeg writes "tb" for top-first video it encodes ("bt" for
// bottom-first) into Matroska and QuickTime, whose copies into other containers read "tt".
std::optional<FieldOrder> declaredFieldOrderOf(QByteArrayView ffprobeOutput);

// The counts of one of the idet filter's summary lines
struct IdetCounts
{
    qint64 topFirst = 0;
    qint64 bottomFirst = 0;
    qint64 progressive = 0;
    qint64 undetermined = 0;
    // One more frame of this call
    void add(IdetCall call);
    friend bool operator==(const IdetCounts &a, const IdetCounts &b)
    {
        return a.topFirst == b.topFirst && a.bottomFirst == b.bottomFirst
            && a.progressive == b.progressive && a.undetermined == b.undetermined;
    }
};

// What FFmpeg's idet filter wrote on standard error at its end: the lines
// "[Parsed_idet_0 @ …] Single frame detection: TFF: 3 BFF: 0 Progressive: 9 Undetermined: 1"
// and the same for "Multi frame detection"
struct IdetSummary
{
    std::optional<IdetCounts> singleFrame;
    std::optional<IdetCounts> multiFrame;
};
IdetSummary idetSummaryOf(QByteArrayView ffmpegErrorOutput);
// The counts of one line, if it is such a summary line; "multi" tells which kind it is
std::optional<IdetCounts> idetCountsOf(QByteArrayView line, bool *multi = nullptr);

// The interlacing flags of the key frames, from ffprobe's csv lines
// "interlaced_frame,top_field_first" (keyFrameFlagsCommand): one order per key frame.
QList<FieldOrder> keyFrameFlagsOf(QByteArrayView ffprobeOutput);

// A source as FFmpeg's tools are given it: through the file protocol unless it names a URL
QString toolInput(const QString &source);

// A program and its arguments, to start as they are (no shell)
struct ToolCommand
{
    QString program;
    QStringList arguments;
    friend bool operator==(const ToolCommand &a, const ToolCommand &b)
    {
        return a.program == b.program && a.arguments == b.arguments;
    }
};

// ffprobe's declared field order of the first video stream, with its codec, size and rate and
// the container's duration, a "key=value" line each (streamFactsOf)
ToolCommand fieldOrderProbeCommand(const QString &ffprobe, const QString &source);
// ffprobe over the key frames only (cheap: nothing else is decoded), up to endSeconds if given
ToolCommand keyFrameFlagsCommand(
    const QString &ffprobe, const QString &source, std::optional<int> endSeconds = {});
// ffprobe's index of the first video stream's packets, read from the container alone (nothing is
// decoded): its codec and frame rate, then each packet's time, byte position and flags
// (keyframeIndexOf)
ToolCommand keyframeIndexCommand(const QString &ffprobe, const QString &source);
// FFmpeg's idet over the video, up to endSeconds if given: its counts come on standard error,
// its call on each frame on standard output (idetFramesOf). threads: the decoder's (0: FFmpeg's
// own choice).
ToolCommand idetCommand(const QString &ffmpeg, const QString &source,
    std::optional<int> endSeconds = {}, int threads = 0);
// idet over one piece of a source: from seekSeconds (counted from the source's start, as FFmpeg
// counts -ss) for durationSeconds, or to the end where that is 0. -copyts keeps the source's own
// timestamps on each frame, so that the piece can be placed on the frames of the whole run.
// threads: the decoder's (0: FFmpeg's own choice, as many as the processors).
ToolCommand idetPieceCommand(const QString &ffmpeg, const QString &source, double seekSeconds,
    double durationSeconds, int threads = 0);

// Where the content's field order changes: the combed video from this frame on (of the
// timeline) has this order
struct FieldOrderChange
{
    int frame = 0;
    FieldOrder order = FieldOrder::Unknown;
    friend bool operator==(const FieldOrderChange &a, const FieldOrderChange &b)
    {
        return a.frame == b.frame && a.order == b.order;
    }
};

// The field order of a source: what its header declares, what its content shows, how that was
// found and the figures behind it
struct FieldOrderFinding
{
    FieldOrder declared = FieldOrder::Unknown;
    FieldOrder content = FieldOrder::Unknown;
    QString method; // "idet", or "none" without FFmpeg
    QString evidence; // the counts, or why there are none
    // The key frames are flagged differently: the declared order is that of the first frames
    // only, not the whole file's
    bool flagsChange = false;
    // idet names an order, but the timeline finds nothing combed that could show one: sharp
    // still edges, a star field, look combed to idet
    bool doubtful = false;
    // The order the player gave the passes' filter the fields in, where it is not the header's:
    // a crop loses the frames' field flags, and the filter then takes them top-first
    FieldOrder passesTook = FieldOrder::Unknown;
    // Where the combed segments' own orders change, in order (orderSegments); empty: one order
    QList<FieldOrderChange> changes {};
};

// The order idet's counts name: one order must have at least four times the frames of the
// other, and at least 1 % of the frames counted, and 10 frames; progressive where no order has
// enough and some frames are progressive; else unknown
FieldOrder fieldOrderOfCounts(const IdetCounts &counts);

// idet's multi-frame counts decide (its single-frame counts when there are none): one order must
// have at least four times the frames of the other, and at least 1 % of the frames counted, and
// 10 frames. declared is none when ffprobe was not run; idet none when FFmpeg is missing.
FieldOrderFinding fieldOrderFinding(
    std::optional<FieldOrder> declared, const std::optional<IdetSummary> &idet);

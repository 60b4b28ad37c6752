#pragma once

#include "fieldorder.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// A stretch of the source, in seconds from its start
struct TimeSpan
{
    double from = 0.0;
    double to = 0.0;

    friend bool operator==(const TimeSpan &a, const TimeSpan &b)
    {
        return a.from == b.from && a.to == b.to;
    }
};

// What of a source its passes played: all of it, its first part (-endpos), or ranges spread
// across it. An answer on a part says nothing of the rest.
struct AnalysedShare
{
    enum class Kind
    {
        Whole,
        Start,
        Ranges,
    };
    Kind kind = Kind::Whole;
    double duration = 0.0; // the source's, in seconds; 0 when unknown
    QList<TimeSpan> ranges; // Start: the one from 0; Ranges: each, in order; Whole: none

    bool isWhole() const { return kind == Kind::Whole; }
    // The seconds played: all of a known duration, the ranges' sum of a part
    double seconds() const;
    // The part of the duration played, from 0 to 1; 1 for a whole source
    double fraction() const;

    friend bool operator==(const AnalysedShare &a, const AnalysedShare &b)
    {
        return a.kind == b.kind && a.duration == b.duration && a.ranges == b.ranges;
    }
};

// What ffprobe's look at the video stream gives besides its field order (fieldOrderProbeCommand):
// "codec_name=mpeg2video", "width=720", "height=480", "r_frame_rate=30000/1001" and the
// container's "duration=1200.000000"; what it does not give stays empty or 0
struct StreamFacts
{
    QString codec;
    QSize size;
    double rate = 0.0;
    double duration = 0.0;
};
StreamFacts streamFactsOf(QByteArrayView ffprobeOutput);

// What a source is, as far as the run has read it, for the people and programs that apply its
// answer to the whole of it
struct SourceFacts
{
    double duration = 0.0; // seconds; 0 when unknown
    qint64 frames = 0; // of the whole source; 0 when unknown
    bool framesEstimated = false; // only a part was played: the duration times the rate
    QString codec; // FFmpeg's name, such as "mpeg2video"; empty when unknown
    QSize size; // the coded picture; invalid when unknown
    double declaredRate = 0.0; // the frame rate its header declares; 0 when unknown
    std::optional<FieldOrder> declaredFieldOrder; // none when ffprobe was not run
};

// A time as people read a duration: "4:30", "20:00", "1:02:03", to the nearest second
QString clockTime(double seconds);

// "the whole 4:30" (or "the whole source"), "the first 2:00 of 20:00 (10 %)", "12 ranges
// across 20:00, 2:00 in all (10 %)"
QString shareText(const AnalysedShare &share);
// For a line of its own beside an answer: nothing for a whole source, else "first 2:00 of
// 20:00" or "2:00 of 20:00 in 12 ranges"
QString partText(const AnalysedShare &share);

// The source object of a source's JSON: its facts, and what of it was analysed
QJsonObject sourceFactsJson(const SourceFacts &facts, const AnalysedShare &share);

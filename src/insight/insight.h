#pragma once

#include "fieldorder.h"
#include "sourcefacts.h"
#include "timeline.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct InsightWarning
{
    QString
        code; // for programs: header-progressive, field-order, header-interlaced,
              // flags-change, field-order-changes, verdict, timestamps, soft-pulldown, idet-frames,
              // partial-share; and what was done to play the source: cropped, demuxer
    QString text; // for people

    friend bool operator==(const InsightWarning &a, const InsightWarning &b)
    {
        return a.code == b.code && a.text == b.text;
    }
};

// What the insight of a source is made from besides the two passes
struct InsightInputs
{
    double fps = 0.0; // the rate the source declares, as the player read it (0: none)
    std::optional<FieldOrder> declared; // ffprobe's field_order; none when it was not run
    std::optional<IdetSummary> idet; // none when FFmpeg is missing
    IdetFrames idetFrames; // idet's call on each frame; empty when FFmpeg is missing
    QList<FieldOrder> keyFrameFlags; // the flags of the key frames, in order
    QString verdict; // the 20-rule verdict, such as "interlaced (7)"
    QList<InsightWarning> notes; // what was done to get the source played, said among the warnings
    AnalysedShare share; // what of it the passes played
    SourceFacts source; // what is known of it; its frames are the insight's to count or estimate
    TimelineSettings settings;
};

// An FFmpeg filter chain for the stretch of a segment
struct SegmentFilter
{
    Segment segment;
    QString filter; // empty: nothing to do
};

struct Suggestion
{
    QString filter; // the -vf chain for the whole file; empty when nothing is to be done
    QString note; // why, in a sentence
    QList<SegmentFilter> segments; // chains segment by segment, for a mixed source
    bool restsOnPart = false; // only a part of the source was analysed: the note says so
};

// The one answer a front end leads with: what the video is, in which field order, on what it
// rests and why, in a few words. It follows the timeline, which is right more often than the
// 20-rule verdict on the labelled clips (bench/insight-accuracy.sh); the verdict stays beside it.
struct Answer
{
    QString family; // progressive, interlaced, telecine, irregular, mixed, no-motion,
                    // too-short, undetermined
    FieldOrder fieldOrder = FieldOrder::Unknown; // the order to take the fields in
    bool fieldOrderDoubtful = false; // only idet's word, or only the header's
    // Where the order changes inside the file: the order from that time on
    struct OrderFrom
    {
        FieldOrder order = FieldOrder::Unknown;
        double seconds = 0.0;
    };
    QList<OrderFrom> fieldOrderChanges;
    Pulldown pulldown = Pulldown::None; // of a telecined answer
    bool softPulldown = false; // the film's frames are stored whole, with flags
    QStringList restsOn; // "timeline" (the passes), "idet", "verdict": what agrees with it
    QString why; // for people

    // "interlaced, top-first", "telecine, 3:2, top-first", "progressive", and where the order
    // changes "interlaced, top-first, bottom-first from 00:12:03"
    QString text() const;
};

// What the timeline finds of a source as a whole; see summaryOf
enum class Summary
{
    Progressive,
    Interlaced,
    Telecine,
    Irregular,
    Mixed,
    NoMotion,
    TooShort,
    Undetermined,
};

// "progressive", "interlaced", "telecine", "irregular", "mixed", "no-motion", "too-short",
// "undetermined": for the JSON, the CSV and the texts
QString summaryName(Summary summary);

struct Insight
{
    Summary summary = Summary::TooShort; // see summaryOf
    Timeline timeline;
    FieldOrderFinding fieldOrder;
    QList<InsightWarning> warnings;
    Suggestion suggestion;
    Answer answer;
    AnalysedShare share; // what the answer rests on
    SourceFacts source;
};

// The least a source must have for a summary that names a family
constexpr double minimumSeconds = 2.0;
// The share of the moving frames that one family must cover to name the source
constexpr double familyShare = 0.9;

// "too-short" under minimumSeconds analysed (and without a frame rate); "no-motion" when less than
// minimumSeconds (or a tenth) of it moves; a family ("progressive", "interlaced", "telecine",
// "irregular") that covers familyShare of the moving frames; "undetermined" when less than half of
// them have a family; "mixed" otherwise.
Summary summaryOf(const Timeline &timeline);

QList<InsightWarning> warningsOf(Summary summary, const Timeline &timeline,
    const FieldOrderFinding &fieldOrder, const QList<FieldOrder> &keyFrameFlags,
    const QString &verdict);

// wholeSource: the passes played all of the source, so a larger share would show no more
Suggestion suggestionOf(Summary summary, const Timeline &timeline,
    const FieldOrderFinding &fieldOrder, bool wholeSource = true);

// The pulldown of most of the telecined frames; none without any
Pulldown pulldownOfTelecine(const Timeline &timeline);

Answer answerOf(Summary summary, const Timeline &timeline, const FieldOrderFinding &fieldOrder,
    const QString &verdict);

Insight insightOf(const PassFrames &first, const PassFrames &second, const InsightInputs &inputs);

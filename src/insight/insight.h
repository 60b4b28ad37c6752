#pragma once

#include "classification/classification.h"
#include "fieldorder.h"
#include "scaledinterlace.h"
#include "sourcefacts.h"
#include "timeline.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct InsightWarning
{
    QString code; // for programs: header-progressive, field-order, header-interlaced,
                  // flags-change, field-order-changes, verdict, timestamps, soft-pulldown,
                  // idet-frames, partial-share, scaled-interlace;
                  // and what was done to play the source: cropped, demuxer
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
    QList<ScaledIdet> scaledIdet; // idet over the picture scaled back; empty where not looked at
    // The 20-rule verdict: its family is weighed, its text quoted; none where there is none
    std::optional<Decision> verdict;
    QList<InsightWarning> notes; // what was done to get the source played, said among the warnings
    AnalysedShare share; // what of it the passes played
    SourceFacts source; // what is known of it; its frames are the insight's to count or estimate
    TimelineSettings settings;
    // The order the players were told to pair the fields in (-field-dominance), where the codec
    // gives them none of its own (dominanceFor); unknown: not told
    FieldOrder playersPaired = FieldOrder::Unknown;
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

// The families of what the timeline finds of a source as a whole (see summaryOf), which the
// answer names too, one to a line: the enumerator; its name for the JSON, the CSV and the texts;
// whether it says what the video is (not so where there is too little to tell); the verdict's
// family and the timeline's type of the same name (none: nothing names it)
#define VANTREL_SUMMARIES(X)                                                                       \
    X(Progressive, "progressive", true, Family::Progressive, ScanType::Progressive)                \
    X(Interlaced, "interlaced", true, Family::Interlaced, ScanType::Interlaced)                    \
    X(Telecine, "telecine", true, Family::Telecine, ScanType::Telecine)                            \
    X(Irregular, "irregular", true, std::nullopt, ScanType::Irregular)                             \
    X(Mixed, "mixed", true, Family::Mixed, std::nullopt)                                           \
    X(NoMotion, "no-motion", false, std::nullopt, ScanType::NoMotion)                              \
    X(TooShort, "too-short", false, std::nullopt, std::nullopt)                                    \
    X(Undetermined, "undetermined", false, std::nullopt, ScanType::Undetermined)

enum class Summary
{
#define VANTREL_SUMMARY_ENUMERATOR(value, name, tells, verdict, type) value,
    VANTREL_SUMMARIES(VANTREL_SUMMARY_ENUMERATOR)
#undef VANTREL_SUMMARY_ENUMERATOR
};

// The name of a summary's family, for the writers
QString summaryName(Summary summary);
// The family of a name that summaryName gives; none for another text
std::optional<Summary> summaryNamed(QStringView name);
// The verdict's family of the same name; none for a family that no verdict names
std::optional<Family> verdictFamilyOf(Summary summary);
// The timeline's type of the same name; none for "mixed" and "too-short"
std::optional<ScanType> scanTypeOf(Summary summary);
// Whether the family says what the video is: not so for "no-motion", "too-short" and
// "undetermined", which say there is too little to tell
bool namesTheVideo(Summary summary);

// The one answer a front end leads with: what the video is, in which field order, on what it
// rests and why, in a few words (answerText words it). It follows the timeline, which is right more
// often than the 20-rule verdict on the labelled clips (bench/insight-accuracy.sh); the verdict
// stays beside it.
struct Answer
{
    Summary family = Summary::TooShort; // a summary's family, or the one a part of it shows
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
};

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
    std::optional<IdetSummary> idet; // idet's counts over what was analysed; none without FFmpeg
};

// The least a source must have for a summary that names a family: so many seconds, or so many
// frames, whichever comes first. What the passes tell by is frames: 1.6 s of a high-speed
// camera at 187 frames a second hold more of them than 2 s at 60.
constexpr double minimumSeconds = 2.0;
constexpr int minimumFrames = 120;
// The share of the moving frames that one family must cover to name the source
constexpr double familyShare = 0.9;

// "too-short" under minimumSeconds and minimumFrames analysed (and without a frame rate);
// "no-motion" when less than that moves; a family ("progressive", "interlaced", "telecine",
// "irregular") that covers familyShare of the moving frames, however little of the source moves
// besides (a still camera's held frames); "no-motion" when less than a tenth moves and no family
// holds it; "undetermined" when less than half of them have a family; "mixed" otherwise.
Summary summaryOf(const Timeline &timeline);

QList<InsightWarning> warningsOf(Summary summary, const Timeline &timeline,
    const FieldOrderFinding &fieldOrder, const QList<FieldOrder> &keyFrameFlags,
    const std::optional<Decision> &verdict);

// wholeSource: the passes played all of the source, so a larger share would show no more
Suggestion suggestionOf(Summary summary, const Timeline &timeline,
    const FieldOrderFinding &fieldOrder, bool wholeSource = true);

// The pulldown of most of the telecined frames; none without any
Pulldown pulldownOfTelecine(const Timeline &timeline);

Answer answerOf(Summary summary, const Timeline &timeline, const FieldOrderFinding &fieldOrder,
    const std::optional<Decision> &verdict);

Insight insightOf(const PassFrames &first, const PassFrames &second, const InsightInputs &inputs);

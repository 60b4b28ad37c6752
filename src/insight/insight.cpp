/*
 * Combines two passes' frames, idet's findings and the facts known of a source into one Insight.
 * insightOf leads: it settles the field-order finding and whether the passes were misled, has the
 * timeline made with that setting, and reduces the timeline to a summary by frame counts.
 * Warnings, a suggestion and an answer are then drawn from that same timeline. The verdict is
 * compared with the result and shows in the warnings and reasons, but never changes the family
 * answered. The Insight is filled in place, so the order of the steps matters: later ones read
 * what earlier ones wrote.
 */
#include "insight.h"
#include "insightrules.h"
#include "playerpairing.h"
#include "segmentorder.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;
using namespace insightrules;

namespace {

// Sums the lengths of the segments by scan type. A type without a segment has no entry, so callers
// look it up with find and take 0 where it is absent.
std::map<ScanType, int> framesByType(const Timeline &timeline)
{
    std::map<ScanType, int> frames;
    for (const Segment &s : timeline.segments)
        frames[s.type] += s.frames();
    return frames;
}

// What is fixed for a summary: its name, whether it says what the video is (tells), and the
// verdict family and scan type that match it. The last two are empty for a summary with no
// counterpart.
struct SummaryRow
{
    Summary summary;
    const char16_t *name;
    bool tells;
    std::optional<Family> verdict;
    std::optional<ScanType> type;
};

// The macro puts u"" before the name, and the two adjacent literals join into one of char16_t, as
// the name field needs.
constexpr SummaryRow summaryRows[] = {
#define VANTREL_SUMMARY_ROW(value, name, tells, verdict, type)                                     \
    {Summary::value, u"" name, tells, verdict, type},
    VANTREL_SUMMARIES(VANTREL_SUMMARY_ROW)
#undef VANTREL_SUMMARY_ROW
};

// The rows follow the enumerators, both made from the one table
const SummaryRow &rowOf(Summary summary)
{
    // The enumerator is the index, with no bounds check: this holds as long as the enumerators
    // count up from 0 in the table's order.
    return summaryRows[static_cast<std::size_t>(summary)];
}

// The verdict names the family of the answer or summary
bool verdictSays(const std::optional<Decision> &verdict, Summary family)
{
    // False without a verdict, and also for a summary that has no verdict family, as an empty
    // optional equals no value.
    return verdict && verdictFamilyOf(family) == verdict->family;
}

struct FlagCounts
{
    int progressive = 0;
    int top = 0;
    int bottom = 0;

    // Adds up how many of the three kinds occur at all, not how often. With 5 progressive, 3 top
    // and 0 bottom that is 1 + 1 + 0 = 2, so the flags change; with 8 top alone it is 1 and they
    // do not.
    bool change() const { return (progressive > 0) + (top > 0) + (bottom > 0) > 1; }
};

// A key frame whose order is none of these three is counted nowhere, so it cannot make the flags
// look as if they changed.
FlagCounts flagCountsOf(const QList<FieldOrder> &keyFrameFlags)
{
    FlagCounts counts;
    for (const FieldOrder flags : keyFrameFlags) {
        counts.progressive += flags == FieldOrder::Progressive;
        counts.top += flags == FieldOrder::TopFirst;
        counts.bottom += flags == FieldOrder::BottomFirst;
    }
    return counts;
}

// The frames of the whole source: those the passes counted where they played all of it, else
// its duration at its rate
void countFrames(Insight &insight)
{
    // Reads the share and the source from the insight, so both must be set before this is called.
    const Timeline &t = insight.timeline;
    SourceFacts &source = insight.source;
    if (insight.share.isWhole()) {
        source.frames = t.analysedFrames;
        source.framesEstimated = false;
        // Written as "not greater than 0" so that a duration that is not a number counts as
        // missing too. A duration already known is kept.
        if (!(source.duration > 0.0) && t.analysedFrames > 0 && t.clock.fps > 0.0)
            source.duration = t.clock.duration(t.analysedFrames);
        // The share is the whole source here, so it lasts as long as the source does.
        if (!(insight.share.duration > 0.0))
            insight.share.duration = source.duration;
        return;
    }
    // The declared rate goes first because the passes saw a part of the source only; their clock's
    // rate stands in where none is declared.
    const double rate = source.declaredRate > 0.0 ? source.declaredRate : t.clock.fps;
    // A source of 10 s at 25 frames a second gives 250 frames, rounded to the nearest whole one.
    // Without a rate or a duration the count is 0, which stands for unknown and is therefore not
    // marked as estimated.
    source.frames = rate > 0.0 && source.duration > 0.0 ? std::llround(source.duration * rate) : 0;
    source.framesEstimated = source.frames > 0;
}

// An answer on a part of the source says nothing of the rest: the next step says what it rests
// on, and the answers whose chain would be applied to all of the file warn
void notePart(Insight &insight)
{
    // A summary that tells nothing of the video gives no chain to warn about, so it is left as it
    // is.
    if (insight.share.isWhole() || insight.summary == Summary::TooShort
        || insight.summary == Summary::NoMotion)
        return;
    const QString part = shareText(insight.share);
    insight.suggestion.restsOnPart = true;
    // Appended to the note already there, so the suggestion must have been made before; assigning
    // it afterwards would lose this text.
    insight.suggestion.note += u' '
        + tr("It rests on %1 only; the rest is unseen: analyse the whole file (a share of "
             "100 %, --percent 100) before applying it to all of it.")
              .arg(part);
    // Tests the answer's family rather than the summary, so a mixed or undetermined summary that
    // was still answered with one family warns as well. Families other than these two get the note
    // alone.
    if (insight.answer.family == Summary::Telecine) {
        insight.warnings.append({u"partial-share"_s,
            tr("Only %1 was analysed, all of it telecined: the rest is unseen, and the chain "
               "applied to all of the file would drop frames from any video or credits there "
               "that are not, and leave interlaced ones combed.")
                .arg(part)});
    } else if (insight.answer.family == Summary::Progressive) {
        insight.warnings.append({u"partial-share"_s,
            tr("Only %1 was analysed, all of it progressive: the rest is unseen, and any "
               "interlaced or telecined part there would be left combed.")
                .arg(part)});
    }
}

} // namespace

// The tests run from the weakest evidence to the strongest claim, and their order matters: too few
// frames, too few moving ones, one family with a large enough share, little motion overall, few
// frames with a family, and what remains is mixed. A long source with little motion can thus still
// be named if that motion is of one family.
Summary summaryOf(const Timeline &timeline)
{
    const int frames = timeline.analysedFrames;
    // Without a frame rate the frames are all there is to go by, at a rate of the common ones
    const auto secondsOf = [&timeline](int frame) {
        // At the assumed 25 frames a second, 50 frames count as 2 s.
        if (!(timeline.clock.fps > 0.0))
            return frame / 25.0;
        // Ranges spread across the source last as long as their frames, whatever lies between
        return timeline.clock.ranges.isEmpty() ? timeline.seconds(frame)
                                               : timeline.clock.duration(frame);
    };
    // Either limit is enough, so a source with a high frame rate can pass on its frames before it
    // lasts the minimum time.
    const auto enough = [&secondsOf](int count) {
        return secondsOf(count) >= minimumSeconds || count >= minimumFrames;
    };
    if (timeline.segments.isEmpty() || !enough(frames))
        return Summary::TooShort;
    const std::map<ScanType, int> byType = framesByType(timeline);
    const auto framesOf = [&byType](ScanType type) {
        const auto it = byType.find(type);
        return it == byType.end() ? 0 : it->second;
    };
    // Frames of an undetermined type stay in this count: they move, though no family is known for
    // them, and so they lower the share of each family below.
    const int moving = frames - framesOf(ScanType::NoMotion);
    if (!enough(moving))
        return Summary::NoMotion;
    int withFamily = 0;
    for (const auto &[type, summary] : {std::pair {ScanType::Progressive, Summary::Progressive},
             {ScanType::Interlaced, Summary::Interlaced}, {ScanType::Telecine, Summary::Telecine},
             {ScanType::Irregular, Summary::Irregular}}) {
        // The share is taken of the moving frames, so still stretches neither help nor harm a
        // family. The first family in the list to reach it is returned.
        if (framesOf(type) >= familyShare * moving)
            return summary;
        withFamily += framesOf(type);
    }
    // A little motion in a long still source, of no one family, tells nothing
    if (moving * 10 < frames)
        return Summary::NoMotion;
    // With 1000 moving frames, 400 of them in some family, 800 < 1000 gives undetermined; 500 or
    // more give mixed. The sum is complete here, since the loop ended without returning.
    if (withFamily * 2 < moving)
        return Summary::Undetermined;
    return Summary::Mixed;
}

QString summaryName(Summary summary)
{
    return QString::fromUtf16(rowOf(summary).name);
}

// The reverse of summaryName. The match is exact, including case, and an unknown name gives
// nothing rather than a default.
std::optional<Summary> summaryNamed(QStringView name)
{
    for (const SummaryRow &row : summaryRows) {
        if (name == QStringView(row.name))
            return row.summary;
    }
    return std::nullopt;
}

std::optional<Family> verdictFamilyOf(Summary summary)
{
    return rowOf(summary).verdict;
}

std::optional<ScanType> scanTypeOf(Summary summary)
{
    return rowOf(summary).type;
}

bool namesTheVideo(Summary summary)
{
    return rowOf(summary).tells;
}

// Gathers the warnings in a fixed order: header, flags, changes of order, timestamps, verdict. The
// checks are mostly independent, so one source can get several. The doubtful mark and the changes
// in fieldOrder must be settled before the call, as they decide which of them appear.
QList<InsightWarning> warningsOf(Summary summary, const Timeline &timeline,
    const FieldOrderFinding &fieldOrder, const QList<FieldOrder> &keyFrameFlags,
    const std::optional<Decision> &verdict)
{
    QList<InsightWarning> warnings;
    const std::map<ScanType, int> byType = framesByType(timeline);
    // The frames of a type may lie scattered over the timeline, so their number is turned into a
    // length; it is not a position to look up.
    const auto secondsOf = [&](ScanType type) {
        const auto it = byType.find(type);
        return timeline.clock.duration(it == byType.end() ? 0 : it->second);
    };
    // Soft pulldown is progressive as it is stored: the header is right
    const bool softTelecine = timeline.isSoftPulldown() && summary == Summary::Telecine;
    if (softTelecine) {
        warnings.append({u"soft-pulldown"_s,
            tr("Soft pulldown: the film's frames are stored whole, and flags repeat %1 fields so "
               "that players show them telecined; FFmpeg decodes the film's frames as they are.")
                .arg(timeline.repeatedFields)});
    }
    // Irregular segments count as combed too: a progressive header does not fit them either.
    const double combedSeconds = secondsOf(ScanType::Interlaced) + secondsOf(ScanType::Telecine)
        + secondsOf(ScanType::Irregular);
    // At most one of the two header warnings is given. The first rests on combing the timeline
    // found; the second covers passes that found none because they trusted the header, where only
    // the content's order shows the mismatch.
    if (fieldOrder.declared == FieldOrder::Progressive && combedSeconds > 0.0 && !softTelecine) {
        warnings.append({u"header-progressive"_s,
            tr("The header declares progressive video, but %1 s of the content are interlaced "
               "or telecined.")
                .arg(seconds(combedSeconds))});
    } else if (fieldOrder.declared == FieldOrder::Progressive
        && headerMisleadsThePasses(fieldOrder)) {
        warnings.append({u"header-progressive"_s,
            tr("The header declares progressive video, but FFmpeg finds %1 fields; the player "
               "takes the header's word, so its passes cannot tell the scan.")
                .arg(fieldOrderName(fieldOrder.content))});
    }
    // Both orders must be interlaced ones, so an unknown or progressive order on either side
    // raises nothing here. A doubtful content order is not held against the header.
    if (isInterlacedOrder(fieldOrder.declared) && isInterlacedOrder(fieldOrder.content)
        && fieldOrder.declared != fieldOrder.content && !fieldOrder.doubtful) {
        warnings.append({u"field-order"_s,
            tr("The header declares %1 fields, but the content is %2.")
                .arg(fieldOrderName(fieldOrder.declared), fieldOrderName(fieldOrder.content))});
    }
    if (isInterlacedOrder(fieldOrder.declared) && summary == Summary::Progressive) {
        warnings.append({u"header-interlaced"_s,
            tr("The header declares interlaced video (%1), but the content is progressive.")
                .arg(fieldOrderName(fieldOrder.declared))});
    }
    const FlagCounts flags = flagCountsOf(keyFrameFlags);
    if (flags.change()) {
        warnings.append({u"flags-change"_s,
            tr("The interlacing flags change inside the file: of its key frames %1 are flagged "
               "progressive, %2 top-first and %3 bottom-first.")
                .arg(flags.progressive)
                .arg(flags.top)
                .arg(flags.bottom)});
    }

    // A change records the order it goes to, not the one before it, so the order the content
    // starts with is taken from the first segment that is not progressive and has one. The text
    // then reads like "top, bottom from 0:10 (frame 250)".
    if (!fieldOrder.changes.isEmpty()) {
        QStringList orders;
        for (const Segment &s : timeline.segments) {
            if (s.type != ScanType::Progressive && isInterlacedOrder(s.fieldOrder)) {
                orders.append(fieldOrderName(s.fieldOrder));
                break;
            }
        }
        for (const FieldOrderChange &change : fieldOrder.changes) {
            // The position is given twice: as a time on the timeline, and as a frame number of the
            // source, converted because the timeline counts analysed frames.
            orders.append(
                tr("%1 from %2 (frame %3)")
                    .arg(fieldOrderName(change.order), timecode(timeline.seconds(change.frame)))
                    .arg(timeline.clock.sourceFrame(change.frame)));
        }
        warnings.append({u"field-order-changes"_s,
            tr("The content's field order changes inside the file: %1. %2")
                .arg(orders.join(u", "_s),
                    flagCountsOf(keyFrameFlags).change()
                        ? tr("The flags change too; each segment's chain takes its own order.")
                        : tr("The flags do not change with it: a player that takes their word "
                             "shows part of it in the wrong order; each segment's chain takes "
                             "its own order."))});
    }

    for (const int frame : timeline.clock.jumps) {
        warnings.append({u"timestamps"_s,
            tr("The timestamps start again at frame %1 (%2), as where two recordings were joined: "
               "the times from there on go on from the frames before.")
                .arg(frame)
                .arg(timecode(timeline.seconds(frame)))});
    }

    // The three cases exclude each other: one clear family the verdict contradicts, too little
    // video to judge by, and a mixed timeline under a verdict that names something else. An
    // undetermined or irregular summary gets no verdict warning.
    if (verdict) {
        const bool family = summary == Summary::Progressive || summary == Summary::Interlaced
            || summary == Summary::Telecine;
        if (family && !verdictSays(verdict, summary)) {
            warnings.append({u"verdict"_s,
                tr("The verdict says %1, but the timeline finds %2 video throughout.")
                    .arg(verdict->verdict, summaryName(summary))});
        } else if (summary == Summary::TooShort || summary == Summary::NoMotion) {
            warnings.append({u"verdict"_s,
                tr("The verdict says %1, but the timeline finds %2: too little to tell.")
                    .arg(verdict->verdict, summaryName(summary))});
        } else if (summary == Summary::Mixed && verdict->family != Family::Mixed) {
            // Finds the segment type the verdict's family stands for, so that the message can tell
            // a verdict that holds for part of the file from one that matches none of its
            // segments.
            const ScanType named = verdict->family == Family::Progressive ? ScanType::Progressive
                : verdict->family == Family::Interlaced                   ? ScanType::Interlaced
                : verdict->family == Family::Telecine                     ? ScanType::Telecine
                                                                          : ScanType::Undetermined;
            warnings.append({u"verdict"_s,
                hasSegment(timeline, {named})
                    ? tr("The verdict says %1 for the whole file, but the timeline finds it "
                         "mixed.")
                          .arg(verdict->verdict)
                    : tr("The verdict says %1, but the timeline finds no such segment.")
                          .arg(verdict->verdict)});
        }
    }
    return warnings;
}

// Weighs the cadences by frames, not by segments: two segments of 300 and 200 frames with one
// cadence outweigh a single one of 400 with another. On a tie the cadence first in the enumeration
// wins, as the map is sorted and max_element keeps the first. Without a telecined segment the
// result is None.
Pulldown pulldownOfTelecine(const Timeline &timeline)
{
    std::map<Pulldown, int> frames;
    for (const Segment &s : timeline.segments) {
        if (s.type == ScanType::Telecine)
            frames[s.pulldown] += s.frames();
    }
    const auto most = std::max_element(frames.cbegin(), frames.cend(),
        [](const auto &a, const auto &b) { return a.second < b.second; });
    return most == frames.cend() ? Pulldown::None : most->first;
}

// Starts from the summary, narrows it to one family where the frames that can be told allow that,
// then fills in field order, cadence and reasons for that family. The verdict affects the reasons
// alone.
Answer answerOf(Summary summary, const Timeline &timeline, const FieldOrderFinding &fieldOrder,
    const std::optional<Decision> &verdict)
{
    Answer answer;
    Summary family = summary;
    // Where only part of the video can be told and all of that part is one family, the family
    // is the answer: nothing seen says otherwise
    const std::map<ScanType, int> byType = framesByType(timeline);
    const auto framesOf = [&byType](ScanType type) {
        const auto it = byType.find(type);
        return it == byType.end() ? 0 : it->second;
    };
    const int moving = timeline.analysedFrames - framesOf(ScanType::NoMotion);
    int told = 0;
    // Undetermined stands for "no family found yet", not for a candidate.
    ScanType most = ScanType::Undetermined;
    for (const ScanType type :
        {ScanType::Progressive, ScanType::Interlaced, ScanType::Telecine, ScanType::Irregular}) {
        told += framesOf(type);
        // The second condition keeps the number of undetermined frames, which may be large, from
        // beating a family. A family without frames is passed over, and on a tie the earlier one
        // stays.
        if (framesOf(type) > framesOf(most) || most == ScanType::Undetermined)
            most = framesOf(type) > 0 ? type : most;
    }
    // Take 1000 moving frames, 600 telecined and 400 undetermined, where 600 was too small a share
    // for summaryOf. Of the 600 told all are telecined, and 600 * 2 >= 1000, so the answer is
    // telecine, marked as partly told. If under half of the moving frames are told, the summary
    // stands.
    bool partly = false;
    if ((summary == Summary::Mixed || summary == Summary::Undetermined) && told > 0
        && framesOf(most) >= familyShare * told && told * 2 >= moving) {
        family = most == ScanType::Progressive ? Summary::Progressive
            : most == ScanType::Interlaced     ? Summary::Interlaced
            : most == ScanType::Telecine       ? Summary::Telecine
                                               : Summary::Irregular;
        partly = true;
    }
    answer.family = family;

    const bool named = namesTheVideo(family);
    // Asks for a combed segment as well as a family, so a field order is not given where the
    // timeline holds nothing it could apply to.
    const bool combed = named && family != Summary::Progressive
        && hasSegment(timeline, {ScanType::Interlaced, ScanType::Telecine, ScanType::Irregular});
    if (combed && !fieldOrder.changes.isEmpty()) {
        // Each stretch in its own order, from the first combed segment's on
        for (const Segment &s : timeline.segments) {
            if (s.type != ScanType::Progressive && isInterlacedOrder(s.fieldOrder)) {
                answer.fieldOrder = s.fieldOrder;
                break;
            }
        }
        for (const FieldOrderChange &change : fieldOrder.changes)
            answer.fieldOrderChanges.append({change.order, timeline.seconds(change.frame)});
    } else if (combed) {
        // One order for the whole video. It is marked doubtful when the content itself showed no
        // interlaced order, as it then rests on something weaker.
        answer.fieldOrder = workingOrder(fieldOrder);
        answer.fieldOrderDoubtful = !isInterlacedOrder(fieldOrder.content);
    } else if (family == Summary::Progressive) {
        answer.fieldOrder = FieldOrder::Progressive;
    }
    if (family == Summary::Telecine) {
        answer.softPulldown = timeline.isSoftPulldown();
        answer.pulldown = pulldownOfTelecine(timeline);
        // No cadence was found on the telecined segments, so 3:2 is assumed: a telecine answer
        // always carries a cadence.
        if (answer.pulldown == Pulldown::None)
            answer.pulldown = Pulldown::ThreeTwo;
    } else if (family == Summary::Progressive) {
        // Whole frames repeated one in five, named where most of the frames show it
        int repeating = 0;
        for (const Segment &s : timeline.segments)
            repeating += s.pulldown == Pulldown::TwoTwoTwoFour ? s.frames() : 0;
        // Measured against all analysed frames, still ones included: of 1000 frames, 600 repeating
        // are enough (1200 > 1000), exactly 500 are not.
        if (repeating * 2 > timeline.analysedFrames)
            answer.pulldown = Pulldown::TwoTwoTwoFour;
    }

    // Compared with the family answered, not with the summary: a verdict of telecine agrees with a
    // mixed summary that was narrowed to telecine.
    const bool agrees = verdictSays(verdict, family);
    // An answer that does not name the video rests on nothing, so the list stays empty for it.
    if (named)
        answer.restsOn.append(u"timeline"_s);
    if (named && timeline.withIdetCalls)
        answer.restsOn.append(u"idet"_s);
    if (named && agrees)
        answer.restsOn.append(u"verdict"_s);

    // The moving frames no family was found for: with 1000 moving and 600 told, the length of the
    // other 400. Still frames are not part of it.
    const QString undetermined = partly
        ? tr(" (%1 s of it cannot be told)").arg(seconds(timeline.clock.duration(moving - told)))
        : QString();
    if (!named) {
        answer.why = family == Summary::TooShort
            ? tr("Too little video to tell; the verdict's rules name a family from single "
                 "entries, so it is not taken.")
            : family == Summary::NoMotion
            ? tr("Too little motion to tell; on a still picture the verdict's rules name a "
                 "family from single entries, so it is not taken.")
            : tr("The passes and idet disagree, and neither is sure; the verdict is not taken "
                 "alone.");
    } else if (agrees) {
        answer.why = tr("The timeline and the verdict agree%1.").arg(undetermined);
    } else {
        // This branch is also reached without a verdict, since agreement needs one, so it is
        // tested before its text is read.
        answer.why
            = tr("The verdict says %1, but the timeline finds %2%3; the timeline is "
                 "followed: on the labelled clips it is right more often.")
                  .arg(verdict ? verdict->verdict : QString(), summaryName(family), undetermined);
    }
    return answer;
}

// Each step needs results of the ones before: the field-order finding decides how the passes are
// read, the timeline gives the summary, and the suggestion and answer need both. Moving a step up
// would let it read fields that still hold their defaults.
Insight insightOf(const PassFrames &first, const PassFrames &second, const InsightInputs &inputs)
{
    Insight insight;
    insight.fieldOrder = fieldOrderFinding(inputs.declared, inputs.idet);
    insight.fieldOrder.flagsChange = flagCountsOf(inputs.keyFrameFlags).change();
    // A cropped picture reaches the passes' filter without its field flags
    if (std::any_of(inputs.notes.cbegin(), inputs.notes.cend(),
            [](const InsightWarning &note) { return note.code == u"cropped"; }))
        insight.fieldOrder.passesTook = FieldOrder::TopFirst;
    // A copy, because whether the pairing was misled is worked out here while the inputs are
    // constant.
    TimelineSettings settings = inputs.settings;
    // Where the codec leaves the player an order of its own, the header's word is not taken,
    // but the order the players were told, if they were; a crop takes the flags away after the
    // decoder, whatever the codec
    const FieldOrder codecOrder = insight.fieldOrder.passesTook != FieldOrder::Unknown
        ? FieldOrder::Unknown
        : inputs.playersPaired != FieldOrder::Unknown ? inputs.playersPaired
                                                      : playerPairingOrder(inputs.source.codec);
    settings.pairingMisled = codecOrder != FieldOrder::Unknown
        ? pairingMisleads(codecOrder, insight.fieldOrder.content)
        : headerMisleadsThePasses(insight.fieldOrder);
    insight.timeline = timelineOf(first, second, inputs.fps, settings, inputs.idetFrames);
    // Uses the same order as the misled test above, falling back to the one the passes took. It
    // must run before the changes of order are read from the timeline.
    orderSegments(insight.timeline, inputs.idetFrames,
        codecOrder != FieldOrder::Unknown ? codecOrder : passesOrderOf(insight.fieldOrder));
    insight.fieldOrder.changes = fieldOrderChangesOf(insight.timeline);
    // Progressive frames in a stream flagged interlaced are carried 2:2
    if (isInterlacedOrder(insight.fieldOrder.declared)) {
        // A segment with a cadence of its own, such as whole frames repeated one in five, keeps
        // it. This is done before the suggestion and the answer, which are given the marked
        // timeline.
        for (Segment &segment : insight.timeline.segments) {
            if (segment.type == ScanType::Progressive && segment.pulldown == Pulldown::None)
                segment.pulldown = Pulldown::TwoTwo;
        }
    }
    insight.summary = summaryOf(insight.timeline);
    // A header that misled the passes hid the combing from them: then idet's order stands
    insight.fieldOrder.doubtful = isInterlacedOrder(insight.fieldOrder.content)
        && !settings.pairingMisled
        && !hasSegment(
            insight.timeline, {ScanType::Interlaced, ScanType::Telecine, ScanType::Irregular});
    // Assigns the list, so the warnings appended below must come after it. It also needs the
    // doubtful mark just set.
    insight.warnings = warningsOf(insight.summary, insight.timeline, insight.fieldOrder,
        inputs.keyFrameFlags, inputs.verdict);
    // Only a progressive summary is checked for scaled interlacing; an empty text means there is
    // nothing to report.
    if (insight.summary == Summary::Progressive) {
        const QString scaled
            = scaledInterlaceText(inputs.source.size.height(), inputs.idet, inputs.scaledIdet);
        if (!scaled.isEmpty())
            insight.warnings.append({u"scaled-interlace"_s, scaled});
    }
    insight.warnings += inputs.notes;
    if (insight.timeline.idetCallsLeftOut) {
        insight.warnings.append({u"idet-frames"_s,
            tr("idet counted %1 frames where the passes counted %2, so its call on each frame is "
               "left out: the timeline rests on the passes alone.")
                .arg(inputs.idetFrames.count())
                .arg(insight.timeline.analysedFrames)});
    }
    // Takes the summary, not the answer's family, so the suggestion for a mixed video stays one
    // for a mixed video even where the answer names a single family.
    insight.suggestion = suggestionOf(
        insight.summary, insight.timeline, insight.fieldOrder, inputs.share.isWhole());
    insight.answer
        = answerOf(insight.summary, insight.timeline, insight.fieldOrder, inputs.verdict);
    // Share and source must be in place before the two calls below, which read both; countFrames
    // may also fill in their durations.
    insight.share = inputs.share;
    insight.source = inputs.source;
    insight.idet = inputs.idet;
    countFrames(insight);
    // Comes last, as it extends the suggestion's note and the warnings and reads the answer's
    // family.
    notePart(insight);
    return insight;
}

#include "insight.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Insight", text);
}

std::map<ScanType, int> framesByType(const Timeline &timeline)
{
    std::map<ScanType, int> frames;
    for (const Segment &s : timeline.segments)
        frames[s.type] += s.frames();
    return frames;
}

bool hasSegment(const Timeline &timeline, std::initializer_list<ScanType> types)
{
    return std::any_of(
        timeline.segments.cbegin(), timeline.segments.cend(), [types](const Segment &s) {
            return std::find(types.begin(), types.end(), s.type) != types.end();
        });
}

bool isInterlacedOrder(FieldOrder order)
{
    return order == FieldOrder::TopFirst || order == FieldOrder::BottomFirst;
}

// The order the fields are to be taken in: the content's, else the header's
FieldOrder workingOrder(const FieldOrderFinding &f)
{
    if (isInterlacedOrder(f.content))
        return f.content;
    return isInterlacedOrder(f.declared) ? f.declared : FieldOrder::Unknown;
}

QString parityOf(FieldOrder order)
{
    return order == FieldOrder::TopFirst   ? u"tff"_s
        : order == FieldOrder::BottomFirst ? u"bff"_s
                                           : u"auto"_s;
}

// The verdict's first word: "interlaced (7)" is interlaced, "mixed progressive / interlaced (1)"
// is mixed
QString verdictWord(const QString &verdict)
{
    const QString trimmed = verdict.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && trimmed[end] != u' ' && trimmed[end] != u'/')
        ++end;
    return trimmed.first(end);
}

QString seconds(double value)
{
    return QString::number(value, 'f', 1);
}

QString enableExpression(const Timeline &timeline, ScanType type)
{
    QStringList ranges;
    for (const Segment &s : timeline.segments) {
        if (s.type == type)
            ranges.append(u"between(n,%1,%2)"_s.arg(timeline.clock.sourceFrame(s.firstFrame))
                              .arg(timeline.clock.sourceEnd(s.endFrame) - 1));
    }
    return ranges.join(u'+');
}

QJsonObject secondsJson(double at)
{
    return {{u"seconds"_s, at}, {u"timecode"_s, timecode(at)}};
}

QJsonObject timeJson(const Timeline &timeline, int frame)
{
    return secondsJson(timeline.seconds(frame));
}

// Where a stretch ending before that frame ends
QJsonObject endTimeJson(const Timeline &timeline, int end)
{
    return secondsJson(timeline.secondsAtEnd(end));
}

// The player takes the header's word on the fields: in the wrong order, or flagged progressive,
// interlaced fields pair inside their frames as progressive ones do. Where FFmpeg sees an
// interlaced order that the header does not declare, no progressive label can stand. Flags
// that change inside the file are taken frame by frame, and the header's first word is not
// the whole file's.
bool headerMisleadsThePasses(const FieldOrderFinding &fieldOrder)
{
    return isInterlacedOrder(fieldOrder.content) && fieldOrder.declared != FieldOrder::Unknown
        && fieldOrder.declared != fieldOrder.content && !fieldOrder.flagsChange;
}

struct FlagCounts
{
    int progressive = 0;
    int top = 0;
    int bottom = 0;

    bool change() const { return (progressive > 0) + (top > 0) + (bottom > 0) > 1; }
};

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
    const Timeline &t = insight.timeline;
    SourceFacts &source = insight.source;
    if (insight.share.isWhole()) {
        source.frames = t.analysedFrames;
        source.framesEstimated = false;
        if (!(source.duration > 0.0) && t.analysedFrames > 0 && t.clock.fps > 0.0)
            source.duration = t.clock.duration(t.analysedFrames);
        if (!(insight.share.duration > 0.0))
            insight.share.duration = source.duration;
        return;
    }
    const double rate = source.declaredRate > 0.0 ? source.declaredRate : t.clock.fps;
    source.frames = rate > 0.0 && source.duration > 0.0 ? std::llround(source.duration * rate) : 0;
    source.framesEstimated = source.frames > 0;
}

// An answer on a part of the source says nothing of the rest: the next step says what it rests
// on, and the answers whose chain would be applied to all of the file warn
void notePart(Insight &insight)
{
    if (insight.share.isWhole() || insight.summary == u"too-short"
        || insight.summary == u"no-motion")
        return;
    const QString part = shareText(insight.share);
    insight.suggestion.restsOnPart = true;
    insight.suggestion.note += u' '
        + tr("It rests on %1 only; the rest is unseen: analyse the whole file (a share of "
             "100 %, --percent 100) before applying it to all of it.")
              .arg(part);
    if (insight.answer.family == u"telecine") {
        insight.warnings.append({u"partial-share"_s,
            tr("Only %1 was analysed, all of it telecined: the rest is unseen, and the chain "
               "applied to all of the file would drop frames from any video or credits there "
               "that are not, and leave interlaced ones combed.")
                .arg(part)});
    } else if (insight.answer.family == u"progressive") {
        insight.warnings.append({u"partial-share"_s,
            tr("Only %1 was analysed, all of it progressive: the rest is unseen, and any "
               "interlaced or telecined part there would be left combed.")
                .arg(part)});
    }
}

} // namespace

QString summaryOf(const Timeline &timeline)
{
    const int frames = timeline.analysedFrames;
    // Without a frame rate the frames are all there is to go by, at a rate of the common ones
    const auto secondsOf = [&timeline](int frame) {
        if (!(timeline.clock.fps > 0.0))
            return frame / 25.0;
        // Ranges spread across the source last as long as their frames, whatever lies between
        return timeline.clock.ranges.isEmpty() ? timeline.seconds(frame)
                                               : timeline.clock.duration(frame);
    };
    if (timeline.segments.isEmpty() || secondsOf(frames) < minimumSeconds)
        return u"too-short"_s;
    const std::map<ScanType, int> byType = framesByType(timeline);
    const auto framesOf = [&byType](ScanType type) {
        const auto it = byType.find(type);
        return it == byType.end() ? 0 : it->second;
    };
    const int moving = frames - framesOf(ScanType::NoMotion);
    if (secondsOf(moving) < minimumSeconds || moving * 10 < frames)
        return u"no-motion"_s;
    int withFamily = 0;
    for (const ScanType type :
        {ScanType::Progressive, ScanType::Interlaced, ScanType::Telecine, ScanType::Irregular}) {
        if (framesOf(type) >= familyShare * moving)
            return scanTypeName(type);
        withFamily += framesOf(type);
    }
    if (withFamily * 2 < moving)
        return u"undetermined"_s;
    return u"mixed"_s;
}

QList<InsightWarning> warningsOf(const QString &summary, const Timeline &timeline,
    const FieldOrderFinding &fieldOrder, const QList<FieldOrder> &keyFrameFlags,
    const QString &verdict)
{
    QList<InsightWarning> warnings;
    const std::map<ScanType, int> byType = framesByType(timeline);
    const auto secondsOf = [&](ScanType type) {
        const auto it = byType.find(type);
        return timeline.clock.duration(it == byType.end() ? 0 : it->second);
    };
    // Soft pulldown is progressive as it is stored: the header is right
    const bool softTelecine
        = timeline.isSoftPulldown() && summary == scanTypeName(ScanType::Telecine);
    if (softTelecine) {
        warnings.append({u"soft-pulldown"_s,
            tr("Soft pulldown: the film's frames are stored whole, and flags repeat %1 fields so "
               "that players show them telecined; FFmpeg decodes the film's frames as they are.")
                .arg(timeline.repeatedFields)});
    }
    const double combedSeconds = secondsOf(ScanType::Interlaced) + secondsOf(ScanType::Telecine)
        + secondsOf(ScanType::Irregular);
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
    if (isInterlacedOrder(fieldOrder.declared) && isInterlacedOrder(fieldOrder.content)
        && fieldOrder.declared != fieldOrder.content && !fieldOrder.doubtful) {
        warnings.append({u"field-order"_s,
            tr("The header declares %1 fields, but the content is %2.")
                .arg(fieldOrderName(fieldOrder.declared), fieldOrderName(fieldOrder.content))});
    }
    if (isInterlacedOrder(fieldOrder.declared) && summary == scanTypeName(ScanType::Progressive)) {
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

    for (const int frame : timeline.clock.jumps) {
        warnings.append({u"timestamps"_s,
            tr("The timestamps start again at frame %1 (%2), as where two recordings were joined: "
               "the times from there on go on from the frames before.")
                .arg(frame)
                .arg(timecode(timeline.seconds(frame)))});
    }

    const QString word = verdictWord(verdict);
    if (!word.isEmpty()) {
        const bool family
            = summary == u"progressive" || summary == u"interlaced" || summary == u"telecine";
        if (family && word != summary) {
            warnings.append({u"verdict"_s,
                tr("The verdict says %1, but the timeline finds %2 video throughout.")
                    .arg(verdict, summary)});
        } else if (summary == u"too-short" || summary == u"no-motion") {
            warnings.append({u"verdict"_s,
                tr("The verdict says %1, but the timeline finds %2: too little to tell.")
                    .arg(verdict, summary)});
        } else if (summary == u"mixed" && word != u"mixed") {
            const ScanType named = word == u"progressive" ? ScanType::Progressive
                : word == u"interlaced"                   ? ScanType::Interlaced
                : word == u"telecine"                     ? ScanType::Telecine
                                                          : ScanType::Undetermined;
            warnings.append({u"verdict"_s,
                hasSegment(timeline, {named})
                    ? tr("The verdict says %1 for the whole file, but the timeline finds it "
                         "mixed.")
                          .arg(verdict)
                    : tr("The verdict says %1, but the timeline finds no such segment.")
                          .arg(verdict)});
        }
    }
    return warnings;
}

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

Suggestion suggestionOf(const QString &summary, const Timeline &timeline,
    const FieldOrderFinding &fieldOrder, bool wholeSource)
{
    Suggestion suggestion;
    const FieldOrder order = workingOrder(fieldOrder);
    const QString parity = parityOf(order);
    // Every chain ends in frames flagged progressive: a deinterlacer that leaves some frames
    // alone, and field matching, keep the source's interlaced flag otherwise
    const QString progressiveFlag = u",setfield=prog"_s;
    const QString deinterlace = u"bwdif=mode=send_frame:parity=%1:deint=all"_s.arg(parity);
    const QString matchOrDeinterlace
        = u"fieldmatch=order=%1:combmatch=full,bwdif=mode=send_frame:parity=%1:deint=interlaced"_s
              .arg(parity);
    // Fields matched back into film frames, what stays combed (at an edit) deinterlaced, then
    // the frame each cycle repeats dropped: one in five of 24p in 60i, one in 25 of 24p in 50i;
    // a whole repeated frame (2:2:2:4) needs no matching
    const auto inverseTelecineOf = [&](Pulldown pulldown) -> QString {
        if (pulldown == Pulldown::TwoTwoTwoFour)
            return u"decimate"_s + progressiveFlag;
        return matchOrDeinterlace
            + (pulldown == Pulldown::TwentyFourInFifty ? u",decimate=cycle=25"_s : u",decimate"_s)
            + progressiveFlag;
    };

    // A header that names the wrong order, or none, is put right before anything reads it
    QString setField;
    const bool combed = summary != u"progressive"
        && hasSegment(timeline, {ScanType::Interlaced, ScanType::Telecine, ScanType::Irregular});
    if (combed && isInterlacedOrder(order) && fieldOrder.declared != order)
        setField = u"setfield=%1,"_s.arg(parity);

    const bool repeatsFrames = std::any_of(timeline.segments.cbegin(), timeline.segments.cend(),
        [](const Segment &s) { return s.pulldown == Pulldown::TwoTwoTwoFour; });
    if (summary == u"progressive" && repeatsFrames) {
        suggestion.filter = inverseTelecineOf(Pulldown::TwoTwoTwoFour);
        suggestion.note = tr("Progressive, with a whole frame repeated in every five (2:2:2:4): "
                             "drop the repeated frames to get the film's frames back.");
        return suggestion;
    }
    if (summary == u"progressive") {
        if (isInterlacedOrder(fieldOrder.declared)) {
            suggestion.filter = u"setfield=prog"_s;
            suggestion.note = tr("Progressive: only the header's interlaced flag is wrong.");
        } else {
            suggestion.note = tr("Progressive: nothing to deinterlace or match.");
        }
        return suggestion;
    }
    if (summary == u"interlaced") {
        suggestion.filter = setField + deinterlace + progressiveFlag;
        suggestion.note = tr("Interlaced: deinterlace every frame.");
    } else if (summary == u"telecine" && timeline.isSoftPulldown()) {
        suggestion.note = tr("Soft pulldown: nothing to undo; FFmpeg decodes the %1 film frames "
                             "a second as they are stored.")
                              .arg(QString::number(timeline.clock.fps, 'f', 3));
    } else if (summary == u"telecine") {
        const Pulldown pulldown = pulldownOfTelecine(timeline);
        suggestion.filter = setField + inverseTelecineOf(pulldown);
        suggestion.note
            = tr("Telecined (%1 pulldown): match the fields back into film frames, "
                 "then drop the duplicate frame of each cycle.")
                  .arg(pulldownName(pulldown == Pulldown::None ? Pulldown::ThreeTwo : pulldown));
    } else if (summary == u"irregular") {
        suggestion.filter = setField + matchOrDeinterlace + progressiveFlag;
        suggestion.note = tr("Irregular cadence: match the fields where they match and "
                             "deinterlace the frames that stay combed; no frame is dropped.");
    } else if (summary == u"mixed") {
        if (hasSegment(timeline, {ScanType::Telecine, ScanType::Irregular})
            && hasSegment(timeline, {ScanType::Interlaced})) {
            // Matching leaves many frames of interlaced video combed below what it counts as
            // combed: those frames are deinterlaced whatever it found
            const QString interlacedFrames = enableExpression(timeline, ScanType::Interlaced);
            suggestion.filter = setField
                + u"fieldmatch=order=%1:combmatch=full,bwdif=mode=send_frame:parity=%1:"
                  "deint=interlaced:enable='not(%2)',bwdif=mode=send_frame:parity=%1:deint=all:"
                  "enable='%2'"_s.arg(parity, interlacedFrames)
                + progressiveFlag;
            suggestion.note = tr("Mixed: match the fields and deinterlace what stays combed over "
                                 "the whole file, and every frame of the interlaced segments; "
                                 "or use the chains of the segments.");
        } else if (hasSegment(timeline, {ScanType::Telecine, ScanType::Irregular})) {
            suggestion.filter = setField + matchOrDeinterlace + progressiveFlag;
            suggestion.note = tr("Mixed: match the fields and deinterlace what stays combed over "
                                 "the whole file, or use the chains of the segments.");
        } else if (hasSegment(timeline, {ScanType::Interlaced})) {
            suggestion.filter = setField + deinterlace + u":enable='"_s
                + enableExpression(timeline, ScanType::Interlaced) + u"'"_s + progressiveFlag;
            suggestion.note = tr("Mixed: deinterlace the interlaced segments' frames only.");
        } else {
            // FFmpeg rejects an empty enable expression; there is nothing it could be given
            suggestion.note = tr("Mixed: progressive where the timeline can tell, and nothing "
                                 "found combed; look at the rest before choosing a filter.");
        }
        for (const Segment &s : timeline.segments) {
            const QString filter = s.type == ScanType::Interlaced ? deinterlace + progressiveFlag
                : s.type == ScanType::Telecine                    ? inverseTelecineOf(s.pulldown)
                : s.pulldown == Pulldown::TwoTwoTwoFour ? inverseTelecineOf(Pulldown::TwoTwoTwoFour)
                : s.type == ScanType::Irregular         ? matchOrDeinterlace + progressiveFlag
                                                        : QString();
            suggestion.segments.append(
                {s, filter.isEmpty() ? filter : QString(setField).append(filter)});
        }
    } else if (summary == u"no-motion") {
        suggestion.note = tr("Too little motion to tell: analyse a longer or busier part.");
    } else if (summary == u"too-short") {
        suggestion.note = wholeSource
            ? tr("The whole source is too short to tell: %1 s of video, where %2 s are needed.")
                  .arg(seconds(timeline.seconds(timeline.analysedFrames)), seconds(minimumSeconds))
            : tr("Too little video was analysed: analyse a larger share.");
    } else if (headerMisleadsThePasses(fieldOrder)) {
        suggestion.filter = u"setfield=%1"_s.arg(parityOf(fieldOrder.content));
        suggestion.note = tr("The header is wrong about the fields, and the passes took its "
                             "word: put it right, then analyse the result again.");
    } else {
        suggestion.note = tr("The content could not be told progressive or interlaced; look "
                             "at it before choosing a filter.");
    }
    return suggestion;
}

QString Answer::text() const
{
    QStringList parts {family};
    if (pulldown != Pulldown::None)
        parts.append(
            softPulldown ? tr("soft %1").arg(pulldownName(pulldown)) : pulldownName(pulldown));
    if (isInterlacedOrder(fieldOrder))
        parts.append(fieldOrderDoubtful ? tr("%1 (doubtful)").arg(fieldOrderName(fieldOrder))
                                        : fieldOrderName(fieldOrder));
    return parts.join(u", "_s);
}

Answer answerOf(const QString &summary, const Timeline &timeline,
    const FieldOrderFinding &fieldOrder, const QString &verdict)
{
    Answer answer;
    answer.family = summary;
    // Where only part of the video can be told and all of that part is one family, the family
    // is the answer: nothing seen says otherwise
    const std::map<ScanType, int> byType = framesByType(timeline);
    const auto framesOf = [&byType](ScanType type) {
        const auto it = byType.find(type);
        return it == byType.end() ? 0 : it->second;
    };
    const int moving = timeline.analysedFrames - framesOf(ScanType::NoMotion);
    int told = 0;
    ScanType most = ScanType::Undetermined;
    for (const ScanType type :
        {ScanType::Progressive, ScanType::Interlaced, ScanType::Telecine, ScanType::Irregular}) {
        told += framesOf(type);
        if (framesOf(type) > framesOf(most) || most == ScanType::Undetermined)
            most = framesOf(type) > 0 ? type : most;
    }
    bool partly = false;
    if ((summary == u"mixed" || summary == u"undetermined") && told > 0
        && framesOf(most) >= familyShare * told && told * 2 >= moving) {
        answer.family = scanTypeName(most);
        partly = true;
    }

    const bool family = answer.family == u"progressive" || answer.family == u"interlaced"
        || answer.family == u"telecine" || answer.family == u"irregular"
        || answer.family == u"mixed";
    const bool combed = family && answer.family != u"progressive"
        && hasSegment(timeline, {ScanType::Interlaced, ScanType::Telecine, ScanType::Irregular});
    if (combed) {
        answer.fieldOrder = workingOrder(fieldOrder);
        answer.fieldOrderDoubtful = !isInterlacedOrder(fieldOrder.content);
    } else if (answer.family == u"progressive") {
        answer.fieldOrder = FieldOrder::Progressive;
    }
    if (answer.family == u"telecine") {
        answer.softPulldown = timeline.isSoftPulldown();
        answer.pulldown = pulldownOfTelecine(timeline);
        if (answer.pulldown == Pulldown::None)
            answer.pulldown = Pulldown::ThreeTwo;
    } else if (answer.family == u"progressive") {
        // Whole frames repeated one in five, named where most of the frames show it
        int repeating = 0;
        for (const Segment &s : timeline.segments)
            repeating += s.pulldown == Pulldown::TwoTwoTwoFour ? s.frames() : 0;
        if (repeating * 2 > timeline.analysedFrames)
            answer.pulldown = Pulldown::TwoTwoTwoFour;
    }

    const QString word = verdictWord(verdict);
    if (family)
        answer.restsOn.append(u"timeline"_s);
    if (family && timeline.withIdetCalls)
        answer.restsOn.append(u"idet"_s);
    if (family && word == answer.family)
        answer.restsOn.append(u"verdict"_s);

    const QString undetermined = partly
        ? tr(" (%1 s of it cannot be told)").arg(seconds(timeline.clock.duration(moving - told)))
        : QString();
    if (!family) {
        answer.why = answer.family == u"too-short"
            ? tr("Too little video to tell; the verdict's rules name a family from single "
                 "entries, so it is not taken.")
            : answer.family == u"no-motion"
            ? tr("Too little motion to tell; on a still picture the verdict's rules name a "
                 "family from single entries, so it is not taken.")
            : tr("The passes and idet disagree, and neither is sure; the verdict is not taken "
                 "alone.");
    } else if (word == answer.family) {
        answer.why = tr("The timeline and the verdict agree%1.").arg(undetermined);
    } else {
        answer.why = tr("The verdict says %1, but the timeline finds %2%3; the timeline is "
                        "followed: on the labelled clips it is right more often.")
                         .arg(verdict, answer.family, undetermined);
    }
    return answer;
}

Insight insightOf(const PassFrames &first, const PassFrames &second, const InsightInputs &inputs)
{
    Insight insight;
    insight.fieldOrder = fieldOrderFinding(inputs.declared, inputs.idet);
    insight.fieldOrder.flagsChange = flagCountsOf(inputs.keyFrameFlags).change();
    TimelineSettings settings = inputs.settings;
    settings.pairingMisled = headerMisleadsThePasses(insight.fieldOrder);
    insight.timeline = timelineOf(first, second, inputs.fps, settings, inputs.idetFrames);
    // Progressive frames in a stream flagged interlaced are carried 2:2
    if (isInterlacedOrder(insight.fieldOrder.declared)) {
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
    insight.warnings = warningsOf(insight.summary, insight.timeline, insight.fieldOrder,
        inputs.keyFrameFlags, inputs.verdict);
    insight.warnings += inputs.notes;
    if (insight.timeline.idetCallsLeftOut) {
        insight.warnings.append({u"idet-frames"_s,
            tr("idet counted %1 frames where the passes counted %2, so its call on each frame is "
               "left out: the timeline rests on the passes alone.")
                .arg(inputs.idetFrames.count())
                .arg(insight.timeline.analysedFrames)});
    }
    insight.suggestion
        = suggestionOf(insight.summary, insight.timeline, insight.fieldOrder, inputs.wholeSource);
    insight.answer
        = answerOf(insight.summary, insight.timeline, insight.fieldOrder, inputs.verdict);
    insight.share = inputs.share;
    insight.source = inputs.source;
    countFrames(insight);
    notePart(insight);
    return insight;
}

QJsonObject insightJson(const Insight &insight, bool withWindows)
{
    const Timeline &t = insight.timeline;
    QJsonArray segments;
    for (const Segment &s : t.segments) {
        QJsonObject segment {{u"type"_s, scanTypeName(s.type)},
            {u"firstFrame"_s, t.clock.sourceFrame(s.firstFrame)},
            {u"endFrame"_s, t.clock.sourceEnd(s.endFrame)}, {u"start"_s, timeJson(t, s.firstFrame)},
            {u"end"_s, endTimeJson(t, s.endFrame)}};
        if (s.pulldown != Pulldown::None)
            segment.insert(u"pattern"_s, pulldownName(s.pulldown));
        segments.append(segment);
    }
    QJsonArray breaks;
    for (const int frame : t.cadenceBreaks)
        breaks.append(QJsonObject {
            {u"frame"_s, t.clock.sourceFrame(frame)}, {u"time"_s, timeJson(t, frame)}});
    QJsonArray jumps;
    for (const int frame : t.clock.jumps)
        jumps.append(QJsonObject {{u"frame"_s, frame}, {u"time"_s, timeJson(t, frame)}});
    QJsonObject timeline {{u"fps"_s, t.clock.fps}, {u"variableFrameRate"_s, t.clock.isVariable()},
        {u"analysedFrames"_s, t.analysedFrames},
        {u"window"_s,
            QJsonObject {
                {u"frames"_s, t.windowFrames}, {u"seconds"_s, t.clock.duration(t.windowFrames)}}},
        {u"hop"_s,
            QJsonObject {
                {u"frames"_s, t.hopFrames}, {u"seconds"_s, t.clock.duration(t.hopFrames)}}},
        {u"segments"_s, segments}, {u"cadenceBreaks"_s, breaks}, {u"timestampJumps"_s, jumps}};
    if (!t.clock.ranges.isEmpty()) {
        QJsonArray ranges;
        for (const SourceRange &range : t.clock.ranges) {
            const int end = range.firstFrame + range.frames;
            ranges.append(QJsonObject {{u"firstFrame"_s, range.sourceFrame},
                {u"endFrame"_s, range.sourceFrame + range.frames},
                {u"start"_s, timeJson(t, range.firstFrame)}, {u"end"_s, endTimeJson(t, end)}});
        }
        timeline.insert(u"ranges"_s, ranges);
    }
    if (withWindows) {
        QJsonArray windows;
        for (const WindowFigures &w : t.windows) {
            windows.append(QJsonObject {{u"firstFrame"_s, t.clock.sourceFrame(w.firstFrame)},
                {u"endFrame"_s, t.clock.sourceEnd(w.endFrame)}, {u"label"_s, scanTypeName(w.label)},
                {u"motion"_s, w.motion}, {u"telecineShare"_s, w.telecineShare},
                {u"within"_s, w.within}, {u"across"_s, w.across}, {u"breakShare"_s, w.breakShare},
                {u"firstPassEntries"_s, w.firstPassEntries},
                {u"secondPassEntries"_s, w.secondPassEntries},
                {u"passLabel"_s, scanTypeName(w.passLabel)},
                {u"idetLabel"_s, scanTypeName(w.idetLabel)}, {u"idetFrames"_s, w.idetFrames},
                {u"idetInterlaced"_s, w.idetSureInterlaced},
                {u"idetProgressive"_s, w.idetSureProgressive}, {u"idetRepeated"_s, w.idetRepeated},
                {u"repeatPeriod"_s, w.repeatPeriod}, {u"pattern"_s, pulldownName(w.pulldown)}});
        }
        timeline.insert(u"windows"_s, windows);
    }

    QJsonArray warnings;
    for (const InsightWarning &w : insight.warnings)
        warnings.append(QJsonObject {{u"code"_s, w.code}, {u"text"_s, w.text}});

    QJsonArray segmentFilters;
    for (const SegmentFilter &s : insight.suggestion.segments) {
        segmentFilters.append(QJsonObject {{u"type"_s, scanTypeName(s.segment.type)},
            {u"firstFrame"_s, t.clock.sourceFrame(s.segment.firstFrame)},
            {u"endFrame"_s, t.clock.sourceEnd(s.segment.endFrame)}, {u"filter"_s, s.filter}});
    }
    QJsonObject suggestion {
        {u"filter"_s, insight.suggestion.filter}, {u"note"_s, insight.suggestion.note}};
    if (!segmentFilters.isEmpty())
        suggestion.insert(u"segments"_s, segmentFilters);
    suggestion.insert(u"restsOnPart"_s, insight.suggestion.restsOnPart);

    const FieldOrderFinding &f = insight.fieldOrder;
    const Answer &a = insight.answer;
    QJsonObject answer {{u"family"_s, a.family}, {u"fieldOrder"_s, fieldOrderName(a.fieldOrder)},
        {u"fieldOrderDoubtful"_s, a.fieldOrderDoubtful},
        {u"restsOn"_s, QJsonArray::fromStringList(a.restsOn)}, {u"why"_s, a.why},
        {u"text"_s, a.text()}};
    if (a.pulldown != Pulldown::None) {
        answer.insert(u"pattern"_s, pulldownName(a.pulldown));
        answer.insert(u"softPulldown"_s, a.softPulldown);
    }
    return {{u"answer"_s, answer}, {u"summary"_s, insight.summary},
        {u"fieldOrder"_s,
            QJsonObject {{u"declared"_s, fieldOrderName(f.declared)},
                {u"content"_s, fieldOrderName(f.content)}, {u"method"_s, f.method},
                {u"evidence"_s, f.evidence}, {u"doubtful"_s, f.doubtful}}},
        {u"motion"_s, t.motion}, {u"timeline"_s, timeline}, {u"warnings"_s, warnings},
        {u"suggestion"_s, suggestion}};
}

QString explainText(
    const QString &source, const QString &verdict, const Insight &insight, const QString &command)
{
    const Timeline &t = insight.timeline;
    QString text = source + u'\n';
    text += u"  "_s + tr("answer:") + u' ' + insight.answer.text() + u" ("_s + insight.answer.why
        + u")\n"_s;
    text += u"  "_s + tr("verdict:") + u' ' + verdict + u'\n';
    const QString rate = t.clock.fps <= 0.0 ? tr("frame rate unknown")
        : t.clock.isVariable()
        ? tr("variable frame rate, %1 fps on average").arg(QString::number(t.clock.fps, 'f', 3))
        : tr("%1 fps").arg(QString::number(t.clock.fps, 'f', 3));
    text += u"  "_s + tr("timeline:") + u' ' + insight.summary + u" ("_s
        + tr("%1, %2 frames, %3 s analysed, windows of %4 s every %5 s")
              .arg(rate)
              .arg(t.analysedFrames)
              .arg(seconds(t.clock.ranges.isEmpty() ? t.seconds(t.analysedFrames)
                                                    : t.clock.duration(t.analysedFrames)),
                  seconds(t.clock.duration(t.windowFrames)), seconds(t.clock.duration(t.hopFrames)))
        + u")\n"_s;
    if (!t.clock.ranges.isEmpty()) {
        QStringList ranges;
        for (const SourceRange &range : t.clock.ranges) {
            ranges.append(timecode(t.seconds(range.firstFrame)) + u'-'
                + timecode(t.secondsAtEnd(range.firstFrame + range.frames)));
        }
        text += u"  "_s + tr("ranges analysed:") + u' ' + ranges.join(u", "_s) + u'\n';
    }
    text += u"  "_s + tr("analysed:") + u' ' + shareText(insight.share)
        + (insight.share.isWhole() ? QString() : tr("; the rest is unseen")) + u'\n';
    if (!t.segments.isEmpty()) {
        text += QString::asprintf("    %-13s %9s %9s  %-12s  %-12s  %s\n", "type", "frame", "to",
            "start", "end", "pattern");
        for (const Segment &s : t.segments) {
            text
                += QString::asprintf("    %-13s %9d %9d  %-12s  %-12s  %s\n",
                       qPrintable(scanTypeName(s.type)), t.clock.sourceFrame(s.firstFrame),
                       t.clock.sourceEnd(s.endFrame), qPrintable(timecode(t.seconds(s.firstFrame))),
                       qPrintable(timecode(t.secondsAtEnd(s.endFrame))),
                       qPrintable(pulldownName(s.pulldown)))
                       .trimmed()
                       .prepend(u"    "_s)
                + u'\n';
        }
    }
    if (!t.cadenceBreaks.isEmpty()) {
        QStringList breaks;
        for (const int frame : t.cadenceBreaks)
            breaks.append(
                u"%1 (%2)"_s.arg(t.clock.sourceFrame(frame)).arg(timecode(t.seconds(frame))));
        text += u"  "_s + tr("cadence breaks at frames:") + u' ' + breaks.join(u", "_s) + u'\n';
    }
    const FieldOrderFinding &f = insight.fieldOrder;
    text += u"  "_s
        + tr("field order: declared %1, content %2")
              .arg(fieldOrderName(f.declared), fieldOrderName(f.content))
        + (f.doubtful ? tr(", doubtful: the timeline finds nothing combed") : QString()) + u" ("_s
        + f.evidence + u")\n"_s;
    text += u"  "_s + tr("motion:") + u' ' + QString::number(t.motion, 'f', 2) + u'\n';
    for (const InsightWarning &w : insight.warnings)
        text += u"  "_s + tr("warning:") + u' ' + w.text + u'\n';
    const Suggestion &s = insight.suggestion;
    text += u"  "_s + tr("next step:") + u' ' + s.note + u'\n';
    if (!s.filter.isEmpty() && !command.isEmpty())
        text += u"    "_s + command + u'\n';
    else if (!s.filter.isEmpty())
        text += u"    ffmpeg -i SOURCE -vf \""_s + s.filter + u"\" OUTPUT\n"_s;
    for (const SegmentFilter &segment : s.segments) {
        text += QString::asprintf("    %s to %s  %-13s %s\n",
            qPrintable(timecode(t.seconds(segment.segment.firstFrame))),
            qPrintable(timecode(t.secondsAtEnd(segment.segment.endFrame))),
            qPrintable(scanTypeName(segment.segment.type)),
            segment.filter.isEmpty() ? "(nothing)" : qPrintable(segment.filter));
    }
    return text;
}

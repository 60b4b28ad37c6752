#include "insight.h"
#include "insightrules.h"

using namespace Qt::StringLiterals;
using namespace insightrules;

namespace {

QString parityOf(FieldOrder order)
{
    return order == FieldOrder::TopFirst   ? u"tff"_s
        : order == FieldOrder::BottomFirst ? u"bff"_s
                                           : u"auto"_s;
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

} // namespace

Suggestion suggestionOf(Summary summary, const Timeline &timeline,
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
    const bool combed = summary != Summary::Progressive
        && hasSegment(timeline, {ScanType::Interlaced, ScanType::Telecine, ScanType::Irregular});
    if (combed && isInterlacedOrder(order) && fieldOrder.declared != order)
        setField = u"setfield=%1,"_s.arg(parity);

    const bool repeatsFrames = std::any_of(timeline.segments.cbegin(), timeline.segments.cend(),
        [](const Segment &s) { return s.pulldown == Pulldown::TwoTwoTwoFour; });
    if (summary == Summary::Progressive && repeatsFrames) {
        suggestion.filter = inverseTelecineOf(Pulldown::TwoTwoTwoFour);
        suggestion.note = tr("Progressive, with a whole frame repeated in every five (2:2:2:4): "
                             "drop the repeated frames to get the film's frames back.");
        return suggestion;
    }
    if (summary == Summary::Progressive) {
        if (isInterlacedOrder(fieldOrder.declared)) {
            suggestion.filter = u"setfield=prog"_s;
            suggestion.note = tr("Progressive: only the header's interlaced flag is wrong.");
        } else {
            suggestion.note = tr("Progressive: nothing to deinterlace or match.");
        }
        return suggestion;
    }
    if (summary == Summary::Interlaced) {
        suggestion.filter = setField + deinterlace + progressiveFlag;
        suggestion.note = tr("Interlaced: deinterlace every frame.");
    } else if (summary == Summary::Telecine && timeline.isSoftPulldown()) {
        suggestion.note = tr("Soft pulldown: nothing to undo; FFmpeg decodes the %1 film frames "
                             "a second as they are stored.")
                              .arg(QString::number(timeline.clock.fps, 'f', 3));
    } else if (summary == Summary::Telecine) {
        const Pulldown pulldown = pulldownOfTelecine(timeline);
        suggestion.filter = setField + inverseTelecineOf(pulldown);
        suggestion.note
            = tr("Telecined (%1 pulldown): match the fields back into film frames, "
                 "then drop the duplicate frame of each cycle.")
                  .arg(pulldownName(pulldown == Pulldown::None ? Pulldown::ThreeTwo : pulldown));
    } else if (summary == Summary::Irregular) {
        suggestion.filter = setField + matchOrDeinterlace + progressiveFlag;
        suggestion.note = tr("Irregular cadence: match the fields where they match and "
                             "deinterlace the frames that stay combed; no frame is dropped.");
    } else if (summary == Summary::Mixed) {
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
    } else if (summary == Summary::NoMotion) {
        suggestion.note = tr("Too little motion to tell: analyse a longer or busier part.");
    } else if (summary == Summary::TooShort) {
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

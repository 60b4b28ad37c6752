/*
 * Chooses the FFmpeg filter chain, and the note that explains it, for what the timeline and the
 * field order say of a source. suggestionOf first settles the working order and builds the pieces
 * of chains as strings, then picks a branch by summary for the whole file. Where the content is
 * mixed, or the order changes within interlaced, telecined or irregular content, it goes on to
 * give each segment a chain too. The whole-file chains of mixed content drop no frames; dropping
 * is left to the segments' chains. An empty filter means that none is suggested.
 */
#include "insight.h"
#include "insightrules.h"

using namespace Qt::StringLiterals;
using namespace insightrules;

namespace {

QString parityOf(FieldOrder order)
{
    // An order that is neither top nor bottom first becomes auto, which both fieldmatch's order
    // and bwdif's parity accept.
    return order == FieldOrder::TopFirst   ? u"tff"_s
        : order == FieldOrder::BottomFirst ? u"bff"_s
                                           : u"auto"_s;
}

// The frames of the segments that pass, as an enable expression: between(n,A,B)+...
template<typename Which> QString enableExpression(const Timeline &timeline, Which &&which)
{
    QStringList ranges;
    for (const Segment &s : timeline.segments) {
        // between includes both its ends while sourceEnd is one past the last frame, hence the -
        // 1: source frames 100 up to an end of 250 give between(n,100,249). The sum of the ranges
        // is non-zero inside any of them, which FFmpeg takes as enabled. If no segment passes, the
        // result is empty, and callers must not put that in an enable option.
        if (which(s))
            ranges.append(u"between(n,%1,%2)"_s.arg(timeline.clock.sourceFrame(s.firstFrame))
                              .arg(timeline.clock.sourceEnd(s.endFrame) - 1));
    }
    return ranges.join(u'+');
}

QString enableExpression(const Timeline &timeline, ScanType type)
{
    return enableExpression(timeline, [type](const Segment &s) { return s.type == type; });
}

// The order a segment's fields are taken in: its own, else the file's
FieldOrder orderOf(const Segment &segment, FieldOrder fileOrder)
{
    return isInterlacedOrder(segment.fieldOrder) ? segment.fieldOrder : fileOrder;
}

// The order of most of the frames of these types
FieldOrder orderOfMost(
    const Timeline &timeline, std::initializer_list<ScanType> types, FieldOrder fileOrder)
{
    // Weighed by frames, not by segments: one top-first segment of 300 frames outweighs two
    // bottom-first ones of 100 each. A tie goes to top first, and without a frame of known order
    // the file's order stands.
    int top = 0;
    int bottom = 0;
    for (const Segment &s : timeline.segments) {
        if (std::find(types.begin(), types.end(), s.type) == types.end())
            continue;
        const FieldOrder order = orderOf(s, fileOrder);
        top += order == FieldOrder::TopFirst ? s.frames() : 0;
        bottom += order == FieldOrder::BottomFirst ? s.frames() : 0;
    }
    return top == 0 && bottom == 0 ? fileOrder
        : top >= bottom            ? FieldOrder::TopFirst
                                   : FieldOrder::BottomFirst;
}

} // namespace

Suggestion suggestionOf(Summary summary, const Timeline &timeline,
    const FieldOrderFinding &fieldOrder, bool wholeSource)
{
    Suggestion suggestion;
    const FieldOrder fileOrder = workingOrder(fieldOrder);
    // Where the content's order changes, the deinterlacing takes each segment's order and the
    // matching (which FFmpeg cannot switch by frame) that of most of the telecined frames
    const bool ordersChange = !fieldOrder.changes.isEmpty();
    const FieldOrder order = ordersChange
        ? orderOfMost(
            timeline, {ScanType::Telecine, ScanType::Irregular, ScanType::Interlaced}, fileOrder)
        : fileOrder;
    const QString parity = parityOf(order);
    // Every chain ends in frames flagged progressive: a deinterlacer that leaves some frames
    // alone, and field matching, keep the source's interlaced flag otherwise
    const QString progressiveFlag = u",setfield=prog"_s;
    // send_frame gives one frame out for each frame in, not one per field. That keeps FFmpeg's n
    // in step with the source frame numbers that the enable expressions of later filters are
    // written in.
    const auto deinterlaceIn
        = [](const QString &p) { return u"bwdif=mode=send_frame:parity=%1:deint=all"_s.arg(p); };
    // fieldmatch flags the frames it still finds combed as interlaced, and deint=interlaced makes
    // bwdif touch those alone. Swapping the two filters would blend the fields before they could
    // be matched.
    const auto matchOrDeinterlaceIn = [](const QString &p) {
        return u"fieldmatch=order=%1:combmatch=full,bwdif=mode=send_frame:parity=%1:"
               "deint=interlaced"_s.arg(p);
    };
    QString deinterlace = deinterlaceIn(parity);
    const QString matchOrDeinterlace = matchOrDeinterlaceIn(parity);
    // Every interlaced frame deinterlaced in its own segment's order
    const QString deinterlaceEachOrder = [&] {
        QStringList chains;
        // At most two filters result, one per order, each enabled on its own segments only, such
        // as parity=tff over between(n,0,499) followed by parity=bff over between(n,500,899). The
        // quotes keep the commas inside between from being read as the end of a filter. Without
        // interlaced segments the string is empty.
        for (const FieldOrder o : {FieldOrder::TopFirst, FieldOrder::BottomFirst}) {
            const QString frames = enableExpression(timeline, [&](const Segment &s) {
                return s.type == ScanType::Interlaced && orderOf(s, fileOrder) == o;
            });
            if (!frames.isEmpty())
                chains.append(deinterlaceIn(parityOf(o)) + u":enable='"_s + frames + u"'"_s);
        }
        return chains.join(u',');
    }();
    // Fields matched back into film frames, what stays combed (at an edit) deinterlaced, then
    // the frame each cycle repeats dropped: one in five of 24p in 60i, one in 25 of 24p in 50i;
    // a whole repeated frame (2:2:2:4) needs no matching
    const auto inverseTelecineIn = [&](Pulldown pulldown, const QString &p) -> QString {
        // Without options decimate drops one frame in five, so 30 frames become 24; cycle=25 drops
        // one in 25, so 25 become 24. It must come after the matching, because in telecined fields
        // the repeated frame only becomes a whole duplicate once the film frames are put together
        // again.
        if (pulldown == Pulldown::TwoTwoTwoFour)
            return u"decimate"_s + progressiveFlag;
        return matchOrDeinterlaceIn(p)
            + (pulldown == Pulldown::TwentyFourInFifty ? u",decimate=cycle=25"_s : u",decimate"_s)
            + progressiveFlag;
    };
    const auto inverseTelecineOf
        = [&](Pulldown pulldown) { return inverseTelecineIn(pulldown, parity); };

    // A header that names the wrong order, or none, is put right before anything reads it
    const auto setFieldFor = [&](FieldOrder o) {
        // The trailing comma lets the result stand directly before another filter, and the empty
        // string fits there as well. A header that says top first over bottom-first content gives
        // "setfield=bff,".
        return isInterlacedOrder(o) && fieldOrder.declared != o ? u"setfield=%1,"_s.arg(parityOf(o))
                                                                : QString();
    };
    QString setField;
    const bool combed = summary != Summary::Progressive
        && hasSegment(timeline, {ScanType::Interlaced, ScanType::Telecine, ScanType::Irregular});
    // Where the orders change, no single setfield would be right for the whole file, so it stays
    // empty here and each segment gets its own further down.
    if (combed && !ordersChange)
        setField = setFieldFor(order);
    // An empty string must not replace the plain chain: the filter would then begin with a comma.
    if (ordersChange && !deinterlaceEachOrder.isEmpty())
        deinterlace = deinterlaceEachOrder;

    const bool repeatsFrames = std::any_of(timeline.segments.cbegin(), timeline.segments.cend(),
        [](const Segment &s) { return s.pulldown == Pulldown::TwoTwoTwoFour; });
    // Tested before the plain progressive case, which would return without dropping the repeated
    // frames.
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
        suggestion.note = ordersChange
            ? tr("Interlaced: deinterlace every frame, each segment in its own field order.")
            : tr("Interlaced: deinterlace every frame.");
    } else if (summary == Summary::Telecine && timeline.isSoftPulldown()) {
        suggestion.note = tr("Soft pulldown: nothing to undo; FFmpeg decodes the %1 film frames "
                             "a second as they are stored.")
                              .arg(QString::number(timeline.clock.fps, 'f', 3));
    } else if (summary == Summary::Telecine) {
        // A telecine without a named pulldown is treated as 3:2: inverseTelecineIn falls to the
        // decimate of five for it, and the note names it so.
        const Pulldown pulldown = pulldownOfTelecine(timeline);
        suggestion.filter = setField + inverseTelecineOf(pulldown);
        suggestion.note
            = tr("Telecined (%1 pulldown): match the fields back into film frames, "
                 "then drop the duplicate frame of each cycle.")
                  .arg(pulldownName(pulldown == Pulldown::None ? Pulldown::ThreeTwo : pulldown));
    } else if (summary == Summary::Irregular) {
        // No decimate here: without a steady cycle, the frame dropped from each five could be one
        // that is not repeated.
        suggestion.filter = setField + matchOrDeinterlace + progressiveFlag;
        suggestion.note = tr("Irregular cadence: match the fields where they match and "
                             "deinterlace the frames that stay combed; no frame is dropped.");
    } else if (summary == Summary::Mixed) {
        if (hasSegment(timeline, {ScanType::Telecine, ScanType::Irregular})
            && hasSegment(timeline, {ScanType::Interlaced})) {
            // Matching leaves many frames of interlaced video combed below what it counts as
            // combed: those frames are deinterlaced whatever it found
            const QString interlacedFrames = enableExpression(timeline, ScanType::Interlaced);
            // The two enables complement each other. With interlaced segments on frames 0 to 499,
            // the first bwdif works under not(between(n,0,499)) and only on frames still combed,
            // the second under between(n,0,499) and on every frame. fieldmatch itself runs over
            // the whole file.
            suggestion.filter = setField
                + u"fieldmatch=order=%1:combmatch=full,bwdif=mode=send_frame:parity=%1:"
                  "deint=interlaced:enable='not(%2)',"_s.arg(parity, interlacedFrames)
                + (ordersChange ? deinterlaceEachOrder
                                : u"bwdif=mode=send_frame:parity=%1:deint=all:enable='%2'"_s.arg(
                                    parity, interlacedFrames))
                + progressiveFlag;
            suggestion.note = tr("Mixed: match the fields and deinterlace what stays combed over "
                                 "the whole file, and every frame of the interlaced segments; "
                                 "or use the chains of the segments.");
        } else if (hasSegment(timeline, {ScanType::Telecine, ScanType::Irregular})) {
            suggestion.filter = setField + matchOrDeinterlace + progressiveFlag;
            suggestion.note = tr("Mixed: match the fields and deinterlace what stays combed over "
                                 "the whole file, or use the chains of the segments.");
        } else if (hasSegment(timeline, {ScanType::Interlaced})) {
            // The enable can be appended to deinterlace because it is still the plain chain here:
            // it is replaced by one with enables of its own only when the orders change.
            suggestion.filter = ordersChange
                ? QString(deinterlaceEachOrder + progressiveFlag)
                : QString(setField + deinterlace + u":enable='"_s
                    + enableExpression(timeline, ScanType::Interlaced) + u"'"_s + progressiveFlag);
            suggestion.note = tr("Mixed: deinterlace the interlaced segments' frames only.");
        } else {
            // FFmpeg rejects an empty enable expression; there is nothing it could be given
            suggestion.note = tr("Mixed: progressive where the timeline can tell, and nothing "
                                 "found combed; look at the rest before choosing a filter.");
        }
    } else if (summary == Summary::NoMotion) {
        suggestion.note = tr("Too little motion to tell: analyse a longer or busier part.");
    } else if (summary == Summary::TooShort) {
        suggestion.note = wholeSource
            ? tr("The whole source is too short to tell: %1 s of video, where %2 s are needed.")
                  .arg(seconds(timeline.seconds(timeline.analysedFrames)), seconds(minimumSeconds))
            : tr("Too little video was analysed: analyse a larger share.");
    } else if (headerMisleadsThePasses(fieldOrder)) {
        // Takes the content's order directly, not the working order, since the aim is to correct
        // what the header says. Nothing is deinterlaced yet.
        suggestion.filter = u"setfield=%1"_s.arg(parityOf(fieldOrder.content));
        suggestion.note = tr("The header is wrong about the fields, and the passes took its "
                             "word: put it right, then analyse the result again.");
    } else {
        suggestion.note = tr("The content could not be told progressive or interlaced; look "
                             "at it before choosing a filter.");
    }
    const bool chainsBySegment = summary == Summary::Mixed
        || (ordersChange
            && (summary == Summary::Interlaced || summary == Summary::Telecine
                || summary == Summary::Irregular));
    // For the other summaries the segments list stays empty, so the whole file's chain is the only
    // one given.
    if (!chainsBySegment)
        return suggestion;
    // Interlaced content is left out because its whole-file chain already follows each segment's
    // order, while fieldmatch above runs in one order for all.
    if (ordersChange && summary != Summary::Mixed && summary != Summary::Interlaced)
        suggestion.note += u' '
            + tr("The field order changes inside the file: use the chains of the segments, "
                 "each in its own order.");
    for (const Segment &s : timeline.segments) {
        // Each segment's chain in its own order where the orders change
        const FieldOrder own = ordersChange ? orderOf(s, fileOrder) : order;
        const QString p = parityOf(own);
        // The order of these tests matters. A segment with 2:2:2:4 that is not interlaced or
        // telecined is only decimated, even when its type is irregular, and what is left over gets
        // an empty chain.
        const QString filter = s.type == ScanType::Interlaced ? deinterlaceIn(p) + progressiveFlag
            : s.type == ScanType::Telecine                    ? inverseTelecineIn(s.pulldown, p)
            : s.pulldown == Pulldown::TwoTwoTwoFour ? inverseTelecineOf(Pulldown::TwoTwoTwoFour)
            : s.type == ScanType::Irregular         ? matchOrDeinterlaceIn(p) + progressiveFlag
                                                    : QString();
        const QString prefix = ordersChange ? setFieldFor(own) : setField;
        // An empty chain stays empty, without the setfield prefix, so that it still reads as
        // nothing to do. A bottom-first interlaced segment under a header that says top first gets
        // setfield=bff,bwdif=mode=send_frame:parity=bff:deint=all,setfield=prog.
        suggestion.segments.append({s, filter.isEmpty() ? filter : QString(prefix).append(filter)});
    }
    return suggestion;
}

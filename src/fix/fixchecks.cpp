#include "fixchecks.h"

#include "fix/fixplan.h"
#include "report/answertext.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString figure(double value, int decimals = 3)
{
    return QString::number(value, 'f', decimals);
}

// One frame of the copy, the tolerance of a duration
double frameSeconds(const FixExpectation &expected)
{
    return expected.rate > 0.0 ? 1.0 / expected.rate : 0.04;
}

FixCheck durationCheck(
    const QString &name, const QString &what, double expected, double actual, double tolerance)
{
    FixCheck check {name, false, QString(),
        {{u"expected"_s, expected}, {u"actual"_s, actual}, {u"tolerance"_s, tolerance}}};
    // Containers round timestamps to the millisecond
    check.passed = actual > 0.0 && std::abs(actual - expected) <= tolerance + 0.002;
    check.text = u"%1 %2 s, the source's %3 s (within %4 s)"_s.arg(
        what, figure(actual), figure(expected), figure(tolerance));
    return check;
}

} // namespace

std::optional<double> idetInterlacedShare(const Insight &insight)
{
    if (!insight.idet)
        return std::nullopt;
    const std::optional<IdetCounts> &counts
        = insight.idet->multiFrame ? insight.idet->multiFrame : insight.idet->singleFrame;
    if (!counts)
        return std::nullopt;
    const qint64 all
        = counts->topFirst + counts->bottomFirst + counts->progressive + counts->undetermined;
    if (all <= 0)
        return std::nullopt;
    return double(counts->topFirst + counts->bottomFirst) / double(all);
}

FixExpectation fixExpectationOf(const Insight &source, const MediaFacts &sourceFacts,
    const FixChain &chain, const FixBounds &bounds)
{
    FixExpectation expected;
    const MediaStream *video = sourceFacts.video();
    const double rate = video && video->rate > 0.0 ? video->rate : source.source.declaredRate;
    const qint64 frames = video && video->packets > 0 ? video->packets : source.source.frames;
    // The breaks of the share analysed, as many again in the rest of the source
    const double fraction = source.share.fraction() > 0.0 ? source.share.fraction() : 1.0;
    const int breaks = int(std::ceil(double(source.timeline.cadenceBreaks.size()) / fraction));
    if (chain.pieces.isEmpty()) {
        const double kept = keptShareOf(chain.filter);
        expected.rate = rate * kept;
        expected.frames = qRound64(double(frames) * kept);
        expected.frameTolerance = bounds.frames + (kept < 1.0 ? breaks : 0);
    } else {
        // Each piece keeps its own share, and may end in a cycle cut short: a frame more or
        // less at each join
        double kept = 0.0;
        for (const FixPiece &piece : chain.pieces) {
            const qint64 end = piece.endFrame >= 0 ? qMin(piece.endFrame, frames) : frames;
            kept += double(qMax<qint64>(0, end - piece.firstFrame)) * keptShareOf(piece.filter);
        }
        expected.frames = qRound64(kept);
        expected.rate = frames > 0 ? rate * kept / double(frames) : 0.0;
        expected.variableRate = true;
        expected.frameTolerance = bounds.frames + breaks + int(chain.pieces.size()) - 1;
    }
    // An elementary stream gives no length, a joined one with a timestamp jump a wrong one: then
    // its frames at its rate stand for it
    expected.duration = sourceFacts.videoDuration();
    if (frames > 0 && rate > 0.0) {
        const double framesLength = double(frames) / rate;
        if (!(expected.duration > 0.0)
            || std::abs(expected.duration - framesLength) > 0.1 * framesLength)
            expected.duration = framesLength;
        // Else the source's own two figures of its length, its timestamps' span and its frames
        // at its rate, may differ by a frame or two (an MPEG stream whose first frames carry no
        // timestamp): the copy may come out at either
        expected.durationSpread = std::abs(expected.duration - framesLength);
    }
    for (const MediaStream &audio : sourceFacts.streamsOf(u"audio"_s))
        expected.audioDurations.append(
            audio.duration > 0.0 ? audio.duration : sourceFacts.duration);
    return expected;
}

QList<FixCheck> fixChecksOf(const FixExpectation &expected, const Insight &output,
    const MediaFacts &outputFacts, const FixBounds &bounds)
{
    QList<FixCheck> checks;
    // Fast fine motion looks combed to idet in progressive frames too, but then its calls are
    // split between the orders, where interlaced fields give one order (fieldOrderFinding)
    const std::optional<double> share = idetInterlacedShare(output);
    const FieldOrder order = fieldOrderFinding(std::nullopt, output.idet).content;
    const bool ordered = order == FieldOrder::TopFirst || order == FieldOrder::BottomFirst;
    const bool idetClean = share && (*share < bounds.idetInterlaced || !ordered);
    {
        // Smooth deinterlaced frames can show the passes too little motion to tell: then idet,
        // which calls each frame on its own, decides
        const bool still = output.summary == Summary::NoMotion;
        const bool progressive = output.summary == Summary::Progressive
            || output.answer.family == Summary::Progressive;
        FixCheck check {u"answer"_s, progressive || (still && idetClean),
            u"the copy's answer is %1"_s.arg(answerText(output.answer)),
            {{u"answer"_s, answerText(output.answer)}, {u"family"_s, summaryName(output.summary)}}};
        if (still)
            check.text += idetClean ? u", and idet finds it progressive"_s
                                    : u", and idet does not find it progressive"_s;
        checks.append(check);
    }
    {
        int combed = 0;
        for (const Segment &s : output.timeline.segments) {
            if (isCombed(s.type))
                combed += s.frames();
        }
        checks.append({u"combed"_s, combed == 0,
            combed == 0 ? u"no segment is combed"_s
                        : u"%1 frames lie in combed segments"_s.arg(combed),
            {{u"frames"_s, combed}}});
    }
    {
        FixCheck check {u"idet"_s, idetClean, QString(), {{u"bound"_s, bounds.idetInterlaced}}};
        if (share) {
            check.figures.insert(u"interlacedShare"_s, *share);
            check.figures.insert(u"order"_s, fieldOrderName(order));
            check.text = u"idet calls %1 % of the frames interlaced (bound %2 %)"_s.arg(
                figure(*share * 100.0, 2), figure(bounds.idetInterlaced * 100.0, 2));
            if (*share >= bounds.idetInterlaced)
                check.text += ordered ? u", %1"_s.arg(fieldOrderName(order))
                                      : u", but idet names no field order"_s;
        } else {
            check.text = u"idet gave no counts"_s;
        }
        checks.append(check);
    }
    const MediaStream *video = outputFacts.video();
    const double videoDuration = outputFacts.videoDuration();
    const qint64 frames = video ? video->packets : 0;
    {
        // The rate ffprobe reads off the copy's timestamps; the frames over the length count the
        // last frame's time too, a frame in a hundred of a clip of 4 s
        const double framesOverLength
            = frames > 0 && videoDuration > 0.0 ? double(frames) / videoDuration : 0.0;
        // A variable rate has no one figure in the header: the frames over the length are its mean
        const double rate
            = video && video->rate > 0.0 && !expected.variableRate ? video->rate : framesOverLength;
        FixCheck check {u"rate"_s, false, QString(),
            {{u"expected"_s, expected.rate}, {u"actual"_s, rate},
                {u"framesOverLength"_s, framesOverLength}}};
        // The mean of a variable rate moves with the frames each join may add or take
        const double share = bounds.rateShare
            + (expected.variableRate && expected.frames > 0
                    ? double(expected.frameTolerance) / double(expected.frames)
                    : 0.0);
        check.passed
            = expected.rate > 0.0 && std::abs(rate - expected.rate) <= expected.rate * share;
        check.text = u"%1 frames a second, %2 expected"_s.arg(figure(rate), figure(expected.rate));
        checks.append(check);
    }
    {
        FixCheck check {u"frames"_s, false, QString(),
            {{u"expected"_s, expected.frames}, {u"actual"_s, frames},
                {u"tolerance"_s, expected.frameTolerance}}};
        check.passed
            = expected.frames > 0 && std::abs(frames - expected.frames) <= expected.frameTolerance;
        check.text = u"%1 frames, %2 expected (within %3)"_s.arg(frames)
                         .arg(expected.frames)
                         .arg(expected.frameTolerance);
        checks.append(check);
    }
    // A frame more or less at each cadence break is a frame's time more or less at the copy's rate
    checks.append(durationCheck(u"duration"_s, u"the video lasts"_s, expected.duration,
        videoDuration, frameSeconds(expected) * expected.frameTolerance + expected.durationSpread));
    const QList<MediaStream> audio = outputFacts.streamsOf(u"audio"_s);
    if (audio.size() != expected.audioDurations.size()) {
        checks.append({u"audio"_s, false,
            u"%1 audio streams, the source's %2"_s.arg(audio.size())
                .arg(expected.audioDurations.size()),
            {{u"expected"_s, int(expected.audioDurations.size())},
                {u"actual"_s, int(audio.size())}}});
    } else {
        for (qsizetype i = 0; i < audio.size(); ++i) {
            const double actual
                = audio.at(i).duration > 0.0 ? audio.at(i).duration : outputFacts.duration;
            FixCheck check = durationCheck(u"audio"_s, u"audio stream %1 lasts"_s.arg(i + 1),
                expected.audioDurations.at(i), actual, frameSeconds(expected));
            check.figures.insert(u"stream"_s, int(i));
            checks.append(check);
        }
    }
    return checks;
}

#include "fixplan.h"

#include "run/sourcepaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The chain's filters apart: the chains quote no comma
QStringList filtersOf(const QString &filter)
{
    return filter.split(u',', Qt::SkipEmptyParts);
}

// What turns frames upright that a display matrix of this rotation (counterclockwise, as
// ffprobe gives it) shows turned, as FFmpeg's own autorotation does; empty for none
QString uprightFilter(int rotation)
{
    const int clockwise = ((-rotation % 360) + 360) % 360;
    if (clockwise == 90)
        return u"transpose=clock"_s;
    if (clockwise == 180)
        return u"hflip,vflip"_s;
    if (clockwise == 270)
        return u"transpose=cclock"_s;
    return QString();
}

} // namespace

QString fixCodecName(FixCodec codec)
{
    switch (codec) {
    case FixCodec::X264:
        return u"x264"_s;
    case FixCodec::Ffv1:
        return u"ffv1"_s;
    case FixCodec::X265:
        return u"x265"_s;
    }
    return QString();
}

std::optional<FixCodec> fixCodecNamed(QStringView name)
{
    for (const FixCodec codec : {FixCodec::X264, FixCodec::Ffv1, FixCodec::X265}) {
        if (name == fixCodecName(codec))
            return codec;
    }
    return std::nullopt;
}

FixDecision fixDecisionOf(const Insight &insight, bool anyway)
{
    FixDecision decision;
    const Suggestion &suggestion = insight.suggestion;
    const bool dropsFrames = keptShareOf(suggestion.filter) < 1.0;
    // The answer may name progressive where the timeline's summary names no family (a mixed
    // timeline with nothing combed)
    const bool progressive
        = insight.summary == Summary::Progressive || insight.answer.family == Summary::Progressive;
    if (progressive && !dropsFrames) {
        decision.kind = FixDecision::Kind::Skip;
        decision.reason = u"already progressive"_s;
        return decision;
    }
    if (insight.answer.softPulldown) {
        decision.kind = FixDecision::Kind::Skip;
        decision.reason = u"soft pulldown: the film's frames are stored whole"_s;
        return decision;
    }
    if (suggestion.filter.isEmpty()) {
        decision.reason
            = u"no chain to apply: the answer is %1"_s.arg(summaryName(insight.answer.family));
        return decision;
    }
    QString doubt;
    // Blended fields are named by their family's name, which the summaries may not hold
    if (summaryName(insight.answer.family) == u"field-blended") {
        doubt = u"the fields are blended, which no field matching undoes"_s;
    } else if (insight.answer.fieldOrderDoubtful) {
        doubt = u"the field order is doubtful"_s;
    } else if (insight.summary == Summary::Undetermined
        || std::any_of(insight.timeline.segments.cbegin(), insight.timeline.segments.cend(),
            [](const Segment &s) { return s.type == ScanType::Undetermined; })) {
        doubt = u"stretches of it are undetermined"_s;
    }
    if (!doubt.isEmpty() && !anyway) {
        decision.reason = doubt;
        return decision;
    }
    decision.kind = FixDecision::Kind::Encode;
    decision.chain = suggestion.filter;
    if (insight.summary == Summary::Mixed && insight.share.isWhole() && !suggestion.restsOnPart) {
        FixChain bySegment = fixChainOfSegments(suggestion, insight.timeline.clock);
        if (!bySegment.pieces.isEmpty())
            decision.chain = std::move(bySegment);
    }
    return decision;
}

FixChain fixChainOfSegments(const Suggestion &suggestion, const FrameClock &clock)
{
    // A segment with nothing to undo still ends in frames flagged progressive, as every chain does
    const QString keepFrames = u"setfield=prog"_s;
    QList<FixPiece> pieces;
    for (const SegmentFilter &s : suggestion.segments) {
        const QString filter = s.filter.isEmpty() ? keepFrames : s.filter;
        const qint64 first = clock.sourceFrame(s.segment.firstFrame);
        if (!pieces.isEmpty() && pieces.constLast().filter == filter)
            continue;
        // Each piece runs up to the next one's first frame: what lies between two segments of
        // the timeline goes with the one before
        if (!pieces.isEmpty()) {
            if (first <= pieces.constLast().firstFrame)
                return FixChain();
            pieces.last().endFrame = first;
        }
        pieces.append({pieces.isEmpty() ? 0 : first, -1, filter});
    }
    const bool sharesDiffer = std::any_of(pieces.cbegin(), pieces.cend(), [&](const FixPiece &p) {
        return keptShareOf(p.filter) != keptShareOf(pieces.first().filter);
    });
    if (pieces.size() < 2 || !sharesDiffer)
        return FixChain();

    // split=N[p0][p1]…;[p0]trim=…,setpts=PTS-STARTPTS,CHAIN[q0];…;[q0][q1]…concat=n=N:v=1:a=0.
    // Each piece starts its clock again at 0, and concat lays the pieces end to end, so that the
    // copy lasts as the source does and the audio, copied, stays in sync.
    QStringList graph;
    QString outputs;
    QString inputs;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const FixPiece &piece = pieces.at(k);
        outputs += u"[p%1]"_s.arg(k);
        inputs += u"[q%1]"_s.arg(k);
        QString trim = u"trim=start_frame=%1"_s.arg(piece.firstFrame);
        if (piece.endFrame >= 0)
            trim += u":end_frame=%1"_s.arg(piece.endFrame);
        graph.append(u"[p%1]%2,setpts=PTS-STARTPTS,%3[q%1]"_s.arg(k).arg(trim, piece.filter));
    }
    graph.prepend(u"split=%1"_s.arg(pieces.size()) + outputs);
    graph.append(inputs + u"concat=n=%1:v=1:a=0"_s.arg(pieces.size()));
    FixChain chain;
    chain.filter = graph.join(u';');
    chain.pieces = std::move(pieces);
    return chain;
}

double keptShareOf(const QString &filter)
{
    double share = 1.0;
    for (const QString &f : filtersOf(filter)) {
        const QString name = f.section(u'=', 0, 0);
        if (name != u"decimate")
            continue;
        int cycle = 5;
        for (const QString &option : f.section(u'=', 1).split(u':', Qt::SkipEmptyParts)) {
            if (option.startsWith(u"cycle="))
                cycle = option.sliced(6).toInt();
        }
        if (cycle > 1)
            share *= double(cycle - 1) / cycle;
    }
    return share;
}

QString fixOutputPath(const QString &source, const QString &folder)
{
    const QString name = QFileInfo(originalPathOf(source)).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return QDir(folder).filePath((dot > 0 ? name.first(dot) : name) + u".progressive.mkv"_s);
}

QStringList fixArguments(const QString &source, const QString &output, const QString &filter,
    FixCodec codec, const MediaFacts &facts)
{
    const MediaStream *video = facts.video();
    // The frames come as they are stored: the chain takes fields, which turning would scramble
    QStringList arguments {u"-nostdin"_s, u"-hide_banner"_s, u"-v"_s, u"error"_s, u"-nostats"_s,
        u"-progress"_s, u"pipe:1"_s, u"-noautorotate"_s, u"-i"_s, ffmpegFileArgument(source)};
    // Video first, then the rest in the source's order; data streams Matroska cannot take
    arguments << u"-map"_s << u"0:v:0"_s << u"-map"_s << u"0:a?"_s << u"-map"_s << u"0:s?"_s
              << u"-map"_s << u"0:t?"_s << u"-map_chapters"_s << u"0"_s << u"-map_metadata"_s
              << u"0"_s;
    QString chain = filter;
    if (video) {
        const QString upright = uprightFilter(video->rotation);
        if (!upright.isEmpty())
            chain += u',' + upright;
    }
    arguments << u"-filter:v:0"_s << chain;
    switch (codec) {
    case FixCodec::X264:
        arguments << u"-c:v"_s << u"libx264"_s << u"-crf"_s << u"16"_s << u"-preset"_s
                  << u"medium"_s;
        break;
    case FixCodec::Ffv1:
        arguments << u"-c:v"_s << u"ffv1"_s << u"-level"_s << u"3"_s << u"-g"_s << u"1"_s
                  << u"-slicecrc"_s << u"1"_s;
        break;
    case FixCodec::X265:
        arguments << u"-c:v"_s << u"libx265"_s << u"-crf"_s << u"18"_s << u"-preset"_s
                  << u"medium"_s << u"-x265-params"_s << u"log-level=error"_s;
        break;
    }
    if (video) {
        if (!video->pixelFormat.isEmpty())
            arguments << u"-pix_fmt"_s << video->pixelFormat;
        const std::pair<const char *, QString> tags[] {{"-color_range", video->colourRange},
            {"-colorspace", video->colourSpace}, {"-color_primaries", video->colourPrimaries},
            {"-color_trc", video->colourTransfer}};
        for (const auto &[option, value] : tags) {
            if (!value.isEmpty())
                arguments << QLatin1String(option) << value;
        }
    }
    arguments << u"-c:a"_s << u"copy"_s << u"-c:s"_s << u"copy"_s << u"-c:t"_s << u"copy"_s;
    const QList<MediaStream> subtitles = facts.streamsOf(u"subtitle"_s);
    for (qsizetype i = 0; i < subtitles.size(); ++i) {
        if (subtitles.at(i).codec == u"mov_text")
            arguments << u"-c:s:%1"_s.arg(i) << u"srt"_s;
    }
    arguments << u"-f"_s << u"matroska"_s << u"-y"_s << ffmpegFileArgument(output);
    return arguments;
}

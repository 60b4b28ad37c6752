// The progressive copy's plan and checks: what is fixed, skipped or refused, FFmpeg's arguments,
// what ffprobe shows of a file, and the conditions a copy is verified by.

#include "fix/fixchecks.h"
#include "fix/fixjob.h"
#include "fix/fixplan.h"
#include "fix/mediafacts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks the plan for a progressive copy and the tests such a copy has to pass. An Insight goes
// into fixDecisionOf, which skips, refuses or returns a chain; fixArguments turns a chain into
// FFmpeg's arguments. On the other side, fixExpectationOf combines the source's insight, its
// ffprobe facts and the chain into the expected rate, frames and duration, and fixChecksOf holds
// the copy's own insight and facts against them. The inputs are built by the helpers below, so no
// tool is run. These declarations let the types serve as columns of a test table.
Q_DECLARE_METATYPE(Summary)
Q_DECLARE_METATYPE(FixDecision::Kind)
Q_DECLARE_METATYPE(FixCodec)
Q_DECLARE_METATYPE(QList<FixPiece>)

namespace {

// Deinterlacing gives one frame out for each frame in, so a copy made with this chain has the
// source's frame count.
const QString interlacedChain = u"bwdif=mode=send_frame:parity=tff:deint=all,setfield=prog"_s;
// decimate makes this chain drop one frame in five, so 150 frames become 120. Many of the expected
// numbers below rest on that.
const QString telecineChain = u"fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:"
                              "parity=tff:deint=interlaced,decimate,setfield=prog"_s;

// Sets the summary and the answer's family to the same value; the rows that need them to differ
// change one of them afterwards. Everything else keeps its default.
Insight insightOf(Summary summary, const QString &filter, QList<Segment> segments = {})
{
    Insight insight;
    insight.summary = summary;
    insight.answer.family = summary;
    insight.suggestion.filter = filter;
    insight.timeline.segments = segments;
    return insight;
}

// A mixed source analysed whole, its segments' chains as the suggestion gives them
Insight mixedOf(const QList<SegmentFilter> &segments)
{
    // The whole-file filter is the interlaced chain whatever the segments hold, so a test can tell
    // a fallback to the whole file from a graph built out of the segments' chains.
    Insight insight = insightOf(Summary::Mixed, interlacedChain);
    for (const SegmentFilter &s : segments) {
        // The timeline and the suggestion are filled in step, so that entry i of one describes the
        // same segment as entry i of the other.
        insight.timeline.segments.append(s.segment);
        insight.suggestion.segments.append(s);
    }
    return insight;
}

// ffprobe's JSON of a file, as -show_streams -show_format -count_packets write it, cut to the
// fields that are read
QByteArray probeJson(const QJsonArray &streams, const QString &duration)
{
    // The duration is a string, as ffprobe writes it, which lets a test pass "N/A" for a file
    // whose length is not known.
    return QJsonDocument(QJsonObject {{u"streams"_s, streams},
                             {u"format"_s, QJsonObject {{u"duration"_s, duration}}}})
        .toJson();
}

// Both rates get the same value; the AVI row overwrites avg_frame_rate to make them differ. The
// packet count serves as the number of frames.
QJsonObject videoStream(const QString &rate, const QString &frames, const QString &duration)
{
    return {{u"codec_type"_s, u"video"_s}, {u"codec_name"_s, u"mpeg2video"_s},
        {u"avg_frame_rate"_s, rate}, {u"r_frame_rate"_s, rate}, {u"nb_read_packets"_s, frames},
        {u"duration"_s, duration}, {u"pix_fmt"_s, u"yuv420p"_s}};
}

QJsonObject audioStream(const QString &matroskaDuration)
{
    // The length is given only in the DURATION tag, and the rate is 0/0, a fraction that must not
    // be divided out.
    return {{u"codec_type"_s, u"audio"_s}, {u"codec_name"_s, u"mp2"_s},
        {u"avg_frame_rate"_s, u"0/0"_s},
        {u"tags"_s, QJsonObject {{u"DURATION"_s, matroskaDuration}}}};
}

// The insight of a copy as a clean one reads: progressive, idet sure of it
Insight cleanCopy()
{
    // 120 frames is what the telecine chain leaves of the 150-frame source in checks(). The check
    // rows start from this copy and spoil one thing at a time.
    Insight copy = insightOf(Summary::Progressive, QString(), {{ScanType::Progressive, 0, 120}});
    copy.answer.fieldOrder = FieldOrder::Progressive;
    // The counts are TFF, BFF, progressive and undetermined: all 120 frames progressive.
    copy.idet = IdetSummary {std::nullopt, IdetCounts {0, 0, 120, 0}};
    return copy;
}

} // namespace

// The slots fall into three groups: the decision and its chain, the output path and arguments, and
// the facts, expectations and checks of a finished copy. Each slot builds its own input, so none
// depends on another having run.
class FixPlanTest : public QObject
{
    Q_OBJECT

private slots:
    void decision_data();
    void decision();
    void chainOfSegments_data();
    void chainOfSegments();
    void segmentedGraph();
    void expectationOfPieces();
    void keptShare_data();
    void keptShare();
    void outputPath_data();
    void outputPath();
    void argumentsKeepEveryStream();
    void argumentsByCodec_data();
    void argumentsByCodec();
    void rotatedSourceTurnedUpright_data();
    void rotatedSourceTurnedUpright();
    void mediaFacts();
    void expectationOfTheSource_data();
    void expectationOfTheSource();
    void checks_data();
    void checks();
    void durationOfASourceWhoseFiguresDiffer();
    void texts();
};

void FixPlanTest::decision_data()
{
    QTest::addColumn<Insight>("insight");
    QTest::addColumn<bool>("anyway");
    QTest::addColumn<FixDecision::Kind>("kind");
    // Matched as a substring, so an empty string here would match any reason. decision() therefore
    // checks separately that a reason is empty exactly when the copy is encoded.
    QTest::addColumn<QString>("reason"); // a part of it

    using Kind = FixDecision::Kind;
    const Insight progressive = insightOf(Summary::Progressive, QString());
    QTest::newRow("progressive") << progressive << false << Kind::Skip << "already progressive";
    // The answer's family where the summary names none: nothing combed to undo
    Insight progressiveAnswer = insightOf(Summary::Mixed, QString());
    // The summary still says Mixed, so a skip here shows that the answer's family is consulted as
    // well.
    progressiveAnswer.answer.family = Summary::Progressive;
    QTest::newRow("progressive answer of a mixed timeline")
        << progressiveAnswer << false << Kind::Skip << "already progressive";
    // Only the flag would change. Correcting a flag is not worth a new encode, so the source is
    // skipped although a filter is suggested.
    QTest::newRow("progressive, flag wrong") << insightOf(Summary::Progressive, u"setfield=prog"_s)
                                             << false << Kind::Skip << "already progressive";
    // 2:2:2:4 repeats whole frames: progressive, but the copy drops them
    QTest::newRow("progressive 2:2:2:4")
        << insightOf(Summary::Progressive, u"decimate,setfield=prog"_s) << false << Kind::Encode
        << "";
    QTest::newRow("interlaced") << insightOf(Summary::Interlaced, interlacedChain) << false
                                << Kind::Encode << "";
    QTest::newRow("telecine") << insightOf(Summary::Telecine, telecineChain) << false
                              << Kind::Encode << "";
    Insight soft = insightOf(Summary::Telecine, QString());
    // The summary says telecine but there is no filter: soft pulldown must be recognised before
    // the empty chain leads to a refusal.
    soft.answer.softPulldown = true;
    QTest::newRow("soft pulldown") << soft << false << Kind::Skip << "soft pulldown";
    // The anyway flag is set here and changes nothing, because there is no chain to run. It lifts
    // doubts, not a missing filter.
    QTest::newRow("too short") << insightOf(Summary::TooShort, QString()) << true << Kind::Refuse
                               << "no chain";
    Insight doubtful = insightOf(Summary::Interlaced, interlacedChain);
    // A wrong field order would spoil the deinterlacing, so doubt about it refuses the copy until
    // the caller asks for it anyway.
    doubtful.answer.fieldOrderDoubtful = true;
    QTest::newRow("order doubtful") << doubtful << false << Kind::Refuse << "doubtful";
    QTest::newRow("order doubtful, anyway") << doubtful << true << Kind::Encode << "";
    // Frames 100 to 199 could not be judged. The suggestion carries no segment chains here, so
    // when the copy is made anyway it uses the whole-file filter.
    const Insight undetermined = insightOf(Summary::Mixed, interlacedChain,
        {{ScanType::Interlaced, 0, 100}, {ScanType::Undetermined, 100, 200}});
    QTest::newRow("undetermined stretch")
        << undetermined << false << Kind::Refuse << "undetermined";
    QTest::newRow("undetermined stretch, anyway") << undetermined << true << Kind::Encode << "";
}

void FixPlanTest::decision()
{
    QFETCH(Insight, insight);
    QFETCH(bool, anyway);
    QFETCH(FixDecision::Kind, kind);
    QFETCH(QString, reason);

    const FixDecision decision = fixDecisionOf(insight, anyway);
    QCOMPARE(decision.kind, kind);
    QVERIFY2(decision.reason.contains(reason), qPrintable(decision.reason));
    // Encode has no reason, and Skip and Refuse must have one.
    QCOMPARE(decision.reason.isEmpty(), kind == FixDecision::Kind::Encode);
    // A skipped or refused source must leave the chain empty, so that nothing can be run by
    // mistake.
    QCOMPARE(decision.chain.filter,
        kind == FixDecision::Kind::Encode ? insight.suggestion.filter : QString());
}

void FixPlanTest::chainOfSegments_data()
{
    QTest::addColumn<Insight>("insight");
    // A piece is start frame, end frame (exclusive) and chain. An end of -1 means up to the end of
    // the source, so frames past the timeline's last segment are kept.
    QTest::addColumn<QList<FixPiece>>("pieces"); // empty: the whole file's chain

    // The three segments touch without gaps, 0 to 300, 300 to 540 and 540 to 840, and are reused
    // by the rows below.
    const Segment film {ScanType::Telecine, 0, 300};
    const Segment video {ScanType::Interlaced, 300, 540};
    const Segment moreFilm {ScanType::Telecine, 540, 840};
    // Three different runs give three pieces, although the first and the last share a chain: only
    // neighbours are joined.
    QTest::newRow("film, video, film")
        << mixedOf({{film, telecineChain}, {video, interlacedChain}, {moreFilm, telecineChain}})
        << QList<FixPiece> {
               {0, 300, telecineChain}, {300, 540, interlacedChain}, {540, -1, telecineChain}};
    // Runs of one chain are one piece; a progressive segment keeps its frames
    QTest::newRow("runs joined, progressive kept")
        << mixedOf({{{ScanType::Progressive, 0, 90}, QString()},
               {{ScanType::Progressive, 90, 100}, QString()},
               {{ScanType::Telecine, 100, 300}, telecineChain},
               {{ScanType::Telecine, 300, 390}, telecineChain}})
        << QList<FixPiece> {{0, 100, u"setfield=prog"_s}, {100, -1, telecineChain}};
    // Frames between the timeline's segments go with the one before; the first piece starts
    // the source
    QTest::newRow("gaps") << mixedOf({{{ScanType::Telecine, 4, 200}, telecineChain},
        {{ScanType::Interlaced, 210, 400}, interlacedChain}})
                          << QList<FixPiece> {{0, 210, telecineChain}, {210, -1, interlacedChain}};
    // Nothing dropped anywhere: the whole file's chain, with its enable expressions, does it
    QTest::newRow("every piece keeps its frames")
        << mixedOf({{{ScanType::Progressive, 0, 300}, QString()}, {video, interlacedChain}})
        << QList<FixPiece>();
    // Both segments share one chain, so they collapse into a single run and there is nothing to
    // split. The filter is then the suggestion's whole-file one.
    QTest::newRow("one chain") << mixedOf({{film, telecineChain}, {moreFilm, telecineChain}})
                               << QList<FixPiece>();
    Insight part = mixedOf({{film, telecineChain}, {video, interlacedChain}});
    // Two different chains would otherwise give two pieces. With only the start analysed, the
    // segments say nothing about the rest of the file, so the whole-file chain is used.
    part.share.kind = AnalysedShare::Kind::Start;
    part.suggestion.restsOnPart = true;
    QTest::newRow("a part analysed") << part << QList<FixPiece>();
}

void FixPlanTest::chainOfSegments()
{
    QFETCH(Insight, insight);
    QFETCH(QList<FixPiece>, pieces);

    const FixDecision decision = fixDecisionOf(insight, false);
    QCOMPARE(decision.kind, FixDecision::Kind::Encode);
    QCOMPARE(decision.chain.pieces, pieces);
    // With no pieces the filter must be the suggestion's, untouched. With pieces it is a graph
    // that opens by splitting the video into as many branches.
    if (pieces.isEmpty())
        QCOMPARE(decision.chain.filter, insight.suggestion.filter);
    else
        QVERIFY(decision.chain.filter.startsWith(u"split=%1"_s.arg(pieces.size())));
}

void FixPlanTest::segmentedGraph()
{
    const Insight insight = mixedOf({{{ScanType::Telecine, 0, 300}, telecineChain},
        {{ScanType::Interlaced, 300, 540}, interlacedChain}});
    // Each branch trims its own frames, and end_frame is exclusive, so frame 300 goes to the
    // second piece only. trim leaves timestamps as they were, hence setpts to restart each piece
    // at zero before concat puts them end to end. The last branch has no end_frame and runs to the
    // end of the source.
    QCOMPARE(fixDecisionOf(insight, false).chain.filter,
        u"split=2[p0][p1];"
        "[p0]trim=start_frame=0:end_frame=300,setpts=PTS-STARTPTS,%1[q0];"
        "[p1]trim=start_frame=300,setpts=PTS-STARTPTS,%2[q1];"
        "[q0][q1]concat=n=2:v=1:a=0"_s.arg(telecineChain, interlacedChain));
}

void FixPlanTest::expectationOfPieces()
{
    // 840 frames at 29.97: 300 of film and 300 more, each to four in five, and 240 deinterlaced
    Insight source = mixedOf({{{ScanType::Telecine, 0, 300}, telecineChain},
        {{ScanType::Interlaced, 300, 540}, interlacedChain},
        {{ScanType::Telecine, 540, 840}, telecineChain}});
    // One cadence break, which adds one frame to the tolerance checked below.
    source.timeline.cadenceBreaks = {100};
    const FixChain chain = fixDecisionOf(source, false).chain;
    // 840 frames at 30000/1001 a second last 28.028 s, so the count and the length agree.
    const MediaFacts facts = mediaFactsOf(
        probeJson({videoStream(u"30000/1001"_s, u"840"_s, u"28.028000"_s)}, u"28.028000"_s));
    const FixExpectation expected = fixExpectationOf(source, facts, chain);
    // 300 x 4/5 + 240 + 300 x 4/5 = 240 + 240 + 240 = 720.
    QCOMPARE(expected.frames, 720);
    // Film pieces run at 23.976 frames a second and the deinterlaced one at 29.97, so no single
    // rate describes the copy.
    QVERIFY(expected.variableRate);
    // The expected rate is an average over the whole length: 720 / 28.028, about 25.69.
    QVERIFY(qAbs(expected.rate - 720.0 / 28.028) < 1e-3);
    // One frame, one at the break, one at each of the two joins
    QCOMPARE(expected.frameTolerance, 4);

    // The copy: 24p, 30p, 24p, which its header gives as the first rate only
    Insight copy = cleanCopy();
    // Returns the names of the checks that fail for a copy with the given frame count and length.
    // The header rate stays at 24000/1001 in both calls below, so only the count can change the
    // outcome.
    const auto checksOf = [&](const QString &frames, const QString &duration) {
        QStringList failing;
        for (const FixCheck &check : fixChecksOf(expected, copy,
                 mediaFactsOf(
                     probeJson({videoStream(u"24000/1001"_s, frames, duration)}, duration)))) {
            if (!check.passed)
                failing.append(check.name);
        }
        return failing;
    };
    // 719 is one frame short of 720, within the tolerance of 4. The header's 23.976 is well off
    // the expected 25.69, so the rate must be judged by frames over time: 719 / 28.028 is about
    // 25.65.
    QCOMPARE(checksOf(u"719"_s, u"28.028000"_s), QStringList());
    // The film's duplicates left in
    QCOMPARE(checksOf(u"840"_s, u"28.028000"_s), (QStringList {u"rate"_s, u"frames"_s}));
}

// The share is the part of the source's frames that a chain lets through, read from its decimate
// filter: none gives 1, the default cycle of five gives 4/5, and cycle=25 gives 24/25.
void FixPlanTest::keptShare_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<double>("share");

    QTest::newRow("deinterlaced") << interlacedChain << 1.0;
    QTest::newRow("3:2 undone") << telecineChain << 0.8;
    QTest::newRow("24p in 50i undone")
        << u"fieldmatch=order=tff,decimate=cycle=25,setfield=prog"_s << 24.0 / 25.0;
    // Without any field matching, decimate alone still sets the share.
    QTest::newRow("2:2:2:4 undone") << u"decimate,setfield=prog"_s << 0.8;
    // An enable expression holds commas only inside its quotes
    QTest::newRow("mixed")
        << u"bwdif=mode=send_frame:parity=tff:deint=all:enable='between(n,0,99)',setfield=prog"_s
        << 1.0;
}

void FixPlanTest::keptShare()
{
    QFETCH(QString, filter);
    QFETCH(double, share);
    // QCOMPARE compares doubles with a small relative tolerance, so the result need not match 0.8
    // to the last bit.
    QCOMPARE(keptShareOf(filter), share);
}

void FixPlanTest::outputPath_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("path");

    // The source's folder is dropped and the output folder takes its place.
    QTest::newRow("extension replaced") << "clips/tape.mpg"
                                        << "out/tape.progressive.mkv";
    // Only ".ts" is replaced; ".part1" belongs to the name.
    QTest::newRow("last extension only") << "/a/b/film.part1.ts"
                                         << "out/film.part1.progressive.mkv";
    QTest::newRow("no extension") << "tape"
                                  << "out/tape.progressive.mkv";
    // The leading dot does not start an extension here, otherwise nothing would be left of the
    // name.
    QTest::newRow("a dot file") << ".hidden"
                                << "out/.hidden.progressive.mkv";
    // The dash is kept, and the folder in front keeps the path from starting with it.
    QTest::newRow("a dash first") << "-x.mpg"
                                  << "out/-x.progressive.mkv";
}

void FixPlanTest::outputPath()
{
    QFETCH(QString, source);
    QFETCH(QString, path);
    QCOMPARE(fixOutputPath(source, u"out"_s), path);
}

void FixPlanTest::argumentsKeepEveryStream()
{
    MediaFacts facts;
    MediaStream video;
    video.type = u"video"_s;
    // A pixel format other than the usual yuv420p, so that a fixed default in the arguments would
    // be noticed.
    video.pixelFormat = u"yuv422p"_s;
    video.colourPrimaries = u"bt709"_s;
    video.colourTransfer = u"bt709"_s;
    video.colourSpace = u"bt709"_s;
    video.colourRange = u"tv"_s;
    MediaStream text;
    text.type = u"subtitle"_s;
    // FFmpeg's Matroska muxer does not take mov_text, so a plain copy of this track would make the
    // whole run fail.
    text.codec = u"mov_text"_s;
    MediaStream pictures;
    pictures.type = u"subtitle"_s;
    pictures.codec = u"dvd_subtitle"_s;
    // The text track comes after the picture track on purpose. It is stream 2 of the file but
    // subtitle 1, counted from zero, and -c:s:1 needs the second kind of number.
    facts.streams = {video, pictures, text};

    const QStringList arguments
        = fixArguments(u"-dash.mpg"_s, u"/out/.x.mkv"_s, telecineChain, FixCodec::X264, facts);
    // Paths are named as files: a leading dash is no option, a colon no protocol
    QCOMPARE(arguments.at(arguments.indexOf(u"-i"_s) + 1), u"file:-dash.mpg"_s);
    QCOMPARE(arguments.last(), u"file:/out/.x.mkv"_s);
    // The bare name must not appear anywhere, since FFmpeg would take it for an option.
    QVERIFY(!arguments.contains(u"-dash.mpg"_s));
    // Nothing is turned or replaced before the chain has the fields
    QVERIFY(arguments.indexOf(u"-noautorotate"_s) < arguments.indexOf(u"-i"_s));

    const QString joined = arguments.join(u' ');
    // The question marks make the audio, subtitle and attachment maps optional: without them a
    // source that lacks such a stream would stop FFmpeg. The video map has none, as there is
    // nothing to do without video.
    for (const char *part : {"-map 0:v:0 -map 0:a? -map 0:s? -map 0:t?", "-map_chapters 0",
             "-map_metadata 0", "-c:a copy", "-c:s copy", "-c:t copy", "-pix_fmt yuv422p",
             "-color_primaries bt709", "-color_trc bt709", "-colorspace bt709", "-color_range tv",
             "-f matroska", "-progress pipe:1"}) {
        QVERIFY2(joined.contains(QLatin1String(part)), part);
    }
    // The filter is one argument of its own, compared whole here rather than within the joined
    // text.
    QCOMPARE(arguments.at(arguments.indexOf(u"-filter:v:0"_s) + 1), telecineChain);
    // The QuickTime text track, the second subtitle stream, becomes SubRip; the other is copied
    QCOMPARE(arguments.at(arguments.indexOf(u"-c:s:1"_s) + 1), u"srt"_s);
    // The picture subtitles get no codec of their own and fall under the general -c:s copy.
    QVERIFY(!arguments.contains(u"-c:s:0"_s));
}

void FixPlanTest::argumentsByCodec_data()
{
    QTest::addColumn<FixCodec>("codec");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("options");

    QTest::newRow("x264") << FixCodec::X264 << "x264"
                          << "-c:v libx264 -crf 16 -preset medium";
    // FFV1 is lossless, so it takes no quality setting, unlike the two codecs that are given a
    // -crf.
    QTest::newRow("ffv1") << FixCodec::Ffv1 << "ffv1"
                          << "-c:v ffv1 -level 3";
    QTest::newRow("x265") << FixCodec::X265 << "x265"
                          << "-c:v libx265 -crf 18";
}

void FixPlanTest::argumentsByCodec()
{
    QFETCH(FixCodec, codec);
    QFETCH(QString, name);
    QFETCH(QString, options);

    // Name and codec must map back to each other, so that a name written out can be read in again.
    QCOMPARE(fixCodecName(codec), name);
    QCOMPARE(fixCodecNamed(name), codec);
    // The facts are empty here: the arguments must come out even when nothing is known about the
    // streams.
    const QString joined
        = fixArguments(u"a.mpg"_s, u"b.mkv"_s, interlacedChain, codec, {}).join(u' ');
    QVERIFY2(joined.contains(options), qPrintable(joined));
    // The name of the video format is not accepted for the encoder: h264 gives no codec, x264
    // does.
    QVERIFY(!fixCodecNamed(u"h264"_s));
}

// As the arguments carry -noautorotate, FFmpeg does not turn the picture itself and the chain has
// to. The turn comes last, because a quarter turn before deinterlacing would make columns of the
// lines that the fields consist of.
void FixPlanTest::rotatedSourceTurnedUpright_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("chain");

    QTest::newRow("none") << 0 << interlacedChain;
    // The sign decides the direction: 90 is undone counter-clockwise and -90 clockwise.
    QTest::newRow("90") << 90 << interlacedChain + u",transpose=cclock"_s;
    QTest::newRow("-90") << -90 << interlacedChain + u",transpose=clock"_s;
    // Mirroring both ways equals a half turn.
    QTest::newRow("180") << 180 << interlacedChain + u",hflip,vflip"_s;
}

void FixPlanTest::rotatedSourceTurnedUpright()
{
    QFETCH(int, rotation);
    QFETCH(QString, chain);

    MediaFacts facts;
    MediaStream video;
    video.type = u"video"_s;
    // The rotation is the only fact that differs between the rows, so any change in the filter
    // comes from it.
    video.rotation = rotation;
    facts.streams.append(video);
    const QStringList arguments
        = fixArguments(u"a.mp4"_s, u"b.mkv"_s, interlacedChain, FixCodec::Ffv1, facts);
    QCOMPARE(arguments.at(arguments.indexOf(u"-filter:v:0"_s) + 1), chain);
}

void FixPlanTest::mediaFacts()
{
    // 150 frames at 30000/1001 a second last 5.005 s. The container is given 5.012 s, so that a
    // mix-up of the two lengths would show.
    QJsonObject rotated = videoStream(u"30000/1001"_s, u"150"_s, u"5.005000"_s);
    rotated.insert(u"sample_aspect_ratio"_s, u"10:11"_s);
    rotated.insert(u"color_space"_s, u"unknown"_s);
    rotated.insert(u"color_primaries"_s, u"bt470bg"_s);
    // The rotation sits in the stream's side data, not among its plain fields.
    rotated.insert(u"side_data_list"_s,
        QJsonArray {
            QJsonObject {{u"side_data_type"_s, u"Display Matrix"_s}, {u"rotation"_s, -90}}});
    const MediaFacts facts = mediaFactsOf(probeJson(
        {rotated, audioStream(u"00:00:05.012000000"_s),
            QJsonObject {{u"codec_type"_s, u"subtitle"_s}, {u"codec_name"_s, u"mov_text"_s}}},
        u"5.012000"_s));

    QCOMPARE(facts.streams.size(), 3);
    QCOMPARE(facts.duration, 5.012);
    const MediaStream *video = facts.video();
    // video() returns a pointer that is null without a video stream, so it is checked before the
    // lines below use it.
    QVERIFY(video);
    QCOMPARE(video->rate, 30000.0 / 1001.0);
    QCOMPARE(video->packets, 150);
    // The video stream's own length is preferred to the container's 5.012.
    QCOMPARE(facts.videoDuration(), 5.005);
    QCOMPARE(video->sampleAspect, u"10:11"_s);
    QCOMPARE(video->colourSpace, QString()); // "unknown" is no tag to keep
    QCOMPARE(video->colourPrimaries, u"bt470bg"_s);
    QCOMPARE(video->rotation, -90);
    // Matroska gives a stream's length as a tag only
    QCOMPARE(facts.streamsOf(u"audio"_s).value(0).duration, 5.012);
    QCOMPARE(facts.streamsOf(u"subtitle"_s).value(0).codec, u"mov_text"_s);

    // Without a video duration, the container's stands for it; garbage gives nothing
    const MediaFacts bare
        = mediaFactsOf(probeJson({videoStream(u"25/1"_s, u"100"_s, u"N/A"_s)}, u"4.000000"_s));
    // The stream says "N/A", so the container's 4 s is used, which also fits 100 frames at 25 a
    // second.
    QCOMPARE(bare.videoDuration(), 4.0);
    QVERIFY(!mediaFactsOf("not json").video());
}

void FixPlanTest::expectationOfTheSource_data()
{
    QTest::addColumn<QByteArray>("sourceProbe");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("duration");

    // The expected rate in each row: 29.97 x 4/5 = 23.976, since the telecine chain keeps four
    // frames in five.
    const double film = 24000.0 / 1001.0;
    QTest::newRow("MPEG-PS") << probeJson(
        {videoStream(u"30000/1001"_s, u"150"_s, u"5.005000"_s)}, u"5.005000"_s)
                             << film << 5.005;
    // AVI's average rate counts the fields of interlaced video
    QJsonObject avi = videoStream(u"30000/1001"_s, u"150"_s, u"5.005000"_s);
    // The average is now 59.94, twice the real frame rate. Taken as it stands it would lead to
    // 47.95 after decimation instead of 23.976, so r_frame_rate has to win.
    avi.insert(u"avg_frame_rate"_s, u"60000/1001"_s);
    QTest::newRow("AVI") << probeJson({avi}, u"5.005000"_s) << film << 5.005;
    // An elementary stream has no length, a joined one a timestamp jump: the frames tell it
    QTest::newRow("elementary stream")
        << probeJson({videoStream(u"30000/1001"_s, u"150"_s, u"N/A"_s)}, u"N/A"_s) << film << 5.005;
    // 150 frames cannot span 59547 s at 29.97 a second. The length is taken from the frames
    // instead: 150 x 1001 / 30000 = 5.005 s.
    QTest::newRow("timestamp jump")
        << probeJson({videoStream(u"30000/1001"_s, u"150"_s, u"59547.721689"_s)}, u"59547.721689"_s)
        << film << 5.005;
}

void FixPlanTest::expectationOfTheSource()
{
    QFETCH(QByteArray, sourceProbe);
    QFETCH(double, rate);
    QFETCH(double, duration);

    const Insight source = insightOf(Summary::Telecine, telecineChain);
    // The timeline is left empty, so the expectation can only come from the probe and the chain.
    const FixExpectation expected
        = fixExpectationOf(source, mediaFactsOf(sourceProbe), telecineChain);
    QVERIFY2(qAbs(expected.rate - rate) < 1e-9, qPrintable(QString::number(expected.rate)));
    QVERIFY2(
        qAbs(expected.duration - duration) < 1e-3, qPrintable(QString::number(expected.duration)));
    // 150 x 4/5, the same for each row, however misleading the header's rate or length is.
    QCOMPARE(expected.frames, 120);
}

void FixPlanTest::checks_data()
{
    QTest::addColumn<Insight>("copy");
    QTest::addColumn<QByteArray>("copyProbe");
    // Compared as a list, so the names must stand in the order in which fixChecksOf returns its
    // checks.
    QTest::addColumn<QStringList>("failed"); // the checks that fail

    // The source: 150 frames of 3:2 pulldown at 29.97 in 5.005 s, audio as long; one cadence
    // break. Its copy through the chain: 120 frames at 23.976.
    const QByteArray good = probeJson({videoStream(u"24000/1001"_s, u"120"_s, u"5.005000"_s),
                                          audioStream(u"00:00:05.005000000"_s)},
        u"5.005000"_s);
    QTest::newRow("clean") << cleanCopy() << good << QStringList();
    // A frame more at the break, and its time: within what the break allows
    QTest::newRow("a frame more at the break")
        << cleanCopy()
        << probeJson({videoStream(u"24000/1001"_s, u"121"_s, u"5.047000"_s),
                         audioStream(u"00:00:05.005000000"_s)},
               u"5.047000"_s)
        << QStringList();
    // 123 frames are three more than the 120 expected, where the tolerance is two. Three frames at
    // 23.976 also add 0.125 s, so the duration fails as well.
    QTest::newRow("three frames more")
        << cleanCopy()
        << probeJson({videoStream(u"24000/1001"_s, u"123"_s, u"5.130000"_s),
                         audioStream(u"00:00:05.005000000"_s)},
               u"5.130000"_s)
        << QStringList {u"frames"_s, u"duration"_s};
    // The duplicates left in: the source's rate and count
    QTest::newRow("duplicates left in")
        << cleanCopy()
        << probeJson({videoStream(u"30000/1001"_s, u"150"_s, u"5.005000"_s),
                         audioStream(u"00:00:05.005000000"_s)},
               u"5.005000"_s)
        << QStringList {u"rate"_s, u"frames"_s};
    Insight combed = cleanCopy();
    combed.summary = Summary::Mixed;
    combed.answer.family = Summary::Mixed;
    // Half of the copy's timeline is still interlaced, which is what the "combed" check reports.
    combed.timeline.segments = {{ScanType::Progressive, 0, 60}, {ScanType::Interlaced, 60, 120}};
    // 50 frames top first against 2 bottom first name a clear order, so real fields were left in.
    combed.idet = IdetSummary {std::nullopt, IdetCounts {50, 2, 68, 0}};
    QTest::newRow("combed") << combed << good << QStringList {u"answer"_s, u"combed"_s, u"idet"_s};
    // Fine fast motion that idet calls combed either way names no order: no interlacing
    Insight misread = cleanCopy();
    // 63 against 36 is less than two to one. Frames that are truly interlaced would lean clearly
    // to one side.
    misread.idet = IdetSummary {std::nullopt, IdetCounts {63, 36, 21, 0}};
    QTest::newRow("idet misreads motion") << misread << good << QStringList();
    // The answer a front end shows, where the summary names no family
    Insight answered = cleanCopy();
    // The answer's family is still progressive, and that is enough for the copy to pass.
    answered.summary = Summary::Undetermined;
    QTest::newRow("answer progressive, summary undetermined") << answered << good << QStringList();
    // Too little motion for the passes: idet decides
    Insight still = cleanCopy();
    still.summary = Summary::NoMotion;
    still.answer.family = Summary::NoMotion;
    QTest::newRow("no motion, idet clean") << still << good << QStringList();
    still.idet = IdetSummary {std::nullopt, IdetCounts {63, 36, 21, 0}};
    QTest::newRow("no motion, idet names no order") << still << good << QStringList();
    // 30 against 2 names an order. With no motion for the passes to judge, idet also decides the
    // answer, so both checks fail. The timeline still shows only a progressive segment, hence no
    // "combed".
    still.idet = IdetSummary {std::nullopt, IdetCounts {30, 2, 88, 0}};
    QTest::newRow("no motion, idet finds fields")
        << still << good << QStringList {u"answer"_s, u"idet"_s};
    Insight noIdet = cleanCopy();
    // A missing idet result counts as a failure, not as a pass: a copy that could not be looked at
    // is not verified.
    noIdet.idet.reset();
    QTest::newRow("no idet") << noIdet << good << QStringList {u"idet"_s};
    // The audio ends 0.105 s before the source's 5.005 s, more than is allowed.
    QTest::newRow("audio short") << cleanCopy()
                                 << probeJson(
                                        {videoStream(u"24000/1001"_s, u"120"_s, u"5.005000"_s),
                                            audioStream(u"00:00:04.900000000"_s)},
                                        u"5.005000"_s)
                                 << QStringList {u"audio"_s};
    // A lost track fails under the same name as a short one.
    QTest::newRow("audio lost") << cleanCopy()
                                << probeJson(
                                       {videoStream(u"24000/1001"_s, u"120"_s, u"5.005000"_s)},
                                       u"5.005000"_s)
                                << QStringList {u"audio"_s};
}

void FixPlanTest::checks()
{
    QFETCH(Insight, copy);
    QFETCH(QByteArray, copyProbe);
    QFETCH(QStringList, failed);

    Insight source = insightOf(Summary::Telecine, telecineChain, {{ScanType::Telecine, 0, 150}});
    // The break raises the tolerance from one frame to two, which lets the 121-frame row pass and
    // the 123-frame row fail.
    source.timeline.cadenceBreaks = {75};
    const MediaFacts sourceFacts = mediaFactsOf(probeJson(
        {videoStream(u"30000/1001"_s, u"150"_s, u"5.005000"_s), audioStream(u"00:00:05.005"_s)},
        u"5.005000"_s));
    // The expectation comes from the source alone and is the same for each row; only the copy
    // changes.
    const FixExpectation expected = fixExpectationOf(source, sourceFacts, telecineChain);
    QCOMPARE(expected.frames, 120);
    QCOMPARE(expected.frameTolerance, 2);
    QVERIFY(qAbs(expected.rate - 24000.0 / 1001.0) < 1e-9);

    const QList<FixCheck> checks = fixChecksOf(expected, copy, mediaFactsOf(copyProbe));
    QStringList names;
    QStringList failing;
    for (const FixCheck &check : checks) {
        names.append(check.name);
        if (!check.passed)
            failing.append(check.name);
        // Passed checks need a text too, not just failed ones.
        QVERIFY2(!check.text.isEmpty(), qPrintable(check.name));
    }
    QCOMPARE(failing, failed);
    // All seven checks must be listed in each row, even where their input is missing, so that
    // nothing drops out of the result unseen.
    for (const char *name : {"answer", "combed", "idet", "rate", "frames", "duration", "audio"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
}

// 150 frames at 29.97 are 5.005 s, where the source's timestamps span two frames less: a copy of
// either length is the source's, one three frames longer is not
void FixPlanTest::durationOfASourceWhoseFiguresDiffer()
{
    const Insight source = insightOf(Summary::Interlaced, interlacedChain);
    const MediaFacts sourceFacts = mediaFactsOf(
        probeJson({videoStream(u"30000/1001"_s, u"150"_s, u"4.938267"_s)}, u"4.938267"_s));
    const FixExpectation expected = fixExpectationOf(source, sourceFacts, interlacedChain);
    // The expected duration follows the timestamps: 5.005 s less two frames of 1/29.97 s is
    // 4.938267 s.
    QVERIFY(qAbs(expected.duration - 4.938267) < 1e-6);
    // Looks up the "duration" check alone, since the others do not matter here. If there were no
    // such check the result would be false, and the positive cases below would fail.
    const auto durationHolds = [&](const QString &length) {
        for (const FixCheck &check : fixChecksOf(expected, cleanCopy(),
                 mediaFactsOf(
                     probeJson({videoStream(u"30000/1001"_s, u"150"_s, length)}, length)))) {
            if (check.name == u"duration")
                return check.passed;
        }
        return false;
    };
    // This is the length that the frame count gives. It is about two frames over the expected
    // figure and is accepted all the same.
    QVERIFY(durationHolds(u"5.005000"_s));
    QVERIFY(durationHolds(u"4.938267"_s));
    // 5.105 s is three frames beyond even the longer of the two figures.
    QVERIFY(!durationHolds(u"5.105000"_s));
}

void FixPlanTest::texts()
{
    // One outcome is carried through all four statuses, so whatever an earlier step set is still
    // there in the later ones.
    FixOutcome outcome;
    outcome.output = u"out/a.progressive.mkv"_s;
    outcome.codec = FixCodec::Ffv1;
    outcome.status = FixOutcome::Status::Verified;
    // A check holds its name, whether it passed, its text, and extra values for the JSON.
    outcome.checks = {{u"rate"_s, true, u"23.976 frames a second"_s, {{u"actual"_s, 23.976}}}};
    QCOMPARE(fixLineText(outcome), u"fixed: out/a.progressive.mkv (verified)"_s);
    QJsonObject json = fixJson(outcome);
    QCOMPARE(json.value(u"verified"_s), true);
    QCOMPARE(json.value(u"codec"_s), u"ffv1"_s);
    // The extra value sits directly in the check's own object, not in one nested below it.
    QCOMPARE(json.value(u"checks"_s).toArray().at(0).toObject().value(u"actual"_s), 23.976);

    outcome.status = FixOutcome::Status::NotVerified;
    outcome.checks.append({u"frames"_s, false, u"150 frames, 120 expected"_s, {}});
    // Only the failed check is named in the line; the passed rate check from above is left out.
    QCOMPARE(fixLineText(outcome),
        u"fixed: out/a.progressive.mkv (not verified: 150 frames, 120 expected)"_s);
    QVERIFY(fixExplainText(outcome).contains(u"FAIL frames: 150 frames, 120 expected"_s));
    QCOMPARE(fixJson(outcome).value(u"verified"_s), false);

    outcome.status = FixOutcome::Status::Skipped;
    outcome.reason = u"already progressive"_s;
    // A skipped source prints no line, while a refused one does, further down.
    QCOMPARE(fixLineText(outcome), QString());
    // The checks and the output path are still set, but a skipped outcome writes nothing except
    // its reason.
    QCOMPARE(fixJson(outcome), (QJsonObject {{u"skipped"_s, u"already progressive"_s}}));
    outcome.status = FixOutcome::Status::Refused;
    outcome.reason = u"the field order is doubtful"_s;
    QCOMPARE(fixLineText(outcome), u"not fixed: the field order is doubtful"_s);
    // The key changes with the status, so a reader can tell a refusal from a skip without parsing
    // the reason.
    QCOMPARE(fixJson(outcome), (QJsonObject {{u"refused"_s, u"the field order is doubtful"_s}}));
}

// Needs no GUI, as only plans, arguments and texts are compared.
QTEST_GUILESS_MAIN(FixPlanTest)
#include "tst_fixplan.moc"

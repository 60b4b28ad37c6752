// A pass over a source in pieces, with the real MPlayer and ffprobe: each piece started with -sb on
// a keyframe of ffprobe's packet index, stopped with -frames a little past the next seam, and the
// pieces stitched by frame give the whole pass's filter lines and statistics.

#include "cadence/cadencestats.h"
#include "cadence/piecestitch.h"
#include "cadence/pullupcapture.h"
#include "clitools.h"
#include "insight/fieldorder.h"
#include "run/pieceplan.h"
#include "run/player.h"
#include "run/playercommand.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// What the player's filter lines of a run retained
PullupLines playedLines(const QStringList &arguments)
{
    QProcess player;
    player.setStandardInputFile(QProcess::nullDevice());
    player.setStandardErrorFile(QProcess::nullDevice());
    player.start(u"mplayer"_s, arguments);
    PullupCapture capture;
    while (player.state() != QProcess::NotRunning || player.bytesAvailable() > 0) {
        player.waitForReadyRead(1000);
        capture.feed(player.readAllStandardOutput());
    }
    capture.feed(player.readAllStandardOutput());
    capture.finish();
    return capture.lines();
}

const QStringList stretchKinds {
    u"progressive"_s, u"interlaced"_s, u"telecined"_s, u"progressive"_s, u"interlaced"_s};

QStringList filterLines(const PullupLines &lines)
{
    QStringList filter;
    for (const QString &line : lines.toStringList()) {
        if (!line.startsWith(u"V:"))
            filter.append(line);
    }
    return filter;
}

} // namespace

class PiecesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stitchedPiecesGiveTheWholePass_data();
    void stitchedPiecesGiveTheWholePass();
    void toolInPiecesGivesTheWholeAnswer();
    void spreadShareTellsWhatLiesAcrossTheSource();
    void spreadShareByTimeGivesTheSameRanges_data();
    void spreadShareByTimeGivesTheSameRanges();
    void defaultShareIsSpread();

private:
    QTemporaryDir m_clips;
};

void PiecesTest::initTestCase()
{
    const QString missing = missingMediaTools();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(m_clips.isValid());
    // Long enough for four pieces of six seconds, and for two shares of vantrel-cli
    qputenv("VANTREL_CLIP_SECONDS", "24");
    const QString failure = makeSampleClips(m_clips.path());
    qunsetenv("VANTREL_CLIP_SECONDS");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The same video in a transport stream, and as H.264 there
    for (const QStringList &codec : {QStringList {u"-c"_s, u"copy"_s, u"telecined.ts"_s},
             QStringList {u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-flags"_s,
                 u"+ilme+ildct"_s, u"-x264opts"_s, u"tff=1"_s, u"-g"_s, u"30"_s,
                 u"interlaced-h264.ts"_s}}) {
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(m_clips.path());
        ffmpeg.start(u"ffmpeg"_s,
            QStringList {u"-nostdin"_s, u"-v"_s, u"error"_s, u"-i"_s,
                codec.last() == u"telecined.ts"_s ? u"telecined.mpg"_s : u"interlaced.mpg"_s}
                + codec.mid(0, codec.size() - 1) + QStringList {u"-an"_s, codec.last()});
        QVERIFY(ffmpeg.waitForFinished(120000));
        QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());
    }
    // Matroska, where -sb leads elsewhere: under its own name, and named as MPEG
    for (const QString &name : {u"telecined.mkv"_s, u"matroska-named.mpg"_s}) {
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(m_clips.path());
        ffmpeg.start(u"ffmpeg"_s,
            {u"-nostdin"_s, u"-v"_s, u"error"_s, u"-fflags"_s, u"+genpts"_s, u"-i"_s,
                u"telecined.mpg"_s, u"-c"_s, u"copy"_s, u"-f"_s, u"matroska"_s, name});
        QVERIFY(ffmpeg.waitForFinished(120000));
        QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());
    }
    // Five stretches of 24 s (progressive, interlaced, telecined, progressive, interlaced) in
    // MPEG-PS; the same cropped to 352x240, each line in its field, as MPEG-2 and as H.264 in
    // transport streams, each copied into MP4 and Matroska (MPlayer tells an MPEG-PS length
    // from its bit rate, which would give the copies another share)
    QFile list(m_clips.filePath(u"stretches.txt"_s));
    QVERIFY(list.open(QIODevice::WriteOnly));
    for (const QString &kind : stretchKinds)
        list.write("file '" + kind.toUtf8() + ".mpg'\n");
    list.close();
    const QStringList quiet {u"-nostdin"_s, u"-v"_s, u"error"_s};
    const QStringList small {u"-i"_s, u"stretches.mpg"_s, u"-vf"_s, u"crop=352:240:0:0"_s,
        u"-flags"_s, u"+ilme+ildct"_s, u"-top"_s, u"1"_s};
    for (const QStringList &arguments :
        {QStringList {u"-f"_s, u"concat"_s, u"-i"_s, u"stretches.txt"_s, u"-c"_s, u"copy"_s,
             u"stretches.mpg"_s},
            small
                + QStringList {u"-c:v"_s, u"mpeg2video"_s, u"-b:v"_s, u"3M"_s,
                    u"small-stretches.ts"_s},
            QStringList {
                u"-i"_s, u"small-stretches.ts"_s, u"-c"_s, u"copy"_s, u"small-stretches.mp4"_s},
            QStringList {
                u"-i"_s, u"small-stretches.ts"_s, u"-c"_s, u"copy"_s, u"small-stretches.mkv"_s},
            small
                + QStringList {u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s,
                    u"-x264opts"_s, u"tff=1"_s, u"-g"_s, u"30"_s, u"h264-stretches.ts"_s},
            QStringList {
                u"-i"_s, u"h264-stretches.ts"_s, u"-c"_s, u"copy"_s, u"h264-stretches.mp4"_s},
            QStringList {
                u"-i"_s, u"h264-stretches.ts"_s, u"-c"_s, u"copy"_s, u"h264-stretches.mkv"_s}}) {
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(m_clips.path());
        ffmpeg.start(u"ffmpeg"_s, quiet + arguments);
        QVERIFY(ffmpeg.waitForFinished(120000));
        QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());
    }
    // Clips of five seconds joined four times over, as a concat copy writes them: the filter
    // drops fields at the joins, and the same frames come back
    QFile joinedList(m_clips.filePath(u"joined.txt"_s));
    QVERIFY(joinedList.open(QIODevice::WriteOnly));
    for (const QString &kind : {u"interlaced"_s, u"telecined"_s, u"progressive"_s}) {
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(m_clips.path());
        ffmpeg.start(u"ffmpeg"_s,
            {u"-nostdin"_s, u"-v"_s, u"error"_s, u"-i"_s, kind + u".mpg"_s, u"-t"_s, u"5"_s,
                u"-c"_s, u"copy"_s, kind + u"-5s.mpg"_s});
        QVERIFY(ffmpeg.waitForFinished(120000));
        QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());
    }
    for (int round = 0; round < 4; ++round) {
        for (const char *kind : {"interlaced", "telecined", "progressive"})
            joinedList.write(QByteArray("file '") + kind + "-5s.mpg'\n");
    }
    joinedList.close();
    QProcess joining;
    joining.setWorkingDirectory(m_clips.path());
    joining.start(u"ffmpeg"_s,
        {u"-nostdin"_s, u"-v"_s, u"error"_s, u"-f"_s, u"concat"_s, u"-i"_s, u"joined.txt"_s,
            u"-c"_s, u"copy"_s, u"joined.mpg"_s});
    QVERIFY(joining.waitForFinished(120000));
    QVERIFY2(joining.exitCode() == 0, joining.readAllStandardError().constData());
}

void PiecesTest::stitchedPiecesGiveTheWholePass_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<int>("pass");
    QTest::addColumn<bool>("exact"); // whether every seam must line up

    QTest::newRow("telecined, pass 1") << u"telecined.mpg"_s << 1 << true;
    QTest::newRow("telecined, pass 2") << u"telecined.mpg"_s << 2 << true;
    QTest::newRow("interlaced, pass 2") << u"interlaced.mpg"_s << 2 << true;
    QTest::newRow("progressive, pass 1") << u"progressive.mpg"_s << 1 << true;
    QTest::newRow("telecined in TS, pass 1") << u"telecined.ts"_s << 1 << true;
    QTest::newRow("interlaced H.264 in TS, pass 2") << u"interlaced-h264.ts"_s << 2 << true;
    // Fields dropped at the joins put the later pieces a field from their keyframes' place,
    // where the lines cannot tell them from a piece whose filter holds a field more: refused
    QTest::newRow("joined clips, pass 1") << u"joined.mpg"_s << 1 << false;
    // With no cadence to lock on, pass 1 keeps the field pairing it started in: a seam may be a
    // field off, and is then reported
    QTest::newRow("interlaced, pass 1") << u"interlaced.mpg"_s << 1 << false;
}

void PiecesTest::stitchedPiecesGiveTheWholePass()
{
    QFETCH(QString, clip);
    QFETCH(int, pass);
    QFETCH(bool, exact);
    const QString source = m_clips.filePath(clip);

    QProcess ffprobe;
    const ToolCommand indexCommand = keyframeIndexCommand(u"ffprobe"_s, source);
    ffprobe.start(indexCommand.program, indexCommand.arguments);
    QVERIFY(ffprobe.waitForFinished(30000));
    const KeyframeIndex index = keyframeIndexOf(ffprobe.readAllStandardOutput());
    QVERIFY2(index.fps > 29.9 && index.fps < 30.0, qPrintable(QString::number(index.fps)));
    QVERIFY(index.keyframes.size() >= 15);

    PieceRules rules;
    rules.shortestSeconds = 4.0;
    const std::vector<PiecePlan> plan = planPieces(index, 4, index.frames, rules);
    QCOMPARE(plan.size(), std::size_t(4));

    const Player mplayer {u"mplayer"_s, Player::Flavour::MPlayer1};
    const QStringList arguments = analyseCommand(source, pass, 100.0, 0.0, 1).arguments(mplayer);
    const PullupLines whole = playedLines(arguments);
    QVERIFY(whole.hasFilterLines());

    std::vector<PassPiece> pieces;
    for (const PiecePlan &piece : plan) {
        QStringList started;
        if (piece.firstFrame > 0)
            started << u"-sb"_s << QString::number(piece.bytePosition);
        if (piece.playedFrames > 0)
            started << u"-frames"_s << QString::number(piece.playedFrames);
        pieces.push_back({playedLines(started + arguments), piece.firstFrame});
        QVERIFY(pieces.back().lines.hasFilterLines());
    }
    const StitchedPass stitched = stitchPieces(pieces);
    QCOMPARE(stitched.seams.size(), std::size_t(3));
    QStringList seams;
    bool allMatched = true;
    for (const PieceSeam &seam : stitched.seams) {
        seams.append(u"frame %1: %2, shift %3"_s.arg(seam.frame)
                         .arg(seam.matched ? u"matched"_s : u"NOT MATCHED"_s)
                         .arg(seam.shift));
        allMatched = allMatched && seam.matched;
    }
    qInfo("%s: %s", qPrintable(clip), qPrintable(seams.join(u"; ")));
    if (exact)
        QVERIFY2(allMatched, qPrintable(seams.join(u"; ")));
    if (allMatched) {
        QCOMPARE(filterLines(stitched.lines), filterLines(whole));
        QCOMPARE(evaluate(stitched.lines), evaluate(whole));
    }
}

// vantrel-cli with its passes and idet in pieces writes the JSON it writes without them, and says
// how many pieces each pass was played in
void PiecesTest::toolInPiecesGivesTheWholeAnswer()
{
    const QStringList sources {m_clips.filePath(u"telecined.mpg"_s),
        m_clips.filePath(u"interlaced.mpg"_s), m_clips.filePath(u"interlaced-h264.ts"_s),
        m_clips.filePath(u"telecined.mkv"_s), m_clips.filePath(u"matroska-named.mpg"_s),
        m_clips.filePath(u"joined.mpg"_s)};
    // The pieces each source is played in, and the passes played whole after all: none for
    // Matroska; Matroska under an MPEG name is tried, and found to start elsewhere, and its
    // timestamps, in milliseconds, do not step by a whole frame. The joined clips, 60 s, are
    // joined again from four pieces; none of pass 1's seams lines up at its expected place, and
    // the first piece is played on over the other three.
    const QList<int> counts {2, 2, 2, 0, 2, 4};
    const QJsonArray startedElsewhere {
        u"idet: the frames of piece 1 of 2 do not follow each other"_s,
        u"pass 1: piece 2 of 2 did not start on its keyframe"_s,
        u"pass 2: piece 2 of 2 did not start on its keyframe"_s};
    const QList<QJsonArray> playedWhole {{}, {}, {}, {}, startedElsewhere, {}};
    const QStringList common {u"--json"_s, u"--percent"_s, u"100"_s};
    const CliRun whole = runCli(common + QStringList {u"--pieces"_s, u"1"_s} + sources, 120000);
    const CliRun pieced = runCli(common + QStringList {u"--pieces"_s, u"4"_s} + sources, 120000);
    QCOMPARE(whole.exitCode, 0);
    QCOMPARE(pieced.exitCode, 0);
    const QJsonArray wholeObjects = QJsonDocument::fromJson(whole.out.toUtf8()).array();
    const QJsonArray piecedObjects = QJsonDocument::fromJson(pieced.out.toUtf8()).array();
    QCOMPARE(piecedObjects.size(), sources.size());
    for (qsizetype i = 0; i < sources.size(); ++i) {
        QJsonObject object = piecedObjects.at(i).toObject();
        // 24 seconds: two shares of at least ten; 30 seconds: three
        QCOMPARE(object.value(u"pieces"_s)[u"count"_s].toInt(), counts.at(i));
        QCOMPARE(object.value(u"pieces"_s)[u"playedWholeBecause"_s].toArray(), playedWhole.at(i));
        object.remove(u"pieces"_s);
        QCOMPARE(object, wholeObjects.at(i).toObject());
    }
}

// A share spread across a source of five stretches of 24 s (progressive, interlaced, telecined,
// progressive, interlaced): four ranges of 27 s, one in the middle of each quarter, give every
// stretch's type where it lies in the source, where a share from the start would see only the
// first ones; a source played whole is not spread, and says why
void PiecesTest::spreadShareTellsWhatLiesAcrossTheSource()
{
    const CliRun run
        = runCli({u"--json"_s, u"--percent"_s, u"90"_s, u"--spread"_s, u"4"_s,
                     m_clips.filePath(u"stretches.mpg"_s), m_clips.filePath(u"telecined.mpg"_s)},
            120000);
    QCOMPARE(run.exitCode, 0);
    const QJsonArray objects = QJsonDocument::fromJson(run.out.toUtf8()).array();
    QCOMPARE(objects.size(), 2);
    const QJsonObject spread = objects.at(0).toObject();
    QCOMPARE(spread.value(u"spread"_s)[u"ranges"_s].toInt(), 4);
    QCOMPARE(spread.value(u"spread"_s)[u"notes"_s].toArray(), QJsonArray());
    const QJsonObject timeline = spread.value(u"insight"_s)[u"timeline"_s].toObject();

    // Each range a quarter of the share (90 % of 120 s, cut to whole seconds), in the middle of
    // its 30 s
    const QJsonArray ranges = timeline.value(u"ranges"_s).toArray();
    QCOMPARE(ranges.size(), 4);
    for (qsizetype k = 0; k < ranges.size(); ++k) {
        const double start = ranges.at(k)[u"start"_s][u"seconds"_s].toDouble();
        const double end = ranges.at(k)[u"end"_s][u"seconds"_s].toDouble();
        QVERIFY2(std::abs((start - 30.0 * k) - (30.0 * (k + 1) - end)) < 0.2 && end - start > 26.5
                && end - start < 27.1,
            qPrintable(u"range %1: %2 s to %3 s"_s.arg(k).arg(start).arg(end)));
    }
    // Every segment of two seconds or more has the type of the stretch it lies in, away from
    // the stretches' ends, and lies inside one range
    const QMap<QString, QString> typeOfKind {{u"progressive"_s, u"progressive"_s},
        {u"interlaced"_s, u"interlaced"_s}, {u"telecined"_s, u"telecine"_s}};
    QSet<QString> seen;
    for (const QJsonValue &segment : timeline.value(u"segments"_s).toArray()) {
        const double start = segment[u"start"_s][u"seconds"_s].toDouble();
        const double end = segment[u"end"_s][u"seconds"_s].toDouble();
        const bool inOneRange = std::any_of(ranges.begin(), ranges.end(), [&](const QJsonValue &r) {
            return start >= r[u"start"_s][u"seconds"_s].toDouble() - 1e-6
                && end <= r[u"end"_s][u"seconds"_s].toDouble() + 1e-6;
        });
        QVERIFY2(inOneRange, qPrintable(u"a segment from %1 s to %2 s"_s.arg(start).arg(end)));
        if (end - start < 2.0)
            continue;
        const QString type = segment[u"type"_s].toString();
        const int stretch = int((start + end) / 2 / 24.0);
        QCOMPARE(type, typeOfKind.value(stretchKinds.at(stretch)));
        seen.insert(type);
    }
    QCOMPARE(seen, (QSet<QString> {u"progressive"_s, u"interlaced"_s, u"telecine"_s}));
    QCOMPARE(spread.value(u"insight"_s)[u"summary"_s].toString(), u"mixed"_s);

    // 24 s: played whole, a share of it never spread
    const QJsonObject whole = objects.at(1).toObject();
    QCOMPARE(whole.value(u"spread"_s)[u"ranges"_s].toInt(), 0);
    QCOMPARE(whole.value(u"spread"_s)[u"notes"_s].toArray(),
        QJsonArray {u"taken from the start: the share is the whole source, which is played "
                    "whole"_s});
    QVERIFY(!whole.value(u"insight"_s)[u"timeline"_s].toObject().contains(u"ranges"_s));
}

void PiecesTest::spreadShareByTimeGivesTheSameRanges_data()
{
    QTest::addColumn<QString>("byBytes"); // started with -sb on each range's keyframe
    QTest::addColumn<QStringList>("byTime"); // copies started with -ss

    QTest::newRow("MPEG-2") << u"small-stretches.ts"_s
                            << QStringList {u"small-stretches.mp4"_s, u"small-stretches.mkv"_s};
    QTest::newRow("H.264") << u"h264-stretches.ts"_s
                           << QStringList {u"h264-stretches.mp4"_s, u"h264-stretches.mkv"_s};
}

// MP4 and Matroska copies, whose ranges start by time, give the ranges, frames, timeline, field
// order and answer of the same spread run of the transport stream, whose ranges start on a byte
void PiecesTest::spreadShareByTimeGivesTheSameRanges()
{
    QFETCH(QString, byBytes);
    QFETCH(QStringList, byTime);

    QStringList arguments {u"--json"_s, u"--percent"_s, u"90"_s, u"--spread"_s, u"4"_s};
    for (const QString &clip : QStringList {byBytes} + byTime)
        arguments.append(m_clips.filePath(clip));
    const CliRun run = runCli(arguments, 180000);
    QCOMPARE(run.exitCode, 0);
    const QJsonArray objects = QJsonDocument::fromJson(run.out.toUtf8()).array();
    QCOMPARE(objects.size(), byTime.size() + 1);
    const QJsonObject expected = objects.at(0).toObject();
    QCOMPARE(expected.value(u"spread"_s)[u"ranges"_s].toInt(), 4);
    QCOMPARE(expected.value(u"spread"_s)[u"notes"_s].toArray(), QJsonArray());
    QCOMPARE(expected.value(u"insight"_s)[u"timeline"_s][u"ranges"_s].toArray().size(), 4);
    // The command names its source, and the container's own facts (its duration as the probe
    // reads it) are the container's: the rest is the same for every copy
    const auto comparable = [](QJsonObject object) {
        QJsonObject insight = object.value(u"insight"_s).toObject();
        QJsonObject suggestion = insight.value(u"suggestion"_s).toObject();
        suggestion.remove(u"command"_s);
        insight.insert(u"suggestion"_s, suggestion);
        object.insert(u"insight"_s, insight);
        object.remove(u"source"_s);
        object.remove(u"path"_s);
        return object;
    };
    for (qsizetype i = 1; i < objects.size(); ++i) {
        const QJsonObject object = comparable(objects.at(i).toObject());
        for (const QString &key : comparable(expected).keys()) {
            QVERIFY2(object.value(key) == comparable(expected).value(key),
                qPrintable(byTime.at(i - 1) + u": "_s + key + u" differs: "_s
                    + QString::fromUtf8(QJsonDocument(object.value(key).toObject()).toJson())));
        }
    }
}

// Without --spread a share cut short is taken as ten ranges across the source; --spread 1
// takes it from the start, as a source played whole is, which says nothing of a spread
void PiecesTest::defaultShareIsSpread()
{
    const QString source = m_clips.filePath(u"h264-stretches.mkv"_s);
    const CliRun spread = runCli({u"--json"_s, u"--percent"_s, u"90"_s, source}, 180000);
    const CliRun fromStart
        = runCli({u"--json"_s, u"--percent"_s, u"90"_s, u"--spread"_s, u"1"_s, source}, 180000);
    const CliRun whole = runCli({u"--percent"_s, u"90"_s, m_clips.filePath(u"telecined.mpg"_s)});
    QCOMPARE(spread.exitCode, 0);
    QCOMPARE(fromStart.exitCode, 0);
    QCOMPARE(whole.exitCode, 0);

    const QJsonObject spreadObject = QJsonDocument::fromJson(spread.out.toUtf8())[0].toObject();
    QCOMPARE(spreadObject.value(u"spread"_s)[u"ranges"_s].toInt(), 10);
    QCOMPARE(spreadObject.value(u"spread"_s)[u"notes"_s].toArray(), QJsonArray());
    const QJsonArray ranges
        = spreadObject.value(u"insight"_s)[u"timeline"_s][u"ranges"_s].toArray();
    QCOMPARE(ranges.size(), 10);
    // Ten of 10.7 s (90 % of 119.5 s, cut to whole seconds), one in the middle of each tenth
    for (qsizetype k = 0; k < ranges.size(); ++k) {
        const double start = ranges.at(k)[u"start"_s][u"seconds"_s].toDouble();
        const double end = ranges.at(k)[u"end"_s][u"seconds"_s].toDouble();
        QVERIFY2(std::abs((start - 12.0 * k) - (12.0 * (k + 1) - end)) < 0.2 && end - start > 10.5
                && end - start < 10.8,
            qPrintable(u"range %1: %2 s to %3 s"_s.arg(k).arg(start).arg(end)));
    }

    const QJsonObject fromStartObject
        = QJsonDocument::fromJson(fromStart.out.toUtf8())[0].toObject();
    QVERIFY(!fromStartObject.contains(u"spread"_s));
    QVERIFY(!fromStartObject.value(u"insight"_s)[u"timeline"_s].toObject().contains(u"ranges"_s));
    // From the start, the timeline ends where the share does, at 107 s
    QVERIFY(fromStartObject.value(u"insight"_s)[u"timeline"_s][u"segments"_s]
                .toArray()
                .last()[u"end"_s][u"seconds"_s]
                .toDouble()
        < 108.0);
    QCOMPARE(whole.out.count(u"ranges across the source"_s), 0);
    QCOMPARE(whole.out.count(u"from the start"_s), 0);
}

QTEST_GUILESS_MAIN(PiecesTest)
#include "tst_pieces.moc"

// Every container the player reads, end to end with the real MPlayer and FFmpeg: short streams
// copied without coding them anew into each container that takes them get what their first copy
// gets, and files of other codecs, picture sizes, frame rates and timestamps get the answers
// their making tells (scripts/make-container-clips.sh, kept in the build tree once made).

#include "cadence/pullupcapture.h"
#include "clitools.h"
#include "run/player.h"
#include "run/playercommand.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <cmath>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// A stream, the container it was made in, and those it is copied into
struct Stream
{
    QString name;
    QString first;
    QStringList copies;
};

const QList<Stream> &streams()
{
    static const QList<Stream> all {
        {u"tc"_s, u"mpg"_s,
            {u"vob"_s, u"ts"_s, u"m2ts"_s, u"mts"_s, u"mp4"_s, u"m4v"_s, u"mov"_s, u"mkv"_s,
                u"avi"_s, u"m2v"_s}},
        {u"ibff"_s, u"mpg"_s,
            {u"vob"_s, u"ts"_s, u"m2ts"_s, u"mts"_s, u"mp4"_s, u"m4v"_s, u"mov"_s, u"mkv"_s,
                u"avi"_s, u"m2v"_s}},
        // FFmpeg cannot write H.264 into MPEG-PS
        {u"h264i"_s, u"mkv"_s,
            {u"ts"_s, u"m2ts"_s, u"mts"_s, u"mp4"_s, u"m4v"_s, u"mov"_s, u"avi"_s, u"264"_s}},
        {u"h264p"_s, u"mkv"_s,
            {u"ts"_s, u"m2ts"_s, u"mts"_s, u"mp4"_s, u"m4v"_s, u"mov"_s, u"avi"_s, u"264"_s}},
    };
    return all;
}

// The files of the folder that are analysed whole; the recording of ten hours is analysed by a
// share, and the parts of others are not analysed on their own
QStringList wholeFiles(const QString &folder)
{
    QStringList files;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        const QString name = file.fileName();
        if (!name.contains(u".part."_s) && name != u"tc-10h.ts"_s
            && !name.startsWith(u"recording-"_s) && name != u"film.m2v"_s)
            files.append(file.filePath());
    }
    return files;
}

QHash<QString, QJsonObject> resultsByName(const CliRun &run)
{
    QHash<QString, QJsonObject> results;
    for (const QString &line : run.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject source = QJsonDocument::fromJson(line.toUtf8()).object();
        results.insert(QFileInfo(source.value(u"path").toString()).fileName(), source);
    }
    return results;
}

QJsonObject insightOf(const QJsonObject &source)
{
    return source.value(u"insight").toObject();
}

QJsonArray segmentsOf(const QJsonObject &source)
{
    return insightOf(source).value(u"timeline").toObject().value(u"segments").toArray();
}

int analysedFramesOf(const QJsonObject &source)
{
    return insightOf(source).value(u"timeline").toObject().value(u"analysedFrames").toInt();
}

double analysedSecondsOf(const QJsonObject &source)
{
    const QJsonArray segments = segmentsOf(source);
    return segments.isEmpty()
        ? 0.0
        : segments.last().toObject().value(u"end").toObject().value(u"seconds").toDouble();
}

QStringList warningCodesOf(const QJsonObject &source)
{
    QStringList codes;
    for (const QJsonValue &warning : insightOf(source).value(u"warnings").toArray())
        codes.append(warning.toObject().value(u"code").toString());
    return codes;
}

// The retained lines as the analysis reads them: a status line by its position and frame
// counter, since the rest of it is the player's processor load
QStringList readLines(const PullupLines &lines)
{
    QStringList read;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines.at(i);
        if (!line.startsWith("V:")) {
            read.append(QString::fromLatin1(line));
        } else if (const std::optional<StatusUpdate> update = statusUpdateOf(line)) {
            read.append(u"V: %1 %2"_s.arg(update->tenths).arg(update->decodedFrames));
        } else {
            read.append(u"V: unread"_s);
        }
    }
    return read;
}

QString describe(const QJsonObject &source)
{
    return QString::fromUtf8(QJsonDocument(source).toJson(QJsonDocument::Compact));
}

} // namespace

class ContainerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copiesAgree_data();
    void copiesAgree();
    void otherFiles_data();
    void otherFiles();
    void shareOfABroadcastRecording();
    void longFilesInPieces();
    void lumaOnlyBlendKeepsTheLines_data();
    void lumaOnlyBlendKeepsTheLines();

private:
    QString m_folder;
    QHash<QString, QJsonObject> m_results;
};

void ContainerTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(u"mplayer"_s).isEmpty(),
        "MPlayer is needed (Debian's package mplayer; ./test installs it)");
    QVERIFY2(!QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty(),
        "ffmpeg is needed to make the clips (./test installs it)");
    m_folder = QStringLiteral(TEST_CLIP_CACHE "/containers");
    const QString failure = makeContainerClips(m_folder);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const QStringList files = wholeFiles(m_folder);
    const CliRun run = runCli(QStringList {u"--jsonl"_s, u"--percent"_s, u"100"_s, u"--jobs"_s,
                                  QString::number(qMax(2, QThread::idealThreadCount()))}
            + files,
        280000);
    // One file has a single frame, which gets no verdict
    QVERIFY2(run.exitCode == 1 && !run.crashed, qPrintable(run.err));
    m_results = resultsByName(run);
    QCOMPARE(m_results.size(), files.size());
}

void ContainerTest::copiesAgree_data()
{
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("first");
    for (const Stream &stream : streams()) {
        const QString first = stream.name + u'.' + stream.first;
        for (const QString &extension : stream.copies) {
            const QString copy = stream.name + u'.' + extension;
            QTest::newRow(qPrintable(copy)) << copy << first;
        }
    }
    // The same picture coded in VP9: a copy of the progressive stream in all but its coding
    QTest::newRow("vp9.webm") << u"vp9.webm"_s << u"h264p.mkv"_s;
    // Soft pulldown, in a transport stream as broadcast and in a DVD's program stream
    QTest::newRow("soft.ts") << u"soft.ts"_s << u"soft.mpg"_s;
}

// The verdict, the family, the insight's summary and segments and the content's field order of
// a copy are its first copy's; its segments end where the first's do, give or take the frames
// that containers keep back at a stream's ends
void ContainerTest::copiesAgree()
{
    QFETCH(QString, copy);
    QFETCH(QString, first);
    const QJsonObject got = m_results.value(copy);
    const QJsonObject expected = m_results.value(first);
    QVERIFY2(got.contains(u"verdict"), qPrintable(describe(got)));
    QVERIFY2(expected.contains(u"verdict"), qPrintable(describe(expected)));
    if (copy != u"vp9.webm"_s)
        QCOMPARE(got.value(u"verdict").toString(), expected.value(u"verdict").toString());
    QCOMPARE(got.value(u"family").toString(), expected.value(u"family").toString());
    QCOMPARE(insightOf(got).value(u"summary").toString(),
        insightOf(expected).value(u"summary").toString());
    QCOMPARE(insightOf(got).value(u"fieldOrder").toObject().value(u"content").toString(),
        insightOf(expected).value(u"fieldOrder").toObject().value(u"content").toString());
    // idet counts the frames the passes count, soft pulldown's flags or not: its call on each
    // frame takes part in every copy
    for (const QJsonValue &warning : insightOf(got).value(u"warnings").toArray())
        QVERIFY2(warning.toObject().value(u"code").toString() != u"idet-frames"_s,
            qPrintable(warning.toObject().value(u"text").toString()));
    QVERIFY2(
        insightOf(got).value(u"answer").toObject().value(u"restsOn").toArray().contains(u"idet"_s),
        qPrintable(describe(got)));

    const QJsonArray gotSegments = segmentsOf(got);
    const QJsonArray expectedSegments = segmentsOf(expected);
    QVERIFY2(!gotSegments.isEmpty(), qPrintable(describe(got)));
    QCOMPARE(gotSegments.size(), expectedSegments.size());
    for (qsizetype i = 0; i < gotSegments.size(); ++i) {
        const QJsonObject a = gotSegments.at(i).toObject();
        const QJsonObject b = expectedSegments.at(i).toObject();
        QCOMPARE(a.value(u"type").toString(), b.value(u"type").toString());
        for (const QString &end : {u"firstFrame"_s, u"endFrame"_s}) {
            QVERIFY2(std::abs(a.value(end).toInt() - b.value(end).toInt()) <= 3,
                qPrintable(u"%1 %2 against %3"_s.arg(end)
                               .arg(a.value(end).toInt())
                               .arg(b.value(end).toInt())));
        }
    }
    QVERIFY(std::abs(analysedFramesOf(got) - analysedFramesOf(expected)) <= 3);
}

void ContainerTest::otherFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("summary"); // empty: the file gets no verdict
    QTest::addColumn<QStringList>("codes"); // warnings it must have among its others
    QTest::addColumn<int>("frames"); // about as many decoded frames analysed; 0: not checked
    QTest::addColumn<double>("seconds"); // about as long; 0: not checked

    // All 120 frames of 4 s, but the last that the filter holds back
    QTest::newRow("Ogg/Theora") << u"theora.ogv"_s << u"progressive"_s << QStringList {} << 119
                                << 4.0;
    QTest::newRow("raw MPEG-1") << u"mpeg1.m1v"_s << u"progressive"_s << QStringList {} << 119
                                << 4.0;
    QTest::newRow("MPEG-1 in MPEG-PS")
        << u"mpeg1.mpg"_s << u"progressive"_s << QStringList {} << 119 << 4.0;
    QTest::newRow("ProRes in Matroska")
        << u"prores.mkv"_s << u"progressive"_s << QStringList {} << 119 << 4.0;
    // Heights the filter refuses, cropped at the bottom: 486 to 484, 450 to 448
    QTest::newRow("D1 of 486 lines, interlaced")
        << u"d1-486.mpg"_s << u"interlaced"_s << QStringList {u"cropped"_s} << 119 << 4.0;
    QTest::newRow("450 lines") << u"pan-450.mp4"_s << u"progressive"_s << QStringList {u"cropped"_s}
                               << 119 << 4.0;
    // 60 frames at 30 a second, then 60 at 15: 120 frames over 6 s, however the container keeps
    // the gaps (AVI writes an empty chunk for each frame not there)
    QTest::newRow("variable frame rate, MP4")
        << u"vfr.mp4"_s << u"progressive"_s << QStringList {u"cropped"_s} << 120 << 6.0;
    QTest::newRow("variable frame rate, AVI")
        << u"vfr.avi"_s << u"progressive"_s << QStringList {u"cropped"_s} << 120 << 6.0;
    // Two recordings of 4 s, the second's timestamps ten hours earlier than the first's end
    QTest::newRow("two recordings joined")
        << u"joined.ts"_s << u"interlaced"_s << QStringList {u"timestamps"_s} << 239 << 8.0;
    // Cut a third in: the first pictures that cannot be decoded go, the rest is analysed
    QTest::newRow("a recording cut mid-GOP")
        << u"cut.ts"_s << u"interlaced"_s << QStringList {} << 0 << 0.0;
    // 96 film frames of 4 s, shown by their flags as 120 frames of 3:2 pulldown
    QTest::newRow("soft pulldown")
        << u"soft.mpg"_s << u"telecine"_s << QStringList {u"soft-pulldown"_s} << 95 << 4.0;
    QTest::newRow("a single frame")
        << u"one-frame.mpg"_s << QString() << QStringList {} << 0 << 0.0;
}

void ContainerTest::otherFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, summary);
    QFETCH(QStringList, codes);
    QFETCH(int, frames);
    QFETCH(double, seconds);
    const QJsonObject got = m_results.value(file);
    if (summary.isEmpty()) {
        QCOMPARE(got.value(u"error").toString(),
            u"No video frames were analysed in %1: it is too short to show a cadence (the "
            "pullup filter needs three frames or more)."_s.arg(QDir(m_folder).filePath(file)));
        return;
    }
    QVERIFY2(got.contains(u"verdict"), qPrintable(describe(got)));
    QCOMPARE(insightOf(got).value(u"summary").toString(), summary);
    QVERIFY2(!segmentsOf(got).isEmpty(), qPrintable(describe(got)));
    const QStringList warnings = warningCodesOf(got);
    for (const QString &code : codes)
        QVERIFY2(warnings.contains(code), qPrintable(warnings.join(u' ')));
    if (frames > 0)
        QVERIFY2(std::abs(analysedFramesOf(got) - frames) <= 2,
            qPrintable(QString::number(analysedFramesOf(got))));
    if (seconds > 0.0)
        QVERIFY2(std::abs(analysedSecondsOf(got) - seconds) <= 0.25,
            qPrintable(QString::number(analysedSecondsOf(got))));
}

// A broadcast recording starts hours into its timestamps, which the player's -endpos counts: half
// of 202 s stops after 101 s of video, neither at once nor never
void ContainerTest::shareOfABroadcastRecording()
{
    const QString recording = QDir(m_folder).filePath(u"tc-10h.ts"_s);
    // The share from its start, where -endpos ends it
    const CliRun run
        = runCli({u"--jsonl"_s, u"--percent"_s, u"50"_s, u"--spread"_s, u"1"_s, recording}, 120000);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QJsonObject got = resultsByName(run).value(u"tc-10h.ts"_s);
    QCOMPARE(got.value(u"family").toString(), u"telecine"_s);
    QCOMPARE(insightOf(got).value(u"summary").toString(), u"telecine"_s);
    QVERIFY2(std::abs(analysedSecondsOf(got) - 101.0) < 1.0,
        qPrintable(QString::number(analysedSecondsOf(got))));

    // The log shows the command as ever, the share in whole seconds of the source
    const CliRun log = runCli({u"--log"_s, u"--percent"_s, u"50"_s, recording}, 120000);
    QVERIFY2(log.out.contains(u" -demuxer 35 -endpos 101 -nosound "_s), qPrintable(log.out));
}

// The two files long enough for pieces get the whole run's answers in them: the broadcast
// recording of ten hours' timestamps, and two recordings joined with cat, whose timestamps start
// again (idet cannot place its pieces there, and runs whole) and whose pass 1 has a seam a field
// off, repaired by playing the piece before it on
void ContainerTest::longFilesInPieces()
{
    const QStringList files {
        QDir(m_folder).filePath(u"tc-10h.ts"_s), QDir(m_folder).filePath(u"joined.ts"_s)};
    const QStringList common {u"--jsonl"_s, u"--percent"_s, u"100"_s, u"--jobs"_s, u"2"_s};
    const CliRun whole = runCli(common + QStringList {u"--pieces"_s, u"1"_s} + files, 120000);
    const CliRun pieced = runCli(common + QStringList {u"--pieces"_s, u"8"_s} + files, 120000);
    QVERIFY2(whole.exitCode == 0, qPrintable(whole.err));
    QVERIFY2(pieced.exitCode == 0, qPrintable(pieced.err));
    const QHash<QString, QJsonObject> wholeResults = resultsByName(whole);
    const QHash<QString, QJsonObject> piecedResults = resultsByName(pieced);

    const QJsonObject recording = piecedResults.value(u"tc-10h.ts"_s);
    QCOMPARE(recording.value(u"pieces"_s)[u"count"_s].toInt(), 8);
    QCOMPARE(recording.value(u"pieces"_s)[u"playedWholeBecause"_s].toArray(), QJsonArray());
    QCOMPARE(recording.value(u"pieces"_s)[u"repaired"_s].toArray(), QJsonArray());
    const QJsonObject joined = piecedResults.value(u"joined.ts"_s);
    QCOMPARE(joined.value(u"pieces"_s)[u"playedWholeBecause"_s].toArray(),
        QJsonArray {u"idet: the frames of piece 2 of 2 do not follow each other"_s});
    QCOMPARE(joined.value(u"pieces"_s)[u"repaired"_s].toArray(),
        QJsonArray {u"pass 1: the seam at frame 110"_s});
    for (const QString &name : {u"tc-10h.ts"_s, u"joined.ts"_s}) {
        QJsonObject object = piecedResults.value(name);
        object.remove(u"pieces"_s);
        QCOMPARE(object, wholeResults.value(name));
    }
}

void ContainerTest::lumaOnlyBlendKeepsTheLines_data()
{
    QTest::addColumn<QString>("file");
    // A stream of each kind in each of its demuxers, and the files of other codecs and pictures
    for (const char *name : {"tc.mpg", "tc.ts", "tc.mkv", "ibff.mpg", "ibff.mp4", "ibff.avi",
             "h264i.mkv", "h264i.ts", "h264p.mp4", "soft.mpg", "mpeg1.mpg", "prores.mkv",
             "theora.ogv", "vp9.webm", "joined.ts", "cut.ts", "d1-486.mpg"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Pass 2 blends only luma for MPlayer 1.x (pp=lb:y): the pullup filter's metrics read luma
// alone, so its lines must be those of the full blend (pp=lb), line for line
void ContainerTest::lumaOnlyBlendKeepsTheLines()
{
    QFETCH(QString, file);
    const Player player = findPlayer();
    QVERIFY(player.isFound());
    if (player.flavour != Player::Flavour::MPlayer1)
        QSKIP("only MPlayer 1.x is given the luma-only blend");

    const QString path = m_folder + u'/' + file;
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    PlayerCommand command = analyseCommand(path, 2, 100.0, 0.0, 1);
    // A picture the filter refuses is cropped, as a run does after the refusal
    if (file == u"d1-486.mpg"_s)
        command.filteredPicture = QSize(720, 484);
    const QStringList lumaOnly = command.arguments(player);
    QStringList fullBlend = lumaOnly;
    const qsizetype chain = fullBlend.indexOf(u"-vf"_s) + 1;
    QVERIFY(chain > 0 && fullBlend[chain].endsWith(lumaOnlyBlendChain));
    fullBlend[chain].replace(lumaOnlyBlendChain, u"pp=lb,pullup"_s);

    QProcess players[2];
    PullupCapture captures[2];
    const QStringList *arguments[2] = {&lumaOnly, &fullBlend};
    for (int i = 0; i < 2; ++i) {
        makeChildOfThisProgram(players[i]);
        players[i].setProcessChannelMode(QProcess::SeparateChannels);
        players[i].setStandardErrorFile(QProcess::nullDevice());
        players[i].start(player.program, *arguments[i]);
    }
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(players[i].waitForFinished(120000), qPrintable(players[i].errorString()));
        captures[i].feed(players[i].readAllStandardOutput());
        captures[i].finish();
    }
    QVERIFY(captures[0].lines().hasFilterLines());
    QCOMPARE(readLines(captures[0].lines()), readLines(captures[1].lines()));
}

QTEST_GUILESS_MAIN(ContainerTest)
#include "tst_containers.moc"

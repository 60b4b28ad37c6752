// The batch of the core run against the stand-in player: how many players run at a time, that
// results are handed on in the order of the sources whatever order they finish in, that the
// probes of all sources come first, and that an aborted batch leaves no player behind.

#include "report/runnotetext.h"
#include "run/batchanalysis.h"
#include "standin.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// The recorded passes of one second of a telecined clip: "telecine (2)"
QString recordedPass(int pass)
{
    return u"file " TEST_DATA_DIR "/mplayer-telecined-pass%1.txt\n"_s.arg(pass);
}

// What a batch handed on, in the order it did
struct Handed
{
    QStringList probes;
    QStringList sources;
    QStringList verdictsOrErrors;
    QList<int> pieces;
    QStringList pieceFallbacks;
    QStringList pieceRepairs;
    QStringList spreadNotes;
    bool finished = false;
};

// Runs the batch to its end; calls watch every millisecond while it runs
Handed run(BatchAnalysis &batch, const std::function<void()> &watch = {}, int timeoutMs = 20000)
{
    Handed handed;
    QObject::connect(&batch, &BatchAnalysis::probeReady,
        [&](const SourceResult &result) { handed.probes.append(result.source); });
    QObject::connect(&batch, &BatchAnalysis::sourceReady, [&](const SourceResult &result) {
        handed.sources.append(result.source);
        handed.verdictsOrErrors.append(
            result.hasVerdict() ? result.classification->decision.verdict : result.error);
        handed.pieces.append(result.pieces);
        handed.pieceFallbacks += runNoteTexts(result.pieceFallbacks);
        handed.pieceRepairs += runNoteTexts(result.pieceRepairs);
        handed.spreadNotes += runNoteTexts(result.spreadNotes);
    });
    QEventLoop loop;
    QObject::connect(&batch, &BatchAnalysis::finished, &loop, [&] {
        handed.finished = true;
        loop.quit();
    });
    QTimer poll;
    poll.setInterval(1);
    if (watch)
        QObject::connect(&poll, &QTimer::timeout, watch);
    poll.start();
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    batch.start();
    loop.exec();
    return handed;
}

bool isProbe(const StandinPlayer::Invocation &invocation)
{
    return invocation.arguments.contains(u"-identify"_s);
}

} // namespace

class BatchTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void playersAtATime_data();
    void playersAtATime();
    void decoderThreadsFollowTheCodec_data();
    void decoderThreadsFollowTheCodec();
    void resultsInSourceOrder();
    void probesComeFirst();
    void emptyBatch();
    void piecesThatDoNotJoin_data();
    void piecesThatDoNotJoin();
    void spreadRangesThatGiveNothing_data();
    void spreadRangesThatGiveNothing();
    void abortLeavesNoPlayer();
    void abortFromWhereAResultIsTaken();
    void verdictThatDiffers_data();
    void verdictThatDiffers();

private:
    QString source(const QString &name) { return writeFile(m_folder->filePath(name)); }

    std::unique_ptr<QTemporaryDir> m_folder;
    const Player m_player {QStringLiteral(STANDIN_PLAYER), Player::Flavour::MPlayer2};
};

void BatchTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
}

void BatchTest::playersAtATime_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
    QTest::newRow("more jobs than sources") << 8;
}

// Every pass lasts a while, so that the players that run side by side can be seen
void BatchTest::playersAtATime()
{
    QFETCH(int, jobs);
    StandinPlayer player;
    QStringList sources;
#ifdef Q_OS_WIN
    // Under Wine a process takes a good part of 150 ms to start
    const QString pause = u"sleep 600\n"_s;
#else
    const QString pause = u"sleep 150\n"_s;
#endif
    for (int i = 0; i < 5; ++i) {
        sources.append(source(u"clip%1.mpg"_s.arg(i)));
        StandinPlayer::writeScript(sources.last(), u"pass1"_s, pause + recordedPass(1));
        StandinPlayer::writeScript(sources.last(), u"pass2"_s, pause + recordedPass(2));
    }

    BatchAnalysis batch(sources, 100.0, jobs, m_player);
    int mostPlayersAtOnce = 0;
    int mostSourcesAtOnce = 0;
    const Handed handed = run(batch, [&] {
        int players = 0;
        QSet<QString> playing;
        for (const StandinPlayer::Invocation &invocation : player.invocations()) {
            if (!processExists(invocation.pid))
                continue;
            ++players;
            for (const QString &argument : invocation.arguments) {
                if (sources.contains(argument))
                    playing.insert(argument);
            }
        }
        mostPlayersAtOnce = qMax(mostPlayersAtOnce, players);
        mostSourcesAtOnce = qMax(mostSourcesAtOnce, int(playing.size()));
    });

    QVERIFY(handed.finished);
    QCOMPARE(handed.sources, sources);
    QCOMPARE(handed.verdictsOrErrors, QStringList(5, u"telecine (2)"_s));
    QCOMPARE(player.invocations().size(), 10);
    // --jobs counts sources; each plays its two passes at once
    const QString seen
        = u"%1 players of %2 sources"_s.arg(mostPlayersAtOnce).arg(mostSourcesAtOnce);
    QVERIFY2(mostSourcesAtOnce <= jobs, qPrintable(seen));
    QVERIFY2(mostSourcesAtOnce >= qMin(jobs, 5) - (jobs > 1 ? 1 : 0), qPrintable(seen));
    QVERIFY2(mostPlayersAtOnce <= 2 * mostSourcesAtOnce, qPrintable(seen));
    QVERIFY2(mostPlayersAtOnce >= 2 * mostSourcesAtOnce - (jobs > 1 ? 1 : 0), qPrintable(seen));
}

void BatchTest::decoderThreadsFollowTheCodec_data()
{
    QTest::addColumn<QString>("codec"); // as ffprobe names it; empty: it tells none
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QString>("threads");
    for (const int jobs : {1, 8}) {
        QTest::addRow("MPEG-2, --jobs %d", jobs) << u"mpeg2video"_s << jobs << u"1"_s;
        QTest::addRow("H.264, --jobs %d", jobs) << u"h264"_s << jobs << u"6"_s;
        QTest::addRow("no codec told, --jobs %d", jobs) << QString() << jobs << u"6"_s;
    }
}

// Each player's decoder threads are those of its source's codec, which ffprobe tells before the
// passes start, whatever else runs beside them and whatever the processors
void BatchTest::decoderThreadsFollowTheCodec()
{
    QFETCH(QString, codec);
    QFETCH(int, jobs);
    QFETCH(QString, threads);
    StandinPlayer player;
    QStringList sources;
    for (int i = 0; i < 3; ++i) {
        sources.append(source(u"clip%1.mpg"_s.arg(i)));
        StandinPlayer::writeScript(sources.last(), u"pass1"_s, recordedPass(1));
        StandinPlayer::writeScript(sources.last(), u"pass2"_s, recordedPass(2));
        // ffprobe takes its time: no player may start before it has told
        StandinPlayer::writeScript(sources.last(), u"fieldorder"_s,
            u"sleep 200\n"_s
                + (codec.isEmpty() ? QString() : u"out codec_name=%1\\n\n"_s.arg(codec)));
    }
    BatchAnalysis batch(sources, 100.0, jobs, m_player);
    const Handed handed = run(batch);
    QVERIFY(handed.finished);
    QCOMPARE(handed.verdictsOrErrors, QStringList(3, u"telecine (2)"_s));
    QCOMPARE(player.invocations().size(), 6);
    for (const StandinPlayer::Invocation &invocation : player.invocations()) {
        const qsizetype at = invocation.arguments.indexOf(u"-lavdopts"_s);
        QVERIFY(at >= 0);
        QCOMPARE(invocation.arguments.value(at + 1), u"threads="_s + threads);
    }
}

// The first source's player goes on only once the third one's runs: the second must have
// finished, and been held back, for the third to start
void BatchTest::resultsInSourceOrder()
{
    StandinPlayer player;
    const QString first = source(u"first.mpg"_s);
    const QString second = source(u"second.mkv"_s);
    const QString third = source(u"third.avi"_s);
    const QString thirdStarted = m_folder->filePath(u"third-started"_s);
    StandinPlayer::writeScript(
        first, u"pass1"_s, u"wait "_s + thirdStarted + u'\n' + recordedPass(1));
    StandinPlayer::writeScript(first, u"pass2"_s, recordedPass(2));
    StandinPlayer::writeScript(second, u"pass1"_s, u"out Exiting... (End of file)\\n\n"_s);
    StandinPlayer::writeScript(
        third, u"pass1"_s, u"pidfile "_s + thirdStarted + u'\n' + recordedPass(1));
    StandinPlayer::writeScript(third, u"pass2"_s, recordedPass(2));

    BatchAnalysis batch({first, second, third}, 100.0, 2, m_player);
    const Handed handed = run(batch);

    QVERIFY(handed.finished);
    QCOMPARE(handed.sources, (QStringList {first, second, third}));
    QCOMPARE(handed.verdictsOrErrors,
        (QStringList {u"telecine (2)"_s,
            u"No video frames were analysed in "_s + second + u"; the player could not read it."_s,
            u"telecine (2)"_s}));
}

// At a share below 100 % every duration is known before the first pass; a probe that crashes
// leaves its source without passes, and the others go on
void BatchTest::probesComeFirst()
{
    StandinPlayer player;
    const QString first = source(u"first.mpg"_s);
    const QString crashing = source(u"crashing.mpg"_s);
    const QString last = source(u"last.mpg"_s);
    for (const QString &clip : {first, last}) {
        StandinPlayer::writeScript(clip, u"probe"_s, u"out ID_LENGTH=1010.00\\n\n"_s);
        StandinPlayer::writeScript(clip, u"pass1"_s, recordedPass(1));
        StandinPlayer::writeScript(clip, u"pass2"_s, recordedPass(2));
    }
    StandinPlayer::writeScript(crashing, u"probe"_s, u"signal SEGV\n"_s);

    BatchAnalysis batch({first, crashing, last}, 10.0, 2, m_player);
    const Handed handed = run(batch);

    QVERIFY(handed.finished);
    QCOMPARE(handed.probes, (QStringList {first, crashing, last}));
    QCOMPARE(handed.sources, (QStringList {first, crashing, last}));
    QCOMPARE(handed.verdictsOrErrors,
        (QStringList {u"telecine (2)"_s,
            u"MPlayer crashed with error code: %1 -> 1"_s.arg(crashCode("SEGV")),
            u"telecine (2)"_s}));

    const QList<StandinPlayer::Invocation> invocations = player.invocations();
    QCOMPARE(invocations.size(), 3 + 4);
    for (int i = 0; i < invocations.size(); ++i)
        QCOMPARE(isProbe(invocations.at(i)), i < 3);
    for (const StandinPlayer::Invocation &invocation : invocations.mid(3)) {
        QVERIFY(!invocation.arguments.contains(crashing));
        // The probed length cuts the passes
        QVERIFY(invocation.arguments.join(u' ').contains(u"-endpos 101"_s));
    }
}

void BatchTest::emptyBatch()
{
    StandinPlayer player;
    BatchAnalysis batch({}, 10.0, 4, m_player);
    const Handed handed = run(batch);
    QVERIFY(handed.finished);
    QVERIFY(handed.probes.isEmpty());
    QVERIFY(handed.sources.isEmpty());
    QVERIFY(player.invocations().isEmpty());
}

void BatchTest::abortLeavesNoPlayer()
{
    StandinPlayer player;
    const QString endless = source(u"endless.mkv"_s);
    const QString waiting = source(u"waiting.mkv"_s);
    // Both passes of the source run, and neither ends by itself
    StandinPlayer::writeScript(endless, u"any"_s, u"out V:   0.1   1/  1\\n\nhang\n"_s);

    BatchAnalysis batch({endless, waiting}, 100.0, 1, m_player);
    int handed = 0;
    bool finished = false;
    connect(&batch, &BatchAnalysis::sourceReady, this, [&] { ++handed; });
    connect(&batch, &BatchAnalysis::finished, this, [&] { finished = true; });
    batch.start();
    QTRY_COMPARE_WITH_TIMEOUT(player.invocations().size(), 2, 10000);
    for (const StandinPlayer::Invocation &invocation : player.invocations())
        QTRY_VERIFY(processExists(invocation.pid));

    batch.abort();
    for (const StandinPlayer::Invocation &invocation : player.invocations())
        QVERIFY2(!processExists(invocation.pid), "a player outlived the abort");
    QTest::qWait(50);
    QCOMPARE(handed, 0);
    QVERIFY(!finished);
    QCOMPARE(player.invocations().size(), 2);
}

// Whoever takes a result may end the batch there, as the tool does when its output fails
void BatchTest::abortFromWhereAResultIsTaken()
{
    StandinPlayer player;
    QStringList sources;
    for (const char *name : {"one.mpg", "two.mpg", "three.mpg"}) {
        sources.append(source(QLatin1String(name)));
        StandinPlayer::writeScript(sources.last(), u"pass1"_s, recordedPass(1));
        StandinPlayer::writeScript(sources.last(), u"pass2"_s, recordedPass(2));
    }
    StandinPlayer::writeScript(
        sources.at(1), u"pass1"_s, u"pidfile "_s + m_folder->filePath(u"pid"_s) + u"\nhang\n"_s);

    BatchAnalysis batch(sources, 100.0, 3, m_player);
    QStringList handed;
    connect(&batch, &BatchAnalysis::sourceReady, this, [&](const SourceResult &result) {
        handed.append(result.source);
        batch.abort();
    });
    batch.start();
    QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 10000);
    QTest::qWait(100);
    QCOMPARE(handed, QStringList {sources.first()});
    for (const StandinPlayer::Invocation &invocation : player.invocations())
        QVERIFY2(!processExists(invocation.pid), "a player outlived the abort");
}

void BatchTest::piecesThatDoNotJoin_data()
{
    QTest::addColumn<bool>("indexed"); // ffprobe gives a packet index
    QTest::addColumn<QString>("pieceStart"); // what each piece's player writes first
    QTest::addColumn<bool>("piecePlays"); // and whether the recorded pass follows
    QTest::addColumn<QStringList>("fallbacks");
    QTest::addColumn<QStringList>("repairs");
    QTest::addColumn<int>("players");

    // The stand-in's idet writes no frames: idet is run whole, and says why
    const QString idetWhole = u"idet: the first piece gave no frame duration"_s;
    // Every piece plays the same second from the source's start: two pieces of each pass, then
    // each pass whole
    QTest::newRow("pieces that start elsewhere")
        << true << QString() << true
        << QStringList {idetWhole, u"pass 1: piece 2 of 2 did not start on its keyframe"_s,
               u"pass 2: piece 2 of 2 did not start on its keyframe"_s}
        << QStringList {} << 6;
    // The same, but shown at the time of the second piece's keyframe: no seam lines up. The
    // first piece is played again over the second's share, which is then the whole pass.
    QTest::newRow("seams repaired")
        << true << u"out V:  27.8   1/  1\\n\n"_s << true << QStringList {idetWhole}
        << QStringList {u"pass 1: the seam at frame 698"_s, u"pass 2: the seam at frame 698"_s}
        << 6;
    QTest::newRow("pieces that crash")
        << true << u"signal SEGV\n"_s << false
        << QStringList {idetWhole, u"pass 1: piece 1 of 2 gave no lines"_s,
               u"pass 2: piece 1 of 2 gave no lines"_s}
        << QStringList {} << 6;
    QTest::newRow("no index: whole passes")
        << false << QString() << false << QStringList {} << QStringList {} << 2;
}

// Where the pieces do not give a pass, it is played whole: the verdict is the whole pass's, and
// the result says why
void BatchTest::piecesThatDoNotJoin()
{
    QFETCH(bool, indexed);
    QFETCH(QString, pieceStart);
    QFETCH(bool, piecePlays);
    QFETCH(QStringList, fallbacks);
    QFETCH(QStringList, repairs);
    QFETCH(int, players);

    StandinPlayer player;
    const QString clip = source(u"long.mpg"_s);
    for (int pass : {1, 2}) {
        StandinPlayer::writeScript(clip, u"pass%1"_s.arg(pass), recordedPass(pass));
        if (indexed) {
            StandinPlayer::writeScript(clip, u"pass%1.piece"_s.arg(pass),
                pieceStart + (piecePlays ? recordedPass(pass) : QString()));
        }
    }
    if (indexed) {
        // A minute at 25 frames a second, a keyframe every twelve
        StandinPlayer::writeScript(clip, u"packets"_s, packetIndexScript(1500, 12));
    }

    BatchAnalysis batch({clip}, 100.0, 1, m_player);
    batch.setPieces(2);
    const Handed handed = run(batch);
    QVERIFY(handed.finished);
    QCOMPARE(handed.verdictsOrErrors, QStringList {u"telecine (2)"_s});
    QCOMPARE(handed.pieces, QList<int> {indexed ? 2 : 1});
    QCOMPARE(handed.pieceFallbacks.join(u" / "), fallbacks.join(u" / "));
    QCOMPARE(handed.pieceRepairs.join(u" / "), repairs.join(u" / "));
    QCOMPARE(player.invocations().size(), players);
}

void BatchTest::spreadRangesThatGiveNothing_data()
{
    QTest::addColumn<QString>("range"); // what each range's player writes

    // Every range plays the same seconds from the source's start, none where its keyframe is
    QTest::newRow("ranges that start elsewhere") << recordedPass(1);
    QTest::newRow("ranges that crash") << u"signal SEGV\n"_s;
}

// A share spread across a source whose ranges give nothing in either pass is taken from the
// start after all, played whole as the share would be without ranges: the verdict is that
// pass's, and the result says why; no range runs beside more than three others
void BatchTest::spreadRangesThatGiveNothing()
{
    QFETCH(QString, range);

    StandinPlayer player;
    const QString clip = source(u"film.mpg"_s);
    StandinPlayer::writeScript(clip, u"probe"_s, u"out ID_LENGTH=1200.00\n\n"_s);
    for (int pass : {1, 2}) {
        StandinPlayer::writeScript(clip, u"pass%1"_s.arg(pass), recordedPass(pass));
        StandinPlayer::writeScript(clip, u"pass%1.piece"_s.arg(pass), range);
    }
    // Twenty minutes at 25 frames a second, a keyframe every second
    StandinPlayer::writeScript(clip, u"packets"_s, packetIndexScript(30000, 25));

    BatchAnalysis batch({clip}, 10.0, 1, m_player);
    batch.setPieces(3);
    batch.setSpread(4);
    int mostRangesAtOnce = 0;
    const Handed handed = run(batch, [&] {
        int ranges = 0;
        for (const StandinPlayer::Invocation &invocation : player.invocations())
            ranges += invocation.arguments.contains(u"-frames"_s) && processExists(invocation.pid);
        mostRangesAtOnce = qMax(mostRangesAtOnce, ranges);
    });
    QVERIFY(handed.finished);
    QCOMPARE(handed.verdictsOrErrors, QStringList {u"telecine (2)"_s});
    QStringList notes;
    for (int k = 1; k <= 4; ++k) {
        notes.append(u"range %1 of 4 (%2) left out: a pass gave no lines for it, or did not "
                     "start on its keyframe"_s.arg(k)
                         .arg(timecode(300.0 * (k - 1) + 135.0)));
    }
    notes.append(u"taken from the start: no range gave lines in both passes"_s);
    QCOMPARE(handed.spreadNotes, notes);
    // The probe, four ranges of each pass, then each pass whole
    QCOMPARE(player.invocations().size(), 1 + 8 + 2);
    QVERIFY2(mostRangesAtOnce <= 2 * 3, qPrintable(QString::number(mostRangesAtOnce)));
    // The passes whole are the share's: they stop where it ends
    const QStringList whole = player.invocations().last().arguments;
    QVERIFY2(whole.contains(u"-endpos"_s) && !whole.contains(u"-frames"_s),
        qPrintable(whole.join(u' ')));
}

void BatchTest::verdictThatDiffers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<Family>("verdict");
    QTest::addColumn<bool>("differs");
    QTest::newRow("progressive, progressive") << u"progressive"_s << Family::Progressive << false;
    QTest::newRow("progressive, telecine") << u"progressive"_s << Family::Telecine << true;
    QTest::newRow("interlaced, interlaced") << u"interlaced"_s << Family::Interlaced << false;
    QTest::newRow("interlaced, field-blended") << u"interlaced"_s << Family::FieldBlended << true;
    QTest::newRow("telecine, telecine") << u"telecine"_s << Family::Telecine << false;
    QTest::newRow("telecine, mixed") << u"telecine"_s << Family::Mixed << true;
    QTest::newRow("mixed, mixed") << u"mixed"_s << Family::Mixed << false;
    QTest::newRow("mixed, interlaced") << u"mixed"_s << Family::Interlaced << true;
    // A broken cadence is no verdict's family
    QTest::newRow("irregular, telecine") << u"irregular"_s << Family::Telecine << true;
    // Answers that name no family: the verdict is not taken, so there is nothing to differ from
    QTest::newRow("too-short") << u"too-short"_s << Family::Telecine << false;
    QTest::newRow("no-motion") << u"no-motion"_s << Family::Progressive << false;
    QTest::newRow("undetermined") << u"undetermined"_s << Family::Interlaced << false;
}

void BatchTest::verdictThatDiffers()
{
    QFETCH(QString, answer);
    QFETCH(Family, verdict);
    QFETCH(bool, differs);
    SourceResult result;
    QVERIFY(!result.verdictDiffers());
    Classification classification;
    classification.decision.family = verdict;
    // The verdict's text is of another family: only the families count
    classification.decision.verdict = u"interlaced (7)"_s;
    result.classification = classification;
    Insight insight;
    const std::optional<Summary> family = summaryNamed(answer);
    QVERIFY(family);
    insight.answer.family = *family;
    result.insight = insight;
    QCOMPARE(result.verdictDiffers(), differs);
}

QTEST_GUILESS_MAIN(BatchTest)
#include "tst_batch.moc"

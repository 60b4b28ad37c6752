// How long a source's analysis waits for FFmpeg, with the stand-in player and stand-in FFmpeg
// tools: idet slower than the passes is heard while the deadline scaled to the share
// allows; the key frames' slow flags do not hold idet back; a tool that hangs is given up on by
// the deadline, said so, and ended.

#include "run/playerwatchdog.h"
#include "run/runlog.h"
#include "sourceruns.h"
#include "standin.h"

#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class FieldOrderWaitTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void waitsForFfmpegByTheShare_data();
    void waitsForFfmpegByTheShare();
    void looksScaledBackAboveStandardHeights_data();
    void looksScaledBackAboveStandardHeights();

private:
    const Player m_player {QStringLiteral(STANDIN_PLAYER), Player::Flavour::MPlayer2};
};

void FieldOrderWaitTest::cleanup()
{
    PlayerWatchdog::setStallTimeout(60s);
}

void FieldOrderWaitTest::waitsForFfmpegByTheShare_data()
{
    // {started}: a file the tool's script makes as it starts, {idet}: idet's recorded counts
    QTest::addColumn<QString>("keyframes");
    QTest::addColumn<QString>("idet");
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<bool>("told"); // idet's counts come through
    QTest::addColumn<QString>("running"); // the script whose tool must end with the run

    const QString idet = u"file {idet}\n"_s;
    const QString flags = u"out 1,1\\n1,1\\n\n"_s;
    // 13 s of the short mixed clip played: one stall timeout after the passes
    QTest::newRow("idet slower than the passes, within the deadline")
        << flags << u"sleep 1500\n"_s + idet << 60000 << true << QString();
    // Decoding every frame of an intra-only codec for its flags: idet starts beside it
    QTest::newRow("the key frames' flags wait for idet to start")
        << u"wait {started}\n"_s + flags << u"pidfile {started}\n"_s + idet << 1000 << true
        << QString();
    QTest::newRow("idet hangs") << flags << u"pidfile {started}\nhang\n"_s << 300 << false
                                << u"idet"_s;
    QTest::newRow("the key frames' flags hang")
        << u"pidfile {started}\nhang\n"_s << idet << 300 << false << u"keyframes"_s;
}

void FieldOrderWaitTest::waitsForFfmpegByTheShare()
{
    QFETCH(QString, keyframes);
    QFETCH(QString, idet);
    QFETCH(int, stallMs);
    QFETCH(bool, told);
    QFETCH(QString, running);

    QTemporaryDir folder;
    StandinPlayer player;
    const QString source = writeFile(folder.filePath(u"clip.mpg"_s));
    const QString started = folder.filePath(u"started"_s);
    const auto filled = [&](QString script) {
        return script.replace(u"{started}"_s, started)
            .replace(u"{idet}"_s, QStringLiteral(TEST_DATA_DIR "/ffmpeg-idet-short-mixed.txt"));
    };
    StandinPlayer::writeScript(
        source, u"pass1"_s, u"file " TEST_DATA_DIR "/mplayer-short-mixed-pass1.txt\n"_s);
    StandinPlayer::writeScript(
        source, u"pass2"_s, u"file " TEST_DATA_DIR "/mplayer-short-mixed-pass2.txt\n"_s);
    StandinPlayer::writeScript(source, u"fieldorder"_s, outCommand("tt\n"));
    StandinPlayer::writeScript(source, u"keyframes"_s, filled(keyframes));
    StandinPlayer::writeScript(source, u"idet"_s, filled(idet));
    PlayerWatchdog::setStallTimeout(std::chrono::milliseconds(stallMs));

    const SourceResult result
        = analyseSource(source, 100.0, m_player, SourceAnalysis::PassOrder::Together);
    QVERIFY2(result.insight, qPrintable(result.error));
    const FieldOrderFinding &order = result.insight->fieldOrder;
    if (told) {
        QCOMPARE(order.content, FieldOrder::TopFirst);
        QVERIFY2(order.evidence.contains(u"TFF 345, BFF 33"_s), qPrintable(order.evidence));
        return;
    }
    QCOMPARE(order.content, FieldOrder::Unknown);
    QCOMPARE(order.evidence, RunLog::fieldOrderTimedOut(std::chrono::milliseconds(stallMs)));
    // The tool given up on is ended with the run
    QFile pid(started);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const qint64 hanging = pid.readAll().trimmed().toLongLong();
    QVERIFY(hanging > 0);
    QTRY_VERIFY2(!processExists(hanging), qPrintable(running + u" outlived the run"_s));
}

void FieldOrderWaitTest::looksScaledBackAboveStandardHeights_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("graph"); // empty: no look at all

    QTest::newRow("1080 lines") << 1080
                                << u"[0:v]split=2[in0][in1];[in0]scale=-2:480,idet@lines480[out0];"
                                   "[in1]scale=-2:576,idet@lines576[out1]"_s;
    QTest::newRow("720 lines") << 720
                               << u"[0:v]split=2[in0][in1];[in0]scale=-2:480,idet@lines480[out0];"
                                  "[in1]scale=-2:576,idet@lines576[out1]"_s;
    QTest::newRow("576 lines") << 576 << QString();
    QTest::newRow("no height told") << 0 << QString();
}

// After idet, FFmpeg looks at the picture scaled back to the interlaced standards' heights well
// below its own, the share's first 30 s; the check waits for it as for idet
void FieldOrderWaitTest::looksScaledBackAboveStandardHeights()
{
    QFETCH(int, height);
    QFETCH(QString, graph);

    QTemporaryDir folder;
    StandinPlayer player;
    const QString source = writeFile(folder.filePath(u"clip.mpg"_s));
    StandinPlayer::writeScript(
        source, u"pass1"_s, u"file " TEST_DATA_DIR "/mplayer-short-mixed-pass1.txt\n"_s);
    StandinPlayer::writeScript(
        source, u"pass2"_s, u"file " TEST_DATA_DIR "/mplayer-short-mixed-pass2.txt\n"_s);
    const QByteArray facts = height > 0
        ? "codec_name=h264\nwidth=1920\nheight=" + QByteArray::number(height) + "\nfield_order=tt\n"
        : QByteArray("field_order=tt\n");
    StandinPlayer::writeScript(source, u"fieldorder"_s, outCommand(facts));
    StandinPlayer::writeScript(
        source, u"idet"_s, u"file " TEST_DATA_DIR "/ffmpeg-idet-short-mixed.txt\n"_s);
    // Slow, but within the deadline: its end is waited for
    StandinPlayer::writeScript(source, u"scaled"_s, u"sleep 500\n"_s);

    const SourceResult result
        = analyseSource(source, 100.0, m_player, SourceAnalysis::PassOrder::Together);
    QVERIFY2(result.insight, qPrintable(result.error));
    QCOMPARE(result.insight->fieldOrder.content, FieldOrder::TopFirst);
    QStringList graphs;
    for (const StandinPlayer::Invocation &tool : player.toolInvocations()) {
        const qsizetype at = tool.arguments.indexOf(u"-filter_complex"_s);
        if (at >= 0 && at + 1 < tool.arguments.size()) {
            graphs << tool.arguments.at(at + 1);
            QCOMPARE(tool.arguments.mid(tool.arguments.indexOf(u"-t"_s), 2),
                (QStringList {u"-t"_s, u"30"_s}));
        }
    }
    QCOMPARE(graphs, graph.isEmpty() ? QStringList() : QStringList {graph});
}

QTEST_GUILESS_MAIN(FieldOrderWaitTest)
#include "tst_fieldorderwait.moc"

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

QTEST_GUILESS_MAIN(FieldOrderWaitTest)
#include "tst_fieldorderwait.moc"

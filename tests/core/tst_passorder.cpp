// The two passes of a source played at the same time against one after the other, with the
// stand-in player: the same log (but for the elapsed times), the same statistics, verdict,
// insight and JSON, and the same error when a pass fails, whichever pass fails first; no player
// is left running; each pass's elapsed time is that of its own player.

#include "run/playerwatchdog.h"
#include "run/runlog.h"
#include "sourceruns.h"
#include "standin.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString recorded(const char *clip, int pass)
{
    return u"file " TEST_DATA_DIR "/mplayer-%1-pass%2.txt\n"_s.arg(QLatin1String(clip)).arg(pass);
}

// The doubled backslash leaves a backslash and an n in the script, as part of the text to print,
// while the plain line break ends the script's own line. This player exits normally with code 0,
// so the failure is that no frames were read.
const QString unreadable = u"out Exiting... (End of file)\\n\nexit 0\n"_s;
const QString crashing = u"out V:   0.0   1/  1\\n\nsignal SEGV\n"_s;
const QString stalling = u"out V:   0.0   1/  1\\n\nhang\n"_s;

using PassOrder = SourceAnalysis::PassOrder;

} // namespace

class PassOrderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void togetherTellsWhatOneAfterTheOtherTells_data();
    void togetherTellsWhatOneAfterTheOtherTells();
    void passesRunAtTheSameTime();
    void eachPassTimesItsOwnPlayer();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    const Player m_player {QStringLiteral(STANDIN_PLAYER), Player::Flavour::MPlayer2};
};

void PassOrderTest::init()
{
    // Qt Test calls this before each data row, so each row gets an empty folder and no script or
    // marker file is left from the row before.
    m_folder = std::make_unique<QTemporaryDir>();
}

void PassOrderTest::cleanup()
{
    // The timeout is set through a static function and outlives the test that sets it. Without
    // this, the 400 ms of the stalling rows would still hold for later tests.
    PlayerWatchdog::setStallTimeout(60s);
}

void PassOrderTest::togetherTellsWhatOneAfterTheOtherTells_data()
{
    QTest::addColumn<QString>("pass1");
    QTest::addColumn<QString>("pass2");
    QTest::addColumn<int>("stallTimeoutMs");
    QTest::addColumn<QString>("outcome"); // the verdict, or the error ({source} for the source)

    QTest::newRow("telecined") << recorded("telecined", 1) << recorded("telecined", 2) << 60000
                               << u"telecine (2)"_s;
    QTest::newRow("interlaced") << recorded("interlaced", 1) << recorded("interlaced", 2) << 60000
                                << u"interlaced (7)"_s;
    QTest::newRow("short mixed") << recorded("short-mixed", 1) << recorded("short-mixed", 2)
                                 << 60000 << u"telecine (2)"_s;
    QTest::newRow("pass 2 ends first") << u"sleep 300\n"_s + recorded("telecined", 1)
                                       << recorded("telecined", 2) << 60000 << u"telecine (2)"_s;

    // The path of the clip is not known yet, because init() makes the folder after the rows are
    // built. The test puts the real path in place of {source}.
    const QString noFrames = RunLog::noFramesAnalysed(u"{source}"_s);
    const QString crashed = RunLog::crashed(crashCode("SEGV"), 1);
    QTest::newRow("pass 1 crashes") << crashing << recorded("telecined", 2) << 60000 << crashed;
    // Pass 2 would hang for good and the stall timeout is a full minute, so the analysis has to
    // end that player itself once pass 1 has failed.
    QTest::newRow("pass 1 reads nothing, pass 2 never ends")
        << unreadable << u"hang\n"_s << 60000 << noFrames;
    // Pass 1's failure is what a run of one after the other tells, though pass 2 failed first
    QTest::newRow("pass 2 crashes first, then pass 1 reads nothing")
        << u"sleep 300\n"_s + unreadable << crashing << 60000 << noFrames;
    QTest::newRow("pass 2 crashes after a good pass 1")
        << recorded("telecined", 1) << u"sleep 200\n"_s + crashing << 60000 << crashed;
    QTest::newRow("pass 2 reads nothing")
        << recorded("telecined", 1) << unreadable << 60000 << noFrames;
    QTest::newRow("pass 1 stops responding") << stalling << recorded("telecined", 2) << 400
                                             << RunLog::passStalled(1, u"{source}"_s, 400ms);
    QTest::newRow("pass 2 stops responding") << recorded("telecined", 1) << stalling << 400
                                             << RunLog::passStalled(2, u"{source}"_s, 400ms);
}

void PassOrderTest::togetherTellsWhatOneAfterTheOtherTells()
{
    QFETCH(QString, pass1);
    QFETCH(QString, pass2);
    QFETCH(int, stallTimeoutMs);
    QFETCH(QString, outcome);

    StandinPlayer player;
    const QString source = writeFile(m_folder->filePath(u"clip.mpg"_s));
    StandinPlayer::writeScript(source, u"pass1"_s, pass1);
    StandinPlayer::writeScript(source, u"pass2"_s, pass2);
    PlayerWatchdog::setStallTimeout(std::chrono::milliseconds(stallTimeoutMs));
    outcome.replace(u"{source}"_s, source);

    // Playing in turn is the reference: it is checked against the row's outcome, and playing
    // together is then checked against it. Both runs use the same clip and scripts.
    const SourceResult oneAfterTheOther
        = analyseSource(source, 100.0, m_player, PassOrder::OneAfterTheOther);
    const SourceResult together = analyseSource(source, 100.0, m_player, PassOrder::Together);

    QCOMPARE(oneAfterTheOther.hasVerdict() ? oneAfterTheOther.classification->decision.verdict
                                           : oneAfterTheOther.error,
        outcome);
    QCOMPARE(everythingTold(together), everythingTold(oneAfterTheOther));
    // This covers the players of both runs. The check is retried because a process that was told
    // to end may take a moment to disappear.
    for (const StandinPlayer::Invocation &invocation : player.invocations())
        QTRY_VERIFY2(!processExists(invocation.pid), "a player outlived its analysis");
}

// Each pass waits until the other has started: played one after the other, they never end
void PassOrderTest::passesRunAtTheSameTime()
{
    StandinPlayer player;
    const QString source = writeFile(m_folder->filePath(u"clip.mpg"_s));
    const QString started1 = m_folder->filePath(u"pass1-started"_s);
    const QString started2 = m_folder->filePath(u"pass2-started"_s);
    // Each script writes its own pidfile before it waits for the other's. The other way round,
    // both players would wait forever even when started together.
    StandinPlayer::writeScript(source, u"pass1"_s,
        u"pidfile "_s + started1 + u"\nwait "_s + started2 + u'\n' + recorded("telecined", 1));
    StandinPlayer::writeScript(source, u"pass2"_s,
        u"pidfile "_s + started2 + u"\nwait "_s + started1 + u'\n' + recorded("telecined", 2));

    const SourceResult result = analyseSource(source, 100.0, m_player, PassOrder::Together, 10000);
    QVERIFY2(result.hasVerdict(), qPrintable(result.error));
    QCOMPARE(result.classification->decision.verdict, u"telecine (2)"_s);
    QCOMPARE(player.invocations().size(), 2);
}

void PassOrderTest::eachPassTimesItsOwnPlayer()
{
    StandinPlayer player;
    const QString source = writeFile(m_folder->filePath(u"clip.mpg"_s));
    StandinPlayer::writeScript(source, u"pass1"_s, u"sleep 800\n"_s + recorded("telecined", 1));
    StandinPlayer::writeScript(source, u"pass2"_s, recorded("telecined", 2));

    const SourceResult result = analyseSource(source, 100.0, m_player, PassOrder::Together, 10000);
    QVERIFY2(result.hasVerdict(), qPrintable(result.error));
    // An entry for pass 1 ending in 00:00:00.812hrs gives 0 + 812 / 1000.0 = 0.812 seconds. The
    // pattern fixes hours and minutes at zero, so a run of a minute or more would not match.
    static const QRegularExpression finished(
        u"^mplayer finished \\((\\d)\\) after 00:00:(\\d\\d)\\.(\\d{1,3})hrs$"_s);
    QMap<int, double> seconds;
    for (const QString &entry : result.passLog) {
        const QRegularExpressionMatch match = finished.match(entry);
        if (match.hasMatch())
            seconds.insert(match.captured(1).toInt(),
                match.captured(2).toInt() + match.captured(3).toInt() / 1000.0);
    }
    // Both passes must be present before the times are read: value() returns 0 for a missing key,
    // which would pass the upper bound for pass 2.
    QCOMPARE(seconds.keys(), (QList<int> {1, 2}));
    // Pass 1 sleeps for 800 ms and pass 2 does not. A time taken over both players together would
    // put pass 2 above its 0.6 seconds.
    QVERIFY2(seconds.value(1) >= 0.8, qPrintable(QString::number(seconds.value(1))));
    QVERIFY2(seconds.value(2) < 0.6, qPrintable(QString::number(seconds.value(2))));
}

QTEST_GUILESS_MAIN(PassOrderTest)
#include "tst_passorder.moc"

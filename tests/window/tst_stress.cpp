// The window under load, offscreen, against the stand-in player: a long queue of sources on a
// fast player, and players that write what no player should (100 MB without a line end, random
// bytes, zero bytes, one huge line). The window must stay responsive, its memory bounded, and
// every run must end as it should, also when the window is closed in the middle of one.

#include "windowdriver.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// Two frames of a pass: enough for the statistics to give a verdict
const QByteArray shortPass = "V:   0.0    1/  1\n"
                             "affinity: .0+.1+.2+.3.\n"
                             "breaks:   .0..1..2..3.\n"
                             "duration: 3\n"
                             "V:   0.1    2/  2\n"
                             "affinity: .0++1..2..3.\n"
                             "breaks:   .0..1..2..3.\n"
                             "duration: 2\n";

qint64 residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Watches the event loop while it lives: how often a 10 ms timer got to fire, the longest wait
// between two of its firings, and the largest resident set seen at them.
class LoopWatch
{
public:
    LoopWatch()
        : m_startKb(residentKb())
        , m_peakKb(m_startKb)
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longestGapMs = qMax(m_longestGapMs, now - m_lastTick);
            m_lastTick = now;
            ++m_ticks;
            m_peakKb = qMax(m_peakKb, residentKb());
        });
        m_timer.start();
    }

    int ticks() const { return m_ticks; }
    qint64 longestGapMs() const { return m_longestGapMs; }
    qint64 growthKb() const { return qMax(m_peakKb, residentKb()) - m_startKb; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qint64 m_longestGapMs = 0;
    int m_ticks = 0;
    qint64 m_startKb;
    qint64 m_peakKb;
};

QString noFramesLine(const QString &source)
{
    return u"No video frames were analysed in %1; the player could not read it."_s.arg(source);
}

enum class Outcome
{
    Verdict,
    NoFrames
};

} // namespace

Q_DECLARE_METATYPE(Outcome)

class StressTest : public QObject
{
    Q_OBJECT

private slots:
    void thousandSources();

    void misbehavingPlayer_data();
    void misbehavingPlayer();
    void closingDuringMisbehavingPlayer_data() { misbehavingPlayer_data(); }
    void closingDuringMisbehavingPlayer();
};

// A long queue on a player that ends at once: no source is lost or reported out of turn
void StressTest::thousandSources()
{
#ifdef Q_OS_WIN
    // Under Wine every process takes tens of milliseconds to start, and each source starts five
    constexpr int count = 50;
#else
    constexpr int count = 1000;
#endif
    QTemporaryDir folder;
    QStringList sources;
    for (int i = 0; i < count; ++i)
        sources.append(
            writeFile(folder.filePath(u"clip-%1.mpg"_s.arg(i, 4, 10, QLatin1Char('0')))));
    StandinPlayer player;
    player.setDefaultScript(outCommand(shortPass));
    MessageBoxCloser boxes;
    Vantrel window;
    const WindowDriver driver(window);
    // Not shown: repainting the window after every pass would double the time and test nothing here

    driver.add(sources);
    driver.analyse(100.0);
    QVERIFY2(driver.waitForEnd(120000),
        qPrintable(u"the run did not finish; the status label reads "_s + driver.status()));

    // Every source's part of the log is the first source's with its own path
    const QStringList lines = driver.maskedLog();
    QCOMPARE(lines.value(0), u"Going to analyze 100% of each source,.."_s);
    QVERIFY2((lines.size() - 1) % count == 0, qPrintable(QString::number(lines.size())));
    const qsizetype partLength = (lines.size() - 1) / count;
    const QStringList first = lines.mid(1, partLength);
    QCOMPARE(first.value(0), u"startAnalyse (1) for "_s + sources.first());
    QCOMPARE(first.filter(u"startAnalyse (2) for "_s + sources.first()).size(), 1);
    QCOMPARE(first.filter(QRegularExpression(u"^ => \\S"_s)).size(), 1);
    for (int i = 1; i < count; ++i) {
        QStringList expected = first;
        for (QString &line : expected) {
            line.replace(commandPath(sources.first()), commandPath(sources.at(i)))
                .replace(sources.first(), sources.at(i));
        }
        QCOMPARE(lines.mid(1 + i * partLength, partLength), expected);
    }
    QCOMPARE(player.invocations().size(), 2 * count);
    QVERIFY(boxes.boxes().isEmpty());
}

void StressTest::misbehavingPlayer_data()
{
    QTest::addColumn<QString>("output"); // stand-in commands
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("100 MB without a line end") << u"flood 104857600 x\n"_s << Outcome::NoFrames;
    QTest::newRow("random bytes, zero bytes among them")
        << u"random 52428800 7\n"_s << Outcome::NoFrames;
    QTest::newRow("zero bytes") << u"flood 104857600 \\0\n"_s << Outcome::NoFrames;
    // The first piece of the huge line begins with a keyword and is kept; the frames before it
    // give the verdict
    QTest::newRow("frames, then one huge affinity line")
        << outCommand(shortPass) + u"out affinity: \nflood 104857600 .\n"_s << Outcome::Verdict;
    // The label shows a status line up to its first blank, and this one has none
    QTest::newRow("one huge status line") << u"out V: \nflood 104857600 1\n"_s << Outcome::NoFrames;
}

// The window keeps handling events, holds on to no more than the 1 MiB pieces of what the
// player wrote, and ends each source as its output deserves
void StressTest::misbehavingPlayer()
{
    QFETCH(QString, output);
    QFETCH(Outcome, outcome);

    QTemporaryDir folder;
    const QString source = writeFile(folder.filePath(u"source.mkv"_s));
    StandinPlayer player;
    player.setDefaultScript(output + u"exit 0\n"_s);
    MessageBoxCloser boxes;
    Vantrel window;
    const WindowDriver driver(window);
    window.show();

    LoopWatch watch;
    driver.add({source});
    driver.analyse(100.0);
    QVERIFY2(driver.waitForEnd(60000),
        qPrintable(u"the run did not finish; the status label reads "_s + driver.status()));

    const QStringList lines = driver.maskedLog();
    if (outcome == Outcome::NoFrames) {
        QCOMPARE(lines.last(), noFramesLine(source));
        QCOMPARE(lines.filter(u"startAnalyse"_s).size(), 1);
    } else {
        QVERIFY2(lines.filter(QRegularExpression(u"^ => \\S"_s)).size() == 1,
            qPrintable(lines.join(u'\n')));
        QCOMPARE(lines.filter(u"startAnalyse"_s).size(), 2);
    }
    QVERIFY(boxes.boxes().isEmpty());

    // Bounds far above what the window needs (a few MiB, a 10 ms tick), and far below what
    // keeping the output would take
    QVERIFY2(watch.ticks() >= 2, qPrintable(u"the timer fired %1 times"_s.arg(watch.ticks())));
#ifdef Q_OS_WIN
    // Under Wine a 100 MB line of the pipe alone takes the best part of a second
    const qint64 longestGap = 3000;
#else
    const qint64 longestGap = 1000;
#endif
    QVERIFY2(watch.longestGapMs() < longestGap,
        qPrintable(u"the event loop was held for %1 ms"_s.arg(watch.longestGapMs())));
#ifndef __SANITIZE_ADDRESS__ // its quarantine holds on to freed memory
    QVERIFY2(watch.growthKb() < 40 * 1024,
        qPrintable(u"the resident set grew by %1 KiB"_s.arg(watch.growthKb())));
#endif
}

// Closing the window while such a player runs ends the program and the player with it
void StressTest::closingDuringMisbehavingPlayer()
{
    QFETCH(QString, output);

    QTemporaryDir folder;
    const QString source = writeFile(folder.filePath(u"source.mkv"_s));
    const QString pidFile = folder.filePath(u"player.pid"_s);
    StandinPlayer player;
    // The player holds on after its output, so that it surely still runs when the window closes
    player.setDefaultScript(u"pidfile "_s + pidFile + u'\n' + output + u"hang\n"_s);

    QElapsedTimer sincePlayerStarted;
    const int exitCode = driveMainWindow(
        [&](Vantrel &window) {
            if (!window.findChild<QProcess *>()) {
                const WindowDriver driver(window);
                driver.add({source});
                driver.analyse(100.0);
                return false;
            }
            if (!QFile::exists(pidFile))
                return false;
            if (!sincePlayerStarted.isValid())
                sincePlayerStarted.start();
            if (sincePlayerStarted.elapsed() < 50)
                return false;
            window.close();
            return true;
        },
        30000);

    QCOMPARE(exitCode, 0);
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const qint64 playerPid = pid.readAll().trimmed().toLongLong();
    QVERIFY(playerPid > 0);
    QVERIFY2(!processExists(playerPid), "the player outlived the window");
}

QTEST_MAIN(StressTest)
#include "tst_stress.moc"

// vantrel-cli driven with the stand-in player: its options, outputs, exit codes, several players
// at a time, and what it leaves behind when interrupted.

#include "clitools.h"
#include "windowdriver.h"

#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

using namespace TestSupport;

namespace {

// The recorded passes of one second of a telecined clip: "telecine (2)"
void scriptTelecinedPasses(const QString &source, const QString &extraPass1 = QString())
{
    // The extra commands go in front of the recorded output, so a test can hold pass 1 back before
    // its first line. They must end with a newline of their own, or the "file" command would run
    // into the last of them.
    StandinPlayer::writeScript(source, QStringLiteral("pass1"),
        extraPass1 + QStringLiteral("file " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"));
    StandinPlayer::writeScript(source, QStringLiteral("pass2"),
        QStringLiteral("file " TEST_DATA_DIR "/mplayer-telecined-pass2.txt\n"));
}

// The wording has to match the program's letter for letter, since the tests compare it both with
// whole lines of text output and with the "error" value in JSON.
QString noFrames(const QString &source)
{
    return u"No video frames were analysed in " + source + u"; the player could not read it.";
}

} // namespace

// The tests share only the folder of sources. Those that run a player set up their own
// StandinPlayer, so scripts and recorded invocations are looked at per test.
class CliTest : public QObject
{
    Q_OBJECT

private slots:
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
    void noPlayerAnywhere();
    void verdictsAndErrorsInSourceOrder();
    void sourcesAreGatheredAsDropsAre();
    void jsonDocument();
    void jsonLinesStreamWhileTheBatchRuns();
    void sourcesNamedLikeOptions();
    void sourcesThatAreNoRegularFiles_data();
    void sourcesThatAreNoRegularFiles();
    void logMatchesTheWindowWithProbes();
    void severalPlayersAtOnceKeepTheOrder();
    void interruptKillsThePlayer();

private:
    // Lives as long as the test object, so files of one test are still there in the next. Most
    // tests keep to a subfolder of their own for that reason; a new one should pick an unused
    // name.
    QTemporaryDir m_sources;
};

void CliTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Only a fragment of the expected message, looked for anywhere in the error output; the full
    // wording may change.
    QTest::addColumn<QString>("message");

    QTest::newRow("no path") << QStringList {} << "no PATH given";
    QTest::newRow("percent 0") << QStringList {"--percent", "0", "a.mkv"} << "--percent";
    // Just past the upper bound: 100 itself is valid and is what many tests below pass.
    QTest::newRow("percent above 100")
        << QStringList {"--percent", "100.5", "a.mkv"} << "--percent";
    QTest::newRow("percent no number") << QStringList {"--percent", "ten", "a.mkv"} << "--percent";
    QTest::newRow("jobs 0") << QStringList {"--jobs", "0", "a.mkv"} << "--jobs";
    QTest::newRow("jobs no number") << QStringList {"--jobs", "two", "a.mkv"} << "--jobs";
    QTest::newRow("log and json") << QStringList {"--log", "--json", "a.mkv"} << "combined";
    QTest::newRow("json and jsonl") << QStringList {"--jsonl", "--json", "a.mkv"} << "combined";
    // The fragment leaves out the dashes, so it holds whether or not the message repeats them.
    QTest::newRow("unknown option") << QStringList {"--fast", "a.mkv"} << "fast";
}

void CliTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // A missing player also ends with exit code 2, so one is set up here: the 2 can then only be
    // put down to the arguments. It also records whether it was started.
    StandinPlayer player;

    const CliRun run = runCli(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QVERIFY2(player.invocations().isEmpty(), "no player may start on a usage error");
}

void CliTest::helpAndVersion()
{
    const CliRun help = runCli({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains(u"--percent <P>"));
    QVERIFY(help.out.contains(u"--jobs <N>"));

    const CliRun version = runCli({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    // Compares the whole output, final newline included. VANTREL_VERSION has to be a string
    // literal for the pieces to join at compile time.
    QCOMPARE(version.out, QStringLiteral("vantrel-cli " VANTREL_VERSION "\n"));
}

void CliTest::noPlayerAnywhere()
{
    // Has to stay alive during the run. The a.mkv passed below is never created: the run is
    // expected to stop at the missing player with 2, not to report a failed source with 1.
    StandinPlayer nowhere(StandinPlayer::Lookup::Nowhere);
    const CliRun run = runCli({m_sources.filePath(QStringLiteral("a.mkv"))});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(u"no player found"), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void CliTest::verdictsAndErrorsInSourceOrder()
{
    StandinPlayer player;
    const QString good = writeFile(m_sources.filePath(QStringLiteral("order/good.mpg")));
    const QString unreadable = writeFile(m_sources.filePath(QStringLiteral("order/notes.txt")));
    const QString crashes = writeFile(m_sources.filePath(QStringLiteral("order/crash.mkv")));
    scriptTelecinedPasses(good);
    // The doubled backslash leaves the two characters \n in the script, as part of the text "out"
    // prints, while the plain \n ends the command.
    StandinPlayer::writeScript(unreadable, QStringLiteral("any"),
        QStringLiteral("out Exiting... (End of file)\\n\nexit 0\n"));
    // Gives this source both recorded passes first; its pass 2 is then written anew below. In the
    // other order the helper would put the good pass 2 back and nothing would crash.
    scriptTelecinedPasses(crashes);
    StandinPlayer::writeScript(
        crashes, QStringLiteral("pass2"), QStringLiteral("out V:   0.0   1/  1\\n\nsignal SEGV\n"));

    const CliRun run
        = runCli({QStringLiteral("--percent"), QStringLiteral("100"), unreadable, crashes, good});
    // One failed source is enough for 1, even though another gets its verdict.
    QCOMPARE(run.exitCode, 1);
    // The 11 is the number of SIGSEGV, which the script of pass 2 raises. The crash outweighs the
    // complete pass 1: no verdict is given from half the data.
    QCOMPARE(run.out,
        unreadable + u": error: " + noFrames(unreadable) + u'\n' + crashes
            + u": error: MPlayer crashed with error code: 11 -> 1\n" + good + u": telecine (2)\n");
    // No pass 2 for a source whose pass 1 read nothing
    const QList<StandinPlayer::Invocation> invocations = player.invocations();
    // One for the unreadable source, two for the crashing one, two for the good one: 1 + 2 + 2 =
    // 5.
    QCOMPARE(invocations.size(), 5);
    // On a list, endsWith() compares the whole last argument, so the first invocation's last
    // argument must be exactly "pullup".
    QVERIFY(invocations.at(0).arguments.endsWith(QStringLiteral("pullup")));
    QVERIFY(invocations.at(0).arguments.contains(unreadable));
    // The second invocation already belongs to the next source, which shows that the unreadable
    // one was dropped after its first.
    QVERIFY(invocations.at(1).arguments.contains(crashes));

    // All verdicts: exit status 0
    QCOMPARE(runCli({good}).exitCode, 0);
}

void CliTest::sourcesAreGatheredAsDropsAre()
{
    StandinPlayer player;
    const QString folder = m_sources.filePath(QStringLiteral("gathered"));
    // Two levels down, so a walk that looks only at the folder itself would miss it.
    const QString inner = writeFile(folder + QStringLiteral("/deep/er/inner.mpg"));
    const QString hidden = writeFile(folder + QStringLiteral("/.hidden.mpg"));
    const QString single = writeFile(m_sources.filePath(QStringLiteral("single.mpg")));
    // Serves the sources that have no script of their own. The player ends well but prints
    // nothing, so a source that is analysed shows up as one "no frames" line that can be counted.
    player.setDefaultScript(QStringLiteral("exit 0\n"));

    // The folder is walked, a file inside it given again is analysed once, order as given
    const CliRun run = runCli(
        {QStringLiteral("--percent"), QStringLiteral("100"), single, folder, inner, single});
    QCOMPARE(run.exitCode, 1);
    // Four paths give two lines: single, then inner in the folder's place. The later inner and
    // single are repeats and add nothing; the hidden file is left out.
    QCOMPARE(run.out,
        single + u": error: " + noFrames(single) + u'\n' + inner + u": error: " + noFrames(inner)
            + u'\n');
    QVERIFY(!run.out.contains(hidden));
}

void CliTest::jsonDocument()
{
    StandinPlayer player;
    const QString good = writeFile(m_sources.filePath(QStringLiteral("json/good.mpg")));
    // Gets no script at all, and is expected to end like a source in which no frames were found.
    const QString unreadable = writeFile(m_sources.filePath(QStringLiteral("json/bad.mpg")));
    scriptTelecinedPasses(good);

    const CliRun run = runCli({QStringLiteral("--json"), QStringLiteral("--percent"),
        QStringLiteral("100"), good, unreadable});
    QCOMPARE(run.exitCode, 1);
    QJsonParseError error;
    // The parser rejects text after the end of the document, so this also shows that nothing but
    // the array went to standard output.
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonArray sources = document.array();
    QCOMPARE(sources.size(), 2);
    // Written a source at a time, in the layout of the whole document
    QCOMPARE(run.out, QString::fromUtf8(document.toJson(QJsonDocument::Indented)));

    // The counts of the recorded passes, as the report of the same source shows them
    const QJsonObject reported = sources.at(0).toObject();
    QCOMPARE(reported.value(u"path").toString(), good);
    QCOMPARE(reported.value(u"verdict").toString(), QStringLiteral("telecine (2)"));
    QCOMPARE(reported.value(u"step").toInt(), 5);
    QCOMPARE(reported.value(u"family").toString(), QStringLiteral("telecine"));
    const QJsonObject first = reported.value(u"firstPass").toObject();
    QCOMPARE(first.value(u"lineCount").toInt(), 92);
    QCOMPARE(first.value(u"telecine32").toInt(), 9);
    QCOMPARE(first.value(u"affinityEntries").toInt(), 22);
    const QJsonObject second = reported.value(u"secondPass").toObject();
    QCOMPARE(second.value(u"lineCount").toInt(), 115);
    QCOMPARE(second.value(u"lightAffinity23").toInt(), 27);
    QCOMPARE(second.value(u"strongAffinity01").toInt(), 26);
    const QJsonObject figures = reported.value(u"figures").toObject();
    QCOMPARE(figures.value(u"affinityCountDelta").toInt(), 6);
    // The 9 is telecine32 of the first pass, but the 115 is the line count of the second: 900 /
    // 115 is about 7.83. Dividing by the first pass's own 92 would give about 9.78 and fail.
    QCOMPARE(figures.value(u"firstTelecinePercent").toDouble(), 9 * 100.0 / 115);
    // toInt() gives 0 for a number with a fraction, so this also checks that the percentage is
    // stored whole.
    QCOMPARE(figures.value(u"secondLightPercent").toInt(), 23);

    const QJsonObject failed = sources.at(1).toObject();
    QCOMPARE(failed.value(u"path").toString(), unreadable);
    QCOMPARE(failed.value(u"error").toString(), noFrames(unreadable));
    // A failed source leaves these keys out instead of writing them empty, so a reader can tell
    // the two kinds of object apart by the keys present.
    QVERIFY(!failed.contains(u"verdict"));
    QVERIFY(!failed.contains(u"figures"));
}

// Each source's line is out, whole and valid, while the next source is still being analysed;
// the lines hold the objects of --json
void CliTest::jsonLinesStreamWhileTheBatchRuns()
{
    StandinPlayer player;
    const QString first = writeFile(m_sources.filePath(QStringLiteral("jsonl/first.mpg")));
    const QString held = writeFile(m_sources.filePath(QStringLiteral("jsonl/held.mpg")));
    const QString release = m_sources.filePath(QStringLiteral("jsonl/release"));
    scriptTelecinedPasses(first);
    // Pass 1 of the second source prints nothing until the release file exists, which keeps the
    // batch running for as long as the test needs.
    scriptTelecinedPasses(held, u"wait " + release + u'\n');

    // Started by hand and not through runCli(), because the output has to be read while the
    // program is still running.
    QProcess cli;
    cli.start(QStringLiteral(VANTREL_CLI),
        {QStringLiteral("--jsonl"), QStringLiteral("--percent"), QStringLiteral("100"), first,
            held});
    QVERIFY2(cli.waitForStarted(), qPrintable(cli.errorString()));
    QByteArray out;
    // The condition is evaluated again and again, and each read hands out only the new bytes. They
    // are therefore added to "out", so that a line arriving in pieces is still put together.
    QTRY_VERIFY_WITH_TIMEOUT((out += cli.readAllStandardOutput()).contains('\n'), 10000);
    // The second source cannot have finished, as its release file is not written yet; a second
    // line here would be wrong.
    QCOMPARE(out.count('\n'), 1);
    QVERIFY(out.endsWith('\n'));
    QJsonParseError error;
    const QJsonObject line = QJsonDocument::fromJson(out, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(line.value(u"path").toString(), first);
    QCOMPARE(line.value(u"verdict").toString(), QStringLiteral("telecine (2)"));

    writeFile(release);
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitCode(), 0);
    out += cli.readAllStandardOutput();
    const QList<QByteArray> lines = out.split('\n');
    // Two lines, each ended by a newline, split into three parts, the last one empty. A missing
    // final newline would give two.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.last().isEmpty());

    // The release file is still there, so the held source's wait is over at once in this run.
    const CliRun json = runCli({QStringLiteral("--json"), QStringLiteral("--percent"),
        QStringLiteral("100"), first, held});
    const QJsonArray objects = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QCOMPARE(objects.size(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(QJsonDocument::fromJson(lines.at(i)).object(), objects.at(i).toObject());
}

// Relative paths that begin with a dash reach the player as files of the current folder, and a
// player that reads its standard input finds it at its end at once
void CliTest::sourcesNamedLikeOptions()
{
    StandinPlayer player;
    const QString folder = m_sources.filePath(QStringLiteral("dashes"));
    for (const char *name : {"-vo", "-"}) {
        const QString source = writeFile(folder + u'/' + QLatin1String(name));
        // The "stdin" command comes before the recorded output: a player stuck reading its input
        // would never print a frame, and the run would hit the time limit below.
        StandinPlayer::writeScript(source, QStringLiteral("pass1"),
            u"stdin\n"_qs + QStringLiteral("file " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"));
        StandinPlayer::writeScript(source, QStringLiteral("pass2"),
            QStringLiteral("file " TEST_DATA_DIR "/mplayer-telecined-pass2.txt\n"));
    }

    QProcess cli;
    // The names are given relative to this folder; from elsewhere they would not be found.
    cli.setWorkingDirectory(folder);
    // The "--" ends the options, so that "-vo" and "-" after it are taken as paths.
    cli.start(QStringLiteral(VANTREL_CLI),
        {QStringLiteral("--percent"), QStringLiteral("100"), QStringLiteral("--"),
            QStringLiteral("-vo"), QStringLiteral("-")});
    QVERIFY2(cli.waitForFinished(20000), "vantrel-cli did not finish");
    QCOMPARE(cli.exitCode(), 0);
    // The output names the sources as they were given
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()),
        QStringLiteral("-vo: telecine (2)\n-: telecine (2)\n"));

    const QList<StandinPlayer::Invocation> invocations = player.invocations();
    // Two passes for each of the two sources. With one player at a time the first two belong to
    // "-vo", which the index test in the loop relies on.
    QCOMPARE(invocations.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QStringList &arguments = invocations.at(i).arguments;
        // The source is the argument after "-v". indexOf() compares whole arguments, so a "-vo" is
        // not mistaken for it, and value() gives an empty string instead of failing if nothing
        // follows.
        QCOMPARE(arguments.value(arguments.indexOf(QStringLiteral("-v")) + 1),
            i < 2 ? QStringLiteral("./-vo") : QStringLiteral("./-"));
    }
}

void CliTest::sourcesThatAreNoRegularFiles_data()
{
    // Both ways into the player are covered: at 100 the passes come first, at 10 a probe of the
    // length would come before them and could block just as well.
    QTest::addColumn<QString>("percent");
    QTest::newRow("whole sources") << QStringLiteral("100");
    QTest::newRow("with duration probes") << QStringLiteral("10");
}

// A FIFO blocks a player in its open for ever and /dev/zero feeds it for ever: such sources,
// named or reached through a link, get their line at once and no player; the others go on
void CliTest::sourcesThatAreNoRegularFiles()
{
    QFETCH(QString, percent);
    StandinPlayer player;
    // A new folder for each data row: mkfifo() and QFile::link() fail when the name already
    // exists, as it would in the second row.
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("pipe.mpg"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString linkToFifo = folder.filePath(QStringLiteral("link to pipe.mkv"));
    QVERIFY(QFile::link(fifo, linkToFifo));
    const QString linkToZero = folder.filePath(QStringLiteral("zero.mpg"));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), linkToZero));
    const QString good = writeFile(folder.filePath(QStringLiteral("good.mpg")));
    scriptTelecinedPasses(good);

    const CliRun run
        = runCli({QStringLiteral("--percent"), percent, fifo, good, linkToFifo, linkToZero}, 20000);
    QCOMPARE(run.exitCode, 1);
    // A link is reported under its own path but with the kind of file it leads to. The path
    // appears twice, once as the source's label and once inside the message.
    QCOMPARE(run.out,
        fifo + u": error: " + fifo + u" is not a regular file but a FIFO; it is not analysed.\n"
            + good + u": telecine (2)\n" + linkToFifo + u": error: " + linkToFifo
            + u" is not a regular file but a FIFO; it is not analysed.\n" + linkToZero
            + u": error: " + linkToZero
            + u" is not a regular file but a character device; it is not analysed.\n");
    // An empty list would pass this loop too; that the player did run is shown by the verdict of
    // the good source above.
    for (const StandinPlayer::Invocation &invocation : player.invocations())
        QVERIFY2(invocation.arguments.contains(good), qPrintable(invocation.arguments.join(u' ')));
}

void CliTest::logMatchesTheWindowWithProbes()
{
    StandinPlayer player;
    const QString longSource = writeFile(m_sources.filePath(QStringLiteral("probe/long film.mkv")));
    const QString shortSource = writeFile(m_sources.filePath(QStringLiteral("probe/short.ts")));
    // Ten percent of 1010 seconds is 101, the -endpos expected in the log below.
    StandinPlayer::writeScript(longSource, QStringLiteral("probe"),
        QStringLiteral("out ID_VIDEO_FPS=29.970\\nID_LENGTH=1010.00\\n\n"));
    // The line arrives in two pieces with a pause inside it and ends in a carriage return and
    // newline. The length is right only if the pieces are joined and the line end is dropped.
    StandinPlayer::writeScript(shortSource, QStringLiteral("probe"),
        QStringLiteral("out ID_LENGTH=\nsleep 20\nout 95.5\\r\\n\n"));
    scriptTelecinedPasses(longSource);
    scriptTelecinedPasses(shortSource);

    QString windowLog;
    {
        // Kept in a block of its own, so the window is gone before the command line runs; only its
        // log is kept.
        Vantrel window;
        const WindowDriver driver(window);
        driver.add({longSource, shortSource});
        driver.analyse(10);
        QVERIFY2(driver.waitForEnd(20000), qPrintable(driver.status()));
        windowLog = driver.log();
    }
    QVERIFY2(windowLog.contains(u"-demuxer mkv -nocorrect-pts -endpos 101 -nosound"),
        qPrintable(windowLog));
    QVERIFY2(windowLog.contains(u" -> length: 95.5s"), qPrintable(windowLog));

    // No --percent is given, so the logs can agree only if the default matches the 10 set in the
    // window. Two jobs must not change the log either.
    const CliRun cli = runCli({QStringLiteral("--log"), QStringLiteral("--jobs"),
        QStringLiteral("2"), longSource, shortSource});
    QCOMPARE(cli.exitCode, 0);
    // Elapsed times differ from run to run and are masked on both sides. The command line ends its
    // output with a newline that the window's text lacks.
    QCOMPARE(maskElapsedTimes(cli.out), maskElapsedTimes(windowLog) + u'\n');
}

void CliTest::severalPlayersAtOnceKeepTheOrder()
{
    StandinPlayer player;
    const QString slow = writeFile(m_sources.filePath(QStringLiteral("jobs/slow.mpg")));
    const QString fast = writeFile(m_sources.filePath(QStringLiteral("jobs/fast.mpg")));
    const QString fastStarted = m_sources.filePath(QStringLiteral("jobs/fast-started"));
    // The first source's pass 1 goes on only once the second source's player runs: only
    // players side by side get through, and the second source finishes first
    scriptTelecinedPasses(slow, u"wait " + fastStarted + u"\nsleep 200\n");
    // The "pidfile" command creates the very file the slow source waits for, so the start of this
    // player is what releases the other.
    scriptTelecinedPasses(fast, u"pidfile " + fastStarted + u'\n');

    const QStringList sources {QStringLiteral("--percent"), QStringLiteral("100"), slow, fast};
    const CliRun together
        = runCli(QStringList {QStringLiteral("--jobs"), QStringLiteral("2")} + sources, 20000);
    QCOMPARE(together.exitCode, 0);
    QCOMPARE(together.out, slow + u": telecine (2)\n" + fast + u": telecine (2)\n");

    // Left over from the run before, the marker would let the slow source through at once, and the
    // next run would no longer prove that both players ran together.
    QFile::remove(fastStarted);
    const CliRun logTogether = runCli(
        QStringList {QStringLiteral("--log"), QStringLiteral("--jobs"), QStringLiteral("2")}
            + sources,
        20000);
    QFile::remove(fastStarted);
    // Without --jobs the slow source has to finish before the fast one starts, so its wait would
    // never end. Pass 1 is written again without it; the recorded output is the same, so the logs
    // stay comparable.
    StandinPlayer::writeScript(slow, QStringLiteral("pass1"),
        QStringLiteral("file " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"));
    const CliRun logInTurn = runCli(QStringList {QStringLiteral("--log")} + sources, 20000);
    QCOMPARE(logTogether.exitCode, 0);
    QCOMPARE(logInTurn.exitCode, 0);
    // Each source's lines stay together, in the order of the sources
    QCOMPARE(maskElapsedTimes(logTogether.out), maskElapsedTimes(logInTurn.out));
}

void CliTest::interruptKillsThePlayer()
{
    StandinPlayer player;
    const QString source = writeFile(m_sources.filePath(QStringLiteral("interrupt/endless.mkv")));
    const QString pidFile = m_sources.filePath(QStringLiteral("interrupt/pid"));
    // The player shows a frame, leaves its process ID and then never ends by itself, so only the
    // interrupt can finish it.
    StandinPlayer::writeScript(source, QStringLiteral("pass1"),
        u"out V:   0.1   1/  1\\n\npidfile " + pidFile + u"\nhang\n");

    QProcess cli;
    cli.start(QStringLiteral(VANTREL_CLI), {source});
    QVERIFY2(cli.waitForStarted(), qPrintable(cli.errorString()));
    // Waits for content, not just for the file, which may exist a moment before the ID is in it. A
    // new QFileInfo each time avoids a remembered size.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 10000);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 playerPid = file.readAll().trimmed().toLongLong();
    // Without this the last check could pass for a player that had never run or had already ended.
    QVERIFY(processExists(playerPid));

    ::kill(pid_t(cli.processId()), SIGINT);
    QVERIFY2(cli.waitForFinished(10000), "vantrel-cli must end on Ctrl-C");
    // The program has to handle the signal and exit by itself; dying from it would be reported as
    // CrashExit.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    // The shell's convention for an end by signal: 128 plus 2, the number of SIGINT.
    QCOMPARE(cli.exitCode(), 130);
    QVERIFY2(!processExists(playerPid), "the player must not outlive an interrupt");
}

// Supplies main() with the application object that the window in logMatchesTheWindowWithProbes()
// needs. The moc output is included below because the Q_OBJECT class is defined in this source
// file, not in a header.
QTEST_MAIN(CliTest)
#include "tst_cli.moc"

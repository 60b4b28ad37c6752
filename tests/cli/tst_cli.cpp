// vantrel-cli driven with the stand-in player: its options, outputs, exit codes, several players
// at a time, and what it leaves behind when interrupted.

#include "clitools.h"
#include "picture/picturefile.h"
#include "windowdriver.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#ifdef VANTREL_TESTS_READ_SVG
#include <QSvgRenderer>
#endif
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// The recorded passes of one second of a telecined clip: "telecine (2)"; too short for the
// timeline to tell, so the answer line says so, and names no family for the verdict to differ from
const QString shortAnswer = QStringLiteral(": too-short\n");
// The width of the picture's view box if the file is well-formed XML with an svg root, and
// nothing behind it, else -1 (where Qt Svg is missing, what the pictures are checked by)
int svgWidthOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != u"svg")
        return -1;
    const QStringList box
        = xml.attributes().value(QLatin1StringView("viewBox")).toString().split(u' ');
    while (!xml.atEnd())
        xml.readNext();
    return xml.hasError() || box.size() != 4 ? -1 : box.at(2).toInt();
}

void scriptTelecinedPasses(const QString &source, const QString &extraPass1 = QString())
{
    StandinPlayer::writeScript(source, QStringLiteral("pass1"),
        extraPass1 + QStringLiteral("file " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"));
    StandinPlayer::writeScript(source, QStringLiteral("pass2"),
        QStringLiteral("file " TEST_DATA_DIR "/mplayer-telecined-pass2.txt\n"));
}

// The picture file of each "PATH: picture written to FILE" line
QHash<QString, QString> picturesSaid(const QString &err)
{
    QHash<QString, QString> pictures;
    static const QRegularExpression line(
        QStringLiteral("^(.*): picture written to (.*)$"), QRegularExpression::MultilineOption);
    for (QRegularExpressionMatchIterator it = line.globalMatch(err); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        pictures.insert(match.captured(1), match.captured(2));
    }
    return pictures;
}

QString noFrames(const QString &source)
{
    return u"No video frames were analysed in " + source + u"; the player could not read it.";
}

// The attacks of the hostile-input table, each a fixture of its own in hostileInput()
enum class Attack
{
    EmptyArgument,
    OneFileThreeWays,
    FifoInAWalkedFolder,
    FolderInNameOrder,
    MissingTemporaryFolder,
    NameTooLongForALink,
    ReaderGoesAway,
    MarkupInAName,
    LeftByAKilledRun,
    ProbeThatFloods,
    ToolThatSleeps,
    FifoUnderAPictureName,
    LinkUnderAPictureName,
    TwoRunsDrawIntoOneFolder,
    PictureFolderFull,
    NamesThatReadAlike,
    NameWiderThanTheTerminal,
    StatusLineRepeated,
    StillFramesHoursApart,
    FilterLinesWithoutEnd,
    RowsRemovedDuringAPass,
    WrapperWhoseChildHangs,
    PacketIndexWithoutEnd,
    ClockThatWraps,
};

#ifdef Q_OS_UNIX
// Every name in a folder, hidden ones too
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The link folders in a temporary folder
QStringList linkFoldersIn(const QString &folder)
{
    return QDir(folder).entryList({u"vantrel-sources-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
}
#endif

} // namespace

class CliTest : public QObject
{
    Q_OBJECT

private slots:
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
    void noPlayerAnywhere();
    void verdictsAndErrorsInSourceOrder();
    void defaultLineLeadsWithTheAnswer_data();
    void defaultLineLeadsWithTheAnswer();
    void sourcesTurnedAwayBeforeAnyPlayer_data();
    void sourcesTurnedAwayBeforeAnyPlayer();
    void sourcesAreGatheredAsDropsAre();
    void jsonDocument();
    void jsonLinesStreamWhileTheBatchRuns();
    void insightOfRecordedPasses();
    void explanationForPeople();
    void answersSayWhatTheyRestOn();
    void sourcesNamedLikeOptions();
    void namesThePlayerCanOpen();
    void sourcesThatAreNoRegularFiles_data();
    void sourcesThatAreNoRegularFiles();
    void namesThatAreNoUtf8();
    void playersThatStopResponding_data();
    void playersThatStopResponding();
    void foldersWithoutFiles();
    void namesThatWouldBreakTheOutput();
    void logMatchesTheWindowWithProbes();
    void severalPlayersAtOnceKeepTheOrder();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void interruptedJsonStaysValid();
    void interruptKillsThePlayer_data();
    void interruptKillsThePlayer();
    void picturesBesideEveryOutput_data();
    void picturesBesideEveryOutput();
    void picturesThatCannotBeWritten();
    void hostileInput_data();
    void hostileInput();

private:
    QTemporaryDir m_sources;
};

void CliTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no path") << QStringList {} << "no PATH given";
    QTest::newRow("percent 0") << QStringList {"--percent", "0", "a.mkv"} << "--percent";
    QTest::newRow("percent above 100")
        << QStringList {"--percent", "100.5", "a.mkv"} << "--percent";
    QTest::newRow("percent no number") << QStringList {"--percent", "ten", "a.mkv"} << "--percent";
    QTest::newRow("jobs 0") << QStringList {"--jobs", "0", "a.mkv"} << "--jobs";
    QTest::newRow("jobs no number") << QStringList {"--jobs", "two", "a.mkv"} << "--jobs";
    QTest::newRow("log and json") << QStringList {"--log", "--json", "a.mkv"} << "combined";
    QTest::newRow("json and jsonl") << QStringList {"--jsonl", "--json", "a.mkv"} << "combined";
    QTest::newRow("negative stall timeout")
        << QStringList {"--stall-timeout", "-1", "a.mkv"} << "--stall-timeout";
    QTest::newRow("stall timeout no number")
        << QStringList {"--stall-timeout", "soon", "a.mkv"} << "--stall-timeout";
    // It would round to 0, which means never
    QTest::newRow("stall timeout below the timer's step")
        << QStringList {"--stall-timeout", "0.0004", "a.mkv"} << "timer's step";
    QTest::newRow("explain and log") << QStringList {"--log", "--explain", "a.mkv"} << "combined";
    QTest::newRow("window figures without json") << QStringList {"--window-figures", "a.mkv"}
                                                 << "--window-figures goes with --json or --jsonl";
    QTest::newRow("window figures by the old name, with explain")
        << QStringList {"--explain", "--windows", "a.mkv"} << "--window-figures goes with";
    QTest::newRow("spread over no range") << QStringList {"--spread", "0", "a.mkv"} << "--spread";
    QTest::newRow("spread no number") << QStringList {"--spread", "ten", "a.mkv"} << "--spread";
    // The whole source is played whole: nothing to spread
    QTest::newRow("spread of the whole")
        << QStringList {"--spread", "4", "--percent", "100", "a.mkv"} << "--percent below 100";
    QTest::newRow("unknown option") << QStringList {"--fast", "a.mkv"} << "fast";
    QTest::newRow("help-all") << QStringList {"--help-all"} << "help-all";
    QTest::newRow("plot without a folder") << QStringList {"a.mkv", "--plot"} << "--plot";
    QTest::newRow("plot into an empty name") << QStringList {"--plot", "", "a.mkv"} << "--plot";
    QTest::newRow("fix into an empty name") << QStringList {"--fix", "", "a.mkv"} << "--fix";
    QTest::newRow("fix with an unknown codec")
        << QStringList {"--fix", "out", "--fix-codec", "h264", "a.mkv"} << "x264, ffv1 or x265";
    QTest::newRow("fix codec without fix")
        << QStringList {"--fix-codec", "ffv1", "a.mkv"} << "--fix-codec goes with --fix";
    QTest::newRow("fix anyway without fix")
        << QStringList {"--fix-anyway", "a.mkv"} << "--fix-anyway goes with --fix";
    QTest::newRow("overwrite without fix")
        << QStringList {"--overwrite", "a.mkv"} << "--overwrite goes with --fix";
    // Qt would list the letters of a name that starts with a dash as short options
    const QString dashName = u"vantrel-cli: unknown option '%1' (to analyse a file of that name, "
                             "write ./%1 or put -- before it)\n"_s;
    QTest::newRow("a file named with a dash")
        << QStringList {"-dash.mpg"} << dashName.arg(u"-dash.mpg"_s);
    QTest::newRow("a file named with two dashes, among others")
        << QStringList {"a.mkv", "--dash.mpg", "b.mkv"} << dashName.arg(u"--dash.mpg"_s);
    QTest::newRow("a known letter with an unknown one")
        << QStringList {"-hx", "a.mkv"} << dashName.arg(u"-hx"_s);
    // What follows an option that takes a value is its value, whatever it starts with
    QTest::newRow("after an option's value")
        << QStringList {"--plot", "-pictures", "-dash.mpg"} << dashName.arg(u"-dash.mpg"_s);
}

void CliTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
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
    // The options are read before the application object exists: the name is there all the same
    QVERIFY2(help.out.startsWith(u"Usage: vantrel-cli [options] PATH..."), qPrintable(help.out));
    QVERIFY(help.out.contains(u"--percent <P>"));
    QVERIFY(help.out.contains(u"--jobs <N>"));
    QVERIFY(help.out.contains(u"-h, --help"));
    QVERIFY2(!help.out.contains(u"help-all"), "offered, but nothing to show");

    const CliRun version = runCli({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QStringLiteral("vantrel-cli " VANTREL_VERSION "\n"));
}

void CliTest::noPlayerAnywhere()
{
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
    StandinPlayer::writeScript(unreadable, QStringLiteral("any"),
        QStringLiteral("out Exiting... (End of file)\\n\nexit 0\n"));
    scriptTelecinedPasses(crashes);
    StandinPlayer::writeScript(
        crashes, QStringLiteral("pass2"), QStringLiteral("out V:   0.0   1/  1\\n\nsignal SEGV\n"));

    const CliRun run
        = runCli({QStringLiteral("--percent"), QStringLiteral("100"), unreadable, crashes, good});
    QCOMPARE(run.exitCode, 1);
    // The results on standard output, the errors on standard error, each in the sources' order
    QCOMPARE(run.out, good + shortAnswer);
    QCOMPARE(run.err,
        unreadable + u": error: " + noFrames(unreadable) + u'\n' + crashes
            + u": error: MPlayer crashed with error code: %1 -> 1\n"_s.arg(crashCode("SEGV")));
    // One source after another, each with both passes at once
    QStringList played;
    for (const StandinPlayer::Invocation &invocation : player.invocations()) {
        const auto source = std::find_if(invocation.arguments.cbegin(), invocation.arguments.cend(),
            [](const QString &argument) {
                return argument.endsWith(u".mpg") || argument.endsWith(u".txt")
                    || argument.endsWith(u".mkv");
            });
        QVERIFY(source != invocation.arguments.cend());
        if (played.isEmpty() || played.last() != *source)
            played.append(*source);
    }
    QCOMPARE(played, (QStringList {unreadable, crashes, good}));

    // All verdicts: exit status 0
    QCOMPARE(runCli({good}).exitCode, 0);
}

void CliTest::defaultLineLeadsWithTheAnswer_data()
{
    QTest::addColumn<QString>("pass1");
    QTest::addColumn<QString>("pass2");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("the verdict names another family")
        << u"mplayer-short-mixed-pass1.txt"_s << u"mplayer-short-mixed-pass2.txt"_s
        << u": mixed [verdict differs: telecine (2)]\n"_s << u"telecine (2)"_s;
    // Too little video for the answer to name a family: none for the verdict to differ from
    QTest::newRow("an answer without a family")
        << u"mplayer-telecined-pass1.txt"_s << u"mplayer-telecined-pass2.txt"_s << shortAnswer
        << u"telecine (2)"_s;
}

// One answer a line; the verdict only marked where its family differs, and kept whole where it
// is asked for
void CliTest::defaultLineLeadsWithTheAnswer()
{
    QFETCH(QString, pass1);
    QFETCH(QString, pass2);
    QFETCH(QString, line);
    QFETCH(QString, verdict);
    StandinPlayer player;
    const QString source = writeFile(m_sources.filePath(u"line/"_s + pass1.section(u'-', 1, -2)));
    StandinPlayer::writeScript(source, u"pass1"_s, u"file " TEST_DATA_DIR "/"_s + pass1 + u'\n');
    StandinPlayer::writeScript(source, u"pass2"_s, u"file " TEST_DATA_DIR "/"_s + pass2 + u'\n');

    const CliRun run = runCli({u"--percent"_s, u"100"_s, source});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, source + line);
    QCOMPARE(run.err, QString());
    const CliRun json = runCli({u"--json"_s, u"--percent"_s, u"100"_s, source});
    QCOMPARE(
        QJsonDocument::fromJson(json.out.toUtf8()).array().at(0)[u"verdict"].toString(), verdict);
    const CliRun explained = runCli({u"--explain"_s, u"--percent"_s, u"100"_s, source});
    QVERIFY2(
        explained.out.contains(u"\n  verdict: "_s + verdict + u'\n'), qPrintable(explained.out));
}

void CliTest::sourcesTurnedAwayBeforeAnyPlayer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why"); // %1: the path
    QTest::newRow("missing") << u"missing"_s << u"%1 does not exist; it is not analysed."_s;
    QTest::newRow("a link to nothing")
        << u"dangling"_s << u"%1 does not exist; it is not analysed."_s;
    QTest::newRow("empty") << u"empty"_s << u"%1 is empty (0 bytes); it is not analysed."_s;
    QTest::newRow("unreadable") << u"unreadable"_s
                                << u"%1 cannot be read (Permission denied); it is not analysed."_s;
}

// A source that cannot be played at all is said so at once, on standard error, and no player
// starts for it, not even for its duration; the JSON keeps its error, and the others go on
void CliTest::sourcesTurnedAwayBeforeAnyPlayer()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    StandinPlayer player;
    QTemporaryDir folder;
    const QString bad = folder.filePath(kind + u".mpg"_s);
    if (kind == u"empty") {
        writeFile(bad, QByteArray());
    } else if (kind == u"dangling") {
        QVERIFY(QFile::link(folder.filePath(u"gone.mpg"_s), bad));
    } else if (kind == u"unreadable") {
        writeFile(bad);
        QVERIFY(QFile::setPermissions(bad, QFile::WriteOwner));
        if (QFile(bad).open(QIODevice::ReadOnly))
            QSKIP("the tests run as a user who reads every file");
    }
    const QString good = writeFile(folder.filePath(u"good.mpg"_s));
    scriptTelecinedPasses(good);

    const CliRun run = runCli({bad, good, u"--percent"_s, u"50"_s});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, good + shortAnswer);
    QCOMPARE(run.err, bad + u": error: "_s + why.arg(bad) + u'\n');
    for (const StandinPlayer::Invocation &invocation : player.invocations())
        QVERIFY2(!invocation.arguments.join(u' ').contains(bad),
            qPrintable(invocation.arguments.join(u' ')));

    const CliRun json = runCli({u"--json"_s, bad});
    QCOMPARE(json.exitCode, 1);
    QCOMPARE(json.err, QString());
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).array().at(0).toObject();
    QCOMPARE(object.value(u"path").toString(), bad);
    QCOMPARE(object.value(u"error").toString(), why.arg(bad));
}

void CliTest::sourcesAreGatheredAsDropsAre()
{
    StandinPlayer player;
    const QString folder = m_sources.filePath(QStringLiteral("gathered"));
    const QString inner = writeFile(folder + QStringLiteral("/deep/er/inner.mpg"));
    const QString hidden = writeFile(folder + QStringLiteral("/.hidden.mpg"));
    const QString single = writeFile(m_sources.filePath(QStringLiteral("single.mpg")));
    player.setDefaultScript(QStringLiteral("exit 0\n"));

    // The folder is walked, a file inside it given again is analysed once, order as given
    const CliRun run = runCli(
        {QStringLiteral("--percent"), QStringLiteral("100"), single, folder, inner, single});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err,
        single + u": error: " + noFrames(single) + u'\n' + inner + u": error: " + noFrames(inner)
            + u'\n');
    QVERIFY(!run.out.contains(hidden));
}

void CliTest::jsonDocument()
{
    StandinPlayer player;
    const QString good = writeFile(m_sources.filePath(QStringLiteral("json/good.mpg")));
    const QString unreadable = writeFile(m_sources.filePath(QStringLiteral("json/bad.mpg")));
    scriptTelecinedPasses(good);

    const CliRun run = runCli({QStringLiteral("--json"), QStringLiteral("--percent"),
        QStringLiteral("100"), good, unreadable});
    QCOMPARE(run.exitCode, 1);
    QJsonParseError error;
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
    // The answer at the top too, as the default line gives it: one second is too short to tell
    QCOMPARE(reported.value(u"answer").toString(), QStringLiteral("too-short"));
    QCOMPARE(reported.value(u"answerFamily").toString(), QStringLiteral("too-short"));
    QCOMPARE(reported.value(u"answer"), reported[u"insight"][u"answer"][u"text"]);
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
    QCOMPARE(figures.value(u"firstTelecinePercent").toDouble(), 9 * 100.0 / 115);
    QCOMPARE(figures.value(u"secondLightPercent").toInt(), 23);

    const QJsonObject failed = sources.at(1).toObject();
    QCOMPARE(failed.value(u"path").toString(), unreadable);
    QCOMPARE(failed.value(u"error").toString(), noFrames(unreadable));
    QVERIFY(!failed.contains(u"verdict"));
    QVERIFY(!failed.contains(u"answer"));
    QVERIFY(!failed.contains(u"figures"));
}

// The timeline of the recorded passes reaches the JSON whole: its segments with frames and
// timecodes, the edit, the figures of its windows only when asked for; without FFmpeg the field
// order is unknown and nothing else is lost
void CliTest::insightOfRecordedPasses()
{
    StandinPlayer player(StandinPlayer::Lookup::OnPath, StandinPlayer::Ffmpeg::Missing);
    const QString mixed = writeFile(m_sources.filePath(QStringLiteral("insight/mixed.mpg")));
    const QString unreadable = writeFile(m_sources.filePath(QStringLiteral("insight/bad.mpg")));
    scriptRecordedPasses(mixed, QStringLiteral("short-mixed"));
    const QStringList sources {mixed, unreadable};
    const QStringList wholeFiles {QStringLiteral("--percent"), QStringLiteral("100")};

    const CliRun withWindows
        = runCli(wholeFiles + QStringList {u"--jsonl"_s, u"--window-figures"_s} + sources);
    QCOMPARE(withWindows.exitCode, 1);
    const QStringList lines = withWindows.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QJsonObject insight
        = QJsonDocument::fromJson(lines.at(0).toUtf8()).object().value(u"insight").toObject();
    QVERIFY2(!QJsonDocument::fromJson(lines.at(1).toUtf8()).object().contains(u"insight"),
        "a source without a verdict has no insight");

    QCOMPARE(insight.value(u"summary").toString(), u"mixed"_s);
    const QJsonObject timeline = insight.value(u"timeline").toObject();
    QCOMPARE(timeline.value(u"fps").toDouble(), 30000.0 / 1001.0);
    struct Expected
    {
        const char *type;
        int firstFrame;
        int endFrame;
        const char *start;
    };
    const Expected expected[] = {{"progressive", 0, 90, "00:00:00.000"},
        {"interlaced", 90, 180, "00:00:03.003"}, {"telecine", 180, 388, "00:00:06.006"}};
    const QJsonArray segments = timeline.value(u"segments").toArray();
    QCOMPARE(segments.size(), std::size(expected));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QJsonObject segment = segments.at(i).toObject();
        QCOMPARE(segment.value(u"type").toString(), QString::fromLatin1(expected[i].type));
        QCOMPARE(segment.value(u"firstFrame").toInt(), expected[i].firstFrame);
        QCOMPARE(segment.value(u"endFrame").toInt(), expected[i].endFrame);
        const QJsonObject start = segment.value(u"start").toObject();
        QCOMPARE(start.value(u"timecode").toString(), QString::fromLatin1(expected[i].start));
        QCOMPARE(start.value(u"seconds").toDouble(), expected[i].firstFrame * 1001.0 / 30000.0);
    }
    const QJsonArray breaks = timeline.value(u"cadenceBreaks").toArray();
    QCOMPARE(breaks.size(), 1);
    QCOMPARE(breaks.at(0).toObject().value(u"frame").toInt(), 300);

    const QJsonObject fieldOrder = insight.value(u"fieldOrder").toObject();
    QCOMPARE(fieldOrder.value(u"content").toString(), u"unknown"_s);
    QCOMPARE(fieldOrder.value(u"declared").toString(), u"unknown"_s);
    QCOMPARE(fieldOrder.value(u"method").toString(), u"none"_s);
    QVERIFY(fieldOrder.value(u"evidence").toString().contains(u"FFmpeg"));

    const QJsonArray windows = timeline.value(u"windows").toArray();
    QVERIFY(windows.size() > 10);
    for (const QJsonValue &window : windows) {
        for (const char *figure : {"label", "motion", "telecineShare", "within", "across"})
            QVERIFY2(window.toObject().contains(QLatin1String(figure)), figure);
    }

    // --json holds the same insight, without the windows unless they are asked for
    const CliRun json = runCli(wholeFiles + QStringList {u"--json"_s} + sources);
    QCOMPARE(json.exitCode, 1);
    const QJsonObject plain = QJsonDocument::fromJson(json.out.toUtf8())
                                  .array()
                                  .at(0)
                                  .toObject()
                                  .value(u"insight")
                                  .toObject();
    QJsonObject withoutWindows = timeline;
    withoutWindows.remove(u"windows");
    insight.insert(u"timeline", withoutWindows);
    QCOMPARE(plain, insight);
}

// --explain tells the same for people: the verdict, then a table of segments with timecodes, the
// field order, the warnings and the command to run; a source without a verdict gets its error
void CliTest::explanationForPeople()
{
    StandinPlayer player(StandinPlayer::Lookup::OnPath, StandinPlayer::Ffmpeg::Missing);
    const QString mixed = writeFile(m_sources.filePath(QStringLiteral("explain/mixed.mpg")));
    const QString unreadable = writeFile(m_sources.filePath(QStringLiteral("explain/bad.mpg")));
    scriptRecordedPasses(mixed, QStringLiteral("short-mixed"));

    const CliRun run = runCli({u"--explain"_s, u"--percent"_s, u"100"_s, mixed, unreadable});
    QCOMPARE(run.exitCode, 1);
    const QStringList expectedLines {mixed, u"  verdict: telecine (2)"_s,
        u"    progressive           0        90  00:00:00.000  00:00:03.003"_s,
        u"    interlaced           90       180  00:00:03.003  00:00:06.006"_s,
        u"    telecine            180       388  00:00:06.006  00:00:12.946  3:2"_s,
        u"  cadence breaks at frames: 300 (00:00:10.010)"_s,
        u"    00:00:03.003 to 00:00:06.006  interlaced    "
        u"bwdif=mode=send_frame:parity=auto:deint=all,setfield=prog"_s,
        unreadable, u"  error: "_s + noFrames(unreadable)};
    const QStringList lines = run.out.split(u'\n');
    qsizetype at = 0;
    for (const QString &expected : expectedLines) {
        at = lines.indexOf(expected, at);
        QVERIFY2(
            at >= 0, qPrintable(u"missing, or out of order: "_s + expected + u"\n"_s + run.out));
    }
    QVERIFY2(run.out.contains(u"timeline: mixed"), qPrintable(run.out));
    QVERIFY2(
        run.out.contains(u"field order: declared unknown, content unknown"), qPrintable(run.out));
    QVERIFY2(run.out.contains(u"warning: The verdict says telecine (2) for the whole file, but the "
                              u"timeline finds it mixed."),
        qPrintable(run.out));
    // The command is filled in for the source, ready to paste
    QVERIFY2(run.out.contains(u"    ffmpeg -i '"_s + mixed + u"' -vf \"fieldmatch="_s),
        qPrintable(run.out));
    QVERIFY2(run.out.contains(
                 u"\" '"_s + QFileInfo(mixed).absolutePath() + u"/mixed.progressive.mkv'\n"_s),
        qPrintable(run.out));
}

// By default a long source is analysed in its first tenth: every output says so, and what the
// source is, so that nobody applies an answer on two minutes to twenty as if it were on all of it
void CliTest::answersSayWhatTheyRestOn()
{
    StandinPlayer player;
    const QString longSource = writeFile(m_sources.filePath(u"share/long.mpg"_s));
    const QString shortSource = writeFile(m_sources.filePath(u"share/short.mpg"_s));
    StandinPlayer::writeScript(
        longSource, u"probe"_s, u"out ID_VIDEO_FPS=29.970\\nID_LENGTH=1200.00\\n\n"_s);
    StandinPlayer::writeScript(shortSource, u"probe"_s, u"out ID_LENGTH=95.00\\n\n"_s);
    for (const QString &source : {longSource, shortSource}) {
        scriptRecordedPasses(source, QStringLiteral("short-mixed"));
        StandinPlayer::writeScript(source, u"fieldorder"_s,
            u"out codec_name=mpeg2video\\nwidth=720\\nheight=480\\nfield_order=tt\\n"
            u"r_frame_rate=30000/1001\\nduration=1200.033367\\n\n"_s);
    }

    // The default line: the part after the answer; a source played whole says nothing more
    const CliRun lines = runCli({longSource, shortSource});
    QCOMPARE(lines.exitCode, 0);
    const QStringList said = lines.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(said.size(), 2);
    QVERIFY2(said[0].startsWith(longSource + u": "_s), qPrintable(lines.out));
    // The part right after the answer, before any mark of the verdict
    QVERIFY2(said[0].contains(u" (first 2:00 of 20:00)"_s), qPrintable(lines.out));
    QVERIFY2(!said[0].contains(u"] (first"_s), qPrintable(lines.out));
    QVERIFY2(said[1].startsWith(shortSource + u": "_s), qPrintable(lines.out));
    QVERIFY2(!said[1].contains(u" (first "_s), qPrintable(lines.out));

    const CliRun explained = runCli({u"--explain"_s, longSource, shortSource});
    QCOMPARE(explained.exitCode, 0);
    QVERIFY2(explained.out.contains(
                 u"\n  analysed: the first 2:00 of 20:00 (10 %); the rest is unseen\n"_s),
        qPrintable(explained.out));
    QVERIFY2(explained.out.contains(u"It rests on the first 2:00 of 20:00 (10 %) only; the rest "
                                    u"is unseen: analyse the whole file"_s),
        qPrintable(explained.out));
    QVERIFY2(
        explained.out.contains(u"\n  analysed: the whole 1:35\n"_s), qPrintable(explained.out));
    QCOMPARE(explained.out.count(u"the rest is unseen"_s), 2);

    const CliRun json = runCli({u"--json"_s, longSource, shortSource});
    QCOMPARE(json.exitCode, 0);
    const QJsonArray results = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QCOMPARE(results.size(), 2);
    const QJsonObject part = results[0].toObject()[u"source"_s].toObject();
    QCOMPARE(part[u"duration"_s].toDouble(), 1200.0);
    QCOMPARE(part[u"frames"_s].toInteger(), 35964);
    QCOMPARE(part[u"framesEstimated"_s].toBool(), true);
    QCOMPARE(part[u"codec"_s].toString(), u"mpeg2video"_s);
    QCOMPARE(part[u"width"_s].toInt(), 720);
    QCOMPARE(part[u"height"_s].toInt(), 480);
    QCOMPARE(part[u"declaredRate"_s].toDouble(), 30000.0 / 1001.0);
    QCOMPARE(part[u"declaredFieldOrder"_s].toString(), u"top-first"_s);
    const QJsonObject analysed = part[u"analysed"_s].toObject();
    QCOMPARE(analysed[u"kind"_s].toString(), u"start"_s);
    QCOMPARE(analysed[u"share"_s].toDouble(), 0.1);
    QCOMPARE(analysed[u"from"_s].toDouble(), 0.0);
    QCOMPARE(analysed[u"to"_s].toDouble(), 120.0);
    QVERIFY(results[0].toObject()[u"insight"_s][u"suggestion"_s][u"restsOnPart"_s].toBool());

    // Played whole: its frames are those counted, and the probe's length is its duration
    const QJsonObject whole = results[1].toObject()[u"source"_s].toObject();
    QCOMPARE(whole[u"duration"_s].toDouble(), 95.0);
    QCOMPARE(whole[u"frames"_s].toInteger(),
        results[1].toObject()[u"insight"_s][u"timeline"_s][u"analysedFrames"_s].toInteger());
    QCOMPARE(whole[u"framesEstimated"_s].toBool(), false);
    QCOMPARE(whole[u"analysed"_s][u"kind"_s].toString(), u"whole"_s);
    QCOMPARE(whole[u"analysed"_s][u"share"_s].toDouble(), 1.0);
    QVERIFY(!results[1].toObject()[u"insight"_s][u"suggestion"_s][u"restsOnPart"_s].toBool());

    // Without a probe, all of it: ffprobe's duration
    const CliRun all = runCli({u"--json"_s, u"--percent"_s, u"100"_s, longSource});
    const QJsonObject allSource
        = QJsonDocument::fromJson(all.out.toUtf8()).array()[0].toObject()[u"source"_s].toObject();
    QCOMPARE(allSource[u"duration"_s].toDouble(), 1200.033367);
    QCOMPARE(allSource[u"analysed"_s][u"kind"_s].toString(), u"whole"_s);
    QCOMPARE(allSource[u"framesEstimated"_s].toBool(), false);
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
    scriptTelecinedPasses(held, u"wait " + release + u'\n');

    QProcess cli;
    cli.start(QStringLiteral(VANTREL_CLI),
        {QStringLiteral("--jsonl"), QStringLiteral("--percent"), QStringLiteral("100"), first,
            held});
    QVERIFY2(cli.waitForStarted(), qPrintable(cli.errorString()));
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += cli.readAllStandardOutput()).contains('\n'), 10000);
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
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.last().isEmpty());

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
        StandinPlayer::writeScript(source, QStringLiteral("pass1"),
            u"stdin\n"_qs + QStringLiteral("file " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"));
        StandinPlayer::writeScript(source, QStringLiteral("pass2"),
            QStringLiteral("file " TEST_DATA_DIR "/mplayer-telecined-pass2.txt\n"));
    }

#ifdef Q_OS_WIN
    // The player is looked for in the current folder only
    QVERIFY(QFile::copy(QStringLiteral(STANDIN_PLAYER), folder + u"/mplayer2.exe"_s));
#endif
    QProcess cli;
    cli.setWorkingDirectory(folder);
    cli.start(QStringLiteral(VANTREL_CLI),
        {QStringLiteral("--percent"), QStringLiteral("100"), QStringLiteral("--"),
            QStringLiteral("-vo"), QStringLiteral("-")});
    QVERIFY2(cli.waitForFinished(20000), "vantrel-cli did not finish");
    QCOMPARE(cli.exitCode(), 0);
    // The output names the sources as they were given
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()),
        u"-vo"_s + shortAnswer + u"-"_s + shortAnswer);

    const QList<StandinPlayer::Invocation> invocations = player.invocations();
    QCOMPARE(invocations.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QStringList &arguments = invocations.at(i).arguments;
        QCOMPARE(arguments.value(arguments.indexOf(QStringLiteral("-v")) + 1),
            i < 2 ? QStringLiteral("./-vo") : QStringLiteral("./-"));
    }
}

// Blanks, accents, Cyrillic and CJK in a name: the output names the source as given, and the
// player gets a path it can open (on Windows its ASCII 8.3 short path, which the ANSI code page
// of a player's argv can carry)
void CliTest::namesThePlayerCanOpen()
{
    StandinPlayer player;
    const QString source
        = writeFile(m_sources.filePath(u"names/Überfall – Москва 東京 (cut).mpg"_s));
    scriptTelecinedPasses(source);

    const CliRun run = runCli({u"--percent"_s, u"100"_s, source}, 20000);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, source + shortAnswer);
    const QList<StandinPlayer::Invocation> invocations = player.invocations();
    QCOMPARE(invocations.size(), 2);
    for (const StandinPlayer::Invocation &invocation : invocations) {
        const qsizetype at = invocation.arguments.indexOf(u"-v"_s) + 1;
        QCOMPARE(invocation.arguments.value(at), source);
        const QString given = invocation.given.value(at);
#ifdef Q_OS_WIN
        QVERIFY2(given != source, qPrintable(given));
        for (const QChar c : given)
            QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7f, qPrintable(given));
#else
        QCOMPARE(given, source);
#endif
    }
}

void CliTest::sourcesThatAreNoRegularFiles_data()
{
    QTest::addColumn<QString>("percent");
    QTest::newRow("whole sources") << QStringLiteral("100");
    QTest::newRow("with duration probes") << QStringLiteral("10");
}

// A FIFO blocks a player in its open for ever and /dev/zero feeds it for ever: such sources,
// named or reached through a link, get their line at once and no player; the others go on
void CliTest::sourcesThatAreNoRegularFiles()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows has no FIFOs or devices among its files");
#else
    QFETCH(QString, percent);
    StandinPlayer player;
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("pipe.mpg"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A link to another FIFO: a link to the first would name the same file, which is listed once
    const QString otherFifo = folder.filePath(QStringLiteral("other pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(otherFifo).constData(), 0600), 0);
    const QString linkToFifo = folder.filePath(QStringLiteral("link to pipe.mkv"));
    QVERIFY(QFile::link(otherFifo, linkToFifo));
    const QString linkToZero = folder.filePath(QStringLiteral("zero.mpg"));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), linkToZero));
    const QString good = writeFile(folder.filePath(QStringLiteral("good.mpg")));
    scriptTelecinedPasses(good);

    const CliRun run
        = runCli({QStringLiteral("--percent"), percent, fifo, good, linkToFifo, linkToZero}, 20000);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, good + shortAnswer);
    QCOMPARE(run.err,
        fifo + u": error: " + fifo + u" is not a regular file but a FIFO; it is not analysed.\n"
            + linkToFifo + u": error: " + linkToFifo
            + u" is not a regular file but a FIFO; it is not analysed.\n" + linkToZero
            + u": error: " + linkToZero
            + u" is not a regular file but a character device; it is not analysed.\n");
    for (const StandinPlayer::Invocation &invocation : player.invocations())
        QVERIFY2(invocation.arguments.contains(good), qPrintable(invocation.arguments.join(u' ')));
#endif
}

// Qt decodes a name that is no UTF-8 into replacement characters, which name no file: such names,
// in a folder or on the command line, are analysed through links that show them escaped, and
// two of them stay two sources
void CliTest::namesThatAreNoUtf8()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows names are UTF-16: Qt carries every one");
#else
    StandinPlayer player;
    player.setDefaultScript(QStringLiteral("file " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"));
    QTemporaryDir folder;
    const QByteArray raw = QFile::encodeName(folder.path());
    for (const QByteArray &name : {QByteArray("/caf\xe9.mpg"), QByteArray("/caf\xe8.mpg")}) {
        const QByteArray path = raw + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0);
    }

    const CliRun run = runCli({QStringLiteral("--percent"), QStringLiteral("100"), folder.path()});
    QCOMPARE(run.exitCode, 0);
    QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(
        lines.at(0).endsWith(folder.path() + u"/caf\\xE8.mpg: too-short"), qPrintable(run.out));
    QVERIFY2(
        lines.at(1).endsWith(folder.path() + u"/caf\\xE9.mpg: too-short"), qPrintable(run.out));
    QCOMPARE(player.invocations().size(), 4);

    // Named on the command line, with the bytes the shell gives
    QProcess shell;
    shell.start(QStringLiteral("sh"),
        {QStringLiteral("-c"),
            QStringLiteral("exec \"$0\" --percent 100 \"$(printf '%s/caf\\351.mpg' \"$1\")\""),
            QStringLiteral(VANTREL_CLI), folder.path()});
    QVERIFY(shell.waitForFinished(20000));
    QCOMPARE(shell.exitCode(), 0);
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    QVERIFY2(out.endsWith(folder.path() + u"/caf\\xE9.mpg: too-short\n"), qPrintable(out));

    // The links went with the tool, the files stay
    const QByteArray original = raw + "/caf\xe9.mpg";
    QCOMPARE(::access(original.constData(), F_OK), 0);
    const QString links = out.section(u'/', 0, 2);
    QVERIFY2(links.startsWith(QDir::tempPath() + u"/vantrel-sources-"), qPrintable(links));
    QVERIFY2(!QFileInfo::exists(links), qPrintable(links));
#endif
}

void CliTest::playersThatStopResponding_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("line"); // %1: the source
    QTest::newRow("pass 1") << QStringLiteral("pass1") << QStringLiteral("100")
                            << QStringLiteral(
                                   "The player stopped responding while analysing %1 "
                                   "(pass 1): no new output for 0.4 s, so it was stopped.");
    QTest::newRow("pass 2") << QStringLiteral("pass2") << QStringLiteral("100")
                            << QStringLiteral(
                                   "The player stopped responding while analysing %1 "
                                   "(pass 2): no new output for 0.4 s, so it was stopped.");
    QTest::newRow("probe") << QStringLiteral("probe") << QStringLiteral("10")
                           << QStringLiteral("The player stopped responding while probing the "
                                             "duration of %1: no output for 0.4 s, so it was "
                                             "stopped.");
}

// A player that writes nothing any more is given up on: its source gets a line and no verdict,
// and the run goes on. One that writes slowly but steadily is left alone.
void CliTest::playersThatStopResponding()
{
    QFETCH(QString, mode);
    QFETCH(QString, percent);
    QFETCH(QString, line);

    StandinPlayer player;
    QTemporaryDir folder;
    const QString stuck = writeFile(folder.filePath(QStringLiteral("stuck.mkv")));
    const QString slow = writeFile(folder.filePath(QStringLiteral("slow.mpg")));
    const QString pidFile = folder.filePath(QStringLiteral("stuck.pid"));
    scriptTelecinedPasses(stuck);
    StandinPlayer::writeScript(
        stuck, mode, u"out V:   0.1   1/  1\\n\npidfile "_qs + pidFile + u"\nhang\n"_qs);
    QString steadily;
    for (int i = 0; i < 8; ++i)
        steadily += u"out V:   0.%1   %1/  %1\\r\nsleep 100\n"_qs.arg(i);
    scriptTelecinedPasses(slow, steadily);

    const CliRun run = runCli({QStringLiteral("--stall-timeout"), QStringLiteral("0.4"),
                                  QStringLiteral("--percent"), percent, stuck, slow},
        20000);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, slow + shortAnswer);
    QCOMPARE(run.err, stuck + u": error: " + line.arg(stuck) + u'\n');
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    QVERIFY2(!processExists(pid.readAll().trimmed().toLongLong()), "the stuck player still runs");
    // A source whose probe gave up gets no passes
    for (const StandinPlayer::Invocation &invocation : player.invocations()) {
        if (mode == u"probe" && invocation.arguments.contains(stuck))
            QVERIFY(invocation.arguments.contains(QStringLiteral("-identify")));
    }
}

// A folder that gives no file, and a run that finds no source at all, say so and fail
void CliTest::foldersWithoutFiles()
{
    StandinPlayer player;
    QTemporaryDir folder;
    const QString empty = folder.filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty + QStringLiteral("/deeper")));
    writeFile(empty + QStringLiteral("/.hidden.mpg"));
    const QString good = writeFile(folder.filePath(QStringLiteral("good.mpg")));
    scriptTelecinedPasses(good);

    const CliRun some = runCli({QStringLiteral("--percent"), QStringLiteral("100"), empty, good});
    QCOMPARE(some.exitCode, 1);
    QCOMPARE(some.out, good + shortAnswer);
    QCOMPARE(some.err, u"vantrel-cli: " + empty + u": no files in this folder\n");

    const CliRun none = runCli({QStringLiteral("--json"), empty});
    QCOMPARE(none.exitCode, 1);
    QCOMPARE(none.out, QString());
    QCOMPARE(none.err,
        u"vantrel-cli: " + empty
            + u": no files in this folder\nvantrel-cli: no sources to analyse\n");
    QVERIFY(player.invocations().size() == 2);
}

// A name may hold line ends and the escape sequences that drive a terminal: the result lines show
// it escaped, one line a source, while --json keeps it exact
void CliTest::namesThatWouldBreakTheOutput()
{
    StandinPlayer player;
    player.setDefaultScript(QStringLiteral("exit 0\n"));
    QTemporaryDir folder;
    const QString lineEnd = writeFile(folder.filePath(QStringLiteral("two\nlines\r.mpg")));
    const QString colour = writeFile(folder.filePath(QStringLiteral("\x1b[31mred\x7f.mpg")));

    const CliRun run
        = runCli({QStringLiteral("--percent"), QStringLiteral("100"), lineEnd, colour});
    QCOMPARE(run.exitCode, 1);
    const QString shownLineEnd = folder.path() + QStringLiteral("/two\\nlines\\r.mpg");
    const QString shownColour = folder.path() + QStringLiteral("/\\033[31mred\\177.mpg");
    QCOMPARE(run.err,
        shownLineEnd + u": error: " + noFrames(shownLineEnd) + u'\n' + shownColour + u": error: "
            + noFrames(shownColour) + u'\n');

    const CliRun json = runCli({QStringLiteral("--json"), QStringLiteral("--percent"),
        QStringLiteral("100"), lineEnd, colour});
    const QJsonArray sources = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QCOMPARE(sources.size(), 2);
    QCOMPARE(sources.at(0).toObject().value(u"path").toString(), lineEnd);
    QCOMPARE(sources.at(1).toObject().value(u"error").toString(), noFrames(colour));
}

void CliTest::logMatchesTheWindowWithProbes()
{
    StandinPlayer player;
    const QString longSource = writeFile(m_sources.filePath(QStringLiteral("probe/long film.mkv")));
    const QString shortSource = writeFile(m_sources.filePath(QStringLiteral("probe/short.ts")));
    StandinPlayer::writeScript(longSource, QStringLiteral("probe"),
        QStringLiteral("out ID_VIDEO_FPS=29.970\\nID_LENGTH=1010.00\\n\n"));
    StandinPlayer::writeScript(shortSource, QStringLiteral("probe"),
        QStringLiteral("out ID_LENGTH=\nsleep 20\nout 95.5\\r\\n\n"));
    scriptTelecinedPasses(longSource);
    scriptTelecinedPasses(shortSource);

    QString windowLog;
    {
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

    const CliRun cli = runCli({QStringLiteral("--log"), QStringLiteral("--jobs"),
        QStringLiteral("2"), longSource, shortSource});
    QCOMPARE(cli.exitCode, 0);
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
    scriptTelecinedPasses(fast, u"pidfile " + fastStarted + u'\n');

    const QStringList sources {QStringLiteral("--percent"), QStringLiteral("100"), slow, fast};
    const CliRun together
        = runCli(QStringList {QStringLiteral("--jobs"), QStringLiteral("2")} + sources, 20000);
    QCOMPARE(together.exitCode, 0);
    QCOMPARE(together.out, slow + shortAnswer + fast + shortAnswer);

    QFile::remove(fastStarted);
    const CliRun logTogether = runCli(
        QStringList {QStringLiteral("--log"), QStringLiteral("--jobs"), QStringLiteral("2")}
            + sources,
        20000);
    QFile::remove(fastStarted);
    StandinPlayer::writeScript(slow, QStringLiteral("pass1"),
        QStringLiteral("file " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"));
    const CliRun logInTurn = runCli(QStringList {QStringLiteral("--log")} + sources, 20000);
    QCOMPARE(logTogether.exitCode, 0);
    QCOMPARE(logInTurn.exitCode, 0);
    // Each source's lines stay together, in the order of the sources
    QCOMPARE(maskElapsedTimes(logTogether.out), maskElapsedTimes(logInTurn.out));
}

void CliTest::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("verdict lines") << QStringList {};
    QTest::newRow("JSON") << QStringList {QStringLiteral("--json")};
    QTest::newRow("help") << QStringList {QStringLiteral("--help")};
}

// A full disk takes nothing: the tool says so and fails, instead of reporting success
void CliTest::outputThatCannotBeWritten()
{
    QFETCH(QStringList, options);
    StandinPlayer player;
    const QString good = writeFile(m_sources.filePath(QStringLiteral("full/good.mpg")));
    scriptTelecinedPasses(good);

    QProcess cli;
    cli.setStandardOutputFile(QStringLiteral("/dev/full"));
    cli.start(QStringLiteral(VANTREL_CLI),
        options + QStringList {QStringLiteral("--percent"), QStringLiteral("100"), good});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 3);
    if (!options.contains(QStringLiteral("--help"))) {
        QVERIFY2(
            QString::fromUtf8(cli.readAllStandardError())
                .startsWith(u"vantrel-cli: the results cannot be written to standard output: "),
            "no message");
    }
}

// Ctrl-C in the middle of a batch: the sources done are still printed as a whole JSON document
void CliTest::interruptedJsonStaysValid()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows has no such signals");
#else
    StandinPlayer player;
    const QString done = writeFile(m_sources.filePath(QStringLiteral("cut/done.mpg")));
    const QString endless = writeFile(m_sources.filePath(QStringLiteral("cut/endless.mpg")));
    scriptTelecinedPasses(done);
    StandinPlayer::writeScript(endless, QStringLiteral("pass1"), QStringLiteral("hang\n"));

    QProcess cli;
    cli.start(QStringLiteral(VANTREL_CLI),
        {QStringLiteral("--json"), QStringLiteral("--percent"), QStringLiteral("100"), done,
            endless});
    QVERIFY(cli.waitForStarted());
    // Both passes of each source: the endless one's pass 1 still runs
    QTRY_COMPARE_WITH_TIMEOUT(player.invocations().size(), 4, 10000);
    ::kill(pid_t(cli.processId()), SIGINT);
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitCode(), 130);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(cli.readAllStandardOutput(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(document.array().size(), 1);
    QCOMPARE(document.array().at(0).toObject().value(u"path").toString(), done);
#endif
}

void CliTest::interruptKillsThePlayer_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("caught"); // the tool ends itself, with 128 and the signal's number

    QTest::newRow("Ctrl-C") << int(SIGINT) << true;
    QTest::newRow("termination request") << int(SIGTERM) << true;
#ifdef Q_OS_UNIX
    QTest::newRow("hang-up") << int(SIGHUP) << true;
    QTest::newRow("quit request") << int(SIGQUIT) << true;
    // Their default would end the tool at once, its temporary folder left behind
    QTest::newRow("user signal 1") << int(SIGUSR1) << true;
    QTest::newRow("user signal 2") << int(SIGUSR2) << true;
    QTest::newRow("alarm") << int(SIGALRM) << true;
    // A signal no program can catch: its players must die with it all the same
    QTest::newRow("killed") << int(SIGKILL) << false;
#endif
}

// However the tool ends, no player is left behind
void CliTest::interruptKillsThePlayer()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows has no such signals");
#else
    QFETCH(int, signalNumber);
    QFETCH(bool, caught);

    StandinPlayer player;
    QTemporaryDir folder;
    const QString source = writeFile(folder.filePath(QStringLiteral("endless.mkv")));
    const QString pidFile = folder.filePath(QStringLiteral("pid"));
    StandinPlayer::writeScript(source, QStringLiteral("pass1"),
        u"out V:   0.1   1/  1\\n\npidfile " + pidFile + u"\nhang\n");

    QProcess cli;
    cli.start(QStringLiteral(VANTREL_CLI), {source});
    QVERIFY2(cli.waitForStarted(), qPrintable(cli.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 10000);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 playerPid = file.readAll().trimmed().toLongLong();
    QVERIFY(processExists(playerPid));

    ::kill(pid_t(cli.processId()), signalNumber);
    QVERIFY2(cli.waitForFinished(10000), "vantrel-cli must end");
    if (caught) {
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 128 + signalNumber);
    } else {
        QCOMPARE(cli.exitStatus(), QProcess::CrashExit);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(!processExists(playerPid), "the player outlived the tool", 5000);
#endif
}

void CliTest::picturesBesideEveryOutput_data()
{
    QTest::addColumn<QString>("format"); // the output's option; empty: the default

    QTest::newRow("verdict lines") << QString();
    QTest::newRow("log") << QStringLiteral("--log");
    QTest::newRow("json") << QStringLiteral("--json");
    QTest::newRow("jsonl") << QStringLiteral("--jsonl");
    QTest::newRow("explain") << QStringLiteral("--explain");
}

// --plot draws a valid SVG picture for each source with a verdict, where no display is: sources of
// one name in two folders get one each. Standard output stays as it is without --plot, but for
// the "picture" of each JSON object; where each went is said on standard error.
void CliTest::picturesBesideEveryOutput()
{
    QFETCH(QString, format);
    StandinPlayer player;
    const QString mixed = writeFile(m_sources.filePath(QStringLiteral("plot/a/clip.mpg")));
    const QString telecined = writeFile(m_sources.filePath(QStringLiteral("plot/b/clip.mpg")));
    const QString unreadable = writeFile(m_sources.filePath(QStringLiteral("plot/c/clip.mpg")));
    scriptRecordedPasses(mixed, QStringLiteral("short-mixed"));
    scriptTelecinedPasses(telecined);
    QStringList arguments {QStringLiteral("--percent"), QStringLiteral("100")};
    if (!format.isEmpty())
        arguments << format;
    arguments << mixed << telecined << unreadable;
    const CliRun plain = runCli(arguments);

    QTemporaryDir pictures;
    const QString folder = pictures.filePath(QStringLiteral("made/by the tool"));
    // No display, and no session's runtime folder (cron, ssh): Qt's warning of it is not shown
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char *variable :
        {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        noDisplay.remove(QLatin1String(variable));
    const CliRun drawn
        = runCli(QStringList {QStringLiteral("--plot"), folder} + arguments, 60000, noDisplay);
    QCOMPARE(drawn.exitCode, 1);
    QVERIFY2(!drawn.err.contains(u"XDG_RUNTIME_DIR"), qPrintable(drawn.err));
    QCOMPARE(plain.exitCode, 1);

    const QHash<QString, QString> said = picturesSaid(drawn.err);
    QCOMPARE(said.size(), 2);
    QVERIFY2(!said.contains(unreadable), "a source without verdict has no timeline to draw");
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
    const QHash<QString, QString> summaries {{mixed, QStringLiteral("timeline: mixed")},
        {telecined, QStringLiteral("timeline: too-short")}};
    for (const QString &source : {mixed, telecined}) {
        const QString file = said.value(source);
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QVERIFY2(QFileInfo(file).fileName().startsWith(u"clip.mpg-") && file.endsWith(u".svg"),
            qPrintable(file));
#ifdef VANTREL_TESTS_READ_SVG
        QSvgRenderer svg(file);
        QVERIFY2(svg.isValid(), qPrintable(file));
        QCOMPARE(svg.viewBox().width(), 1000);
#else
        QCOMPARE(svgWidthOf(file), 1000);
#endif
        QFile text(file);
        QVERIFY(text.open(QIODevice::ReadOnly));
        QVERIFY2(
            QString::fromUtf8(text.readAll()).contains(summaries.value(source)), qPrintable(file));
    }
    QVERIFY(said.value(mixed) != said.value(telecined));

    if (!format.startsWith(u"--json")) {
        QCOMPARE(maskElapsedTimes(drawn.out), maskElapsedTimes(plain.out));
        return;
    }
    const auto objects = [&format](const QString &out) {
        QJsonArray array;
        if (format == u"--json") {
            array = QJsonDocument::fromJson(out.toUtf8()).array();
        } else {
            for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
                array.append(QJsonDocument::fromJson(line.toUtf8()).object());
        }
        return array;
    };
    const QJsonArray withPictures = objects(drawn.out);
    const QJsonArray without = objects(plain.out);
    QCOMPARE(withPictures.size(), 3);
    for (qsizetype i = 0; i < withPictures.size(); ++i) {
        QJsonObject object = withPictures.at(i).toObject();
        QCOMPARE(object.value(u"picture").toString(), said.value(object.value(u"path").toString()));
        object.remove(u"picture");
        QCOMPARE(object, without.at(i).toObject());
    }
}

// A folder that cannot be made stops the tool before any player; a picture that cannot be
// written is said, and the run goes on to its end with status 3
void CliTest::picturesThatCannotBeWritten()
{
    StandinPlayer player;
    const QString source = writeFile(m_sources.filePath(QStringLiteral("unwritable/clip.mpg")));
    scriptRecordedPasses(source, QStringLiteral("short-mixed"));
    const QString file = writeFile(m_sources.filePath(QStringLiteral("unwritable/file")));

    const CliRun underAFile = runCli({QStringLiteral("--plot"), file + u"/pictures", source});
    QCOMPARE(underAFile.exitCode, 3);
    QVERIFY2(underAFile.err.contains(u"the folder for the pictures cannot be made"),
        qPrintable(underAFile.err));
    QVERIFY(player.invocations().isEmpty());

    // A folder where the picture's file would go, as root can write anywhere
    QTemporaryDir pictures;
    QVERIFY(QDir(pictures.path()).mkdir(pictureFileName(source)));
    const CliRun blocked = runCli({QStringLiteral("--plot"), pictures.path(),
        QStringLiteral("--percent"), QStringLiteral("100"), source});
    QCOMPARE(blocked.exitCode, 3);
    QVERIFY2(blocked.err.contains(source + u": no picture: "), qPrintable(blocked.err));
    QCOMPARE(blocked.out, QString(source + u": mixed [verdict differs: telecine (2)]\n"_s));
}

Q_DECLARE_METATYPE(Attack)

void CliTest::hostileInput_data()
{
    QTest::addColumn<Attack>("attack");
    QTest::newRow("an empty argument") << Attack::EmptyArgument;
    QTest::newRow("one file named three ways") << Attack::OneFileThreeWays;
    QTest::newRow("a FIFO inside a walked folder") << Attack::FifoInAWalkedFolder;
    QTest::newRow("a folder's files made out of order") << Attack::FolderInNameOrder;
    QTest::newRow("TMPDIR names a missing folder") << Attack::MissingTemporaryFolder;
    QTest::newRow("a name of 255 bytes that is no UTF-8") << Attack::NameTooLongForALink;
    QTest::newRow("the reader goes away: | head -1") << Attack::ReaderGoesAway;
    QTest::newRow("markup and control bytes in a name, --plot") << Attack::MarkupInAName;
    QTest::newRow("link folders a killed run left") << Attack::LeftByAKilledRun;
    QTest::newRow("an ffprobe that writes on and on") << Attack::ProbeThatFloods;
    QTest::newRow("an ffmpeg wrapper that sleeps for ever") << Attack::ToolThatSleeps;
    QTest::newRow("a FIFO under a picture's name") << Attack::FifoUnderAPictureName;
    QTest::newRow("links under pictures' names") << Attack::LinkUnderAPictureName;
    QTest::newRow("two runs draw into one folder") << Attack::TwoRunsDrawIntoOneFolder;
    QTest::newRow("a full disk under --plot") << Attack::PictureFolderFull;
    QTest::newRow("a Latin-1 name and one that reads like it escaped")
        << Attack::NamesThatReadAlike;
    QTest::newRow("a path wider than the terminal") << Attack::NameWiderThanTheTerminal;
    QTest::newRow("a player that rewrites one status line") << Attack::StatusLineRepeated;
    QTest::newRow("three frames five hours apart, the real player")
        << Attack::StillFramesHoursApart;
    QTest::newRow("a player that writes filter lines without end") << Attack::FilterLinesWithoutEnd;
    QTest::newRow("the window: rows removed during pass 1") << Attack::RowsRemovedDuringAPass;
    QTest::newRow("a player wrapper whose child hangs") << Attack::WrapperWhoseChildHangs;
    QTest::newRow("an ffprobe whose packet index has no end") << Attack::PacketIndexWithoutEnd;
    QTest::newRow("a TS whose clock wraps 42 s in, the real player") << Attack::ClockThatWraps;
}

// Input made to break the tool: each attack gets what users expect, and nothing else is lost
void CliTest::hostileInput()
{
#ifndef Q_OS_UNIX
    QSKIP("its attacks are POSIX names, signals, FIFOs, locks and shell scripts");
#else
    QFETCH(Attack, attack);
    StandinPlayer player;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString base = folder.path();
    // A temporary folder of the test's own, to see what the run leaves in it
    const QString temporary = base + u"/tmp"_s;
    QVERIFY(QDir().mkpath(temporary));
    // Taken when a run starts: the stand-in's default script is set in the environment
    const auto environmentNow = [&temporary] {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"TMPDIR"_s, temporary);
        return environment;
    };
    const QString good = writeFile(base + u"/good.mpg"_s);
    scriptTelecinedPasses(good);
    const QString pictures = base + u"/pictures"_s;
    const QByteArray rawBase = QFile::encodeName(base);
    // A file of one byte: an empty one is turned away before any player
    auto makeRaw = [](const QByteArray &path) {
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
        return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0;
    };

    // The system's players and FFmpeg, without the stand-ins, for the attacks that need the real
    // ones; empty where there are none
    QProcessEnvironment systemTools = environmentNow();
    QStringList systemPath = systemTools.value(u"PATH"_s).split(u':');
    systemPath.removeAll(player.folder());
    systemTools.insert(u"PATH"_s, systemPath.join(u':'));
    const auto makeClip = [&systemPath](const QStringList &arguments) {
        QProcess ffmpeg;
        ffmpeg.start(QStandardPaths::findExecutable(u"ffmpeg"_s, systemPath),
            QStringList {u"-loglevel"_s, u"error"_s} + arguments);
        return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0
            && !QStandardPaths::findExecutable(u"mplayer"_s, systemPath).isEmpty();
    };

    switch (attack) {
    case Attack::EmptyArgument: {
        const CliRun run
            = runCli({u"--percent"_s, u"100"_s, QString(), good}, 20000, environmentNow());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, good + shortAnswer);
        QCOMPARE(run.err, u"\"\": error: An empty argument names no file; it is not analysed.\n"_s);
        break;
    }
    case Attack::OneFileThreeWays: {
        const QString file = writeFile(base + u"/a/x.mpg"_s);
        scriptTelecinedPasses(file);
        QDir::setCurrent(base);
        const CliRun run = runCli({u"--percent"_s, u"100"_s, u"a/x.mpg"_s, file, u"a/../a/x.mpg"_s},
            20000, environmentNow());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, u"a/x.mpg"_s + shortAnswer);
        QCOMPARE(player.invocations().size(), 2);
        break;
    }
    case Attack::FifoInAWalkedFolder: {
        QVERIFY(QDir().mkpath(base + u"/walked"_s));
        const QString fifo = base + u"/walked/pipe.mpg"_s;
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const CliRun run
            = runCli({u"--percent"_s, u"100"_s, base + u"/walked"_s}, 20000, environmentNow());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err,
            fifo + u": error: "_s + fifo
                + u" is not a regular file but a FIFO; it is not analysed.\n"_s);
        break;
    }
    case Attack::FolderInNameOrder: {
        // Made in another order than their names': the walk sorts them by their bytes. (Every
        // source plays the default script: scripts beside them would be walked too.)
        player.setDefaultScript(u"file " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"_s);
        for (const char *name : {"c.mpg", "a.mpg", "B.mpg", "sub/z.mpg", "b.mpg"})
            writeFile(base + u"/sorted/"_s + QLatin1StringView(name));
        const CliRun run
            = runCli({u"--percent"_s, u"100"_s, base + u"/sorted"_s}, 20000, environmentNow());
        QStringList paths;
        for (const QString &line : run.out.split(u'\n', Qt::SkipEmptyParts))
            paths.append(line.section(u": "_s, 0, 0));
        QStringList expected;
        for (const char *name : {"B.mpg", "a.mpg", "b.mpg", "c.mpg", "sub/z.mpg"})
            expected.append(base + u"/sorted/"_s + QLatin1StringView(name));
        QCOMPARE(paths, expected);
        break;
    }
    case Attack::MissingTemporaryFolder: {
        // A name that is no UTF-8, reached by walking its folder, needs a link
        QVERIFY(QDir().mkpath(base + u"/raw"_s));
        QVERIFY(makeRaw(rawBase + "/raw/caf\xe9.mpg"));
        player.setDefaultScript(u"file " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"_s);
        QProcessEnvironment environment = environmentNow();
        environment.insert(u"TMPDIR"_s, base + u"/no such folder"_s);
        const CliRun run = runCli({u"--percent"_s, u"100"_s, base + u"/raw"_s}, 20000, environment);
        // The system's temporary folder, and nothing made where TMPDIR pointed
        QVERIFY2(run.out.startsWith(u"/tmp/vantrel-sources-"_s), qPrintable(run.out));
        QVERIFY(!QFileInfo::exists(base + u"/no such folder"_s));
        break;
    }
    case Attack::NameTooLongForALink: {
        QVERIFY(QDir().mkpath(base + u"/long"_s));
        const QByteArray name = QByteArray(250, '\xe9') + ".mpg";
        QVERIFY(makeRaw(rawBase + "/long/" + name));
        const CliRun run
            = runCli({u"--percent"_s, u"100"_s, base + u"/long"_s, good}, 20000, environmentNow());
        QCOMPARE(run.exitCode, 1);
        // Said what failed, and nothing played in its place; the other source is analysed
        QVERIFY2(run.err.contains(u"the link to it could not be made (File name too long); it "
                                  "is not analysed."_s),
            qPrintable(run.err));
        QCOMPARE(run.out, good + shortAnswer);
        QCOMPARE(player.invocations().size(), 2);
        break;
    }
    case Attack::ReaderGoesAway: {
        // A link folder to remove, and more results than the reader wants
        QVERIFY(QDir().mkpath(base + u"/raw"_s));
        QVERIFY(makeRaw(rawBase + "/raw/caf\xe9.mpg"));
        player.setDefaultScript(u"file " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"_s);
        QStringList arguments {
            u"--jsonl"_s, u"--percent"_s, u"100"_s, u"--jobs"_s, u"1"_s, base + u"/raw"_s};
        for (int i = 0; i < 6; ++i) {
            arguments.append(writeFile(base + u"/more%1.mpg"_s.arg(i)));
            scriptTelecinedPasses(arguments.last());
        }
        QProcess reader;
        QProcess cli;
        cli.setProcessEnvironment(environmentNow());
        cli.setStandardOutputProcess(&reader);
        reader.start(u"head"_s, {u"-1"_s});
        cli.start(QStringLiteral(VANTREL_CLI), arguments);
        QVERIFY(cli.waitForFinished(20000));
        QVERIFY(reader.waitForFinished(5000));
        // Ended as the broken pipe would have, its temporary folder removed
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 128 + SIGPIPE);
        QCOMPARE(linkFoldersIn(temporary), QStringList {});
        break;
    }
    case Attack::MarkupInAName: {
        QVERIFY(QDir().mkpath(base + u"/named"_s));
        QVERIFY(makeRaw(rawBase
            + "/named/a<b&c]]>\x01"
              "d\xe9.mpg"));
        player.setDefaultScript(u"file " TEST_DATA_DIR "/mplayer-short-mixed-pass1.txt\n"_s);
        const CliRun run = runCli(
            {u"--percent"_s, u"100"_s, u"--plot"_s, base + u"/pictures"_s, base + u"/named"_s},
            20000, environmentNow());
        const QStringList pictures = QDir(base + u"/pictures"_s).entryList({u"a_*.svg"_s});
        QVERIFY2(pictures.size() == 1, qPrintable(run.out + run.err));
        QFile svg(base + u"/pictures/"_s + pictures.first());
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&svg);
        QString title, description;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"title")
                title = xml.readElementText();
            else if (xml.isStartElement() && xml.name() == u"desc")
                description = xml.readElementText();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // The source's own name, not the temporary link's it was played through
        QCOMPARE(title, u"a<b&c]]>\\001d\\xE9.mpg"_s);
        QCOMPARE(description,
            u"The cadence timeline of "_s + base + u"/named/a<b&c]]>\\001d\\xE9.mpg"_s);
        Q_UNUSED(run)
        break;
    }
    case Attack::LeftByAKilledRun: {
        // One a killed run left (its lock free), one a live run holds (its lock taken here)
        const QString dead = temporary + u"/vantrel-sources-dead01"_s;
        const QString live = temporary + u"/vantrel-sources-live01"_s;
        writeFile(dead + u"/.owner"_s, QByteArray());
        writeFile(live + u"/.owner"_s, QByteArray());
        QVERIFY(QFile::link(good, dead + u"/link.mpg"_s));
        const int held = ::open(QFile::encodeName(live + u"/.owner"_s).constData(), O_RDONLY);
        QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
        const CliRun run = runCli({u"--percent"_s, u"100"_s, good}, 20000, environmentNow());
        ::close(held);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(linkFoldersIn(temporary), QStringList {u"vantrel-sources-live01"_s});
        // What the dead run's link pointed to is untouched
        QVERIFY(QFileInfo::exists(good));
        break;
    }
    case Attack::ProbeThatFloods: {
        StandinPlayer::writeScript(good, u"fieldorder"_s, u"flood 200000000\n"_s);
        const CliRun run
            = runCli({u"--json"_s, u"--percent"_s, u"100"_s, good}, 60000, environmentNow());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject insight
            = QJsonDocument::fromJson(run.out.toUtf8()).array().at(0)[u"insight"_s].toObject();
        QVERIFY2(insight[u"fieldOrder"_s][u"evidence"_s].toString().startsWith(
                     u"ffprobe wrote far more than any answer"_s),
            qPrintable(run.out.left(2000)));
        break;
    }
    case Attack::ToolThatSleeps: {
        // A wrapper that starts FFmpeg's stand-in's child and waits: both must end, soon
        const QString wrappers = base + u"/wrappers"_s;
        const QString pidFile = base + u"/sleeper.pid"_s;
        writeFile(wrappers + u"/ffmpeg"_s,
            (u"#!/bin/sh\nsleep 1000 &\necho $! > '"_s + pidFile + u"'\nwait\n"_s).toUtf8());
        QFile(wrappers + u"/ffmpeg"_s).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        QProcessEnvironment environment = environmentNow();
        environment.insert(u"PATH"_s, wrappers + u':' + environment.value(u"PATH"_s));
        QElapsedTimer timer;
        timer.start();
        const CliRun run
            = runCli({u"--json"_s, u"--percent"_s, u"100"_s, u"--stall-timeout"_s, u"2"_s, good},
                60000, environment);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
        const QJsonObject insight
            = QJsonDocument::fromJson(run.out.toUtf8()).array().at(0)[u"insight"_s].toObject();
        QCOMPARE(insight[u"fieldOrder"_s][u"evidence"_s].toString(),
            u"FFmpeg had not finished 2 s after the passes, so the content's field order is "
            "unknown"_s);
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const qint64 sleeper = pid.readAll().trimmed().toLongLong();
        QTRY_VERIFY2_WITH_TIMEOUT(!processExists(sleeper), "the wrapper's child outlived it", 5000);
        break;
    }
    case Attack::FifoUnderAPictureName: {
        player.setDefaultScript(u"file " TEST_DATA_DIR "/mplayer-short-mixed-pass1.txt\n"_s);
        const QString source = writeFile(base + u"/fifo.mpg"_s);
        QVERIFY(QDir().mkpath(pictures));
        const QString picture = pictures + u'/' + pictureFileName(source);
        QCOMPARE(::mkfifo(QFile::encodeName(picture).constData(), 0600), 0);
        // Opened for writing, a FIFO would hold the run until a reader came
        const CliRun run = runCli(
            {u"--percent"_s, u"100"_s, u"--plot"_s, pictures, source}, 20000, environmentNow());
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains(picture + u": it is not a regular file but a FIFO"_s),
            qPrintable(run.err));
        QVERIFY2(run.out.startsWith(source + u": "_s), qPrintable(run.out));
        struct stat info;
        QVERIFY(
            ::lstat(QFile::encodeName(picture).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
        QCOMPARE(entriesOf(pictures), QStringList {QFileInfo(picture).fileName()});
        break;
    }
    case Attack::LinkUnderAPictureName: {
        player.setDefaultScript(u"file " TEST_DATA_DIR "/mplayer-short-mixed-pass1.txt\n"_s);
        const QString kept = writeFile(base + u"/kept.txt"_s, "mine");
        const QString linked = writeFile(base + u"/linked.mpg"_s);
        const QString dangling = writeFile(base + u"/dangling.mpg"_s);
        QVERIFY(QDir().mkpath(pictures));
        const QString linkedPicture = pictures + u'/' + pictureFileName(linked);
        const QString danglingPicture = pictures + u'/' + pictureFileName(dangling);
        QVERIFY(QFile::link(kept, linkedPicture));
        QVERIFY(QFile::link(base + u"/made-elsewhere.svg"_s, danglingPicture));
        const CliRun run
            = runCli({u"--percent"_s, u"100"_s, u"--plot"_s, pictures, linked, dangling}, 20000,
                environmentNow());
        QCOMPARE(run.exitCode, 0);
        // The links are replaced by the pictures; what they pointed to is untouched
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(base + u"/made-elsewhere.svg"_s));
        for (const QString &picture : {linkedPicture, danglingPicture}) {
            QVERIFY2(!QFileInfo(picture).isSymLink(), qPrintable(picture));
            QVERIFY2(svgWidthOf(picture) > 0, qPrintable(picture));
        }
        break;
    }
    case Attack::TwoRunsDrawIntoOneFolder: {
        player.setDefaultScript(u"file " TEST_DATA_DIR "/mplayer-short-mixed-pass1.txt\n"_s);
        const QString source = writeFile(base + u"/both.mpg"_s);
        const QString picture = pictures + u'/' + pictureFileName(source);
        for (int round = 0; round < 5; ++round) {
            QProcess runs[2];
            for (QProcess &cli : runs) {
                cli.setProcessEnvironment(environmentNow());
                cli.start(QStringLiteral(VANTREL_CLI),
                    {u"--percent"_s, u"100"_s, u"--plot"_s, pictures, source});
            }
            for (QProcess &cli : runs) {
                QVERIFY(cli.waitForFinished(20000));
                QCOMPARE(cli.exitCode(), 0);
            }
            // One whole picture, from one run, and nothing else left in the folder
            QVERIFY2(svgWidthOf(picture) > 0, qPrintable(picture));
            QCOMPARE(entriesOf(pictures), QStringList {QFileInfo(picture).fileName()});
        }
        break;
    }
    case Attack::PictureFolderFull: {
        player.setDefaultScript(u"file " TEST_DATA_DIR "/mplayer-short-mixed-pass1.txt\n"_s);
        const QString source = writeFile(base + u"/full.mpg"_s);
        const QString picture = writeFile(pictures + u'/' + pictureFileName(source), "old");
        // Files of at most 4 KiB, as on a disk that is full past them; the results go to a pipe
        QProcess cli;
        cli.setProcessEnvironment(environmentNow());
        cli.setChildProcessModifier([] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit {4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        cli.start(
            QStringLiteral(VANTREL_CLI), {u"--percent"_s, u"100"_s, u"--plot"_s, pictures, source});
        QVERIFY(cli.waitForFinished(20000));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(cli.exitCode(), 3);
        QVERIFY2(err.contains(u"no picture: "_s + picture), qPrintable(err));
        // The old picture as it was, and no piece of the new one
        QFile old(picture);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        QCOMPARE(entriesOf(pictures), QStringList {QFileInfo(picture).fileName()});
        break;
    }
    case Attack::NamesThatReadAlike: {
        player.setDefaultScript(u"file " TEST_DATA_DIR "/mplayer-short-mixed-pass1.txt\n"_s);
        QVERIFY(QDir().mkpath(base + u"/alike"_s));
        // One run at a time, into one folder: the Latin-1 name, walked, then the one that is
        // its escaped text, given
        QVERIFY(makeRaw(rawBase + "/alike/caf\xe9.mpg"));
        const CliRun latin1
            = runCli({u"--percent"_s, u"100"_s, u"--plot"_s, pictures, base + u"/alike"_s}, 20000,
                environmentNow());
        QCOMPARE(latin1.exitCode, 0);
        const QString escaped = writeFile(base + u"/alike/caf\\xE9.mpg"_s);
        const CliRun literal = runCli(
            {u"--percent"_s, u"100"_s, u"--plot"_s, pictures, escaped}, 20000, environmentNow());
        QCOMPARE(literal.exitCode, 0);
        // Each its own picture, under the name the other run gives it too
        const QStringList names = entriesOf(pictures);
        QCOMPARE(names.size(), 2);
        const CliRun again
            = runCli({u"--percent"_s, u"100"_s, u"--plot"_s, pictures + u"2"_s, base + u"/alike"_s},
                20000, environmentNow());
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(entriesOf(pictures + u"2"_s), names);
        break;
    }
    case Attack::NameWiderThanTheTerminal: {
        const QString source = writeFile(base + u'/' + QString(150, u'w') + u".mpg"_s);
        scriptTelecinedPasses(source);
        // A terminal of 60 columns, which script(1) gives the tool
        QProcess terminal;
        terminal.setProcessEnvironment(environmentNow());
        terminal.start(u"script"_s,
            {u"-qefc"_s,
                u"stty cols 60 rows 20; exec '"_s + QStringLiteral(VANTREL_CLI)
                    + u"' --percent 100 '"_s + source + u'\'',
                u"/dev/null"_s});
        QVERIFY(terminal.waitForFinished(20000));
        QCOMPARE(terminal.exitCode(), 0);
        // Every rewrite of the progress line fits on one line of it, and is not left behind
        QStringList shown;
        for (const QString &rewrite :
            QString::fromUtf8(terminal.readAllStandardOutput()).split(u"\r\x1b[K"_s)) {
            if (rewrite.startsWith(u'['))
                shown.append(rewrite.section(u'\r', 0, 0).section(u'\n', 0, 0));
        }
        QVERIFY2(!shown.isEmpty(), "no progress line shown");
        for (const QString &line : shown)
            QVERIFY2(line.size() < 60 && line.endsWith(u"w.mpg"_s), qPrintable(line));
        break;
    }
    case Attack::StatusLineRepeated: {
        // As MPlayer rewrites its status line while it sleeps on a frame hours away: output,
        // and nothing new in it
        StandinPlayer::writeScript(good, u"pass1"_s,
            u"out V:54001.4   3/  3 ??% ??% ??,?% 0 0 100.00x \x1b[J\r\n\n"
            "every 50 V:54001.4   3/  3 ??% ??% ??,?% 0 0 100.00x \x1b[J\r\n"_s);
        const CliRun run = runCli({u"--percent"_s, u"100"_s, u"--stall-timeout"_s, u"2"_s, good},
            30000, environmentNow());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(u"(pass 1): no new output for 2 s, so it was stopped."_s),
            qPrintable(run.err));
        break;
    }
    case Attack::StillFramesHoursApart: {
        // Three frames at one a five hours: the real player would show each at its time, 180 s
        // apart even at -speed 100
        const QString clip = base + u"/still.mkv"_s;
        if (!makeClip({u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=gray:s=32x32:r=1/18000"_s,
                u"-frames:v"_s, u"3"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:v"_s, u"libx264"_s,
                u"-preset"_s, u"ultrafast"_s, clip}))
            QSKIP("needs ffmpeg with libx264 and MPlayer");
        const CliRun run = runCli({u"--percent"_s, u"100"_s, clip}, 60000, systemTools);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out, clip + u": too-short\n"_s);
        break;
    }
    case Attack::FilterLinesWithoutEnd: {
        // Lines of 64 KB: the bound on the bytes a pass keeps comes after a few thousand
        StandinPlayer::writeScript(good, u"pass1"_s,
            u"file " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\nrepeat 0 affinity: "_s
                + QString(65536, u'.') + u"\\n\n"_s);
        const CliRun run = runCli({u"--percent"_s, u"100"_s, good}, 60000, environmentNow());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err,
            good + u": error: The player wrote more lines for "_s + good
                + u" than a pass keeps (8 million lines or 256 MB, far more than any source "
                  "gives), so it was stopped.\n"_s);
        // Its memory, the most any child of this test took: the text kept and a little more
        rusage usage {};
        QVERIFY(::getrusage(RUSAGE_CHILDREN, &usage) == 0);
        QVERIFY2(usage.ru_maxrss < 1024 * 1024, qPrintable(QString::number(usage.ru_maxrss)));
        break;
    }
    case Attack::RowsRemovedDuringAPass: {
        const QString a = writeFile(base + u"/a.mpg"_s);
        const QString b = writeFile(base + u"/b.mpg"_s);
        const QString c = writeFile(base + u"/c.mpg"_s);
        scriptTelecinedPasses(a, u"wait "_s + base + u"/release-a\n"_s);
        scriptTelecinedPasses(b);
        scriptTelecinedPasses(c, u"wait "_s + base + u"/release-c\n"_s);
        Vantrel window;
        const WindowDriver driver(window);
        auto *list = driver.widget<QListWidget>("listWidget");
        driver.add({a, b, c});
        driver.analyse(100.0);
        QVERIFY(runUntil([&] { return player.invocations().size() == 1; }, 20000));
        // The source being played and one still to come: the run goes on with the third
        list->item(0)->setSelected(true);
        list->item(1)->setSelected(true);
        driver.pressRemove();
        QVERIFY(runUntil([&] { return player.invocations().size() == 2; }, 20000));
        QCOMPARE(player.invocations().constLast().arguments.value(6), c);
        // Every row gone: the run stops, its player with it
        list->selectAll();
        driver.pressRemove();
        QCOMPARE(list->count(), 0);
        QCOMPARE(driver.runningPlayers(), 0);
        QCOMPARE(window.findChild<QLabel *>(u"progress"_s)->text(), u"Stopped"_s);
        QCOMPARE(player.invocations().size(), 2);
        break;
    }
    case Attack::WrapperWhoseChildHangs: {
        // A wrapper that starts the player without exec and waits for it: the player hangs
        const QString wrappers = base + u"/wrappers"_s;
        const QString pidFile = base + u"/player.pid"_s;
        writeFile(wrappers + u"/mplayer2"_s,
            (u"#!/bin/sh\n'"_s + player.folder() + u"/mplayer2' \"$@\"\n"_s).toUtf8());
        QFile(wrappers + u"/mplayer2"_s).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        StandinPlayer::writeScript(good, u"pass1"_s, u"pidfile "_s + pidFile + u"\nhang\n"_s);
        QProcessEnvironment environment = environmentNow();
        environment.insert(u"PATH"_s, wrappers + u':' + environment.value(u"PATH"_s));
        const CliRun run = runCli(
            {u"--percent"_s, u"100"_s, u"--stall-timeout"_s, u"1"_s, good}, 30000, environment);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"stopped responding while analysing"_s), qPrintable(run.err));
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const qint64 hung = pid.readAll().trimmed().toLongLong();
        QTRY_VERIFY2_WITH_TIMEOUT(!processExists(hung), "the wrapper's child outlived it", 5000);
        break;
    }
    case Attack::PacketIndexWithoutEnd: {
        // The keyframes of a source to play in pieces: past the bound the passes are played whole
        StandinPlayer::writeScript(good, u"packets"_s, u"flood 300000000\n"_s);
        const CliRun run
            = runCli({u"--json"_s, u"--percent"_s, u"100"_s, u"--pieces"_s, u"2"_s, good}, 60000,
                environmentNow());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject result
            = QJsonDocument::fromJson(run.out.toUtf8()).array().at(0).toObject();
        QCOMPARE(result[u"pieces"_s][u"playedWhole"_s].toArray(),
            QJsonArray {u"ffprobe's packet index was longer than 256 MB"_s});
        QVERIFY2(result[u"insight"_s].isObject(), qPrintable(run.out.left(2000)));
        break;
    }
    case Attack::ClockThatWraps: {
        // 1010 s at two frames a second, its 33-bit clock from 95400 s: it wraps 43.7 s in, and
        // the demuxer counts the start as -43.7 s
        const QString clip = base + u"/wraps.ts"_s;
        if (!makeClip({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=s=32x32:r=2"_s, u"-t"_s, u"1010"_s,
                u"-pix_fmt"_s, u"yuv420p"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s,
                u"-g"_s, u"20"_s, u"-output_ts_offset"_s, u"95400"_s, clip}))
            QSKIP("needs ffmpeg with libx264 and MPlayer");
        const CliRun run
            = runCli({u"--json"_s, u"--percent"_s, u"10"_s, u"--spread"_s, u"1"_s, clip}, 60000,
                systemTools);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QJsonObject result
            = QJsonDocument::fromJson(run.out.toUtf8()).array().at(0).toObject();
        // The share's 101 s, in the passes as in idet, whose calls are kept: the frames agree
        QCOMPARE(result[u"source"_s][u"analysed"_s][u"seconds"_s].toDouble(), 101.0);
        QVERIFY2(
            result[u"insight"_s][u"fieldOrder"_s][u"evidence"_s].toString().contains(u"TFF 202,"_s),
            qPrintable(result[u"insight"_s][u"fieldOrder"_s][u"evidence"_s].toString()));
        for (const QJsonValue warning : result[u"insight"_s][u"warnings"_s].toArray())
            QVERIFY2(warning[u"code"_s].toString() != u"idet-frames"_s,
                qPrintable(warning[u"text"_s].toString()));
        break;
    }
    }
#endif
}

QTEST_MAIN(CliTest)
#include "tst_cli.moc"

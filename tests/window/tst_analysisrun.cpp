// Whole analysis runs of the real window (offscreen) against the stand-in player: what the player
// is handed, what the log shows line by line, what the status label follows, and how the run
// ends when the player crashes, cannot be started, is missing, reads no frames or is still
// running when the window is closed.

#include "clitools.h"
#include "run/playercommand.h"
#include "windowdriver.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRect>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThread>

#include <csignal>
#include <memory>

#include <fcntl.h>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

constexpr int runTimeout = 10000;
const QString finished = u"Analyse is finished!"_s;

// Pass 1 of the first source. Retained: 12 lines. Evaluated: light 0->1 3, 1->2 2, 2->3 1;
// strong 0->1 0, 1->2 1, 2->3 2; one 3:2 step; full light 1, full strong 0; 4 affinity and
// 3 breaks entries. Its last line has no line end: it is handled when the player has finished.
const QByteArray pass1Output = "V:   0.0    1/  1\n"
                               "affinity: .0+.1+.2+.3.\n"
                               "breaks:   .0..1..2..3.\n"
                               "duration: 3\n"
                               "V:   0.1    2/  2\n"
                               "affinity: .0+.1+.2..3.\n"
                               "affinity: .0..1++2++3.\n"
                               "breaks:   .0..1..2..3.\n"
                               "duration: 2\n"
                               "V:   0.2    3/  3\n"
                               "affinity: .0+.1..2++3.\n"
                               "breaks:   .0..1+.2..3.";

// Pass 2 of the first source, and both passes of the second. Retained: 16 lines, among them an
// affinity line before the first status line and a breaks line behind a duration line, which
// count but are not evaluated. Evaluated: light 0->1 1, 1->2 1, 2->3 0; strong 0->1 2, 1->2 1,
// 2->3 1; no 3:2 step; full light 0, full strong 1; 4 affinity and 3 breaks entries.
const QByteArray pass2Output = "Playing clip.\n"
                               "affinity: .0+.1+.2+.3.\n"
                               "V:   0.0    1/  1\n"
                               "affinity: .0++1++2++3.\n"
                               "breaks:   .0..1..2..3.\n"
                               "duration: 2\n"
                               "V:   0.1    2/  2\n"
                               "affinity: .0+.1+.2..3.\n"
                               "breaks:   .0..1..2..3.\n"
                               "duration: 2\n"
                               "V:   0.2    3/  3\n"
                               "affinity: .0..1..2..3.\n"
                               "affinity: .0++1..2..3.\n"
                               "breaks:   .0..1+.2..3.\n"
                               "duration: 2\n"
                               "breaks:   .0..1..2..3.\n"
                               "V:   0.3    4/  4\r";

// Worked out by hand from the counts above. Every percentage is of pass 2's 16 lines: 37.5 %
// light in pass 1 against 12 % in pass 2 gives a light delta of 25; no count differs and the
// first 3:2 share of 6.25 % is no telecine, so the light delta decides.
const QString firstReport = u"\r\n"
                            "  light affinity (0+) 0->1 : 1 of 16 (6%)\r\n"
                            "  light affinity (1+) 1->2 : 1 of 16 (6%)\r\n"
                            "  light affinity (2+) 2->3 : 0 of 16 (0%)\r\n"
                            "  first light affinity (0+) 0->1 : 3 of 16 (18%)\r\n"
                            "  first light affinity (1+) 1->2 : 2 of 16 (12%)\r\n"
                            "  first light affinity (2+) 2->3 : 1 of 16 (6%)\r\n"
                            "  first light affinity count: 6 (37%)\r\n"
                            "  second light affinity count: 2 (12%)\r\n"
                            "\r\n"
                            "  strong affinity (0+) 0->1 : 2 of 16 (12%)\r\n"
                            "  strong affinity (1+) 1->2 : 1 of 16 (6%)\r\n"
                            "  strong affinity (2+) 2->3 : 1 of 16 (6%)\r\n"
                            "  first strong affinity (0+) 0->1 : 0 of 16 (0%)\r\n"
                            "  first strong affinity (1+) 1->2 : 1 of 16 (6%)\r\n"
                            "  first strong affinity (2+) 2->3 : 2 of 16 (12%)\r\n"
                            "  first strong affinity count: 3 (18%)\r\n"
                            "  second strong affinity count: 4 (25%)\r\n"
                            "\r\n"
                            "  telecine 3:2 percentage (first): 1(6.25)\r\n"
                            "  telecine 3:2 percentage (second): 0(0)\r\n"
                            "  Full light first: 1\r\n"
                            "  Full light second: 0\r\n"
                            "  Full strong first: 0\r\n"
                            "  Full strong second: 1\r\n"
                            "\r\n"
                            "  m_firstAffinity.count(): 4\r\n"
                            "  secondAffinity.count(): 4\r\n"
                            "  affinityDiffer: 3(18%)\r\n"
                            "\r\n"
                            "  m_firstBreaks.count(): 3\r\n"
                            "  secondBreaks.count(): 3\r\n"
                            "  breakDiffer: 0(0%)\r\n"
                            "\r\n"
                            " => interlaced (5)"_s;

// Two equal passes: nothing differs, and the small light and strong deltas say progressive.
const QString secondReport = u"\r\n"
                             "  light affinity (0+) 0->1 : 1 of 16 (6%)\r\n"
                             "  light affinity (1+) 1->2 : 1 of 16 (6%)\r\n"
                             "  light affinity (2+) 2->3 : 0 of 16 (0%)\r\n"
                             "  first light affinity (0+) 0->1 : 1 of 16 (6%)\r\n"
                             "  first light affinity (1+) 1->2 : 1 of 16 (6%)\r\n"
                             "  first light affinity (2+) 2->3 : 0 of 16 (0%)\r\n"
                             "  first light affinity count: 2 (12%)\r\n"
                             "  second light affinity count: 2 (12%)\r\n"
                             "\r\n"
                             "  strong affinity (0+) 0->1 : 2 of 16 (12%)\r\n"
                             "  strong affinity (1+) 1->2 : 1 of 16 (6%)\r\n"
                             "  strong affinity (2+) 2->3 : 1 of 16 (6%)\r\n"
                             "  first strong affinity (0+) 0->1 : 2 of 16 (12%)\r\n"
                             "  first strong affinity (1+) 1->2 : 1 of 16 (6%)\r\n"
                             "  first strong affinity (2+) 2->3 : 1 of 16 (6%)\r\n"
                             "  first strong affinity count: 4 (25%)\r\n"
                             "  second strong affinity count: 4 (25%)\r\n"
                             "\r\n"
                             "  telecine 3:2 percentage (first): 0(0)\r\n"
                             "  telecine 3:2 percentage (second): 0(0)\r\n"
                             "  Full light first: 0\r\n"
                             "  Full light second: 0\r\n"
                             "  Full strong first: 1\r\n"
                             "  Full strong second: 1\r\n"
                             "\r\n"
                             "  m_firstAffinity.count(): 4\r\n"
                             "  secondAffinity.count(): 4\r\n"
                             "  affinityDiffer: 0(0%)\r\n"
                             "\r\n"
                             "  m_firstBreaks.count(): 3\r\n"
                             "  secondBreaks.count(): 3\r\n"
                             "  breakDiffer: 0(0%)\r\n"
                             "\r\n"
                             " => progressive"_s;

// The log view shows each CR LF as one line break; the report is followed by an empty line.
QStringList logLines(const QString &report)
{
    return QString(report + u"\r\n\r\n"_s).split(u"\r\n"_s);
}

// The log of a whole run over the two sources at 100 %, with {A}, {B}, {threads} and {time}
// standing for the sources, the decoder threads and each pass's elapsed time.
QStringList wholeRunLog()
{
    return QStringList{
               u"Going to analyze 100% of each source,.."_s,
               u"startAnalyse (1) for {A}"_s,
               u"mplayer2.exe -noframedrop -lavdopts threads={threads} -speed 100 -v \"{A}\" -nosound -vo null -ao null -nosub -vf pullup"_s,
               u"mplayer finished (1) after {time}hrs"_s,
               u"startAnalyse (2) for {A}"_s,
               u"mplayer2.exe -noframedrop -lavdopts threads={threads} -speed 100 -v \"{A}\" -nosound -vo null -ao null -nosub -vf lb,pullup"_s,
               u"mplayer finished (2) after {time}hrs"_s,
           }
        + logLines(firstReport)
        + QStringList{
              u"startAnalyse (1) for {B}"_s,
              u"mplayer2.exe -noframedrop -lavdopts threads={threads} -speed 100 -v \"{B}\" -demuxer mkv -nocorrect-pts -nosound -vo null -ao null -nosub -vf pullup"_s,
              u"mplayer finished (1) after {time}hrs"_s,
              u"startAnalyse (2) for {B}"_s,
              u"mplayer2.exe -noframedrop -lavdopts threads={threads} -speed 100 -v \"{B}\" -demuxer mkv -nocorrect-pts -nosound -vo null -ao null -nosub -vf lb,pullup"_s,
              u"mplayer finished (2) after {time}hrs"_s,
          }
        + logLines(secondReport);
}

// The same at 10 %: the sources last 1010 s and 5423.45 s, so the passes end at 101 s and 542 s.
QStringList shareRunLog()
{
    return QStringList{
               u"Going to analyze 10% of each source,.."_s,
               u"Grabbing length from: mplayer2 -frames 0 -v -identify -vo null -ao null \"{A}\""_s,
               u" -> length: 1010s"_s,
               u"Grabbing length from: mplayer2 -frames 0 -v -identify -demuxer mkv -nocorrect-pts -vo null -ao null \"{B}\""_s,
               u" -> length: 5423.45s"_s,
               u"startAnalyse (1) for {A}"_s,
               u"mplayer2.exe -noframedrop -lavdopts threads={threads} -speed 100 -v \"{A}\" -endpos 101 -nosound -vo null -ao null -nosub -vf pullup"_s,
               u"mplayer finished (1) after {time}hrs"_s,
               u"startAnalyse (2) for {A}"_s,
               u"mplayer2.exe -noframedrop -lavdopts threads={threads} -speed 100 -v \"{A}\" -endpos 101 -nosound -vo null -ao null -nosub -vf lb,pullup"_s,
               u"mplayer finished (2) after {time}hrs"_s,
           }
        + logLines(firstReport)
        + QStringList{
              u"startAnalyse (1) for {B}"_s,
              u"mplayer2.exe -noframedrop -lavdopts threads={threads} -speed 100 -v \"{B}\" -demuxer mkv -nocorrect-pts -endpos 542 -nosound -vo null -ao null -nosub -vf pullup"_s,
              u"mplayer finished (1) after {time}hrs"_s,
              u"startAnalyse (2) for {B}"_s,
              u"mplayer2.exe -noframedrop -lavdopts threads={threads} -speed 100 -v \"{B}\" -demuxer mkv -nocorrect-pts -endpos 542 -nosound -vo null -ao null -nosub -vf lb,pullup"_s,
              u"mplayer finished (2) after {time}hrs"_s,
          }
        + logLines(secondReport);
}

// A script that writes output in pieces cut right after each marker, with pauses between them,
// so that they reach the window in separate reads
QString piecesScript(const QByteArray &output, const QList<QByteArray> &cutsAfter)
{
    QString script;
    qsizetype from = 0;
    for (const QByteArray &marker : cutsAfter) {
        const qsizetype at = output.indexOf(marker, from);
        if (at < 0)
            qFatal("no cut marker %s", marker.constData());
        const qsizetype cut = at + marker.size();
        script += outCommand(output.mid(from, cut - from)) + u"sleep 20\n"_s;
        from = cut;
    }
    return script + outCommand(output.mid(from));
}

QString boxText(const MessageBoxCloser::Box &box)
{
    static const char *const icons[] = {"none", "information", "warning", "critical", "question"};
    const char *icon = box.icon >= 0 && box.icon < 5 ? icons[box.icon] : "other";
    return QLatin1String(icon) + u": "_s + box.title + u" / "_s + box.text;
}

// One source's script for one kind of invocation, for the table of player ends
struct Script
{
    QString source; // "A" or "B"
    QString mode; // probe, pass1, pass2
    QString text;
};

// The window with the stand-in player and two sources, A and B, whose scripts give the runs of
// wholeRunLog() and shareRunLog() unless a test writes others.
struct Rig
{
    explicit Rig(StandinPlayer::Lookup lookup = StandinPlayer::Lookup::OnPath)
        : player(lookup)
    {
        a = folder.filePath(u"first clip.avi"_s);
        b = folder.filePath(u"second.mkv"_s);
        writeFile(a);
        writeFile(b);
        script(
            a, u"probe"_s, outCommand("ID_VIDEO_FORMAT=H264\nID_LENGTH=1010.00\nID_SEEKABLE=1\n"));
        script(a, u"pass1"_s, outCommand(pass1Output));
        script(a, u"pass2"_s, outCommand(pass2Output));
        script(b, u"probe"_s, outCommand("ID_LENGTH=5423.45\r\n"));
        script(b, u"pass1"_s, outCommand(pass2Output));
        script(b, u"pass2"_s, outCommand(pass2Output));
        window.show();
    }

    static void script(const QString &source, const QString &mode, const QString &text)
    {
        StandinPlayer::writeScript(source, mode, text);
    }

    QStringList expand(QStringList lines) const
    {
        const QString threads = QString::number(qMax(1, QThread::idealThreadCount()));
        for (QString &line : lines)
            line.replace(u"\"{A}\""_s, u'"' + commandPath(a) + u'"')
                .replace(u"\"{B}\""_s, u'"' + commandPath(b) + u'"')
                .replace(u"{A}"_s, a)
                .replace(u"{B}"_s, b)
                .replace(u"{threads}"_s, threads);
        return lines;
    }

    QStringList shownBoxes() const
    {
        QStringList shown;
        for (const MessageBoxCloser::Box &box : boxes.boxes())
            shown.append(boxText(box));
        return shown;
    }

    QTemporaryDir folder;
    QString a;
    QString b;
    StandinPlayer player;
    MessageBoxCloser boxes;
    Vantrel window;
    WindowDriver driver {window};
};

// Sets PATH for as long as it lives
class PathOverride
{
public:
    explicit PathOverride(const QByteArray &path)
        : m_oldPath(qgetenv("PATH"))
    {
        qputenv("PATH", path);
    }
    ~PathOverride() { qputenv("PATH", m_oldPath); }
    PathOverride(const PathOverride &) = delete;
    PathOverride &operator=(const PathOverride &) = delete;

private:
    QByteArray m_oldPath;
};

#ifdef Q_OS_UNIX
QByteArray pathWithFirst(const QString &folder)
{
    return QFile::encodeName(folder) + ':' + qgetenv("PATH");
}
#endif

bool isProbe(const StandinPlayer::Invocation &invocation)
{
    return invocation.arguments.contains(u"-identify"_s);
}

} // namespace

Q_DECLARE_METATYPE(Script)

class AnalysisRunTest : public QObject
{
    Q_OBJECT

private slots:
    void playerArguments_data();
    void playerArguments();
    void mplayerOneGetsItsBlendFilter();

    void wholeRun();
    void shareOfEachSource();
    void emptyList();
    void buttonsDuringAPass();
    void missingPlayerDuringAPass();
    void analyseDuringTheProbes();
    void listEmptiedDuringTheProbes();

    void playerEnds_data();
    void playerEnds();
    void playerCannotBeStarted();
    void noPlayerAnywhere();
    void noFramesAnalysed_data();
    void noFramesAnalysed();
    void mendedPasses_data();
    void mendedPasses();
    void sourcesThatAreNoRegularFiles_data();
    void sourcesThatAreNoRegularFiles();
    void dropOfANameThatIsNoUtf8();
    void playersThatStopResponding_data();
    void playersThatStopResponding();

    void statusFollowsThePosition();
    void piecesEndingInsideLines();

    void closingDuringAPass();
    void signalEndsTheWindow_data();
    void signalEndsTheWindow();
};

void AnalysisRunTest::playerArguments_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("blanks") << u"my  clip (director's cut).mkv"_s;
    QTest::newRow("non-ASCII") << u"Überfall – 東京.mkv"_s;
#ifndef Q_OS_WIN
    // Names Windows does not allow
    QTest::newRow("double quotes") << u"a\" -vf screenshot \"b.mkv"_s;
    QTest::newRow("markup") << u"<b>bold &amp; co.mkv"_s;
#endif
}

// The source path is one argument whatever it holds; the log shows it as it is
void AnalysisRunTest::playerArguments()
{
    QFETCH(QString, name);

    Rig rig;
    const QString source = rig.folder.filePath(name);
    writeFile(source);
    // The same output for the probe and both passes: it has frames, so pass 2 runs too
    Rig::script(source, u"any"_s, outCommand(pass1Output));
    rig.driver.add({source});
    rig.driver.analyse(10.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);

    // The log shows the processors; the player is started with the decoder threads of the
    // source's codec, which the stand-in ffprobe does not tell
    const QString threads = QString::number(qMax(1, QThread::idealThreadCount()));
    const QString startedThreads = QString::number(frameThreadedDecoderThreads);
    const QStringList probe {u"-frames"_s, u"0"_s, u"-v"_s, u"-identify"_s, u"-demuxer"_s, u"mkv"_s,
        u"-nocorrect-pts"_s, u"-vo"_s, u"null"_s, u"-ao"_s, u"null"_s, source};
    const QStringList pass {u"-noframedrop"_s, u"-lavdopts"_s, u"threads="_s + startedThreads,
        u"-speed"_s, u"100"_s, u"-v"_s, source, u"-demuxer"_s, u"mkv"_s, u"-nocorrect-pts"_s,
        u"-nosound"_s, u"-vo"_s, u"null"_s, u"-ao"_s, u"null"_s, u"-nosub"_s, u"-vf"_s};
    const QList<StandinPlayer::Invocation> invocations = rig.player.invocations();
    QCOMPARE(invocations.size(), 3);
    QCOMPARE(invocations[0].arguments, probe);
    QCOMPARE(invocations[1].arguments, pass + QStringList {u"pullup"_s});
    QCOMPARE(invocations[2].arguments, pass + QStringList {u"lb,pullup"_s});

    QCOMPARE(rig.driver.maskedLog().mid(0, 4),
        (QStringList {
            u"Going to analyze 10% of each source,.."_s,
            u"Grabbing length from: mplayer2 -frames 0 -v -identify -demuxer mkv -nocorrect-pts -vo null -ao null \""_s
                + commandPath(source) + u'"',
            u"startAnalyse (1) for "_s + source,
            u"mplayer2.exe -noframedrop -lavdopts threads="_s + threads + u" -speed 100 -v \""_s
                + commandPath(source)
                + u"\" -demuxer mkv -nocorrect-pts -nosound -vo null -ao null -nosub -vf pullup"_s,
        }));
}

// MPlayer 1.x has no lb filter of its own: found under the name mplayer, it gets the same linear
// blend as pp=lb, while the log keeps showing the command as it is built
void AnalysisRunTest::mplayerOneGetsItsBlendFilter()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows looks for mplayer2.exe only");
#else
    Rig rig(StandinPlayer::Lookup::Nowhere);
    QTemporaryDir mplayerOne;
    QVERIFY(QFile::link(QStringLiteral(STANDIN_PLAYER), mplayerOne.filePath(u"mplayer"_s)));
    const PathOverride onPath(pathWithFirst(mplayerOne.path()));

    rig.driver.add({rig.a});
    rig.driver.analyse(100.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);

    const QList<StandinPlayer::Invocation> invocations = rig.player.invocations();
    QCOMPARE(invocations.size(), 2);
    QCOMPARE(invocations[0].arguments.mid(invocations[0].arguments.size() - 2),
        (QStringList {u"-vf"_s, u"pullup"_s}));
    QCOMPARE(invocations[1].arguments.mid(invocations[1].arguments.size() - 2),
        (QStringList {u"-vf"_s, u"pp=lb:y,pullup"_s}));
    const QStringList whole = wholeRunLog();
    QCOMPARE(rig.driver.maskedLog(),
        rig.expand(whole.mid(0, whole.indexOf(u"startAnalyse (1) for {B}"_s))));
#endif
}

void AnalysisRunTest::wholeRun()
{
    Rig rig;
    rig.driver.add({rig.a, rig.b});
    rig.driver.analyse(100.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);

    QCOMPARE(rig.driver.maskedLog(), rig.expand(wholeRunLog()));
    QCOMPARE(rig.player.invocations().size(), 4);
    QCOMPARE(rig.shownBoxes(), QStringList {});
}

void AnalysisRunTest::shareOfEachSource()
{
    Rig rig;
    rig.driver.add({rig.a, rig.b});
    rig.driver.analyse(10.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);

    QCOMPARE(rig.driver.maskedLog(), rig.expand(shareRunLog()));
    const QList<StandinPlayer::Invocation> invocations = rig.player.invocations();
    QCOMPARE(invocations.size(), 6);
    QVERIFY2(isProbe(invocations[0]) && isProbe(invocations[1]) && !isProbe(invocations[2]),
        "every source is probed before the first pass");
    QVERIFY(invocations[2].arguments.contains(u"-endpos"_s));
    QCOMPARE(invocations[2].arguments.value(invocations[2].arguments.indexOf(u"-endpos"_s) + 1),
        u"101"_s);
}

void AnalysisRunTest::emptyList()
{
    Rig rig;
    rig.driver.add({rig.a});
    rig.driver.analyse(100.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);

    // Remove the only row: the next Analyse clears the last run's log and starts nothing
    rig.driver.widget<QListWidget>("listWidget")->item(0)->setSelected(true);
    rig.driver.widget<QPushButton>("removePushButton")->click();
    rig.driver.analyse(33.33);

    QCOMPARE(rig.driver.maskedLog(), QStringList {u"Going to analyze 33.33% of each source,.."_s});
    QCOMPARE(rig.driver.runningPlayers(), 0);
    QCOMPARE(rig.player.invocations().size(), 2);
    QCOMPARE(rig.shownBoxes(), QStringList {});
}

// Analyse is ignored while a pass runs, and Remove changes the list but not the run
void AnalysisRunTest::buttonsDuringAPass()
{
    Rig rig;
    const qsizetype firstGroup = pass1Output.indexOf("V:   0.1");
    Rig::script(rig.a, u"pass1"_s,
        outCommand(pass1Output.first(firstGroup)) + u"wait release\n"_s
            + outCommand(pass1Output.sliced(firstGroup)));
    rig.driver.add({rig.a, rig.b});
    rig.driver.analyse(100.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), u"0.0"_s, runTimeout);
    const QStringList logSoFar = rig.driver.maskedLog();

    auto *list = rig.driver.widget<QListWidget>("listWidget");
    list->item(1)->setSelected(true);
    rig.driver.widget<QPushButton>("removePushButton")->click();
    QCOMPARE(list->count(), 1);
    rig.driver.analyse(10.0);

    QCOMPARE(rig.driver.maskedLog(), logSoFar);
    // The pass held; the field-order check beside it ends on its own (slowly under Wine)
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.runningPlayers(), 1, 5000);
    QCOMPARE(rig.player.invocations().size(), 1);

    writeFile(rig.folder.filePath(u"release"_s));
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);
    QCOMPARE(rig.driver.maskedLog(), rig.expand(wholeRunLog()));
}

// The player check comes first, so its box can show during a pass; the pass and the run go on
void AnalysisRunTest::missingPlayerDuringAPass()
{
    Rig rig;
    Rig::script(rig.a, u"pass1"_s, u"wait release\n"_s + outCommand(pass1Output));
    rig.driver.add({rig.a, rig.b});
    rig.driver.analyse(100.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.player.invocations().size(), 1, runTimeout);
    {
        QTemporaryDir empty;
        // Nowhere the lookup looks: PATH, and on Windows the current folder first
        const PathOverride noPlayer(QFile::encodeName(QDir::toNativeSeparators(empty.path())));
#ifdef Q_OS_WIN
        const CurrentFolder noPlayerHere(empty.path());
#endif
        rig.driver.pressAnalyse();
    }
    QCOMPARE(rig.shownBoxes(),
        QStringList {u"information: Error / mplayer exists: false\r\nMPlayer2 is needed!"_s});

    writeFile(rig.folder.filePath(u"release"_s));
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);
    QCOMPARE(rig.driver.maskedLog(), rig.expand(wholeRunLog()));
    QCOMPARE(rig.boxes.boxes().size(), 1);
}

// Analyse during the probes starts the run again; the abandoned probe is killed at once, and the
// unfinished line it left behind does not reach the new probe
void AnalysisRunTest::analyseDuringTheProbes()
{
    Rig rig;
    Rig::script(rig.a, u"probe"_s,
        outCommand("ID_LENGTH=1010\nID_LEN") + u"wait release\n"_s + outCommand("\n"));
    rig.driver.add({rig.a, rig.b});
    rig.driver.analyse(10.0);
    QTRY_VERIFY_WITH_TIMEOUT(rig.driver.maskedLog().contains(u" -> length: 1010s"_s), runTimeout);
    QCOMPARE(rig.player.invocations().size(), 1);
    const qint64 abandoned = rig.player.invocations().constFirst().pid;

    rig.driver.pressAnalyse();
    QVERIFY2(!processExists(abandoned), "the abandoned probe still runs");
    QCOMPARE(rig.driver.maskedLog(),
        rig.expand({u"Going to analyze 10% of each source,.."_s,
            u"Grabbing length from: mplayer2 -frames 0 -v -identify -vo null -ao null \"{A}\""_s}));

    writeFile(rig.folder.filePath(u"release"_s));
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);
    QCOMPARE(rig.driver.maskedLog(), rig.expand(shareRunLog()));
    const QList<StandinPlayer::Invocation> invocations = rig.player.invocations();
    QCOMPARE(invocations.size(), 7);
    QVERIFY(isProbe(invocations[0]) && isProbe(invocations[1]) && isProbe(invocations[2]));
    QCOMPARE(invocations[1].arguments.constLast(), rig.a);
    QCOMPARE(rig.shownBoxes(), QStringList {});
}

// Analyse with the list emptied during the probes ends the run at once; the probe that still
// runs is left to finish, and its end starts nothing
void AnalysisRunTest::listEmptiedDuringTheProbes()
{
    Rig rig;
    Rig::script(rig.a, u"probe"_s, u"wait release\n"_s + outCommand("ID_LENGTH=1010\n"));
    rig.driver.add({rig.a});
    rig.driver.analyse(10.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.player.invocations().size(), 1, runTimeout);

    rig.driver.widget<QListWidget>("listWidget")->item(0)->setSelected(true);
    rig.driver.widget<QPushButton>("removePushButton")->click();
    rig.driver.pressAnalyse();
    QCOMPARE(rig.driver.maskedLog(), QStringList {u"Going to analyze 10% of each source,.."_s});
    QCOMPARE(rig.driver.runningPlayers(), 1);

    writeFile(rig.folder.filePath(u"release"_s));
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.runningPlayers(), 0, runTimeout);
    QCOMPARE(rig.driver.maskedLog(),
        (QStringList {u"Going to analyze 10% of each source,.."_s, u" -> length: 1010s"_s}));
    QCOMPARE(rig.player.invocations().size(), 1);
    QCOMPARE(rig.driver.status(), u"... doing nothing ..."_s);
}

void AnalysisRunTest::playerEnds_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QList<Script>>("scripts");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("signal in pass 2 of the first of two sources")
        << 100.0
        << QList<Script>{{u"A"_s, u"pass2"_s,
                          outCommand("V:   0.0    1/  1\naffinity: .0+.1+.2+.3.\n")
                              + u"signal SEGV\n"_s}}
        << QStringList{
               u"Going to analyze 100% of each source,.."_s,
               u"startAnalyse (1) for {A}"_s,
               u"mplayer2.exe -noframedrop -lavdopts threads={threads} -speed 100 -v \"{A}\" -nosound -vo null -ao null -nosub -vf pullup"_s,
               u"mplayer finished (1) after {time}hrs"_s,
               u"startAnalyse (2) for {A}"_s,
               u"mplayer2.exe -noframedrop -lavdopts threads={threads} -speed 100 -v \"{A}\" -nosound -vo null -ao null -nosub -vf lb,pullup"_s,
               u"mplayer finished (2) after {time}hrs"_s,
           }
        << QStringList{u"critical: Crashed,.. / MPlayer crashed with error code: %1 -> 1"_s.arg(crashCode("SEGV"))};

    QTest::newRow("signal in a probe")
        << 10.0
        << QList<Script>{{u"A"_s, u"probe"_s, outCommand("ID_LENGTH=1010\n") + u"signal ABRT\n"_s}}
        << QStringList{
               u"Going to analyze 10% of each source,.."_s,
               u"Grabbing length from: mplayer2 -frames 0 -v -identify -vo null -ao null \"{A}\""_s,
               u" -> length: 1010s"_s,
           }
        << QStringList{u"critical: Crashed,.. / MPlayer crashed with error code: %1 -> 1"_s.arg(crashCode("ABRT"))};

    QTest::newRow("probe ending with code 1: the run goes on")
        << 10.0
        << QList<Script> {{u"A"_s, u"probe"_s, outCommand("ID_LENGTH=1010.00\n") + u"exit 1\n"_s}}
        << shareRunLog() << QStringList {};

    QTest::newRow("pass ending with code 1: its output counts")
        << 100.0 << QList<Script> {{u"A"_s, u"pass1"_s, outCommand(pass1Output) + u"exit 1\n"_s}}
        << wholeRunLog() << QStringList {};
}

void AnalysisRunTest::playerEnds()
{
    QFETCH(double, percent);
    QFETCH(QList<Script>, scripts);
    QFETCH(QStringList, log);
    QFETCH(QStringList, boxes);

    Rig rig;
    for (const Script &script : scripts)
        Rig::script(script.source == u"A"_s ? rig.a : rig.b, script.mode, script.text);
    rig.driver.add({rig.a, rig.b});
    rig.driver.analyse(percent);
    QTRY_VERIFY_WITH_TIMEOUT(
        rig.driver.status() == finished || !rig.boxes.boxes().isEmpty(), runTimeout);

    QCOMPARE(rig.driver.maskedLog(), rig.expand(log));
    QCOMPARE(rig.shownBoxes(), boxes);
    QCOMPARE(rig.driver.runningPlayers(), 0);
}

void AnalysisRunTest::playerCannotBeStarted()
{
    Rig rig;
    QTemporaryDir broken;
#ifdef Q_OS_WIN
    // No program at all, under the player's name
    const QString unstartable
        = writeFile(broken.filePath(u"mplayer2.exe"_s), "#!/nonexistent/interpreter\n");
    const CurrentFolder brokenFirst(broken.path());
#else
    const QString unstartable
        = writeFile(broken.filePath(u"mplayer2"_s), "#!/nonexistent/interpreter\n");
    QVERIFY(QFile::setPermissions(unstartable, QFile::ReadOwner | QFile::ExeOwner));
    const PathOverride brokenFirst(pathWithFirst(broken.path()));
#endif

    rig.driver.add({rig.a});
    rig.driver.analyse(100.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.boxes.boxes().size(), 1, runTimeout);

    const QStringList log = rig.driver.maskedLog();
    QCOMPARE(log.mid(0, 3),
        rig.expand({
            u"Going to analyze 100% of each source,.."_s,
            u"startAnalyse (1) for {A}"_s,
            u"mplayer2.exe -noframedrop -lavdopts threads={threads} -speed 100 -v \"{A}\" -nosound -vo null -ao null -nosub -vf pullup"_s,
        }));
    QCOMPARE(log.size(), 4);
    const QString failure = log.constLast();
    QVERIFY2(failure.startsWith(u"MPlayer could not be started: "_s)
            && failure.size() > int(qstrlen("MPlayer could not be started: ")),
        qPrintable(failure));
    QCOMPARE(rig.shownBoxes(), QStringList {u"warning: Error / "_s + failure});
    QCOMPARE(rig.player.invocations().size(), 0);

    // Once a player can be started, the next Analyse runs afresh
    QVERIFY(QFile::remove(unstartable));
#ifdef Q_OS_WIN
    QVERIFY(QFile::copy(QStringLiteral(STANDIN_PLAYER), unstartable));
#endif
    Rig::script(rig.a, u"pass1"_s, QString());
    rig.driver.pressAnalyse();
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);
    QCOMPARE(rig.driver.maskedLog(),
        rig.expand({
            u"Going to analyze 100% of each source,.."_s,
            u"startAnalyse (1) for {A}"_s,
            u"mplayer2.exe -noframedrop -lavdopts threads={threads} -speed 100 -v \"{A}\" -nosound -vo null -ao null -nosub -vf pullup"_s,
            u"mplayer finished (1) after {time}hrs"_s,
            u"No video frames were analysed in {A}; the player could not read it."_s,
        }));
    QCOMPARE(rig.boxes.boxes().size(), 1);
}

void AnalysisRunTest::noPlayerAnywhere()
{
    Rig rig(StandinPlayer::Lookup::Nowhere);
    rig.driver.add({rig.a});
    rig.driver.analyse(100.0);

    QCOMPARE(rig.shownBoxes(),
        QStringList {u"information: Error / mplayer exists: false\r\nMPlayer2 is needed!"_s});
    // Below the box's words, where the player was looked for
#ifdef Q_OS_WIN
    const QString lookedFor = u"Looked for mplayer2.exe or mplayer.exe, in the current folder, "
                              u"beside this program or on PATH."_s;
#else
    const QString lookedFor = u"Looked for mplayer2 or mplayer, beside this program or on PATH."_s;
#endif
    QCOMPARE(rig.boxes.boxes().value(0).informativeText, lookedFor);
    QCOMPARE(rig.driver.log(), QString());
    QCOMPARE(rig.window.findChildren<QProcess *>().size(), 0);
    QCOMPARE(rig.driver.status(), u"... doing nothing ..."_s);
}

void AnalysisRunTest::noFramesAnalysed_data()
{
    QTest::addColumn<QString>("pass1");
    QTest::addColumn<QString>("why"); // the log's line after "No video frames were analysed in "

    const QString unreadable = u"; the player could not read it."_s;
    // The stand-in has no script for it: like the real player on a missing file, it writes
    // no frame lines and exits with 0
    QTest::newRow("missing file") << QString() << unreadable;
    QTest::newRow("status lines only") << outCommand(
        "Playing clip.\nV:   0.0    1/  1\nV:   0.1    2/  2\nExiting... (End of file)\n")
                                       << unreadable;
    // What the player writes on its standard error says why, its usual chatter aside
    QTest::newRow("the player's reason")
        << u"err do_connect: could not connect to socket\\nFile not found: 'gone.avi'\\n"
           "Failed to open gone.avi.\\n\n"_s
        << u"; the player could not read it (it said: File not found: 'gone.avi')."_s;
    QTest::newRow("no video stream")
        << u"err No stream found.\\n\n"_s << u"; the player found no video stream in it."_s;
    // The player found the video, but its decoder gave every frame in a format it cannot pass on
    QTest::newRow("pictures the player cannot take")
        << outCommand("VIDEO:  [ap4h]  320x240  32bpp  25.000 fps  11464.1 kbps (1399.4 kbyte/s)\n"
                      "V:   0.0   1/  1 ??% ??% ??,?% 0 0 100.00x \x1b[J\r\n")
            + u"\nerr Unexpected decoder output format Planar 444P 12-bit little-endian\\n"
              "Unexpected decoder output format Planar 444P 12-bit little-endian\\n\n"_s
        << u"; the player could not read it (it said: Unexpected decoder output format Planar "
           "444P 12-bit little-endian)."_s;
    // The player found the video and decoded a picture, too few for the filter to look ahead by
    QTest::newRow("too short for a cadence")
        << outCommand("VIDEO:  MPEG2  720x480  (aspect 1)  29.970 fps\n"
                      "VDec: vo config request - 720 x 480 (preferred colorspace: Planar YV12)\n"
                      "V:   0.0   1/  1 ??% ??% ??,?% 0 0 100.00x \x1b[J\r\n")
        << u": it is too short to show a cadence (the pullup filter needs three frames or more)."_s;
}

// A pass without filter lines gives no report and no pass 2; the run goes on with the next source
void AnalysisRunTest::noFramesAnalysed()
{
    QFETCH(QString, pass1);
    QFETCH(QString, why);

    Rig rig;
    const QString missing = rig.folder.filePath(u"gone.avi"_s);
    if (!pass1.isEmpty())
        Rig::script(missing, u"pass1"_s, pass1);
    rig.driver.add({missing, rig.b});
    rig.driver.analyse(100.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);

    QStringList expected = QStringList {
        u"Going to analyze 100% of each source,.."_s,
        u"startAnalyse (1) for "_s + missing,
        u"mplayer2.exe -noframedrop -lavdopts threads={threads} -speed 100 -v \""_s + missing
            + u"\" -nosound -vo null -ao null -nosub -vf pullup"_s,
        u"mplayer finished (1) after {time}hrs"_s,
        u"No video frames were analysed in "_s + missing + why,
    };
    const QStringList whole = wholeRunLog();
    expected += whole.mid(whole.indexOf(u"startAnalyse (1) for {B}"_s));
    QCOMPARE(rig.driver.maskedLog(), rig.expand(expected));
    QCOMPARE(rig.player.invocations().size(), 3);
    QCOMPARE(rig.shownBoxes(), QStringList {});
}

void AnalysisRunTest::mendedPasses_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("refusal"); // what the player writes on its first start
    QTest::addColumn<QString>("variant"); // of the stand-in's script for its second start
    QTest::addColumn<QStringList>("mended"); // the arguments that differ on its second start
    QTest::addColumn<QString>("note"); // the insight's note of it
    QTest::addColumn<QString>("noteText"); // a part of the note's text

    QTest::newRow("a height the filter refuses")
        << u"clip.avi"_s
        << outCommand("VIDEO:  MPEG2  720x486  (aspect 1)  29.970 fps\n"
                      "VDec: vo config request - 720 x 486 (preferred colorspace: Planar YV12)\n")
            + u"err height must be divisible by four\\nFATAL: Cannot initialize video driver.\\n\n"_s
        << u"cropped"_s
        << QStringList {u"crop=720:484:0:0,pullup"_s, u"crop=720:484:0:0,lb,pullup"_s}
        << u"cropped"_s << u"it was given the top 484 lines"_s;
    QTest::newRow("a demuxer that finds no video")
        << u"clip.mkv"_s
        << u"err [mkv] Unknown/unsupported CodecID (V_PRORES) or missing/bad CodecPrivate\\n"
           "No stream found.\\n\n"_s
        << u"own-demuxer"_s << QStringList {} << u"demuxer"_s << u"the player chose its own"_s;
}

// A player that refuses a source in a way that can be mended is started again, mended, and the
// log tells each pass once, as if it had been played at the first start; the tool tells the same
void AnalysisRunTest::mendedPasses()
{
    QFETCH(QString, source);
    QFETCH(QString, refusal);
    QFETCH(QString, variant);
    QFETCH(QStringList, mended);
    QFETCH(QString, note);
    QFETCH(QString, noteText);

    Rig rig;
    const QString clip = rig.folder.filePath(source);
    writeFile(clip);
    const QStringList outputs {outCommand(pass1Output), outCommand(pass2Output)};
    for (int pass = 1; pass <= 2; ++pass) {
        const QString mode = u"pass"_s + QString::number(pass);
        Rig::script(clip, mode, refusal);
        Rig::script(clip, mode + u'.' + variant, outputs.at(pass - 1));
    }
    rig.driver.add({clip});
    rig.driver.analyse(100.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);

    const QStringList log = rig.driver.maskedLog();
    QCOMPARE(log.count(u"startAnalyse (1) for "_s + clip), 1);
    QCOMPARE(log.count(u"mplayer finished (1) after {time}hrs"_s), 1);
    QCOMPARE(log.count(u"mplayer finished (2) after {time}hrs"_s), 1);
    QVERIFY2(log.contains(u" => interlaced (5)"_s), qPrintable(log.join(u'\n')));
    const QList<StandinPlayer::Invocation> invocations = rig.player.invocations();
    QCOMPARE(invocations.size(), 4);
    for (int start = 0; start < 4; start += 2) {
        const QStringList &first = invocations.at(start).arguments;
        const QStringList &second = invocations.at(start + 1).arguments;
        if (variant == u"own-demuxer"_s) {
            QVERIFY2(first.contains(u"-demuxer"_s), qPrintable(first.join(u' ')));
            QVERIFY2(!second.contains(u"-demuxer"_s), qPrintable(second.join(u' ')));
        } else {
            QVERIFY2(second.contains(mended.at(start / 2)), qPrintable(second.join(u' ')));
        }
    }
    // The source's details say what was done
    QListWidget *rows = rig.driver.widget<QListWidget>("listWidget");
    const QRect row = rows->visualItemRect(rows->item(0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, row.center());
    auto *details = rig.window.findChild<SourceDetails *>();
    QVERIFY(details);
    const QString warnings = details->findChild<QLabel *>(u"warnings"_s)->text();
    QVERIFY2(warnings.contains(noteText), qPrintable(warnings));

    const CliRun cli = runCli({u"--log"_s, u"--percent"_s, u"100"_s, clip});
    QCOMPARE(maskElapsedTimes(cli.out), maskElapsedTimes(rig.driver.log()) + u'\n');
    const CliRun json = runCli({u"--jsonl"_s, u"--percent"_s, u"100"_s, clip});
    QVERIFY2(json.out.contains(u"\"code\":\"%1\""_s.arg(note)), qPrintable(json.out));
}

void AnalysisRunTest::sourcesThatAreNoRegularFiles_data()
{
    QTest::addColumn<double>("percent");
    QTest::newRow("whole sources") << 100.0;
    QTest::newRow("with duration probes") << 10.0;
}

// A FIFO would block the player in its open for ever, /dev/zero would feed it for ever: such a
// source gets its line when its turn comes, and neither a probe nor a pass
void AnalysisRunTest::sourcesThatAreNoRegularFiles()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows has no FIFOs or devices among its files");
#else
    QFETCH(double, percent);

    Rig rig;
    const QString fifo = rig.folder.filePath(u"pipe.mpg"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = rig.folder.filePath(u"zero.mpg"_s);
    QVERIFY(QFile::link(u"/dev/zero"_s, zero));
    rig.driver.add({rig.a, fifo, rig.b, zero});
    rig.driver.analyse(percent);
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);

    QStringList expected = percent < 100.0 ? shareRunLog() : wholeRunLog();
    expected.insert(expected.indexOf(u"startAnalyse (1) for {B}"_s),
        fifo + u" is not a regular file but a FIFO; it is not analysed."_s);
    expected.append(zero + u" is not a regular file but a character device; it is not analysed."_s);
    QCOMPARE(rig.driver.maskedLog(), rig.expand(expected));
    QCOMPARE(rig.player.invocations().size(), percent < 100.0 ? 6 : 4);
    QCOMPARE(rig.shownBoxes(), QStringList {});
#endif
}

// The file manager hands on a name that is no UTF-8 percent-encoded; Qt would decode it into
// replacement characters, which name no file. The row reaches it through a link that shows it.
void AnalysisRunTest::dropOfANameThatIsNoUtf8()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows names are UTF-16: Qt carries every one");
#else
    Rig rig;
    const QByteArray raw = QFile::encodeName(rig.folder.path()) + "/caf\xe9.mpg";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(fd >= 0 && ::close(fd) == 0);
    rig.player.setDefaultScript(outCommand(pass1Output));

    dropUrls(rig.driver.widget<QListWidget>("listWidget")->viewport(),
        {QUrl::fromEncoded(QUrl::fromLocalFile(rig.folder.path()).toEncoded() + "/caf%E9.mpg")});
    auto *list = rig.driver.widget<QListWidget>("listWidget");
    QCOMPARE(list->count(), 1);
    const QString row = list->item(0)->text();
    QVERIFY2(row.endsWith(rig.folder.path() + u"/caf\\xE9.mpg"_s), qPrintable(row));
    rig.driver.analyse(100.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);

    const QStringList log = rig.driver.maskedLog();
    QCOMPARE(log.value(1), u"startAnalyse (1) for "_s + row);
    QCOMPARE(log.filter(u" => "_s), QStringList {u" => progressive"_s});
    QCOMPARE(rig.player.invocations().size(), 2);
#endif
}

void AnalysisRunTest::playersThatStopResponding_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("log");

    QStringList pass2Stall = wholeRunLog();
    pass2Stall.erase(
        pass2Stall.begin() + pass2Stall.indexOf(u"mplayer finished (2) after {time}hrs"_s),
        pass2Stall.begin() + pass2Stall.indexOf(u"startAnalyse (1) for {B}"_s));
    pass2Stall.insert(pass2Stall.indexOf(u"startAnalyse (1) for {B}"_s),
        u"The player stopped responding while analysing {A} (pass 2): no output for 0.4 s, so it "
        "was stopped."_s);
    QTest::newRow("pass 2") << 100.0 << u"pass2"_s << pass2Stall;

    QStringList probeStall = shareRunLog();
    probeStall.replace(probeStall.indexOf(u" -> length: 1010s"_s),
        u"The player stopped responding while probing the duration of {A}: no output for 0.4 s, "
        "so it was stopped."_s);
    probeStall.erase(probeStall.begin() + probeStall.indexOf(u"startAnalyse (1) for {A}"_s),
        probeStall.begin() + probeStall.indexOf(u"startAnalyse (1) for {B}"_s));
    QTest::newRow("probe: no passes for its source") << 10.0 << u"probe"_s << probeStall;
}

// A player that writes nothing any more is given up on, without a crash box: its source gets a
// line and no verdict, and the run goes on with the next probe or source
void AnalysisRunTest::playersThatStopResponding()
{
    QFETCH(double, percent);
    QFETCH(QString, mode);
    QFETCH(QStringList, log);

    const std::chrono::milliseconds before = PlayerWatchdog::stallTimeout();
    PlayerWatchdog::setStallTimeout(std::chrono::milliseconds(400));
    const auto restore = qScopeGuard([&] { PlayerWatchdog::setStallTimeout(before); });
    Rig rig;
    Rig::script(rig.a, mode, outCommand("V:   0.1    2/  2\n") + u"hang\n"_s);
    rig.driver.add({rig.a, rig.b});
    rig.driver.analyse(percent);
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);

    QCOMPARE(rig.driver.maskedLog(), rig.expand(log));
    QCOMPARE(rig.shownBoxes(), QStringList {});
    QCOMPARE(rig.driver.runningPlayers(), 0);
    QVERIFY(!processExists(rig.player.invocations().at(percent < 100.0 ? 0 : 1).pid));
}

// The label shows the position of the last status line, also of one that arrives in pieces
void AnalysisRunTest::statusFollowsThePosition()
{
    Rig rig;
    Rig::script(rig.a, u"pass1"_s,
        outCommand("V:   1.3   40/ 40\n") + u"wait step1\n"_s
            + outCommand("V:  12.5  300/300 \r\nV:  12.6  301/301 \r\n") + u"wait step2\n"_s
            + outCommand("affinity: .0+.1+.2+.3.\nbreaks:   .0..1..2..3.\nduration: 2\nV:  2")
            + u"sleep 30\n"_s + outCommand("5.0  600/600\n") + u"wait step3\n"_s);
    rig.driver.add({rig.a});
    rig.driver.analyse(100.0);

    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), u"1.3"_s, runTimeout);
    writeFile(rig.folder.filePath(u"step1"_s));
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), u"12.6"_s, runTimeout);
    writeFile(rig.folder.filePath(u"step2"_s));
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), u"25.0"_s, runTimeout);
    writeFile(rig.folder.filePath(u"step3"_s));
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);
}

// Output that reaches the window in pieces ending inside lines gives the same run as output
// that arrives whole
void AnalysisRunTest::piecesEndingInsideLines()
{
    Rig rig;
    Rig::script(rig.a, u"pass1"_s,
        piecesScript(pass1Output, {"V:   0.0 ", "aff", "duration: ", "\n", "breaks:   .0..1+"}));
    Rig::script(rig.a, u"pass2"_s,
        piecesScript(pass2Output, {"Play", "affinity: .0++", "dur", "V:   0.3    4/  4"}));
    Rig::script(rig.a, u"probe"_s,
        piecesScript("ID_VIDEO_FORMAT=H264\nID_LENGTH=1010.00\n", {"ID_LEN", "1010."}));
    rig.driver.add({rig.a, rig.b});
    rig.driver.analyse(10.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.driver.status(), finished, runTimeout);

    QCOMPARE(rig.driver.maskedLog(), rig.expand(shareRunLog()));
}

// Closing the window ends the program even while a pass runs: the player is killed, and the
// killed pass writes nothing and shows no box
void AnalysisRunTest::closingDuringAPass()
{
    QTemporaryDir folder;
    StandinPlayer player;
    MessageBoxCloser boxes;
    const QString source = writeFile(folder.filePath(u"clip.avi"_s));
    StandinPlayer::writeScript(source, u"pass1"_s,
        outCommand("V:   0.0    1/  1\naffinity: .0+.1+.2+.3.\n") + u"hang\n"_s);

    int stage = 0;
    qint64 pid = 0;
    QStringList logAtClose;
    std::unique_ptr<QSignalSpy> logChanges;
    const int exitCode = driveMainWindow([&](Vantrel &window) {
        const WindowDriver driver(window);
        if (stage == 0) {
            driver.add({source});
            driver.analyse(100.0);
            stage = 1;
            return false;
        }
        if (driver.status() != u"0.0"_s || player.invocations().size() != 1)
            return false;
        pid = player.invocations().constFirst().pid;
        logAtClose = driver.log().split(u'\n');
        logChanges
            = std::make_unique<QSignalSpy>(driver.widget<QTextBrowser>("textBrowser")->document(),
                &QTextDocument::contentsChanged);
        stage = 2;
        window.close();
        return true;
    });

    QCOMPARE(stage, 2);
    QCOMPARE(exitCode, 0);
    QVERIFY(pid > 0);
    QVERIFY2(!processExists(pid), "the player outlived the window");
    QCOMPARE(logAtClose.size(), 3);
    QCOMPARE(logChanges->count(), 0);
    QCOMPARE(boxes.boxes().size(), 0);
}

void AnalysisRunTest::signalEndsTheWindow_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("termination request") << int(SIGTERM);
#ifdef Q_OS_UNIX
    QTest::newRow("hang-up") << int(SIGHUP);
#endif
    QTest::newRow("Ctrl-C in the terminal") << int(SIGINT);
}

// Asked to end by a signal while a pass runs, the program ends its loop as when the window is
// closed, and the window takes its player with it
void AnalysisRunTest::signalEndsTheWindow()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows has no such signals");
#else
    QFETCH(int, signalNumber);
    QTemporaryDir folder;
    StandinPlayer player;
    const QString source = writeFile(folder.filePath(u"clip.avi"_s));
    StandinPlayer::writeScript(source, u"pass1"_s, outCommand("V:   0.0    1/  1\n") + u"hang\n"_s);

    bool raised = false;
    const int exitCode = driveMainWindow([&](Vantrel &window) {
        const WindowDriver driver(window);
        if (player.invocations().isEmpty()) {
            if (driver.runningPlayers() == 0) {
                driver.add({source});
                driver.analyse(100.0);
            }
            return false;
        }
        if (driver.status() != u"0.0"_s)
            return false;
        raised = ::raise(signalNumber) == 0;
        return true;
    });

    QVERIFY(raised);
    QCOMPARE(exitCode, 128 + signalNumber);
    const qint64 pid = player.invocations().constFirst().pid;
    QVERIFY2(!processExists(pid), "the player outlived the window");
#endif
}

QTEST_MAIN(AnalysisRunTest)
#include "tst_analysisrun.moc"

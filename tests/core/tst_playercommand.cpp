// The player's command lines, the argument lists it receives, the player lookup, how an
// invocation's end and a pass's outcome are read, and the elapsed-time text of a pass.

#include "run/fieldordercheck.h"
#include "run/player.h"
#include "run/playercommand.h"
#include "run/playerwatchdog.h"
#include "run/runlog.h"
#include "run/sourcerun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// Registered so that a test table can hold an optional field order. The optional matters: an empty
// one means the stream was not probed, which is a different row from a probe that answered
// Unknown.
Q_DECLARE_METATYPE(std::optional<FieldOrder>)

namespace {

// Handed to the command builders in place of the machine's own count, so that the expected texts
// can spell out threads=4 and hold on any computer.
constexpr int threads = 4;

// Puts PATH back as it was when the test leaves, whatever it checked
class PathGuard
{
public:
    // The value is taken on construction, so the guard has to exist before the test sets PATH for
    // the first time.
    PathGuard()
        : m_oldPath(qgetenv("PATH"))
    { }
    // A failing QVERIFY or QCOMPARE returns from the test function at once, and a restoring
    // statement at its end would be skipped; a destructor runs on that way out too.
    ~PathGuard() { qputenv("PATH", m_oldPath); }
    // A copy would write PATH a second time when it went out of scope, possibly over a value set
    // in between.
    PathGuard(const PathGuard &) = delete;
    PathGuard &operator=(const PathGuard &) = delete;

private:
    // Kept as the raw bytes qgetenv gives, so that nothing is decoded and encoded again on the way
    // back.
    QByteArray m_oldPath;
};

// "name" is an executable file, "name-" a file that may not be run
bool makeFiles(const QString &folder, const QStringList &names)
{
    // Taken by value because a trailing dash is cut off below; the caller's list keeps its names.
    for (QString name : names) {
        // "mplayer2-" becomes a file called mplayer2 without the execute right, while "mplayer2"
        // becomes one with it.
        const bool executable = !name.endsWith(u'-');
        if (!executable)
            name.chop(1);
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\nexit 0\n") < 0)
            return false;
        // Closed before the rights are changed, so that the content is written out and the file is
        // complete by the time a lookup sees it.
        file.close();
        // setPermissions replaces the whole set of rights. Starting from read and write alone is
        // what leaves a dash name without the right to run.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        if (!file.setPermissions(permissions))
            return false;
    }
    return true;
}

} // namespace

// Qt Test pairs slots by name: one ending in _data fills a table, and the slot without that ending
// runs once for each row. Most of the tests look at one PlayerCommand from two sides, text() for
// the command the log shows and arguments(player) for the list a real player gets, which may
// differ by the player's flavour and by what was learnt of the source. The tests that touch
// process-wide state (PATH, the current folder, the stall timeout) put it back, because the later
// tests share the process.
class TestPlayerCommand : public QObject
{
    Q_OBJECT

private slots:
    void probeCommand_data();
    void probeCommand();
    void passCommand_data();
    void passCommand();
    void endPositionOfAbsurdLengths_data();
    void endPositionOfAbsurdLengths();
    void arguments_data();
    void arguments();
    void argumentsReachThePlayer();
    void rangeArguments_data();
    void rangeArguments();
    void learntOfTheSource_data();
    void learntOfTheSource();
    void startedThreads_data();
    void startedThreads();
    void threadsByCodec_data();
    void threadsByCodec();
    void fieldDominanceOfTheStream_data();
    void fieldDominanceOfTheStream();
    void playerEnd_data();
    void playerEnd();
    void findPlayer_data();
    void findPlayer();
    void elapsedTime_data();
    void elapsedTime();
    void fieldOrderGrace_data();
    void fieldOrderGrace();
};

// The container rules by file-name ending, seen in the probe command
void TestPlayerCommand::probeCommand_data()
{
    // The values streamed into a row must follow the columns in this order and with these exact
    // types, since Qt Test checks the type of each one as it is added.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("command");

    // These heads end in a blank and the quoted source follows, because the probe takes its source
    // last, unlike a pass. Matroska alone gets -nocorrect-pts here.
    const QString ts = u"mplayer2 -frames 0 -v -identify -demuxer 35 -vo null -ao null "_s;
    const QString mkv
        = u"mplayer2 -frames 0 -v -identify -demuxer mkv -nocorrect-pts -vo null -ao null "_s;
    const QString mov = u"mplayer2 -frames 0 -v -identify -demuxer mov -vo null -ao null "_s;
    const QString plain = u"mplayer2 -frames 0 -v -identify -vo null -ao null "_s;

    // The endings are written in mixed case on purpose: CLIP.M2TS and clip.Ts must be given the
    // transport-stream demuxer just as clip.mts is.
    QTest::newRow("CLIP.M2TS") << u"/v/CLIP.M2TS"_s << ts + u"\"/v/CLIP.M2TS\""_s;
    QTest::newRow("clip.Ts") << u"/v/clip.Ts"_s << ts + u"\"/v/clip.Ts\""_s;
    QTest::newRow("clip.mts") << u"/v/clip.mts"_s << ts + u"\"/v/clip.mts\""_s;
    QTest::newRow("menu.MPLS") << u"/v/menu.MPLS"_s << ts + u"\"/v/menu.MPLS\""_s;
    QTest::newRow("movie.SFD") << u"/v/movie.SFD"_s << ts + u"\"/v/movie.SFD\""_s;
    QTest::newRow("a.webm") << u"/v/a.webm"_s << mkv + u"\"/v/a.webm\""_s;
    QTest::newRow("a.MKA") << u"/v/a.MKA"_s << mkv + u"\"/v/a.MKA\""_s;
    QTest::newRow("a.MOV") << u"/v/a.MOV"_s << mov + u"\"/v/a.MOV\""_s;
    QTest::newRow("a.avi") << u"/v/a.avi"_s << plain + u"\"/v/a.avi\""_s;
    // MP4 gets no demuxer option although MOV does, so the two endings must not be merged into one
    // rule.
    QTest::newRow("a.mp4") << u"/v/a.mp4"_s << plain + u"\"/v/a.mp4\""_s;
    // Only the transport-stream endings carry a dot
    QTest::newRow("clipmkv") << u"/v/clipmkv"_s << mkv + u"\"/v/clipmkv\""_s;
    // The ending is compared without a dot here, so "demov" counts as QuickTime, while "clipts" in
    // the next row stays plain because ".ts" needs its dot.
    QTest::newRow("demov") << u"/v/demov"_s << mov + u"\"/v/demov\""_s;
    QTest::newRow("clipts") << u"/v/clipts"_s << plain + u"\"/v/clipts\""_s;
}

void TestPlayerCommand::probeCommand()
{
    QFETCH(QString, source);
    QFETCH(QString, command);
    // Compared as one text, so the order of the options and the single blanks between them count
    // as well.
    QCOMPARE(grabLengthCommand(source).text(), command);
}

void TestPlayerCommand::passCommand_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("pass");
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("length"); // 0: no stored length
    QTest::addColumn<QString>("command");

    // A blank in the name shows that the source stands in quotes in the text. In a pass it follows
    // -v directly, with the container options after it.
    const QString show = u"/clips/My Show.mkv"_s;
    const QString showHead = u"mplayer2.exe -noframedrop -lavdopts threads=4 -speed 100 -v "
                             u"\"/clips/My Show.mkv\" -demuxer mkv -nocorrect-pts "_s;
    const QString avi = u"/clips/a.avi"_s;
    const QString aviHead
        = u"mplayer2.exe -noframedrop -lavdopts threads=4 -speed 100 -v \"/clips/a.avi\" "_s;
    // The two passes differ in the filter chain alone: pass 2 blends the fields with lb before
    // pullup sees them. An -endpos, where there is one, goes in front of this tail.
    const QString tail1 = u"-nosound -vo null -ao null -nosub -vf pullup"_s;
    const QString tail2 = u"-nosound -vo null -ao null -nosub -vf lb,pullup"_s;

    QTest::newRow("pass 1, whole source") << show << 1 << 100.0 << 1800.5 << showHead + tail1;
    QTest::newRow("pass 2, whole source") << show << 2 << 100.0 << 1800.5 << showHead + tail2;
    QTest::newRow("10 % of 1800.5 s")
        << show << 1 << 10.0 << 1800.5 << showHead + u"-endpos 180 "_s + tail1;
    // Half of 150 s is 75 s, and no -endpos is given for it. The rows around this one mark the
    // limit: an end of 100 s or less leaves the option out, and 101 s is the first that brings it
    // in.
    QTest::newRow("50 % of 150 s") << avi << 1 << 50.0 << 150.0 << aviHead + tail1;
    // Exactly 101 s, the smallest end these rows expect to see in the command.
    QTest::newRow("10 % of 1010 s")
        << avi << 2 << 10.0 << 1010.0 << aviHead + u"-endpos 101 "_s + tail2;
    // A tenth of 1009.99 s is 100.999 s. Cut to whole seconds that is 100, which is not past the
    // limit, so the whole source is played; rounding up would wrongly give 101.
    QTest::newRow("10 % of 1009.99 s") << avi << 1 << 10.0 << 1009.99 << aviHead + tail1;
    // A length of 0 stands for one that is not stored, and a share of an unknown length cannot be
    // turned into seconds.
    QTest::newRow("10 % without a stored length") << avi << 1 << 10.0 << 0.0 << aviHead + tail1;
    QTest::newRow("10 % of 100 s") << avi << 1 << 10.0 << 100.0 << aviHead + tail1;
    QTest::newRow("0 %") << avi << 1 << 0.0 << 5000.0 << aviHead + tail1;
    // 99.99 % of 102 s is 101.9898 s. The fraction is dropped, not rounded, so the end is 101 and
    // not 102.
    QTest::newRow("99.99 % of 102 s")
        << avi << 1 << 99.99 << 102.0 << aviHead + u"-endpos 101 "_s + tail1;
    // 400 * (29 / 100.0) is 115.99999999999999 in double, where 400 * 29 / 100.0 is 116
    QTest::newRow("percentage divided first")
        << avi << 1 << 29.0 << 400.0 << aviHead + u"-endpos 115 "_s + tail1;
    // Shows the order when everything is present: source, demuxer, -endpos, outputs, filter.
    QTest::newRow("transport stream, 25 % of 1000 s")
        << u"/clips/clip.ts"_s << 2 << 25.0 << 1000.0
        << u"mplayer2.exe -noframedrop -lavdopts threads=4 -speed 100 -v \"/clips/clip.ts\" "
           u"-demuxer 35 -endpos 250 -nosound -vo null -ao null -nosub -vf lb,pullup"_s;
    // Pass numbers other than 1 and 2 leave out -vf altogether instead of falling back to one of
    // the two chains.
    QTest::newRow("pass 0 has no filter")
        << avi << 0 << 100.0 << 0.0 << aviHead + u"-nosound -vo null -ao null -nosub"_s;
    QTest::newRow("pass 3 has no filter")
        << avi << 3 << 100.0 << 0.0 << aviHead + u"-nosound -vo null -ao null -nosub"_s;
}

void TestPlayerCommand::passCommand()
{
    QFETCH(QString, source);
    QFETCH(int, pass);
    QFETCH(double, percent);
    QFETCH(double, length);
    QFETCH(QString, command);
    QCOMPARE(analyseCommand(source, pass, percent, length, threads).text(), command);
}

// Lengths that no probe of a real source gives must not overflow the seconds
void TestPlayerCommand::endPositionOfAbsurdLengths_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("end"); // -1: none

    // These values could reach the conversion to int, where a double out of range is undefined
    // behaviour in C++; they must be turned away before it.
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite length") << 10.0 << infinity << -1;
    QTest::newRow("length not a number") << 10.0 << nan << -1;
    // Comparisons with NaN come out false, so a range check written as "too large, then none"
    // would let it through. This row holds the check to refusing it.
    QTest::newRow("percentage not a number") << nan << 5000.0 << -1;
    QTest::newRow("1e300 s") << 10.0 << 1e300 << -1;
    // Half of 4294967294 is 2147483647, the largest 32-bit int, and must still be given as an end.
    // The next row is one second more and has none.
    QTest::newRow("end just below 2^31") << 50.0 << 4294967294.0 << 2147483647;
    QTest::newRow("end at 2^31") << 50.0 << 4294967296.0 << -1;
}

void TestPlayerCommand::endPositionOfAbsurdLengths()
{
    QFETCH(double, percent);
    QFETCH(double, length);
    QFETCH(int, end);
    // An empty optional is folded into -1 so that one int column can hold both outcomes.
    QCOMPARE(endPosition(percent, length).value_or(-1), end);
}

void TestPlayerCommand::arguments_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("pass"); // 0: the probe
    QTest::addColumn<bool>("mplayer1");
    QTest::addColumn<QStringList>("arguments");

    // The player's own name is not part of these lists: it comes from program(player), whereas the
    // log's text begins with it.
    const QStringList passHead {
        u"-noframedrop"_s, u"-lavdopts"_s, u"threads=4"_s, u"-speed"_s, u"100"_s, u"-v"_s};
    // Expected lists are put together from these parts in the order the player receives them, so a
    // changed option is corrected here once and not in every row.
    const QStringList mkv {u"-demuxer"_s, u"mkv"_s, u"-nocorrect-pts"_s};
    const QStringList outputs {
        u"-nosound"_s, u"-vo"_s, u"null"_s, u"-ao"_s, u"null"_s, u"-nosub"_s};
    const QStringList pass1Filter {u"-vf"_s, u"pullup"_s};
    const QStringList pass2Filter {u"-vf"_s, u"lb,pullup"_s};
    // The probe has its own order: container options after this head, then the outputs, and the
    // source at the very end.
    const QStringList probeHead {u"-frames"_s, u"0"_s, u"-v"_s, u"-identify"_s};
    const QStringList probeOutputs {u"-vo"_s, u"null"_s, u"-ao"_s, u"null"_s};

    const QString blanks = u"/clips/My Show.mkv"_s;
    QTest::newRow("blanks") << blanks << 1 << false
                            << passHead + QStringList {blanks} + mkv + outputs + pass1Filter;
    // Split at blanks outside double quotes, this name would hand the player an option
    const QString quote = u"/clips/a\" -vf screenshot \"b.mkv"_s;
    QTest::newRow("double quote") << quote << 2 << false
                                  << passHead + QStringList {quote} + mkv + outputs + pass2Filter;
    // The leading blanks belong to the file's name. Trimming them anywhere on the way would make
    // the player look for another file.
    const QString leading = u"  clip.avi"_s;
    QTest::newRow("leading blanks")
        << leading << 1 << false << passHead + QStringList {leading} + outputs + pass1Filter;
    const QString nonAscii = u"/clips/Ärger – 日本 ½.avi"_s;
    QTest::newRow("non-ASCII") << nonAscii << 1 << false
                               << passHead + QStringList {nonAscii} + outputs + pass1Filter;
    // The same hostile-looking name in the probe, where it is the last item and must still be
    // exactly one.
    QTest::newRow("probe, double quote")
        << quote << 0 << false << probeHead + mkv + probeOutputs + QStringList {quote};

    // MPlayer 1.x has no lb filter; its postprocessing filter pp=lb is the same linear blend. It
    // prefers libavformat to its own Matroska and QuickTime demuxers, and counts frames only
    // without its correct-pts mode.
    const QStringList lavf {u"-demuxer"_s, u"lavf"_s, u"-nocorrect-pts"_s};
    const QStringList mplayer1Pass2Filter {u"-vf"_s, u"pp=lb:y,pullup"_s};
    // Nor does it sleep to keep each frame's time: a pass never plays in real time
    const QStringList benchmark {u"-benchmark"_s};
    QTest::newRow("MPlayer 1.x, pass 2")
        << blanks << 2 << true
        << passHead + QStringList {blanks} + lavf + outputs + mplayer1Pass2Filter + benchmark;
    QTest::newRow("MPlayer 1.x, pass 1")
        << blanks << 1 << true
        << passHead + QStringList {blanks} + lavf + outputs + pass1Filter + benchmark;
    // The probe decodes no frames (-frames 0), so it has neither the filter nor -benchmark, yet it
    // takes the same demuxer as the passes.
    QTest::newRow("MPlayer 1.x, probe")
        << blanks << 0 << true << probeHead + lavf + probeOutputs + QStringList {blanks};
    // The mov demuxer of the other player becomes lavf, and -nocorrect-pts comes along although
    // the QuickTime rule does not carry it itself.
    QTest::newRow("MPlayer 1.x, QuickTime")
        << u"/clips/a.MOV"_s << 1 << true
        << passHead + QStringList {u"/clips/a.MOV"_s} + lavf + outputs + pass1Filter + benchmark;
    // A transport stream keeps its demuxer 35 under MPlayer 1.x as well; lavf takes the place of
    // the Matroska and QuickTime names alone.
    const QStringList transportStream {u"-demuxer"_s, u"35"_s};
    QTest::newRow("MPlayer 1.x, transport stream")
        << u"/clips/a.m2ts"_s << 2 << true
        << passHead + QStringList {u"/clips/a.m2ts"_s} + transportStream
            + QStringList {u"-nocorrect-pts"_s} + outputs + mplayer1Pass2Filter + benchmark;
    QTest::newRow("MPlayer 1.x, probe of a transport stream") << u"/clips/a.ts"_s << 0 << true
                                                              << probeHead + transportStream
            + QStringList {u"-nocorrect-pts"_s} + probeOutputs + QStringList {u"/clips/a.ts"_s};
    // With no container option to follow, -nocorrect-pts comes straight after the source. Where
    // the Matroska rule already has it, as in the first MPlayer 1.x rows, it must not appear
    // twice.
    QTest::newRow("MPlayer 1.x, no container option")
        << u"/clips/a.mp4"_s << 1 << true
        << passHead + QStringList {u"/clips/a.mp4"_s, u"-nocorrect-pts"_s} + outputs + pass1Filter
            + benchmark;
    QTest::newRow("mplayer2, transport stream")
        << u"/clips/a.ts"_s << 1 << false
        << passHead + QStringList {u"/clips/a.ts"_s} + transportStream + outputs + pass1Filter;
    // The source reads just like the filter part of the command's text. Exchanging lb for pp=lb:y
    // must change the filter item and leave this name alone, apart from the "./" its leading dash
    // calls for.
    const QString filterName = u"-vf lb,pullup"_s;
    QTest::newRow("MPlayer 1.x, source named like the filter")
        << filterName << 2 << true
        << passHead + QStringList {u"./"_s + filterName, u"-nocorrect-pts"_s} + outputs
            + mplayer1Pass2Filter + benchmark;

    // A relative path that begins with a dash would be read as an option, and "-" alone as
    // the player's standard input: each reaches the player as a file of the current folder
    QTest::newRow("relative path beginning with a dash")
        << u"-vo"_s << 1 << false << passHead + QStringList {u"./-vo"_s} + outputs + pass1Filter;
    QTest::newRow("probe, dash alone")
        << u"-"_s << 0 << false << probeHead + probeOutputs + QStringList {u"./-"_s};
    // An absolute path begins with a slash, so a dash further in cannot be taken for an option and
    // no "./" is put before it.
    QTest::newRow("absolute path with a dash")
        << u"/clips/-x.avi"_s << 1 << false
        << passHead + QStringList {u"/clips/-x.avi"_s} + outputs + pass1Filter;
}

void TestPlayerCommand::arguments()
{
    QFETCH(QString, source);
    QFETCH(int, pass);
    QFETCH(bool, mplayer1);
    QFETCH(QStringList, arguments);

    // The program path need not exist: this test builds argument lists and starts nothing.
    const Player player {
        u"/opt/player/mplayer"_s, mplayer1 ? Player::Flavour::MPlayer1 : Player::Flavour::MPlayer2};
    // A share of 100 % and a length of 0 keep -endpos out, so the rows differ by source, pass and
    // player alone.
    const PlayerCommand command
        = pass == 0 ? grabLengthCommand(source) : analyseCommand(source, pass, 100.0, 0.0, threads);
    QCOMPARE(command.arguments(player), arguments);
    QCOMPARE(command.program(player), player.program);

    // The log keeps the command as built, whichever player runs it
    const QString quoted = u'"' + source + u'"';
    // The text holds the source as it was given, without the "./" and without escaping a quote
    // inside it. It is a record to read, and the player is started from the list instead.
    QVERIFY(command.text().contains(quoted));
    // This holds for MPlayer 1.x too, whose argument list names pp=lb:y at that place.
    if (pass == 2)
        QVERIFY(command.text().endsWith(u" -vf lb,pullup"_s));
}

// What the player process really receives, started as a run starts it
void TestPlayerCommand::rangeArguments_data()
{
    // A zero in either start column means that this way of starting is not used; with zeros in
    // both, the range begins at the start of the source.
    QTest::addColumn<qint64>("startByte");
    QTest::addColumn<double>("startSeconds");
    QTest::addColumn<QStringList>("head"); // what comes before the pass's own arguments

    // A byte position is passed on as a whole number, with no -ss beside it that would make the
    // player seek twice.
    QTest::newRow("by byte") << qint64(27320724) << 0.0
                             << QStringList {u"-sb"_s, u"27320724"_s, u"-frames"_s, u"828"_s};
    // Asked a little before its keyframe, to the millisecond
    QTest::newRow("by time") << qint64(0) << 23.7406333
                             << QStringList {u"-ss"_s, u"23.741"_s, u"-frames"_s, u"828"_s};
    // Without a start to seek to, -frames is the first argument of all.
    QTest::newRow("from the start") << qint64(0) << 0.0 << QStringList {u"-frames"_s, u"828"_s};
}

// A range of a spread share: started on its keyframe's byte or by time, ended by -frames alone,
// the share's -endpos (which counts from the start) left out
void TestPlayerCommand::rangeArguments()
{
    QFETCH(qint64, startByte);
    QFETCH(double, startSeconds);
    QFETCH(QStringList, head);

    const Player player {u"/opt/player/mplayer"_s, Player::Flavour::MPlayer1};
    PlayerCommand command = analyseCommand(u"/clips/a.mp4"_s, 1, 10.0, 1200.0, threads);
    // 10 % of 1200 s is 120 s, enough for an -endpos. Seeing it here first proves that its absence
    // further down comes from endsByFrames and not from a share too short to have one.
    QVERIFY(command.arguments(player).contains(u"-endpos"_s));
    // The range is set on a command that is already built. The argument list is made anew at each
    // call, so the fields count from the next call on.
    command.startByte = startByte;
    command.startSeconds = startSeconds;
    command.playedFrames = 828;
    command.endsByFrames = true;
    const QStringList arguments = command.arguments(player);
    QCOMPARE(arguments.mid(0, head.size()), head);
    // The frame count must be given once, in the head; a second -frames further on could override
    // it.
    QVERIFY(!arguments.mid(head.size()).contains(u"-frames"_s));
    QVERIFY(!arguments.contains(u"-endpos"_s));
    // The seek options hang on a value above 0, which ties the two columns to the list in both
    // directions: present when asked for, absent when not.
    QCOMPARE(arguments.contains(u"-ss"_s), startSeconds > 0.0);
    QCOMPARE(arguments.contains(u"-sb"_s), startByte > 0);
}

void TestPlayerCommand::argumentsReachThePlayer()
{
    QTemporaryDir folder;
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
    const QString logPath = folder.filePath(u"invocations.log"_s);
    // No such file is created. The name alone is under test, and it would fall into several
    // arguments if it were ever split at its blanks.
    const QString source = folder.filePath(u"a\" -vf screenshot \"b.mkv"_s);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"VANTREL_STANDIN_LOG"_s, logPath);
    environment.remove(u"VANTREL_STANDIN_SCRIPT"_s);
    process.setProcessEnvironment(environment);
    // STANDIN_PLAYER is a narrow string fixed when the test is built. Calling it MPlayer 1.x is
    // what brings lavf, pp=lb:y and -benchmark into the expected list.
    const Player player {QString::fromLocal8Bit(STANDIN_PLAYER), Player::Flavour::MPlayer1};
    startPlayer(process, analyseCommand(source, 2, 100.0, 0.0, threads), player);
    QVERIFY2(process.waitForFinished(10000), qPrintable(process.errorString()));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);

    QFile log(logPath);
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.errorString()));
    QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 2 && lines.first().startsWith(u"begin "_s) && lines.last() == u"end"_s,
        qPrintable(lines.join(u'|')));
    // Drops the first and the last line, which leaves the arguments alone.
    lines = lines.mid(1, lines.size() - 2);
    const QStringList expected {u"-noframedrop"_s, u"-lavdopts"_s, u"threads=4"_s, u"-speed"_s,
        u"100"_s, u"-v"_s, source, u"-demuxer"_s, u"lavf"_s, u"-nocorrect-pts"_s, u"-nosound"_s,
        u"-vo"_s, u"null"_s, u"-ao"_s, u"null"_s, u"-nosub"_s, u"-vf"_s, u"pp=lb:y,pullup"_s,
        u"-benchmark"_s};
    QCOMPARE(lines, expected);
}

// What a run learns of a source (its first timestamp, a picture the filter refuses, a demuxer
// that finds no video) changes what the player is given, never the command the log shows
void TestPlayerCommand::learntOfTheSource_data()
{
    // The columns after the player's flavour are what a run may learn later; they are set on the
    // finished command, not given to analyseCommand.
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("pass");
    QTest::addColumn<bool>("mplayer1");
    QTest::addColumn<double>("streamStart");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("playerChoosesDemuxer");
    QTest::addColumn<QStringList>("differences"); // the arguments from -v's value on, but -v

    // A default QSize is invalid, and it stands here for a picture that needs no cropping.
    const QSize whole;
    const QStringList benchmark {u"-benchmark"_s};
    const QStringList outputs {
        u"-nosound"_s, u"-vo"_s, u"null"_s, u"-ao"_s, u"null"_s, u"-nosub"_s};
    // 10 % of 2000 s: -endpos 200, counted by MPlayer 1.x from the stream's first timestamp
    QTest::newRow("a broadcast recording, ten hours in")
        << u"/tv/news.ts"_s << 1 << true << 36001.4 << whole << false
        << QStringList {u"/tv/news.ts"_s, u"-demuxer"_s, u"35"_s, u"-nocorrect-pts"_s, u"-endpos"_s,
               u"36201.400"_s}
            + outputs + QStringList {u"-vf"_s, u"pullup"_s} + benchmark;
    // A negative start is added just like a positive one: 200 - 42.32 gives 157.680, written to
    // the millisecond.
    QTest::newRow("a clock that wraps 42 s in")
        << u"/tv/news.ts"_s << 1 << true << -42.32 << whole << false
        << QStringList {u"/tv/news.ts"_s, u"-demuxer"_s, u"35"_s, u"-nocorrect-pts"_s, u"-endpos"_s,
               u"157.680"_s}
            + outputs + QStringList {u"-vf"_s, u"pullup"_s} + benchmark;
    // The same source and start as in the first row, but for this player the stream's start is
    // left out of the sum and 200 stays a whole number.
    QTest::newRow("mplayer2 counts -endpos its own way")
        << u"/tv/news.ts"_s << 1 << false << 36001.4 << whole << false
        << QStringList {u"/tv/news.ts"_s, u"-demuxer"_s, u"35"_s, u"-endpos"_s, u"200"_s} + outputs
            + QStringList {u"-vf"_s, u"pullup"_s};
    // The crop goes in front of pullup, since it is pullup that must get the smaller picture. Its
    // offset 0:0 takes the lines away at the bottom, so the remaining ones keep their place and
    // with it their field.
    QTest::newRow("a height of 450 lines, pass 1")
        << u"/clips/a.mp4"_s << 1 << true << 0.0 << QSize(800, 448) << false
        << QStringList {u"/clips/a.mp4"_s, u"-nocorrect-pts"_s, u"-endpos"_s, u"200"_s} + outputs
            + QStringList {u"-vf"_s, u"crop=800:448:0:0,pullup"_s} + benchmark;
    // In pass 2 the crop comes before the blend too, so both filters work on the same 448 lines.
    QTest::newRow("a height of 450 lines, pass 2")
        << u"/clips/a.mp4"_s << 2 << true << 0.0 << QSize(800, 448) << false
        << QStringList {u"/clips/a.mp4"_s, u"-nocorrect-pts"_s, u"-endpos"_s, u"200"_s} + outputs
            + QStringList {u"-vf"_s, u"crop=800:448:0:0,pp=lb:y,pullup"_s} + benchmark;
    QTest::newRow("mplayer2, a height of 450 lines")
        << u"/clips/a.mp4"_s << 2 << false << 0.0 << QSize(800, 448) << false
        << QStringList {u"/clips/a.mp4"_s, u"-endpos"_s, u"200"_s} + outputs
            + QStringList {u"-vf"_s, u"crop=800:448:0:0,lb,pullup"_s};
    // Leaving the choice to the player removes -demuxer and its value but not -nocorrect-pts,
    // which the frame count of MPlayer 1.x still depends on.
    QTest::newRow("Matroska, the player's own demuxer")
        << u"/clips/a.mkv"_s << 1 << true << 0.0 << whole << true
        << QStringList {u"/clips/a.mkv"_s, u"-nocorrect-pts"_s, u"-endpos"_s, u"200"_s} + outputs
            + QStringList {u"-vf"_s, u"pullup"_s} + benchmark;
    // Here both kinds of knowledge meet: demuxer 35 is gone, and the end is still moved by the
    // stream's start, 200 + 1.4 = 201.400.
    QTest::newRow("transport stream, the player's own demuxer")
        << u"/clips/a.ts"_s << 1 << true << 1.4 << whole << true
        << QStringList {u"/clips/a.ts"_s, u"-nocorrect-pts"_s, u"-endpos"_s, u"201.400"_s} + outputs
            + QStringList {u"-vf"_s, u"pullup"_s} + benchmark;
}

void TestPlayerCommand::learntOfTheSource()
{
    QFETCH(QString, source);
    QFETCH(int, pass);
    QFETCH(bool, mplayer1);
    QFETCH(double, streamStart);
    QFETCH(QSize, picture);
    QFETCH(bool, playerChoosesDemuxer);
    QFETCH(QStringList, differences);

    PlayerCommand command = analyseCommand(source, pass, 10.0, 2000.0, threads);
    // Taken before the fields are set, to be compared with the text afterwards.
    const QString shown = command.text();
    command.streamStart = streamStart;
    command.filteredPicture = picture;
    command.playerChoosesDemuxer = playerChoosesDemuxer;
    const Player player {
        u"/opt/player/mplayer"_s, mplayer1 ? Player::Flavour::MPlayer1 : Player::Flavour::MPlayer2};
    const QStringList arguments = command.arguments(player);
    // Skips the six items in front of the source: -noframedrop, -lavdopts, threads=4, -speed, 100
    // and -v. None of the three learnt values changes them.
    QCOMPARE(arguments.mid(6), differences);
    QCOMPARE(command.text(), shown);
}

void TestPlayerCommand::startedThreads_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("decoderThreads");
    QTest::addColumn<QString>("startedItem");

    // With decoderThreads at 0 no share has been set, and the player gets the number the text
    // shows.
    QTest::newRow("as shown") << u"/clips/a.avi"_s << 0 << u"threads=4"_s;
    QTest::newRow("fewer than shown") << u"/clips/a.avi"_s << 2 << u"threads=2"_s;
    // Only the command's own item is replaced, never a source that looks like it
    QTest::newRow("source named like the item") << u"-lavdopts threads=4"_s << 1 << u"threads=1"_s;
}

// The log shows the processors; the player is started with its share of them
void TestPlayerCommand::startedThreads()
{
    QFETCH(QString, source);
    QFETCH(int, decoderThreads);
    QFETCH(QString, startedItem);

    PlayerCommand command = analyseCommand(source, 1, 100.0, 0.0, threads);
    command.decoderThreads = decoderThreads;
    const Player player {u"/opt/player/mplayer"_s, Player::Flavour::MPlayer1};
    const QStringList arguments = command.arguments(player);
    // The thread item is replaced where it stands, as the third argument, and is not added a
    // second time at the end.
    QCOMPARE(arguments.mid(0, 3), (QStringList {u"-noframedrop"_s, u"-lavdopts"_s, startedItem}));
    // This counts items that equal the option exactly, so the source that merely begins with the
    // same word is not counted.
    QCOMPARE(arguments.count(u"-lavdopts"_s), 1);
    // The source must arrive whole, its "threads=4" untouched; the "./" is there because its name
    // begins with a dash.
    QVERIFY(arguments.contains(source.startsWith(u'-') ? u"./"_s + source : source));
    QVERIFY(
        command.text().startsWith(u"mplayer2.exe -noframedrop -lavdopts threads=4 -speed 100"_s));
}

void TestPlayerCommand::threadsByCodec_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("threads");

    QTest::newRow("MPEG-2: by slices, one") << u"mpeg2video"_s << 1;
    QTest::newRow("MPEG-1") << u"mpeg1video"_s << 1;
    QTest::newRow("H.264: by frames") << u"h264"_s << frameThreadedDecoderThreads;
    QTest::newRow("HEVC") << u"hevc"_s << frameThreadedDecoderThreads;
    // An empty codec name is treated like a frame-threaded one, so a source that was not probed
    // does not drop to a single thread.
    QTest::newRow("not known") << QString() << frameThreadedDecoderThreads;
    // Codec names are compared whole: sharing the beginning of mpeg2video does not bring a codec
    // down to one thread.
    QTest::newRow("a name that only starts alike")
        << u"mpeg2video_foo"_s << frameThreadedDecoderThreads;
}

// The decoder threads follow the codec alone, on any machine
void TestPlayerCommand::threadsByCodec()
{
    QFETCH(QString, codec);
    // This local name hides the constant of 4 at the top of the file; here it is the number
    // expected for the codec.
    QFETCH(int, threads);
    QCOMPARE(decoderThreadsFor(codec), threads);
}

void TestPlayerCommand::fieldDominanceOfTheStream_data()
{
    QTest::addColumn<QString>("codec"); // ffprobe's look at the stream
    QTest::addColumn<std::optional<FieldOrder>>("declared"); // none: not probed
    QTest::addColumn<bool>("mplayer1");
    QTest::addColumn<QStringList>("extra"); // what the players get beyond today's arguments

    using O = FieldOrder;
    // The option's value is 0 for top field first and 1 for bottom field first. Swapping them
    // would tell the player the opposite order.
    const QStringList top {u"-field-dominance"_s, u"0"_s};
    const QStringList bottom {u"-field-dominance"_s, u"1"_s};
    // Decoders that give the filter no field flags: told the stream's order
    QTest::newRow("FFV1, top-first") << u"ffv1"_s << std::optional(O::TopFirst) << true << top;
    QTest::newRow("FFV1, bottom-first")
        << u"ffv1"_s << std::optional(O::BottomFirst) << true << bottom;
    QTest::newRow("ProRes, top-first") << u"prores"_s << std::optional(O::TopFirst) << true << top;
    QTest::newRow("HuffYUV, bottom-first")
        << u"huffyuv"_s << std::optional(O::BottomFirst) << true << bottom;
    // This option does not depend on the player's flavour, unlike the blend filter and -benchmark.
    QTest::newRow("MJPEG, top-first, MPlayer 2")
        << u"mjpeg"_s << std::optional(O::TopFirst) << false << top;
    // No order declared: the player's own, as before
    QTest::newRow("FFV1, progressive")
        << u"ffv1"_s << std::optional(O::Progressive) << true << QStringList();
    QTest::newRow("ProRes, unknown")
        << u"prores"_s << std::optional(O::Unknown) << true << QStringList();
    // Nothing is known yet, so nothing is added, the same result as for a probe that gave Unknown.
    QTest::newRow("FFV1, not probed") << u"ffv1"_s << std::optional<O>() << true << QStringList();
    // Decoders that flag their frames: the flags are followed
    QTest::newRow("MPEG-2, top-first")
        << u"mpeg2video"_s << std::optional(O::TopFirst) << true << QStringList();
    QTest::newRow("H.264, bottom-first")
        << u"h264"_s << std::optional(O::BottomFirst) << true << QStringList();
    // An order alone is not enough. Without a codec name it cannot be told whether the decoder
    // flags its frames, so the player gets no option.
    QTest::newRow("no codec known")
        << QString() << std::optional(O::TopFirst) << true << QStringList();
}

// Both passes' players are told the order, whether ffprobe told it before pass 1 was logged or
// while it waited; the log's commands stay as they are
void TestPlayerCommand::fieldDominanceOfTheStream()
{
    QFETCH(QString, codec);
    QFETCH(std::optional<FieldOrder>, declared);
    QFETCH(bool, mplayer1);
    QFETCH(QStringList, extra);

    const QString clip = u"/clips/a.mkv"_s;
    const Player player {
        u"/opt/player/mplayer"_s, mplayer1 ? Player::Flavour::MPlayer1 : Player::Flavour::MPlayer2};
    SourceRun run(clip, 100.0);
    // Pass 1 is started before the stream is told, so the command returned here is the one a log
    // would already show. Pass 2 below is started after it, which covers both orders of events.
    const PlayerCommand logged = run.startPass(1);
    run.streamTold(codec, declared);
    const PlayerCommand second = run.startPass(2);
    for (int pass = 1; pass <= 2; ++pass) {
        // The run chooses its thread count itself, so the command to compare with takes
        // decoderThreadCount() and not the file's constant.
        PlayerCommand today = analyseCommand(clip, pass, 100.0, 0.0, decoderThreadCount());
        // Copied from the run so that the codec's effect on the threads cancels out and the field
        // order is the one difference left.
        today.decoderThreads = run.decoderThreads();
        QCOMPARE((pass == 1 ? logged : second).text(), today.text());
        // The run is asked for its command again instead of using the returned copy: for pass 1
        // the copy is older than the stream's answer. The extra arguments come last, after
        // -benchmark where the player has it.
        QCOMPARE(run.command(pass).arguments(player), today.arguments(player) + extra);
    }
}

void TestPlayerCommand::playerEnd_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QProcess::ExitStatus>("exitStatus");
    QTest::addColumn<bool>("crashed");

    // A normal exit with any code from 0 up counts as finished. What the pass is worth is then
    // decided by its filter lines, not by the code.
    QTest::newRow("code 0") << 0 << QProcess::NormalExit << false;
    QTest::newRow("code 1: finished, the run goes on") << 1 << QProcess::NormalExit << false;
    QTest::newRow("code 255") << 255 << QProcess::NormalExit << false;
    // A negative code counts as a crash even though Qt reports a normal exit. The next row is the
    // case behind it: 0xC0000005 is 3221225477, and less 2^32 that is -1073741819.
    QTest::newRow("code -1") << -1 << QProcess::NormalExit << true;
    // 0xC0000005 read as a signed code
    QTest::newRow("Windows access violation") << -1073741819 << QProcess::NormalExit << true;
    QTest::newRow("killed by SIGSEGV") << 11 << QProcess::CrashExit << true;
    // The exit status outweighs the code: a crash exit with code 0 is still a crash.
    QTest::newRow("crash exit with code 0") << 0 << QProcess::CrashExit << true;
}

void TestPlayerCommand::playerEnd()
{
    QFETCH(int, exitCode);
    QFETCH(QProcess::ExitStatus, exitStatus);
    QFETCH(bool, crashed);
    // The leading :: is needed because this slot has the same name as the free function and would
    // hide it.
    QCOMPARE(::playerEnd(exitCode, exitStatus) == PlayerEnd::Crashed, crashed);

    // A pass that crashed is never evaluated, whatever it wrote; one that ended is evaluated
    // only when it wrote filter lines
    QCOMPARE(passOutcome(exitCode, exitStatus, true),
        crashed ? PassOutcome::Crashed : PassOutcome::Evaluated);
    // Without filter lines a finished pass gives NoFrames, which keeps it apart from a crash.
    QCOMPARE(passOutcome(exitCode, exitStatus, false),
        crashed ? PassOutcome::Crashed : PassOutcome::NoFrames);
}

void TestPlayerCommand::findPlayer_data()
{
    // The names follow the rule of makeFiles, where a dash at the end makes a file that may not be
    // run. The two folders are searched in this order.
    QTest::addColumn<QStringList>("firstFolder");
    QTest::addColumn<QStringList>("secondFolder");
    QTest::addColumn<QString>("found"); // "first/name" or "second/name"; empty: none
    QTest::addColumn<bool>("mplayer1");

#ifdef Q_OS_WIN
    // Windows: the first folder is the current one, the second is on PATH; in each, mplayer2.exe
    // and then mplayer.exe (MPlayer 1.x)
    QTest::newRow("mplayer2.exe in the current folder")
        << QStringList {u"mplayer2.exe"_s} << QStringList {u"mplayer2.exe"_s}
        << u"first/mplayer2.exe"_s << false;
    QTest::newRow("on PATH") << QStringList {} << QStringList {u"mplayer2.exe"_s}
                             << u"second/mplayer2.exe"_s << false;
    QTest::newRow("mplayer.exe is MPlayer 1.x")
        << QStringList {} << QStringList {u"mplayer.exe"_s} << u"second/mplayer.exe"_s << true;
    // Inside one folder the name decides, so mplayer2.exe wins whatever order the files were made
    // in.
    QTest::newRow("both names in the current folder")
        << QStringList {u"mplayer.exe"_s, u"mplayer2.exe"_s} << QStringList {}
        << u"first/mplayer2.exe"_s << false;
    // On Windows the folder outweighs the name: a plain mplayer.exe here beats mplayer2.exe on
    // PATH. The rows for other systems expect the reverse.
    QTest::newRow("the current folder before a better name on PATH")
        << QStringList {u"mplayer.exe"_s} << QStringList {u"mplayer2.exe"_s}
        << u"first/mplayer.exe"_s << true;
    // A name without .exe, or with .com, is not accepted as the player.
    QTest::newRow("other names only") << QStringList {u"mplayer2"_s, u"mpv.exe"_s}
                                      << QStringList {u"mplayer2.com"_s} << QString() << false;
    QTest::newRow("none") << QStringList {} << QStringList {} << QString() << false;
    // Ends the table here on Windows, so that the rows below, with their other names and search
    // order, are not run there.
    return;
#endif
    QTest::newRow("mplayer2") << QStringList {u"mplayer2"_s} << QStringList {}
                              << u"first/mplayer2"_s << false;
    QTest::newRow("mplayer is MPlayer 1.x")
        << QStringList {} << QStringList {u"mplayer"_s} << u"second/mplayer"_s << true;
    QTest::newRow("both names in one folder") << QStringList {u"mplayer"_s, u"mplayer2"_s}
                                              << QStringList {} << u"first/mplayer2"_s << false;
    // Elsewhere the better name wins over the earlier folder: all of PATH is searched for mplayer2
    // before mplayer is considered.
    QTest::newRow("mplayer2 anywhere before mplayer")
        << QStringList {u"mplayer"_s} << QStringList {u"mplayer2"_s} << u"second/mplayer2"_s
        << false;
    QTest::newRow("earlier folder first")
        << QStringList {u"mplayer2"_s} << QStringList {u"mplayer2"_s} << u"first/mplayer2"_s
        << false;
    // A file that may not be run is passed over as if it were absent, and the search goes on to
    // the second name.
    QTest::newRow("file that may not be run")
        << QStringList {u"mplayer2-"_s} << QStringList {u"mplayer"_s} << u"second/mplayer"_s
        << true;
    // Expected to find nothing: an .exe ending does not count on these systems, and neither does
    // MPlayer in capitals.
    QTest::newRow("other names only") << QStringList {u"mplayer2.exe"_s, u"mpv"_s}
                                      << QStringList {u"MPlayer"_s} << QString() << false;
    QTest::newRow("none") << QStringList {} << QStringList {} << QString() << false;
}

void TestPlayerCommand::findPlayer()
{
    QFETCH(QStringList, firstFolder);
    QFETCH(QStringList, secondFolder);
    QFETCH(QString, found);
    QFETCH(bool, mplayer1);

    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());
    QVERIFY(makeFiles(first.path(), firstFolder));
    QVERIFY(makeFiles(second.path(), secondFolder));

    // Declared after the temporary folders and so destroyed before them: PATH no longer points
    // into them when they are removed.
    const PathGuard pathGuard;
#ifdef Q_OS_WIN
    const QString current = QDir::currentPath();
    QDir::setCurrent(first.path());
    qputenv("PATH", QFile::encodeName(QDir::toNativeSeparators(second.path())));
    const Player player = ::findPlayer();
    // Set back right after the lookup and before any check, since a failing check returns from the
    // function. Windows also will not remove a folder that is some process's current one.
    QDir::setCurrent(current);
#else
    // PATH is replaced, not extended, so a player installed on the machine cannot be found in
    // place of the files made here.
    qputenv("PATH", QFile::encodeName(first.path() + u':' + second.path()));
    const Player player = ::findPlayer();
#endif

    if (found.isEmpty()) {
        QVERIFY2(!player.isFound(), qPrintable(player.program));
        // With no player there is no path or flavour to compare, and the lines below would split
        // an empty name.
        return;
    }
    const QStringList where = found.split(u'/');
    const QString expected
        = QDir(where.first() == u"first"_s ? first.path() : second.path()).filePath(where.last());
    QVERIFY(player.isFound());
    // Compared in canonical form because the folder for temporary files may itself be reached
    // through a symbolic link, which would give one file two spellings.
    QCOMPARE(
        QFileInfo(player.program).canonicalFilePath(), QFileInfo(expected).canonicalFilePath());
    QCOMPARE(player.flavour == Player::Flavour::MPlayer1, mplayer1);
}

void TestPlayerCommand::elapsedTime_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");

    // 187250 ms is 3 minutes (180000), 7 seconds (7000) and 250 ms.
    QTest::newRow("187250 ms") << 187250 << u"00:03:07.250"_s;
    // The part after the point is the count of milliseconds without leading zeros: ".4" means 4 ms
    // here, not four tenths of a second. Anything that reads the text back must treat it so.
    QTest::newRow("1 h 2 min 3 s 4 ms") << 3723004 << u"01:02:03.4"_s;
    QTest::newRow("65000 ms") << 65000 << u"00:01:05.0"_s;
    // The last value before the seconds move; the next row, 1000 ms, must carry over and give
    // ".0".
    QTest::newRow("999 ms") << 999 << u"00:00:00.999"_s;
    QTest::newRow("1000 ms") << 1000 << u"00:00:01.0"_s;
    QTest::newRow("0 ms") << 0 << u"00:00:00.0"_s;
    QTest::newRow("one day less 1 ms") << 86399999 << u"23:59:59.999"_s;
}

void TestPlayerCommand::elapsedTime()
{
    QFETCH(int, ms);
    QFETCH(QString, text);
    QCOMPARE(RunLog::formatElapsedTime(ms), text);
}

void TestPlayerCommand::fieldOrderGrace_data()
{
    QTest::addColumn<double>("playedSeconds");
    QTest::addColumn<int>("stallMs"); // 0: no stall timeout
    QTest::addColumn<int>("graceMs");

    // A short clip: FFmpeg held back on a busy machine still has the whole stall timeout
    QTest::newRow("5 s played") << 5.0 << 60000 << 60000;
    // A share of 0 s, as when the length is not known, still gets one full stall timeout rather
    // than no wait at all.
    QTest::newRow("nothing known played") << 0.0 << 60000 << 60000;
    // The point where the two rules meet: 15 s at 4 s each is 60 s, just the stall timeout. Below
    // it the timeout is the floor, above it the product counts.
    QTest::newRow("15 s played, once the stall timeout") << 15.0 << 60000 << 60000;
    // Beyond that it grows with the share, 4 s for each second played, with no cap
    QTest::newRow("20 s played") << 20.0 << 60000 << 80000;
    QTest::newRow("a minute played") << 60.0 << 60000 << 240000;
    QTest::newRow("an hour played") << 3600.0 << 60000 << 14400000;
    QTest::newRow("two hours played") << 7200.0 << 60000 << 28800000;
    // The floor follows the timeout that is set, here 2 s, and is not fixed at a minute.
    QTest::newRow("a short stall timeout, short clip") << 5.0 << 2000 << 2000;
    // The growth scales with the timeout as well: one timeout for each 15 s played, so a minute
    // gives 4 × 2000 = 8000 ms.
    QTest::newRow("a short stall timeout, a minute played") << 60.0 << 2000 << 8000;
    // A timeout of 0 turns the stall check off but must not turn the wait into nothing: 3600 / 15
    // = 240 units of 60 s are 14400000 ms.
    QTest::newRow("no stall timeout: 60 s the unit") << 3600.0 << 0 << 14400000;
    // A share that is not a finite number falls back to one timeout, here and in the next row, so
    // the wait neither ends at once nor lasts for ever.
    QTest::newRow("no number played") << std::nan("") << 60000 << 60000;
    QTest::newRow("a share beyond any source")
        << std::numeric_limits<double>::infinity() << 60000 << 60000;
}

// How long FFmpeg is waited for after the passes grows with the share played alone, never with
// how long the passes took, so that a busy machine gives the answer a quiet one gives
void TestPlayerCommand::fieldOrderGrace()
{
    QFETCH(double, playedSeconds);
    QFETCH(int, stallMs);
    QFETCH(int, graceMs);

    // The timeout is shared by the whole process, so the old value is kept for the tests that come
    // after.
    const std::chrono::milliseconds before = PlayerWatchdog::stallTimeout();
    // Set up before the timeout is changed, and run even when the comparison below fails and
    // returns early.
    const auto restore = qScopeGuard([&] { PlayerWatchdog::setStallTimeout(before); });
    PlayerWatchdog::setStallTimeout(std::chrono::milliseconds(stallMs));
    // Both sides are brought to qint64 because QCOMPARE wants the same type on each; the :: again
    // reaches the free function behind the slot's name.
    QCOMPARE(::fieldOrderGrace(playedSeconds).count(), qint64(graceMs));
}

// Runs the slots under a QCoreApplication, which is enough for QProcess, so the test needs no
// display.
QTEST_GUILESS_MAIN(TestPlayerCommand)
#include "tst_playercommand.moc"

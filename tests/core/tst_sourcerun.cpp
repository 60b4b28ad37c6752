// The run of one source as its owner drives it: what follows each end of a player, the log in
// the window's order, and the result classified once.

#include "playedpass.h"
#include "run/runlog.h"
#include "run/sourcerun.h"
#include "standin.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace PlayedPassFixture;

using Step = SourceRun::Step;
// probe_data() has a Step column, and QTest's data table stores and fetches its cells by meta
// type.
Q_DECLARE_METATYPE(SourceRun::Step)

class TestSourceRun : public QObject
{
    Q_OBJECT

private slots:
    void passes_data();
    void passes();
    void probe_data();
    void probe();
    void turnedAway();
    void decoderThreadsOfTheStream_data();
    void decoderThreadsOfTheStream();

private:
    // Each run here is built with this share, and the commands expected of it are built with the
    // same one, so the two can be compared as text.
    static constexpr double percent = 10.0;
};

namespace {

// No clip has to exist here: startPass() hands back a command, and the test itself reports how its
// player ended.
const QString source = u"/clips/odd.mpg"_s;
// In the order of SourceRun::Step
QString stepName(Step step)
{
    // Indexed by the enumerator's number, so a step added or moved in SourceRun::Step has to be
    // added or moved here as well.
    static const QStringList names {u"again"_s, u"next pass"_s, u"waiting"_s,
        u"await field order"_s, u"done"_s, u"failed"_s, u"crashed"_s};
    // value() gives an empty string for a number beyond the list, so an unknown step fails the
    // comparison in passes() instead of reading out of bounds.
    return names.value(int(step));
}

// What a pass's player wrote, by name: its output, its errors and how it ended
Step endPass(SourceRun &run, int pass, const QString &how)
{
    // The ending "lines" has no branch below: these defaults are it. A misspelt ending in a row
    // would therefore count as a good pass too.
    QByteArray output = filterLines;
    QByteArray errors;
    QProcess::ExitStatus status = QProcess::NormalExit;
    if (how == u"odd") {
        output = oddHeight;
        errors = heightError;
    } else if (how == u"nothing") {
        // No output and no errors, yet a normal exit: passes_data() expects such a pass to fail
        // the source.
        output.clear();
    } else if (how == u"crash") {
        // The filter's lines stay in the output, so only the exit status tells this end from a
        // good one.
        status = QProcess::CrashExit;
    }
    // The function has to be qualified, because the variable being declared already hides its name
    // in its own initializer.
    PlayedPass played = PlayedPassFixture::played(output, errors);
    return run.passEnded(pass, 0, status, played.output, played.errors);
}

} // namespace

// events: "start N", "end N lines|odd|nothing|crash", "stall N", "unstarted N", "told",
// "timeout"; steps: what each event but a start gave; log: the entries in order, as S1 (pass 1
// started), C1 (its command as started), F1 (it finished), E (the source's error)
void TestSourceRun::passes_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("verdict");

    // The passes one after the other. Rows put "told" before or after these four events, or leave
    // it out.
    const QStringList good = {u"start 1"_s, u"end 1 lines"_s, u"start 2"_s, u"end 2 lines"_s};
    // The log of a source whose two passes were both started and finished. It goes pass by pass,
    // even where the events of the two passes interleave.
    const QStringList goodLog = {u"S1"_s, u"C1"_s, u"F1"_s, u"S2"_s, u"C2"_s, u"F2"_s};
    QTest::newRow("a good source, FFmpeg told after the passes")
        << good + QStringList {u"told"_s}
        << QStringList {u"next pass"_s, u"await field order"_s, u"done"_s} << goodLog << true;
    // With the field order known beforehand, the end of pass 2 gives "done" at once instead of
    // "await field order".
    QTest::newRow("FFmpeg told before the passes ended")
        << QStringList {u"told"_s} + good << QStringList {u"waiting"_s, u"next pass"_s, u"done"_s}
        << goodLog << true;
    QTest::newRow("FFmpeg never told: the deadline")
        << good + QStringList {u"timeout"_s}
        << QStringList {u"next pass"_s, u"await field order"_s, u"done"_s} << goodLog << true;
    // "again" is followed by a second end of pass 1 without another "start 1": the owner plays the
    // mended command on its own. The log still holds a single S1, C1 and F1, with the command as
    // first started.
    QTest::newRow("refused, mended, played again") << QStringList {u"start 1"_s, u"end 1 odd"_s,
        u"end 1 lines"_s, u"start 2"_s, u"end 2 lines"_s,
        u"told"_s} << QStringList {u"again"_s, u"next pass"_s, u"await field order"_s, u"done"_s}
                                                   << goodLog << true;
    QTest::newRow("both passes mended alike: one note")
        << QStringList {u"start 1"_s, u"end 1 odd"_s, u"end 1 lines"_s, u"start 2"_s,
               u"end 2 odd"_s, u"end 2 lines"_s, u"told"_s}
        << QStringList {u"again"_s, u"next pass"_s, u"again"_s, u"await field order"_s, u"done"_s}
        << goodLog << true;
    QTest::newRow("refused for good")
        << QStringList {u"start 1"_s, u"end 1 nothing"_s} << QStringList {u"failed"_s}
        << QStringList {u"S1"_s, u"C1"_s, u"F1"_s, u"E"_s} << false;
    // A pass is mended once. The first odd end gives "again", the second one of the same pass
    // fails the source.
    QTest::newRow("refused again once mended")
        << QStringList {u"start 1"_s, u"end 1 odd"_s, u"end 1 odd"_s}
        << QStringList {u"again"_s, u"failed"_s} << QStringList {u"S1"_s, u"C1"_s, u"F1"_s, u"E"_s}
        << false;
    // The log equals that of a good source, F2 included and without an E. Only the step and the
    // missing verdict tell of the crash.
    QTest::newRow("pass 2 crashed: the log tells no more")
        << QStringList {u"start 1"_s, u"end 1 lines"_s, u"start 2"_s, u"end 2 crash"_s}
        << QStringList {u"next pass"_s, u"crashed"_s} << goodLog << false;
    // A stalled player has no F entry; the error takes its place.
    QTest::newRow("pass 2 stalled")
        << QStringList {u"start 1"_s, u"end 1 lines"_s, u"start 2"_s, u"stall 2"_s}
        << QStringList {u"next pass"_s, u"failed"_s}
        << QStringList {u"S1"_s, u"C1"_s, u"F1"_s, u"S2"_s, u"C2"_s, u"E"_s} << false;
    QTest::newRow("the player did not start")
        << QStringList {u"start 1"_s, u"unstarted 1"_s} << QStringList {u"failed"_s}
        << QStringList {u"S1"_s, u"C1"_s, u"E"_s} << false;
    // Five events but three steps, since starts give none. Pass 2 starts before pass 1 ends, yet
    // S2 and C2 are expected after F1.
    QTest::newRow("together: pass 1 ends first, pass 2's entries follow it")
        << QStringList {u"start 1"_s, u"start 2"_s, u"end 1 lines"_s, u"end 2 lines"_s, u"told"_s}
        << QStringList {u"waiting"_s, u"await field order"_s, u"done"_s} << goodLog << true;
    QTest::newRow("together: pass 2 ends first, and waits to be told")
        << QStringList {u"start 1"_s, u"start 2"_s, u"end 2 lines"_s, u"end 1 lines"_s, u"told"_s}
        << QStringList {u"waiting"_s, u"await field order"_s, u"done"_s} << goodLog << true;
    // Pass 2 had ended well, but its entries never reach the log, because pass 1's failure closes
    // it. Without an S2 here, passes() also expects no firstPass in the result.
    QTest::newRow("together: pass 1 fails after pass 2 ended well")
        << QStringList {u"start 1"_s, u"start 2"_s, u"end 2 lines"_s, u"end 1 nothing"_s}
        << QStringList {u"waiting"_s, u"failed"_s}
        << QStringList {u"S1"_s, u"C1"_s, u"F1"_s, u"E"_s} << false;
}

void TestSourceRun::passes()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, log);
    QFETCH(bool, verdict);

    SourceRun run(source, percent, 60.0);
    // One list for each pass, at index pass - 1. The expected log uses the first command of each.
    QStringList commands[2];
    QStringList gotSteps;
    QStringList gotLog;
    for (const QString &event : std::as_const(events)) {
        const QStringList words = event.split(u' ');
        // "told" and "timeout" have no second word: value(1) is then empty and the pass 0, which
        // their branches don't use.
        const int pass = words.value(1).toInt();
        if (words[0] == u"start") {
            commands[pass - 1].append(run.startPass(pass).text());
        } else {
            Step step = Step::Waiting;
            if (words[0] == u"end")
                step = endPass(run, pass, words[2]);
            else if (words[0] == u"stall")
                step = run.passStalled(pass);
            else if (words[0] == u"unstarted")
                step = run.passNotStarted(pass, u"No such file"_s);
            else if (words[0] == u"told")
                step = run.fieldOrderTold(FieldOrderEvidence());
            else if (words[0] == u"timeout")
                step = run.fieldOrderTimedOut();
            gotSteps.append(stepName(step));
        }
        // Taken after every event, starts included. The pieces joined must give the whole log in
        // order, so each call may only return entries not taken before.
        gotLog += run.takeLog();
    }
    QCOMPARE(gotSteps, steps);

    QStringList expected;
    for (const QString &code : std::as_const(log)) {
        // "S2" gives 2. "E" has no number and gives 0, which its branch below does not use.
        const int pass = code.mid(1).toInt();
        if (code.startsWith(u'S'))
            expected.append(RunLog::passStarted(pass, source));
        else if (code.startsWith(u'C'))
            expected.append(commands[pass - 1].value(0));
        else if (code.startsWith(u'F'))
            expected.append(RunLog::passFinished(pass, 0));
        else
            expected.append(run.result().error);
    }
    // Elapsed times differ from run to run, so they are masked on both sides before the texts are
    // compared.
    QCOMPARE(TestSupport::maskElapsedTimes(gotLog.join(u'\n')),
        TestSupport::maskElapsedTimes(expected.join(u'\n')));
    // The result keeps the same entries that were handed out piece by piece, here with their times
    // unmasked.
    QCOMPARE(run.result().passLog, gotLog);
    QVERIFY(run.result().probeLog.isEmpty());

    const SourceResult &result = run.result();
    QCOMPARE(result.hasVerdict(), verdict);
    QCOMPARE(result.insight.has_value(), verdict);
    QCOMPARE(result.error.isEmpty(), verdict);
    QCOMPARE(run.report().isEmpty(), !verdict);
    // Pass 1 is kept once it has been told, whatever happens to pass 2
    QCOMPARE(result.firstPass.has_value(), log.contains(u"S2"_s) || verdict);
    // The checks below read the insight, which a source without a verdict does not have.
    if (!verdict)
        return;
    QVERIFY(result.secondPass);
    // A source mended to be played says so in its insight, once
    const bool mended = events.contains(u"end 1 odd"_s);
    // Looking at pass 1 is enough, as no row mends pass 2 alone. The mended command carries a
    // picture size that the plain one leaves invalid.
    QCOMPARE(run.command(1).filteredPicture.isValid(), mended);
    qsizetype cropped = 0;
    for (const InsightWarning &note : result.insight->warnings)
        cropped += note.code == u"cropped";
    // Where both passes were mended, two refusals still have to give one "cropped" note.
    QCOMPARE(cropped, mended ? 1 : 0);
    const QString timedOut = RunLog::fieldOrderTimedOut(run.fieldOrderGrace());
    // The evidence is the deadline's text in the timeout row and must be something else in every
    // other row with a verdict.
    QCOMPARE(result.insight->fieldOrder.evidence == timedOut, events.contains(u"timeout"_s));
}

void TestSourceRun::probe_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("ending"); // ended, crashed, stalled, unstarted
    QTest::addColumn<bool>("logsCrash");
    QTest::addColumn<Step>("step");
    QTest::addColumn<QStringList>("entries"); // after the command's: L (the length), E (error)
    QTest::addColumn<double>("length");

    QTest::newRow("a length") << QByteArray("ID_LENGTH=12.50\n") << u"ended"_s << false
                              << Step::Done << QStringList {u"L"_s} << 12.5;
    // The last line has no line break, so it can't be taken as complete while reading; its 7 must
    // still count once the player has ended.
    QTest::newRow("a length in the unfinished last line")
        << QByteArray("ID_VIDEO_ID=0\nID_LENGTH=7") << u"ended"_s << false << Step::Done
        << QStringList {u"L"_s} << 7.0;
    // A probe that finds no length is no failure: the step is Done, the length stays 0 and nothing
    // more is logged.
    QTest::newRow("none") << QByteArray("ID_VIDEO_ID=0\n") << u"ended"_s << false << Step::Done
                          << QStringList() << 0.0;
    QTest::newRow("crashed, not in the window's log")
        << QByteArray() << u"crashed"_s << false << Step::Crashed << QStringList() << 0.0;
    // The same crash as in the row above; only setLogsCrash() differs. The error is set in the
    // result both times, but logged only here.
    QTest::newRow("crashed, in the command line's log")
        << QByteArray() << u"crashed"_s << true << Step::Crashed << QStringList {u"E"_s} << 0.0;
    // A length read before the stall is kept and logged ahead of the error, although the step is
    // Failed.
    QTest::newRow("stalled after its length")
        << QByteArray("ID_LENGTH=3\n") << u"stalled"_s << false << Step::Failed
        << QStringList {u"L"_s, u"E"_s} << 3.0;
    QTest::newRow("not started") << QByteArray() << u"unstarted"_s << false << Step::Failed
                                 << QStringList {u"E"_s} << 0.0;
}

void TestSourceRun::probe()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, ending);
    QFETCH(bool, logsCrash);
    QFETCH(Step, step);
    QFETCH(QStringList, entries);
    QFETCH(double, length);

    SourceRun run(source, percent);
    run.setLogsCrash(logsCrash);
    const PlayerCommand command = run.probeCommand();
    // The output is fed in before the ending, as a player writes before it ends.
    run.probeRead(output);
    Step got = Step::Waiting;
    if (ending == u"ended")
        got = run.probeEnded(0, QProcess::NormalExit);
    else if (ending == u"crashed")
        got = run.probeEnded(11, QProcess::CrashExit);
    else if (ending == u"stalled")
        got = run.probeStalled();
    else
        got = run.probeNotStarted(u"No such file"_s);
    QCOMPARE(got, step);

    // The command's entry comes first in every row, even where the player did not start.
    QStringList expected {RunLog::grabbingLength(command.text())};
    for (const QString &entry : std::as_const(entries))
        expected.append(entry == u"L" ? RunLog::lengthFound(length) : run.result().error);
    // Taken once and kept, because a second call would not give the same entries again.
    const QStringList log = run.takeLog();
    QCOMPARE(log, expected);
    QCOMPARE(run.result().probeLog, log);
    QCOMPARE(run.length(), length);
    // A length of 0 stands for none found, and probedLength() is then empty rather than 0.
    QCOMPARE(run.probedLength().has_value(), length > 0.0);
    // Every step but Done leaves an error in the result, also the crash that is kept out of the
    // log.
    QCOMPARE(run.result().error.isEmpty(), step == Step::Done);
    if (ending == u"crashed")
        QCOMPARE(run.result().error, RunLog::crashed(11, int(QProcess::CrashExit)));
    // The length the probe found is what the passes play a share of
    if (step == Step::Done)
        QCOMPARE(run.startPass(1).text(),
            analyseCommand(source, 1, percent, length, decoderThreadCount()).text());
}

// A source no player may open gets no player, and the log says why
void TestSourceRun::turnedAway()
{
    SourceRun run(QString(), percent);
    QVERIFY(!run.admit());
    QCOMPARE(run.takeLog(), QStringList {RunLog::emptySource()});
    QCOMPARE(run.result().error, RunLog::emptySource());
    QVERIFY(!run.result().hasVerdict());

    // A missing file is the player's to tell, but not what the command line analyses
    const QString missing = u"/no/such/clip.mpg"_s;
    // The default gate lets a missing file through to the player, while Gate::Analysable refuses
    // it. Each check uses a run of its own.
    QVERIFY(SourceRun(missing, percent).admit());
    QVERIFY(!SourceRun(missing, percent, 0.0, SourceRun::Gate::Analysable).admit());
}

void TestSourceRun::decoderThreadsOfTheStream_data()
{
    QTest::addColumn<QByteArray>("indexCodec"); // the keyframe index's, where it was read
    QTest::addColumn<QString>("streamCodec"); // ffprobe's look at the stream
    QTest::addColumn<bool>("toldBeforePass1"); // else told while pass 1 waits for it
    QTest::addColumn<int>("threads");

    QTest::newRow("MPEG-2, told first") << QByteArray() << u"mpeg2video"_s << true << 1;
    QTest::newRow("MPEG-2, told while pass 1 waits")
        << QByteArray() << u"mpeg2video"_s << false << 1;
    QTest::newRow("H.264") << QByteArray() << u"h264"_s << true << frameThreadedDecoderThreads;
    // The stream is told without a codec name after pass 1 was started, and the players get the
    // frame-threaded count.
    QTest::newRow("nothing told") << QByteArray() << QString() << false
                                  << frameThreadedDecoderThreads;
    // The stream names no codec here, so the single thread can only come from the index.
    QTest::newRow("the index's codec wins") << QByteArray("mpeg2video") << QString() << true << 1;
}

// Every player of the source, pass 1 and pass 2, starts with the threads of its codec; the log
// shows the processors whatever is started
void TestSourceRun::decoderThreadsOfTheStream()
{
    QFETCH(QByteArray, indexCodec);
    QFETCH(QString, streamCodec);
    QFETCH(bool, toldBeforePass1);
    QFETCH(int, threads);
    SourceRun run(u"clip.mpg"_s, percent);
    run.setIndexCodec(indexCodec);
    if (toldBeforePass1)
        run.streamTold(streamCodec);
    // Held from before the stream is told in the waiting rows, so its text shows what was logged
    // at the start.
    const PlayerCommand logged = run.startPass(1);
    if (!toldBeforePass1)
        run.streamTold(streamCodec);
    QCOMPARE(
        logged.text(), analyseCommand(u"clip.mpg"_s, 1, percent, 0.0, decoderThreadCount()).text());
    // Asked for anew rather than read from the logged command, since the codec may have become
    // known after startPass(1).
    QCOMPARE(run.command(1).decoderThreads, threads);
    QCOMPARE(run.startPass(2).decoderThreads, threads);
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestSourceRun)
#include "tst_sourcerun.moc"

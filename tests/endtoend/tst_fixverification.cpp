// The verification of a progressive copy with the real MPlayer and FFmpeg on the sample clips:
// copies made wrong by hand with FFmpeg are not verified, and a fix interrupted mid-encode, or
// stopped by a full disk, leaves nothing behind.

#include "clitools.h"
#include "fix/fixjob.h"
#include "fixtools.h"
#include "run/player.h"
#include "sourceruns.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace TestSupport;
using namespace Qt::StringLiterals;

class FixVerificationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void badCopyNotVerified_data();
    void badCopyNotVerified();
    void interruptedFixLeavesNothing_data();
    void interruptedFixLeavesNothing();
    void fullDiskLeavesNothing();

private:
    QString clip(const QString &name) const { return m_clips.filePath(name); }

    QTemporaryDir m_clips;
    QHash<QString, Insight> m_insights; // of the sources of bad copies, by file name
};

void FixVerificationTest::initTestCase()
{
    const QString missing = missingMediaTools();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(m_clips.isValid());
    const QString failure = makeSampleClips(m_clips.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void FixVerificationTest::badCopyNotVerified_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("filter"); // what the bad copy is made with
    QTest::addColumn<QStringList>("failing"); // checks that must fail among others

    // Fields matched in the wrong order pair fields of two film frames: combed frames stay
    QTest::newRow("telecine, fields matched in the wrong order")
        << "telecined.mpg"
        << "fieldmatch=order=bff:combmatch=none,decimate,setfield=prog"
        << QStringList {u"answer"_s, u"combed"_s};
    // The fields moved a line, each frame's second field woven above its first: combed, and
    // flagged progressive
    QTest::newRow("interlaced, fields in the wrong order")
        << "interlaced.mpg"
        << "setfield=tff,fieldorder=bff,setfield=prog" << QStringList {u"answer"_s, u"combed"_s};
    // A field a frame, taken in the wrong order: twice the rate, the motion going back and forth
    QTest::newRow("interlaced, deinterlaced by field in the wrong order")
        << "interlaced.mpg"
        << "bwdif=mode=send_field:parity=bff:deint=all,setfield=prog"
        << QStringList {u"rate"_s, u"frames"_s};
    // Matched but not decimated: a duplicate in every five frames, at the source's rate
    QTest::newRow("telecine, duplicates left in")
        << "telecined.mpg"
        << "fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:parity=tff:"
           "deint=interlaced,setfield=prog"
        << QStringList {u"rate"_s, u"frames"_s};
}

void FixVerificationTest::badCopyNotVerified()
{
    QFETCH(QString, source);
    QFETCH(QString, filter);
    QFETCH(QStringList, failing);

    // Each source is analysed once for all its rows
    const Player player = findPlayer();
    if (!m_insights.contains(source)) {
        const SourceResult analysed
            = analyseSource(clip(source), 100.0, player, SourceAnalysis::PassOrder::Together);
        QVERIFY2(analysed.insight, qPrintable(analysed.error));
        m_insights.insert(source, *analysed.insight);
    }

    QTemporaryDir copies;
    const QString copy = copies.filePath(u"bad.mkv"_s);
    QString failure;
    runTool(u"ffmpeg"_s,
        {u"-nostdin"_s, u"-v"_s, u"error"_s, u"-i"_s, clip(source), u"-vf"_s, filter, u"-c:v"_s,
            u"ffv1"_s, copy},
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    FixJob job(clip(source), m_insights.value(source), {}, player);
    QSignalSpy finished(&job, &FixJob::finished);
    job.verify(copy);
    QVERIFY(finished.wait(120000));
    const FixOutcome &outcome = job.outcome();
    QCOMPARE(outcome.status, FixOutcome::Status::NotVerified);
    QStringList failed;
    for (const FixCheck &check : outcome.checks) {
        if (!check.passed)
            failed.append(check.name);
    }
    for (const QString &name : failing)
        QVERIFY2(failed.contains(name), qPrintable(failed.join(u", "_s)));
    // Verifying touches nothing
    QCOMPARE(QDir(copies.path()).entryList(QDir::Files | QDir::Hidden), {u"bad.mkv"_s});
}

void FixVerificationTest::interruptedFixLeavesNothing_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void FixVerificationTest::interruptedFixLeavesNothing()
{
    QFETCH(int, signalNumber);

    QTemporaryDir copies;
    QProcess cli;
    cli.start(QStringLiteral(VANTREL_CLI),
        {u"--percent"_s, u"100"_s, u"--fix"_s, copies.path(), clip(u"interlaced.mpg"_s)});
    QVERIFY2(cli.waitForStarted(10000), qPrintable(cli.errorString()));
    // The signal comes once the copy is being written, under its temporary name
    const QDir folder(copies.path());
    const auto beingWritten = [&folder] {
        const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden);
        return !files.isEmpty() && files.first().fileName().startsWith(u'.')
            && files.first().size() > 0;
    };
    QElapsedTimer waited;
    waited.start();
    while (!beingWritten() && cli.state() == QProcess::Running && waited.elapsed() < 120000)
        QTest::qWait(10);
    const bool writing = beingWritten();
    QVERIFY2(writing, qPrintable(QString::fromUtf8(cli.readAllStandardError())));
    ::kill(pid_t(cli.processId()), signalNumber);
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 128 + signalNumber);
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList());
}

void FixVerificationTest::fullDiskLeavesNothing()
{
    // FFmpeg as a full disk leaves it: its first encode writes part of the copy, says so as
    // FFmpeg does, and fails; everything else is the real one
    QTemporaryDir tools;
    QTemporaryDir copies;
    const QString realFfmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    QFile script(tools.filePath(u"ffmpeg"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(uR"(#!/bin/sh
case " $* " in
*" -progress "*)
    if mkdir "%1/failed" 2>/dev/null; then
        for last; do :; done
        head -c 65536 /dev/zero >"${last#file:}"
        echo "[matroska @ 0x1] Error writing packet: No space left on device" >&2
        echo "av_interleaved_write_frame(): No space left on device" >&2
        exit 1
    fi ;;
esac
exec "%2" "$@"
)"_s.arg(tools.path(), realFfmpeg)
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PATH"_s, tools.path() + u':' + environment.value(u"PATH"_s));

    const CliRun run = runCli({u"--percent"_s, u"100"_s, u"--fix"_s, copies.path(),
                                  clip(u"interlaced.mpg"_s), clip(u"telecined.mpg"_s)},
        180000, environment);
    // The first copy is not made, and says why; the other source's is, and the run says a fix
    // was not clean
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.out.contains(u"interlaced.mpg: interlaced, top-first; not fixed: the disk is "
                              "full (%1)"_s.arg(copies.path())),
        qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains(u"telecined.progressive.mkv (verified)"_s), qPrintable(run.out));
    QCOMPARE(QDir(copies.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList {u"telecined.progressive.mkv"_s});
}

QTEST_GUILESS_MAIN(FixVerificationTest)
#include "tst_fixverification.moc"

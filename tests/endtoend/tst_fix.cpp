// vantrel-cli --fix end to end, with the real MPlayer and FFmpeg on short generated clips: each
// kind's copy verified, the streams and chapters kept, a copy made wrong by hand not verified,
// an existing copy kept, and an interrupted fix leaving nothing behind.

#include "clitools.h"
#include "fix/fixjob.h"
#include "run/player.h"
#include "sourceruns.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// Runs a program to its end; gives its standard output, or an empty text and the reason
QByteArray runTool(const QString &program, const QStringList &arguments, QString *failure)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        *failure = program + u": "_s + QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    return process.readAllStandardOutput();
}

// The fix objects of vantrel-cli --jsonl by file name
QHash<QString, QJsonObject> fixesOf(const QString &out)
{
    QHash<QString, QJsonObject> fixes;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject source = QJsonDocument::fromJson(line.toUtf8()).object();
        fixes.insert(QFileInfo(source.value(u"path").toString()).fileName(),
            source.value(u"fix").toObject());
    }
    return fixes;
}

// The checks that failed, for a message
QString failedChecks(const QJsonObject &fix)
{
    QStringList failed;
    for (const QJsonValue &value : fix.value(u"checks").toArray()) {
        if (!value.toObject().value(u"passed").toBool())
            failed.append(value.toObject().value(u"text").toString());
    }
    return failed.join(u"; "_s) + fix.value(u"error").toString();
}

// The stream types of a file, in order, and its chapters
QString streamsOf(const QString &path, QString *failure)
{
    const QJsonObject probe
        = QJsonDocument::fromJson(runTool(u"ffprobe"_s,
                                      {u"-v"_s, u"error"_s, u"-show_streams"_s, u"-show_chapters"_s,
                                          u"-of"_s, u"json"_s, path},
                                      failure))
              .object();
    QStringList types;
    for (const QJsonValue &stream : probe.value(u"streams").toArray())
        types.append(stream.toObject().value(u"codec_type").toString());
    return types.join(u' ') + u", %1 chapters"_s.arg(probe.value(u"chapters").toArray().size());
}

} // namespace

class FixTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyKindVerified_data();
    void everyKindVerified();
    void streamsAndChaptersKept();
    void existingCopyKept();
    void badCopyNotVerified_data();
    void badCopyNotVerified();
    void interruptedFixLeavesNothing_data();
    void interruptedFixLeavesNothing();

private:
    QString clip(const QString &name) const { return m_clips.filePath(name); }

    QTemporaryDir m_clips;
    QTemporaryDir m_copies;
    QHash<QString, QJsonObject> m_fixes; // by source file name
    QHash<QString, Insight> m_insights; // of the sources of bad copies, by file name
    QString m_out; // the default output of the run
};

static const QStringList labelledClips {
    u"interlaced-bff-bars"_s, u"telecine-50i-pal-pan"_s, u"short-mixed"_s};

void FixTest::initTestCase()
{
    for (const char *tool : {"mplayer", "ffmpeg", "ffprobe"}) {
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
            qPrintable(QLatin1String(tool) + u" is needed (./test installs it)"_s));
    }
    QVERIFY(m_clips.isValid() && m_copies.isValid());
    QString failure = makeSampleClips(m_clips.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = makeLabelledClips(m_clips.path(), labelledClips);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // One run over every kind, as a user fixes a folder: lossless, which is quick on tiny clips
    QStringList sources;
    for (const char *name : {"progressive.mpg", "interlaced.mpg", "telecined.mpg"})
        sources.append(clip(QLatin1String(name)));
    for (const QString &name : labelledClips)
        sources.append(clip(name + u".mpg"_s));
    const CliRun run = runCli(QStringList {u"--jsonl"_s, u"--percent"_s, u"100"_s, u"--jobs"_s,
                                  u"4"_s, u"--fix"_s, m_copies.path(), u"--fix-codec"_s, u"ffv1"_s}
            + sources,
        240000);
    QVERIFY2(run.exitCode == 0, qPrintable(u"%1: %2"_s.arg(run.exitCode).arg(run.err)));
    m_fixes = fixesOf(run.out);
    QCOMPARE(m_fixes.size(), sources.size());
}

void FixTest::everyKindVerified_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("rate"); // of the copy

    QTest::newRow("interlaced, top-first") << "interlaced.mpg" << 30000.0 / 1001.0;
    QTest::newRow("interlaced, bottom-first") << "interlaced-bff-bars.mpg" << 30000.0 / 1001.0;
    QTest::newRow("telecine 3:2") << "telecined.mpg" << 24000.0 / 1001.0;
    // One field repeated in every 12 frames: a frame in 25 dropped, the film's 24 kept
    QTest::newRow("24p in 50i") << "telecine-50i-pal-pan.mpg" << 24.0;
    // The whole file's chain keeps every frame
    QTest::newRow("mixed") << "short-mixed.mpg" << 30000.0 / 1001.0;
}

void FixTest::everyKindVerified()
{
    QFETCH(QString, source);
    QFETCH(double, rate);

    const QJsonObject fix = m_fixes.value(source);
    QVERIFY2(fix.value(u"verified").toBool(), qPrintable(source + u": "_s + failedChecks(fix)));
    const QString output = fix.value(u"output").toString();
    QCOMPARE(
        QFileInfo(output).fileName(), QFileInfo(source).completeBaseName() + u".progressive.mkv"_s);
    QVERIFY(QFileInfo::exists(output));
    QCOMPARE(fix.value(u"codec").toString(), u"ffv1"_s);
    for (const QJsonValue &value : fix.value(u"checks").toArray()) {
        const QJsonObject check = value.toObject();
        if (check.value(u"name").toString() == u"rate")
            QVERIFY(qAbs(check.value(u"actual").toDouble() - rate) < rate * 0.01);
    }
    // The progressive source is skipped, and nothing else lies in the folder
    QCOMPARE(m_fixes.value(u"progressive.mpg"_s),
        (QJsonObject {{u"skipped"_s, u"already progressive"_s}}));
    QCOMPARE(QDir(m_copies.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

void FixTest::streamsAndChaptersKept()
{
    // The telecined clip with two audio streams, subtitles and two chapters, in Matroska
    QFile subtitles(clip(u"subtitles.srt"_s));
    QVERIFY(subtitles.open(QIODevice::WriteOnly));
    subtitles.write("1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\n"
                    "Two\n");
    subtitles.close();
    QFile chapters(clip(u"chapters.txt"_s));
    QVERIFY(chapters.open(QIODevice::WriteOnly));
    chapters.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2500\ntitle=One\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2500\nEND=5000\ntitle=Two\n");
    chapters.close();
    const QString source = clip(u"with-streams.mkv"_s);
    QString failure;
    runTool(u"ffmpeg"_s,
        {u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s, u"-i"_s, clip(u"telecined.mpg"_s), u"-f"_s,
            u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=5.005"_s, u"-i"_s,
            subtitles.fileName(), u"-i"_s, chapters.fileName(), u"-map"_s, u"0:v"_s, u"-map"_s,
            u"1:a"_s, u"-map"_s, u"1:a"_s, u"-map"_s, u"2:s"_s, u"-map_chapters"_s, u"3"_s,
            u"-c:v"_s, u"copy"_s, u"-c:a"_s, u"flac"_s, u"-c:s"_s, u"srt"_s, source},
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString streams = streamsOf(source, &failure);
    QCOMPARE(streams, u"video audio audio subtitle, 2 chapters"_s);

    QTemporaryDir copies;
    const CliRun run = runCli(
        {u"--percent"_s, u"100"_s, u"--fix"_s, copies.path(), u"--fix-codec"_s, u"ffv1"_s, source},
        120000);
    const QString copy = copies.filePath(u"with-streams.progressive.mkv"_s);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QCOMPARE(
        run.out, source + u": telecine, 3:2, top-first; fixed: "_s + copy + u" (verified)\n"_s);
    QCOMPARE(streamsOf(copy, &failure), streams);
}

void FixTest::existingCopyKept()
{
    QTemporaryDir copies;
    const QString copy = copies.filePath(u"interlaced.progressive.mkv"_s);
    QFile existing(copy);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    const QStringList arguments {u"--percent"_s, u"100"_s, u"--fix"_s, copies.path(),
        u"--fix-codec"_s, u"ffv1"_s, clip(u"interlaced.mpg"_s)};

    const CliRun refused = runCli(arguments, 120000);
    QCOMPARE(refused.exitCode, 4);
    QVERIFY2(refused.out.contains(u"not fixed: "_s + copy + u" is there already"_s),
        qPrintable(refused.out));
    QCOMPARE(QFileInfo(copy).size(), 4);

    const CliRun replaced = runCli(QStringList {u"--overwrite"_s} + arguments, 120000);
    QVERIFY2(replaced.exitCode == 0, qPrintable(replaced.out + replaced.err));
    QVERIFY(QFileInfo(copy).size() > 4);
    QCOMPARE(
        QDir(copies.path()).entryList(QDir::Files | QDir::Hidden), {QFileInfo(copy).fileName()});
}

void FixTest::badCopyNotVerified_data()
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

void FixTest::badCopyNotVerified()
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

void FixTest::interruptedFixLeavesNothing_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void FixTest::interruptedFixLeavesNothing()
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

QTEST_GUILESS_MAIN(FixTest)
#include "tst_fix.moc"

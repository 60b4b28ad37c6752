// vantrel-cli --fix end to end, with the real MPlayer and FFmpeg on short generated clips: each
// kind's copy verified, the streams and chapters kept, and an existing copy kept
// (tst_fixverification: copies made wrong, and interrupted fixes).

#include "clitools.h"
#include "fixtools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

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

private:
    QString clip(const QString &name) const { return m_clips.filePath(name); }

    QTemporaryDir m_clips;
    QTemporaryDir m_copies;
    QHash<QString, QJsonObject> m_fixes; // by source file name
    QString m_out; // the default output of the run
};

static const QStringList labelledClips {
    u"interlaced-bff-bars"_s, u"telecine-50i-pal-pan"_s, u"short-mixed"_s};

void FixTest::initTestCase()
{
    const QString missing = missingMediaTools();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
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
    // Each segment through its own chain: 90 frames progressive and 90 interlaced kept, 210 of
    // film to four in five; the copy's rate varies, its mean is the frames over the length
    QTest::newRow("mixed") << "short-mixed.mpg" << (90 + 90 + 168) / (390 * 1001.0 / 30000.0);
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
            QVERIFY2(qAbs(check.value(u"actual").toDouble() - rate) < rate * 0.01,
                qPrintable(check.value(u"text").toString()));
    }
    // A mixed source is made segment by segment
    QCOMPARE(fix.value(u"pieces").toArray().size(), source == u"short-mixed.mpg" ? 3 : 0);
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

QTEST_GUILESS_MAIN(FixTest)
#include "tst_fix.moc"

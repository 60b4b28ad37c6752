// End to end with the real MPlayer 1.x on clips that ffmpeg makes at test time: the window
// (offscreen) and the command-line tool must put each clip in its family and tell the run alike.

#include "clitools.h"
#include "sourceruns.h"
#include "windowdriver.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

using namespace TestSupport;

namespace {

// What each source of a log came to: its verdict, or the reason it has none
QMap<QString, QString> outcomesOf(const QString &log)
{
    QMap<QString, QString> outcomes;
    QString source;
    static const QString passStart = QStringLiteral("startAnalyse (1) for ");
    static const QString noFrames = QStringLiteral("No video frames were analysed in ");
    for (const QString &line : log.split(u'\n')) {
        if (line.startsWith(passStart))
            source = line.mid(passStart.size());
        else if (line.contains(QLatin1String(" => ")))
            outcomes.insert(source, line.section(QStringLiteral(" => "), 1));
        else if (line.startsWith(noFrames))
            outcomes.insert(source, QStringLiteral("no frames"));
    }
    return outcomes;
}

} // namespace

class RealPlayerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowAndToolAgree_data();
    void windowAndToolAgree();
    void unreadableSourcesAreReportedAndNothingElseLost();
    void concurrentAnalysesAgree();
    void passesTogetherTellWhatOneAfterTheOtherTells_data();
    void passesTogetherTellWhatOneAfterTheOtherTells();
    void statusFollowsATransportStream();

private:
    QString runWindow(const QStringList &drops, double percent);

    QTemporaryDir m_clips;
    QString m_progressive, m_interlaced, m_telecined;
};

void RealPlayerTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("mplayer")).isEmpty(),
        "MPlayer is needed (Debian's package mplayer; ./test installs it)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(),
        "ffmpeg is needed to make the clips (./test installs it)");
    QVERIFY(m_clips.isValid());
    const QString failure = makeSampleClips(m_clips.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_progressive = m_clips.filePath(QStringLiteral("progressive.mpg"));
    m_interlaced = m_clips.filePath(QStringLiteral("interlaced.mpg"));
    m_telecined = m_clips.filePath(QStringLiteral("telecined.mpg"));
}

QString RealPlayerTest::runWindow(const QStringList &drops, double percent)
{
    Vantrel window;
    const WindowDriver driver(window);
    window.show();
    MessageBoxCloser boxes;
    driver.add(drops);
    driver.analyse(percent);
    if (!driver.waitForEnd(120000, &boxes) || !boxes.boxes().isEmpty())
        return QStringLiteral("the run did not finish: ") + driver.status() + u'\n' + driver.log();
    return driver.log();
}

void RealPlayerTest::windowAndToolAgree_data()
{
    QTest::addColumn<double>("percent");
    QTest::newRow("whole clips") << 100.0;
    // Below 100 % every clip's duration is probed first; the clips are too short to be cut
    QTest::newRow("10 % with duration probes") << 10.0;
}

void RealPlayerTest::windowAndToolAgree()
{
    QFETCH(double, percent);
    const QStringList sources {m_progressive, m_interlaced, m_telecined};

    const QString windowLog = runWindow(sources, percent);
    const QMap<QString, QString> outcomes = outcomesOf(windowLog);
    QVERIFY2(outcomes.value(m_progressive).startsWith(u"progressive"), qPrintable(windowLog));
    QVERIFY2(outcomes.value(m_interlaced).startsWith(u"interlaced"), qPrintable(windowLog));
    QVERIFY2(outcomes.value(m_telecined).startsWith(u"telecine"), qPrintable(windowLog));
    if (percent < 100.0) {
        QCOMPARE(windowLog.count(QStringLiteral("Grabbing length from: mplayer2 -frames 0")), 3);
        // MPlayer estimates the duration of a program stream from its bit rate
        static const QRegularExpression length(
            QStringLiteral("^ -> length: \\d+(\\.\\d+)?s$"), QRegularExpression::MultilineOption);
        QCOMPARE(windowLog.count(length), 3);
    }

    const CliRun cli = runCli(
        QStringList {QStringLiteral("--log"), QStringLiteral("--percent"), QString::number(percent)}
        + sources);
    QCOMPARE(cli.exitCode, 0);
    QCOMPARE(maskElapsedTimes(cli.out), maskElapsedTimes(windowLog) + u'\n');

    const CliRun verdicts = runCli(QStringList {QStringLiteral("--jobs"), QStringLiteral("3"),
                                       QStringLiteral("--percent"), QString::number(percent)}
        + sources);
    QCOMPARE(verdicts.exitCode, 0);
    // Each line leads with the answer, of the window's verdict's family here, so the verdict is
    // not marked
    const QStringList lines = verdicts.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), sources.size());
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString verdict = outcomes.value(sources[i]);
        const QString family = verdict.section(u' ', 0, 0);
        QVERIFY2(lines[i].startsWith(sources[i] + QStringLiteral(": ") + family)
                && !lines[i].contains(u'['),
            qPrintable(lines[i]));
    }
}

void RealPlayerTest::unreadableSourcesAreReportedAndNothingElseLost()
{
    QTemporaryDir folder;
    for (const QString &clip : {m_progressive, m_interlaced, m_telecined})
        QVERIFY(QFile::copy(clip, folder.filePath(QFileInfo(clip).fileName())));
    const QString notes
        = writeFile(folder.filePath(QStringLiteral("notes.txt")), "not a video, only text\n");
    const QString missing = folder.filePath(QStringLiteral("gone/missing.mkv"));
    // A FIFO blocks the player in its open until something writes to it; it is never played
    QTemporaryDir elsewhere;
    const QString fifo = elsewhere.filePath(QStringLiteral("pipe.mpg"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fifoLine = fifo + u" is not a regular file but a FIFO; it is not analysed.";

    const QString windowLog = runWindow({folder.path(), missing, fifo}, 100.0);
    QVERIFY2(windowLog.endsWith(u'\n' + fifoLine), qPrintable(windowLog));
    const QMap<QString, QString> outcomes = outcomesOf(windowLog);
    QVERIFY2(outcomes.size() == 5, qPrintable(windowLog));
    QCOMPARE(outcomes.value(notes), QStringLiteral("no frames"));
    QCOMPARE(outcomes.value(missing), QStringLiteral("no frames"));
    QCOMPARE(windowLog.count(u"No video frames were analysed in "), 2);
    // The player's own words for why
    const QString missingLine = u"No video frames were analysed in "_qs + missing
        + u"; the player could not read it (it said: File not found: '"_qs + missing + u"')."_qs;
    QVERIFY2(windowLog.contains(missingLine), qPrintable(windowLog));
    QCOMPARE(windowLog.count(u" => "), 3);

    // The tool says at once, on standard error, that a file is missing, where the window plays it
    const CliRun cli = runCli({folder.path(), missing, fifo});
    QCOMPARE(cli.exitCode, 1);
    const QStringList lines = cli.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(cli.err.split(u'\n', Qt::SkipEmptyParts),
        (QStringList {notes + u": error: No video frames were analysed in " + notes
                + u"; the player could not read it.",
            missing + u": error: " + missing + u" does not exist; it is not analysed.",
            fifo + u": error: " + fifoLine}));
    for (const QString &name : {u"progressive"_qs, u"interlaced"_qs, u"telecined"_qs}) {
        const QString prefix = folder.filePath(name + u".mpg") + u": ";
        const auto line = std::find_if(
            lines.cbegin(), lines.cend(), [&](const QString &l) { return l.startsWith(prefix); });
        QVERIFY2(line != lines.cend(), qPrintable(cli.out));
        QVERIFY2(line->mid(prefix.size()).startsWith(name.left(8)), qPrintable(*line));
    }
}

// A loaded machine must not change a result: the player repeats its last status line as often
// as its timing gives, which once moved the line count and with it the verdicts. Many players
// at once on the same clips must give the same statistics to the last figure.
void RealPlayerTest::concurrentAnalysesAgree()
{
    // Eight players to a processor keep every one of them waiting for its turn
    const int copies = 4 * qMax(2, QThread::idealThreadCount());
    QTemporaryDir folder;
    // Copies, not links: a link names the same file, which is analysed once
    for (int i = 0; i < copies; ++i) {
        for (const QString &clip : {m_progressive, m_telecined}) {
            const QString copy = folder.filePath(
                QFileInfo(clip).baseName() + u'-' + QString::number(i) + u".mpg"_qs);
            QVERIFY(QFile::copy(clip, copy));
        }
    }

    const CliRun run = runCli({u"--jsonl"_qs, u"--percent"_qs, u"100"_qs, u"--jobs"_qs,
                                  QString::number(2 * copies), folder.path()},
        240000);
    QCOMPARE(run.exitCode, 0);
    QMap<QString, QJsonObject> resultOfClip; // the object without its path
    QMap<QString, int> analysed;
    for (const QString &line : run.out.split(u'\n', Qt::SkipEmptyParts)) {
        QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        const QString path = object.take(u"path"_qs).toString();
        const QString clip = QFileInfo(path).baseName().section(u'-', 0, 0);
        // The suggested command names its copy, as the path does
        QJsonObject insight = object.value(u"insight"_qs).toObject();
        QJsonObject suggestion = insight.value(u"suggestion"_qs).toObject();
        const QString command = suggestion.take(u"command"_qs).toString();
        QVERIFY2(command.isEmpty() || command.contains(path), qPrintable(command));
        insight.insert(u"suggestion"_qs, suggestion);
        object.insert(u"insight"_qs, insight);
        ++analysed[clip];
        if (!resultOfClip.contains(clip))
            resultOfClip.insert(clip, object);
        else
            QCOMPARE(object, resultOfClip.value(clip));
    }
    QCOMPARE(analysed.value(u"progressive"_qs), copies);
    QCOMPARE(analysed.value(u"telecined"_qs), copies);
}

void RealPlayerTest::passesTogetherTellWhatOneAfterTheOtherTells_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<double>("percent");
    for (const char *clip : {"progressive", "interlaced", "telecined"}) {
        QTest::addRow("%s, whole", clip) << QString::fromLatin1(clip) << 100.0;
        QTest::addRow("%s, 10 %% with a probe", clip) << QString::fromLatin1(clip) << 10.0;
    }
}

// The log, the statistics, the verdict, the insight and the JSON of a source do not depend on
// whether its passes run one after the other, as in the window, or together, as in vantrel-cli
void RealPlayerTest::passesTogetherTellWhatOneAfterTheOtherTells()
{
    QFETCH(QString, clip);
    QFETCH(double, percent);
    const QString source = m_clips.filePath(clip + u".mpg"_qs);
    const Player player = findPlayer();

    const SourceResult oneAfterTheOther
        = analyseSource(source, percent, player, SourceAnalysis::PassOrder::OneAfterTheOther);
    const SourceResult together
        = analyseSource(source, percent, player, SourceAnalysis::PassOrder::Together);
    QVERIFY2(oneAfterTheOther.hasVerdict(), qPrintable(oneAfterTheOther.error));
    QCOMPARE(everythingTold(together), everythingTold(oneAfterTheOther));
}

// In a transport stream the player's status lines move as they do in a program stream: the label
// shows the stream's own clock (an MPEG-TS that FFmpeg writes starts at 1.4 s), and the telecined
// clip stays telecined
void RealPlayerTest::statusFollowsATransportStream()
{
    QTemporaryDir folder;
    const QString stream = folder.filePath(QStringLiteral("telecined.ts"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
            QStringLiteral("-i"), m_telecined, QStringLiteral("-c"), QStringLiteral("copy"),
            stream});
    QVERIFY2(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0,
        qPrintable(QString::fromLocal8Bit(ffmpeg.readAllStandardError())));

    Vantrel window;
    const WindowDriver driver(window);
    window.show();
    MessageBoxCloser boxes;
    QList<double> positions;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        bool number = false;
        const double position = driver.status().toDouble(&number);
        if (number && (positions.isEmpty() || positions.last() != position))
            positions.append(position);
    });
    sampler.start(1);
    driver.add({stream});
    driver.analyse(100.0);
    QVERIFY2(driver.waitForEnd(60000, &boxes), qPrintable(driver.log()));
    sampler.stop();

    // However the pipe cut the output into reads, the label got to the clip's end
    QVERIFY2(!positions.isEmpty(), qPrintable(driver.log()));
    QVERIFY2(*std::min_element(positions.cbegin(), positions.cend()) >= 1.4,
        qPrintable(QString::number(positions.first())));
    QVERIFY2(*std::max_element(positions.cbegin(), positions.cend()) > 4.0,
        qPrintable(QString::number(positions.last())));
    QVERIFY2(driver.log().contains(QStringLiteral(" => telecine")), qPrintable(driver.log()));
}

QTEST_MAIN(RealPlayerTest)
#include "tst_realplayer.moc"

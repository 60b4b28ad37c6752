// vantrel-cli's outputs in full on a few fixed sources (recorded passes played by the stand-in
// player, FFmpeg's stand-in), against the reference files in tests/data/json, so that a change
// of the shape or the words shows in a diff of them. What changes with the machine is masked:
// the folder of the sources is written {sources}; in the log, each pass's elapsed time {time}
// and the decoder threads the log names, one a processor, {threads}. VANTREL_UPDATE_REFERENCE=1
// rewrites them from what the program writes now:
//     VANTREL_UPDATE_REFERENCE=1 ./test -R tst_jsonreference

#include "clitools.h"
#include "standin.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

const QString referenceFolder = u"" TEST_DATA_DIR "/json"_s;

// The line where two texts part, both sides shown
QString firstDifference(const QString &expected, const QString &actual)
{
    const QStringList a = expected.split(u'\n');
    const QStringList b = actual.split(u'\n');
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const QString left = a.value(i, u"(none)"_s);
        const QString right = b.value(i, u"(none)"_s);
        if (left != right) {
            return u"line %1:\n  reference: %2\n  now:       %3"_s.arg(i + 1).arg(left, right);
        }
    }
    return {};
}

} // namespace

class JsonReferenceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reference_data();
    void reference();

private:
    QTemporaryDir m_sources;
    QStringList m_all; // every source, in the order of the runs
};

void JsonReferenceTest::initTestCase()
{
    QVERIFY(m_sources.isValid());
    const QString mixed = writeFile(m_sources.filePath(u"mixed.mpg"_s));
    scriptShortMixed(mixed);
    // Told the length, a run of a tenth plays the first 2:10 only
    StandinPlayer::writeScript(mixed, u"probe"_s, u"out ID_LENGTH=1300.00\\n\n"_s);
    const QString interlaced = writeFile(m_sources.filePath(u"interlaced.mpg"_s));
    scriptRecordedPasses(interlaced, u"interlaced"_s);
    const QString telecined = writeFile(m_sources.filePath(u"telecined.mpg"_s));
    scriptRecordedPasses(telecined, u"telecined"_s);
    // Neither pass gives a line
    const QString unreadable = writeFile(m_sources.filePath(u"unreadable.mpg"_s));
    m_all = {mixed, interlaced, telecined, unreadable};

    // A minute at 25 frames a second, a keyframe every twelve: each pass in two pieces, each
    // piece shown at the time of the second's keyframe, so that its seam is repaired
    const QString pieced = writeFile(m_sources.filePath(u"pieced.mpg"_s));
    scriptRecordedPasses(pieced, u"telecined"_s);
    for (int pass : {1, 2}) {
        StandinPlayer::writeScript(pieced, u"pass%1.piece"_s.arg(pass),
            u"out V:  27.8   1/  1\\n\nfile " TEST_DATA_DIR
            "/mplayer-telecined-pass%1.txt\n"_s.arg(pass));
    }
    StandinPlayer::writeScript(pieced, u"packets"_s, packetIndexScript(1500, 12));
}

void JsonReferenceTest::reference_data()
{
    QTest::addColumn<QString>("file"); // in tests/data/json
    QTest::addColumn<QStringList>("arguments"); // the sources follow
    QTest::addColumn<QStringList>("sources"); // empty: all
    QTest::addColumn<int>("exitCode"); // 1 where a source has no verdict

    const QStringList whole {u"--percent"_s, u"100"_s};
    const QStringList mixed {u"mixed.mpg"_s};
    QTest::newRow("json") << u"whole.json"_s << QStringList {u"--json"_s} + whole << QStringList {}
                          << 1;
    QTest::newRow("explain") << u"whole.explain.txt"_s << QStringList {u"--explain"_s} + whole
                             << QStringList {} << 1;
    QTest::newRow("log") << u"whole.log"_s << QStringList {u"--log"_s} + whole << QStringList {}
                         << 1;
    QTest::newRow("csv") << u"whole.csv"_s << QStringList {u"--csv"_s} + whole << QStringList {}
                         << 1;
    QTest::newRow("json of the first part")
        << u"first-part.json"_s << QStringList {u"--json"_s, u"--percent"_s, u"10"_s} << mixed << 0;
    // With no keyframe index to spread it by, the share is taken from the start after all
    QTest::newRow("json of a share not spread")
        << u"spread.json"_s
        << QStringList {u"--json"_s, u"--percent"_s, u"10"_s, u"--spread"_s, u"4"_s} << mixed << 0;
    QTest::newRow("json of pieces")
        << u"pieces.json"_s << QStringList {u"--json"_s, u"--pieces"_s, u"2"_s} + whole
        << QStringList {u"pieced.mpg"_s} << 0;
    QTest::newRow("json with window figures")
        << u"window-figures.json"_s << QStringList {u"--json"_s, u"--window-figures"_s} + whole
        << mixed << 0;
}

void JsonReferenceTest::reference()
{
    QFETCH(QString, file);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, sources);
    StandinPlayer player;
    QStringList paths = m_all;
    if (!sources.isEmpty()) {
        paths.clear();
        for (const QString &source : sources)
            paths.append(m_sources.filePath(source));
    }
    const CliRun run = runCli(arguments + paths);
    QVERIFY2(!run.crashed, qPrintable(run.err));
    QTEST(run.exitCode, "exitCode");
    QString text = maskElapsedTimes(run.out);
    text.replace(m_sources.path(), u"{sources}"_s);
    static const QRegularExpression threads(u"\\bthreads=\\d+"_s);
    text.replace(threads, u"threads={threads}"_s);

    const QString reference = referenceFolder + u'/' + file;
    if (qEnvironmentVariableIntValue("VANTREL_UPDATE_REFERENCE") == 1) {
        QVERIFY(QDir().mkpath(referenceFolder));
        QFile out(reference);
        QVERIFY2(out.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(reference));
        out.write(text.toUtf8());
        qInfo("%s rewritten", qPrintable(reference));
        return;
    }
    QFile in(reference);
    QVERIFY2(in.open(QIODevice::ReadOnly),
        qPrintable(reference + u" is missing: VANTREL_UPDATE_REFERENCE=1 writes it"_s));
    const QString expected = QString::fromUtf8(in.readAll());
    QVERIFY2(text == expected,
        qPrintable(firstDifference(expected, text)
            + u"\nIf the change is meant, VANTREL_UPDATE_REFERENCE=1 ./test -R "
              "tst_jsonreference rewrites the reference, and git diff shows it."_s));
}

QTEST_GUILESS_MAIN(JsonReferenceTest)
#include "tst_jsonreference.moc"

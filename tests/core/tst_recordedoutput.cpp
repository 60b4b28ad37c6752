// Recorded standard output of real MPlayer 1.x passes, one second of the sample clips each
// (tests/data/mplayer-<clip>-pass<n>.txt, made by scripts/make-sample-clips.sh with
// VANTREL_CLIP_SECONDS=1 and the pass commands, pass 2 with pp=lb,pullup):
//   telecined, interlaced        the MPEG-PS clips;
//   telecined-ts                 the telecined clip copied into MPEG-TS (ffmpeg -c copy) and
//                                played with -demuxer 35 in the player's correct-pts mode, where
//                                every status line reads "V:   0.0   0/  0";
//   telecined-loaded             the telecined pass 1 with its last status line repeated 40 times
//                                more at its end, as a player under load writes it.
//
// The expected statistics were counted independently of this code, with awk over the raw files:
//   trim each line; keep those that begin with affinity, breaks, duration or V:, but pass over a
//   status line whose first two fields behind V: are those of the status line kept before it
//   (the player repeats its last status line at the end of a pass), unless filter lines came
//   between the two and another follows it (then it opens their group); then walk them,
//   opening a group at V:, closing it at a duration line (after taking its value), counting
//   index(l, "0++") before index(l, "0+") and so on for the affinity lines of a group;
// and the differing entries by pasting the two passes' entry lists side by side.

#include "cadence/cadencestats.h"
#include "cadence/pullupcapture.h"
#include "classification/classification.h"
#include "classification/report.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {

QByteArray recording(const QString &name)
{
    QFile file(QStringLiteral(TEST_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing recording %s", qPrintable(name));
    return file.readAll();
}

enum class Reads
{
    Whole,
    PlayerSized,
    RandomCuts
};

CadenceStats captured(const QByteArray &output, Reads reads)
{
    PullupCapture capture;
    if (reads == Reads::Whole) {
        capture.feed(output);
    } else {
        QRandomGenerator random(20261222);
        for (qsizetype at = 0; at < output.size();) {
            const qsizetype size
                = reads == Reads::PlayerSized ? 100 : qsizetype(random.bounded(1, 300));
            capture.feed(QByteArrayView(output).sliced(at, qMin(size, output.size() - at)));
            at += size;
        }
    }
    capture.finish();
    return evaluate(capture.lines());
}

struct Counts
{
    int lines, light01, light12, light23, strong01, strong12, strong23, telecine32, fullLight,
        fullStrong, affinity, breaks;
};

} // namespace

Q_DECLARE_METATYPE(Reads)

class RecordedOutputTest : public QObject
{
    Q_OBJECT

private slots:
    void statistics_data();
    void statistics();
    void reports_data();
    void reports();
    void interlacedReportText();
};

void RecordedOutputTest::statistics_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<int>>("expected");

    auto row = [](const char *name, Counts c) {
        QTest::newRow(name) << QString::fromLatin1(name)
                            << QList<int> {c.lines, c.light01, c.light12, c.light23, c.strong01,
                                   c.strong12, c.strong23, c.telecine32, c.fullLight, c.fullStrong,
                                   c.affinity, c.breaks};
    };
    // Each recording ends with three repeats of its last status line, which count nowhere
    row("mplayer-telecined-pass1.txt", {92, 10, 1, 11, 10, 0, 0, 9, 0, 0, 22, 22});
    row("mplayer-telecined-pass2.txt", {115, 0, 0, 27, 26, 1, 0, 0, 0, 0, 28, 28});
    row("mplayer-interlaced-pass1.txt", {112, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 28});
    row("mplayer-interlaced-pass2.txt", {115, 0, 0, 27, 26, 1, 0, 0, 0, 0, 28, 28});
    // 40 repeats more change nothing
    row("mplayer-telecined-loaded-pass1.txt", {92, 10, 1, 11, 10, 0, 0, 9, 0, 0, 22, 22});
    // Every group has its own status line, though all read the same
    row("mplayer-telecined-ts-pass1.txt", {94, 10, 0, 12, 11, 0, 0, 10, 0, 0, 22, 22});
    row("mplayer-telecined-ts-pass2.txt", {118, 0, 0, 28, 27, 0, 0, 0, 0, 0, 28, 28});
}

void RecordedOutputTest::statistics()
{
    QFETCH(QString, file);
    QFETCH(QList<int>, expected);
    const QByteArray output = recording(file);

    const CadenceStats whole = captured(output, Reads::Whole);
    const QList<int> counts {whole.lineCount, whole.lightAffinity01, whole.lightAffinity12,
        whole.lightAffinity23, whole.strongAffinity01, whole.strongAffinity12,
        whole.strongAffinity23, whole.telecine32, whole.fullLight, whole.fullStrong,
        int(whole.affinity.size()), int(whole.breaks.size())};
    QCOMPARE(counts, expected);

    // The pipe may split the output anywhere: the statistics must not depend on it
    QCOMPARE(captured(output, Reads::PlayerSized), whole);
    QCOMPARE(captured(output, Reads::RandomCuts), whole);
}

void RecordedOutputTest::reports_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("verdict");

    // Telecined: 9 steps of 3:2 in pass 1 (7.8 % of 115 lines) and none after linear blend;
    // the entry counts differ by 6 (5 %), the strong 0->1 share of pass 1 is only 8 %
    QTest::newRow("telecined") << "telecined" << 5 << "telecine (2)";
    // Interlaced: equal entry counts; every one of the 28 affinity entries changes under linear
    // blend, 24.3 % of 115 lines
    QTest::newRow("interlaced") << "interlaced" << 14 << "interlaced (7)";
    // The same telecined stream in MPEG-TS, with a status line that never moves
    QTest::newRow("telecined in MPEG-TS") << "telecined-ts" << 5 << "telecine (2)";
}

void RecordedOutputTest::reports()
{
    QFETCH(QString, clip);
    QFETCH(int, step);
    QFETCH(QString, verdict);

    const CadenceStats first
        = captured(recording(u"mplayer-"_qs + clip + u"-pass1.txt"_qs), Reads::PlayerSized);
    const CadenceStats second
        = captured(recording(u"mplayer-"_qs + clip + u"-pass2.txt"_qs), Reads::PlayerSized);
    const Classification classification = classify(first, second);
    QCOMPARE(int(classification.decision.step), step);
    QCOMPARE(classification.decision.verdict, verdict);
    QVERIFY(reportText(first, second, classification).endsWith(u"\r\n\r\n => "_qs + verdict));
}

void RecordedOutputTest::interlacedReportText()
{
    const CadenceStats first
        = captured(recording(u"mplayer-interlaced-pass1.txt"_qs), Reads::RandomCuts);
    const CadenceStats second
        = captured(recording(u"mplayer-interlaced-pass2.txt"_qs), Reads::RandomCuts);

    // Worked out by hand from the counts above, percentages of 115 lines truncated
    const QString expected = QStringLiteral("\r\n"
                                            "  light affinity (0+) 0->1 : 0 of 115 (0%)\r\n"
                                            "  light affinity (1+) 1->2 : 0 of 115 (0%)\r\n"
                                            "  light affinity (2+) 2->3 : 27 of 115 (23%)\r\n"
                                            "  first light affinity (0+) 0->1 : 0 of 115 (0%)\r\n"
                                            "  first light affinity (1+) 1->2 : 0 of 115 (0%)\r\n"
                                            "  first light affinity (2+) 2->3 : 0 of 115 (0%)\r\n"
                                            "  first light affinity count: 0 (0%)\r\n"
                                            "  second light affinity count: 27 (23%)\r\n"
                                            "\r\n"
                                            "  strong affinity (0+) 0->1 : 26 of 115 (22%)\r\n"
                                            "  strong affinity (1+) 1->2 : 1 of 115 (0%)\r\n"
                                            "  strong affinity (2+) 2->3 : 0 of 115 (0%)\r\n"
                                            "  first strong affinity (0+) 0->1 : 0 of 115 (0%)\r\n"
                                            "  first strong affinity (1+) 1->2 : 0 of 115 (0%)\r\n"
                                            "  first strong affinity (2+) 2->3 : 0 of 115 (0%)\r\n"
                                            "  first strong affinity count: 0 (0%)\r\n"
                                            "  second strong affinity count: 27 (23%)\r\n"
                                            "\r\n"
                                            "  telecine 3:2 percentage (first): 0(0)\r\n"
                                            "  telecine 3:2 percentage (second): 0(0)\r\n"
                                            "  Full light first: 0\r\n"
                                            "  Full light second: 0\r\n"
                                            "  Full strong first: 0\r\n"
                                            "  Full strong second: 0\r\n"
                                            "\r\n"
                                            "  m_firstAffinity.count(): 28\r\n"
                                            "  secondAffinity.count(): 28\r\n"
                                            "  affinityDiffer: 28(24%)\r\n"
                                            "\r\n"
                                            "  m_firstBreaks.count(): 28\r\n"
                                            "  secondBreaks.count(): 28\r\n"
                                            "  breakDiffer: 0(0%)\r\n"
                                            "\r\n"
                                            " => interlaced (7)");
    QCOMPARE(reportText(first, second, classify(first, second)), expected);
}

QTEST_GUILESS_MAIN(RecordedOutputTest)
#include "tst_recordedoutput.moc"

// Interlace scaled after weaving: the heights a picture is scaled back to, FFmpeg's command and
// its counts, and the warning that a progressive answer carries where idet finds the picture
// interlaced once scaled back, and never where it is plain interlaced or truly progressive.

#include "insight/insight.h"
#include "insight/scaledinterlace.h"
#include "insightfixture.h"

#include <QTest>

// Checks how video that was interlaced, then scaled up as if progressive, is detected and
// reported. The rows follow the path of the data: the coded height gives the candidate heights,
// these give an FFmpeg command that scales back to each and runs idet there, its error output
// gives counts per height, and the counts give a warning text. The last test runs the whole
// insight to show that the warning depends on the answer as well as on the counts. Counts are
// written top-first, bottom-first, progressive, undetermined.
Q_DECLARE_METATYPE(QList<ScaledIdet>)
Q_DECLARE_METATYPE(std::optional<IdetCounts>)

class TestScaledInterlace : public QObject
{
    Q_OBJECT

private slots:
    void heightsBelow_data();
    void heightsBelow();
    void command();
    void countsOfEachHeight();
    void warning_data();
    void warning();
    void onlyAProgressiveAnswerWarns();
};

void TestScaledInterlace::heightsBelow_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<int>>("heights");

    QTest::newRow("NTSC") << 480 << QList<int> {};
    QTest::newRow("PAL") << 576 << QList<int> {};
    // 480 is 75 % of 640 lines and is tried; 576 is 90 % and is too close. The 720p row accepts
    // 576 at 80 %, so the limit lies between those two.
    QTest::newRow("640 lines: 480 well below, 576 not") << 640 << QList<int> {480};
    QTest::newRow("720p") << 720 << QList<int> {480, 576};
    // 1080 is not a candidate for itself; it first appears at 1440 lines, of which it is 75 %.
    QTest::newRow("1080p") << 1080 << QList<int> {480, 576};
    QTest::newRow("1440p") << 1440 << QList<int> {480, 576, 1080};
    QTest::newRow("2160p") << 2160 << QList<int> {480, 576, 1080};
    // An unknown height of 0 gives an empty list, so there is nothing to scale back to.
    QTest::newRow("no size known") << 0 << QList<int> {};
}

void TestScaledInterlace::heightsBelow()
{
    QFETCH(int, lines);
    QTEST(interlacedHeightsBelow(lines), "heights");
}

void TestScaledInterlace::command()
{
    // The file name starts with a dash on purpose: the "file:" prefix keeps FFmpeg from taking it
    // for an option.
    const ToolCommand command
        = scaledIdetCommand(u"ffmpeg"_s, u"-clip.mkv"_s, QList<int> {480, 576}, 30);
    QCOMPARE(command.program, u"ffmpeg"_s);
    // One decode serves both heights: split copies the picture, and each copy is scaled and judged
    // by its own idet. The instances are named after their lines (idet@lines480), which is what
    // lets the counts be told apart in the output. The -t stands before -i, so it limits what is
    // read of the input to 30 s for all outputs, and each output needs its own -map and null
    // muxer.
    QCOMPARE(command.arguments,
        (QStringList {u"-nostdin"_s, u"-hide_banner"_s, u"-t"_s, u"30"_s, u"-i"_s,
            u"file:-clip.mkv"_s, u"-an"_s, u"-sn"_s, u"-filter_complex"_s,
            u"[0:v]split=2[in0][in1];[in0]scale=-2:480,idet@lines480[out0];"
            "[in1]scale=-2:576,idet@lines576[out1]"_s,
            u"-map"_s, u"[out0]"_s, u"-f"_s, u"null"_s, u"-"_s, u"-map"_s, u"[out1]"_s, u"-f"_s,
            u"null"_s, u"-"_s}));
}

// As FFmpeg 5.1 writes them: the graph set up twice, the counts of the run last, the last after
// a progress line
void TestScaledInterlace::countsOfEachHeight()
{
    const QByteArray errors
        = "[idet@lines576 @ 0x55f7] Single frame detection: TFF:     0 BFF:     0 Progressive:   "
          "  0 Undetermined:     0\n"
          "[idet@lines576 @ 0x55f7] Multi frame detection: TFF:     0 BFF:     0 Progressive:    "
          " 0 Undetermined:     0\n"
          "[idet@lines480 @ 0x55f8] Multi frame detection: TFF:     0 BFF:     0 Progressive:    "
          " 0 Undetermined:     0\n"
          "[idet@lines576 @ 0x55f9] Single frame detection: TFF:    70 BFF:     0 Progressive:   "
          "  5 Undetermined:     0\n"
          "frame=   75 fps=0.0 q=-0.0 size=N/A\r[idet@lines576 @ 0x55f9] Multi frame detection: "
          "TFF:    75 BFF:     0 Progressive:     0 Undetermined:     0\n"
          "[idet@lines480 @ 0x55fa] Multi frame detection: TFF:     0 BFF:     0 Progressive:    "
          "75 Undetermined:     0\n"
          "[Parsed_idet_0 @ 0x55fb] Multi frame detection: TFF:     9 BFF:     0 Progressive:    "
          "75 Undetermined:     0\n"
          "[idet@linesx @ 0x55fc] Multi frame detection: TFF: 1 BFF: 0 Progressive: 0 "
          "Undetermined: 0\n";
    // Only multi-frame lines count, so 576 gets 75 top-first and not the 70 of the single-frame
    // line. The later lines replace the zeros of the first graph setup. The line behind the
    // carriage return must still be found, while Parsed_idet_0 and "linesx" carry no height and
    // are passed over. 576 stays ahead of 480, as in the output.
    QCOMPARE(
        scaledIdetOf(errors), (QList<ScaledIdet> {{576, {75, 0, 0, 0}}, {480, {0, 0, 75, 0}}}));
    // No output gives no entries, which differs from an entry whose counts are all zero.
    QVERIFY(scaledIdetOf("").isEmpty());
}

void TestScaledInterlace::warning_data()
{
    QTest::addColumn<int>("codedLines");
    QTest::addColumn<std::optional<IdetCounts>>("plain"); // idet's counts at the coded size
    QTest::addColumn<QList<ScaledIdet>>("scaled");
    QTest::addColumn<QString>("warning"); // a part of it; empty: none

    const std::optional<IdetCounts> progressive = IdetCounts {0, 0, 150, 0};
    const QList<ScaledIdet> at576 {{480, {0, 0, 150, 0}}, {576, {148, 0, 2, 0}}};
    QTest::newRow("576i scaled to 1080p") << 1080 << progressive << at576 << u"576 lines, 99 %"_s;
    QTest::newRow("smeared over 1.9 lines") << 1080 << progressive << at576 << u"1.9 lines"_s;
    // 120 of 150 frames, 80 %, is enough for a warning, and the larger of the two orders is the
    // one named.
    QTest::newRow("bottom-first") << 720 << progressive
                                  << QList<ScaledIdet> {{576, {0, 120, 30, 0}}}
                                  << u"interlaced bottom-first"_s;
    // Missing counts at the coded size do not hold the warning back; only counts that show combing
    // there do.
    QTest::newRow("without idet at the coded size")
        << 1080 << std::optional<IdetCounts>() << at576 << u"576 lines"_s;
    // Combed at its own size already: plain interlaced video, told by the rest
    QTest::newRow("interlaced at the coded size")
        << 1080 << std::optional<IdetCounts>(IdetCounts {100, 0, 50, 0}) << at576 << QString();
    QTest::newRow("progressive at every height")
        << 1080 << progressive << QList<ScaledIdet> {{480, {0, 0, 150, 0}}, {576, {5, 0, 145, 0}}}
        << QString();
    // 80 of 150 frames is 53 %, more than half but still not enough.
    QTest::newRow("under the share")
        << 1080 << progressive << QList<ScaledIdet> {{576, {80, 0, 70, 0}}} << QString();
    // All 20 frames are combed, so the share is full; it is the small number of frames that rules
    // the warning out.
    QTest::newRow("too few frames counted")
        << 1080 << progressive << QList<ScaledIdet> {{576, {20, 0, 0, 0}}} << QString();
    QTest::newRow("not looked at") << 1080 << progressive << QList<ScaledIdet> {} << QString();
}

void TestScaledInterlace::warning()
{
    QFETCH(int, codedLines);
    QFETCH(std::optional<IdetCounts>, plain);
    QFETCH(QList<ScaledIdet>, scaled);
    QFETCH(QString, warning);

    std::optional<IdetSummary> idet;
    // Both sets of counts in the summary get the same numbers, so the row holds whichever of them
    // is read. Without plain counts the summary itself stays absent.
    if (plain)
        idet = IdetSummary {plain, plain};
    const QString text = scaledInterlaceText(codedLines, idet, scaled);
    // An empty expectation means no warning at all. It needs its own branch, because every string
    // contains the empty string and the check below would pass on any text.
    if (warning.isEmpty()) {
        QVERIFY2(text.isEmpty(), qPrintable(text));
        return;
    }
    QVERIFY2(text.contains(warning), qPrintable(text));
    QVERIFY(text.contains(u"can no longer undo it cleanly"_s));
}

// The passes find progressive frames, as they do in interlace scaled up: the answer stays
// progressive, and warns; where they find it interlaced, no warning
void TestScaledInterlace::onlyAProgressiveAnswerWarns()
{
    // Both rounds get the same idet counts, progressive at the coded size and 290 of 300 combed at
    // 576 lines. Only the frames of the two passes differ, so a different outcome can come from
    // nothing else.
    for (const ScanType type : {ScanType::Progressive, ScanType::Interlaced}) {
        SyntheticSource source;
        source.add(type, 300);
        InsightInputs inputs;
        inputs.fps = ntsc;
        inputs.source.size = QSize(1920, 1080);
        inputs.idet = IdetSummary {std::nullopt, IdetCounts {0, 0, 300, 0}};
        inputs.scaledIdet = {{576, {290, 0, 10, 0}}};
        const Insight insight
            = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);
        // Comparing with the type checks both directions: the warning must be there for the
        // progressive source and must be missing for the interlaced one.
        QCOMPARE(codesOf(insight.warnings).contains(u"scaled-interlace"_s),
            type == ScanType::Progressive);
        // The warning does not alter the answer: the progressive source is still summed up as
        // progressive.
        QCOMPARE(insight.summary,
            type == ScanType::Progressive ? Summary::Progressive : Summary::Interlaced);
    }
}

QTEST_GUILESS_MAIN(TestScaledInterlace)
#include "tst_scaledinterlace.moc"

// The field order of a source: the header's, idet's summary and calls, the key frames' flags,
// the decision between them and the FFmpeg commands that read them.

#include "insightfixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <climits>
#include <cmath>

// Checks how a source's field order is read from tool output and decided. The parsers are fed
// literal text or recorded output: the header's field_order value, idet's summary lines, idet's
// call on each frame and the key frames' flags. fieldOrderDecision() then joins a declared order
// with idet's counts through fieldOrderFinding, and commands() pins the exact arguments of the
// ffprobe and FFmpeg runs that produce such output. The slots share no state, so they can run in
// any order.
class TestFieldOrder : public QObject
{
    Q_OBJECT

private slots:
    void declaredFieldOrder_data();
    void declaredFieldOrder();
    void idetSummary();
    void idetFrames();
    void keyFrameFlags();
    void fieldOrderDecision_data();
    void fieldOrderDecision();
    void commands();
};

void TestFieldOrder::declaredFieldOrder_data()
{
    QTest::addColumn<QByteArray>("output");
    // An empty optional means that no value could be read, while FieldOrder::Unknown means that
    // the tool itself answered "unknown". The rows keep the two apart.
    QTest::addColumn<std::optional<FieldOrder>>("order");

    QTest::newRow("tt") << "tt\n"_ba << std::optional(FieldOrder::TopFirst);
    QTest::newRow("bb") << "bb\n"_ba << std::optional(FieldOrder::BottomFirst);
    // What FFmpeg writes for the top-first and bottom-first video it encodes into Matroska
    QTest::newRow("tb: top first") << "tb\n"_ba << std::optional(FieldOrder::TopFirst);
    // With tb as top first and bt as bottom first, the first letter decides.
    QTest::newRow("bt: bottom first") << "bt\n"_ba << std::optional(FieldOrder::BottomFirst);
    QTest::newRow("progressive") << "progressive\n"_ba << std::optional(FieldOrder::Progressive);
    QTest::newRow("unknown") << "unknown\n"_ba << std::optional(FieldOrder::Unknown);
    // Both the field_order= key and the carriage return before the newline have to be stripped
    // before the value is compared.
    QTest::newRow("with its key") << "field_order=bb\r\n"_ba
                                  << std::optional(FieldOrder::BottomFirst);
    QTest::newRow("after an empty line") << "\ntt\n"_ba << std::optional(FieldOrder::TopFirst);
    QTest::newRow("nothing") << ""_ba << std::optional<FieldOrder>();
    // An unfamiliar word gives no order at all rather than Unknown.
    QTest::newRow("no such value") << "sideways\n"_ba << std::optional<FieldOrder>();
}

void TestFieldOrder::declaredFieldOrder()
{
    QFETCH(QByteArray, output);
    QTEST(declaredFieldOrderOf(output), "order");
}

void TestFieldOrder::idetSummary()
{
    const IdetSummary real = idetSummaryOf(recorded("ffmpeg-idet-short-mixed.txt"));
    QVERIFY(real.multiFrame && real.singleFrame);
    // The counts stand in the order TFF, BFF, progressive, undetermined. They add up to 390 frames
    // here (345 + 33 + 12), and so do the single-frame counts below (299 + 32 + 59).
    QCOMPARE(*real.multiFrame, (IdetCounts {345, 33, 12, 0}));
    QCOMPARE(*real.singleFrame, (IdetCounts {299, 32, 59, 0}));

    // A summary line behind a progress line on the same line; a line cut short counts nothing
    const IdetSummary pieces = idetSummaryOf(
        "frame=  390 fps=0.0 q=-0.0 size=N/A\r[Parsed_idet_0 @ 0x1] Multi frame detection: TFF:"
        "     1 BFF:   200 Progressive:     3 Undetermined:     4\n"
        "[Parsed_idet_0 @ 0x1] Single frame detection: TFF:     1 BFF:"_ba);
    QVERIFY(pieces.multiFrame);
    // Four different numbers, so that two swapped columns would show.
    QCOMPARE(*pieces.multiFrame, (IdetCounts {1, 200, 3, 4}));
    // The line ends after "BFF:", so the whole set stays unset instead of being filled with the
    // one number that was read.
    QVERIFY(!pieces.singleFrame);
    QVERIFY(!idetSummaryOf("Input #0, mpeg, from 'a.mpg':\n"_ba).multiFrame);
}

// idet's call on each frame, as FFmpeg's metadata filter prints it: the counts match idet's own
// summary of the same run, fed whole or in pieces; lines out of step count nothing
void TestFieldOrder::idetFrames()
{
    const QByteArray recording = recorded("ffmpeg-idet-short-mixed-frames.txt");
    const IdetFrames whole = idetFramesOf(recording);
    // The same 390 frames that the summary of the short mixed clip adds up to.
    QCOMPARE(whole.count(), 390);
    int multiTop = 0, multiBottom = 0, singleProgressive = 0, repeated = 0;
    for (const IdetFrame &f : whole.frames()) {
        // Each comparison adds 0 or 1, so these sums count the frames that carry the call.
        multiTop += f.multiple == IdetCall::TopFirst;
        multiBottom += f.multiple == IdetCall::BottomFirst;
        singleProgressive += f.single == IdetCall::Progressive;
        repeated += f.repeated != IdetRepeat::Neither;
    }
    // idet's summary of the same run: multi TFF 345, BFF 33; single progressive 59
    QCOMPARE(multiTop, 345);
    QCOMPARE(multiBottom, 33);
    QCOMPARE(singleProgressive, 59);
    QCOMPARE(repeated, 84);

    IdetFrames pieces;
    // Seven bytes are shorter than a line such as "frame:0    pts:0", so lines arrive split and
    // the parser has to carry the rest over from one feed to the next. The last piece may be
    // shorter, hence the qMin.
    for (qsizetype at = 0; at < recording.size(); at += 7)
        pieces.feed(
            QByteArrayView(recording).sliced(at, qMin<qsizetype>(7, recording.size() - at)));
    // No feed call can tell that the output is over, so finish() comes before the frames are read.
    pieces.finish();
    QCOMPARE(pieces.count(), whole.count());
    for (int i = 0; i < whole.count(); ++i)
        QCOMPARE(pieces.frames()[size_t(i)].multiple, whole.frames()[size_t(i)].multiple);

    // A frame number out of step opens no frame, and its calls go nowhere; a value not known
    // is undetermined; a line too long is passed over whole
    const IdetFrames odd = idetFramesOf(QByteArray("frame:0    pts:0\n"
                                                   "lavfi.idet.multiple.current_frame=bff\n"
                                                   "frame:5    pts:9\n"
                                                   "lavfi.idet.multiple.current_frame=tff\n"
                                                   "frame:1    pts:3\n"
                                                   "lavfi.idet.single.current_frame=sideways\n"
                                                   "lavfi.idet.multiple.current_frame=progressive"
        + QByteArray(600, ' ') + "\nframe:2 pts:6\nlavfi.idet.repeated.current_frame=top"));
    // Frames 0, 1 and 2 open an entry. Frame 5 arrives where 1 is due and opens none.
    QCOMPARE(odd.count(), 3);
    // Still bff: the tff call after the stray frame 5 did not overwrite frame 0.
    QCOMPARE(odd.frames()[0].multiple, IdetCall::BottomFirst);
    QCOMPARE(odd.frames()[1].single, IdetCall::Undetermined);
    // The line calling this frame progressive is padded with 600 spaces, so it is dropped and the
    // default remains.
    QCOMPARE(odd.frames()[1].multiple, IdetCall::Undetermined);
    // This last line has no newline at its end and must count all the same.
    QCOMPARE(odd.frames()[2].repeated, IdetRepeat::Top);
    QVERIFY(idetFramesOf("Input #0, mpeg, from 'a.mpg':\n"_ba).isEmpty());
}

void TestFieldOrder::keyFrameFlags()
{
    // The first number tells interlaced, the second top field first: 0,0 is progressive, 1,1 top
    // first and 1,0 bottom first. Trailing commas, a carriage return and empty lines do no harm,
    // while "x,1" and the lone "1" add no entry.
    QCOMPARE(keyFrameFlagsOf("0,0,\n\n1,1,\r\n1,0\nx,1\n1\n"_ba),
        (QList<FieldOrder> {
            FieldOrder::Progressive, FieldOrder::TopFirst, FieldOrder::BottomFirst}));
    QVERIFY(keyFrameFlagsOf(""_ba).isEmpty());
}

void TestFieldOrder::fieldOrderDecision_data()
{
    QTest::addColumn<std::optional<FieldOrder>>("declared");
    QTest::addColumn<bool>("ffmpegFound");
    QTest::addColumn<QList<qint64>>("multi"); // TFF, BFF, progressive, undetermined; empty: none
    QTest::addColumn<FieldOrder>("content");
    QTest::addColumn<QString>("method");

    using O = std::optional<FieldOrder>;
    // Without FFmpeg the declared order is not passed off as the content's: content stays Unknown
    // and the method is "none".
    QTest::newRow("no FFmpeg") << O(FieldOrder::TopFirst) << false << QList<qint64> {}
                               << FieldOrder::Unknown << u"none"_s;
    QTest::newRow("top first") << O(FieldOrder::TopFirst) << true << QList<qint64> {345, 33, 12, 0}
                               << FieldOrder::TopFirst << u"idet"_s;
    QTest::newRow("bottom first under a top-first header")
        << O(FieldOrder::TopFirst) << true << QList<qint64> {2, 290, 8, 0}
        << FieldOrder::BottomFirst << u"idet"_s;
    // The boundary case: 40 is exactly four times 10 and still names an order, while 39 in the
    // next row does not.
    QTest::newRow("four times as many")
        << O() << true << QList<qint64> {40, 10, 0, 0} << FieldOrder::TopFirst << u"idet"_s;
    QTest::newRow("not four times as many")
        << O() << true << QList<qint64> {39, 10, 0, 0} << FieldOrder::Unknown << u"idet"_s;
    // Only 3 of 903 frames are combed, so the content counts as progressive although all three say
    // top first.
    QTest::newRow("too few combed frames to tell")
        << O(FieldOrder::Progressive) << true << QList<qint64> {3, 0, 900, 0}
        << FieldOrder::Progressive << u"idet"_s;
    QTest::newRow("nothing counted")
        << O() << true << QList<qint64> {0, 0, 0, 0} << FieldOrder::Unknown << u"idet"_s;
    QTest::newRow("no summary line")
        << O() << true << QList<qint64> {} << FieldOrder::Unknown << u"idet"_s;
}

void TestFieldOrder::fieldOrderDecision()
{
    QFETCH(std::optional<FieldOrder>, declared);
    QFETCH(bool, ffmpegFound);
    QFETCH(QList<qint64>, multi);
    // Three states are built here: no idet at all, idet without a multi-frame line, and idet with
    // counts. An empty list in the row gives the second when FFmpeg was found.
    std::optional<IdetSummary> idet;
    if (ffmpegFound) {
        idet = IdetSummary();
        if (!multi.isEmpty())
            idet->multiFrame = IdetCounts {multi[0], multi[1], multi[2], multi[3]};
    }
    const FieldOrderFinding finding = fieldOrderFinding(declared, idet);
    // The finding holds a plain FieldOrder, so a header that gave nothing becomes Unknown.
    QCOMPARE(finding.declared, declared.value_or(FieldOrder::Unknown));
    QTEST(finding.content, "content");
    QTEST(finding.method, "method");
    QVERIFY(!finding.evidence.isEmpty());
    if (!multi.isEmpty())
        QVERIFY2(
            finding.evidence.contains(QString::number(multi[0])), qPrintable(finding.evidence));
}

void TestFieldOrder::commands()
{
    // The space and the semicolon must come through unchanged inside one argument, since the
    // command is a list and not a shell line.
    const QString source = u"/clips/a clip; rm -rf.mpg"_s;
    const QString input = u"file:"_s + source;
    QCOMPARE(fieldOrderProbeCommand(u"ffprobe"_s, source),
        (ToolCommand {u"ffprobe"_s,
            {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                u"stream=field_order,codec_name,width,height,r_frame_rate:format=duration"_s,
                u"-of"_s, u"default=nw=1"_s, input}}));
    // The colon in pipe:1 is escaped because a bare colon separates options inside a filter's
    // arguments.
    QCOMPARE(idetCommand(u"/usr/bin/ffmpeg"_s, source),
        (ToolCommand {u"/usr/bin/ffmpeg"_s,
            {u"-nostdin"_s, u"-hide_banner"_s, u"-i"_s, input, u"-an"_s, u"-sn"_s, u"-vf"_s,
                u"idet,metadata=mode=print:file='pipe\\:1'"_s, u"-f"_s, u"null"_s, u"-"_s}}));
    // As -t stands before -i, it limits how much of the input is read.
    QCOMPARE(idetCommand(u"ffmpeg"_s, source, 360).arguments.mid(0, 6),
        (QStringList {u"-nostdin"_s, u"-hide_banner"_s, u"-t"_s, u"360"_s, u"-i"_s, input}));
    const ToolCommand keyFrames = keyFrameFlagsCommand(u"ffprobe"_s, source, 120);
    QCOMPARE(keyFrames.arguments.last(), input);
    // A name FFmpeg would read as an option or a protocol stays a file; a URL stays a URL
    for (const QString &name : {u"-vf"_s, u"concat:a.mpg|b.mpg"_s, u"pipe:0"_s})
        QCOMPARE(idetCommand(u"ffmpeg"_s, name).arguments.at(3), u"file:"_s + name);
    QCOMPARE(idetCommand(u"ffmpeg"_s, u"https://example.com/a.mkv"_s).arguments.at(3),
        u"https://example.com/a.mkv"_s);
    QVERIFY(keyFrames.arguments.contains(u"nokey"_s));
    // "%+120" asks ffprobe for the first 120 seconds. Without a limit the option is left out
    // altogether, as the last check shows.
    QCOMPARE(
        keyFrames.arguments.at(keyFrames.arguments.indexOf(u"-read_intervals"_s) + 1), u"%+120"_s);
    QVERIFY(!keyFrameFlagsCommand(u"ffprobe"_s, source).arguments.contains(u"-read_intervals"_s));
}

QTEST_GUILESS_MAIN(TestFieldOrder)
#include "tst_fieldorder.moc"

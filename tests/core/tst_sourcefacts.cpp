// What of a source a run analyses, said in words and in JSON, and what it has read of the source
// from the tools it runs anyway.

#include "insight/sourcefacts.h"
#include "run/analysedshare.h"
#include "run/insightinputs.h"
#include "run/runlog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks how much of a source is said to be analysed, what facts about it are gathered, and how
// both come out as text and JSON. The table-driven tests feed percentages, lengths, seconds and
// raw ffprobe output to small functions and compare the results with written-out values. The
// others fill in readings or a finished run by hand, convert them, then change a few fields of the
// same object and convert again, so their later checks build on the earlier state. An
// AnalysedShare is the common thread: it is worded on its own, carried into the insight's inputs,
// and nested in the JSON. The enum is registered here so that it can be a column of a test table.
Q_DECLARE_METATYPE(AnalysedShare::Kind)

class TestSourceFacts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs these slots by name: share_data() fills the table, then share() runs once for
    // each of its rows. Renaming one without the other breaks the pair.
    void share_data();
    void share();
    void clockTimes_data();
    void clockTimes();
    void streamFacts_data();
    void streamFacts();
    void readings();
    void gatheredRun();
    void evidenceNote_data();
    void evidenceNote();
    void json();
};

namespace {

// Ten ranges of 12 s whose starts lie 120 s apart, 120 s in all: 10 % of a 1200 s source. The
// tests that use it rely on that sum, and on the first start, 57, and the last end, 1149.
QList<TimeSpan> spreadRanges()
{
    return {{57.0, 69.0}, {177.0, 189.0}, {297.0, 309.0}, {417.0, 429.0}, {537.0, 549.0},
        {657.0, 669.0}, {777.0, 789.0}, {897.0, 909.0}, {1017.0, 1029.0}, {1137.0, 1149.0}};
}

} // namespace

void TestSourceFacts::share_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("length");
    QTest::addColumn<QList<TimeSpan>>("spread");
    QTest::addColumn<AnalysedShare::Kind>("kind");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    // Empty in the rows where the whole source is analysed, as there is then no part to name.
    QTest::addColumn<QString>("part");

    using Kind = AnalysedShare::Kind;
    const QList<TimeSpan> none;
    QTest::newRow("20 minutes, the first 10 %")
        << 10.0 << 1200.0 << none << Kind::Start << 120.0 << u"the first 2:00 of 20:00 (10 %)"_s
        << u"first 2:00 of 20:00"_s;
    // 10 % of 1234.5 s is 123.45 s, cut down to 123 s, or 2:03. The full length is rounded instead
    // of cut: 1234.5 s becomes 1235 s, or 20:35.
    QTest::newRow("cut to whole seconds")
        << 10.0 << 1234.5 << none << Kind::Start << 123.0 << u"the first 2:03 of 20:35 (10 %)"_s
        << u"first 2:03 of 20:35"_s;
    // The length is 10925 s, and 2 % of it is 218.5 s, cut to 218 s: 3:38. The hour field appears
    // where a time needs it, so the two times in one sentence differ in form.
    QTest::newRow("hours") << 2.0 << 3.0 * 3600 + 125.0 << none << Kind::Start << 218.0
                           << u"the first 3:38 of 3:02:05 (2 %)"_s << u"first 3:38 of 3:02:05"_s;
    QTest::newRow("a share under 1 %")
        << 0.5 << 36000.0 << none << Kind::Start << 180.0 << u"the first 3:00 of 10:00:00 (0.5 %)"_s
        << u"first 3:00 of 10:00:00"_s;
    // The seconds are the sum of the ranges, not the stretch from the first to the last, and the
    // wording names their number in place of "the first".
    QTest::newRow("ten ranges across 20 minutes")
        << 10.0 << 1200.0 << spreadRanges() << Kind::Ranges << 120.0
        << u"10 ranges across 20:00, 2:00 in all (10 %)"_s << u"2:00 of 20:00 in 10 ranges"_s;
    QTest::newRow("all of it") << 100.0 << 1200.0 << none << Kind::Whole << 1200.0
                               << u"the whole 20:00"_s << QString();
    // -endpos cuts only past 100 s: a shorter share is all of the source
    QTest::newRow("100 s or less at 10 %: played whole")
        << 10.0 << 95.0 << none << Kind::Whole << 95.0 << u"the whole 1:35"_s << QString();
    // 10 % of 1009 s is 100.9 s, which is above 100 until it is cut to whole seconds. The cut
    // therefore has to come before the comparison with the limit, or this row would be a Start of
    // 100 s.
    QTest::newRow("a share of exactly 100 s: played whole")
        << 10.0 << 1009.0 << none << Kind::Whole << 1009.0 << u"the whole 16:49"_s << QString();
    // A length of 0 stands for unknown: no share can be worked out from it, so the kind is Whole
    // and the text gives no time.
    QTest::newRow("length unknown: played whole")
        << 10.0 << 0.0 << none << Kind::Whole << 0.0 << u"the whole source"_s << QString();
}

void TestSourceFacts::share()
{
    QFETCH(double, percent);
    QFETCH(double, length);
    QFETCH(QList<TimeSpan>, spread);
    const AnalysedShare share = analysedShareOf(percent, length, spread);
    QTEST(share.kind, "kind");
    QTEST(share.seconds(), "seconds");
    QTEST(shareText(share), "text");
    QTEST(partText(share), "part");
    QCOMPARE(share.duration, length);
    // Holds for every row, the one with length 0 included: there the fraction has to be 1 without
    // dividing by the length. The comparison is exact, so a whole share must give 1.0 itself and
    // not a value close to it.
    QCOMPARE(share.fraction() == 1.0, share.isWhole());
}

void TestSourceFacts::clockTimes_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << u"0:00"_s;
    // Halves round up: 118.5 s becomes 119 s, or 1:59.
    QTest::newRow("rounded") << 118.5 << u"1:59"_s;
    QTest::newRow("minutes") << 1200.0 << u"20:00"_s;
    // Rounding comes before the split into hours, minutes and seconds: 3599.6 s becomes 3600 s and
    // so 1:00:00. Rounding the seconds last would leave a 60 in a field that ends at 59.
    QTest::newRow("just under an hour") << 3599.6 << u"1:00:00"_s;
    QTest::newRow("hours") << 37230.0 << u"10:20:30"_s;
    QTest::newRow("negative") << -3.0 << u"0:00"_s;
}

void TestSourceFacts::clockTimes()
{
    QFETCH(double, seconds);
    QTEST(clockTime(seconds), "text");
}

void TestSourceFacts::streamFacts_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("duration");

    // ffprobe 5.1 on an MPEG-PS clip, fieldOrderProbeCommand's lines as they come
    QTest::newRow("ffprobe on MPEG-PS")
        << "codec_name=mpeg2video\nwidth=720\nheight=480\nfield_order=tt\n"
           "r_frame_rate=30000/1001\nduration=1200.033367\n"_ba
        << u"mpeg2video"_s << QSize(720, 480) << 30000.0 / 1001.0 << 1200.033367;
    // The carriage return must not stay on a value, or the codec would not equal "h264". N/A is
    // not a number and gives a duration of 0, the mark for unknown.
    QTest::newRow("CRLF, N/A where the container cannot tell")
        << "codec_name=h264\r\nwidth=1920\r\nheight=1080\r\nfield_order=progressive\r\n"
           "r_frame_rate=25/1\r\nduration=N/A\r\n"_ba
        << u"h264"_s << QSize(1920, 1080) << 25.0 << 0.0;
    // A default QSize is -1 by -1, so a result of 720 by -1 would fail here: width and height are
    // taken together or not at all.
    QTest::newRow("a size without its height is no size")
        << "codec_name=mpeg2video\nwidth=720\n"_ba << u"mpeg2video"_s << QSize() << 0.0 << 0.0;
    // Without a key in front, the line sets none of these facts and is not mistaken for a codec
    // name.
    QTest::newRow("the bare field order of an older probe")
        << "tt\n"_ba << QString() << QSize() << 0.0 << 0.0;
    QTest::newRow("nothing") << QByteArray() << QString() << QSize() << 0.0 << 0.0;
}

void TestSourceFacts::streamFacts()
{
    QFETCH(QByteArray, output);
    const StreamFacts facts = streamFactsOf(output);
    QTEST(facts.codec, "codec");
    QTEST(facts.size, "size");
    // Fetched by hand, since QTEST would compare more tightly than the reading allows: 30000/1001
    // kept to 12 digits is 29.9700299700, about 3e-11 off the full quotient.
    QFETCH(double, rate);
    // ffprobe's fraction, to the 12 digits a rate is read with
    QVERIFY2(qAbs(facts.rate - rate) < 1e-9, qPrintable(QString::number(facts.rate, 'g', 17)));
    QTEST(facts.duration, "duration");
    // The same output still gives its field order
    if (output.contains("field_order=tt"))
        QCOMPARE(declaredFieldOrderOf(output), FieldOrder::TopFirst);
}

// Each fact from the first reading that has it
void TestSourceFacts::readings()
{
    // No length, no stream codec and no stream size are set yet, so those facts fall back to the
    // stream's duration, the index's codec and the player's picture. The rate has two candidates,
    // and the player's 29.97 wins over the stream's 25.
    SourceReadings readings;
    readings.indexCodec = "mpeg2video";
    readings.picture = QSize(704, 480);
    readings.playerRate = 29.97;
    readings.stream.duration = 61.2;
    readings.stream.rate = 25.0;
    SourceFacts facts = sourceFactsOf(readings);
    QCOMPARE(facts.duration, 61.2);
    QCOMPARE(facts.codec, u"mpeg2video"_s);
    QCOMPARE(facts.size, QSize(704, 480));
    QCOMPARE(facts.declaredRate, 29.97);
    QCOMPARE(facts.declaredFieldOrder, std::nullopt);

    // Now the preferred readings arrive beside the fallbacks left from above: the length 60.0
    // beats the stream's 61.2, and the stream's codec and size beat the index and the picture. A
    // player rate of 0 counts as not known, which lets the stream's 25 through.
    readings.length = 60.0;
    readings.stream.codec = u"h264"_s;
    readings.stream.size = QSize(720, 480);
    readings.playerRate = 0.0;
    readings.declared = FieldOrder::BottomFirst;
    facts = sourceFactsOf(readings);
    QCOMPARE(facts.duration, 60.0);
    QCOMPARE(facts.codec, u"h264"_s);
    QCOMPARE(facts.size, QSize(720, 480));
    QCOMPARE(facts.declaredRate, 25.0);
    QCOMPARE(facts.declaredFieldOrder, FieldOrder::BottomFirst);
}

// What a run gathered reaches the insight's inputs, FFmpeg's word only where it told
void TestSourceFacts::gatheredRun()
{
    FieldOrderEvidence evidence;
    evidence.declared = FieldOrder::BottomFirst;
    evidence.keyFrameFlags = {FieldOrder::BottomFirst, FieldOrder::TopFirst};
    // Default values are enough: the check below asks whether a summary is present, not what it
    // holds.
    evidence.idet = IdetSummary();
    evidence.stream.codec = u"h264"_s;
    GatheredRun run;
    run.fps = 29.97;
    run.picture = QSize(704, 480);
    // The run holds a pointer to the evidence, so the local object has to outlive the conversions
    // that read it.
    run.evidence = &evidence;
    run.verdict = Decision {DecisionStep::AffinityEntriesDiffer, u"interlaced (7)"_s};
    run.percent = 10.0;
    run.length = 1200.0;
    run.spread = spreadRanges();
    InsightInputs inputs = insightInputsOf(run);
    QCOMPARE(inputs.fps, 29.97);
    QCOMPARE(inputs.declared, FieldOrder::BottomFirst);
    QVERIFY(inputs.idet);
    QCOMPARE(inputs.keyFrameFlags, evidence.keyFrameFlags);
    QVERIFY(inputs.verdict);
    QCOMPARE(inputs.verdict->verdict, run.verdict->verdict);
    // The test sets no family itself; it has to follow from the decision given above.
    QCOMPARE(inputs.verdict->family, Family::Interlaced);
    QVERIFY(!inputs.share.isWhole());
    QCOMPARE(inputs.share.kind, AnalysedShare::Kind::Ranges);
    QCOMPARE(inputs.source.declaredFieldOrder, FieldOrder::BottomFirst);
    QCOMPARE(inputs.source.codec, u"h264"_s);
    // The evidence has a codec but no size, so the size comes from the run's picture.
    QCOMPARE(inputs.source.size, QSize(704, 480));
    QCOMPARE(inputs.source.duration, 1200.0);

    // With the evidence gone, its facts must be empty rather than kept from the first conversion.
    // Without the spread, the same 10 % of 1200 s becomes one stretch of 120 s from the start.
    run.evidence = nullptr;
    run.spread.clear();
    inputs = insightInputsOf(run);
    QCOMPARE(inputs.declared, std::nullopt);
    QVERIFY(!inputs.idet);
    QVERIFY(inputs.keyFrameFlags.isEmpty());
    QCOMPARE(inputs.source.declaredFieldOrder, std::nullopt);
    QCOMPARE(inputs.share.kind, AnalysedShare::Kind::Start);

    run.percent = 100.0;
    inputs = insightInputsOf(run);
    QVERIFY(inputs.share.isWhole());
}

void TestSourceFacts::evidenceNote_data()
{
    QTest::addColumn<bool>("told");
    QTest::addColumn<QString>("stopped");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("note");
    QTest::newRow("told in full") << true << QString() << QString() << QString();
    QTest::newRow("no FFmpeg") << false << QString() << QString() << QString();
    // The expected note is built by RunLog itself, so the test ties the two together without
    // fixing the wording.
    QTest::newRow("a tool stopped")
        << true << u"ffprobe"_s << QString() << RunLog::toolStopped(u"ffprobe"_s);
    QTest::newRow("never came") << false << QString() << u"late"_s << u"late"_s;
}

void TestSourceFacts::evidenceNote()
{
    QFETCH(bool, told);
    QFETCH(QString, stopped);
    QFETCH(QString, missing);
    QFETCH(QString, note);
    FieldOrderEvidence evidence;
    evidence.stopped = stopped;
    // A null pointer stands for evidence that was not told; the note is then whatever text was
    // passed as missing, empty or not.
    QCOMPARE(fieldOrderEvidenceNote(told ? &evidence : nullptr, missing), note);
}

void TestSourceFacts::json()
{
    SourceFacts facts;
    facts.duration = 1200.0;
    facts.frames = 35964;
    facts.framesEstimated = true;
    facts.codec = u"mpeg2video"_s;
    facts.size = QSize(720, 480);
    facts.declaredRate = 30000.0 / 1001.0;
    facts.declaredFieldOrder = FieldOrder::TopFirst;
    const AnalysedShare first = analysedShareOf(10.0, 1200.0);
    QJsonObject json = sourceFactsJson(facts, first);
    // QJsonObject returns its keys sorted, so the expected list is in alphabetical order, not in
    // the order the fields were set.
    QCOMPARE(json.keys(),
        (QStringList {u"analysed"_s, u"codec"_s, u"declaredFieldOrder"_s, u"declaredRate"_s,
            u"duration"_s, u"frames"_s, u"framesEstimated"_s, u"height"_s, u"width"_s}));
    QCOMPARE(json[u"duration"_s].toDouble(), 1200.0);
    QCOMPARE(json[u"frames"_s].toInteger(), 35964);
    QCOMPARE(json[u"framesEstimated"_s].toBool(), true);
    QCOMPARE(json[u"codec"_s].toString(), u"mpeg2video"_s);
    QCOMPARE(json[u"width"_s].toInt(), 720);
    QCOMPARE(json[u"height"_s].toInt(), 480);
    QCOMPARE(json[u"declaredRate"_s].toDouble(), 30000.0 / 1001.0);
    QCOMPARE(json[u"declaredFieldOrder"_s].toString(), u"top-first"_s);
    QJsonObject analysed = json[u"analysed"_s].toObject();
    QCOMPARE(analysed.keys(),
        (QStringList {u"from"_s, u"kind"_s, u"ranges"_s, u"seconds"_s, u"share"_s, u"to"_s}));
    QCOMPARE(analysed[u"kind"_s].toString(), u"start"_s);
    // The share is a fraction, not the percentage passed in: 120 s of 1200 s is 0.1.
    QCOMPARE(analysed[u"share"_s].toDouble(), 0.1);
    QCOMPARE(analysed[u"from"_s].toDouble(), 0.0);
    QCOMPARE(analysed[u"to"_s].toDouble(), 120.0);
    QCOMPARE(analysed[u"ranges"_s].toArray(),
        (QJsonArray {QJsonObject {{u"from"_s, 0.0}, {u"to"_s, 120.0}}}));

    // With several ranges, from and to are the outer edges, 57 and 1149, which lie 1092 s apart.
    // The seconds still count the analysed time alone, 120.
    analysed = sourceFactsJson(facts, analysedShareOf(10.0, 1200.0, spreadRanges()))[u"analysed"_s]
                   .toObject();
    QCOMPARE(analysed[u"kind"_s].toString(), u"ranges"_s);
    QCOMPARE(analysed[u"ranges"_s].toArray().size(), 10);
    QCOMPARE(analysed[u"from"_s].toDouble(), 57.0);
    QCOMPARE(analysed[u"to"_s].toDouble(), 1149.0);
    QCOMPARE(analysed[u"seconds"_s].toDouble(), 120.0);

    // What is not known is null, not a made-up 0; a whole source is one range of all of it
    json = sourceFactsJson(SourceFacts(), analysedShareOf(10.0, 0.0));
    for (const QString &key : {u"duration"_s, u"frames"_s, u"codec"_s, u"width"_s, u"height"_s,
             u"declaredRate"_s, u"declaredFieldOrder"_s})
        QVERIFY2(json[key].isNull(), qPrintable(key));
    analysed = json[u"analysed"_s].toObject();
    QCOMPARE(analysed[u"kind"_s].toString(), u"whole"_s);
    // An unknown length still counts as whole, so the share is 1; but there is no end to give, so
    // to is null and the list of ranges is empty.
    QCOMPARE(analysed[u"share"_s].toDouble(), 1.0);
    QVERIFY(analysed[u"to"_s].isNull());
    QCOMPARE(analysed[u"ranges"_s].toArray().size(), 0);
    analysed = sourceFactsJson(facts, analysedShareOf(100.0, 1200.0))[u"analysed"_s].toObject();
    QCOMPARE(analysed[u"ranges"_s].toArray(),
        (QJsonArray {QJsonObject {{u"from"_s, 0.0}, {u"to"_s, 1200.0}}}));
}

// Makes a main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestSourceFacts)
#include "tst_sourcefacts.moc"

// The insight of a source: its summary, warnings and answer, and an answer on a part of it.

#include "insightfixture.h"
#include "report/answertext.h"
#include "report/explaintext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <climits>
#include <cmath>

// Runs made-up sources through the code that sums up, warns about and answers for a source, and
// compares the results with tables of expected ones. The summary, warnings and answer tests build
// a timeline straight from segments and call one step each; the other three feed synthetic first
// and second passes to insightOf and check what comes out at the end. Qt Test pairs a test slot
// with its table by the name ending in _data and calls the slot once for each row. The slots share
// no state, so a row can be added or run alone.
class TestInsight : public QObject
{
    Q_OBJECT

private slots:
    void summary_data();
    void summary();
    void warnings_data();
    void warnings();
    void misleadingHeaderVoidsPairing_data();
    void misleadingHeaderVoidsPairing();
    void codecsPairedBottomFirst_data();
    void codecsPairedBottomFirst();
    void answer_data();
    void answer();
    void partOfTheSource_data();
    void partOfTheSource();
};

// A segment is a type, its first frame and its end, and the next one begins on that same number: 0
// to 820 and 820 to 900 make 900 frames without a gap. Several rows come in pairs that lie on
// either side of a limit, so a changed limit in summaryOf shows up here first.
void TestInsight::summary_data()
{
    QTest::addColumn<QList<Segment>>("segments");
    QTest::addColumn<QString>("summary");

    using S = ScanType;
    QTest::newRow("one family") << QList<Segment> {{S::Telecine, 0, 900}} << u"telecine"_s;
    // 820 of 900 frames, about 91 in 100, are interlaced; the 80 undetermined ones at the end must
    // not turn the source into a mixed one.
    QTest::newRow("nearly all") << QList<Segment> {{S::Interlaced, 0, 820},
        {S::Undetermined, 820, 900}}
                                << u"interlaced"_s;
    // Shares are taken over the frames that move. Progressive has only 400 of all 900 frames,
    // fewer than the still ones, but all 400 of those with motion.
    QTest::newRow("still parts do not count")
        << QList<Segment> {{S::NoMotion, 0, 500}, {S::Progressive, 500, 900}} << u"progressive"_s;
    QTest::newRow("mixed") << QList<Segment> {{S::Progressive, 0, 300}, {S::Interlaced, 300, 600},
        {S::Telecine, 600, 900}}
                           << u"mixed"_s;
    // Two thirds undetermined, 600 of 900 frames, leaves the source without a family. The next row
    // has exactly half, 450 of 900, and is mixed, so the limit lies above one half.
    QTest::newRow("mostly undetermined") << QList<Segment> {{S::Undetermined, 0, 600},
        {S::Progressive, 600, 900}} << u"undetermined"_s;
    QTest::newRow("half undetermined")
        << QList<Segment> {{S::Undetermined, 0, 450}, {S::Progressive, 450, 900}} << u"mixed"_s;
    QTest::newRow("still") << QList<Segment> {{S::NoMotion, 0, 900}} << u"no-motion"_s;
    // At 30000/1001 frames a second the 50 telecine frames last 1.67 s, too little motion to name
    // a family from, although all of it is of one kind.
    QTest::newRow("under two seconds move")
        << QList<Segment> {{S::NoMotion, 0, 850}, {S::Telecine, 850, 900}} << u"no-motion"_s;
    // 59 is the largest count under two seconds at 30000/1001 frames a second: 59 frames last 1.97
    // s, 60 last 2.002 s. Being too short goes before the family, which would be plain here.
    QTest::newRow("under two seconds")
        << QList<Segment> {{S::Progressive, 0, 59}} << u"too-short"_s;
    // A still camera's held frames about a stretch that is firmly one family: that family
    QTest::newRow("held frames about a progressive stretch") << QList<Segment> {
        {S::NoMotion, 0, 1500}, {S::Progressive, 1500, 1700},
        {S::NoMotion, 1700, 2900}} << u"progressive"_s;
    // The 200 moving frames are only 7 in 100 of the 2900, yet they name the family because all of
    // them agree. The two rows below have 200 moving frames as well, split between two families or
    // undetermined, and fall back to no-motion.
    QTest::newRow("held frames, then interlaced")
        << QList<Segment> {{S::NoMotion, 0, 2700}, {S::Interlaced, 2700, 2900}} << u"interlaced"_s;
    QTest::newRow("a little motion of two families in a long still") << QList<Segment> {
        {S::NoMotion, 0, 2700}, {S::Progressive, 2700, 2800},
        {S::Interlaced, 2800, 2900}} << u"no-motion"_s;
    QTest::newRow("a little undetermined motion in a long still")
        << QList<Segment> {{S::NoMotion, 0, 2700}, {S::Undetermined, 2700, 2900}} << u"no-motion"_s;
    // With no segment at all the result is too-short, the same as for a clip of a few frames, and
    // not undetermined.
    QTest::newRow("nothing") << QList<Segment> {} << u"too-short"_s;
}

void TestInsight::summary()
{
    QFETCH(QList<Segment>, segments);
    const Summary summary = summaryOf(timelineWith(segments));
    // QTEST reads the column by its name, which lets the local variable be called summary too. The
    // value compared must have the column's exact type, here QString.
    QTEST(summaryName(summary), "summary");
    // The readers of the JSON and the CSV get the family back from its name
    QCOMPARE(summaryNamed(summaryName(summary)), summary);
    // Reading a name back is case-sensitive: an upper-case name gives no summary rather than a
    // near match.
    QCOMPARE(summaryNamed(summaryName(summary).toUpper()), std::nullopt);
}

// The codes are compared as a list, so a row fixes their order as well as their presence, and an
// empty list demands that nothing is warned about.
void TestInsight::warnings_data()
{
    QTest::addColumn<QList<Segment>>("segments");
    QTest::addColumn<FieldOrder>("declared");
    QTest::addColumn<FieldOrder>("content");
    QTest::addColumn<QList<FieldOrder>>("keyFrames");
    QTest::addColumn<std::optional<Decision>>("verdict");
    QTest::addColumn<QStringList>("codes");

    using S = ScanType;
    using O = FieldOrder;
    const QList<Segment> interlaced {{S::Interlaced, 0, 900}};
    const QList<Segment> progressive {{S::Progressive, 0, 900}};
    const QList<Segment> mixed {{S::Progressive, 0, 450}, {S::Telecine, 450, 900}};
    QTest::newRow("all agree") << interlaced << O::TopFirst << O::TopFirst
                               << QList<O> {O::TopFirst, O::TopFirst}
                               << verdictOf(Family::Interlaced, u"interlaced (7)"_s)
                               << QStringList {};
    QTest::newRow("declared progressive, content interlaced")
        << interlaced << O::Progressive << O::TopFirst << QList<O> {}
        << verdictOf(Family::Interlaced, u"interlaced (7)"_s)
        << QStringList {u"header-progressive"_s};
    // The empty optional is spelled out with its type because a row's value must have exactly the
    // type of its column; a bare std::nullopt would not match.
    QTest::newRow("declared top first, content bottom first")
        << interlaced << O::TopFirst << O::BottomFirst << QList<O> {} << std::optional<Decision>()
        << QStringList {u"field-order"_s};
    QTest::newRow("declared bottom first, content top first")
        << interlaced << O::BottomFirst << O::TopFirst << QList<O> {} << std::optional<Decision>()
        << QStringList {u"field-order"_s};
    QTest::newRow("declared interlaced, content progressive")
        << progressive << O::TopFirst << O::Progressive << QList<O> {}
        << verdictOf(Family::Progressive, u"progressive"_s) << QStringList {u"header-interlaced"_s};
    // One key frame that differs from the other two is enough for the warning. The content's order
    // is unknown, so the header itself is not called wrong.
    QTest::newRow("flags change") << progressive << O::Progressive << O::Unknown
                                  << QList<O> {O::Progressive, O::Progressive, O::TopFirst}
                                  << std::optional<Decision>() << QStringList {u"flags-change"_s};
    QTest::newRow("verdict of another family")
        << progressive << O::Progressive << O::Unknown << QList<O> {}
        << verdictOf(Family::Telecine, u"telecine (1)"_s) << QStringList {u"verdict"_s};
    // A still gives no family to compare with, so a verdict that names one is warned about. The
    // top-first header is left alone, since no content order speaks against it.
    QTest::newRow("verdict on a still")
        << QList<Segment> {{S::NoMotion, 0, 900}} << O::TopFirst << O::Unknown << QList<O> {}
        << verdictOf(Family::Telecine, u"telecine (1)"_s) << QStringList {u"verdict"_s};
    QTest::newRow("one-word verdict on a mixed source")
        << mixed << O::TopFirst << O::TopFirst << QList<O> {}
        << verdictOf(Family::Interlaced, u"interlaced (2)"_s) << QStringList {u"verdict"_s};
    // The verdict's words name interlaced where the timeline has telecine, and still no warning is
    // due: both say mixed, and the parts are not compared.
    QTest::newRow("mixed verdict on a mixed source")
        << mixed << O::TopFirst << O::TopFirst << QList<O> {}
        << verdictOf(Family::Mixed, u"mixed progressive / interlaced (1)"_s) << QStringList {};
    QTest::newRow("mixed verdict without spaces on a mixed source")
        << mixed << O::TopFirst << O::TopFirst << QList<O> {}
        << verdictOf(Family::Mixed, u"mixed interlaced/progressive"_s) << QStringList {};
    QTest::newRow("field-blended verdict on interlaced video")
        << interlaced << O::TopFirst << O::TopFirst << QList<O> {}
        << verdictOf(Family::FieldBlended, u"field-blended"_s) << QStringList {u"verdict"_s};
    // A progressive header over bottom-first content gives header-progressive alone, not
    // field-order as well; the changing flags and the verdict then add their own codes after it,
    // in this order.
    QTest::newRow("several at once")
        << interlaced << O::Progressive << O::BottomFirst
        << QList<O> {O::Progressive, O::BottomFirst}
        << verdictOf(Family::Progressive, u"progressive"_s)
        << QStringList {u"header-progressive"_s, u"flags-change"_s, u"verdict"_s};
}

void TestInsight::warnings()
{
    QFETCH(QList<Segment>, segments);
    QFETCH(FieldOrder, declared);
    QFETCH(FieldOrder, content);
    QFETCH(QList<FieldOrder>, keyFrames);
    QFETCH(std::optional<Decision>, verdict);
    const Timeline timeline = timelineWith(segments);
    FieldOrderFinding finding;
    finding.declared = declared;
    finding.content = content;
    const QList<InsightWarning> warnings
        = warningsOf(summaryOf(timeline), timeline, finding, keyFrames, verdict);
    QTEST(codesOf(warnings), "codes");
    // The table holds codes only, so this is the one check on the wording: no warning may come
    // without a text.
    for (const InsightWarning &w : warnings)
        QVERIFY(!w.text.isEmpty());
}

// The counts are top-first, bottom-first, progressive and undetermined frames. Both rows add up to
// the 300 frames of the source: 2 + 290 + 8 + 0 in the first.
void TestInsight::misleadingHeaderVoidsPairing_data()
{
    QTest::addColumn<FieldOrder>("declared");
    QTest::addColumn<IdetCounts>("idet");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("warning");
    QTest::newRow("bottom first under a top-first header")
        << FieldOrder::TopFirst << IdetCounts {2, 290, 8, 0} << u"setfield=bff"_s
        << u"field-order"_s;
    QTest::newRow("top first under a progressive header")
        << FieldOrder::Progressive << IdetCounts {300, 0, 0, 0} << u"setfield=tff"_s
        << u"header-progressive"_s;
}

// The player takes the header's word on the fields: interlaced video under a header with the
// other order, or flagged progressive, looks progressive to the passes. With idet showing an
// order the header does not declare, no progressive label stands, and the header is put right
// first.
void TestInsight::misleadingHeaderVoidsPairing()
{
    QFETCH(FieldOrder, declared);
    QFETCH(IdetCounts, idet);

    // Both passes are those of progressive video in either row, so a result other than progressive
    // can come only from the header and idet's counts.
    SyntheticSource source;
    source.add(ScanType::Progressive, 300);
    InsightInputs inputs;
    inputs.fps = ntsc;
    inputs.declared = declared;
    inputs.idet = IdetSummary {std::nullopt, idet};
    const Insight insight
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);
    QCOMPARE(insight.summary, Summary::Undetermined);
    for (const WindowFigures &w : insight.timeline.windows)
        QCOMPARE(w.label, ScanType::Undetermined);
    // The filter sets the order idet found, not the header's: bottom-first content under a
    // top-first header asks for setfield=bff.
    QTEST(insight.suggestion.filter, "filter");
    QFETCH(QString, warning);
    // The whole list is compared, so the header's warning must stand alone. No key frame flags are
    // set yet, which keeps flags-change out.
    QCOMPARE(codesOf(insight.warnings), QStringList {warning});

    // Key frames flagged differently: the player follows the flags frame by frame, and the
    // header's first word does not void the pairing of the whole file
    inputs.keyFrameFlags = {FieldOrder::Progressive, FieldOrder::Progressive, declared,
        declared == FieldOrder::Progressive ? FieldOrder::TopFirst : FieldOrder::Progressive};
    // The fourth flag is picked so that the list is uneven in both rows: with a top-first header
    // it reads progressive, progressive, top-first, progressive; with a progressive one, three
    // progressive and then top-first.
    const Insight flagsChange
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);
    QCOMPARE(flagsChange.summary, Summary::Progressive);
    QVERIFY(codesOf(flagsChange.warnings).contains(u"flags-change"_s));
    // Without this the uneven flags would let the pairing stand by themselves, and the last check
    // would prove nothing about idet's counts.
    inputs.keyFrameFlags.clear();

    // idet's own progressive count lets the pairing stand
    inputs.idet = IdetSummary {std::nullopt, IdetCounts {3, 0, 290, 7}};
    // 290 of 300 frames are progressive to idet and only 3 top-first, so it shows no order against
    // the header, and the passes' label is kept.
    QCOMPARE(insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs).summary,
        Summary::Progressive);
}

// The passes are progressive and idet's calls interlaced in all rows, so the summary tells which
// of them was believed: progressive means the passes, interlaced means idet.
void TestInsight::codecsPairedBottomFirst_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<FieldOrder>("declared");
    QTest::addColumn<FieldOrder>("content"); // idet's call on every frame
    QTest::addColumn<QString>("summary");
    QTest::addColumn<FieldOrder>("playersPaired"); // the players' -field-dominance, if told

    using O = FieldOrder;
    // The player weaves these bottom-first whatever their header says: top-first fields pair
    // across frames, and the passes' progressive frames prove nothing
    QTest::newRow("FFV1, top-first")
        << u"ffv1"_s << O::TopFirst << O::TopFirst << u"interlaced"_s << O::Unknown;
    QTest::newRow("ProRes, top-first")
        << u"prores"_s << O::TopFirst << O::TopFirst << u"interlaced"_s << O::Unknown;
    // Only the header differs from the first FFV1 row, and the result is the same: for this codec
    // the declared order does not decide how the fields were paired.
    QTest::newRow("FFV1 flagged progressive, top-first")
        << u"ffv1"_s << O::Progressive << O::TopFirst << u"interlaced"_s << O::Unknown;
    // Paired in the content's own order: the passes' word stands, even against the header
    QTest::newRow("FFV1, bottom-first")
        << u"ffv1"_s << O::TopFirst << O::BottomFirst << u"progressive"_s << O::Unknown;
    // Other codecs pair as the header says
    QTest::newRow("MPEG-2, top-first as declared")
        << u"mpeg2video"_s << O::TopFirst << O::TopFirst << u"progressive"_s << O::Unknown;
    // The same header and content as the first FFV1 row, but without a codec name. The rule for
    // bottom-first codecs must not apply by default, so the summary turns from interlaced to
    // progressive.
    QTest::newRow("no codec known")
        << QString() << O::TopFirst << O::TopFirst << u"progressive"_s << O::Unknown;
    // Here the header decides: flagged progressive, the top-first fields were not paired in their
    // own order, so the passes' progressive frames do not count.
    QTest::newRow("H.264 flagged progressive, top-first")
        << u"h264"_s << O::Progressive << O::TopFirst << u"interlaced"_s << O::Unknown;
    // Told the stream's order, the players pair these as the content is woven: the passes'
    // progressive frames stand, unless the content's order is not the one they were told
    QTest::newRow("FFV1, top-first, paired top-first")
        << u"ffv1"_s << O::TopFirst << O::TopFirst << u"progressive"_s << O::TopFirst;
    QTest::newRow("ProRes, bottom-first, paired bottom-first")
        << u"prores"_s << O::BottomFirst << O::BottomFirst << u"progressive"_s << O::BottomFirst;
    // Header and content are those of the bottom-first FFV1 row above, which gives progressive.
    // Telling the players top-first turns it to interlaced, as the order they were told replaces
    // the codec's own.
    QTest::newRow("FFV1 declared top-first, bottom-first, paired top-first")
        << u"ffv1"_s << O::TopFirst << O::BottomFirst << u"interlaced"_s << O::TopFirst;
}

// Passes that pair every frame's fields, as top-first video of an intra-only codec gives them,
// against idet's interlaced call on every frame
void TestInsight::codecsPairedBottomFirst()
{
    QFETCH(QString, codec);
    QFETCH(FieldOrder, declared);
    QFETCH(FieldOrder, content);

    SyntheticSource source;
    source.add(ScanType::Progressive, 300);
    // Anything but top-first becomes bottom-first here, so the content column can hold only these
    // two orders.
    const IdetCall call
        = content == FieldOrder::TopFirst ? IdetCall::TopFirst : IdetCall::BottomFirst;
    // This has to follow add, so that there are frames to overwrite; all of them then get an
    // interlaced call in place of the synthetic one.
    for (IdetFrame &frame : source.idet)
        frame = {call, call, IdetRepeat::Neither};
    InsightInputs inputs;
    inputs.fps = ntsc;
    inputs.declared = declared;
    inputs.source.codec = codec;
    QFETCH(FieldOrder, playersPaired);
    inputs.playersPaired = playersPaired;
    // The counts must tell the same as the frames set above: 300 calls of one order for the 300
    // frames added.
    inputs.idet = IdetSummary {std::nullopt,
        content == FieldOrder::TopFirst ? IdetCounts {300, 0, 0, 0} : IdetCounts {0, 300, 0, 0}};
    inputs.idetFrames = IdetFrames::of(source.idet);
    const Insight insight
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);
    QTEST(summaryName(insight.summary), "summary");
    // The order found is idet's in all rows, including those where the header, the codec or the
    // players' setting says otherwise.
    QCOMPARE(insight.fieldOrder.content, content);
}

// The verdict stands in restsOn only where it agrees with the answer; where it does not, the why
// column holds the words that set it aside.
void TestInsight::answer_data()
{
    QTest::addColumn<QList<Segment>>("segments");
    QTest::addColumn<std::optional<Decision>>("verdict");
    QTest::addColumn<FieldOrder>("declared");
    QTest::addColumn<FieldOrder>("content");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("restsOn");
    QTest::addColumn<QString>("why"); // a part of it

    using S = ScanType;
    using O = FieldOrder;
    QTest::newRow("both agree") << QList<Segment> {{S::Interlaced, 0, 900}}
                                << verdictOf(Family::Interlaced, u"interlaced (7)"_s) << O::TopFirst
                                << O::TopFirst << u"interlaced, top-first"_s
                                << QStringList {u"timeline"_s, u"idet"_s, u"verdict"_s}
                                << u"agree"_s;
    // The verdict's one-entry rule against the timeline: the timeline is followed, and it says so
    QTest::newRow("the verdict disagrees")
        << QList<Segment> {{S::Progressive, 0, 900}}
        << verdictOf(Family::Telecine, u"telecine (1)"_s) << O::Progressive << O::Progressive
        << u"progressive"_s << QStringList {u"timeline"_s, u"idet"_s}
        << u"The verdict says telecine (1), but the timeline finds progressive"_s;
    // The fourth value of a segment is its pulldown, which the answer names between the family and
    // the field order.
    QTest::newRow("telecine names its pulldown")
        << QList<Segment> {{S::Telecine, 0, 900, Pulldown::TwoThreeThreeTwo}}
        << verdictOf(Family::Telecine, u"telecine (2)"_s) << O::TopFirst << O::TopFirst
        << u"telecine, 2:3:3:2, top-first"_s << QStringList {u"timeline"_s, u"idet"_s, u"verdict"_s}
        << u"agree"_s;
    // Only the header names the order
    QTest::newRow("an order idet cannot see")
        << QList<Segment> {{S::Interlaced, 0, 900}}
        << verdictOf(Family::Interlaced, u"interlaced (7)"_s) << O::BottomFirst << O::Unknown
        << u"interlaced, bottom-first (doubtful)"_s
        << QStringList {u"timeline"_s, u"idet"_s, u"verdict"_s} << u"agree"_s;
    // Nothing seen says otherwise where the rest cannot be told
    QTest::newRow("one family where the timeline can tell")
        << QList<Segment> {{S::Progressive, 0, 600}, {S::Undetermined, 600, 900}}
        << verdictOf(Family::Progressive, u"progressive"_s) << O::Progressive << O::Progressive
        << u"progressive"_s << QStringList {u"timeline"_s, u"idet"_s, u"verdict"_s}
        << u"cannot be told"_s;
    // Half progressive and half interlaced is answered as mixed. The verdict names just one of the
    // two families, so the answer does not rest on it.
    QTest::newRow("two families: mixed")
        << QList<Segment> {{S::Progressive, 0, 450}, {S::Interlaced, 450, 900}}
        << verdictOf(Family::Interlaced, u"interlaced (3)"_s) << O::TopFirst << O::TopFirst
        << u"mixed, top-first"_s << QStringList {u"timeline"_s, u"idet"_s} << u"finds mixed"_s;
    QTest::newRow("3:2 steps in the verdict's words")
        << QList<Segment> {{S::Telecine, 0, 900, Pulldown::ThreeTwo}}
        << verdictOf(Family::Telecine, u"telecine  3:2"_s) << O::TopFirst << O::TopFirst
        << u"telecine, 3:2, top-first"_s << QStringList {u"timeline"_s, u"idet"_s, u"verdict"_s}
        << u"agree"_s;
    // No answer's family is field-blended: the verdict is quoted, not followed
    QTest::newRow("field-blended verdict")
        << QList<Segment> {{S::Interlaced, 0, 900}}
        << verdictOf(Family::FieldBlended, u"field-blended"_s) << O::TopFirst << O::TopFirst
        << u"interlaced, top-first"_s << QStringList {u"timeline"_s, u"idet"_s}
        << u"The verdict says field-blended, but the timeline finds interlaced"_s;
    // A still picture gets no family from the verdict's rules either
    QTest::newRow("still") << QList<Segment> {{S::NoMotion, 0, 900}}
                           << verdictOf(Family::Telecine, u"telecine (1)"_s) << O::TopFirst
                           << O::Unknown << u"no-motion"_s << QStringList {} << u"not taken"_s;
}

void TestInsight::answer()
{
    QFETCH(QList<Segment>, segments);
    QFETCH(std::optional<Decision>, verdict);
    QFETCH(FieldOrder, declared);
    QFETCH(FieldOrder, content);
    FieldOrderFinding finding;
    finding.declared = declared;
    finding.content = content;
    Timeline timeline = timelineWith(segments);
    // Set by hand, as the timeline is built from segments and not from idet's frames. The rows
    // list idet among what the answer rests on, except for the still, which rests on nothing.
    timeline.withIdetCalls = true;
    const Answer answer = answerOf(summaryOf(timeline), timeline, finding, verdict);
    QTEST(answerText(answer), "text");
    QTEST(answer.restsOn, "restsOn");
    QFETCH(QString, why);
    // Only a part of the sentence is looked for, so its wording can change around that part; on a
    // failure the full text is printed.
    QVERIFY2(answer.why.contains(why), qPrintable(answer.why));
}

// An answer on a part of the source says what it rests on: the next step says the rest is
// unseen, and a telecine or progressive answer, whose chain is applied to the whole file, warns;
// the frames of the whole source are counted where it was played whole, else estimated
void TestInsight::partOfTheSource_data()
{
    // Types and frame counts alternate in one flat list, which is why the types are cast to int;
    // the test takes them out again in pairs.
    QTest::addColumn<QList<int>>("sections"); // ScanType, frames, ScanType, frames ...
    QTest::addColumn<AnalysedShare>("share");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<bool>("restsOnPart");
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<bool>("estimated");

    const QList<int> telecine {int(ScanType::Telecine), 600};
    const QList<int> progressive {int(ScanType::Progressive), 600};
    const QList<int> interlaced {int(ScanType::Interlaced), 600};
    AnalysedShare first;
    first.kind = AnalysedShare::Kind::Start;
    first.duration = 1200.0;
    first.ranges = {{0.0, 120.0}};
    // Two ranges of ten seconds, 20 s of 1200, which is about what the 600 frames fed to the
    // passes last: 20.02 s.
    AnalysedShare spread;
    spread.kind = AnalysedShare::Kind::Ranges;
    spread.duration = 1200.0;
    spread.ranges = {{100.0, 110.0}, {700.0, 710.0}};
    AnalysedShare whole;
    whole.duration = 600 / ntsc;

    // 20:00 at 30000/1001 fps: 35964 frames
    QTest::newRow("telecine on the first part")
        << telecine << first << u"telecine"_s << true << true << qint64(35964) << true;
    QTest::newRow("progressive on spread ranges")
        << progressive << spread << u"progressive"_s << true << true << qint64(35964) << true;
    QTest::newRow("interlaced on the first part: deinterlacing all harms nothing")
        << interlaced << first << u"interlaced"_s << false << true << qint64(35964) << true;
    // Duration times rate would come to 600 here too, so the number alone cannot show that the
    // frames were counted; the estimated flag does.
    QTest::newRow("telecine on the whole source")
        << telecine << whole << u"telecine"_s << false << false << qint64(600) << false;
    // 30 frames are about one second. The share is still a part and the frame count still an
    // estimate, but with no family found there is nothing to rest on that part, and no warning
    // either.
    QTest::newRow("too short on the first part: the note says to analyse more already")
        << QList<int> {int(ScanType::Telecine), 30} << first << u"too-short"_s << false << false
        << qint64(35964) << true;
}

void TestInsight::partOfTheSource()
{
    QFETCH(QList<int>, sections);
    QFETCH(AnalysedShare, share);
    SyntheticSource source;
    // Takes two entries at a time, a type and its length, and adds them one after the other; a
    // last entry without a partner is passed over.
    for (qsizetype i = 0; i + 1 < sections.size(); i += 2)
        source.add(ScanType(sections[i]), sections[i + 1]);
    InsightInputs inputs;
    inputs.fps = ntsc;
    inputs.share = share;
    inputs.source.duration = share.duration;
    inputs.source.declaredRate = ntsc;
    const Insight insight
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);

    QTEST(summaryName(insight.answer.family), "answer");
    const bool warned = std::any_of(insight.warnings.cbegin(), insight.warnings.cend(),
        [](const InsightWarning &w) { return w.code == u"partial-share"; });
    QTEST(warned, "warned");
    QTEST(insight.suggestion.restsOnPart, "restsOnPart");
    QFETCH(bool, restsOnPart);
    // Checks both ways: the note must say the rest is unseen when the answer rests on a part, and
    // must not say it otherwise.
    QCOMPARE(insight.suggestion.note.contains(u"the rest is unseen"_s), restsOnPart);
    if (restsOnPart) {
        QVERIFY2(insight.suggestion.note.contains(shareText(share)),
            qPrintable(insight.suggestion.note));
    }
    QTEST(insight.source.frames, "frames");
    QTEST(insight.source.framesEstimated, "estimated");
    QCOMPARE(insight.share, share);

    const QString text = explainText(u"clip.mpg"_s, u"telecine (19)"_s, insight);
    // This line follows the share, not restsOnPart: in the too-short row the note keeps silent
    // about the rest, yet the explanation still says it is unseen.
    const QString analysed = u"  analysed: "_s + shareText(share)
        + (share.isWhole() ? QString() : u"; the rest is unseen"_s) + u'\n';
    QVERIFY2(text.contains(analysed), qPrintable(text));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in this source file, and it must come after the
// class.
QTEST_GUILESS_MAIN(TestInsight)
#include "tst_insight.moc"

// The content's field order segment by segment: where it changes inside combed video, what the
// answer, the warnings and the chains then say, and what a crop does to the order the passes
// take the fields in.

#include "insight/segmentorder.h"
#include "insightfixture.h"
#include "report/answertext.h"
#include "run/player.h"
#include "run/playerrefusal.h"

using Calls = QList<QPair<int, IdetCall>>; // so many frames called so
Q_DECLARE_METATYPE(Calls)
Q_DECLARE_METATYPE(QList<FieldOrder>)
Q_DECLARE_METATYPE(QList<FieldOrderChange>)
Q_DECLARE_METATYPE(QList<ScanType>)

namespace {

IdetFrames idetOf(const Calls &calls)
{
    std::vector<IdetFrame> frames;
    for (const auto &[count, call] : calls) {
        for (int i = 0; i < count; ++i)
            frames.push_back({call, call, IdetRepeat::Neither});
    }
    return IdetFrames::of(frames);
}

// Telecined frames as idet calls them: two combed frames in five, the others whole
Calls telecined(int frames, IdetCall combed)
{
    Calls calls;
    for (int i = 0; i < frames / 5; ++i)
        calls << qMakePair(2, combed) << qMakePair(3, IdetCall::Progressive);
    return calls;
}

} // namespace

class TestSegmentOrder : public QObject
{
    Q_OBJECT

private slots:
    void orders_data();
    void orders();
    void answerNamesEachOrder_data();
    void answerNamesEachOrder();
    void insertOfTheOtherOrder();
    void insertThePassesPairedMisled_data();
    void insertThePassesPairedMisled();
    void chainsTakeEachSegmentsOrder();
    void cropTakesTheFieldsTopFirst_data();
    void cropTakesTheFieldsTopFirst();
};

void TestSegmentOrder::orders_data()
{
    QTest::addColumn<QList<Segment>>("segments");
    QTest::addColumn<Calls>("calls");
    QTest::addColumn<QList<Segment>>("expected");
    QTest::addColumn<QList<FieldOrder>>("orders");
    QTest::addColumn<QList<FieldOrderChange>>("changes");

    using S = ScanType;
    using O = FieldOrder;
    const IdetCall top = IdetCall::TopFirst;
    const IdetCall bottom = IdetCall::BottomFirst;
    const IdetCall progressive = IdetCall::Progressive;
    QTest::newRow("a bottom-first insert in top-first video")
        << QList<Segment> {{S::Interlaced, 0, 600}} << Calls {{240, top}, {150, bottom}, {210, top}}
        << QList<Segment> {{S::Interlaced, 0, 240}, {S::Interlaced, 240, 390},
               {S::Interlaced, 390, 600}}
        << QList<FieldOrder> {O::TopFirst, O::BottomFirst, O::TopFirst}
        << QList<FieldOrderChange> {{240, O::BottomFirst}, {390, O::TopFirst}};
    // A sharp still picture gets stray calls of the other order, and a short run of them
    Calls stray;
    for (int i = 0; i < 60; ++i)
        stray << qMakePair(6, top) << qMakePair(1, bottom);
    QTest::newRow("stray calls of the other order")
        << QList<Segment> {{S::Interlaced, 0, 440}} << (stray + Calls {{15, bottom}, {5, top}})
        << QList<Segment> {{S::Interlaced, 0, 440}} << QList<FieldOrder> {O::TopFirst}
        << QList<FieldOrderChange> {};
    QTest::newRow("telecine, its order changing")
        << QList<Segment> {{S::Telecine, 0, 600}} << (telecined(300, top) + telecined(300, bottom))
        << QList<Segment> {{S::Telecine, 0, 300}, {S::Telecine, 300, 600}}
        << QList<FieldOrder> {O::TopFirst, O::BottomFirst}
        << QList<FieldOrderChange> {{300, O::BottomFirst}};
    // Each combed segment has an order of its own; the change is where the second begins
    QTest::newRow("orders on both sides of progressive video")
        << QList<Segment> {{S::Interlaced, 0, 200}, {S::Progressive, 200, 300},
               {S::Interlaced, 300, 500}}
        << Calls {{200, top}, {100, progressive}, {200, bottom}}
        << QList<Segment> {{S::Interlaced, 0, 200}, {S::Progressive, 200, 300},
               {S::Interlaced, 300, 500}}
        << QList<FieldOrder> {O::TopFirst, O::Progressive, O::BottomFirst}
        << QList<FieldOrderChange> {{300, O::BottomFirst}};
    Calls alternating {{100, IdetCall::Undetermined}};
    for (int i = 0; i < 100; ++i)
        alternating << qMakePair(1, top) << qMakePair(1, bottom);
    QTest::newRow("no order where idet names none")
        << QList<Segment> {{S::NoMotion, 0, 100}, {S::Interlaced, 100, 300}} << alternating
        << QList<Segment> {{S::NoMotion, 0, 100}, {S::Interlaced, 100, 300}}
        << QList<FieldOrder> {O::Unknown, O::Unknown} << QList<FieldOrderChange> {};
    QTest::newRow("without idet's calls")
        << QList<Segment> {{S::Interlaced, 0, 600}} << Calls {}
        << QList<Segment> {{S::Interlaced, 0, 600}} << QList<FieldOrder> {O::Unknown}
        << QList<FieldOrderChange> {};
}

void TestSegmentOrder::orders()
{
    QFETCH(QList<Segment>, segments);
    QFETCH(Calls, calls);
    QFETCH(QList<Segment>, expected);
    QFETCH(QList<FieldOrder>, orders);
    Timeline timeline = timelineWith(segments);
    const IdetFrames idet = idetOf(calls);
    timeline.withIdetCalls = !idet.isEmpty();
    orderSegments(timeline, idet);
    // Telecined frames matched whole vote neither way: a change lies somewhere among them
    QCOMPARE(timeline.segments.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Segment &s = timeline.segments.at(i);
        QCOMPARE(s.type, expected.at(i).type);
        QVERIFY2(qAbs(s.firstFrame - expected.at(i).firstFrame) <= 2
                && qAbs(s.endFrame - expected.at(i).endFrame) <= 2,
            qPrintable(u"%1-%2"_s.arg(s.firstFrame).arg(s.endFrame)));
    }
    QList<FieldOrder> named;
    for (const Segment &s : timeline.segments)
        named.append(s.fieldOrder);
    QCOMPARE(named, orders);
    QFETCH(QList<FieldOrderChange>, changes);
    const QList<FieldOrderChange> found = fieldOrderChangesOf(timeline);
    QCOMPARE(found.size(), changes.size());
    for (qsizetype i = 0; i < changes.size(); ++i) {
        QCOMPARE(found.at(i).order, changes.at(i).order);
        QVERIFY(qAbs(found.at(i).frame - changes.at(i).frame) <= 2);
    }
    // The counts are idet's over each segment's own frames
    qint64 counted = 0;
    for (const Segment &s : timeline.segments) {
        const IdetCounts &c = s.fieldOrderCounts;
        counted += c.topFirst + c.bottomFirst + c.progressive + c.undetermined;
    }
    QCOMPARE(counted, qint64(idet.count()));
}

void TestSegmentOrder::answerNamesEachOrder_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("to the second")
        << 723.4 << u"interlaced, top-first, bottom-first from 00:12:03"_s;
    QTest::newRow("rounded up") << 723.6 << u"interlaced, top-first, bottom-first from 00:12:04"_s;
    QTest::newRow("past an hour") << 3723.0
                                  << u"interlaced, top-first, bottom-first from 01:02:03"_s;
}

void TestSegmentOrder::answerNamesEachOrder()
{
    QFETCH(double, seconds);
    Answer answer;
    answer.family = Summary::Interlaced;
    answer.fieldOrder = FieldOrder::TopFirst;
    answer.fieldOrderChanges = {{FieldOrder::BottomFirst, seconds}};
    QTEST(answerText(answer), "text");
}

// Both passes of top-first interlaced video with a bottom-first insert, as idet calls it
void TestSegmentOrder::insertOfTheOtherOrder()
{
    SyntheticSource source;
    source.add(ScanType::Interlaced, 600);
    for (int i = 240; i < 390; ++i)
        source.idet[size_t(i)]
            = {IdetCall::BottomFirst, IdetCall::BottomFirst, IdetRepeat::Neither};
    InsightInputs inputs;
    inputs.fps = ntsc;
    inputs.declared = FieldOrder::TopFirst;
    inputs.idet = IdetSummary {IdetCounts {450, 150, 0, 0}, IdetCounts {450, 150, 0, 0}};
    inputs.idetFrames = IdetFrames::of(source.idet);
    const Insight insight
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);

    QCOMPARE(insight.summary, Summary::Interlaced);
    QCOMPARE(answerText(insight.answer),
        u"interlaced, top-first, bottom-first from 00:00:08, top-first "
        "from 00:00:13"_s);
    QVERIFY(!insight.answer.fieldOrderDoubtful);
    QVERIFY2(codesOf(insight.warnings).contains(u"field-order-changes"_s),
        qPrintable(codesOf(insight.warnings).join(u' ')));
    QCOMPARE(insight.fieldOrder.changes,
        (QList<FieldOrderChange> {{240, FieldOrder::BottomFirst}, {390, FieldOrder::TopFirst}}));
    // Every frame deinterlaced in its own order, and each segment's chain in its own
    QCOMPARE(insight.suggestion.filter,
        u"bwdif=mode=send_frame:parity=tff:deint=all:enable='between(n,0,239)+between(n,390,599)',"
        "bwdif=mode=send_frame:parity=bff:deint=all:enable='between(n,240,389)',setfield=prog"_s);
    QCOMPARE(insight.suggestion.segments.size(), 3);
    QCOMPARE(insight.suggestion.segments.at(1).filter,
        u"setfield=bff,bwdif=mode=send_frame:parity=bff:deint=all,setfield=prog"_s);
    QCOMPARE(insight.suggestion.segments.at(2).filter,
        u"bwdif=mode=send_frame:parity=tff:deint=all,setfield=prog"_s);
}

void TestSegmentOrder::insertThePassesPairedMisled_data()
{
    QTest::addColumn<QList<Segment>>("segments");
    QTest::addColumn<Calls>("calls");
    QTest::addColumn<QList<ScanType>>("types");
    QTest::addColumn<QList<FieldOrderChange>>("changes");
    QTest::addColumn<int>("lag"); // frames idet's multi-frame call follows the single ones by

    using S = ScanType;
    using O = FieldOrder;
    const IdetCall top = IdetCall::TopFirst;
    const IdetCall bottom = IdetCall::BottomFirst;
    const IdetCall progressive = IdetCall::Progressive;
    // The passes took every frame's fields top-first; where the content is bottom-first they
    // paired each frame's own fields, and saw progressive video
    QTest::newRow("between combed segments")
        << QList<Segment> {{S::Interlaced, 0, 240}, {S::Progressive, 240, 390},
               {S::Interlaced, 390, 600}}
        << Calls {{240, top}, {150, bottom}, {210, top}}
        << QList<S> {S::Interlaced, S::Interlaced, S::Interlaced}
        << QList<FieldOrderChange> {{240, O::BottomFirst}, {390, O::TopFirst}} << 0;
    // At a file's start or end the same calls come from progressive video that moves a line a
    // field, as rolling credits can: such a part stays progressive
    QTest::newRow("to the file's end")
        << QList<Segment> {{S::Interlaced, 0, 400}, {S::Progressive, 400, 600}}
        << Calls {{400, top}, {200, bottom}} << QList<S> {S::Interlaced, S::Progressive}
        << QList<FieldOrderChange> {} << 0;
    QTest::newRow("from the file's start")
        << QList<Segment> {{S::Progressive, 0, 200}, {S::Interlaced, 200, 600}}
        << Calls {{200, bottom}, {400, top}} << QList<S> {S::Progressive, S::Interlaced}
        << QList<FieldOrderChange> {} << 0;
    // A 1.5 s insert, its segment a frame longer at each end, whose first frames idet's
    // multi-frame call still gives the old order, as it does where the order changes; and one
    // whose frames' calls split between the orders
    QTest::newRow("a short insert")
        << QList<Segment> {{S::Interlaced, 0, 199}, {S::Progressive, 199, 246},
               {S::Interlaced, 246, 445}}
        << Calls {{199, top}, {1, progressive}, {44, bottom}, {2, progressive}, {199, top}}
        << QList<S> {S::Interlaced, S::Interlaced, S::Interlaced}
        << QList<FieldOrderChange> {{200, O::BottomFirst}, {245, O::TopFirst}} << 3;
    // A 1.1 s insert whose segment starts three frames before it and ends one after
    QTest::newRow("a short insert, its segment off at both ends")
        << QList<Segment> {{S::Interlaced, 0, 177}, {S::Progressive, 177, 211},
               {S::Interlaced, 211, 400}}
        << Calls {{180, top}, {30, bottom}, {190, top}}
        << QList<S> {S::Interlaced, S::Interlaced, S::Interlaced}
        << QList<FieldOrderChange> {{180, O::BottomFirst}, {210, O::TopFirst}} << 3;
    Calls splitInsert {{200, top}};
    for (int i = 0; i < 22; ++i)
        splitInsert << qMakePair(1, bottom) << qMakePair(1, top);
    splitInsert << qMakePair(201, top);
    QTest::newRow("an insert called both ways")
        << QList<Segment> {{S::Interlaced, 0, 200}, {S::Progressive, 200, 245},
               {S::Interlaced, 245, 445}}
        << splitInsert << QList<S> {S::Interlaced, S::Progressive, S::Interlaced}
        << QList<FieldOrderChange> {} << 3;
    // Progressive video stays so: called progressive, or combed by both orders in turn, as idet
    // calls fine fast detail
    QTest::newRow("a progressive end")
        << QList<Segment> {{S::Interlaced, 0, 400}, {S::Progressive, 400, 600}}
        << Calls {{400, top}, {200, progressive}} << QList<S> {S::Interlaced, S::Progressive}
        << QList<FieldOrderChange> {} << 0;
    Calls split {{400, top}};
    for (int i = 0; i < 100; ++i)
        split << qMakePair(1, top) << qMakePair(1, bottom);
    QTest::newRow("a progressive end idet misreads")
        << QList<Segment> {{S::Interlaced, 0, 400}, {S::Progressive, 400, 600}} << split
        << QList<S> {S::Interlaced, S::Progressive} << QList<FieldOrderChange> {} << 0;
    QTest::newRow("progressive alone")
        << QList<Segment> {{S::Progressive, 0, 300}} << Calls {{300, bottom}}
        << QList<S> {S::Progressive} << QList<FieldOrderChange> {} << 0;
}

// Where the passes took every frame's fields in one order, a part of the other order looks
// progressive to them, and idet calls it combed in that other order on every frame
void TestSegmentOrder::insertThePassesPairedMisled()
{
    QFETCH(QList<Segment>, segments);
    QFETCH(Calls, calls);
    QFETCH(QList<ScanType>, types);
    QFETCH(QList<FieldOrderChange>, changes);
    QFETCH(int, lag);
    Timeline timeline = timelineWith(segments);
    std::vector<IdetFrame> frames = idetOf(calls).frames();
    for (std::size_t f = frames.size(); f-- > std::size_t(lag);)
        frames[f].multiple = frames[f - std::size_t(lag)].single;
    const IdetFrames idet = IdetFrames::of(frames);
    timeline.withIdetCalls = true;
    orderSegments(timeline, idet, FieldOrder::TopFirst);
    QList<ScanType> found;
    for (const Segment &s : std::as_const(timeline.segments))
        found.append(s.type);
    QCOMPARE(found, types);
    const QList<FieldOrderChange> named = fieldOrderChangesOf(timeline);
    QCOMPARE(named.size(), changes.size());
    for (qsizetype i = 0; i < changes.size(); ++i) {
        QCOMPARE(named.at(i).order, changes.at(i).order);
        QVERIFY(qAbs(named.at(i).frame - changes.at(i).frame) <= 2);
    }
}

// Telecined video with an interlaced insert of the other order: the matching takes the order of
// most of the combed frames, the insert is deinterlaced in its own
void TestSegmentOrder::chainsTakeEachSegmentsOrder()
{
    using S = ScanType;
    Timeline timeline
        = timelineWith({{S::Telecine, 0, 300}, {S::Interlaced, 300, 450}, {S::Telecine, 450, 700}});
    timeline.segments[0].fieldOrder = FieldOrder::TopFirst;
    timeline.segments[1].fieldOrder = FieldOrder::BottomFirst;
    timeline.segments[2].fieldOrder = FieldOrder::TopFirst;
    timeline.segments[0].pulldown = timeline.segments[2].pulldown = Pulldown::ThreeTwo;
    FieldOrderFinding finding;
    finding.declared = FieldOrder::TopFirst;
    finding.changes = fieldOrderChangesOf(timeline);
    QCOMPARE(finding.changes.size(), 2);
    const Suggestion suggestion = suggestionOf(Summary::Mixed, timeline, finding);
    QCOMPARE(suggestion.filter,
        u"fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:parity=tff:deint=interlaced:"
        "enable='not(between(n,300,449))',bwdif=mode=send_frame:parity=bff:deint=all:"
        "enable='between(n,300,449)',setfield=prog"_s);
    QCOMPARE(suggestion.segments.size(), 3);
    QCOMPARE(suggestion.segments.at(0).filter,
        u"fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:parity=tff:"
        "deint=interlaced,decimate,setfield=prog"_s);
    QCOMPARE(suggestion.segments.at(1).filter,
        u"setfield=bff,bwdif=mode=send_frame:parity=bff:deint=all,setfield=prog"_s);
}

// MPlayer's crop hands the filter pictures without their field flags, and pullup then takes
// the fields top-first, whatever the frames said. A picture is cropped where its height is not
// a multiple of four, at the bottom, so no line changes field.
void TestSegmentOrder::cropTakesTheFieldsTopFirst_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<FieldOrder>("order");
    QTest::addColumn<int>("cropped"); // the height the filter is given; 0: the whole

    for (const FieldOrder order : {FieldOrder::TopFirst, FieldOrder::BottomFirst}) {
        const char *name = order == FieldOrder::TopFirst ? "tff" : "bff";
        for (const auto &[height, cropped] : {std::pair {480, 0}, {486, 484}, {576, 0}, {1080, 0},
                 {1088, 0}, {481, 480}, {487, 484}, {1081, 1080}, {1083, 1080}}) {
            QTest::addRow("%d %s", height, name) << height << order << cropped;
        }
    }
}

void TestSegmentOrder::cropTakesTheFieldsTopFirst()
{
    QFETCH(int, height);
    QFETCH(FieldOrder, order);
    QFETCH(int, cropped);

    const PlayerCommand pass = analyseCommand(u"clip.mpg"_s, 1, 100.0, 0.0, 1);
    PlayerHeader header;
    header.picture = QSize(720, height);
    const PassRefusal refusal {PassRefusal::Kind::PictureHeight, u"height must be divisible"_s};
    const std::optional<PassMend> mend
        = height % 4 != 0 ? mendOf(pass, refusal, header) : std::nullopt;
    QCOMPARE(mend.has_value(), cropped > 0);
    InsightInputs inputs;
    inputs.declared = order;
    inputs.idet = IdetSummary {
        {}, order == FieldOrder::TopFirst ? IdetCounts {300, 0, 0, 0} : IdetCounts {0, 300, 0, 0}};
    if (mend) {
        QCOMPARE(mend->command.filteredPicture, QSize(720, cropped));
        // Cropped at the bottom: the picture keeps its first line, and each line its field
        const QStringList arguments = mend->command.arguments(Player {});
        QVERIFY2(arguments.join(u' ').contains(u"crop=720:%1:0:0,"_s.arg(cropped)),
            qPrintable(arguments.join(u' ')));
        inputs.notes.append(mend->note);
    }
    SyntheticSource source;
    source.add(ScanType::Interlaced, 300);
    const Insight insight
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);
    // The passes took the fields top-first: right for top-first video, misled by bottom-first
    QCOMPARE(insight.fieldOrder.passesTook, mend ? FieldOrder::TopFirst : FieldOrder::Unknown);
    QCOMPARE(insightrules::headerMisleadsThePasses(insight.fieldOrder),
        mend && order == FieldOrder::BottomFirst);
}

QTEST_GUILESS_MAIN(TestSegmentOrder)
#include "tst_segmentorder.moc"

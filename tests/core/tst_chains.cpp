// The next step of a source: the FFmpeg chains for the whole file and segment by segment.

#include "insightfixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <climits>
#include <cmath>

// Checks the FFmpeg filter chain suggested for a source, for the whole file and for the segments
// of a mixed timeline. Each table row gives segments with a declared and a content field order;
// suggestion() builds a timeline from them, lets summaryOf judge it, and hands both to
// suggestionOf together with the field order finding. The result is compared with the row's filter
// string and its number of segment chains. tooShortAdvice() looks at the wording of the note
// instead, for a clip too short to judge.
class TestChains : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs suggestion() once for each row that suggestion_data() adds. The pairing rests
    // on the _data suffix, so the two must be renamed together.
    void suggestion_data();
    void suggestion();
    void tooShortAdvice();
};

void TestChains::suggestion_data()
{
    // A segment's end is exclusive: {300, 600} holds frames 300 to 599, which is why the enable
    // expressions below say between(n,300,599), where both ends count.
    QTest::addColumn<QList<Segment>>("segments");
    QTest::addColumn<FieldOrder>("declared");
    // For combed material the content's order wins where it is known, and the declared one stands
    // in where it is not. If the two differ, setfield comes first in the chain, so that the
    // filters after it see the corrected order.
    QTest::addColumn<FieldOrder>("content");
    QTest::addColumn<QString>("filter");
    // Zero for a timeline of one segment. A mixed timeline gets one entry per segment, including
    // those that need no filter.
    QTest::addColumn<int>("segmentChains");

    using S = ScanType;
    using O = FieldOrder;
    QTest::newRow("progressive") << QList<Segment> {{S::Progressive, 0, 900}} << O::Progressive
                                 << O::Progressive << QString() << 0;
    QTest::newRow("progressive flagged interlaced")
        << QList<Segment> {{S::Progressive, 0, 900}} << O::TopFirst << O::Progressive
        << u"setfield=prog"_s << 0;
    QTest::newRow("interlaced") << QList<Segment> {{S::Interlaced, 0, 900}} << O::BottomFirst
                                << O::BottomFirst
                                << u"bwdif=mode=send_frame:parity=bff:deint=all,setfield=prog"_s
                                << 0;
    QTest::newRow("interlaced, order unknown")
        << QList<Segment> {{S::Interlaced, 0, 900}} << O::Unknown << O::Unknown
        << u"bwdif=mode=send_frame:parity=auto:deint=all,setfield=prog"_s << 0;
    QTest::newRow("interlaced, the header's order when the content shows none")
        << QList<Segment> {{S::Interlaced, 0, 900}} << O::TopFirst << O::Unknown
        << u"bwdif=mode=send_frame:parity=tff:deint=all,setfield=prog"_s << 0;
    // Matched, what stays combed at an edit deinterlaced, the repeated frame dropped
    const QString inverseTelecine = u"fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:"
                                    "parity=tff:deint=interlaced,decimate,setfield=prog"_s;
    // By default decimate drops one frame in five, which takes 3:2 pulldown back from five frames
    // to the four of the film.
    QTest::newRow("telecine") << QList<Segment> {{S::Telecine, 0, 900}} << O::TopFirst
                              << O::TopFirst << inverseTelecine << 0;
    QTest::newRow("telecine 2:3:3:2")
        << QList<Segment> {{S::Telecine, 0, 900, Pulldown::TwoThreeThreeTwo}} << O::TopFirst
        << O::TopFirst << inverseTelecine << 0;
    // A whole frame repeated: nothing to match
    QTest::newRow("telecine 2:2:2:4")
        << QList<Segment> {{S::Telecine, 0, 900, Pulldown::TwoTwoTwoFour}} << O::TopFirst
        << O::TopFirst << u"decimate,setfield=prog"_s << 0;
    // Here one frame in 25 is the repeat, so the cycle is given: 25 frames become 24.
    QTest::newRow("telecine 24p in 50i")
        << QList<Segment> {{S::Telecine, 0, 900, Pulldown::TwentyFourInFifty}} << O::TopFirst
        << O::TopFirst
        << u"fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:parity=tff:"
           "deint=interlaced,decimate=cycle=25,setfield=prog"_s
        << 0;
    QTest::newRow("telecine flagged progressive")
        << QList<Segment> {{S::Telecine, 0, 900}} << O::Progressive << O::TopFirst
        << u"setfield=tff,"_s + inverseTelecine << 0;
    QTest::newRow("interlaced with the wrong order declared")
        << QList<Segment> {{S::Interlaced, 0, 900}} << O::TopFirst << O::BottomFirst
        << u"setfield=bff,bwdif=mode=send_frame:parity=bff:deint=all,setfield=prog"_s << 0;
    // Without a steady cadence no frame can be dropped at a fixed interval, so the chain matches
    // and deinterlaces but has no decimate.
    QTest::newRow("irregular") << QList<Segment> {{S::Irregular, 0, 900}} << O::TopFirst
                               << O::TopFirst
                               << u"fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:"
                                  "parity=tff:deint=interlaced,setfield=prog"_s
                               << 0;
    QTest::newRow("mixed progressive and interlaced: the interlaced frames only")
        << QList<Segment> {{S::Progressive, 0, 300}, {S::Interlaced, 300, 600},
               {S::Progressive, 600, 700}, {S::Interlaced, 700, 900}}
        << O::TopFirst << O::TopFirst
        << u"bwdif=mode=send_frame:parity=tff:deint=all:enable='between(n,300,599)+between(n,"
           "700,899)',setfield=prog"_s
        << 4;
    // No decimate for the whole file: it would also take one in five of the 300 progressive
    // frames, which repeat nothing.
    QTest::newRow("mixed with telecine")
        << QList<Segment> {{S::Progressive, 0, 300}, {S::Telecine, 300, 900}} << O::TopFirst
        << O::TopFirst
        << u"fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:parity=tff:"
           "deint=interlaced,setfield=prog"_s
        << 2;
    // Matching leaves interlaced frames combed: they are deinterlaced whatever it finds
    QTest::newRow("mixed with telecine and interlaced")
        << QList<Segment> {{S::Progressive, 0, 300}, {S::Telecine, 300, 600},
               {S::Interlaced, 600, 900}}
        << O::TopFirst << O::TopFirst
        << u"fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:parity=tff:"
           "deint=interlaced:enable='not(between(n,600,899))',bwdif=mode=send_frame:parity=tff:"
           "deint=all:enable='between(n,600,899)',setfield=prog"_s
        << 3;
    // Nothing combed among what the timeline can tell: no chain (an empty enable expression is
    // one FFmpeg rejects)
    QTest::newRow("mixed with nothing to deinterlace")
        << QList<Segment> {{S::Progressive, 0, 600}, {S::Undetermined, 600, 900}} << O::TopFirst
        << O::TopFirst << QString() << 2;
    QTest::newRow("no motion") << QList<Segment> {{S::NoMotion, 0, 900}} << O::TopFirst
                               << O::Unknown << QString() << 0;
    // The segment is called interlaced, yet 50 frames are too few to act on, so no filter is
    // offered.
    QTest::newRow("too short") << QList<Segment> {{S::Interlaced, 0, 50}} << O::TopFirst
                               << O::TopFirst << QString() << 0;
    QTest::newRow("undetermined") << QList<Segment> {{S::Undetermined, 0, 900}} << O::TopFirst
                                  << O::TopFirst << QString() << 0;
}

void TestChains::suggestion()
{
    QFETCH(QList<Segment>, segments);
    QFETCH(FieldOrder, declared);
    QFETCH(FieldOrder, content);
    const Timeline timeline = timelineWith(segments);
    FieldOrderFinding finding;
    finding.declared = declared;
    finding.content = content;
    // The summary is derived from the same timeline, so the two arguments cannot contradict each
    // other.
    const Suggestion suggestion = suggestionOf(summaryOf(timeline), timeline, finding);
    QTEST(suggestion.filter, "filter");
    QTEST(int(suggestion.segments.size()), "segmentChains");
    // The note must be there even when the filter is empty.
    QVERIFY(!suggestion.note.isEmpty());
    if (!suggestion.segments.isEmpty()) {
        // Each mixed row opens with a progressive segment, so the first entry must be that
        // segment, with an empty chain. This also pins the entries to timeline order.
        QCOMPARE(suggestion.segments.first().segment, segments.first());
        QVERIFY(suggestion.segments.first().filter.isEmpty()); // progressive: nothing to do
    }
}

// A larger share is advised only where one is left to analyse
void TestChains::tooShortAdvice()
{
    // 45 frames come out as 1.5 s, which fits a rate of about 30 frames a second.
    const Timeline timeline = timelineWith({{ScanType::Progressive, 0, 45}});
    QCOMPARE(summaryOf(timeline), Summary::TooShort);
    const QString whole = suggestionOf(Summary::TooShort, timeline, {}, true).note;
    // The space before 1.5 keeps the text from matching inside a longer number such as 11.5.
    QVERIFY2(!whole.contains(u"larger share"_s) && whole.contains(u" 1.5 s "_s), qPrintable(whole));
    QVERIFY(suggestionOf(Summary::TooShort, timeline, {}, false).note.contains(u"larger share"_s));
}

// Runs the slots under a QCoreApplication, with no GUI. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestChains)
#include "tst_chains.moc"

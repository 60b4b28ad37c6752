// The comparison of a source's two passes: the figures, the verdict at the bounds of each rule,
// and the report text.

#include "cadencefixture.h"

#include "classification/classification.h"
#include "classification/report.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Feeds pairs of hand-built passes to classify(), figuresOf() and reportText() and compares the
// results with literal expectations. Each test slot reads its rows from the slot of the same name
// ending in _data. The rows of decide() mostly come in neighbours that sit just on either side of
// one threshold, so a shifted bound or a swapped comparison makes one of the two fail. The line
// count is set on the second pass only, and the shares of both passes are taken from it. The
// report tests compare text down to its CR LF, so any change of wording or number format shows up
// here.
const QString differing = u": x"_s; // an entry unlike the entries() default

// The decision has to be taken from the same two passes that are printed, because the text carries
// both their figures and the verdict.
QString reportOf(const CadenceStats &first, const CadenceStats &second)
{
    return reportText(first, second, classify(first, second));
}

// The figure lines of a report whose pattern counts are all 0, up to the telecine lines
QStringList zeroPatternLines(int lineCount)
{
    // Only the line count varies, since the counts are all 0. A count of 0 gives "0 of 0 (0%)", so
    // the report has to get by without dividing by it.
    const QString of = u" : 0 of "_s + QString::number(lineCount) + u" (0%)"_s;
    // The leading empty string makes the joined text begin with a CR LF. The empty string that
    // closes each kind's block in the loop becomes the blank line after it.
    QStringList lines {QString()};
    // The light block comes before the strong one, and within a block the second pass's three
    // counts, which carry no prefix, come before those of the first pass.
    for (const QString &kind : {u"light"_s, u"strong"_s}) {
        lines << u"  "_s + kind + u" affinity (0+) 0->1"_s + of
              << u"  "_s + kind + u" affinity (1+) 1->2"_s + of
              << u"  "_s + kind + u" affinity (2+) 2->3"_s + of
              << u"  first "_s + kind + u" affinity (0+) 0->1"_s + of
              << u"  first "_s + kind + u" affinity (1+) 1->2"_s + of
              << u"  first "_s + kind + u" affinity (2+) 2->3"_s + of
              << u"  first "_s + kind + u" affinity count: 0 (0%)"_s
              << u"  second "_s + kind + u" affinity count: 0 (0%)"_s << QString();
    }
    return lines;
}

// Used as a separator by join(), so no line break follows the last line and the verdict is the
// very end of the text.
const QString crlf = u"\r\n"_s;

} // namespace

// Qt Test calls the private slots in the order of their declaration. It runs a test slot once for
// each row of its _data slot, and a _data slot is not a test itself.
class TestClassification : public QObject
{
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
    void figures_data();
    void figures();
    void report_data();
    void report();
    void numberFormats_data();
    void numberFormats();
};

void TestClassification::decide_data()
{
    // Rows are streamed in the order of these columns, and each value must have exactly the
    // column's type. That is why the verdicts are written with _s, which makes them QString rather
    // than plain character pointers.
    QTest::addColumn<Pass>("first");
    QTest::addColumn<Pass>("second");
    // The number of the rule that decided. Verdict and step are both needed: progressive comes
    // from step 3 as well as step 18 with differing suffixes, and step 5 gives two verdicts.
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("verdict");

    // Two default passes have no lines and no entries, so every share is 0 and the result falls
    // through to step 18.
    QTest::newRow("nothing logged") << Pass() << Pass() << 18 << u"progressive"_s;

    // 3:2 pulldown that the linear blend of the second pass destroys
    QTest::newRow("first telecine 29.0 %")
        << Pass().telecine(290000) << Pass().lines(1000000) << 10 << u"telecine (3)"_s;
    // 290001 of 1000000 lines is 29.0001 %, just over the bound, while the row above with exactly
    // 29 % is not enough for step 1.
    QTest::newRow("first telecine 29.0001 %")
        << Pass().telecine(290001) << Pass().lines(1000000) << 1 << u"telecine  3:2"_s;
    // 2901 of 10000 lines keeps the first share over 29 %, so only the second pass's share
    // decides: 199 lines is 1.99 % and passes, 200 lines is 2 % and does not.
    QTest::newRow("second telecine 1.99 %")
        << Pass().telecine(2901) << Pass().lines(10000).telecine(199) << 1 << u"telecine  3:2"_s;
    QTest::newRow("second telecine 2.0 %")
        << Pass().telecine(2901) << Pass().lines(10000).telecine(200) << 18 << u"progressive"_s;

    // The passes saw different numbers of entries: more than half a percent of the lines each
    const Pass hundred = Pass().affinityEntries(entries(100)).breaksEntries(entries(100));
    // Half a percent of 1000 lines is 5 entries, and a difference of exactly 5 does not count yet.
    // The next row, with 6, crosses the bound.
    QTest::newRow("count deltas 5 and 5 of 1000 lines")
        << hundred << Pass().lines(1000).affinityEntries(entries(105)).breaksEntries(entries(105))
        << 18 << u"progressive"_s;
    QTest::newRow("count deltas 6 and 6, second pass longer")
        << hundred << Pass().lines(1000).affinityEntries(entries(106)).breaksEntries(entries(106))
        << 6 << u"interlaced (2)"_s;
    // The difference counts in both directions, but its sign matters: the same 6 entries give step
    // 6 when the second pass is longer and step 7 when it is shorter.
    QTest::newRow("count deltas 6 and 6, second pass shorter")
        << Pass().affinityEntries(entries(106)).breaksEntries(entries(106))
        << Pass().lines(1000).affinityEntries(entries(100)).breaksEntries(entries(100)) << 7
        << u"interlaced (3)"_s;
    // The breaks lists are 10 entries apart, well over the 5 allowed, but the affinity lists are
    // equally long. Both differences must exceed the bound before the count rules apply.
    QTest::newRow("only the breaks count differs")
        << hundred << Pass().lines(1000).affinityEntries(entries(100)).breaksEntries(entries(110))
        << 18 << u"progressive"_s;
    // With 700 lines the bound is 3.5 entries, so differences of 4 and 5 both exceed it. What
    // separates the two rows is the breaks growth against 2000 entries: 4 is 0.2 %, 5 is 0.25 %.
    const Pass twoThousand = Pass().affinityEntries(entries(2000)).breaksEntries(entries(2000));
    QTest::newRow("2000 breaks entries, delta 4")
        << twoThousand
        << Pass().lines(700).affinityEntries(entries(2004)).breaksEntries(entries(2004)) << 3
        << u"progressive (0)"_s;
    QTest::newRow("2000 breaks entries, delta 5")
        << twoThousand
        << Pass().lines(700).affinityEntries(entries(2004)).breaksEntries(entries(2005)) << 7
        << u"interlaced (3)"_s;
    // Copying the const pass lets the row add telecine lines without touching the one the other
    // rows share. The lists grow from 100 to 160 entries, and 60 exceeds the 50 allowed for 10000
    // lines, so the count rules apply; 1010 lines is 10.1 %.
    QTest::newRow("first telecine 10.1 %, second 0.99 %") << Pass(hundred).telecine(1010)
                                                          << Pass()
                                                                 .lines(10000)
                                                                 .telecine(99)
                                                                 .affinityEntries(entries(160))
                                                                 .breaksEntries(entries(160))
                                                          << 4 << u"telecine  (1)"_s;
    // Differs from the row above in a single second-pass line: 100 of 10000 is 1.0 %, which no
    // longer qualifies for step 4, and step 6 decides.
    QTest::newRow("first telecine 10.1 %, second 1.0 %") << Pass(hundred).telecine(1010)
                                                         << Pass()
                                                                .lines(10000)
                                                                .telecine(100)
                                                                .affinityEntries(entries(160))
                                                                .breaksEntries(entries(160))
                                                         << 6 << u"interlaced (2)"_s;
    // 14 of 80 lines is 17 %, yet the raw count is below 15
    const Pass blendSecond = Pass()
                                 .lines(80)
                                 .light(12, 0, 0)
                                 .strong(12, 0, 0)
                                 .affinityEntries(entries(11))
                                 .breaksEntries(entries(11));
    // The lists grow by one entry, more than the 0.4 that half a percent of 80 lines allows, and 5
    // telecine lines are 6.25 %. Step 5 then picks its verdict by the strong 0->1 count itself,
    // not by its share.
    QTest::newRow("raw strong 0->1 of 14") << Pass()
                                                  .telecine(5)
                                                  .light(12, 0, 0)
                                                  .strong(14, 0, 0)
                                                  .affinityEntries(entries(10))
                                                  .breaksEntries(entries(10))
                                           << blendSecond << 5 << u"telecine (2)"_s;
    // One strong line more than the row above changes the verdict while the step stays 5, which a
    // check of the step alone would miss.
    QTest::newRow("raw strong 0->1 of 15") << Pass()
                                                  .telecine(5)
                                                  .light(12, 0, 0)
                                                  .strong(15, 0, 0)
                                                  .affinityEntries(entries(10))
                                                  .breaksEntries(entries(10))
                                           << blendSecond << 5 << u"field-blended"_s;
    // 4 of 80 lines is exactly 5 %, which is not above the bound, so step 5 is passed over
    // although the strong count is 15.
    QTest::newRow("first telecine exactly 5 %") << Pass()
                                                       .telecine(4)
                                                       .light(12, 0, 0)
                                                       .strong(15, 0, 0)
                                                       .affinityEntries(entries(10))
                                                       .breaksEntries(entries(10))
                                                << blendSecond << 6 << u"interlaced (2)"_s;
    const Pass shorterSecond
        = Pass().lines(1000).affinityEntries(entries(100)).breaksEntries(entries(100));
    // The second pass is 10 entries shorter, where 5 are allowed. 15 telecine lines of 1000 are
    // 1.5 % and lead to step 8, while 30 are 3 % and lead to step 9.
    QTest::newRow("first telecine 1.5 %")
        << Pass().telecine(15).affinityEntries(entries(110)).breaksEntries(entries(110))
        << shorterSecond << 8 << u"interlaced (4)"_s;
    QTest::newRow("first telecine 3 %")
        << Pass().telecine(30).affinityEntries(entries(110)).breaksEntries(entries(110))
        << shorterSecond << 9 << u"mixed interlaced/progressive"_s;
    // The first lists are empty, so there is no length to measure the growth against. The result
    // is step 7, not the step 6 that a longer second pass gives in the rows above.
    QTest::newRow("growth against an empty first list")
        << Pass() << Pass().lines(1000).affinityEntries(entries(50)).breaksEntries(entries(50)) << 7
        << u"interlaced (3)"_s;
    // With no lines the allowed difference is 0, so a single extra entry in both lists is already
    // too much.
    QTest::newRow("no lines, one entry more")
        << Pass() << Pass().affinityEntries(entries(1)).breaksEntries(entries(1)) << 7
        << u"interlaced (3)"_s;

    // Equally many entries, compared position by position
    QTest::newRow("equal lists, every entry differs")
        << Pass().affinityEntries(entries(300))
        << Pass().lines(1000).affinityEntries(entries(300, differing)) << 11 << u"telecine (1)"_s;
    // One entry more exceeds nothing, as 5 are allowed for 1000 lines, but it makes the lists
    // unequal in length. They are then not compared by position, and the 300 differing entries
    // have no effect.
    QTest::newRow("unequal lists, every entry differs")
        << Pass().affinityEntries(entries(300))
        << Pass().lines(1000).affinityEntries(entries(301, differing)) << 18 << u"progressive"_s;
    // With 100 lines, counts and percentages are the same number. The delta is the first share
    // minus the second, so 8 against 0 reaches the bound and 7 does not.
    QTest::newRow("light delta 8")
        << Pass().light(8, 0, 0) << Pass().lines(100) << 12 << u"interlaced (5)"_s;
    QTest::newRow("light delta 7")
        << Pass().light(7, 0, 0) << Pass().lines(100) << 18 << u"progressive"_s;
    QTest::newRow("strong delta 8")
        << Pass().strong(0, 8, 0) << Pass().lines(100) << 13 << u"interlaced (6)"_s;
    // The second pass has the larger shares here, which makes both deltas negative. Step 20 needs
    // both of them to be low: in the next row the strong delta is -8 too, but the light one is 7.
    QTest::newRow("light and strong delta -8")
        << Pass() << Pass().lines(100).light(8, 0, 0).strong(8, 0, 0) << 20 << u"interlaced (11)"_s;
    QTest::newRow("light delta 7, strong delta -8")
        << Pass().light(7, 0, 0) << Pass().lines(100).strong(8, 0, 0) << 18 << u"progressive"_s;
    // Both deltas are -19, as in the next row, so the first pass's own shares decide: 11 % and 11
    // % give step 19, while a light share of exactly 10 % gives step 20.
    QTest::newRow("both first shares above 10 %")
        << Pass().light(11, 0, 0).strong(11, 0, 0)
        << Pass().lines(100).light(30, 0, 0).strong(30, 0, 0) << 19
        << u"mixed progressive / interlaced (1)"_s;
    QTest::newRow("first light share of exactly 10 %")
        << Pass().light(10, 0, 0).strong(11, 0, 0)
        << Pass().lines(100).light(30, 0, 0).strong(30, 0, 0) << 20 << u"interlaced (11)"_s;

    // A light delta of -13 keeps step 11 from deciding on the differing entries
    const Pass lightSecond = Pass().lines(1000).light(130, 0, 0);
    // 230 differing and 70 equal entries make 300, as many as the first pass has, so the lists are
    // compared: 230 of 1000 lines is 23 %. The share is taken of the lines, not of the 300
    // entries.
    QTest::newRow("affinity differ 23 %")
        << Pass().affinityEntries(entries(300))
        << Pass(lightSecond).affinityEntries(entries(230, differing) + entries(70)) << 14
        << u"interlaced (7)"_s;
    QTest::newRow("affinity differ 22.9 %")
        << Pass().affinityEntries(entries(300))
        << Pass(lightSecond).affinityEntries(entries(229, differing) + entries(71)) << 18
        << u"progressive"_s;
    // The same 230 entries differ, but 71 equal ones make the list 301 long, so there is no
    // comparison and step 14 cannot apply.
    QTest::newRow("unequal lists that would differ 23 %")
        << Pass().affinityEntries(entries(300))
        << Pass(lightSecond).affinityEntries(entries(230, differing) + entries(71)) << 18
        << u"progressive"_s;
    // The breaks lists have a lower bound than the affinity lists: 180 of 1000 lines, 18 %, is
    // enough for step 15, and 179 is not.
    QTest::newRow("breaks differ 18 %")
        << Pass().breaksEntries(entries(300))
        << Pass().lines(1000).breaksEntries(entries(180, differing) + entries(120)) << 15
        << u"interlaced (8)"_s;
    QTest::newRow("breaks differ 17.9 %")
        << Pass().breaksEntries(entries(300))
        << Pass().lines(1000).breaksEntries(entries(179, differing) + entries(121)) << 18
        << u"progressive"_s;

    // One pattern that the linear blend makes vanish; the shares of all patterns stay alike
    QTest::newRow("first light 1->2 share 19 %")
        << Pass().light(0, 19, 0) << Pass().lines(100).light(19, 0, 0) << 16 << u"interlaced (9)"_s;
    // Both passes hold 18 light lines, so the delta is 0 and no earlier rule steps in. The pattern
    // vanishes in the second pass, but its first share is one short of the 19 % needed.
    QTest::newRow("first light 1->2 share 18 %")
        << Pass().light(0, 18, 0) << Pass().lines(100).light(18, 0, 0) << 18 << u"progressive"_s;
    // The second pass still has 17 + 2 = 19 light lines, so the delta stays 0. A remaining share
    // of 2 % is too much for the pattern to count as vanished.
    QTest::newRow("second light 1->2 share 2 %")
        << Pass().light(0, 19, 0) << Pass().lines(100).light(17, 2, 0) << 18 << u"progressive"_s;
    QTest::newRow("first strong 2->3 share 19 %")
        << Pass().strong(0, 0, 19) << Pass().lines(100).strong(19, 0, 0) << 17
        << u"interlaced (10)"_s;
}

void TestClassification::decide()
{
    QFETCH(Pass, first);
    QFETCH(Pass, second);
    QFETCH(int, step);
    QFETCH(QString, verdict);

    // The same classification goes into the report below, so the text is checked against the
    // decision that was just compared.
    const Classification classification = classify(first, second);
    QCOMPARE(classification.decision.verdict, verdict);
    QCOMPARE(int(classification.decision.step), step);

    // The report ends with the verdict
    const QString report = reportText(first, second, classification);
    // Step 1 writes the two telecine shares in brackets on the verdict's line, so no blank line
    // comes directly before the arrow as it does for the other steps.
    if (step == 1)
        QVERIFY(report.endsWith(QString(u") => "_s + verdict)));
    else
        QVERIFY(report.endsWith(QString(u"\r\n\r\n => "_s + verdict)));
}

void TestClassification::figures_data()
{
    // The first light share is kept as a double and the second as a whole number, and the deltas
    // are whole numbers too. The column types mirror that difference.
    QTest::addColumn<Pass>("first");
    QTest::addColumn<Pass>("second");
    QTest::addColumn<double>("firstLightPercent");
    QTest::addColumn<int>("secondLightPercent");
    QTest::addColumn<int>("lightDelta");
    QTest::addColumn<int>("strongDelta");

    // 120 + 110 + 100 = 330 of 1600 lines is 20.625 %. The second pass has 105 lines, 6.5625 %,
    // cut to 6 before the subtraction; 20.625 - 6 = 14.625 then becomes 14.
    QTest::newRow("20.625 - 6") << Pass().light(120, 110, 100)
                                << Pass().lines(1600).light(40, 35, 30) << 20.625 << 6 << 14 << 0;
    // toward zero, where rounding down would give -5
    QTest::newRow("5.7 - 10") << Pass().light(57, 0, 0).strong(0, 57, 0)
                              << Pass().lines(1000).light(100, 0, 0).strong(0, 0, 100) << 5.7 << 10
                              << -4 << -4;
    // Rounding to the nearest would give 13. The delta is built from the truncated 12, hence -12.
    QTest::newRow("12.99 % is 12")
        << Pass() << Pass().lines(10000).light(0, 1299, 0) << 0.0 << 12 << -12 << 0;
    // Patterns were counted, but there are no lines to relate them to. Every figure is then 0
    // instead of the result of a division by zero.
    QTest::newRow("no lines") << Pass().light(5, 5, 5).strong(5, 0, 0) << Pass().light(1, 0, 0)
                              << 0.0 << 0 << 0 << 0;
}

void TestClassification::figures()
{
    QFETCH(Pass, first);
    QFETCH(Pass, second);
    QFETCH(double, firstLightPercent);
    QFETCH(int, secondLightPercent);
    QFETCH(int, lightDelta);
    QFETCH(int, strongDelta);

    const Figures f = figuresOf(first, second);
    // QCOMPARE compares doubles with a relative tolerance, so an expected 0 is met by exactly 0
    // only.
    QCOMPARE(f.firstLightPercent, firstLightPercent);
    QCOMPARE(f.secondLightPercent, secondLightPercent);
    QCOMPARE(f.lightDelta, lightDelta);
    QCOMPARE(f.strongDelta, strongDelta);
}

// clang-format off: one report line a line
void TestClassification::report_data()
{
    QTest::addColumn<Pass>("first");
    QTest::addColumn<Pass>("second");
    QTest::addColumn<QStringList>("lines"); // the text's lines, without their CR LF

    // 180 affinity and 90 breaks entries of 400 differ; a light delta of 14 decides
    QTest::newRow("interlaced (5)")
        << Pass()
               .light(120, 110, 100)
               .strong(60, 50, 40)
               .telecine(3)
               .full(5, 4)
               .affinityEntries(entries(400))
               .breaksEntries(entries(400))
        << Pass()
               .lines(1600)
               .light(40, 35, 30)
               .strong(10, 8, 6)
               .telecine(1)
               .full(2, 1)
               .affinityEntries(entries(180, differing) + entries(220))
               .breaksEntries(entries(310) + entries(90, differing))
        << QStringList {QString(), u"  light affinity (0+) 0->1 : 40 of 1600 (2%)"_s,
               u"  light affinity (1+) 1->2 : 35 of 1600 (2%)"_s,
               u"  light affinity (2+) 2->3 : 30 of 1600 (1%)"_s,
               u"  first light affinity (0+) 0->1 : 120 of 1600 (7%)"_s,
               u"  first light affinity (1+) 1->2 : 110 of 1600 (6%)"_s,
               u"  first light affinity (2+) 2->3 : 100 of 1600 (6%)"_s,
               u"  first light affinity count: 330 (20%)"_s,
               u"  second light affinity count: 105 (6%)"_s, QString(),
               u"  strong affinity (0+) 0->1 : 10 of 1600 (0%)"_s,
               u"  strong affinity (1+) 1->2 : 8 of 1600 (0%)"_s,
               u"  strong affinity (2+) 2->3 : 6 of 1600 (0%)"_s,
               u"  first strong affinity (0+) 0->1 : 60 of 1600 (3%)"_s,
               u"  first strong affinity (1+) 1->2 : 50 of 1600 (3%)"_s,
               u"  first strong affinity (2+) 2->3 : 40 of 1600 (2%)"_s,
               u"  first strong affinity count: 150 (9%)"_s,
               u"  second strong affinity count: 24 (1%)"_s, QString(),
               u"  telecine 3:2 percentage (first): 3(0.1875)"_s,
               u"  telecine 3:2 percentage (second): 1(0)"_s, u"  Full light first: 5"_s,
               u"  Full light second: 2"_s, u"  Full strong first: 4"_s,
               u"  Full strong second: 1"_s, QString(), u"  m_firstAffinity.count(): 400"_s,
               u"  secondAffinity.count(): 400"_s, u"  affinityDiffer: 180(11%)"_s, QString(),
               u"  m_firstBreaks.count(): 400"_s, u"  secondBreaks.count(): 400"_s,
               u"  breakDiffer: 90(5%)"_s, QString(), u" => interlaced (5)"_s};

    // 30 % against 1.5 %; the affinity lists differ in length, so they are not compared
    QTest::newRow("telecine 3:2")
        << Pass().telecine(60).full(1, 0).affinityEntries(entries(50)).breaksEntries(entries(50))
        << Pass()
               .lines(200)
               .telecine(3)
               .affinityEntries(entries(49))
               .breaksEntries(entries(43) + entries(7, differing))
        << zeroPatternLines(200)
            + QStringList {u"  telecine 3:2 percentage (first): 60(30)"_s,
                u"  telecine 3:2 percentage (second): 3(1)"_s, u"  Full light first: 1"_s,
                u"  Full light second: 0"_s, u"  Full strong first: 0"_s,
                u"  Full strong second: 0"_s, QString(), u"  m_firstAffinity.count(): 50"_s,
                u"  secondAffinity.count(): 49"_s, QString(), u"  m_firstBreaks.count(): 50"_s,
                u"  secondBreaks.count(): 50"_s, u"  breakDiffer: 7(3%)"_s, QString(),
                u"(firstTelecinePercent: 30 vs. telecinePercent: 1.5) => telecine  3:2"_s};

    // Two empty lists are equally long, so both comparisons are written
    QTest::newRow("nothing logged") << Pass() << Pass()
                                    << zeroPatternLines(0)
            + QStringList {u"  telecine 3:2 percentage (first): 0(0)"_s,
                u"  telecine 3:2 percentage (second): 0(0)"_s, u"  Full light first: 0"_s,
                u"  Full light second: 0"_s, u"  Full strong first: 0"_s,
                u"  Full strong second: 0"_s, QString(), u"  m_firstAffinity.count(): 0"_s,
                u"  secondAffinity.count(): 0"_s, u"  affinityDiffer: 0(0%)"_s, QString(),
                u"  m_firstBreaks.count(): 0"_s, u"  secondBreaks.count(): 0"_s,
                u"  breakDiffer: 0(0%)"_s, QString(), u" => progressive"_s};

    // The affinity lists both have 3 entries, so their comparison is printed even though it found
    // nothing. The breaks lists have 2 and 3, so the breakDiffer line is left out altogether.
    QTest::newRow("breaks lists of unequal length")
        << Pass().affinityEntries(entries(3)).breaksEntries(entries(2))
        << Pass().lines(10).affinityEntries(entries(3)).breaksEntries(entries(3))
        << zeroPatternLines(10)
            + QStringList {u"  telecine 3:2 percentage (first): 0(0)"_s,
                u"  telecine 3:2 percentage (second): 0(0)"_s, u"  Full light first: 0"_s,
                u"  Full light second: 0"_s, u"  Full strong first: 0"_s,
                u"  Full strong second: 0"_s, QString(), u"  m_firstAffinity.count(): 3"_s,
                u"  secondAffinity.count(): 3"_s, u"  affinityDiffer: 0(0%)"_s, QString(),
                u"  m_firstBreaks.count(): 2"_s, u"  secondBreaks.count(): 3"_s, QString(),
                u" => progressive"_s};
}
// clang-format on

void TestClassification::report()
{
    QFETCH(Pass, first);
    QFETCH(Pass, second);
    QFETCH(QStringList, lines);
    // Compares the whole text at once, so a missing blank line or a line in the wrong place fails
    // as surely as a wrong figure.
    QCOMPARE(reportOf(first, second), lines.join(crlf));
}

// The first pass's 3:2 share in the six-digit general form, the second's truncated
void TestClassification::numberFormats_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("firstSteps");
    QTest::addColumn<int>("secondSteps");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("secondLine");
    QTest::addColumn<QString>("lastLine");

    QTest::newRow("30 and 1.5")
        << 200 << 60 << 3 << u"telecine 3:2 percentage (first): 60(30)"_s
        << u"telecine 3:2 percentage (second): 3(1)"_s
        << u"(firstTelecinePercent: 30 vs. telecinePercent: 1.5) => telecine  3:2"_s;
    // One of three lines is 33.3333 % with six significant digits, and the verdict line shows the
    // share in the same form.
    QTest::newRow("100/3") << 3 << 1 << 0 << u"telecine 3:2 percentage (first): 1(33.3333)"_s
                           << u"telecine 3:2 percentage (second): 0(0)"_s
                           << u"(firstTelecinePercent: 33.3333 vs. telecinePercent: 0) => "
                              u"telecine  3:2"_s;
    QTest::newRow("200/3") << 3 << 2 << 0 << u"telecine 3:2 percentage (first): 2(66.6667)"_s
                           << u"telecine 3:2 percentage (second): 0(0)"_s
                           << u"(firstTelecinePercent: 66.6667 vs. telecinePercent: 0) => "
                              u"telecine  3:2"_s;
    // Both passes have 1 line of 1600, yet the first prints 0.0625 and the second 0. The shares
    // are far too small for step 1, so the last line holds just the verdict.
    QTest::newRow("0.0625") << 1600 << 1 << 1 << u"telecine 3:2 percentage (first): 1(0.0625)"_s
                            << u"telecine 3:2 percentage (second): 1(0)"_s << u" => progressive"_s;
    QTest::newRow("1e-05") << 10000000 << 1 << 0 << u"telecine 3:2 percentage (first): 1(1e-05)"_s
                           << u"telecine 3:2 percentage (second): 0(0)"_s << u" => progressive"_s;
    // The second share appears in two forms within one report: cut to 1 in its own line, but as
    // 1.99 in the verdict line.
    QTest::newRow("second 1.99 truncated")
        << 10000 << 3000 << 199 << u"telecine 3:2 percentage (first): 3000(30)"_s
        << u"telecine 3:2 percentage (second): 199(1)"_s
        << u"(firstTelecinePercent: 30 vs. telecinePercent: 1.99) => telecine  3:2"_s;
    // 1 of 10000000 lines is 0.00001 %, which the general form writes with an exponent.
    QTest::newRow("1e-05 in the verdict line")
        << 10000000 << 3000000 << 1 << u"telecine 3:2 percentage (first): 3000000(30)"_s
        << u"telecine 3:2 percentage (second): 1(0)"_s
        << u"(firstTelecinePercent: 30 vs. telecinePercent: 1e-05) => telecine  3:2"_s;
}

void TestClassification::numberFormats()
{
    QFETCH(int, lineCount);
    QFETCH(int, firstSteps);
    QFETCH(int, secondSteps);
    QFETCH(QString, firstLine);
    QFETCH(QString, secondLine);
    QFETCH(QString, lastLine);

    const QString text
        = reportOf(Pass().telecine(firstSteps), Pass().lines(lineCount).telecine(secondSteps));
    // The CR LF on both sides and the two-space indent make the search match two complete,
    // adjacent lines, so extra digits after a number cannot slip through.
    const QString telecineLines = u"\r\n  "_s + firstLine + u"\r\n  "_s + secondLine + u"\r\n"_s;
    QVERIFY2(text.contains(telecineLines), qPrintable(text));
    // The blank line before it is part of the check, which shows that nothing else stands on the
    // verdict's line.
    QVERIFY2(text.endsWith(QString(u"\r\n\r\n"_s + lastLine)), qPrintable(text));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because a class with Q_OBJECT defined in a source file needs its generated code in the same
// file.
QTEST_GUILESS_MAIN(TestClassification)
#include "tst_classification.moc"

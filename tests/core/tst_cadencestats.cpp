// The cadence statistics of a pass's retained lines: groups opened by a status line and closed by
// a duration line, the affinity patterns, the 3:2 steps and the entry lists.

#include "cadencefixture.h"

#include "cadence/cadencestats.h"
#include "cadence/pullupcapture.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks what statistics a list of player lines comes to, against expectations written out by
// hand. The data method fills a table of input lines and expected results, and Qt Test runs the
// check once for each row. Every row takes two paths, the whole list in one call and line by line
// through an object already used and cleared, and both must end in the same statistics.
class TestCadenceStats : public QObject
{
    Q_OBJECT

private slots:
    void evaluate_data();
    void evaluate();
};

void TestCadenceStats::evaluate_data()
{
    QTest::addColumn<QStringList>("lines");
    // Calls a row leaves out keep the values of a plain Pass(), which is also what no lines at all
    // must give. A row with lines(6) alone thus also expects no 3:2 step.
    QTest::addColumn<Pass>("stats");

    // clang-format off
    // Worked out by hand, line by line: 1 and 6 stand outside a group; 3 and 8 are the evaluated
    // affinity lines, 4 and 9 the breaks lines; 10 is a 2 after the 3 of line 5; 12 a 2 after 2
    QTest::newRow("twelve lines")
        << QStringList{u"affinity: .0++1..2..3."_s,
                       u"V:   0.0    1/  1"_s,
                       u"affinity: .0++1..2+.3."_s,
                       u"breaks:   .0..1..2..3."_s,
                       u"duration: 3"_s,
                       u"affinity: .0+.1+.2+.3."_s,
                       u"V:   0.1    2/  2"_s,
                       u"affinity: .0+.1+.2+.3."_s,
                       u"breaks:   .0..1..2..3."_s,
                       u"duration: 2"_s,
                       u"V:   0.2    3/  3"_s,
                       u"duration: 2"_s}
        << Pass()
               .lines(12)
               .light(1, 1, 2)
               .strong(1, 0, 0)
               .telecine(1)
               .full(1, 0)
               .affinityEntries({u": .0++1..2+.3."_s, u": .0+.1+.2+.3."_s})
               .breaksEntries({u":   .0..1..2..3."_s, u":   .0..1..2..3."_s});
    // clang-format on

    QTest::newRow("no lines") << QStringList {} << Pass();
    // The 3 comes before any status line and is not remembered, so the closing 2 has nothing to
    // follow and makes no step. All five lines still count as lines.
    QTest::newRow("before the first status line") << QStringList {u"affinity: .0++1..2..3."_s,
        u"breaks:   .0..1..2..3."_s, u"duration: 3"_s, u"V:   0.0    1/  1"_s, u"duration: 2"_s}
                                                  << Pass().lines(5);
    // The second group is never closed, yet its affinity line counts: evaluation must not depend
    // on a duration line arriving.
    QTest::newRow("after a duration line until the next status line")
        << QStringList {u"V: 0.0"_s, u"duration: 1"_s, u"affinity: .0++1..2..3."_s,
               u"breaks:   |0..1."_s, u"V: 0.1"_s, u"affinity: .0+.1..2..3."_s}
        << Pass().lines(6).light(1, 0, 0).affinityEntries({u": .0+.1..2..3."_s});
    QTest::newRow("several affinity lines in one group")
        << QStringList {u"V: 0.0"_s, u"affinity: .0+.1..2..3."_s, u"affinity: .0..1+.2..3."_s,
               u"V: 0.1"_s, u"affinity: .0..1..2++3."_s, u"duration: 1"_s}
        << Pass().lines(6).light(1, 1, 0).strong(0, 0, 1).affinityEntries(
               {u": .0+.1..2..3."_s, u": .0..1+.2..3."_s, u": .0..1..2++3."_s});

    // Only a 2 after a 3 is a step, not a 3 after a 2: four durations give two steps. The last
    // line also shows that no space is needed after the colon.
    QTest::newRow("durations 3, 2, 3, 2") << QStringList {u"V:"_s, u"duration: 3"_s, u"V:"_s,
        u"duration: 2"_s, u"V:"_s, u"duration: 3"_s, u"V:"_s, u"duration:2"_s}
                                          << Pass().lines(8).telecine(2);
    QTest::newRow("durations 3, 3, 2") << QStringList {u"V:"_s, u"duration: 3"_s, u"V:"_s,
        u"duration: 3"_s, u"V:"_s, u"duration: 2"_s}
                                       << Pass().lines(6).telecine(1);
    // The 0 takes the place of the remembered 3, so the 2 after it is no step. An unreadable
    // duration inside a group, as in the next row, breaks the sequence likewise.
    QTest::newRow("durations 3, 0, 2") << QStringList {u"V:"_s, u"duration: 3"_s, u"V:"_s,
        u"duration: 0"_s, u"V:"_s, u"duration: 2"_s}
                                       << Pass().lines(6);
    QTest::newRow("no number between 3 and 2") << QStringList {u"V:"_s, u"duration: 3"_s, u"V:"_s,
        u"duration: x"_s, u"V:"_s, u"duration: 2"_s}
                                               << Pass().lines(6);
    QTest::newRow("2.0 is no whole number")
        << QStringList {u"V:"_s, u"duration: 3"_s, u"V:"_s, u"duration: 2.0"_s} << Pass().lines(4);
    // 2^32 + 2 read with wrap-around would be a 2
    QTest::newRow("value beyond 32 bits") << QStringList {u"V:"_s, u"duration: 3"_s, u"V:"_s,
        u"duration: 4294967298"_s} << Pass().lines(4);
    // Here the 0 stands after its group has closed, so it is ignored and the 3 is still the last
    // duration when the 2 comes.
    QTest::newRow("duration line outside a group between 3 and 2")
        << QStringList {u"V:"_s, u"duration: 3"_s, u"duration: 0"_s, u"V:"_s, u"duration: 2"_s}
        << Pass().lines(5).telecine(1);
    QTest::newRow("status line without a duration between 3 and 2") << QStringList {u"V:"_s,
        u"duration: 3"_s, u"V:"_s, u"V:"_s, u"duration: 2"_s} << Pass().lines(5).telecine(1);

    // "0++" also begins with "0+", so a light mark must not be counted where a second plus
    // follows.
    QTest::newRow("0++ is strong only")
        << QStringList {u"V:"_s, u"affinity: .0++1..2..3."_s}
        << Pass().lines(2).strong(1, 0, 0).affinityEntries({u": .0++1..2..3."_s});
    QTest::newRow(".0+.1..2..3. is light 0->1 only")
        << QStringList {u"V:"_s, u"affinity: .0+.1..2..3."_s}
        << Pass().lines(2).light(1, 0, 0).affinityEntries({u": .0+.1..2..3."_s});
    QTest::newRow("full light") << QStringList {u"V:"_s, u"affinity: .0+.1+.2+.3."_s}
                                << Pass().lines(2).light(1, 1, 1).full(1, 0).affinityEntries(
                                       {u": .0+.1+.2+.3."_s});
    QTest::newRow("full strong") << QStringList {u"V:"_s, u"affinity: .0++1++2++3."_s}
                                 << Pass().lines(2).strong(1, 1, 1).full(0, 1).affinityEntries(
                                        {u": .0++1++2++3."_s});
    // The line holds both whole patterns. Field by field the strong marks win, giving strong(1, 1,
    // 1) and no light; for the whole pattern the light one wins, giving full(1, 0).
    QTest::newRow("full light is not also full strong")
        << QStringList {u"V:"_s, u"affinity: .0+.1+.2+.3 0++1++2++3"_s}
        << Pass().lines(2).strong(1, 1, 1).full(1, 0).affinityEntries(
               {u": .0+.1+.2+.3 0++1++2++3"_s});

    // Nothing follows these marks, so looking for the next character must cope with the end of the
    // line.
    QTest::newRow("marks at the line's end")
        << QStringList {u"V:"_s, u"affinity: 2+"_s, u"V:"_s, u"affinity: 1++"_s}
        << Pass().lines(4).light(0, 0, 1).strong(0, 1, 0).affinityEntries({u": 2+"_s, u": 1++"_s});
    QTest::newRow("every field marked, neither whole pattern")
        << QStringList {u"V:"_s, u"affinity: 2+ 1+ 0+"_s}
        << Pass().lines(2).light(1, 1, 1).affinityEntries({u": 2+ 1+ 0+"_s});
    // Trailing spaces are dropped; a line without a colon is kept from its first character.
    QTest::newRow("entries from the first colon on")
        << QStringList {u"V:"_s, u"affinity: a:b"_s, u"breaks:   .0..1.  "_s, u"breaks"_s,
               u"breaks  .0..1.  "_s}
        << Pass()
               .lines(5)
               .affinityEntries({u": a:b"_s})
               .breaksEntries({u":   .0..1."_s, u"breaks"_s, u"breaks  .0..1."_s});
    // "Duration: 3" must not close the group: "v: 1" would not open another, and the last affinity
    // line would be lost.
    QTest::newRow("keywords are case-sensitive prefixes")
        << QStringList {u"V:"_s, u"Affinity: .0++1..2..3."_s, u"xbreaks: .0."_s, u"Duration: 3"_s,
               u"v: 1"_s, u"affinity: .0+.1..2..3."_s}
        << Pass().lines(6).light(1, 0, 0).affinityEntries({u": .0+.1..2..3."_s});
}

void TestCadenceStats::evaluate()
{
    QFETCH(QStringList, lines);
    QFETCH(Pass, stats);
    // The leading colons are needed: inside the class, plain evaluate names this test slot and
    // hides the free function.
    QCOMPARE(::evaluate(PullupLines::fromStringList(lines)), stats.stats());

    // The same, taken line by line as a capture takes them while they arrive
    CadenceEvaluation evaluation;
    evaluation.add("V: 9.9"); // what clear() must forget
    // Leaves strong counts, an entry and an open group behind. Were the group to survive clear(),
    // rows that begin with an affinity line would count it.
    evaluation.add("affinity: .0++1++2++3.");
    evaluation.clear();
    for (const QString &line : lines)
        evaluation.add(line.toLatin1());
    QCOMPARE(evaluation.stats(), stats.stats());
}

QTEST_GUILESS_MAIN(TestCadenceStats)
#include "tst_cadencestats.moc"

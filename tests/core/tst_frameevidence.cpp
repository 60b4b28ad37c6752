// The passes' lines tied to frames: status updates, affinity marks, the collector, the frame
// clock of a pass and the ranges of a spread share.

#include "insightfixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <climits>
#include <cmath>

class TestFrameEvidence : public QObject
{
    Q_OBJECT

private slots:
    void statusUpdate_data();
    void statusUpdate();
    void affinityMarks_data();
    void affinityMarks();
    void collector_data();
    void collector();
    void clockSamples();
    void alignmentByFields();
    void frameClock_data();
    void frameClock();
    void rangesOfASpreadShare();
};

void TestFrameEvidence::statusUpdate_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("decoded"); // -1: not a status line
    QTest::addColumn<int>("tenths");

    QTest::newRow("one update") << "V:   0.6   4/  4 ??% ??% ??,?% 0 0 100.00x \x1b[J"_ba << 4 << 6;
    QTest::newRow("two updates: the last counts")
        << "V:   0.6   4/  4 ??% ??% ??,?% 0 0 100.00x \x1b[J\rV:   0.7   5/  5 ??% 0 0 \x1b[J"_ba
        << 5 << 7;
    QTest::newRow("three updates")
        << "V:   0.5   3/  3 \x1b[J\rV:   0.6   4/  4 \x1b[J\rV:   0.6   5/  5 \x1b[J"_ba << 5 << 6;
    QTest::newRow("long position") << "V:7199.9 215999/215999 12% 3%"_ba << 215999 << 71999;
    QTest::newRow("negative start") << "V:  -0.1   1/  1"_ba << 1 << -1;
    QTest::newRow("no counter") << "V:   0.6 ??% 0 0"_ba << -1 << 0;
    QTest::newRow("counter without slash") << "V:   0.6   4 ??%"_ba << -1 << 0;
    QTest::newRow("no time") << "V:  ??   4/  4"_ba << -1 << 0;
}

void TestFrameEvidence::statusUpdate()
{
    QFETCH(QByteArray, line);
    QFETCH(int, decoded);
    QFETCH(int, tenths);
    const std::optional<StatusUpdate> update = statusUpdateOf(line);
    QCOMPARE(update.has_value(), decoded >= 0);
    if (update) {
        QCOMPARE(update->decodedFrames, decoded);
        QCOMPARE(update->tenths, tenths);
    }
}

void TestFrameEvidence::affinityMarks_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("within");
    QTest::addColumn<int>("across");
    QTest::addColumn<bool>("strong");

    // Marks worked out by hand: 0-1 and 2-3 inside frames; -1-0, 1-2 and 3-4 across
    QTest::newRow("progressive") << "affinity: .0++1..2+.3."_ba << 3 << 0 << true;
    QTest::newRow("full strong") << "affinity: .0++1++2++3."_ba << 4 << 2 << true;
    QTest::newRow("telecine step") << "affinity: .0+.1.+2..3+"_ba << 1 << 2 << false;
    QTest::newRow("edges") << "affinity: +0..1..2..3+"_ba << 0 << 2 << false;
    QTest::newRow("none") << "affinity: .0..1..2..3."_ba << 0 << 0 << false;
    QTest::newRow("light pairs only") << "affinity: .0+.1+.2+.3."_ba << 2 << 1 << false;
    QTest::newRow("cut short") << "affinity: .0++1..2+"_ba << 0 << 0 << false;
    QTest::newRow("digits out of order") << "affinity: .0++2..1+.3."_ba << 0 << 0 << false;
}

void TestFrameEvidence::affinityMarks()
{
    QFETCH(QByteArray, line);
    const AffinityMarks marks = affinityMarksOf(line);
    QTEST(marks.within, "within");
    QTEST(marks.across, "across");
    QTEST(marks.strongPair, "strong");
}

void TestFrameEvidence::collector_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QList<int>>("frames"); // of each entry
    QTest::addColumn<QList<int>>("durations");
    QTest::addColumn<int>("accountedFrames");

    const QByteArray a = "affinity: .0++1..2+.3.", b = "breaks:   .0..1..2..3.", d1 = "duration: 1",
                     d2 = "duration: 2", d3 = "duration: 3";
    // Each group's frame is the fields of the groups before it, halved
    QTest::newRow("frames of two fields") << QList<QByteArray> {a, b, d2, a, b, d2, a, b, d2}
                                          << QList<int> {0, 1, 2} << QList<int> {2, 2, 2} << 3;
    // Pass 1 on telecined video: 3 and 2 fields, and no output for one frame in five
    QTest::newRow("3:2 cadence") << QList<QByteArray> {a, d3, a, d2, a, d3, a, d2, a, d3}
                                 << QList<int> {0, 1, 2, 4, 5} << QList<int> {3, 2, 3, 2, 3} << 6;
    // The filter's first outputs are single fields
    QTest::newRow("start of a pass") << QList<QByteArray> {a, b, d1, a, b, d1, a, b, d3, a, b, d2}
                                     << QList<int> {0, 0, 1, 2} << QList<int> {1, 1, 3, 2} << 3;
    QTest::newRow("groups before the first status line count")
        << QList<QByteArray> {a, b, d2, "V: 0.1 3/ 3", a, b, d3} << QList<int> {0, 1}
        << QList<int> {2, 3} << 2;
    // The player's frame counter names packets: it neither moves nor stops the frames
    QTest::newRow("status lines whatever their counter")
        << QList<QByteArray> {"V: 0.0 0/ 0", a, b, d2, "V: 0.0 0/ 0", a, b, d2, "V: 0.2 6/ 6", a, b,
               d2, "V: 0.1 4/ 4", a, b, d2}
        << QList<int> {0, 1, 2, 3} << QList<int> {2, 2, 2, 2} << 4;
    QTest::newRow("a status line in a group keeps it open")
        << QList<QByteArray> {"V: 0.1 3/ 3", a, "V: 0.1 4/ 4", b, d2} << QList<int> {0}
        << QList<int> {2} << 1;
    QTest::newRow("an affinity line without its duration: a frame")
        << QList<QByteArray> {"V: 0.1 3/ 3", a, a, b, d2} << QList<int> {0, 1} << QList<int> {0, 2}
        << 2;
    QTest::newRow("a duration beyond the filter's reach: a frame")
        << QList<QByteArray> {a, "duration: 99", a, "duration: x", a, d2} << QList<int> {0, 1, 2}
        << QList<int> {99, 0, 2} << 3;
    QTest::newRow("no filter lines")
        << QList<QByteArray> {"V: 0.1 3/ 3", "V: 0.2 4/ 4"} << QList<int> {} << QList<int> {} << 0;
}

void TestFrameEvidence::collector()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QList<int>, frames);
    QFETCH(QList<int>, durations);
    const PassFrames pass = framesOf(lines);
    QList<int> gotFrames, gotDurations;
    for (const PullupEntry &e : pass.entries()) {
        gotFrames.append(e.frame);
        gotDurations.append(e.duration);
    }
    QCOMPARE(gotFrames, frames);
    QCOMPARE(gotDurations, durations);
    QTEST(pass.frames(), "accountedFrames");
}

// The status lines' positions, each tied to the frames accounted for by then: once per change,
// the last update of a line counting
void TestFrameEvidence::clockSamples()
{
    const PassFrames pass
        = framesOf({"V: 36001.4 2/ 2", "affinity: .0++1..2+.3.", "duration: 2", "V:36001.4 3/ 3",
            "affinity: .0++1..2+.3.", "duration: 2", "V: 36001.4 3/ 3 \x1b[J\rV: 36001.5 4/ 4",
            "affinity: .0++1..2+.3.", "duration: 2", "V: -0.1 5/ 5"});
    QList<QPair<int, int>> samples;
    for (const ClockSample &sample : pass.clock())
        samples.append({sample.frame, sample.tenths});
    QCOMPARE(samples, (QList<QPair<int, int>> {{0, 360014}, {2, 360015}, {3, -1}}));
}

// Pass 1 gives no output for one frame in five on telecined video, and three fields to some
// others; counted by their fields, its output frames still name each decoded frame as pass 2
// names it, so a window holds the same frames of both passes.
void TestFrameEvidence::alignmentByFields()
{
    SyntheticSource source;
    source.add(ScanType::Telecine, 100);
    const PassFrames first = framesOf(source.firstPass);
    const PassFrames second = framesOf(source.secondPass);
    QCOMPARE(second.entries().size(), size_t(100));
    QCOMPARE(first.entries().size(), size_t(80));
    for (size_t i = 0; i < second.entries().size(); ++i)
        QCOMPARE(second.entries()[i].frame, int(i));
    // Film frames of three, two, three and two fields start in decoded frames 0, 1, 2 and 4
    for (const PullupEntry &e : first.entries())
        QVERIFY2(e.frame % 5 != 3, qPrintable(u"frame %1 has an output"_s.arg(e.frame)));
    QCOMPARE(first.frames(), second.frames());

    const WindowFigures w = windowFigures(first, second, 20, 40);
    QCOMPARE(w.firstPassEntries, 16);
    QCOMPARE(w.secondPassEntries, 20);
    QCOMPARE(w.telecineShare, 0.5); // 2 after 3 twice in each cycle of four entries
    QCOMPARE(w.motion, 1.0);
    QCOMPARE(w.label, ScanType::Telecine);
}

void TestFrameEvidence::frameClock_data()
{
    QTest::addColumn<ClockSamples>("samples");
    QTest::addColumn<double>("headerFps");
    QTest::addColumn<double>("fps");
    QTest::addColumn<bool>("variable");
    QTest::addColumn<QList<int>>("jumps");
    QTest::addColumn<FrameTimes>("times");

    // The player shows tenths: a sample for every change, about every third frame
    auto steady = [](double fps, int frames, double start, int lagTenths = 0) {
        QList<QPair<int, int>> samples;
        int last = INT_MIN;
        for (int f = 0; f < frames; ++f) {
            const int tenths
                = int(std::floor((start + f / fps) * 10.0)) + (f % 3 == 1 ? lagTenths : 0);
            if (tenths != last)
                samples.append({f, tenths});
            last = tenths;
        }
        return samples;
    };
    QTest::newRow("constant, as the header says")
        << steady(ntsc, 900, 0.5) << ntsc << ntsc << false << QList<int> {}
        << QList<QPair<int, double>> {{0, 0.0}, {300, 300 / ntsc}, {1000, 1000 / ntsc}};
    QTest::newRow("constant, starting ten hours in")
        << steady(25.0, 600, 36001.4) << 25.0 << 25.0 << false << QList<int> {}
        << QList<QPair<int, double>> {{250, 10.0}};
    // Decode order on H.264 moves the shown time back and forth by a tenth or two
    QTest::newRow("constant, in decode order")
        << steady(ntsc, 900, 0.0, -2) << ntsc << ntsc << false << QList<int> {}
        << QList<QPair<int, double>> {{300, 300 / ntsc}};
    // An AVI of 29.97 frames a second written at 59.94, an empty chunk behind every frame
    QTest::newRow("half the header's rate")
        << steady(ntsc, 240, 0.0) << 2 * ntsc << ntsc << false << QList<int> {}
        << QList<QPair<int, double>> {{120, 120 / ntsc}};
    QTest::newRow("a header that is wrong, and the clock's standard rate") << steady(25.0, 500,
        0.0) << 23.976 << 25.0 << false << QList<int> {} << QList<QPair<int, double>> {{250, 10.0}};
    QTest::newRow("no header, the clock's rate")
        << steady(25.0, 500, 0.0) << 0.0 << 25.0 << false << QList<int> {}
        << QList<QPair<int, double>> {{100, 4.0}};
    QList<QPair<int, int>> slowing = steady(30.0, 60, 0.0);
    for (const QPair<int, int> &s : steady(15.0, 60, 2.0))
        if (s.second != slowing.last().second)
            slowing.append({s.first + 60, s.second});
    QTest::newRow("variable: 30 frames a second, then 15")
        << slowing << 30.0 << 120.0 / 5.9 << true << QList<int> {}
        << QList<QPair<int, double>> {{0, 0.0}, {30, 1.0}, {90, 4.0}};
    // Two recordings joined end to end: the second's timestamps start elsewhere
    QList<QPair<int, int>> joined = steady(25.0, 250, 36000.0);
    for (const QPair<int, int> &s : steady(25.0, 250, 100.0))
        joined.append({s.first + 250, s.second});
    QTest::newRow("timestamps that start again")
        << joined << 25.0 << 25.0 << false << QList<int> {250}
        << QList<QPair<int, double>> {{400, 16.0}};
    QList<QPair<int, int>> forward = steady(25.0, 250, 10.0);
    for (const QPair<int, int> &s : steady(25.0, 250, 7200.0))
        forward.append({s.first + 250, s.second});
    QTest::newRow("timestamps that leap forward")
        << forward << 25.0 << 25.0 << false << QList<int> {250}
        << QList<QPair<int, double>> {{500, 20.0}};
    // Three hours skipped in decode order: the frames next to the gap come new, old, new
    ClockSamples gap = steady(25.0, 142, 10.0);
    gap.append({142, 108100});
    gap.append({143, 156});
    gap.append({144, 108101});
    for (const QPair<int, int> &s : steady(25.0, 200, 10810.2))
        gap.append({s.first + 145, s.second});
    QTest::newRow("one gap, its frames in decode order")
        << gap << 25.0 << 25.0 << false << QList<int> {142} << FrameTimes {{300, 12.0}};
    // A screen recording holds its picture for three minutes: time that passed, not a new start
    ClockSamples held = steady(25.0, 100, 0.0);
    for (const QPair<int, int> &s : steady(25.0, 100, 184.0))
        held.append({s.first + 100, s.second});
    QTest::newRow("a picture held for minutes")
        << held << 25.0 << 200 / 188.0 << true << QList<int> {} << FrameTimes {{150, 186.0}};
    // The furthest clocks a status line gives, one after the other (V:-1e10, then V:1e10)
    QTest::newRow("clocks at either end of what a status line shows")
        << ClockSamples {{0, -2'000'000'000}, {25, 2'000'000'000}} << 25.0 << 25.0 << false
        << QList<int> {25} << FrameTimes {{25, 1.0}};
    // The player's correct-pts mode, or a raw stream without timestamps
    QTest::newRow("a clock that stands still")
        << QList<QPair<int, int>> {{0, 0}} << ntsc << ntsc << false << QList<int> {}
        << QList<QPair<int, double>> {{300, 300 / ntsc}};
    QTest::newRow("nothing at all") << QList<QPair<int, int>> {} << 0.0 << 0.0 << false
                                    << QList<int> {} << QList<QPair<int, double>> {{300, 0.0}};
}

void TestFrameEvidence::frameClock()
{
    QFETCH(ClockSamples, samples);
    QFETCH(double, headerFps);
    QFETCH(double, fps);
    QFETCH(bool, variable);
    QFETCH(QList<int>, jumps);
    QFETCH(FrameTimes, times);

    std::vector<ClockSample> clockSamples;
    for (const QPair<int, int> &s : samples)
        clockSamples.push_back({s.first, s.second});
    const FrameClock clock = frameClockOf(clockSamples, headerFps);
    QVERIFY2(std::abs(clock.fps - fps) < (variable ? 0.3 : 0.05),
        qPrintable(QString::number(clock.fps)));
    QCOMPARE(clock.isVariable(), variable);
    QCOMPARE(clock.jumps, jumps);
    for (const QPair<int, double> &at : times) {
        QVERIFY2(std::abs(clock.seconds(at.first) - at.second) < (variable ? 0.15 : 1e-9),
            qPrintable(u"frame %1 at %2 s, not %3 s"_s.arg(at.first)
                           .arg(clock.seconds(at.first))
                           .arg(at.second)));
        QVERIFY(std::abs(clock.frameAt(clock.seconds(at.first)) - at.first) < 1e-6 || fps == 0.0);
    }
}

// Three ranges spread across a source, one after the other in the passes: each range keeps to
// itself (its windows, its segments), its frames and times are the source's, and a range that
// takes up a cadence in another phase is no cadence break
void TestFrameEvidence::rangesOfASpreadShare()
{
    SyntheticSource source;
    source.add(ScanType::Progressive, 300)
        .add(ScanType::Interlaced, 300)
        .add(ScanType::Telecine, 300, 2);
    TimelineSettings settings;
    settings.ranges = {{0, 600, 300}, {300, 9000, 300}, {600, 18000, 300}};
    const Timeline t
        = timelineOf(framesOf(source.firstPass), framesOf(source.secondPass), ntsc, settings);

    const QList<Segment> expected {{ScanType::Progressive, 0, 300},
        {ScanType::Interlaced, 300, 600}, {ScanType::Telecine, 600, t.analysedFrames}};
    QCOMPARE(t.segments, expected);
    QVERIFY(t.analysedFrames >= 898);
    for (const WindowFigures &w : t.windows)
        QVERIFY2(w.firstFrame / 300 == (w.endFrame - 1) / 300,
            qPrintable(u"a window over frames %1 to %2"_s.arg(w.firstFrame).arg(w.endFrame)));
    QVERIFY(t.cadenceBreaks.isEmpty());

    QVERIFY(!t.clock.isVariable());
    QCOMPARE(t.clock.sourceFrame(0), 600);
    QCOMPARE(t.clock.sourceFrame(299), 899);
    QCOMPARE(t.clock.sourceFrame(300), 9000);
    QCOMPARE(t.clock.sourceEnd(300), 900); // the first range's end, not the next one's start
    QCOMPARE(t.seconds(300), 9000 / ntsc);
    QCOMPARE(t.secondsAtEnd(300), 900 / ntsc);
    QCOMPARE(t.clock.frameAt(9100 / ntsc), 400.0);
    QCOMPARE(t.clock.frameAt(5000 / ntsc), 300.0); // in the gap: where the next range begins
    QCOMPARE(t.clock.frameAt(0.0), 0.0);
}

QTEST_GUILESS_MAIN(TestFrameEvidence)
#include "tst_frameevidence.moc"

// The insight of a source: the passes' lines tied to frames, the window signals and labels, the
// segments and their boundaries, cadence breaks, field order, the summary, warnings, the
// suggested filters and the JSON and text that show them.

#include "cadence/pullupcapture.h"
#include "insight/insight.h"
#include "report/explaintext.h"
#include "report/insightjson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ScanType)
Q_DECLARE_METATYPE(FieldOrder)
Q_DECLARE_METATYPE(std::optional<FieldOrder>)
Q_DECLARE_METATYPE(Segment)
Q_DECLARE_METATYPE(Pulldown)
Q_DECLARE_METATYPE(AnalysedShare)

using ClockSamples = QList<QPair<int, int>>; // frames accounted for, tenths shown
using FrameTimes = QList<QPair<int, double>>; // a frame and its seconds

namespace {

constexpr double ntsc = 30000.0 / 1001.0;

// The lines one pass's capture retains, as the integration feeds them
PassFrames framesOf(const QList<QByteArray> &lines)
{
    PassFrames frames;
    for (const QByteArray &line : lines)
        frames.add(line);
    return frames;
}

// Both passes of a synthetic source, written as the player writes them: a status update per
// decoded frame, then the filter's lines of the output frames that frame completed. Pass 2
// gives one output frame of two fields per decoded frame; pass 1 on telecined video one per film
// frame, of three or two fields (a piece cut out of telecined video can begin or end with a
// part of one), so that it gives no output for one decoded frame in five.
struct SyntheticSource
{
    QList<QByteArray> firstPass;
    QList<QByteArray> secondPass;
    std::vector<IdetFrame> idet; // what idet calls each frame, as it calls clean video
    int frames = 0;

    // A stretch of a type; for telecine, phase is the decoded frame of the 3:2 cycle where it
    // starts
    SyntheticSource &add(ScanType type, int count, int phase = 0)
    {
        // The cycle's ten fields: film frames of three, two, three and two fields
        static const int filmFrameOfField[] = {0, 0, 0, 1, 1, 2, 2, 2, 3, 3};
        int runStart = 0; // the first field of the film frame that pass 1 is in, in the piece
        for (int i = 0; i < count; ++i) {
            const int frame = frames++;
            const QByteArray status = QByteArray("V:") + QByteArray::number(frame / ntsc, 'f', 1)
                + ' ' + QByteArray::number(frame + 2) + "/ " + QByteArray::number(frame + 2)
                + " ??% ??% ??,?% 0 0 100.00x \x1b[J";
            firstPass << status;
            secondPass << status;
            // idet: combed frames top first, clean ones progressive, nothing on a still; two
            // fields of each 3:2 cycle repeated
            const IdetCall call = type == ScanType::Interlaced ? IdetCall::TopFirst
                : type == ScanType::Progressive                ? IdetCall::Progressive
                : type == ScanType::Telecine && (phase + i) % 5 >= 2 && (phase + i) % 5 <= 3
                ? IdetCall::TopFirst
                : type == ScanType::Telecine ? IdetCall::Progressive
                                             : IdetCall::Undetermined;
            const bool repeated
                = type == ScanType::Telecine && ((phase + i) % 5 == 1 || (phase + i) % 5 == 3);
            idet.push_back({call, call, repeated ? IdetRepeat::Top : IdetRepeat::Neither});
            const char *second = type == ScanType::NoMotion ? ".0..1..2..3." : ".0++1..2+.3.";
            secondPass << "affinity: "_ba + second << "breaks:   .0..1..2..3."_ba
                       << "duration: 2"_ba;
            if (type != ScanType::Telecine) {
                const char *first = type == ScanType::Interlaced ? ".0..1..2..3."
                    : type == ScanType::NoMotion                 ? ".0..1..2..3."
                                                                 : ".0++1..2+.3.";
                addFirstPassOutput(first, 2);
                continue;
            }
            // The film frames that end with this decoded frame's two fields, or with the piece
            for (int field = 2 * i; field < 2 * i + 2; ++field) {
                const int cycleField = (2 * phase + field) % 10;
                const bool lastOfPiece = field == 2 * count - 1;
                if (!lastOfPiece
                    && filmFrameOfField[cycleField] == filmFrameOfField[(cycleField + 1) % 10])
                    continue;
                const int duration = field + 1 - runStart;
                addFirstPassOutput(duration == 3 ? ".0+.1.+2..3+"
                        : duration == 2          ? ".0++1..2+.3."
                                                 : ".0+.1..2..3.",
                    duration);
                runStart = field + 1;
            }
        }
        return *this;
    }

    void addFirstPassOutput(const char *affinity, int duration)
    {
        firstPass << "affinity: "_ba + affinity << "breaks:   .0..1..2..3."_ba
                  << "duration: "_ba + QByteArray::number(duration);
    }

    Timeline timeline(bool withIdet = false) const
    {
        return timelineOf(framesOf(firstPass), framesOf(secondPass), ntsc, {},
            withIdet ? IdetFrames::of(idet) : IdetFrames());
    }
};

// A pass of one output frame per decoded frame, of the given durations in fields, each
// affinity entry pairing the fields inside its frame unless still
PassFrames passOfDurations(const QList<int> &durations, const QList<bool> &still = {})
{
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < durations.size(); ++i) {
        lines << "V:" + QByteArray::number(i / ntsc, 'f', 1) + ' ' + QByteArray::number(i + 2)
                + "/ " + QByteArray::number(i + 2) + " ??% ??% ??,?% 0 0 100.00x \x1b[J";
        const bool isStill = still.value(i, false);
        lines << "affinity: "_ba + (isStill ? ".0+.1..2..3." : ".0++1..2+.3.")
              << "breaks:   .0..1..2..3."_ba
              << "duration: "_ba + QByteArray::number(durations[i]);
    }
    return framesOf(lines);
}

// A cycle of durations repeated to the given count
QList<int> repeatedCycle(const QList<int> &cycle, int count)
{
    QList<int> durations;
    while (durations.size() < count)
        durations.append(cycle.at(durations.size() % cycle.size()));
    return durations;
}

QByteArray recorded(const char *name)
{
    QFile file(QStringLiteral(TEST_DATA_DIR "/") + QLatin1StringView(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

PassFrames recordedPass(const char *name)
{
    PullupCapture capture;
    capture.feed(recorded(name));
    capture.finish();
    PassFrames frames;
    for (qsizetype i = 0; i < capture.lines().size(); ++i)
        frames.add(capture.lines().at(i));
    return frames;
}

Timeline timelineWith(const QList<Segment> &segments, double fps = ntsc)
{
    Timeline timeline;
    timeline.clock.fps = fps;
    timeline.segments = segments;
    timeline.analysedFrames = segments.isEmpty() ? 0 : segments.last().endFrame;
    timeline.windowFrames = 60;
    timeline.hopFrames = 15;
    return timeline;
}

QStringList codesOf(const QList<InsightWarning> &warnings)
{
    QStringList codes;
    for (const InsightWarning &w : warnings)
        codes.append(w.code);
    return codes;
}

} // namespace

class TestInsight : public QObject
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

    void label_data();
    void label();
    void fusedLabel_data();
    void fusedLabel();
    void pulldownPatterns_data();
    void pulldownPatterns();
    void idetWitness();
    void shortSections_data();
    void shortSections();
    void segments_data();
    void segments();
    void tooFewFrames();
    void cadenceBreaks_data();
    void cadenceBreaks();
    void recordedMixedClip_data();
    void recordedMixedClip();

    void declaredFieldOrder_data();
    void declaredFieldOrder();
    void idetSummary();
    void idetFrames();
    void keyFrameFlags();
    void fieldOrderDecision_data();
    void fieldOrderDecision();
    void commands();

    void summary_data();
    void summary();
    void warnings_data();
    void warnings();
    void suggestion_data();
    void suggestion();
    void tooShortAdvice();
    void misleadingHeaderVoidsPairing_data();
    void misleadingHeaderVoidsPairing();
    void answer_data();
    void answer();
    void json();
    void explain();
    void partOfTheSource_data();
    void partOfTheSource();
    void timecodes_data();
    void timecodes();
};

void TestInsight::statusUpdate_data()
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

void TestInsight::statusUpdate()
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

void TestInsight::affinityMarks_data()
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

void TestInsight::affinityMarks()
{
    QFETCH(QByteArray, line);
    const AffinityMarks marks = affinityMarksOf(line);
    QTEST(marks.within, "within");
    QTEST(marks.across, "across");
    QTEST(marks.strongPair, "strong");
}

void TestInsight::collector_data()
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

void TestInsight::collector()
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
void TestInsight::clockSamples()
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
void TestInsight::alignmentByFields()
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

void TestInsight::frameClock_data()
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
    // A screen recording holds its picture for three minutes: time that passed, not a new start
    ClockSamples held = steady(25.0, 100, 0.0);
    for (const QPair<int, int> &s : steady(25.0, 100, 184.0))
        held.append({s.first + 100, s.second});
    QTest::newRow("a picture held for minutes")
        << held << 25.0 << 200 / 188.0 << true << QList<int> {} << FrameTimes {{150, 186.0}};
    // The player's correct-pts mode, or a raw stream without timestamps
    QTest::newRow("a clock that stands still")
        << QList<QPair<int, int>> {{0, 0}} << ntsc << ntsc << false << QList<int> {}
        << QList<QPair<int, double>> {{300, 300 / ntsc}};
    QTest::newRow("nothing at all") << QList<QPair<int, int>> {} << 0.0 << 0.0 << false
                                    << QList<int> {} << QList<QPair<int, double>> {{300, 0.0}};
}

void TestInsight::frameClock()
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
void TestInsight::rangesOfASpreadShare()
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

void TestInsight::label_data()
{
    QTest::addColumn<double>("motion");
    QTest::addColumn<double>("telecineShare");
    QTest::addColumn<double>("within");
    QTest::addColumn<double>("across");
    QTest::addColumn<double>("breakShare");
    QTest::addColumn<ScanType>("label");
    // The halves' 3:2 shares are the whole window's unless the row's name says otherwise

    QTest::newRow("still") << 0.1 << 0.0 << 0.4 << 0.0 << 0.0 << ScanType::NoMotion;
    QTest::newRow("still beats a 3:2 share")
        << 0.49 << 0.5 << 2.0 << 0.75 << 0.75 << ScanType::NoMotion;
    QTest::newRow("telecine") << 1.0 << 0.5 << 2.0 << 0.75 << 0.75 << ScanType::Telecine;
    QTest::newRow("telecine at the limit")
        << 1.0 << 0.30 << 2.0 << 0.75 << 0.75 << ScanType::Telecine;
    QTest::newRow("irregular") << 1.0 << 0.2 << 1.0 << 0.4 << 0.5 << ScanType::Irregular;
    QTest::newRow("telecine in one half: a boundary")
        << 1.0 << 0.2 << 1.0 << 0.4 << 0.5 << ScanType::Undetermined;
    QTest::newRow("3:2 steps without breaks")
        << 1.0 << 0.2 << 3.0 << 0.0 << 0.1 << ScanType::Progressive;
    QTest::newRow("progressive") << 1.0 << 0.0 << 3.0 << 0.0 << 0.0 << ScanType::Progressive;
    QTest::newRow("progressive with some across")
        << 1.0 << 0.0 << 2.0 << 0.5 << 0.0 << ScanType::Progressive;
    QTest::newRow("pairs across as often as a quarter of inside")
        << 1.0 << 0.0 << 2.0 << 0.51 << 0.0 << ScanType::Interlaced;
    QTest::newRow("interlaced, no marks")
        << 1.0 << 0.0 << 0.0 << 0.0 << 0.0 << ScanType::Interlaced;
    QTest::newRow("interlaced with still areas")
        << 1.0 << 0.0 << 0.5 << 0.19 << 0.05 << ScanType::Interlaced;
    QTest::newRow("weak pairing inside only")
        << 1.0 << 0.0 << 0.5 << 0.05 << 0.0 << ScanType::Undetermined;
    QTest::newRow("faint marks") << 1.0 << 0.0 << 0.08 << 0.0 << 0.0 << ScanType::Undetermined;
}

void TestInsight::label()
{
    WindowFigures figures;
    figures.firstPassEntries = 48;
    figures.secondPassEntries = 60;
    QFETCH(double, motion);
    QFETCH(double, telecineShare);
    QFETCH(double, within);
    QFETCH(double, across);
    QFETCH(double, breakShare);
    figures.motion = motion;
    figures.telecineShare = telecineShare;
    figures.within = within;
    figures.across = across;
    figures.breakShare = breakShare;
    const bool oneHalf = QByteArrayView(QTest::currentDataTag()).contains("one half");
    figures.earlyTelecineShare = oneHalf ? 0.45 : telecineShare;
    figures.lateTelecineShare = oneHalf ? 0.0 : telecineShare;
    QTEST(labelOf(figures, {}), "label");

    figures.firstPassEntries = 0;
    QCOMPARE(labelOf(figures, {}), ScanType::Undetermined);
}

void TestInsight::fusedLabel_data()
{
    // The passes' figures as in label(): motion, 3:2 share, within, across; then idet's sure
    // interlaced and progressive shares, its multi-frame interlaced share and its repeated
    // fields; -1 for no idet at all
    QTest::addColumn<QList<double>>("passes");
    QTest::addColumn<QList<double>>("idet");
    QTest::addColumn<bool>("pairingMisled");
    QTest::addColumn<ScanType>("label");
    using L = QList<double>;
    const L progressive {1.0, 0.0, 3.0, 0.0};
    const L weakProgressive {1.0, 0.0, 1.6, 0.0};
    const L interlaced {1.0, 0.0, 0.5, 0.4};
    const L silent {1.0, 0.0, 0.0, 0.0};
    const L undetermined {1.0, 0.0, 0.5, 0.05};
    const L telecine {1.0, 0.5, 2.0, 0.75};
    const L still {0.1, 0.0, 0.4, 0.0};

    QTest::newRow("no idet: the passes") << interlaced << L {-1} << false << ScanType::Interlaced;
    QTest::newRow("both agree") << progressive << L {0, 1, 0, 0} << false << ScanType::Progressive;
    // idet calls still frames as it calls moving ones
    QTest::newRow("still, whatever idet says")
        << still << L {0, 0.9, 0, 0} << false << ScanType::NoMotion;
    // Fields from two moments are motion, where the filter saw too little to pair them
    QTest::newRow("combed fields are motion the filter missed")
        << still << L {0.9, 0, 0.9, 0} << false << ScanType::Interlaced;
    QTest::newRow("the filter's cadence, whatever idet says")
        << telecine << L {1, 0, 1, 0} << false << ScanType::Telecine;
    // The header called it progressive, so the filter found no cadence
    QTest::newRow("repeated fields: telecine")
        << progressive << L {0.6, 0.4, 0.6, 0.4} << false << ScanType::Telecine;
    QTest::newRow("a few repeated fields are no telecine")
        << progressive << L {0, 1, 0, 0.1} << false << ScanType::Progressive;
    QTest::newRow("sharp edges idet calls combed")
        << progressive << L {0.9, 0.1, 0.9, 0} << false << ScanType::Progressive;
    QTest::newRow("weak pairing and combed frames: a lying order")
        << weakProgressive << L {0.9, 0.1, 0.9, 0} << false << ScanType::Interlaced;
    QTest::newRow("smooth pictures fool the pairing")
        << interlaced << L {0, 1, 0, 0} << false << ScanType::Progressive;
    QTest::newRow("nothing paired and idet unsure: fine detail")
        << silent << L {0, 0, 0, 0} << false << ScanType::Undetermined;
    QTest::newRow("nothing paired, idet's multi-frame call combed")
        << silent << L {0.1, 0, 0.9, 0} << false << ScanType::Interlaced;
    QTest::newRow("the passes unsure, idet sure: interlaced")
        << undetermined << L {0.8, 0, 0.8, 0} << false << ScanType::Interlaced;
    QTest::newRow("the passes unsure, idet sure: progressive")
        << undetermined << L {0, 0.8, 0, 0} << false << ScanType::Progressive;
    // idet's multi-frame call alone carries an old call over frames it cannot tell
    QTest::newRow("neither sure") << undetermined << L {0.2, 0.2, 0.9, 0} << false
                                  << ScanType::Undetermined;
    QTest::newRow("a misleading header voids the pairing, idet unsure")
        << progressive << L {0.3, 0, 0.3, 0} << true << ScanType::Undetermined;
    QTest::newRow("a misleading header voids the pairing, idet sure")
        << progressive << L {0.9, 0, 0.9, 0} << true << ScanType::Interlaced;
    QTest::newRow("a misleading header, no idet")
        << progressive << L {-1} << true << ScanType::Undetermined;
}

void TestInsight::fusedLabel()
{
    QFETCH(QList<double>, passes);
    QFETCH(QList<double>, idet);
    QFETCH(bool, pairingMisled);
    WindowFigures f;
    f.firstFrame = 0;
    f.endFrame = 60;
    f.firstPassEntries = 48;
    f.secondPassEntries = 60;
    f.motion = passes[0];
    f.telecineShare = f.earlyTelecineShare = f.lateTelecineShare = passes[1];
    f.within = passes[2];
    f.across = passes[3];
    f.breakShare = passes[1] > 0.3 ? 0.75 : 0.0;
    f.passLabel = labelOf(f, {});
    if (idet.first() >= 0) {
        f.idetFrames = 60;
        f.idetSureInterlaced = idet[0];
        f.idetSureProgressive = idet[1];
        f.idetInterlaced = idet[2];
        f.idetProgressive = idet[1];
        f.idetRepeated = idet[3];
    }
    QTEST(fusedLabelOf(f, {}, pairingMisled), "label");
}

void TestInsight::pulldownPatterns_data()
{
    QTest::addColumn<QList<int>>("durations"); // pass 1's, a frame each
    QTest::addColumn<int>("stillEvery"); // pass 2's still entries: every Nth frame, or 0
    QTest::addColumn<Pulldown>("pulldown");
    QTest::addColumn<ScanType>("label"); // the passes' label of the window

    QTest::newRow("3:2") << repeatedCycle({2, 3}, 48) << 0 << Pulldown::ThreeTwo
                         << ScanType::Telecine;
    // One 2 after a 3 in four durations: below the 3:2 share, but a pattern of its own
    QTest::newRow("2:3:3:2") << repeatedCycle({2, 3, 3, 2}, 48) << 0 << Pulldown::TwoThreeThreeTwo
                             << ScanType::Telecine;
    QTest::newRow("24p in 50i") << repeatedCycle({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3}, 50) << 0
                                << Pulldown::TwentyFourInFifty << ScanType::Telecine;
    QTest::newRow("3s at no regular step") << QList<int> {2, 2, 3, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2,
        2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2,
        2, 2, 2} << 0 << Pulldown::None << ScanType::Progressive;
    // A whole frame repeated in five: the filter pairs it with nothing new, and its frames
    // stay progressive
    QTest::newRow("2:2:2:4") << repeatedCycle({2}, 60) << 5 << Pulldown::TwoTwoTwoFour
                             << ScanType::Progressive;
    // Frame-rate conversion by duplication: the others' motion decides, not the repeats'
    QTest::newRow("every third frame repeated")
        << repeatedCycle({2}, 60) << 3 << Pulldown::None << ScanType::Progressive;
    QTest::newRow("plain progressive")
        << repeatedCycle({2}, 60) << 0 << Pulldown::None << ScanType::Progressive;
}

void TestInsight::pulldownPatterns()
{
    QFETCH(QList<int>, durations);
    QFETCH(int, stillEvery);
    QList<bool> still;
    for (qsizetype i = 0; i < durations.size(); ++i)
        still.append(stillEvery > 0 && i % stillEvery == 0);
    const PassFrames first = passOfDurations(durations, still);
    const PassFrames second = passOfDurations(repeatedCycle({2}, int(durations.size())), still);
    const int end = int(durations.size());
    QTEST(pulldownOf(first, second, 0, end), "pulldown");
    const WindowFigures figures = windowFigures(first, second, 0, end);
    QTEST(figures.passLabel, "label");
    // Two still frames in three leave no motion to the plain share, but the others move
    if (stillEvery == 3) {
        QCOMPARE(figures.repeatPeriod, 3);
        QVERIFY(figures.motion > 0.9);
    }
}

// idet's calls tie to the passes' frames: with them, a stretch the pairing cannot tell is told,
// and without them the passes alone give the timeline they always gave
void TestInsight::idetWitness()
{
    SyntheticSource source;
    source.add(ScanType::Progressive, 150).add(ScanType::Interlaced, 150);
    // Smooth pictures: the filter pairs nothing in the progressive stretch, which without idet
    // reads as interlaced
    for (QByteArray &line : source.firstPass) {
        if (line.startsWith("affinity:") && &line - source.firstPass.data() < 150 * 4)
            line = "affinity: .0..1..2..3.";
    }
    const Timeline alone = source.timeline(false);
    QCOMPARE(alone.segments.size(), 1);
    QCOMPARE(alone.segments.first().type, ScanType::Interlaced);

    // With idet, the first half is progressive where both are sure, or undetermined at worst:
    // never interlaced
    const Timeline both = source.timeline(true);
    QVERIFY(!both.segments.isEmpty());
    QCOMPARE(both.segments.last().type, ScanType::Interlaced);
    QVERIFY2(both.segments.last().firstFrame >= 140 && both.segments.last().firstFrame <= 160,
        qPrintable(QString::number(both.segments.last().firstFrame)));
    for (const WindowFigures &w : both.windows) {
        if (w.endFrame <= 150)
            QVERIFY(w.label != ScanType::Interlaced);
    }

    // Calls that FFmpeg made of another count of frames name other frames: left out, and said
    InsightInputs inputs;
    inputs.fps = ntsc;
    inputs.idetFrames = IdetFrames::of({source.idet.begin(), source.idet.begin() + 200});
    const Insight untied
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);
    QVERIFY(codesOf(untied.warnings).contains(u"idet-frames"_s));
    QCOMPARE(untied.timeline.segments, alone.segments);
    QCOMPARE(untied.answer.restsOn, QStringList {u"timeline"_s});
}

void TestInsight::shortSections_data()
{
    QTest::addColumn<bool>("withIdet");
    QTest::newRow("the passes alone") << false;
    QTest::newRow("with idet") << true;
}

// A section shorter than the 2 s window is found with short windows, its ends to the frame
// evidence; a telecined run is not broken by the short windows' lapses
void TestInsight::shortSections()
{
    QFETCH(bool, withIdet);
    SyntheticSource source;
    source.add(ScanType::Interlaced, 150)
        .add(ScanType::Progressive, 20)
        .add(ScanType::Interlaced, 150);
    const Timeline timeline = source.timeline(withIdet);
    QCOMPARE(timeline.segments.size(), 3);
    QCOMPARE(timeline.segments[1].type, ScanType::Progressive);
    QVERIFY2(std::abs(timeline.segments[1].firstFrame - 150) <= 3
            && std::abs(timeline.segments[1].endFrame - 170) <= 3,
        qPrintable(
            u"%1-%2"_s.arg(timeline.segments[1].firstFrame).arg(timeline.segments[1].endFrame)));

    SyntheticSource telecine;
    telecine.add(ScanType::Telecine, 300, 0).add(ScanType::Telecine, 300, 3);
    const Timeline edits = telecine.timeline(withIdet);
    QCOMPARE(edits.segments.size(), 1);
    QCOMPARE(edits.segments.first().type, ScanType::Telecine);
    QCOMPARE(edits.segments.first().pulldown, Pulldown::ThreeTwo);
}

void TestInsight::segments_data()
{
    QTest::addColumn<QList<Segment>>("layout"); // what the synthetic source is made of

    using S = ScanType;
    QTest::newRow("one type") << QList<Segment> {{S::Progressive, 0, 300}};
    QTest::newRow("progressive, interlaced")
        << QList<Segment> {{S::Progressive, 0, 157}, {S::Interlaced, 157, 330}};
    QTest::newRow("interlaced, telecine, progressive") << QList<Segment> {
        {S::Interlaced, 0, 140}, {S::Telecine, 140, 333}, {S::Progressive, 333, 480}};
    QTest::newRow("still, then motion")
        << QList<Segment> {{S::NoMotion, 0, 121}, {S::Progressive, 121, 300}};
    QTest::newRow("telecine, interlaced")
        << QList<Segment> {{S::Telecine, 0, 212}, {S::Interlaced, 212, 400}};
    QTest::newRow("four sections") << QList<Segment> {{S::Progressive, 0, 100},
        {S::Telecine, 100, 250}, {S::Interlaced, 250, 330}, {S::Progressive, 330, 450}};
}

// Each boundary to within two frames of where the synthetic source changes
void TestInsight::segments()
{
    QFETCH(QList<Segment>, layout);
    SyntheticSource source;
    for (const Segment &s : layout)
        source.add(s.type, s.frames());
    const Timeline timeline = source.timeline();

    QCOMPARE(timeline.analysedFrames, layout.last().endFrame);
    QCOMPARE(timeline.windowFrames, 60);
    QCOMPARE(timeline.hopFrames, 15);
    QCOMPARE(timeline.windows.last().endFrame, timeline.analysedFrames);
    QCOMPARE(timeline.segments.size(), layout.size());
    for (qsizetype i = 0; i < layout.size(); ++i) {
        const Segment &got = timeline.segments[i];
        QCOMPARE(got.type, layout[i].type);
        QVERIFY2(std::abs(got.firstFrame - layout[i].firstFrame) <= 2,
            qPrintable(u"segment %1 starts at %2, not %3"_s.arg(i)
                           .arg(got.firstFrame)
                           .arg(layout[i].firstFrame)));
    }
    QCOMPARE(timeline.segments.first().firstFrame, 0);
    QCOMPARE(timeline.segments.last().endFrame, timeline.analysedFrames);
    QVERIFY(timeline.cadenceBreaks.isEmpty());
}

void TestInsight::tooFewFrames()
{
    SyntheticSource source;
    source.add(ScanType::Interlaced, 45);
    const Timeline timeline = source.timeline();
    QCOMPARE(timeline.analysedFrames, 45);
    QVERIFY(timeline.windows.isEmpty());
    QVERIFY(timeline.segments.isEmpty());
    QCOMPARE(summaryOf(timeline), u"too-short"_s);

    QCOMPARE(timelineOf(PassFrames(), PassFrames(), ntsc).analysedFrames, 0);
    QCOMPARE(summaryOf(timelineOf(PassFrames(), PassFrames(), ntsc)), u"too-short"_s);
}

void TestInsight::cadenceBreaks_data()
{
    // Telecine pieces: frames, then the step of the 3:2 cycle the piece starts at
    QTest::addColumn<QList<int>>("pieces");
    QTest::addColumn<QList<int>>("breaks");

    QTest::newRow("one phase") << QList<int> {300, 0} << QList<int> {};
    QTest::newRow("an edit") << QList<int> {150, 0, 150, 2} << QList<int> {150};
    QTest::newRow("an edit that keeps the phase") << QList<int> {150, 0, 150, 0} << QList<int> {};
    QTest::newRow("two edits") << QList<int> {123, 0, 101, 0, 140, 3} << QList<int> {123, 224};
    QTest::newRow("an edit in the first window") << QList<int> {33, 0, 267, 4} << QList<int> {33};
}

void TestInsight::cadenceBreaks()
{
    QFETCH(QList<int>, pieces);
    QFETCH(QList<int>, breaks);
    SyntheticSource source;
    // Each piece starts where its own cycle says, as a cut in telecined video does
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2)
        source.add(ScanType::Telecine, pieces[i], pieces[i + 1]);
    const Timeline timeline = source.timeline();
    QCOMPARE(timeline.segments.size(), 1);
    QCOMPARE(timeline.segments.first().type, ScanType::Telecine);
    QCOMPARE(timeline.cadenceBreaks.size(), breaks.size());
    for (qsizetype i = 0; i < breaks.size(); ++i)
        QVERIFY2(std::abs(timeline.cadenceBreaks[i] - breaks[i]) <= 2,
            qPrintable(u"break at %1, not %2"_s.arg(timeline.cadenceBreaks[i]).arg(breaks[i])));
}

void TestInsight::recordedMixedClip_data()
{
    QTest::addColumn<bool>("withIdetFrames");
    QTest::newRow("the passes and idet's summary") << false;
    QTest::newRow("with idet's call on each frame") << true;
}

// Real MPlayer 1.x passes of a labelled clip: 90 frames progressive, 90 interlaced (top field
// first), 120 telecined, then 90 telecined cut so that the 3:2 phase changes at frame 300; and
// FFmpeg's idet over the same clip
void TestInsight::recordedMixedClip()
{
    QFETCH(bool, withIdetFrames);
    const PassFrames first = recordedPass("mplayer-short-mixed-pass1.txt");
    const PassFrames second = recordedPass("mplayer-short-mixed-pass2.txt");
    InsightInputs inputs;
    inputs.fps = ntsc;
    inputs.declared = FieldOrder::TopFirst;
    inputs.idet = idetSummaryOf(recorded("ffmpeg-idet-short-mixed.txt"));
    if (withIdetFrames)
        inputs.idetFrames = idetFramesOf(recorded("ffmpeg-idet-short-mixed-frames.txt"));
    inputs.verdict = u"interlaced (2)"_s;
    const Insight insight = insightOf(first, second, inputs);
    const Timeline &t = insight.timeline;

    // The filter writes nothing for the last two of the 390 frames: it holds them back to look
    // ahead
    QCOMPARE(t.analysedFrames, 388);
    const QList<ScanType> types {ScanType::Progressive, ScanType::Interlaced, ScanType::Telecine};
    const QList<int> starts {0, 90, 180};
    QCOMPARE(t.segments.size(), types.size());
    for (qsizetype i = 0; i < types.size(); ++i) {
        QCOMPARE(t.segments[i].type, types[i]);
        // The boundary goal is 0.2 s: six frames
        QVERIFY2(std::abs(t.segments[i].firstFrame - starts[i]) <= 6,
            qPrintable(u"segment %1 starts at %2"_s.arg(i).arg(t.segments[i].firstFrame)));
    }
    QCOMPARE(t.cadenceBreaks.size(), 1);
    QVERIFY2(std::abs(t.cadenceBreaks.first() - 300) <= 2,
        qPrintable(QString::number(t.cadenceBreaks.first())));
    QCOMPARE(insight.summary, u"mixed"_s);
    QCOMPARE(insight.fieldOrder.content, FieldOrder::TopFirst);
    QCOMPARE(codesOf(insight.warnings), QStringList {u"verdict"_s});
    QCOMPARE(insight.answer.text(), u"mixed, top-first"_s);
    QCOMPARE(insight.timeline.segments.last().pulldown, Pulldown::ThreeTwo);
}

void TestInsight::declaredFieldOrder_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<std::optional<FieldOrder>>("order");

    QTest::newRow("tt") << "tt\n"_ba << std::optional(FieldOrder::TopFirst);
    QTest::newRow("bb") << "bb\n"_ba << std::optional(FieldOrder::BottomFirst);
    // What FFmpeg writes for the top-first and bottom-first video it encodes into Matroska
    QTest::newRow("tb: top first") << "tb\n"_ba << std::optional(FieldOrder::TopFirst);
    QTest::newRow("bt: bottom first") << "bt\n"_ba << std::optional(FieldOrder::BottomFirst);
    QTest::newRow("progressive") << "progressive\n"_ba << std::optional(FieldOrder::Progressive);
    QTest::newRow("unknown") << "unknown\n"_ba << std::optional(FieldOrder::Unknown);
    QTest::newRow("with its key") << "field_order=bb\r\n"_ba
                                  << std::optional(FieldOrder::BottomFirst);
    QTest::newRow("after an empty line") << "\ntt\n"_ba << std::optional(FieldOrder::TopFirst);
    QTest::newRow("nothing") << ""_ba << std::optional<FieldOrder>();
    QTest::newRow("no such value") << "sideways\n"_ba << std::optional<FieldOrder>();
}

void TestInsight::declaredFieldOrder()
{
    QFETCH(QByteArray, output);
    QTEST(declaredFieldOrderOf(output), "order");
}

void TestInsight::idetSummary()
{
    const IdetSummary real = idetSummaryOf(recorded("ffmpeg-idet-short-mixed.txt"));
    QVERIFY(real.multiFrame && real.singleFrame);
    QCOMPARE(*real.multiFrame, (IdetCounts {345, 33, 12, 0}));
    QCOMPARE(*real.singleFrame, (IdetCounts {299, 32, 59, 0}));

    // A summary line behind a progress line on the same line; a line cut short counts nothing
    const IdetSummary pieces = idetSummaryOf(
        "frame=  390 fps=0.0 q=-0.0 size=N/A\r[Parsed_idet_0 @ 0x1] Multi frame detection: TFF:"
        "     1 BFF:   200 Progressive:     3 Undetermined:     4\n"
        "[Parsed_idet_0 @ 0x1] Single frame detection: TFF:     1 BFF:"_ba);
    QVERIFY(pieces.multiFrame);
    QCOMPARE(*pieces.multiFrame, (IdetCounts {1, 200, 3, 4}));
    QVERIFY(!pieces.singleFrame);
    QVERIFY(!idetSummaryOf("Input #0, mpeg, from 'a.mpg':\n"_ba).multiFrame);
}

// idet's call on each frame, as FFmpeg's metadata filter prints it: the counts match idet's own
// summary of the same run, fed whole or in pieces; lines out of step count nothing
void TestInsight::idetFrames()
{
    const QByteArray recording = recorded("ffmpeg-idet-short-mixed-frames.txt");
    const IdetFrames whole = idetFramesOf(recording);
    QCOMPARE(whole.count(), 390);
    int multiTop = 0, multiBottom = 0, singleProgressive = 0, repeated = 0;
    for (const IdetFrame &f : whole.frames()) {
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
    for (qsizetype at = 0; at < recording.size(); at += 7)
        pieces.feed(
            QByteArrayView(recording).sliced(at, qMin<qsizetype>(7, recording.size() - at)));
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
    QCOMPARE(odd.count(), 3);
    QCOMPARE(odd.frames()[0].multiple, IdetCall::BottomFirst);
    QCOMPARE(odd.frames()[1].single, IdetCall::Undetermined);
    QCOMPARE(odd.frames()[1].multiple, IdetCall::Undetermined);
    QCOMPARE(odd.frames()[2].repeated, IdetRepeat::Top);
    QVERIFY(idetFramesOf("Input #0, mpeg, from 'a.mpg':\n"_ba).isEmpty());
}

void TestInsight::keyFrameFlags()
{
    QCOMPARE(keyFrameFlagsOf("0,0,\n\n1,1,\r\n1,0\nx,1\n1\n"_ba),
        (QList<FieldOrder> {
            FieldOrder::Progressive, FieldOrder::TopFirst, FieldOrder::BottomFirst}));
    QVERIFY(keyFrameFlagsOf(""_ba).isEmpty());
}

void TestInsight::fieldOrderDecision_data()
{
    QTest::addColumn<std::optional<FieldOrder>>("declared");
    QTest::addColumn<bool>("ffmpegFound");
    QTest::addColumn<QList<qint64>>("multi"); // TFF, BFF, progressive, undetermined; empty: none
    QTest::addColumn<FieldOrder>("content");
    QTest::addColumn<QString>("method");

    using O = std::optional<FieldOrder>;
    QTest::newRow("no FFmpeg") << O(FieldOrder::TopFirst) << false << QList<qint64> {}
                               << FieldOrder::Unknown << u"none"_s;
    QTest::newRow("top first") << O(FieldOrder::TopFirst) << true << QList<qint64> {345, 33, 12, 0}
                               << FieldOrder::TopFirst << u"idet"_s;
    QTest::newRow("bottom first under a top-first header")
        << O(FieldOrder::TopFirst) << true << QList<qint64> {2, 290, 8, 0}
        << FieldOrder::BottomFirst << u"idet"_s;
    QTest::newRow("four times as many")
        << O() << true << QList<qint64> {40, 10, 0, 0} << FieldOrder::TopFirst << u"idet"_s;
    QTest::newRow("not four times as many")
        << O() << true << QList<qint64> {39, 10, 0, 0} << FieldOrder::Unknown << u"idet"_s;
    QTest::newRow("too few combed frames to tell")
        << O(FieldOrder::Progressive) << true << QList<qint64> {3, 0, 900, 0}
        << FieldOrder::Progressive << u"idet"_s;
    QTest::newRow("nothing counted")
        << O() << true << QList<qint64> {0, 0, 0, 0} << FieldOrder::Unknown << u"idet"_s;
    QTest::newRow("no summary line")
        << O() << true << QList<qint64> {} << FieldOrder::Unknown << u"idet"_s;
}

void TestInsight::fieldOrderDecision()
{
    QFETCH(std::optional<FieldOrder>, declared);
    QFETCH(bool, ffmpegFound);
    QFETCH(QList<qint64>, multi);
    std::optional<IdetSummary> idet;
    if (ffmpegFound) {
        idet = IdetSummary();
        if (!multi.isEmpty())
            idet->multiFrame = IdetCounts {multi[0], multi[1], multi[2], multi[3]};
    }
    const FieldOrderFinding finding = fieldOrderFinding(declared, idet);
    QCOMPARE(finding.declared, declared.value_or(FieldOrder::Unknown));
    QTEST(finding.content, "content");
    QTEST(finding.method, "method");
    QVERIFY(!finding.evidence.isEmpty());
    if (!multi.isEmpty())
        QVERIFY2(
            finding.evidence.contains(QString::number(multi[0])), qPrintable(finding.evidence));
}

void TestInsight::commands()
{
    const QString source = u"/clips/a clip; rm -rf.mpg"_s;
    const QString input = u"file:"_s + source;
    QCOMPARE(fieldOrderProbeCommand(u"ffprobe"_s, source),
        (ToolCommand {u"ffprobe"_s,
            {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                u"stream=field_order,codec_name,width,height,r_frame_rate:format=duration"_s,
                u"-of"_s, u"default=nw=1"_s, input}}));
    QCOMPARE(idetCommand(u"/usr/bin/ffmpeg"_s, source),
        (ToolCommand {u"/usr/bin/ffmpeg"_s,
            {u"-nostdin"_s, u"-hide_banner"_s, u"-i"_s, input, u"-an"_s, u"-sn"_s, u"-vf"_s,
                u"idet,metadata=mode=print:file='pipe\\:1'"_s, u"-f"_s, u"null"_s, u"-"_s}}));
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
    QCOMPARE(
        keyFrames.arguments.at(keyFrames.arguments.indexOf(u"-read_intervals"_s) + 1), u"%+120"_s);
    QVERIFY(!keyFrameFlagsCommand(u"ffprobe"_s, source).arguments.contains(u"-read_intervals"_s));
}

void TestInsight::summary_data()
{
    QTest::addColumn<QList<Segment>>("segments");
    QTest::addColumn<QString>("summary");

    using S = ScanType;
    QTest::newRow("one family") << QList<Segment> {{S::Telecine, 0, 900}} << u"telecine"_s;
    QTest::newRow("nearly all") << QList<Segment> {{S::Interlaced, 0, 820},
        {S::Undetermined, 820, 900}}
                                << u"interlaced"_s;
    QTest::newRow("still parts do not count")
        << QList<Segment> {{S::NoMotion, 0, 500}, {S::Progressive, 500, 900}} << u"progressive"_s;
    QTest::newRow("mixed") << QList<Segment> {{S::Progressive, 0, 300}, {S::Interlaced, 300, 600},
        {S::Telecine, 600, 900}}
                           << u"mixed"_s;
    QTest::newRow("mostly undetermined") << QList<Segment> {{S::Undetermined, 0, 600},
        {S::Progressive, 600, 900}} << u"undetermined"_s;
    QTest::newRow("half undetermined")
        << QList<Segment> {{S::Undetermined, 0, 450}, {S::Progressive, 450, 900}} << u"mixed"_s;
    QTest::newRow("still") << QList<Segment> {{S::NoMotion, 0, 900}} << u"no-motion"_s;
    QTest::newRow("under two seconds move")
        << QList<Segment> {{S::NoMotion, 0, 850}, {S::Telecine, 850, 900}} << u"no-motion"_s;
    QTest::newRow("under two seconds")
        << QList<Segment> {{S::Progressive, 0, 59}} << u"too-short"_s;
    QTest::newRow("nothing") << QList<Segment> {} << u"too-short"_s;
}

void TestInsight::summary()
{
    QFETCH(QList<Segment>, segments);
    QTEST(summaryOf(timelineWith(segments)), "summary");
}

void TestInsight::warnings_data()
{
    QTest::addColumn<QList<Segment>>("segments");
    QTest::addColumn<FieldOrder>("declared");
    QTest::addColumn<FieldOrder>("content");
    QTest::addColumn<QList<FieldOrder>>("keyFrames");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QStringList>("codes");

    using S = ScanType;
    using O = FieldOrder;
    const QList<Segment> interlaced {{S::Interlaced, 0, 900}};
    const QList<Segment> progressive {{S::Progressive, 0, 900}};
    const QList<Segment> mixed {{S::Progressive, 0, 450}, {S::Telecine, 450, 900}};
    QTest::newRow("all agree") << interlaced << O::TopFirst << O::TopFirst
                               << QList<O> {O::TopFirst, O::TopFirst} << u"interlaced (7)"_s
                               << QStringList {};
    QTest::newRow("declared progressive, content interlaced")
        << interlaced << O::Progressive << O::TopFirst << QList<O> {} << u"interlaced (7)"_s
        << QStringList {u"header-progressive"_s};
    QTest::newRow("declared top first, content bottom first")
        << interlaced << O::TopFirst << O::BottomFirst << QList<O> {} << QString()
        << QStringList {u"field-order"_s};
    QTest::newRow("declared bottom first, content top first")
        << interlaced << O::BottomFirst << O::TopFirst << QList<O> {} << QString()
        << QStringList {u"field-order"_s};
    QTest::newRow("declared interlaced, content progressive")
        << progressive << O::TopFirst << O::Progressive << QList<O> {} << u"progressive"_s
        << QStringList {u"header-interlaced"_s};
    QTest::newRow("flags change") << progressive << O::Progressive << O::Unknown
                                  << QList<O> {O::Progressive, O::Progressive, O::TopFirst}
                                  << QString() << QStringList {u"flags-change"_s};
    QTest::newRow("verdict of another family")
        << progressive << O::Progressive << O::Unknown << QList<O> {} << u"telecine (1)"_s
        << QStringList {u"verdict"_s};
    QTest::newRow("verdict on a still")
        << QList<Segment> {{S::NoMotion, 0, 900}} << O::TopFirst << O::Unknown << QList<O> {}
        << u"telecine (1)"_s << QStringList {u"verdict"_s};
    QTest::newRow("one-word verdict on a mixed source")
        << mixed << O::TopFirst << O::TopFirst << QList<O> {} << u"interlaced (2)"_s
        << QStringList {u"verdict"_s};
    QTest::newRow("mixed verdict on a mixed source")
        << mixed << O::TopFirst << O::TopFirst << QList<O> {}
        << u"mixed progressive / interlaced (1)"_s << QStringList {};
    QTest::newRow("several at once")
        << interlaced << O::Progressive << O::BottomFirst
        << QList<O> {O::Progressive, O::BottomFirst} << u"progressive"_s
        << QStringList {u"header-progressive"_s, u"flags-change"_s, u"verdict"_s};
}

void TestInsight::warnings()
{
    QFETCH(QList<Segment>, segments);
    QFETCH(FieldOrder, declared);
    QFETCH(FieldOrder, content);
    QFETCH(QList<FieldOrder>, keyFrames);
    QFETCH(QString, verdict);
    const Timeline timeline = timelineWith(segments);
    FieldOrderFinding finding;
    finding.declared = declared;
    finding.content = content;
    const QList<InsightWarning> warnings
        = warningsOf(summaryOf(timeline), timeline, finding, keyFrames, verdict);
    QTEST(codesOf(warnings), "codes");
    for (const InsightWarning &w : warnings)
        QVERIFY(!w.text.isEmpty());
}

void TestInsight::suggestion_data()
{
    QTest::addColumn<QList<Segment>>("segments");
    QTest::addColumn<FieldOrder>("declared");
    QTest::addColumn<FieldOrder>("content");
    QTest::addColumn<QString>("filter");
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
    QTest::newRow("telecine") << QList<Segment> {{S::Telecine, 0, 900}} << O::TopFirst
                              << O::TopFirst << inverseTelecine << 0;
    QTest::newRow("telecine 2:3:3:2")
        << QList<Segment> {{S::Telecine, 0, 900, Pulldown::TwoThreeThreeTwo}} << O::TopFirst
        << O::TopFirst << inverseTelecine << 0;
    // A whole frame repeated: nothing to match
    QTest::newRow("telecine 2:2:2:4")
        << QList<Segment> {{S::Telecine, 0, 900, Pulldown::TwoTwoTwoFour}} << O::TopFirst
        << O::TopFirst << u"decimate,setfield=prog"_s << 0;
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
    QTest::newRow("too short") << QList<Segment> {{S::Interlaced, 0, 50}} << O::TopFirst
                               << O::TopFirst << QString() << 0;
    QTest::newRow("undetermined") << QList<Segment> {{S::Undetermined, 0, 900}} << O::TopFirst
                                  << O::TopFirst << QString() << 0;
}

void TestInsight::suggestion()
{
    QFETCH(QList<Segment>, segments);
    QFETCH(FieldOrder, declared);
    QFETCH(FieldOrder, content);
    const Timeline timeline = timelineWith(segments);
    FieldOrderFinding finding;
    finding.declared = declared;
    finding.content = content;
    const Suggestion suggestion = suggestionOf(summaryOf(timeline), timeline, finding);
    QTEST(suggestion.filter, "filter");
    QTEST(int(suggestion.segments.size()), "segmentChains");
    QVERIFY(!suggestion.note.isEmpty());
    if (!suggestion.segments.isEmpty()) {
        QCOMPARE(suggestion.segments.first().segment, segments.first());
        QVERIFY(suggestion.segments.first().filter.isEmpty()); // progressive: nothing to do
    }
}

// A larger share is advised only where one is left to analyse
void TestInsight::tooShortAdvice()
{
    const Timeline timeline = timelineWith({{ScanType::Progressive, 0, 45}});
    QCOMPARE(summaryOf(timeline), u"too-short"_s);
    const QString whole = suggestionOf(u"too-short"_s, timeline, {}, true).note;
    QVERIFY2(!whole.contains(u"larger share"_s) && whole.contains(u" 1.5 s "_s), qPrintable(whole));
    QVERIFY(suggestionOf(u"too-short"_s, timeline, {}, false).note.contains(u"larger share"_s));
}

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

    SyntheticSource source;
    source.add(ScanType::Progressive, 300);
    InsightInputs inputs;
    inputs.fps = ntsc;
    inputs.declared = declared;
    inputs.idet = IdetSummary {std::nullopt, idet};
    const Insight insight
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);
    QCOMPARE(insight.summary, u"undetermined"_s);
    for (const WindowFigures &w : insight.timeline.windows)
        QCOMPARE(w.label, ScanType::Undetermined);
    QTEST(insight.suggestion.filter, "filter");
    QFETCH(QString, warning);
    QCOMPARE(codesOf(insight.warnings), QStringList {warning});

    // Key frames flagged differently: the player follows the flags frame by frame, and the
    // header's first word does not void the pairing of the whole file
    inputs.keyFrameFlags = {FieldOrder::Progressive, FieldOrder::Progressive, declared,
        declared == FieldOrder::Progressive ? FieldOrder::TopFirst : FieldOrder::Progressive};
    const Insight flagsChange
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);
    QCOMPARE(flagsChange.summary, u"progressive"_s);
    QVERIFY(codesOf(flagsChange.warnings).contains(u"flags-change"_s));
    inputs.keyFrameFlags.clear();

    // idet's own progressive count lets the pairing stand
    inputs.idet = IdetSummary {std::nullopt, IdetCounts {3, 0, 290, 7}};
    QCOMPARE(insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs).summary,
        u"progressive"_s);
}

void TestInsight::answer_data()
{
    QTest::addColumn<QList<Segment>>("segments");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<FieldOrder>("declared");
    QTest::addColumn<FieldOrder>("content");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("restsOn");
    QTest::addColumn<QString>("why"); // a part of it

    using S = ScanType;
    using O = FieldOrder;
    QTest::newRow("both agree") << QList<Segment> {{S::Interlaced, 0, 900}} << u"interlaced (7)"_s
                                << O::TopFirst << O::TopFirst << u"interlaced, top-first"_s
                                << QStringList {u"timeline"_s, u"idet"_s, u"verdict"_s}
                                << u"agree"_s;
    // The verdict's one-entry rule against the timeline: the timeline is followed, and it says so
    QTest::newRow("the verdict disagrees")
        << QList<Segment> {{S::Progressive, 0, 900}} << u"telecine (1)"_s << O::Progressive
        << O::Progressive << u"progressive"_s << QStringList {u"timeline"_s, u"idet"_s}
        << u"The verdict says telecine (1), but the timeline finds progressive"_s;
    QTest::newRow("telecine names its pulldown")
        << QList<Segment> {{S::Telecine, 0, 900, Pulldown::TwoThreeThreeTwo}} << u"telecine (2)"_s
        << O::TopFirst << O::TopFirst << u"telecine, 2:3:3:2, top-first"_s
        << QStringList {u"timeline"_s, u"idet"_s, u"verdict"_s} << u"agree"_s;
    // Only the header names the order
    QTest::newRow("an order idet cannot see")
        << QList<Segment> {{S::Interlaced, 0, 900}} << u"interlaced (7)"_s << O::BottomFirst
        << O::Unknown << u"interlaced, bottom-first (doubtful)"_s
        << QStringList {u"timeline"_s, u"idet"_s, u"verdict"_s} << u"agree"_s;
    // Nothing seen says otherwise where the rest cannot be told
    QTest::newRow("one family where the timeline can tell")
        << QList<Segment> {{S::Progressive, 0, 600}, {S::Undetermined, 600, 900}}
        << u"progressive"_s << O::Progressive << O::Progressive << u"progressive"_s
        << QStringList {u"timeline"_s, u"idet"_s, u"verdict"_s} << u"cannot be told"_s;
    QTest::newRow("two families: mixed")
        << QList<Segment> {{S::Progressive, 0, 450}, {S::Interlaced, 450, 900}}
        << u"interlaced (3)"_s << O::TopFirst << O::TopFirst << u"mixed, top-first"_s
        << QStringList {u"timeline"_s, u"idet"_s} << u"finds mixed"_s;
    // A still picture gets no family from the verdict's rules either
    QTest::newRow("still") << QList<Segment> {{S::NoMotion, 0, 900}} << u"telecine (1)"_s
                           << O::TopFirst << O::Unknown << u"no-motion"_s << QStringList {}
                           << u"not taken"_s;
}

void TestInsight::answer()
{
    QFETCH(QList<Segment>, segments);
    QFETCH(QString, verdict);
    QFETCH(FieldOrder, declared);
    QFETCH(FieldOrder, content);
    FieldOrderFinding finding;
    finding.declared = declared;
    finding.content = content;
    Timeline timeline = timelineWith(segments);
    timeline.withIdetCalls = true;
    const Answer answer = answerOf(summaryOf(timeline), timeline, finding, verdict);
    QTEST(answer.text(), "text");
    QTEST(answer.restsOn, "restsOn");
    QFETCH(QString, why);
    QVERIFY2(answer.why.contains(why), qPrintable(answer.why));
}

void TestInsight::json()
{
    SyntheticSource source;
    source.add(ScanType::Telecine, 150, 0)
        .add(ScanType::Telecine, 150, 2)
        .add(ScanType::Interlaced, 150);
    InsightInputs inputs;
    inputs.fps = ntsc;
    const Insight insight
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);

    const QJsonObject json = insightJson(insight, false);
    QCOMPARE(json.keys(),
        (QStringList {u"answer"_s, u"fieldOrder"_s, u"motion"_s, u"suggestion"_s, u"summary"_s,
            u"timeline"_s, u"warnings"_s}));
    QCOMPARE(json[u"summary"_s].toString(), u"mixed"_s);
    const QJsonObject fieldOrder = json[u"fieldOrder"_s].toObject();
    QCOMPARE(fieldOrder.keys(),
        (QStringList {u"content"_s, u"declared"_s, u"doubtful"_s, u"evidence"_s, u"method"_s}));
    QCOMPARE(fieldOrder[u"content"_s].toString(), u"unknown"_s);
    QCOMPARE(fieldOrder[u"method"_s].toString(), u"none"_s);

    const QJsonObject timeline = json[u"timeline"_s].toObject();
    QCOMPARE(timeline.keys(),
        (QStringList {u"analysedFrames"_s, u"cadenceBreaks"_s, u"fps"_s, u"hop"_s, u"segments"_s,
            u"timestampJumps"_s, u"variableFrameRate"_s, u"window"_s}));
    QCOMPARE(timeline[u"variableFrameRate"_s].toBool(), false);
    QCOMPARE(timeline[u"timestampJumps"_s].toArray().size(), 0);
    QCOMPARE(timeline[u"window"_s].toObject()[u"frames"_s].toInt(), 60);
    QCOMPARE(timeline[u"hop"_s].toObject()[u"seconds"_s].toDouble(), 15 / ntsc);
    const QJsonArray segments = timeline[u"segments"_s].toArray();
    QCOMPARE(segments.size(), 2);
    const QJsonObject second = segments[1].toObject();
    QCOMPARE(second.keys(),
        (QStringList {u"end"_s, u"endFrame"_s, u"firstFrame"_s, u"start"_s, u"type"_s}));
    QCOMPARE(second[u"type"_s].toString(), u"interlaced"_s);
    QCOMPARE(second[u"endFrame"_s].toInt(), 450);
    QCOMPARE(second[u"end"_s].toObject()[u"timecode"_s].toString(), u"00:00:15.015"_s);
    QCOMPARE(second[u"end"_s].toObject()[u"seconds"_s].toDouble(), 450 / ntsc);
    const QJsonArray breaks = timeline[u"cadenceBreaks"_s].toArray();
    QCOMPARE(breaks.size(), 1);
    QCOMPARE(breaks[0].toObject().keys(), (QStringList {u"frame"_s, u"time"_s}));

    const QJsonObject suggestion = json[u"suggestion"_s].toObject();
    QCOMPARE(
        suggestion.keys(), (QStringList {u"filter"_s, u"note"_s, u"restsOnPart"_s, u"segments"_s}));
    QCOMPARE(suggestion[u"restsOnPart"_s].toBool(), false);
    QCOMPARE(suggestion[u"segments"_s].toArray()[1].toObject()[u"filter"_s].toString(),
        u"bwdif=mode=send_frame:parity=auto:deint=all,setfield=prog"_s);
    // The first segment is telecine: its pattern is named
    QCOMPARE(segments[0].toObject()[u"pattern"_s].toString(), u"3:2"_s);

    // The answer leads: the family, the order to take the fields in, on what it rests and why
    const QJsonObject answer = json[u"answer"_s].toObject();
    QCOMPARE(answer.keys(),
        (QStringList {u"family"_s, u"fieldOrder"_s, u"fieldOrderDoubtful"_s, u"restsOn"_s,
            u"text"_s, u"why"_s}));
    QCOMPARE(answer[u"family"_s].toString(), u"mixed"_s);
    QCOMPARE(answer[u"restsOn"_s].toArray(), QJsonArray {u"timeline"_s});

    const QJsonObject withWindows = insightJson(insight, true)[u"timeline"_s].toObject();
    const QJsonArray windows = withWindows[u"windows"_s].toArray();
    QCOMPARE(windows.size(), insight.timeline.windows.size());
    QCOMPARE(windows[0].toObject().keys(),
        (QStringList {u"across"_s, u"breakShare"_s, u"endFrame"_s, u"firstFrame"_s,
            u"firstPassEntries"_s, u"idetFrames"_s, u"idetInterlaced"_s, u"idetLabel"_s,
            u"idetProgressive"_s, u"idetRepeated"_s, u"label"_s, u"motion"_s, u"passLabel"_s,
            u"pattern"_s, u"repeatPeriod"_s, u"secondPassEntries"_s, u"telecineShare"_s,
            u"within"_s}));
    QCOMPARE(windows[0].toObject()[u"label"_s].toString(), u"telecine"_s);
}

void TestInsight::explain()
{
    SyntheticSource source;
    source.add(ScanType::Progressive, 300).add(ScanType::Interlaced, 150);
    InsightInputs inputs;
    inputs.fps = ntsc;
    inputs.declared = FieldOrder::Progressive;
    inputs.verdict = u"progressive"_s;
    const Insight insight
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);
    const QString text = explainText(u"clip.mpg"_s, inputs.verdict, insight);
    const QStringList lines = text.split(u'\n');
    QCOMPARE(lines.first(), u"clip.mpg"_s);
    QVERIFY2(text.contains(u"verdict: progressive\n"_s), qPrintable(text));
    QVERIFY2(
        text.contains(QRegularExpression(u"progressive +0 +300 +00:00:00.000 +00:00:10.010"_s)),
        qPrintable(text));
    QVERIFY2(
        text.contains(QRegularExpression(u"interlaced +300 +450 +00:00:10.010 +00:00:15.015"_s)),
        qPrintable(text));
    QVERIFY2(text.contains(u"declared progressive, content unknown"_s), qPrintable(text));
    QVERIFY2(text.contains(u"FFmpeg was not found"_s), qPrintable(text));
    QVERIFY2(text.contains(u"The header declares progressive video"_s), qPrintable(text));
    QVERIFY2(text.contains(u"ffmpeg -i SOURCE -vf \"bwdif=mode=send_frame:parity=auto:deint=all:"
                           "enable='between(n,300,449)',setfield=prog\" OUTPUT"_s),
        qPrintable(text));
}

// An answer on a part of the source says what it rests on: the next step says the rest is
// unseen, and a telecine or progressive answer, whose chain is applied to the whole file, warns;
// the frames of the whole source are counted where it was played whole, else estimated
void TestInsight::partOfTheSource_data()
{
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
    QTest::newRow("telecine on the whole source")
        << telecine << whole << u"telecine"_s << false << false << qint64(600) << false;
    QTest::newRow("too short on the first part: the note says to analyse more already")
        << QList<int> {int(ScanType::Telecine), 30} << first << u"too-short"_s << false << false
        << qint64(35964) << true;
}

void TestInsight::partOfTheSource()
{
    QFETCH(QList<int>, sections);
    QFETCH(AnalysedShare, share);
    SyntheticSource source;
    for (qsizetype i = 0; i + 1 < sections.size(); i += 2)
        source.add(ScanType(sections[i]), sections[i + 1]);
    InsightInputs inputs;
    inputs.fps = ntsc;
    inputs.share = share;
    inputs.wholeSource = share.isWhole();
    inputs.source.duration = share.duration;
    inputs.source.declaredRate = ntsc;
    const Insight insight
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);

    QTEST(insight.answer.family, "answer");
    const bool warned = std::any_of(insight.warnings.cbegin(), insight.warnings.cend(),
        [](const InsightWarning &w) { return w.code == u"partial-share"; });
    QTEST(warned, "warned");
    QTEST(insight.suggestion.restsOnPart, "restsOnPart");
    QFETCH(bool, restsOnPart);
    QCOMPARE(insight.suggestion.note.contains(u"the rest is unseen"_s), restsOnPart);
    if (restsOnPart) {
        QVERIFY2(insight.suggestion.note.contains(shareText(share)),
            qPrintable(insight.suggestion.note));
    }
    QTEST(insight.source.frames, "frames");
    QTEST(insight.source.framesEstimated, "estimated");
    QCOMPARE(insight.share, share);

    const QString text = explainText(u"clip.mpg"_s, u"telecine (19)"_s, insight);
    const QString analysed = u"  analysed: "_s + shareText(share)
        + (share.isWhole() ? QString() : u"; the rest is unseen"_s) + u'\n';
    QVERIFY2(text.contains(analysed), qPrintable(text));
}

void TestInsight::timecodes_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("timecode");

    QTest::newRow("zero") << 0.0 << u"00:00:00.000"_s;
    QTest::newRow("rounded to the millisecond") << 10.0106 << u"00:00:10.011"_s;
    QTest::newRow("a frame of NTSC") << 1001.0 / 30000.0 << u"00:00:00.033"_s;
    QTest::newRow("hours") << 7199.9995 << u"02:00:00.000"_s;
    QTest::newRow("past a day") << 90061.5 << u"25:01:01.500"_s;
    QTest::newRow("negative") << -1.0 << u"00:00:00.000"_s;
}

void TestInsight::timecodes()
{
    QFETCH(double, seconds);
    QTEST(timecode(seconds), "timecode");
}

QTEST_GUILESS_MAIN(TestInsight)
#include "tst_insight.moc"

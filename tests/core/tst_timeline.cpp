// The timeline of a source: the window signals and labels, the segments and their boundaries,
// cadence breaks, and the timecodes that show them.

#include "insight/noisyfields.h"
#include "insightfixture.h"
#include "report/answertext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <climits>
#include <cmath>

namespace {

// A window of 60 frames with the passes' figures: its halves' 3:2 shares are the whole's
WindowFigures windowOf(
    double motion, double telecineShare, double within, double across, double breakShare)
{
    WindowFigures f;
    f.firstFrame = 0;
    f.endFrame = 60;
    f.firstPassEntries = 48;
    f.secondPassEntries = 60;
    f.motion = motion;
    f.telecineShare = f.earlyTelecineShare = f.lateTelecineShare = telecineShare;
    f.within = within;
    f.across = across;
    f.breakShare = breakShare;
    return f;
}

// idet's calls on all of its frames: its sure interlaced share, its progressive one (sure and
// multi-frame alike), its multi-frame interlaced share and its repeated fields
void setIdet(WindowFigures &f, const QList<double> &idet)
{
    f.idetFrames = 60;
    f.idetSureInterlaced = idet[0];
    f.idetSureProgressive = f.idetProgressive = idet[1];
    f.idetInterlaced = idet[2];
    f.idetRepeated = idet[3];
}

} // namespace

class TestTimeline : public QObject
{
    Q_OBJECT

private slots:
    void label_data();
    void label();
    void fusedLabel_data();
    void fusedLabel();
    void noisyFields_data();
    void noisyFields();
    void noisySource_data();
    void noisySource();
    void pulldownPatterns_data();
    void pulldownPatterns();
    void idetWitness();
    void shortSections_data();
    void shortSections();
    void segments_data();
    void segments();
    void tooFewFrames();
    void enoughIsFrames_data();
    void enoughIsFrames();
    void cadenceBreaks_data();
    void cadenceBreaks();
    void heldDrawings_data();
    void heldDrawings();
    void recordedMixedClip_data();
    void recordedMixedClip();
    void timecodes_data();
    void timecodes();
};

void TestTimeline::label_data()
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

void TestTimeline::label()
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

void TestTimeline::fusedLabel_data()
{
    // The passes' figures as in label(): motion, 3:2 share, within, across (and the share of
    // entries with breaks, else none but for telecine); then idet's sure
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
    // Nothing paired, no break between fields, and idet able to tell next to nothing (fine
    // detail, noise of each frame's own): the fields of each frame are of one moment
    QTest::newRow("nothing paired and idet unsure: fine detail")
        << silent << L {0, 0, 0, 0} << false << ScanType::Progressive;
    QTest::newRow("nothing paired, idet unsure, breaks between fields")
        << L {1.0, 0.0, 0.0, 0.0, 0.3} << L {0, 0, 0, 0} << false << ScanType::Undetermined;
    QTest::newRow("nothing paired, idet unsure, fields across frames paired")
        << L {1.0, 0.0, 0.0, 0.1} << L {0, 0, 0, 0} << false << ScanType::Interlaced;
    QTest::newRow("nothing paired, idet unsure, a misleading header")
        << silent << L {0, 0, 0, 0} << true << ScanType::Undetermined;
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

void TestTimeline::fusedLabel()
{
    QFETCH(QList<double>, passes);
    QFETCH(QList<double>, idet);
    QFETCH(bool, pairingMisled);
    WindowFigures f = windowOf(passes[0], passes[1], passes[2], passes[3],
        passes.size() > 4     ? passes[4]
            : passes[1] > 0.3 ? 0.75
                              : 0.0);
    f.passLabel = labelOf(f, {});
    if (idet.first() >= 0)
        setIdet(f, idet);
    QTEST(fusedLabelOf(f, {}, pairingMisled), "label");
}

void TestTimeline::noisyFields_data()
{
    // An analog capture's fields each carry their own noise: the filter pairs them at random
    // and marks breaks between them, idet's multi-frame call still tells them. The passes'
    // figures: motion, 3:2 share, within, across, breaks (and the halves' 3:2 shares, if not the
    // window's); the pattern the durations show; idet's
    // sure interlaced and progressive shares, its multi-frame interlaced share, its repeats
    QTest::addColumn<QList<double>>("passes");
    QTest::addColumn<Pulldown>("pulldown");
    QTest::addColumn<QList<double>>("idet");
    QTest::addColumn<ScanType>("label");
    using L = QList<double>;
    const L noisy {0.2, 0.0, 0.7, 0.0};
    QTest::newRow("scattered 3:2 steps among breaks: no irregular cadence")
        << L {0.9, 0.15, 0.1, 0.05, 0.6} << Pulldown::None << noisy << ScanType::Interlaced;
    QTest::newRow("a pattern read off scattered 3s") << L {0.9, 0.1, 0.1, 0.05,
        0.6} << Pulldown::TwoThreeThreeTwo << noisy << ScanType::Interlaced;
    QTest::newRow("fields paired at random, as if progressive")
        << L {1.0, 0.05, 1.1, 0.2, 0.5} << Pulldown::None << noisy << ScanType::Interlaced;
    QTest::newRow("the pairing unsure amid breaks")
        << L {1.0, 0.02, 0.7, 0.1, 0.3} << Pulldown::None << noisy << ScanType::Interlaced;
    // What noise does not make
    QTest::newRow("a 3:2 cadence at its rate, its repeats unseen")
        << L {1.0, 0.5, 2.0, 0.75, 0.75} << Pulldown::ThreeTwo << noisy << ScanType::Telecine;
    QTest::newRow("24p in 50i: combed half the time, its repeats unseen") << L {
        1.0, 0.17, 1.0, 0.2, 0.3} << Pulldown::TwentyFourInFifty << noisy << ScanType::Telecine;
    // Telecine from the middle of the window on, where idet has seen few repeats yet
    QTest::newRow("a cadence's start") << L {0.9, 0.29, 0.2, 0.04, 0.46, 0.05, 0.5}
                                       << Pulldown::None << noisy << ScanType::Undetermined;
    QTest::newRow("fields repeated: pulldown") << L {0.9, 0.15, 0.1, 0.05, 0.6} << Pulldown::None
                                               << L {0.2, 0.0, 0.7, 0.4} << ScanType::Telecine;
    QTest::newRow("progressive frames mark no breaks")
        << L {1.0, 0.0, 0.5, 0.05, 0.0} << Pulldown::None << noisy << ScanType::Undetermined;
    QTest::newRow("fields paired beyond doubt")
        << L {1.0, 0.0, 3.0, 0.2, 0.4} << Pulldown::None << noisy << ScanType::Progressive;
    QTest::newRow("idet's multi-frame call unsure")
        << L {0.9, 0.15, 0.1, 0.05, 0.6} << Pulldown::None << L {0.2, 0.0, 0.4, 0.0}
        << ScanType::Irregular;
}

void TestTimeline::noisyFields()
{
    QFETCH(QList<double>, passes);
    QFETCH(Pulldown, pulldown);
    QFETCH(QList<double>, idet);
    WindowFigures f = windowOf(passes[0], passes[1], passes[2], passes[3], passes[4]);
    f.earlyTelecineShare = passes.value(5, passes[1]);
    f.lateTelecineShare = passes.value(6, passes[1]);
    f.pulldown = pulldown;
    f.passLabel = labelOf(f, {});
    setIdet(f, idet);
    QTEST(fusedLabelOf(f, {}), "label");
}

void TestTimeline::noisySource_data()
{
    // Windows of a source: how many of them show noisy fields, amid how many breaks, and how
    // many are clean interlaced; then one more whose fields the filter paired weakly, with fewer
    // breaks (a smooth picture's); and the label that window ends with
    QTest::addColumn<int>("noisy");
    QTest::addColumn<double>("noisyBreaks");
    QTest::addColumn<int>("clean");
    QTest::addColumn<double>("breaks");
    QTest::addColumn<ScanType>("label");
    QTest::newRow("the noise is the source's") << 3 << 0.6 << 1 << 0.1 << ScanType::Interlaced;
    // A smooth picture gives the filter few breaks to mark all along
    QTest::newRow("few breaks throughout") << 3 << 0.1 << 1 << 0.1 << ScanType::Interlaced;
    QTest::newRow("a noisy stretch only") << 1 << 0.6 << 3 << 0.1 << ScanType::Progressive;
    QTest::newRow("no break at all") << 3 << 0.6 << 1 << 0.0 << ScanType::Progressive;
}

void TestTimeline::noisySource()
{
    QFETCH(int, noisy);
    QFETCH(double, noisyBreaks);
    QFETCH(int, clean);
    QFETCH(double, breaks);
    const auto window = [](double within, double across, double breakShare) {
        WindowFigures f = windowOf(1.0, 0.05, within, across, breakShare);
        f.passLabel = labelOf(f, {});
        setIdet(f, {0.2, 0.0, 0.7, 0.0});
        f.label = fusedLabelOf(f, {});
        return f;
    };
    QList<WindowFigures> windows;
    for (int i = 0; i < noisy; ++i)
        windows.append(window(0.6, 0.1, noisyBreaks));
    for (int i = 0; i < clean; ++i)
        windows.append(window(0.5, 0.4, 0.0));
    windows.append(window(1.1, 0.2, breaks));
    QCOMPARE(windows.last().label, ScanType::Progressive);
    QList<WindowFigures> fineWindows {windows.last()};
    relabelNoisySource(windows, fineWindows, {});
    QTEST(windows.last().label, "label");
    QTEST(fineWindows.first().label, "label");
    for (qsizetype i = 0; i + 1 < windows.size(); ++i)
        QCOMPARE(windows[i].label, ScanType::Interlaced);
}

void TestTimeline::pulldownPatterns_data()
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

void TestTimeline::pulldownPatterns()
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
void TestTimeline::idetWitness()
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

void TestTimeline::shortSections_data()
{
    QTest::addColumn<bool>("withIdet");
    QTest::newRow("the passes alone") << false;
    QTest::newRow("with idet") << true;
}

// A section shorter than the 2 s window is found with short windows, its ends to the frame
// evidence; a telecined run is not broken by the short windows' lapses
void TestTimeline::shortSections()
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

void TestTimeline::segments_data()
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
void TestTimeline::segments()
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

void TestTimeline::tooFewFrames()
{
    SyntheticSource source;
    source.add(ScanType::Interlaced, 45);
    const Timeline timeline = source.timeline();
    QCOMPARE(timeline.analysedFrames, 45);
    QVERIFY(timeline.windows.isEmpty());
    QVERIFY(timeline.segments.isEmpty());
    QCOMPARE(summaryOf(timeline), Summary::TooShort);

    QCOMPARE(timelineOf(PassFrames(), PassFrames(), ntsc).analysedFrames, 0);
    QCOMPARE(summaryOf(timelineOf(PassFrames(), PassFrames(), ntsc)), Summary::TooShort);
}

void TestTimeline::enoughIsFrames_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("windowFrames");
    QTest::addColumn<QString>("summary");

    QTest::newRow("1.6 s of a high-speed camera") << 187.0 << 295 << 120 << u"progressive"_s;
    QTest::newRow("0.5 s of it") << 187.0 << 100 << 120 << u"too-short"_s;
    QTest::newRow("2 s at 60 frames a second") << 60.0 << 120 << 120 << u"progressive"_s;
    QTest::newRow("1.7 s at 60 frames a second") << 60.0 << 100 << 120 << u"too-short"_s;
    QTest::newRow("2 s at 25 frames a second") << 25.0 << 50 << 50 << u"progressive"_s;
    QTest::newRow("1.8 s at 25 frames a second") << 25.0 << 45 << 50 << u"too-short"_s;
}

// Windows hold seconds up to 60 frames a second and frames beyond, and a source is long enough
// by either: a high-speed camera's short clip holds as many frames as 2 s of video
void TestTimeline::enoughIsFrames()
{
    QFETCH(double, rate);
    QFETCH(int, frames);

    SyntheticSource source;
    source.rate = rate;
    source.add(ScanType::Progressive, frames);
    const Timeline timeline = source.timeline();
    QCOMPARE(timeline.analysedFrames, frames);
    QTEST(timeline.windowFrames, "windowFrames");
    QTEST(summaryName(summaryOf(timeline)), "summary");
}

void TestTimeline::cadenceBreaks_data()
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

void TestTimeline::cadenceBreaks()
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

namespace {

// What idet calls the frames of drawings held hold film frames each, in 3:2 pulldown as FFmpeg's
// telecine makes it (film frames of two fields, then three, top field first), the first offset
// frames cut off: a field repeats where it is the same drawing as the frame before's and the
// other field is not
std::vector<IdetFrame> heldDrawingCalls(int hold, int frames, int offset)
{
    std::vector<int> fields; // each field's drawing
    for (int film = 0; int(fields.size()) < 2 * (frames + offset) + 2; ++film) {
        for (int k = 0; k < (film % 2 == 0 ? 2 : 3); ++k)
            fields.push_back(film / hold);
    }
    std::vector<IdetFrame> calls;
    for (int frame = offset; frame < offset + frames; ++frame) {
        const int top = fields[size_t(2 * frame)];
        const int bottom = fields[size_t(2 * frame + 1)];
        IdetRepeat repeated = IdetRepeat::Neither;
        if (frame > offset) {
            const bool sameTop = top == fields[size_t(2 * frame - 2)];
            const bool sameBottom = bottom == fields[size_t(2 * frame - 1)];
            repeated = sameTop && !sameBottom ? IdetRepeat::Top
                : sameBottom && !sameTop      ? IdetRepeat::Bottom
                                              : IdetRepeat::Neither;
        }
        const IdetCall single = top == bottom ? IdetCall::Progressive : IdetCall::TopFirst;
        calls.push_back({single, IdetCall::TopFirst, repeated});
    }
    return calls;
}

} // namespace

void TestTimeline::heldDrawings_data()
{
    // Pieces: a hold of two or three film frames (0: a title made at the field rate), the
    // piece's frames, and the frames cut off its pulldown's start
    QTest::addColumn<QList<int>>("pieces");
    QTest::addColumn<QList<int>>("breaks");

    QTest::newRow("on twos, cut to new phases")
        << QList<int> {2, 200, 0, 2, 150, 2, 2, 180, 4} << QList<int> {200, 350};
    QTest::newRow("twos, then threes") << QList<int> {2, 180, 0, 3, 160, 2} << QList<int> {180};
    QTest::newRow("a title between")
        << QList<int> {2, 200, 0, 0, 40, 0, 2, 200, 3} << QList<int> {};
    QTest::newRow("a title at the end") << QList<int> {3, 300, 0, 0, 60, 0} << QList<int> {};
}

// Animation: the filter finds the held drawings still, idet the pulldown's repeated fields,
// which the holds move by a frame. The drawings are telecine, a cut to a new phase is a break,
// and a short title among them is interlaced from its first frame to its last.
void TestTimeline::heldDrawings()
{
    QFETCH(QList<int>, pieces);
    QFETCH(QList<int>, breaks);
    SyntheticSource source;
    QList<Segment> truth;
    for (qsizetype i = 0; i + 2 < pieces.size(); i += 3) {
        const int first = source.frames;
        const bool title = pieces[i] == 0;
        source.add(title ? ScanType::Interlaced : ScanType::NoMotion, pieces[i + 1]);
        if (!title) {
            const std::vector<IdetFrame> calls
                = heldDrawingCalls(pieces[i], pieces[i + 1], pieces[i + 2]);
            std::copy(calls.cbegin(), calls.cend(), source.idet.begin() + first);
        }
        const ScanType type = title ? ScanType::Interlaced : ScanType::Telecine;
        if (!truth.isEmpty() && truth.last().type == type)
            truth.last().endFrame = source.frames;
        else
            truth.append({type, first, source.frames});
    }
    const Timeline timeline = source.timeline(true);

    QCOMPARE(timeline.segments.size(), truth.size());
    for (qsizetype i = 0; i < truth.size(); ++i) {
        QCOMPARE(timeline.segments[i].type, truth[i].type);
        // 0.2 s
        QVERIFY2(std::abs(timeline.segments[i].firstFrame - truth[i].firstFrame) <= 6,
            qPrintable(u"segment %1 starts at %2, not %3"_s.arg(i)
                           .arg(timeline.segments[i].firstFrame)
                           .arg(truth[i].firstFrame)));
    }
    QCOMPARE(timeline.cadenceBreaks.size(), breaks.size());
    for (qsizetype i = 0; i < breaks.size(); ++i)
        QVERIFY2(std::abs(timeline.cadenceBreaks[i] - breaks[i]) <= 2,
            qPrintable(u"break at %1, not %2"_s.arg(timeline.cadenceBreaks[i]).arg(breaks[i])));
}

void TestTimeline::recordedMixedClip_data()
{
    QTest::addColumn<bool>("withIdetFrames");
    QTest::newRow("the passes and idet's summary") << false;
    QTest::newRow("with idet's call on each frame") << true;
}

// Real MPlayer 1.x passes of a labelled clip: 90 frames progressive, 90 interlaced (top field
// first), 120 telecined, then 90 telecined cut so that the 3:2 phase changes at frame 300; and
// FFmpeg's idet over the same clip
void TestTimeline::recordedMixedClip()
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
    inputs.verdict = verdictOf(Family::Interlaced, u"interlaced (2)"_s);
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
    QCOMPARE(insight.summary, Summary::Mixed);
    QCOMPARE(insight.fieldOrder.content, FieldOrder::TopFirst);
    QCOMPARE(codesOf(insight.warnings), QStringList {u"verdict"_s});
    QCOMPARE(answerText(insight.answer), u"mixed, top-first"_s);
    QCOMPARE(insight.timeline.segments.last().pulldown, Pulldown::ThreeTwo);
}

void TestTimeline::timecodes_data()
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

void TestTimeline::timecodes()
{
    QFETCH(double, seconds);
    QTEST(timecode(seconds), "timecode");
}

QTEST_GUILESS_MAIN(TestTimeline)
#include "tst_timeline.moc"

// Joining FFmpeg's idet run over a long source from pieces: each piece placed on the source's
// frames by its timestamps, the overlap checked, and the multi-frame calls, which carry a call
// over from any frame before, called again over the joined frames. The fixtures are what FFmpeg
// 5.1 printed over 13.4 s of two clips, and over a piece of each started with -ss on a keyframe.

#include "insight/idetstitch.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Calls written a letter a frame, run-length coded: "2U24T" is two undetermined frames, then 24
// top-first ones; "(2n1t)3 " repeats what the brackets hold, and a blank ends the count. Single
// and multiple calls: T, B, P and U; repeated fields: n (neither), t (top) and b (bottom).
QByteArray expanded(QByteArrayView coded)
{
    qsizetype at = 0;
    std::function<QByteArray()> sequence = [&]() {
        QByteArray out;
        while (at < coded.size() && coded[at] != ')') {
            if (coded[at] == ' ') {
                ++at;
                continue;
            }
            int count = 0;
            while (at < coded.size() && coded[at] >= '0' && coded[at] <= '9')
                count = count * 10 + (coded[at++] - '0');
            if (coded[at] == '(') {
                ++at;
                const QByteArray inner = sequence();
                ++at; // ')'
                int times = 0;
                while (at < coded.size() && coded[at] >= '0' && coded[at] <= '9')
                    times = times * 10 + (coded[at++] - '0');
                out += inner.repeated(times);
            } else {
                out += QByteArray(qMax(1, count), coded[at++]);
            }
        }
        return out;
    };
    return sequence();
}

const char *callName(char letter)
{
    switch (letter) {
    case 'T':
        return "tff";
    case 'B':
        return "bff";
    case 'P':
        return "progressive";
    default:
        return "undetermined";
    }
}

const char *repeatName(char letter)
{
    return letter == 't' ? "top" : letter == 'b' ? "bottom" : "neither";
}

struct Calls
{
    QByteArray single;
    QByteArray multiple;
    QByteArray repeated;
};

Calls callsOf(const char *single, const char *multiple, const char *repeated)
{
    return {expanded(single), expanded(multiple), expanded(repeated)};
}

// The metadata filter's output for frames from..to of these calls, the first at firstPts, each
// step later than the one before but where skipped says: a frame missing before it. timed false
// leaves the pts out.
QByteArray metadataOf(const Calls &calls, int from, int to, qint64 firstPts, qint64 step,
    bool timed = true, int skipped = -1)
{
    QByteArray out;
    for (int i = from; i < to; ++i) {
        const qint64 pts = firstPts + (i - from + (skipped >= 0 && i >= skipped ? 1 : 0)) * step;
        out += "frame:" + QByteArray::number(i - from)
            + "    pts:" + (timed ? QByteArray::number(pts) : QByteArray("NOPTS"))
            + "   pts_time:" + QByteArray::number(pts / 90000.0, 'g', 6) + "\n";
        out += QByteArray("lavfi.idet.repeated.current_frame=") + repeatName(calls.repeated[i])
            + "\nlavfi.idet.repeated.neither=1.00\n";
        out += QByteArray("lavfi.idet.single.current_frame=") + callName(calls.single[i])
            + "\nlavfi.idet.single.tff=1.00\n";
        out += QByteArray("lavfi.idet.multiple.current_frame=") + callName(calls.multiple[i])
            + "\nlavfi.idet.multiple.tff=1.00\n";
    }
    return out;
}

IdetFrames framesOf(const QByteArray &metadata)
{
    IdetFrames frames;
    frames.keepTimestamps();
    frames.feed(metadata);
    frames.finish();
    return frames;
}

char letterOf(IdetCall call)
{
    switch (call) {
    case IdetCall::TopFirst:
        return 'T';
    case IdetCall::BottomFirst:
        return 'B';
    case IdetCall::Progressive:
        return 'P';
    case IdetCall::Undetermined:
        break;
    }
    return 'U';
}

// Single calls (0), multiple calls (1) or repeated fields (2) as letters
QByteArray lettersOf(const IdetFrames &frames, int what)
{
    QByteArray letters;
    for (const IdetFrame &frame : frames.frames()) {
        if (what == 2)
            letters += frame.repeated == IdetRepeat::Top ? 't'
                : frame.repeated == IdetRepeat::Bottom   ? 'b'
                                                         : 'n';
        else
            letters += letterOf(what == 0 ? frame.single : frame.multiple);
    }
    return letters;
}

// A whole run and a piece of it, from a keyframe on
struct RealRun
{
    Calls whole;
    Calls piece;
    int pieceFirst; // the whole run's frame the piece's first frame is
    qint64 firstPts;
};

// 1080i H.264 in TS, Conway's life: idet cannot tell most frames, and carries its call from the
// first frames over them; the piece, which never saw those frames, calls them undetermined
RealRun lifeInTs()
{
    return {callsOf("2U24T376U", "2U400T", "402n"), callsOf("150U", "150U", "150n"), 250, 132006};
}

// Telecined 480i MPEG-2: two combed frames in five, and a repeated field in each five
RealRun telecinedMpeg2()
{
    const char *single = "45T1P4T1P4T1P4T(1B4T)9 1P4T1P54T1P4T1P4T(1B4T)9 "
                         "1P4T1P49T1P4T1P4T(1B4T)11 1P4T1P4T1P49T2P";
    const char *pieceSingle = "23T1P4T1P4T(1B4T)11 1P4T1P4T1P49T2P";
    return {callsOf(single, "402T", "2n(1t1n1b2n)80"),
        callsOf(pieceSingle, "150T", "2n1b2n(1t1n1b2n)29"), 252, 48003};
}

constexpr qint64 frameTicks = 3003; // a frame at 30000/1001 in 90 kHz
constexpr int seam = 300;
constexpr int firstPieceEnd = 320; // the first piece runs 20 frames past the seam

std::vector<IdetPiece> piecesOf(const RealRun &run)
{
    std::vector<IdetPiece> pieces(2);
    pieces[0].frames = framesOf(metadataOf(run.whole, 0, firstPieceEnd, run.firstPts, frameTicks));
    pieces[1].frames = framesOf(metadataOf(run.piece, 0, int(run.piece.single.size()),
        run.firstPts + run.pieceFirst * frameTicks, frameTicks));
    pieces[1].seamFrame = seam;
    return pieces;
}

// The calls of frames [from, to) of a run as a run started at from gives them: its multi-frame
// calls begin anew there
Calls startedAt(const Calls &run, int from, int to)
{
    Calls calls {run.single.mid(from, to - from), QByteArray(), run.repeated.mid(from, to - from)};
    std::vector<IdetFrame> frames;
    for (const char letter : calls.single) {
        IdetFrame frame;
        frame.single = letter == 'T' ? IdetCall::TopFirst
            : letter == 'B'          ? IdetCall::BottomFirst
            : letter == 'P'          ? IdetCall::Progressive
                                     : IdetCall::Undetermined;
        frames.push_back(frame);
    }
    for (const IdetCall call : multiFrameCallsOf(frames))
        calls.multiple += letterOf(call);
    return calls;
}

} // namespace

class IdetStitchTest : public QObject
{
    Q_OBJECT

private slots:
    void joinsRealRuns_data();
    void joinsRealRuns();
    void refusesPiecesThatDoNotJoin_data();
    void refusesPiecesThatDoNotJoin();
    void followsTheFiltersMultiFrameRule_data();
    void followsTheFiltersMultiFrameRule();
    void rangesFollowEachOther_data();
    void rangesFollowEachOther();
};

void IdetStitchTest::joinsRealRuns_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<IdetCounts>("single");
    QTest::addColumn<IdetCounts>("multiple");

    // Joined: 400 frames; the piece's own multi-frame calls would give 100 undetermined
    QTest::newRow("1080i H.264 in TS, a call carried over")
        << 0 << IdetCounts {24, 0, 0, 376} << IdetCounts {398, 0, 0, 2};
    QTest::newRow("telecined MPEG-2")
        << 1 << IdetCounts {357, 29, 16, 0} << IdetCounts {402, 0, 0, 0};
}

// The joined calls are the whole run's, frame for frame, and so are their counts
void IdetStitchTest::joinsRealRuns()
{
    QFETCH(int, which);
    QFETCH(IdetCounts, single);
    QFETCH(IdetCounts, multiple);

    const RealRun run = which == 0 ? lifeInTs() : telecinedMpeg2();
    const StitchedIdet stitched = stitchIdetPieces(piecesOf(run));
    QVERIFY2(stitched.joined(), qPrintable(stitched.failure));
    const int frames = run.pieceFirst + int(run.piece.single.size());
    QCOMPARE(stitched.frames.count(), frames);
    // The piece's last frame has no next one, unlike the whole run's frame there
    const int compared = frames - 1;
    QCOMPARE(lettersOf(stitched.frames, 0).first(compared), run.whole.single.first(compared));
    QCOMPARE(lettersOf(stitched.frames, 1).first(compared), run.whole.multiple.first(compared));
    QCOMPARE(lettersOf(stitched.frames, 2).first(compared), run.whole.repeated.first(compared));
    QVERIFY(stitched.summary.singleFrame && stitched.summary.multiFrame);
    QCOMPARE(*stitched.summary.singleFrame, single);
    QCOMPARE(*stitched.summary.multiFrame, multiple);
}

void IdetStitchTest::refusesPiecesThatDoNotJoin_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("failure");

    QTest::newRow("a piece placed a frame late")
        << u"late"_s << u"idet: the seam at frame 300 did not line up"_s;
    QTest::newRow("a piece that starts past its seam")
        << u"past the seam"_s << u"idet: piece 2 of 2 did not overlap the one before"_s;
    QTest::newRow("a piece before that ends at the seam")
        << u"short"_s << u"idet: piece 2 of 2 did not overlap the one before"_s;
    QTest::newRow("a frame missing")
        << u"gap"_s << u"idet: the frames of piece 2 of 2 do not follow each other"_s;
    QTest::newRow("multi-frame calls of another rule")
        << u"multi"_s
        << u"idet: the multi-frame calls of piece 2 of 2 are not the ones its single calls "
           "give"_s;
    QTest::newRow("no timestamps")
        << u"untimed"_s << u"idet: the first piece gave no frame duration"_s;
}

void IdetStitchTest::refusesPiecesThatDoNotJoin()
{
    QFETCH(QString, fault);
    QFETCH(QString, failure);

    RealRun run = telecinedMpeg2();
    std::vector<IdetPiece> pieces = piecesOf(run);
    const qint64 pieceFirstPts = run.firstPts + run.pieceFirst * frameTicks;
    const int pieceFrames = int(run.piece.single.size());
    if (fault == u"late")
        pieces[1].frames = framesOf(
            metadataOf(run.piece, 0, pieceFrames, pieceFirstPts + frameTicks, frameTicks));
    else if (fault == u"past the seam")
        pieces[1].seamFrame = run.pieceFirst + 1;
    else if (fault == u"short")
        pieces[0].frames
            = framesOf(metadataOf(run.whole, 0, run.pieceFirst + 8, run.firstPts, frameTicks));
    else if (fault == u"gap")
        pieces[1].frames
            = framesOf(metadataOf(run.piece, 0, pieceFrames, pieceFirstPts, frameTicks, true, 100));
    else if (fault == u"multi") {
        run.piece.multiple[0] = 'P';
        pieces[1].frames
            = framesOf(metadataOf(run.piece, 0, pieceFrames, pieceFirstPts, frameTicks));
    } else if (fault == u"untimed")
        pieces[0].frames
            = framesOf(metadataOf(run.whole, 0, firstPieceEnd, run.firstPts, frameTicks, false));
    const StitchedIdet stitched = stitchIdetPieces(pieces);
    QVERIFY(!stitched.joined());
    QCOMPARE(stitched.failure, failure);
    QVERIFY(stitched.frames.isEmpty());
}

void IdetStitchTest::followsTheFiltersMultiFrameRule_data()
{
    QTest::addColumn<QByteArray>("single");
    QTest::addColumn<QByteArray>("multiple");

    // With no call yet, one frame that names one is enough
    QTest::newRow("the first call") << QByteArray("UUBU") << QByteArray("UUBB");
    // Once it has a call, three of the last four must agree, with none against them
    QTest::newRow("a change") << QByteArray("TTTTBBBB") << QByteArray("TTTTTTTB");
    QTest::newRow("undetermined frames between") << QByteArray("PUUPUP") << QByteArray("PPPPPP");
    QTest::newRow("a call against") << QByteArray("TTBTTTUT") << QByteArray("TTTTTTTT");
}

void IdetStitchTest::followsTheFiltersMultiFrameRule()
{
    QFETCH(QByteArray, single);
    QFETCH(QByteArray, multiple);

    const Calls calls {single, QByteArray(single.size(), 'U'), QByteArray(single.size(), 'n')};
    const IdetFrames frames = framesOf(metadataOf(calls, 0, int(single.size()), 0, 1));
    QByteArray got;
    for (IdetCall call : multiFrameCallsOf(frames.frames()))
        got += letterOf(call);
    QCOMPARE(got, multiple);
}

void IdetStitchTest::rangesFollowEachOther_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("failure");

    QTest::newRow("two ranges") << QString() << QString();
    QTest::newRow("a frame missing") << u"gap"_s << u"idet: range 2 of 2 missed frame 250"_s;
    QTest::newRow("a range ending early")
        << u"early"_s << u"idet: range 2 of 2 ended before frame 300"_s;
}

// Ranges of a share spread across the source, each read from a little before it to a little
// past it: joined, they hold exactly the calls of their frames, one range after the other, the
// multi-frame calls called again over them; a range that misses a frame is refused
void IdetStitchTest::rangesFollowEachOther()
{
    QFETCH(QString, fault);
    QFETCH(QString, failure);

    const RealRun run = telecinedMpeg2();
    const double firstTime = run.firstPts / 90000.0;
    const double fps = 30000.0 / 1001.0;
    // Frames [first, end) of each range, read from read on
    struct Wanted
    {
        int read, first, end, readEnd;
    };
    const Wanted wanted[] = {{4, 10, 100, 110}, {190, 200, 300, 310}};
    std::vector<IdetRange> ranges;
    QByteArray single;
    for (const Wanted &w : wanted) {
        int readEnd = w.readEnd;
        int skipped = -1;
        if (&w == &wanted[1] && fault == u"early")
            readEnd = w.end - 1;
        if (&w == &wanted[1] && fault == u"gap")
            skipped = 250;
        const Calls calls = startedAt(run.whole, w.read, readEnd);
        IdetRange range;
        range.frames
            = framesOf(metadataOf(calls, 0, readEnd - w.read, run.firstPts + w.read * frameTicks,
                frameTicks, true, skipped < 0 ? -1 : skipped - w.read));
        range.firstFrame = w.first;
        range.endFrame = w.end;
        ranges.push_back(range);
        single += run.whole.single.mid(w.first, w.end - w.first);
    }
    const StitchedIdet joined = joinIdetRanges(ranges, firstTime, fps);
    QCOMPARE(joined.failure, failure);
    if (!failure.isEmpty()) {
        QVERIFY(joined.frames.isEmpty());
        return;
    }
    QCOMPARE(lettersOf(joined.frames, 0), single);
    QCOMPARE(lettersOf(joined.frames, 1),
        startedAt(
            Calls {single, QByteArray(), QByteArray(single.size(), 'n')}, 0, int(single.size()))
            .multiple);
    QVERIFY(joined.summary.singleFrame);
    QCOMPARE(joined.summary.singleFrame->topFirst + joined.summary.singleFrame->bottomFirst
            + joined.summary.singleFrame->progressive + joined.summary.singleFrame->undetermined,
        190);
}

QTEST_GUILESS_MAIN(IdetStitchTest)
#include "tst_idetstitch.moc"

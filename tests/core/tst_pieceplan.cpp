// Planning the pieces of a long source: ffprobe's packet index read into keyframes on the
// source's frames, and the shares each piece is started and stopped for.

#include "run/pieceplan.h"
#include "run/playercommand.h"

#include <QTest>

class PiecePlanTest : public QObject
{
    Q_OBJECT

private slots:
    void keyframesOfThePacketIndex();
    void indexWithoutWhatPiecesNeed_data();
    void indexWithoutWhatPiecesNeed();
    void sharesCoverTheSourceOnce_data();
    void sharesCoverTheSourceOnce();
    void spreadRangesLieInTheirSlices_data();
    void spreadRangesLieInTheirSlices();
    void containersWhoseBytesStartAKeyframe_data();
    void containersWhoseBytesStartAKeyframe();
};

// In decode order, as ffprobe gives MPEG-2: a keyframe before the B frames it shows after;
// a packet without a time or position is passed over
void PiecePlanTest::keyframesOfThePacketIndex()
{
    const QByteArray output = "packet,0.600100,27,K_\n"
                              "packet,0.533367,9000,__\n"
                              "packet,0.566733,12000,__\n"
                              "packet,N/A,15000,K_\n"
                              "packet,1.000500,22528,K_\r\n"
                              "packet,1.033867,N/A,K_\n"
                              "garbage,1,2,K\n"
                              "packet,1.100600,30000,_D\n"
                              "stream,30000/1001,30000/1001,side_data,\n";
    const KeyframeIndex index = keyframeIndexOf(output);
    QCOMPARE(index.fps, 30000.0 / 1001.0);
    QCOMPARE(index.keyframes.size(), std::size_t(2));
    // The first packet shown (0.533367) is frame 0
    QCOMPARE(index.keyframes[0].frame, 2);
    QCOMPARE(index.keyframes[0].bytePosition, qint64(27));
    QCOMPARE(index.keyframes[1].frame, 14);
    QCOMPARE(index.keyframes[1].bytePosition, qint64(22528));
    QCOMPARE(index.frames, 18);
}

void PiecePlanTest::indexWithoutWhatPiecesNeed_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("no frame rate") << QByteArray("packet,0.0,0,K_\npacket,40.0,500,K_\n");
    QTest::newRow("a frame rate of 0") << QByteArray("stream,0/0\npacket,0.0,0,K_\n");
    QTest::newRow("no keyframe") << QByteArray("stream,25/1\npacket,0.0,0,__\n");
}

// An index pieces cannot be planned from leaves the source whole
void PiecePlanTest::indexWithoutWhatPiecesNeed()
{
    QFETCH(QByteArray, output);
    const std::vector<PiecePlan> pieces = planPieces(keyframeIndexOf(output), 8, 100000);
    QCOMPARE(pieces.size(), std::size_t(1));
    QCOMPARE(pieces[0].firstFrame, 0);
    QCOMPARE(pieces[0].endFrame, 100000);
    QCOMPARE(pieces[0].playedFrames, 0);
}

void PiecePlanTest::sharesCoverTheSourceOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("endFrame");
    QTest::addColumn<int>("keyframeEvery"); // frames
    QTest::addColumn<int>("pieces"); // what the plan makes

    // 25 frames a second: a share is at least 10 s, 250 frames
    QTest::newRow("four pieces of 20 minutes") << 4 << 30000 << 12 << 4;
    QTest::newRow("fifteen") << 15 << 30000 << 12 << 15;
    QTest::newRow("a minute: six") << 8 << 1500 << 12 << 6;
    QTest::newRow("too short to share") << 8 << 400 << 12 << 1;
    QTest::newRow("one asked for") << 1 << 30000 << 12 << 1;
    // Keyframes ten seconds apart: the lead reaches back to the one before
    QTest::newRow("sparse keyframes") << 4 << 30000 << 250 << 4;
    // One keyframe only, at the start: no later piece can start anywhere
    QTest::newRow("a single keyframe") << 4 << 30000 << 100000 << 1;
}

namespace {

// The packet index of frames at 25 a second, a keyframe every so many, each frame's packet at
// a thousand bytes a frame
KeyframeIndex evenIndex(int frames, int keyframeEvery)
{
    QByteArray output = "stream,25/1\n";
    for (int frame = 0; frame < frames; ++frame) {
        output += "packet," + QByteArray::number(frame / 25.0, 'f', 3) + ','
            + QByteArray::number(frame * 1000) + (frame % keyframeEvery == 0 ? ",K_\n" : ",__\n");
    }
    return keyframeIndexOf(output);
}

} // namespace

void PiecePlanTest::sharesCoverTheSourceOnce()
{
    QFETCH(int, count);
    QFETCH(int, endFrame);
    QFETCH(int, keyframeEvery);
    QFETCH(int, pieces);

    const PieceRules rules;
    const std::vector<PiecePlan> plan
        = planPieces(evenIndex(endFrame + 100, keyframeEvery), count, endFrame, rules);
    QCOMPARE(int(plan.size()), pieces);
    QCOMPARE(plan.front().seamFrame, 0);
    QCOMPARE(plan.front().firstFrame, 0);
    QCOMPARE(plan.back().endFrame, endFrame);
    QCOMPARE(plan.back().playedFrames, 0);
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const PiecePlan &piece = plan[k];
        QVERIFY(piece.seamFrame < piece.endFrame);
        QCOMPARE(piece.firstFrame % keyframeEvery, 0);
        QCOMPARE(piece.bytePosition, qint64(piece.firstFrame) * 1000);
        if (k > 0) {
            QCOMPARE(piece.seamFrame, plan[k - 1].endFrame);
            QVERIFY(piece.firstFrame <= piece.seamFrame - 50); // two seconds of lead
            QVERIFY(piece.seamFrame - piece.firstFrame < 50 + keyframeEvery);
        }
        if (k + 1 < plan.size()) {
            // Past the next seam by half a second
            QCOMPARE(piece.firstFrame + piece.playedFrames, piece.endFrame + 13);
            QVERIFY(piece.endFrame - piece.seamFrame >= 250);
        }
    }
}

void PiecePlanTest::spreadRangesLieInTheirSlices_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("frames"); // of the source, at 25 a second
    QTest::addColumn<int>("shareFrames");
    QTest::addColumn<int>("keyframeEvery");
    QTest::addColumn<int>("ranges"); // what the plan makes

    // Ten minutes: 10 % as ten ranges of six seconds
    QTest::newRow("ten of a tenth") << 10 << 15000 << 1500 << 12 << 10;
    // No range under five seconds (125 frames): four of them
    QTest::newRow("fewer where too short") << 10 << 15000 << 500 << 12 << 4;
    QTest::newRow("too short for two") << 10 << 15000 << 200 << 12 << 0;
    // Keyframes a minute apart: each range starts on the one before it, far ahead
    QTest::newRow("sparse keyframes") << 4 << 30000 << 3000 << 1500 << 4;
    // A single keyframe, at the start: every later range would be played from there, far
    // before it, and is left out; one range is no spread
    QTest::newRow("a single keyframe") << 4 << 30000 << 3000 << 100000 << 0;
    QTest::newRow("the whole source") << 4 << 15000 << 15000 << 12 << 0;
    QTest::newRow("one asked for") << 1 << 15000 << 1500 << 12 << 0;
    // Every frame a keyframe (an intra-only codec): a seek by time asks half a frame before
    QTest::newRow("every frame a keyframe") << 10 << 15000 << 1500 << 1 << 10;
}

// Each range lies in the middle of its slice, as long as the others, started on a keyframe at
// least the warm-up before it and played past its end; none overlaps the next
void PiecePlanTest::spreadRangesLieInTheirSlices()
{
    QFETCH(int, count);
    QFETCH(int, frames);
    QFETCH(int, shareFrames);
    QFETCH(int, keyframeEvery);
    QFETCH(int, ranges);

    const SpreadRules rules;
    const std::vector<PiecePlan> plan
        = planSpread(evenIndex(frames, keyframeEvery), count, shareFrames, rules);
    QCOMPARE(int(plan.size()), ranges);
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const PiecePlan &range = plan[k];
        const int sliceStart = int(qint64(frames) * qint64(k) / ranges);
        const int sliceEnd = int(qint64(frames) * qint64(k + 1) / ranges);
        QCOMPARE(range.endFrame - range.seamFrame, shareFrames / ranges);
        QVERIFY(range.seamFrame >= sliceStart && range.endFrame <= sliceEnd);
        // In the middle: as far from the slice's start as its end from the slice's end
        QVERIFY(std::abs((range.seamFrame - sliceStart) - (sliceEnd - range.endFrame)) <= 8);
        QCOMPARE(range.firstFrame % keyframeEvery, 0);
        QCOMPARE(range.bytePosition, qint64(range.firstFrame) * 1000);
        QVERIFY(range.firstFrame <= range.seamFrame - 7); // a quarter of a second
        QVERIFY(range.seamFrame - range.firstFrame <= qMax(shareFrames / ranges, 250));
        QCOMPARE(range.firstFrame + range.playedFrames, range.endFrame + 13);
        if (k > 0)
            QVERIFY(range.seamFrame >= plan[k - 1].endFrame);
        // A player seeking by time goes to the first keyframe at or after the time asked: it
        // is asked past the middle of the way back to the keyframe before, and before its own
        const double keyTime = range.firstFrame / 25.0;
        QVERIFY2(range.seekSeconds < keyTime
                && range.seekSeconds > keyTime - qMin(0.25, keyframeEvery / 50.0) - 1e-9,
            qPrintable(QStringLiteral("range %1: %2 s for a keyframe at %3 s")
                           .arg(k)
                           .arg(range.seekSeconds)
                           .arg(keyTime)));
    }
}

void PiecePlanTest::containersWhoseBytesStartAKeyframe_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("byBytes");
    QTest::addColumn<bool>("byTimes");
    QTest::newRow("MPEG program stream") << QStringLiteral("/v/a.MPG") << true << false;
    QTest::newRow("DVD") << QStringLiteral("/v/VTS_01_1.VOB") << true << false;
    QTest::newRow("transport stream") << QStringLiteral("/v/a.ts") << true << false;
    QTest::newRow("Blu-ray") << QStringLiteral("/v/00001.m2ts") << true << false;
    QTest::newRow("MP4") << QStringLiteral("/v/a.mp4") << false << true;
    QTest::newRow("M4V") << QStringLiteral("/v/a.M4V") << false << true;
    QTest::newRow("QuickTime") << QStringLiteral("/v/a.mov") << false << true;
    QTest::newRow("Matroska") << QStringLiteral("/v/a.mkv") << false << true;
    QTest::newRow("WebM") << QStringLiteral("/v/a.webm") << false << true;
    // AVI's own demuxer lands on the keyframe nearest the time asked, not the one after
    QTest::newRow("AVI") << QStringLiteral("/v/a.avi") << false << false;
    QTest::newRow("no ending") << QStringLiteral("/v/tape") << false << false;
}

void PiecePlanTest::containersWhoseBytesStartAKeyframe()
{
    QFETCH(QString, path);
    QFETCH(bool, byBytes);
    QFETCH(bool, byTimes);
    QCOMPARE(startsOnKeyframeBytes(path), byBytes);
    QCOMPARE(startsOnKeyframeTimes(path), byTimes);
}

QTEST_GUILESS_MAIN(PiecePlanTest)
#include "tst_pieceplan.moc"

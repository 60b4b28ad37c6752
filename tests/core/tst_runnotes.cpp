// The notes of a run: their words, and the order they are listed in.

#include "report/runnotetext.h"
#include "run/runnote.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks the wording of a run's notes and the order a list of them is sorted into. Both checks are
// table-driven: a _data method fills named columns, and Qt Test then runs its partner once per
// row, which fetches the values by the same column names. Notes are built through RunNote's
// factory functions, so a row also fixes which argument ends up where in the sentence. The order
// check sorts the notes first and turns them into text afterwards.
Q_DECLARE_METATYPE(RunNote)

class TestRunNotes : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void order_data();
    void order();
};

void TestRunNotes::text_data()
{
    QTest::addColumn<RunNote>("note");
    QTest::addColumn<QString>("text");

    using K = RunNote::Kind;
    // The limit is given as a double, yet the text shows it without decimals: 60.0 becomes "60 s".
    QTest::newRow("index too slow")
        << RunNote::indexTooSlow(60.0) << u"ffprobe's packet index took longer than 60 s"_s;
    QTest::newRow("idet, in its own words")
        << RunNote::ofIdet(K::IdetNotJoined, u"idet: the seam at frame 7 did not line up"_s)
        << u"idet: the seam at frame 7 did not line up"_s;
    // The three numbers are the pass, the piece and the number of pieces, in that order: 2, 1, 3
    // reads "pass 2: piece 1 of 3". They differ here so that a swapped pair would show.
    QTest::newRow("piece without lines") << RunNote::ofPiece(K::PieceGaveNoLines, 2, 1, 3)
                                         << u"pass 2: piece 1 of 3 gave no lines"_s;
    QTest::newRow("piece off its keyframe") << RunNote::ofPiece(
        K::PieceMissedKeyframe, 1, 2, 2) << u"pass 1: piece 2 of 2 did not start on its keyframe"_s;
    QTest::newRow("seam missed") << RunNote::ofSeam(K::SeamMissed, 1, 6912)
                                 << u"pass 1: the seam at frame 6912 did not line up"_s;
    // A repaired seam is worded without an outcome, unlike a missed one, which ends in "did not
    // line up".
    QTest::newRow("seam repaired")
        << RunNote::ofSeam(K::SeamRepaired, 2, 4562) << u"pass 2: the seam at frame 4562"_s;
    QTest::newRow("whole share")
        << RunNote::of(K::WholeShare)
        << u"taken from the start: the share is the whole source, which is played whole"_s;
    QTest::newRow("passes in turn") << RunNote::of(
        K::PassesInTurn) << u"taken from the start: the passes run one after the other"_s;
    QTest::newRow("no ffprobe")
        << RunNote::of(K::NoFfprobe)
        << u"taken from the start: ffprobe, which finds the keyframes, was not found"_s;
    QTest::newRow("no keyframe start")
        << RunNote::of(K::NoKeyframeStart)
        << u"taken from the start: the player cannot start this container on a keyframe's byte or "
           "time"_s;
    QTest::newRow("too short to spread")
        << RunNote::of(K::TooShortToSpread)
        << u"taken from the start: too short to spread, or the packet index gave no keyframes"_s;
    // 735 s is 12 minutes and 15 seconds, written as 00:12:15.000 with its milliseconds. The range
    // number and count come first, the start time third.
    QTest::newRow("range left out, at its time in the source")
        << RunNote::ofRange(3, 4, 735.0)
        << u"range 3 of 4 (00:12:15.000) left out: a pass gave no lines for it, or did not start "
           "on its keyframe"_s;
    QTest::newRow("no range gave lines") << RunNote::of(
        K::NoRangeGaveLines) << u"taken from the start: no range gave lines in both passes"_s;
    // Here idet's own text is kept and a consequence is added behind a colon, whereas an
    // IdetNotJoined note is passed on unchanged.
    QTest::newRow("idet's ranges")
        << RunNote::ofIdet(K::IdetRangesNotJoined, u"idet: range 2 of 4 missed frame 9"_s)
        << u"idet: range 2 of 4 missed frame 9: the timeline goes without idet's calls"_s;
}

void TestRunNotes::text()
{
    QFETCH(RunNote, note);
    QTEST(runNoteText(note), "text");
}

void TestRunNotes::order_data()
{
    QTest::addColumn<QList<RunNote>>("notes");
    QTest::addColumn<QStringList>("sorted");

    using K = RunNote::Kind;
    // The rows go in nearly reversed: pass 2, idet, pass 1, index. The two notes without a pass
    // must also change places, index before idet, so grouping by pass while keeping the given
    // order would not be enough.
    QTest::newRow("no pass first, then pass 1, then pass 2")
        << QList<RunNote> {RunNote::ofPiece(K::PieceGaveNoLines, 2, 1, 2),
               RunNote::ofIdet(K::IdetNotJoined, u"idet: x"_s),
               RunNote::ofSeam(K::SeamMissed, 1, 40), RunNote::indexTooSlow(60.0)}
        << QStringList {u"ffprobe's packet index took longer than 60 s"_s, u"idet: x"_s,
               u"pass 1: the seam at frame 40 did not line up"_s,
               u"pass 2: piece 1 of 2 gave no lines"_s};
    // Frames by their number, not by their digits
    QTest::newRow("seams by frame") << QList<RunNote> {RunNote::ofSeam(K::SeamRepaired, 2, 700),
        RunNote::ofSeam(K::SeamRepaired, 1, 12000), RunNote::ofSeam(K::SeamRepaired, 1, 9000)}
                                    << QStringList {u"pass 1: the seam at frame 9000"_s,
                                           u"pass 1: the seam at frame 12000"_s,
                                           u"pass 2: the seam at frame 700"_s};
}

void TestRunNotes::order()
{
    QFETCH(QList<RunNote>, notes);
    // Sorts the list in place, while the frames are still numbers. Once they are text, "12000"
    // would sort before "9000".
    sortRunNotes(notes);
    QTEST(runNoteTexts(notes), "sorted");
}

QTEST_GUILESS_MAIN(TestRunNotes)
#include "tst_runnotes.moc"

// Joining the pieces of a pass over a long source: each piece put on the source's frames where its
// keyframe says, checked against the filter lines of the overlap, its warm-up passed over, its
// status counter continued; and the seams that do not line up reported.

#include "cadence/cadencestats.h"
#include "cadence/piecestitch.h"

#include <QTest>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// One output frame of the filter as a fixture writes it
struct Group
{
    int duration = 2;
    int affinity = 0; // which of the affinity entries below
    int breaks = 0;
    int dropped = 0; // fields decoded before it that the filter showed in no frame
};

const char *const affinities[]
    = {".0++1..2+.3.", ".0+.1+.2+.3.", "+0..1+.2..3.", ".0+.1.+2..3+", ".0++1..2++3."};
const char *const breakLines[] = {".0..1..2..3.", ".0.|1..2..3.", "|0..1..2|.3."};

enum class Content
{
    Varied,
    TestCard, // one 3:2 pattern over and over
    Progressive, // every frame alike, as pullup shows progressive video
};

// A pass of so many groups; every dropEvery-th one (0: none) comes after dropped fields, as
// pullup drops a field or two where a cadence breaks
std::vector<Group> passGroups(
    int count, Content content, int dropEvery = 0, int dropped = 1, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::vector<Group> groups;
    const int durations[] = {3, 2, 3, 2}; // 3:2, ten fields in four groups
    for (int i = 0; i < count; ++i) {
        Group group;
        if (content == Content::TestCard)
            group = {durations[i % 4], i % 4, i % 2};
        else if (content == Content::Varied)
            group = {durations[i % 4], int(random() % 5), int(random() % 3)};
        if (dropEvery > 0 && i > 0 && i % dropEvery == 0)
            group.dropped = dropped;
        groups.push_back(group);
    }
    return groups;
}

// The fields the player decoded before a group, shown or dropped
int decodedFields(const std::vector<Group> &groups, std::size_t group)
{
    int fields = 0;
    for (std::size_t i = 0; i < group; ++i)
        fields += groups[i].duration + groups[i].dropped;
    return fields + groups[group].dropped;
}

QByteArray statusLine(int tenths, int counter)
{
    return u"V: %1.%2 %3/%4"_s.arg(tenths / 10)
        .arg(tenths % 10)
        .arg(counter, 4)
        .arg(counter, 4)
        .toLatin1();
}

enum class Counter
{
    Frames, // the frames decoded, as the player counts
    Groups, // one more at each group
};

// The lines a player retains for the groups from first to end, its counter starting at
// firstCounter there; time goes on from the source's start. warmUp groups at its start show
// other affinity and breaks lines (the filter has not locked on yet).
PullupLines linesOf(const std::vector<Group> &groups, std::size_t first, std::size_t end,
    int firstCounter, int warmUp = 0, Counter counting = Counter::Frames)
{
    PullupLines lines;
    const int firstFields = first < groups.size() ? decodedFields(groups, first) : 0;
    for (std::size_t i = first; i < end; ++i) {
        const Group &group = groups[i];
        const bool warming = int(i - first) < warmUp;
        const int fields = decodedFields(groups, i);
        const int counter = counting == Counter::Frames ? firstCounter + (fields - firstFields) / 2
                                                        : firstCounter + int(i - first);
        lines.append(statusLine(fields * 10 / 60, counter));
        lines.append(
            QByteArray(QByteArray("affinity: ") + affinities[warming ? 4 : group.affinity]));
        lines.append(QByteArray(QByteArray("breaks:   ") + breakLines[warming ? 2 : group.breaks]));
        lines.append(QByteArray("duration: " + QByteArray::number(group.duration)));
    }
    return lines;
}

// The source frame a group starts at
int frameOf(const std::vector<Group> &groups, std::size_t group)
{
    return decodedFields(groups, group) / 2;
}

// The fields the filter showed before a group
int shownFields(const std::vector<Group> &groups, std::size_t group)
{
    int fields = 0;
    for (std::size_t i = 0; i < group; ++i)
        fields += groups[i].duration;
    return fields;
}

// A group at or before one that starts on a whole frame, as keyframes do: every fourth of a 3:2
// cadence, after an even count of fields
std::size_t keyGroupNear(const std::vector<Group> &groups, std::size_t group)
{
    for (std::size_t key = group - group % 4;; key -= 4) {
        if (decodedFields(groups, key) % 2 == 0 || key < 4)
            return key;
    }
}

} // namespace

class PieceStitchTest : public QObject
{
    Q_OBJECT

private slots:
    void piecesGiveTheWholePass_data();
    void piecesGiveTheWholePass();
    void seamThatNeverLinesUp();
    void warmUpFrameBeforeTheSeam();
    void noPieces();
    void rangesFollowEachOther_data();
    void rangesFollowEachOther();
};

void PieceStitchTest::piecesGiveTheWholePass_data()
{
    QTest::addColumn<int>("pieces");
    QTest::addColumn<Content>("content");
    QTest::addColumn<int>("warmUp"); // groups of each later piece before the filter locks on
    QTest::addColumn<int>("dropEvery"); // groups between dropped fields, 0 for none
    QTest::addColumn<int>("dropped"); // fields dropped there
    QTest::addColumn<int>("misplaced"); // frames the keyframe index is off by
    QTest::addColumn<bool>("matched"); // whether every seam lines up

    QTest::newRow("two pieces") << 2 << Content::Varied << 2 << 0 << 0 << 0 << true;
    QTest::newRow("eight pieces") << 8 << Content::Varied << 2 << 0 << 0 << 0 << true;
    QTest::newRow("no warm-up") << 4 << Content::Varied << 0 << 0 << 0 << 0 << true;
    QTest::newRow("a longer warm-up") << 4 << Content::Varied << 5 << 0 << 0 << 0 << true;
    // Every place four groups on shows the same lines: the counters tell which is the piece's
    QTest::newRow("a test card") << 4 << Content::TestCard << 2 << 0 << 0 << 0 << true;
    // Clips joined: fields dropped at each join put a piece an odd count of fields from its
    // keyframe's place in the pass. The lines line up there, but they would as well for a piece
    // whose filter holds a field more than the whole pass's, which parts from it later: refused
    QTest::newRow("fields dropped") << 6 << Content::Varied << 2 << 37 << 1 << 0 << false;
    QTest::newRow("a test card, fields dropped")
        << 6 << Content::TestCard << 2 << 37 << 1 << 0 << false;
    // Every entry alike, and whole frames dropped: the lines agree at every place, the counters
    // at one only, a few frames from the keyframe's, and that is not the expected place
    QTest::newRow("progressive, frames dropped")
        << 6 << Content::Progressive << 2 << 41 << 2 << 0 << false;
    // Dropped fields after the later piece's keyframe are dropped by both pieces alike
    QTest::newRow("fields dropped within the overlap")
        << 2 << Content::Varied << 2 << 610 << 1 << 0 << true;
    // The index puts each piece five frames later than the one before: the counters agree
    // nowhere, and the seams are refused rather than guessed
    QTest::newRow("keyframe index off") << 4 << Content::Varied << 2 << 0 << 0 << 5 << false;
    QTest::newRow("progressive, keyframe index off")
        << 4 << Content::Progressive << 2 << 0 << 0 << 1 << false;
}

// Cut at keyframes, each piece started a little before its seam and run a little past the next:
// stitched, the pieces give the whole pass's lines, line for line, and its statistics; or where
// the evidence does not place them, every seam says so
void PieceStitchTest::piecesGiveTheWholePass()
{
    QFETCH(int, pieces);
    QFETCH(Content, content);
    QFETCH(int, warmUp);
    QFETCH(int, dropEvery);
    QFETCH(int, dropped);
    QFETCH(int, misplaced);
    QFETCH(bool, matched);

    const std::vector<Group> groups = passGroups(1200, content, dropEvery, dropped);
    const PullupLines whole = linesOf(groups, 0, groups.size(), 1);
    const std::size_t share = groups.size() / std::size_t(pieces);
    const std::size_t lead = 24; // groups before a seam
    const std::size_t trail = 16; // groups past the next seam

    std::vector<PassPiece> parts;
    std::vector<int> drifts; // the fields dropped before each piece's keyframe
    std::vector<int> shifts; // the fields dropped between each two pieces' keyframes
    for (int k = 0; k < pieces; ++k) {
        const std::size_t seam = std::size_t(k) * share;
        const std::size_t first = k == 0 ? 0 : keyGroupNear(groups, seam - lead);
        const std::size_t end
            = k + 1 == pieces ? groups.size() : std::min(groups.size(), seam + share + trail);
        PassPiece piece;
        piece.lines = linesOf(groups, first, end, 1, k == 0 ? 0 : warmUp);
        piece.expectedFirstFrame = frameOf(groups, first) + k * misplaced;
        parts.push_back(std::move(piece));
        drifts.push_back(shownFields(groups, first) - 2 * frameOf(groups, first));
        if (k > 0)
            shifts.push_back(drifts[k] - drifts[k - 1]);
    }

    const StitchedPass stitched = stitchPieces(parts);
    QCOMPARE(int(stitched.seams.size()), pieces - 1);
    for (std::size_t s = 0; s < stitched.seams.size(); ++s) {
        const PieceSeam &seam = stitched.seams[s];
        QCOMPARE(seam.matched, matched);
        if (!matched)
            continue;
        QCOMPARE(seam.shift, shifts[s]);
        QVERIFY(seam.agreeing >= 10);
    }
    if (matched) {
        QCOMPARE(stitched.lines.toStringList(), whole.toStringList());
        QCOMPARE(evaluate(stitched.lines), evaluate(whole));
    }
}

// A later piece whose filter pairs its fields otherwise than the whole pass's all through the
// overlap (pass 1 on interlaced video keeps the pairing it started in): its overlap agrees
// nowhere, so the seam is reported and the piece kept where expected
void PieceStitchTest::seamThatNeverLinesUp()
{
    const std::vector<Group> groups = passGroups(200, Content::Varied);
    std::vector<PassPiece> parts(2);
    parts[0].lines = linesOf(groups, 0, 120, 1);
    parts[1].lines = linesOf(groups, 80, 200, 1, 60);
    parts[1].expectedFirstFrame = frameOf(groups, 80);

    const StitchedPass stitched = stitchPieces(parts);
    QCOMPARE(stitched.seams.size(), std::size_t(1));
    const PieceSeam &seam = stitched.seams.front();
    QVERIFY(!seam.matched);
    QCOMPARE(seam.shift, 0);
    QVERIFY(seam.frame > frameOf(groups, 80) && seam.frame < frameOf(groups, 120));
    // Nothing lost, nothing twice: the first piece up to the seam, the second from it
    QVERIFY(stitched.lines.size() < parts[0].lines.size() + parts[1].lines.size());
    QVERIFY(stitched.lines.hasFilterLines());
}

// The later piece's warm-up ends in a one-field frame put out for the same decoded frame as the
// first entry that agrees, after that frame's status line, where the whole pass put that field
// out a frame earlier: the stitched pass keeps the status line before the entry, as the whole
// pass has it, and its counter, so that the entry counts
void PieceStitchTest::warmUpFrameBeforeTheSeam()
{
    const std::vector<Group> groups = passGroups(200, Content::Varied);
    const PullupLines whole = linesOf(groups, 0, groups.size(), 1);
    const std::size_t first = keyGroupNear(groups, 80);
    const int warmUp = 3;
    QStringList later = linesOf(groups, first, groups.size(), 1, warmUp).toStringList();
    // Four lines a group: status, affinity, breaks, duration. The last warm-up group gives a
    // field to a one-field frame after the next group's status line.
    const qsizetype lastWarmDuration = 4 * (warmUp - 1) + 3;
    const int duration = later[lastWarmDuration].sliced(10).toInt();
    QVERIFY(duration >= 2);
    later[lastWarmDuration] = u"duration: %1"_s.arg(duration - 1);
    const qsizetype seamStatus = 4 * warmUp;
    QVERIFY(later[seamStatus].startsWith(u"V:"_s));
    later.insert(seamStatus + 1, u"affinity: +0..1..2..3."_s);
    later.insert(seamStatus + 2, u"breaks:   .0..1..2..3."_s);
    later.insert(seamStatus + 3, u"duration: 1"_s);

    std::vector<PassPiece> parts(2);
    parts[0].lines = linesOf(groups, 0, 120, 1);
    parts[1].lines = PullupLines::fromStringList(later);
    parts[1].expectedFirstFrame = frameOf(groups, first);
    const StitchedPass stitched = stitchPieces(parts);
    QCOMPARE(stitched.seams.size(), std::size_t(1));
    QVERIFY(stitched.seams.front().matched);
    QCOMPARE(stitched.seams.front().frame, frameOf(groups, first + warmUp));
    QCOMPARE(stitched.lines.toStringList(), whole.toStringList());
    QCOMPARE(evaluate(stitched.lines), evaluate(whole));
}

void PieceStitchTest::noPieces()
{
    const StitchedPass stitched = stitchPieces({});
    QVERIFY(stitched.lines.isEmpty());
    QVERIFY(stitched.seams.empty());

    // One piece is the pass itself
    const std::vector<Group> groups = passGroups(40, Content::Varied);
    std::vector<PassPiece> one(1);
    one[0].lines = linesOf(groups, 0, groups.size(), 1);
    const StitchedPass alone = stitchPieces(one);
    QCOMPARE(alone.lines.toStringList(), one[0].lines.toStringList());
    QVERIFY(alone.seams.empty());
}

void PieceStitchTest::rangesFollowEachOther_data()
{
    QTest::addColumn<int>("warmUp"); // groups of each range before the filter locks on
    QTest::addColumn<bool>("lastCutShort"); // the last range's player ended before its end

    QTest::newRow("locked on at once") << 0 << false;
    QTest::newRow("a warm-up before each range") << 3 << false;
    QTest::newRow("the last range cut short") << 3 << true;
}

// Ranges of a share spread across the source, each played from a keyframe before it and past its
// end: joined, they give exactly the source's groups of their frames, one range after the other,
// with the counter going on across them, and say where each one lies in the joined pass
void PieceStitchTest::rangesFollowEachOther()
{
    QFETCH(int, warmUp);
    QFETCH(bool, lastCutShort);

    const std::vector<Group> groups = passGroups(2000, Content::Varied);
    // Groups [first, end) of each range, and the keyframe group each is started on
    const std::vector<std::pair<std::size_t, std::size_t>> wanted
        = {{12, 200}, {620, 840}, {1300, 1500}};
    std::vector<RangePiece> ranges;
    PullupLines expected;
    for (std::size_t r = 0; r < wanted.size(); ++r) {
        const auto [first, end] = wanted[r];
        const std::size_t key = keyGroupNear(groups, first - 8);
        const std::size_t played = lastCutShort && r + 1 == wanted.size() ? end - 40 : end + 12;
        RangePiece range;
        range.lines = linesOf(groups, key, played, 1, warmUp, Counter::Groups);
        range.expectedFirstFrame = frameOf(groups, key);
        range.firstFrame = frameOf(groups, first);
        range.endFrame = frameOf(groups, end);
        ranges.push_back(range);
        const PullupLines own = linesOf(groups, first, qMin(end, played), 1, 0, Counter::Groups);
        for (qsizetype i = 0; i < own.size(); ++i) {
            if (!own.at(i).startsWith("V:"))
                expected.append(own.at(i));
        }
    }
    const JoinedRanges joined = joinRanges(ranges);
    QStringList filterLines;
    QList<int> counters;
    for (const QString &line : joined.lines.toStringList()) {
        if (line.startsWith(u"V:"_s))
            counters.append(statusUpdateOf(line.toLatin1())->decodedFrames);
        else
            filterLines.append(line);
    }
    QCOMPARE(filterLines, expected.toStringList());
    // The counter never starts again: it goes on by one each group
    for (qsizetype i = 1; i < counters.size(); ++i)
        QCOMPARE(counters[i], counters[i - 1] + 1);

    QCOMPARE(joined.joinedFirstFrames.size(), wanted.size());
    qint32 at = 0;
    for (std::size_t r = 0; r < wanted.size(); ++r) {
        QCOMPARE(joined.joinedFirstFrames[r], at);
        const std::size_t end
            = lastCutShort && r + 1 == wanted.size() ? wanted[r].second - 40 : wanted[r].second;
        QCOMPARE(joined.frames[r], frameOf(groups, end) - frameOf(groups, wanted[r].first));
        at += joined.frames[r];
    }
}

QTEST_GUILESS_MAIN(PieceStitchTest)
#include "tst_piecestitch.moc"

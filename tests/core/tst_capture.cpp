// Reading the player's output: whole lines across reads, the capture of an analysis pass, what
// the player tells of the video before the filter's lines, and the
// duration probe's "ID_LENGTH=" and "ID_START_TIME=" lines.

#include "cadencefixture.h"

#include "cadence/cadencestats.h"
#include "cadence/lineassembler.h"
#include "cadence/pullupcapture.h"
#include "classification/classification.h"
#include "classification/report.h"
#include "run/probereader.h"
#include "run/runlog.h"

#include <QLocale>
#include <QSize>
#include <QTest>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// 30000/1001 is 29.97003 and the player prints 29.970. QCOMPARE allows doubles only a tiny
// relative error, so rows that expect this value pass only if the reader turns the rounded figure
// into the exact fraction.
constexpr double ntsc = 30000.0 / 1001.0;

// Bytes of a literal, zero bytes included
template<qsizetype N> QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's terminating zero, hence N - 1. Passing the length keeps zero bytes
    // inside the text, where a plain const char * conversion would stop at the first one.
    return QByteArray(text, N - 1);
}

// It must differ from an empty string, because a bare "V:" line does show a position, and that
// position is empty.
const QString none = u"(none)"_s; // a read that showed no position

// Output of an analysis pass in the form the player writes it: status updates ended by "\r",
// sometimes two on one line, the filter's lines behind them, other messages among them, some
// lines ended by CR LF, and a last status line that no "\n" ends.
struct Recording
{
    QByteArray output;
    // Counted by the generator itself while it writes, so the capture's result is checked against
    // a figure that does not come from the capture.
    int retainedLines = 0;
    QString lastPosition;
};

// pass must be 1 or 2, since it picks a row of durations. It also shifts the index into the
// pattern tables, so that the two passes give different statistics. Every line that the capture
// has to keep must be matched by an increment of retainedLines: 27 groups of four lines, 6 extra
// affinity lines and the last status line make 115.
Recording passOutput(int pass)
{
    static const char *const affinities[] = {".0++1..2+.3.", ".0+.1+.2+.3.", "+0.+1..2+.3.",
        ".0..1..2..3.", ".0++1++2++3.", ".0+.1.+2..3+"};
    static const char *const breaks[] = {".0..1..2..3.", "|0..1..2|.3.", ".0..1.|2..3."};
    static const int durations[2][5] = {{3, 2, 3, 2, 2}, {2, 2, 1, 2, 3}};

    Recording r;
    r.output = "MPlayer UNKNOWN-12 (C) 2000-2023 MPlayer Team\n"
               "CommandLine: '-noframedrop' '-v' 'clip.mkv' '-vf' 'pullup'\n"
               "\n"
               "Playing clip.mkv.\n"
               "VIDEO:  [MPG2]  720x480  12bpp  29.970 fps  7500.0 kbps (915.5 kbyte/s)\n"
               "Starting playback...\r\n";
    // Each call also moves r.lastPosition, so calls must come in the order of the output. The last
    // one, for frame 41, gives 41 / 29.97 = 1.368, thus "1.4".
    auto status = [&r](int frame) {
        r.lastPosition = QString::asprintf("%.1f", frame / 29.97);
        return QString::asprintf(
            "V:%6.1f %4d/%4d ??%% ??%% ??,?%% 0 0 100.00x \x1b[J\r", frame / 29.97, frame, frame)
            .toLatin1();
    };
    const int frames = 40;
    for (int frame = 1; frame <= frames; ++frame) {
        r.output += status(frame);
        // Writes a second update on the same line and moves the loop's own counter: 3 becomes 4, 6
        // becomes 7. The two updates end in "\r" with no "\n" between them, so they count as one
        // retained line.
        if (frame % 3 == 0)
            r.output += status(++frame);
        r.output += '\n';
        ++r.retainedLines;
        const int i = frame + 3 * pass;
        // Every group whose frame divides by four ends this line in CR LF. The count stays the
        // same, as the capture trims the CR.
        r.output += "affinity: "_ba + affinities[i % 6] + (frame % 4 == 0 ? "\r\n" : "\n");
        r.output += "breaks:   "_ba + breaks[i % 3] + '\n';
        r.output += "  duration: "_ba + QByteArray::number(durations[pass - 1][i % 5]) + "    \n";
        r.retainedLines += 3;
        // Reached at frames 5, 10, 20, 25, 35 and 40; 15 and 30 were already stepped over above.
        // The two message lines must be dropped, while the affinity line is kept although no
        // breaks or duration line follows it, hence one more retained line.
        if (frame % 5 == 0) {
            r.output += "[pullup] queue full\n\tskipped a field\n";
            r.output += "affinity: "_ba + affinities[(i + 1) % 6] + '\n';
            ++r.retainedLines;
        }
    }
    r.output += "\nExiting... (End of file)\n";
    // Ends in "\r" alone, so the line is still unfinished when the output stops, and it is
    // finish() that must hand it on.
    r.output += status(frames + 1);
    ++r.retainedLines;
    return r;
}

struct Outcome
{
    QStringList lines;
    CadenceStats stats; // as the capture took them while the lines arrived
    CadenceStats walked; // by a walk over the kept lines
    QString lastPosition = none;
};

// Runs one whole pass: feeds the reads in order, then ends the output. The statistics are taken in
// two ways, so that the caller can hold the running count against a walk over the finished lines.
Outcome captureAll(const QList<QByteArray> &reads)
{
    PullupCapture capture;
    Outcome outcome;
    for (const QByteArray &read : reads) {
        // A read that completes no new status line returns nothing and must leave the earlier
        // position standing, so the last one shown wins.
        if (const std::optional<QString> position = capture.feed(read))
            outcome.lastPosition = *position;
    }
    // Has to come before lines() and stats() are read, since a last line without "\n" is still
    // held back until now.
    if (const std::optional<QString> position = capture.finish())
        outcome.lastPosition = *position;
    outcome.lines = capture.lines().toStringList();
    outcome.stats = capture.stats();
    outcome.walked = evaluate(capture.lines());
    return outcome;
}

// Joined together, the pieces give the output again, whatever the lengths. A length that reaches
// past the end is cut short by mid(), and the rest is appended even when it is empty, so there is
// one piece more than there are lengths.
QList<QByteArray> piecesOf(const QByteArray &output, const QList<qsizetype> &lengths)
{
    QList<QByteArray> pieces;
    qsizetype at = 0;
    for (qsizetype length : lengths) {
        pieces.append(output.mid(at, length));
        at += length;
    }
    pieces.append(output.mid(at));
    return pieces;
}

QString report(const CadenceStats &first, const CadenceStats &second)
{
    return reportText(first, second, classify(first, second));
}

// Sets the default locale for one scope. The destructor puts the old one back even when a failed
// QCOMPARE returns early, so later tests do not inherit it.
class DefaultLocale
{
public:
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_old); }
    DefaultLocale(const DefaultLocale &) = delete;
    DefaultLocale &operator=(const DefaultLocale &) = delete;

private:
    // Default-constructed, it takes the default locale of that moment. Members are initialised
    // before the constructor's body runs, so this is the locale in force before setDefault().
    QLocale m_old;
};

} // namespace

// Qt Test runs a slot once for each row that its _data partner adds. The class has no fields, so
// each run builds its own capture or reader and no state passes from one row to the next.
class TestCapture : public QObject
{
    Q_OBJECT

private slots:
    void capture_data();
    void capture();
    void filterLines_data();
    void filterLines();
    void clearStartsAfresh();
    void sameOutputWhateverTheReads();
    void trimmedLikeQString_data();
    void trimmedLikeQString();
    void longPieceWithoutNewline_data();
    void longPieceWithoutNewline();
    void progress_data();
    void progress();
    void boundOnWhatAPassKeeps_data();
    void boundOnWhatAPassKeeps();
    void probe_data();
    void probe();
    void probeStartTime_data();
    void probeStartTime();
    void fps_data();
    void fps();
    void playerHeader_data();
    void playerHeader();
};

void TestCapture::capture_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("lines");
    // the position each read shows, then the one that the end of the output shows
    QTest::addColumn<QStringList>("positions");

    QTest::newRow("status, three filter lines and a message")
        << QList<QByteArray> {"V:   1.3   40/ 40\naffinity: .0+.1..2..3.\nbreaks:   .0..1..2..3.\n"
                              "duration: 2\nStarting playback...\n"}
        << QStringList {u"V:   1.3   40/ 40"_s, u"affinity: .0+.1..2..3."_s,
               u"breaks:   .0..1..2..3."_s, u"duration: 2"_s}
        << QStringList {u"1.3"_s, none};
    QTest::newRow("empty read") << QList<QByteArray> {""} << QStringList {}
                                << QStringList {none, none};
    // what readAllStandardOutput() gives when nothing is waiting: no data pointer at all
    QTest::newRow("null read") << QList<QByteArray> {QByteArray(), "duration: 2\n"}
                               << QStringList {u"duration: 2"_s} << QStringList {none, none, none};
    // A read's text ends at its first zero byte, so with the zero in front the entire read is
    // lost, the complete lines behind it included.
    QTest::newRow("first byte zero") << QList<QByteArray> {bytes("\0V:   1.3  4/ 4\nduration: 2\n")}
                                     << QStringList {} << QStringList {none, none};
    // "duration: 4" stands behind the zero byte and is dropped together with the newline before
    // it. The text "duration: 3" is thereby left unfinished, and the "\n" of the next read
    // completes it.
    QTest::newRow("zero byte ends the read's text")
        << QList<QByteArray> {bytes("duration: 2\nduration: 3\0\nduration: 4\n"), "\n"}
        << QStringList {u"duration: 2"_s, u"duration: 3"_s} << QStringList {none, none, none};
    // The read itself shows no position, because the line might still go on. finish() turns the
    // held piece into a line, and the position appears there.
    QTest::newRow("output without a newline is one line") << QList<QByteArray> {
        "V: 12.5"} << QStringList {u"V: 12.5"_s} << QStringList {none, u"12.5"_s};
    QTest::newRow("blanks and a tab before the keyword")
        << QList<QByteArray> {" \t affinity: .0+.1..2..3. \r\n"}
        << QStringList {u"affinity: .0+.1..2..3."_s} << QStringList {none, none};
    // Keywords are matched with their case and at the start of the trimmed line, so a filter line
    // behind a "[pullup]" prefix is not taken.
    QTest::newRow("other case or text in front")
        << QList<QByteArray> {"Affinity: .0+\nx affinity: .0+\nBreaks: .0.\nDuration: 2\n"
                              "v: 1.0 1/1\n[pullup] duration: 2\n"}
        << QStringList {} << QStringList {none, none};
    // The keyword is a prefix and need not be a whole word, so this line is kept.
    QTest::newRow("durations: 5") << QList<QByteArray> {"durations: 5\n"}
                                  << QStringList {u"durations: 5"_s} << QStringList {none, none};
    // A CR does not end a line, so both updates are kept as one, with the CR inside. The position
    // is that of the first update, 1.0 and not 1.1.
    QTest::newRow("status updates between CRs form one line")
        << QList<QByteArray> {"V:   1.0  24/ 24\rV:   1.1  25/ 25\r\n"}
        << QStringList {u"V:   1.0  24/ 24\rV:   1.1  25/ 25"_s} << QStringList {u"1.0"_s, none};
    // The player repeats its last status line at the end of a pass, as often as its timing gives
    QTest::newRow("repeated status line passed over")
        << QList<QByteArray> {"V:   1.4  29/ 29 175% 268%\r\nV:   1.4  29/ 29 169% 267%\r\n",
               "V:   1.4  29/ 29 161% 253%\r\n"}
        << QStringList {u"V:   1.4  29/ 29 175% 268%"_s} << QStringList {u"1.4"_s, none, none};
    // Two status lines are equal when position and frame numbers agree; the spacing and the text
    // behind them do not count. No filter line follows the repeat, so it opens no group and is
    // dropped.
    QTest::newRow("repeat after filter lines, and with other spacing")
        << QList<QByteArray> {"V: 1.4 29/29 a\nduration: 2\nV:  1.4   29/29 b\n"}
        << QStringList {u"V: 1.4 29/29 a"_s, u"duration: 2"_s} << QStringList {u"1.4"_s, none};
    // In its correct-pts mode the player writes the same status line before every group
    QTest::newRow("the same status line opening the next group")
        << QList<QByteArray> {"V:   0.0   0/  0 a\naffinity: .0+\nduration: 1\n",
               "V:   0.0   0/  0 b\nV:   0.0   0/  0 c\naffinity: .1+\nduration: 3\n"
               "V:   0.0   0/  0 d\n"}
        << QStringList {u"V:   0.0   0/  0 a"_s, u"affinity: .0+"_s, u"duration: 1"_s,
               u"V:   0.0   0/  0 b"_s, u"affinity: .1+"_s, u"duration: 3"_s}
        << QStringList {u"0.0"_s, u"0.0"_s, none};
    // The frame number takes part in the comparison: 0.6 with frame 5 is a new line although the
    // position stands still, while the second line of frame 5 is a repeat.
    QTest::newRow("same position, next frame")
        << QList<QByteArray> {"V:   0.6   4/  4 x\nV:   0.6   5/  5 y\nV:   0.6   5/  5 z\n"}
        << QStringList {u"V:   0.6   4/  4 x"_s, u"V:   0.6   5/  5 y"_s}
        << QStringList {u"0.6"_s, none};
    // The comparison is with the latest status line alone, not with all that were seen before.
    QTest::newRow("a repeat of an earlier status line but the last is kept")
        << QList<QByteArray> {"V: 1.0 1/1\nV: 2.0 2/2\nV: 1.0 1/1\n"}
        << QStringList {u"V: 1.0 1/1"_s, u"V: 2.0 2/2"_s, u"V: 1.0 1/1"_s}
        << QStringList {u"1.0"_s, none};
    // The position here is an empty string, which is a value and not the same as no position.
    QTest::newRow("V: alone") << QList<QByteArray> {"V:\n"} << QStringList {u"V:"_s}
                              << QStringList {QString(u""_s), none};
    // As the player writes a position of 1000 s or more, and a broadcast recording's from the start
    QTest::newRow("no blank after the colon")
        << QList<QByteArray> {"V:36001.4 40/40\n"} << QStringList {u"V:36001.4 40/40"_s}
        << QStringList {u"36001.4"_s, none};
    QTest::newRow("no blank behind the position") << QList<QByteArray> {
        "V: 12.5\n"} << QStringList {u"V: 12.5"_s} << QStringList {u"12.5"_s, none};
    // With two status lines in a read, the later position is shown. The second read has none of
    // its own and must not show 2.0 again.
    QTest::newRow("last status line of a read")
        << QList<QByteArray> {"V: 1.0 1/1\nV: 2.0 2/2\n", "affinity: .0+\n"}
        << QStringList {u"V: 1.0 1/1"_s, u"V: 2.0 2/2"_s, u"affinity: .0+"_s}
        << QStringList {u"2.0"_s, none, none};
    QTest::newRow("keyword line over two reads")
        << QList<QByteArray> {"affin", "ity: .0+.1+.2+.3.\n"}
        << QStringList {u"affinity: .0+.1+.2+.3."_s} << QStringList {none, none, none};
    // The position belongs to the read that completes the line. Showing it after the first read
    // would give 1 instead of 1.5.
    QTest::newRow("status line over two reads")
        << QList<QByteArray> {"V:  1", ".5 3/3\n"} << QStringList {u"V:  1.5 3/3"_s}
        << QStringList {none, u"1.5"_s, none};
    // Empty reads must not end or discard the held piece. The trailing "bre" reaches finish() as a
    // line of its own and is dropped, being no whole keyword. Five reads and the end make six
    // positions.
    QTest::newRow("line over three reads with empty reads between")
        << QList<QByteArray> {"dur", "", "ation", "", ": 2\nbre"} << QStringList {u"duration: 2"_s}
        << QStringList {none, none, none, none, none, none};
    // The CR is held as part of the piece and trimmed once the "\n" arrives, so it must not be
    // mistaken for the end of the line.
    QTest::newRow("CR and LF in different reads")
        << QList<QByteArray> {"breaks:   .0..1.\r", "\nduration: 3\r\n"}
        << QStringList {u"breaks:   .0..1."_s, u"duration: 3"_s} << QStringList {none, none, none};
    QTest::newRow("empty and blank lines")
        << QList<QByteArray> {"\r\n\n   \n\t\n"} << QStringList {} << QStringList {none, none};
    // Bytes are read as Latin-1: 0xe9 becomes "é" and 0xa0 is a no-break space, which counts as a
    // blank at the end. Read as UTF-8 the two would be an invalid sequence.
    QTest::newRow("Latin-1 bytes, no-break space trimmed")
        << QList<QByteArray> {"affinity: \xe9\xa0\n"} << QStringList {u"affinity: \u00e9"_s}
        << QStringList {none, none};
}

void TestCapture::capture()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, positions);

    PullupCapture capture;
    QStringList shown;
    for (const QByteArray &read : reads)
        shown.append(capture.feed(read).value_or(none));
    // The end of the output adds one more entry, so positions in each row must be one longer than
    // reads.
    shown.append(capture.finish().value_or(none));

    QCOMPARE(capture.lines().toStringList(), lines);
    QCOMPARE(shown, positions);
}

// A pass that retained no filter line has analysed no video frames
void TestCapture::filterLines_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("hasFilterLines");

    QTest::newRow("nothing") << QByteArray() << false;
    // Status lines are kept too, so a capture can hold lines and still have no filter line.
    QTest::newRow("status lines only")
        << "V:   0.0   1/  1\rV:   0.1   2/  2\nExiting...\n"_ba << false;
    QTest::newRow("one breaks line") << "V:   0.0   1/  1\nbreaks:   .0..1..2..3.\n"_ba << true;
    QTest::newRow("duration line outside a group") << "duration: 2\n"_ba << true;
}

void TestCapture::filterLines()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, hasFilterLines);
    PullupCapture capture;
    capture.feed(output);
    capture.finish();
    QCOMPARE(capture.lines().hasFilterLines(), hasFilterLines);
}

// Each pass starts afresh: a piece that the last pass left must not begin the next pass's lines
void TestCapture::clearStartsAfresh()
{
    // Without the clear(), the held "affin" and the following "ity: .0+" would join into an
    // affinity line. Cleared, the second half starts no keyword and is dropped, and the status
    // line from before is gone as well.
    PullupCapture capture;
    capture.feed("V: 1.0 1/1\naffin");
    capture.clear();
    capture.feed("ity: .0+\nduration: 2\n");
    capture.finish();
    QCOMPARE(capture.lines().toStringList(), QStringList {u"duration: 2"_s});
    QVERIFY(capture.lines().hasFilterLines());
    // The running statistics must be reset along with the lines; counters left from before the
    // clear() would differ from a walk over what is kept now.
    QCOMPARE(capture.stats(), evaluate(capture.lines()));

    // The same for the probe: "ID_LEN" and "GTH=12" must not join over the clear(), neither when
    // the line ends nor in finish().
    ProbeReader probe;
    QVERIFY(!probe.feed("ID_LEN"));
    probe.clear();
    QVERIFY(!probe.feed("GTH=12\n"));
    QVERIFY(!probe.finish());
}

// How the pipe splits the output must not change what a pass finds
void TestCapture::sameOutputWhateverTheReads()
{
    // First each recording is captured in one read and checked against the generator's own counts.
    // The result then serves as the yardstick for the same bytes cut in other ways.
    const Recording recordings[2] = {passOutput(1), passOutput(2)};
    Outcome whole[2];
    for (int pass = 0; pass < 2; ++pass) {
        const Recording &r = recordings[pass];
        whole[pass] = captureAll({r.output});
        QCOMPARE(whole[pass].lines.size(), r.retainedLines);
        QCOMPARE(whole[pass].lastPosition, r.lastPosition);
        // The statistics counted as lines arrived must equal those of a walk over the finished
        // lines, or live figures and the final ones would disagree.
        QCOMPARE(whole[pass].stats, whole[pass].walked);
    }
    // the recording is worth its salt: it exercises every counter family
    QVERIFY(whole[0].stats.telecine32 > 0 && whole[0].stats.fullLight > 0);
    // Counters that stayed at zero would compare equal however the reads were cut, so some of them
    // must be above zero for the comparisons below to mean anything.
    QVERIFY(whole[1].stats.strongAffinity12 > 0 && whole[1].stats.fullStrong > 0);
    const QString wholeReport = report(whole[0].stats, whole[1].stats);

    // cut turns a recording's output into reads, and how names the way of cutting in a failure
    // message. QVERIFY2 returns from this lambda alone, not from the test, so each caller must ask
    // currentTestFailed() afterwards.
    auto check = [&](const char *how, auto cut) {
        Outcome cutOutcome[2];
        for (int pass = 0; pass < 2; ++pass) {
            cutOutcome[pass] = captureAll(cut(recordings[pass].output));
            QVERIFY2(cutOutcome[pass].lines == whole[pass].lines, how);
            QVERIFY2(cutOutcome[pass].stats == whole[pass].stats, how);
            QVERIFY2(cutOutcome[pass].lastPosition == whole[pass].lastPosition, how);
        }
        QVERIFY2(report(cutOutcome[0].stats, cutOutcome[1].stats) == wholeReport, how);
    };

    // One length of 1 for each byte; piecesOf() then adds an empty last read.
    check("byte by byte", [](const QByteArray &output) {
        return piecesOf(output, QList<qsizetype>(output.size(), 1));
    });
    // A failure inside check() has merely left the lambda. Without this the test would run on and
    // pile up further failures.
    if (QTest::currentTestFailed())
        return;

    // A fixed seed, so a failing round comes back with the same cuts when the test is run again
    // with the same standard library.
    std::mt19937 random(20240613);
    for (int round = 0; round < 200; ++round) {
        // Must outlive the call, since check() receives no more than a pointer to its text.
        const QByteArray name = "random cuts, round " + QByteArray::number(round);
        // random is captured by reference, so its state moves on from pass to pass and round to
        // round; a copy would repeat the same cuts. Lengths start at 0 so that empty reads occur
        // among the others.
        check(name.constData(), [&random](const QByteArray &output) {
            std::uniform_int_distribution<qsizetype> length(0, 80);
            QList<qsizetype> lengths;
            // The last length may reach past the end, which piecesOf() allows. A length of 0 does
            // not advance, it just adds an empty read.
            for (qsizetype at = 0; at < output.size();) {
                lengths.append(length(random));
                at += lengths.last();
            }
            return piecesOf(output, lengths);
        });
        if (QTest::currentTestFailed())
            return;
    }

    for (int pass = 0; pass < 2; ++pass) {
        const QByteArray &output = recordings[pass].output;
        // Tries every single cut, both ends included: at 0 the first read is empty, at
        // output.size() the second. This reaches the cuts inside a keyword or between CR and LF
        // that random lengths may miss.
        for (qsizetype at = 0; at <= output.size(); ++at) {
            const Outcome twoReads = captureAll(piecesOf(output, {at}));
            if (twoReads.lines != whole[pass].lines || twoReads.stats != whole[pass].stats)
                QFAIL(qPrintable(u"pass %1 cut at byte %2"_s.arg(pass + 1).arg(at)));
        }
    }
}

void TestCapture::trimmedLikeQString_data()
{
    QTest::addColumn<int>("byte");
    for (int byte = 0; byte < 256; ++byte)
        QTest::addRow("byte 0x%02x", byte) << byte;
}

// The capture trims bytes; the lines must come out as QString::trimmed would have them
void TestCapture::trimmedLikeQString()
{
    QFETCH(int, byte);
    const char c = char(byte);
    // The byte alone, three times, at both ends of a text and in the middle. The first two must
    // trim to nothing if it is a blank; in the middle it must stay in any case.
    const QByteArray texts[] = {QByteArray(1, c), QByteArray(3, c),
        QByteArray(1, c) + "V: 1" + QByteArray(2, c), "a" + QByteArray(1, c) + "b"};
    for (const QByteArray &text : texts) {
        // QString::trimmed() is the reference, which also takes 0x85 and 0xa0 for blanks; the C
        // library's isspace() in the "C" locale does not. The cast to unsigned char below matters
        // because such bytes are negative where char is signed.
        QCOMPARE(QString::fromLatin1(trimmedLatin1(text)), QString::fromLatin1(text).trimmed());
        QCOMPARE(isLatin1Space(static_cast<unsigned char>(byte)), QChar(char16_t(byte)).isSpace());
    }
}

// A player that never writes "\n" must not make the capture hold its output without end
void TestCapture::longPieceWithoutNewline_data()
{
    QTest::addColumn<QList<qsizetype>>("reads"); // lengths of reads without any "\n"
    QTest::addColumn<QList<qsizetype>>("lineLengths"); // the lines handed on before the end
    QTest::addColumn<qsizetype>("kept");

    const qsizetype mib = 1024 * 1024;
    // The bound is inclusive: exactly 1 MiB is still held and no line is handed on.
    QTest::newRow("1 MiB is kept") << QList<qsizetype> {mib} << QList<qsizetype> {} << mib;
    QTest::newRow("1 MiB and a byte in one read")
        << QList<qsizetype> {mib + 1} << QList<qsizetype> {mib + 1} << qsizetype(0);
    // 256 reads of 4096 bytes make exactly 1 MiB, so nothing happens until the single byte goes
    // past the bound. The whole piece is then handed on, that byte included, and nothing stays
    // behind.
    QTest::newRow("1 MiB in 4 KiB reads, then a byte")
        << QList<qsizetype>(256, 4096) + QList<qsizetype> {1} << QList<qsizetype> {mib + 1}
        << qsizetype(0);
    // The first two reads each pass the bound by themselves and are handed on at once. The third,
    // 2 bytes short of it, is held, which shows that the count restarts after each forced line.
    QTest::newRow("3 MiB in 1 MiB + 1 reads") << QList<qsizetype> {mib + 1, mib + 1, mib - 2}
                                              << QList<qsizetype> {mib + 1, mib + 1} << mib - 2;
}

void TestCapture::longPieceWithoutNewline()
{
    QFETCH(QList<qsizetype>, reads);
    QFETCH(QList<qsizetype>, lineLengths);
    QFETCH(qsizetype, kept);

    LineAssembler assembler;
    QList<qsizetype> handed;
    for (qsizetype length : reads) {
        assembler.feed(QByteArray(length, 'x'),
            [&handed](QByteArrayView line) { handed.append(line.size()); });
    }
    QCOMPARE(handed, lineLengths);
    QCOMPARE(assembler.keptLength(), kept);

    // What follows begins a line of its own
    assembler.feed(
        "\nduration: 2\n", [&handed](QByteArrayView line) { handed.append(line.size()); });
    // The "\n" ends whatever was held, so a line of length kept comes first, then the 11 bytes of
    // "duration: 2". Where the long piece was already handed on, kept is 0 and the newline yields
    // an empty line: for a single read of 1 MiB + 1 the lengths are 1048577, 0 and 11.
    const QList<qsizetype> afterNewline = lineLengths + QList<qsizetype> {kept, 11};
    QCOMPARE(handed, afterNewline);
}

void TestCapture::progress_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<int>("progress"); // what the reads make, beyond what the first line made

    // Same position and frame as the line that progress() feeds first, so writing it again tells
    // nothing new.
    const QByteArray status = "V:54001.4   3/  3 ??% ??% ??,?% 0 0 100.00x \x1b[J\r";
    QTest::newRow("one status line rewritten, as a sleeping player does")
        << QList<QByteArray> {status, status, status + '\n', status + status} << 0;
    // Load figures behind the frame numbers change while the player stands still, so they must not
    // count as progress.
    QTest::newRow("the same with other load figures")
        << QList<QByteArray> {"V:54001.4   3/  3  1%  0%  0.0% 0 0 100.00x \x1b[J\r",
               "V:54001.4   3/  3 12%  3%  0.0% 0 0 100.00x \x1b[J\r"}
        << 0;
    // Without a "\n" among them, as the player writes while no filter line comes between
    QTest::newRow("status lines that count on, ended by \\r alone")
        << QList<QByteArray> {"V:54001.5   4/  4 \x1b[J\rV:54001.6   5/  5 \x1b[J\r"} << 2;
    // The first piece, joined, repeats the opening status line and counts nothing; the second, at
    // 54001.6, counts one. Comparing reads instead of joined pieces would count the fragments.
    QTest::newRow("one cut across reads")
        << QList<QByteArray> {"V:54001.4   3/", "  3 \x1b[J\rV:54001", ".6   5/  5 \r"} << 1;
    // The two filter lines count one each. The status line between them still equals the latest
    // status line, although another line came in between.
    QTest::newRow("filter lines between equal status lines")
        << QList<QByteArray> {"affinity: .0+.1.+2..3.\n", status, "breaks:   .0..1..2|.3.\n"} << 2;
    // A message equal to the one before it counts once, so a player stuck in a loop of warnings
    // does not seem to advance.
    QTest::newRow("one warning again and again")
        << QList<QByteArray> {"ds_fill_buffer: EOF reached\n", "ds_fill_buffer: EOF reached\n"}
        << 1;
    // However the pipe cuts them
    QTest::newRow("one warning again, cut across reads") << QList<QByteArray> {
        "ds_fill_buffer: EOF reached\n", "ds_fill", "_buffer: EOF ",
        "reached\n"} << 1;
    QTest::newRow("blank pieces") << QList<QByteArray> {"\r\n\n  \r"} << 0;
    // No "\n" or "\r" ever arrives, but the assembler hands the piece on once it passes its bound,
    // and that counts as one.
    QTest::newRow("a piece without end, past what a line may hold")
        << QList<QByteArray> {QByteArray(LineAssembler::maxKeptLength + 1, 'x')} << 1;
}

// A player makes progress with every piece of output that tells something new; rewriting its
// status line in place, it makes none
void TestCapture::progress()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(int, progress);
    PullupCapture capture;
    capture.feed("V:54001.4   3/  3 ??% ??% ??,?% 0 0 100.00x \x1b[J\r\n");
    const quint64 before = capture.progress();
    // The opening line counts one by itself; the rows state what is added to that.
    QCOMPARE(before, 1u);
    for (const QByteArray &read : reads)
        capture.feed(read);
    QCOMPARE(capture.progress() - before, quint64(progress));
    // Cleared for a pass started again, the count goes on, so that a watch of it sees a change
    capture.clear();
    QCOMPARE(capture.progress() - before, quint64(progress));
}

void TestCapture::boundOnWhatAPassKeeps_data()
{
    QTest::addColumn<qsizetype>("lines");
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<qsizetype>("kept");

    // Groups of four lines of 70 bytes or a little more: the twelfth line would pass 200
    QTest::newRow("by lines") << qsizetype(10) << qsizetype(1 << 20) << qsizetype(10);
    // A group's lines are 15, 22, 22 and 11 bytes without line ends, 70 together while the frame
    // has one digit. Two groups take 140, and the third's first three lines bring it to 199, still
    // within 200. The next would make 210, so 11 lines stay.
    QTest::newRow("by bytes") << qsizetype(1000) << qsizetype(200) << qsizetype(11);
    // All 100 groups of four lines fit, hence 400, the figure the test uses to tell a full capture
    // from one that kept everything.
    QTest::newRow("within both") << qsizetype(1000) << qsizetype(1 << 20) << qsizetype(400);
}

// A player that writes filter lines without end fills the capture, which keeps no more
void TestCapture::boundOnWhatAPassKeeps()
{
    QFETCH(qsizetype, lines);
    QFETCH(qsizetype, bytes);
    QFETCH(qsizetype, kept);
    PullupCapture capture;
    capture.setLimits(lines, bytes);
    QByteArray output;
    // Position and frame differ in every group, so no status line is passed over as a repeat and
    // the expected counts hold.
    for (int frame = 1; frame <= 100; ++frame)
        output += "V:   0." + QByteArray::number(frame) + "   " + QByteArray::number(frame)
            + "/ 0\naffinity: .0+.1.+2..3.\nbreaks:   .0..1..2|.3.\nduration: 2\n";
    capture.feed(output);
    QCOMPARE(capture.lines().size(), kept);
    // Fewer than the 400 lines written means that a limit stopped the capture, and it must say so.
    QCOMPARE(capture.isFull(), kept < 400);
    QVERIFY(capture.lines().byteSize() <= bytes);
    capture.clear();
    QVERIFY(!capture.isFull());
}

void TestCapture::probe_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("log"); // the length lines, in order

    const QString identified = u" -> length: 5423.45s"_s;
    QTest::newRow("CR LF") << QList<QByteArray> {"ID_LENGTH=5423.45\r\n"}
                           << QStringList {identified};
    QTest::newRow("leading blanks")
        << QList<QByteArray> {"   ID_LENGTH=5423.45\n"} << QStringList {identified};
    QTest::newRow("leading tab") << QList<QByteArray> {"\tID_LENGTH=5423.45\n"}
                                 << QStringList {identified};
    QTest::newRow("among the identify lines")
        << QList<QByteArray> {"ID_VIDEO_ID=0\nID_FILENAME=a.mkv\nID_LENGTH=90.00\nID_SEEKABLE=1\n"}
        << QStringList {u" -> length: 90s"_s};
    QTest::newRow("other case") << QList<QByteArray> {"id_length=12.5\nID_Length=12.5\n"}
                                << QStringList {};
    QTest::newRow("text in front") << QList<QByteArray> {"X ID_LENGTH=12.5\n"} << QStringList {};
    // A line with the keyword but no number still reports a length, zero, instead of none.
    QTest::newRow("no number") << QList<QByteArray> {"ID_LENGTH=abc\n"}
                               << QStringList {u" -> length: 0s"_s};
    QTest::newRow("nothing behind")
        << QList<QByteArray> {"ID_LENGTH=\n"} << QStringList {u" -> length: 0s"_s};
    // Removing just the first keyword would leave "ID_LENGTH=42", which is no number, and the
    // result would be 0.
    QTest::newRow("every ID_LENGTH= removed")
        << QList<QByteArray> {"ID_LENGTH=ID_LENGTH=42\n"} << QStringList {u" -> length: 42s"_s};
    QTest::newRow("blanks around the number")
        << QList<QByteArray> {"ID_LENGTH=  42 \n"} << QStringList {u" -> length: 42s"_s};
    // The test runs with a German default locale, where "1,5" is a number. The result of 0 shows
    // that the reader does not use that locale.
    QTest::newRow("decimal comma is no number")
        << QList<QByteArray> {"ID_LENGTH=1,5\n"} << QStringList {u" -> length: 0s"_s};
    QTest::newRow("six significant digits")
        << QList<QByteArray> {"ID_LENGTH=7200.123\n"} << QStringList {u" -> length: 7200.12s"_s};
    // The log prints six significant digits, so a length of seven digits before the point changes
    // to exponent form.
    QTest::newRow("exponent form")
        << QList<QByteArray> {"ID_LENGTH=1234567\n"} << QStringList {u" -> length: 1.23457e+06s"_s};
    // A read reports at most one length, the first one found in it. The next row has the same
    // lines in two reads and gets both.
    QTest::newRow("two lines in one read") << QList<QByteArray> {"ID_LENGTH=10.5\nID_LENGTH=20\n"}
                                           << QStringList {u" -> length: 10.5s"_s};
    QTest::newRow("one line in each of two reads") << QList<QByteArray> {"ID_LENGTH=10.5\n",
        "ID_LENGTH=20\n"} << QStringList {u" -> length: 10.5s"_s, u" -> length: 20s"_s};
    QTest::newRow("split in the number")
        << QList<QByteArray> {"ID_LENGTH=54", "23.45\r\n"} << QStringList {identified};
    // The second read completes the held "ID_LEN" to a length line, and that counts as the read's
    // first, so the later length of 3 is not reported.
    QTest::newRow("split in the keyword") << QList<QByteArray> {"ID_SEEKABLE=1\nID_LEN",
        "GTH=5423.45\nID_LENGTH=3\n"} << QStringList {identified};
    // Neither read completes a line, so the length comes from finish().
    QTest::newRow("last line without a newline")
        << QList<QByteArray> {"ID_LENGTH=54", "23.45"} << QStringList {identified};
}

void TestCapture::probe()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, log);

    // The player writes a decimal point whatever the user's locale
    const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    ProbeReader reader;
    QStringList written;
    for (const QByteArray &read : reads) {
        if (const std::optional<double> length = reader.feed(read))
            written.append(RunLog::lengthFound(*length));
    }
    if (const std::optional<double> length = reader.finish())
        written.append(RunLog::lengthFound(*length));
    QCOMPARE(written, log);
}

void TestCapture::probeStartTime_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<double>("start"); // -1: none

    QTest::newRow("ten hours in") << QList<QByteArray> {"ID_START_TIME=36001.40\nID_LENGTH=60.00\n"}
                                  << 36001.4;
    QTest::newRow("split over reads, in the German locale")
        << QList<QByteArray> {"ID_START_TI", "ME=1.40\r\n"} << 1.4;
    // The line has no newline, so its value is known only after finish().
    QTest::newRow("the last line, unfinished") << QList<QByteArray> {"ID_START_TIME=0.50"} << 0.5;
    // MPEG-PS's own demuxer cannot tell
    QTest::newRow("unknown") << QList<QByteArray> {"ID_START_TIME=unknown\n"} << -1.0;
    QTest::newRow("none") << QList<QByteArray> {"ID_LENGTH=60.00\n"} << -1.0;
    // The demuxer counts the time before a wrap of the 33-bit clock below zero
    QTest::newRow("negative, the clock wrapping 42 s in")
        << QList<QByteArray> {"ID_START_TIME=-42.32\n"} << -42.32;
    // The clock counts 2^33 ticks at 90 kHz, about 95443.7 s, so a start 95500 s below zero cannot
    // come from a wrap and is taken as none.
    QTest::newRow("negative beyond any wrap")
        << QList<QByteArray> {"ID_START_TIME=-95500.00\n"} << -1.0;
}

void TestCapture::probeStartTime()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(double, start);
    const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    ProbeReader reader;
    // The length that feed() may return is ignored here; the start time is kept in the reader and
    // asked for after finish().
    for (const QByteArray &read : reads)
        reader.feed(read);
    reader.finish();
    QCOMPARE(reader.startTime().value_or(-1.0), start);
    reader.clear();
    QVERIFY(!reader.startTime());
}

void TestCapture::fps_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<double>("fps"); // 0: none

    QTest::newRow("probe") << "ID_VIDEO_FPS=29.970"_ba << ntsc;
    // Near the NTSC rate, but not its rounded form, so it must stay as printed.
    QTest::newRow("probe, not NTSC") << "ID_VIDEO_FPS=29.960"_ba << 29.96;
    QTest::newRow("probe, blanks") << "  ID_VIDEO_FPS=25.000\r"_ba << 25.0;
    QTest::newRow("probe, zero") << "ID_VIDEO_FPS=0.000"_ba << 0.0;
    QTest::newRow("header")
        << "VIDEO:  MPEG2  720x480  (aspect 1)  29.970 fps  9000.0 kbps (1125.0 kbyte/s)"_ba
        << ntsc;
    // 24000/1001 is 23.97602, printed as 23.976, and is restored to the exact fraction like
    // 29.970.
    QTest::newRow("header, other container")
        << "VIDEO:  [MPG2]  720x480  12bpp  23.976 fps  7500.0 kbps (915.5 kbyte/s)"_ba
        << 24000.0 / 1001.0;
    QTest::newRow("header without fps") << "VIDEO:  MPEG2  720x480"_ba << 0.0;
    // A high-speed camera's clip, whose frames the passes must not take for fewer a second
    QTest::newRow("header, 1000 fps")
        << "VIDEO:  [H264]  640x480  24bpp  1000.000 fps  800.0 kbps (97.7 kbyte/s)"_ba << 1000.0;
    QTest::newRow("probe, 2400 fps") << "ID_VIDEO_FPS=2400.000"_ba << 2400.0;
    // Rates as high as 2400 are accepted above, but this figure must be turned down as none.
    QTest::newRow("probe, no rate at all") << "ID_VIDEO_FPS=90000000.000"_ba << 0.0;
    QTest::newRow("stream line")
        << "[V] filefmt:2  fourcc:0x10000002  size:720x480  fps:29.970  ftime:=0.0334"_ba << ntsc;
    // The H.264 elementary-stream demuxer reads the stream's field rate
    QTest::newRow("stream line of raw H.264")
        << "[V] filefmt:30  fourcc:0x10000005  size:1280x720  fps:59.940  ftime:=0.0167"_ba << ntsc;
    // The same 59.940 as in the row before, but here it is not halved. The rows differ in filefmt,
    // fourcc and size, so the figure alone must not decide.
    QTest::newRow("stream line of raw MPEG-2")
        << "[V] filefmt:1  fourcc:0x10000002  size:720x480  fps:59.940  ftime:=0.0167"_ba
        << 60000.0 / 1001.0;
    QTest::newRow("stream line, zero")
        << "[V] filefmt:3  fourcc:0x1  size:1x1  fps:0.000"_ba << 0.0;
    QTest::newRow("other line") << "VDec: vo config request - 720 x 480"_ba << 0.0;
}

void TestCapture::fps()
{
    QFETCH(QByteArray, line);
    QFETCH(double, fps);
    // Picks the reader that matches the kind of line; whatever is neither a probe nor a stream
    // line goes to the "VIDEO:" reader, which must find no rate in other lines.
    const std::optional<double> got = line.contains("ID_VIDEO_FPS") ? fpsOfProbeLine(line)
        : line.startsWith("[V]")                                    ? fpsOfStreamLine(line)
                                                                    : fpsOfVideoHeader(line);
    QCOMPARE(got.value_or(0.0), fps);
    // Each reader must refuse the lines of another kind, even though they hold a rate that it
    // could find.
    QCOMPARE(fpsOfVideoHeader("ID_VIDEO_FPS=29.970"), std::optional<double>());
    QCOMPARE(
        fpsOfStreamLine("VIDEO:  MPEG2  720x480  (aspect 1)  29.970 fps"), std::optional<double>());
}

void TestCapture::playerHeader_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<double>("fps"); // 0: none
    QTest::addColumn<QSize>("picture"); // invalid: nothing decoded

    const QByteArray header = "VIDEO:  MPEG2  720x480  (aspect 1)  29.970 fps  9000.0 kbps";
    const QByteArray stream = "[V] filefmt:2  fourcc:0x10000002  size:720x480  fps:29.970";
    const QByteArray decoded
        = "VDec: vo config request - 720 x 480 (preferred colorspace: Planar YV12)";
    QTest::newRow("MPEG-PS") << QList<QByteArray> {header, stream, decoded} << ntsc
                             << QSize(720, 480);
    // Without a "VIDEO:" line the rate falls back to the stream line, where 59.940 is halved as in
    // fps_data().
    QTest::newRow("raw H.264: the stream line only")
        << QList<QByteArray> {"[V] filefmt:30  fourcc:0x10000005  size:1280x720  fps:59.940",
               "VDec: vo config request - 1280 x 720 (preferred colorspace: Planar YV12)"}
        << ntsc << QSize(1280, 720);
    // The stream line comes later and says 50, but must not replace the header's 25.
    QTest::newRow("the header line wins")
        << QList<QByteArray> {"VIDEO:  [H264]  1280x720  24bpp  25.000 fps",
               "[V] filefmt:3  fourcc:0x34363248  size:1280x720  fps:50.000", decoded}
        << 25.0 << QSize(720, 480);
    QTest::newRow("nothing decoded") << QList<QByteArray> {header, stream} << ntsc << QSize();
    // The first decoded size stands: the 720 x 480 line that follows must not hide the height of
    // 466.
    QTest::newRow("a height the filter refuses") << QList<QByteArray> {
        "VDec: vo config request - 720 x 466 (preferred colorspace: Planar YV12)",
        decoded} << 0.0 << QSize(720, 466);
    // The prefix matches but the numbers do not parse, so the picture stays an invalid QSize.
    QTest::newRow("no sizes") << QList<QByteArray> {"VDec: vo config request - x by 480"} << 0.0
                              << QSize();
    QTest::newRow("other lines") << QList<QByteArray> {"VDec: using Planar YV12 as output csp"}
                                 << 0.0 << QSize();
}

void TestCapture::playerHeader()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(double, fps);
    QFETCH(QSize, picture);

    // As the player writes them before the filter's first line, and what the capture keeps of them
    QByteArray output;
    for (const QByteArray &line : lines)
        output += line + "\n";
    // Once a filter line has come, the header is closed. The 16 x 16 line behind it must be
    // ignored; in the rows without a decoded size it would otherwise turn up as the picture.
    output += "affinity: .0++1..2+.3.\nVDec: vo config request - 16 x 16\n";
    PullupCapture capture;
    capture.feed(output);
    capture.finish();
    QCOMPARE(capture.header().fps.value_or(0.0), fps);
    QCOMPARE(capture.header().picture, picture);
    // decodedPicture() must agree with the size's validity, as a default QSize is -1 x -1 and thus
    // invalid.
    QCOMPARE(capture.header().decodedPicture(), picture.isValid());
}

// Runs without a GUI application, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCapture)
#include "tst_capture.moc"

// The insight's accuracy on labelled clips, and its cost. bench/insight-accuracy.sh makes the
// clips, runs the real passes, ffprobe and idet, and hands the folder to this program:
//   vantrel-insight-bench [--windows] [--twohour] FOLDER
// For each CLIP.truth in FOLDER it reads CLIP.pass1, CLIP.pass2 (the players' standard output),
// CLIP.fieldorder, CLIP.keyframes (ffprobe), CLIP.idet (FFmpeg's standard error) and CLIP.cpu
// (the passes' user and system seconds), feeds them through the same code as the run does and
// compares the timeline with the truth.

#include "cadence/pullupcapture.h"
#include "classification/classification.h"
#include "insight/insight.h"
#include "report/answertext.h"
#include "report/explaintext.h"
#include "report/insightjson.h"
#include "run/insightinputs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// What a clip is known to hold, read from its .truth file by truthOf and compared with the insight
// by scoreOf and orderScoreOf. Frame ranges are half-open: a segment from 0 to 300 covers frames 0
// to 299 and the next one starts at 300.
struct Truth
{
    double fps = 0.0;
    QList<Segment> segments;
    // Runs parallel to segments: truthOf appends to both at once and scoreOf indexes both with the
    // same number, so neither list may grow or shrink alone.
    QList<QString> patterns; // each segment's pulldown, or empty
    QList<int> breaks;
    // One order for the whole clip. scoreOf counts it only when it is top first or bottom first;
    // progressive and unknown leave the clip out of the order column.
    FieldOrder order = FieldOrder::Unknown;
    bool still = false; // nothing in it moves
    // The content's order of each combed section, where the truth gives it
    struct OrderRange
    {
        int firstFrame = 0;
        int endFrame = 0;
        FieldOrder order = FieldOrder::Unknown;
    };
    // Kept apart from order: these sections feed orderScoreOf, and a clip without any of them gets
    // no row in the field order table.
    QList<OrderRange> orders;
    QStringList warnings; // the warnings the insight should give
};

FieldOrder orderNamed(const QString &name)
{
    return name == u"top-first"_s   ? FieldOrder::TopFirst
        : name == u"bottom-first"_s ? FieldOrder::BottomFirst
        : name == u"progressive"_s  ? FieldOrder::Progressive
                                    : FieldOrder::Unknown;
}

// A missing or unreadable file gives the same empty array as an empty one, so a clip may lack its
// optional files. Where the difference matters, main asks QFile::exists first.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What CLIP.dominance says the players were told (-field-dominance: 0 top first, 1 bottom first)
FieldOrder dominanceOf(const QByteArray &told)
{
    // The comparison is exact, so the caller trims the line end first. A missing file or any other
    // text gives Unknown.
    return told == "0" ? FieldOrder::TopFirst
        : told == "1"  ? FieldOrder::BottomFirst
                       : FieldOrder::Unknown;
}

// Reads one fact per line, the first word naming its kind and the rest split at spaces. Lines with
// too few words or another first word are skipped, a repeated fps or order replaces the earlier
// one, and a number that does not parse becomes 0.
Truth truthOf(const QString &path)
{
    Truth truth;
    const QStringList lines = QString::fromUtf8(contentsOf(path)).split(u'\n');
    for (const QString &line : lines) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.size() >= 2 && words[0] == u"fps")
            truth.fps = fpsOfRate(words[1].toLatin1()).value_or(0.0);
        else if (words.size() >= 4 && words[0] == u"segment") {
            // A segment with a scan type that has no known name is dropped whole, together with
            // its pattern, which keeps the two lists the same length.
            if (const std::optional<ScanType> type = scanTypeNamed(words[1])) {
                truth.segments.append({*type, words[2].toInt(), words[3].toInt()});
                // The fifth word is optional: value() gives an empty string where it is absent,
                // and scoreOf takes that as a segment without a pulldown to check.
                truth.patterns.append(words.value(4));
            }
        } else if (words.size() >= 2 && words[0] == u"warning") {
            if (!truth.warnings.contains(words[1]))
                truth.warnings.append(words[1]);
        } else if (words.size() >= 2 && words[0] == u"break")
            truth.breaks.append(words[1].toInt());
        else if (words.size() >= 2 && words[0] == u"order")
            truth.order = orderNamed(words[1]);
        else if (words.size() >= 4 && words[0] == u"fieldorder")
            truth.orders.append({words[1].toInt(), words[2].toInt(), orderNamed(words[3])});
    }
    // all_of is true for an empty list, so the first test keeps a truth without segments from
    // counting as a still.
    truth.still = !truth.segments.isEmpty()
        && std::all_of(truth.segments.cbegin(), truth.segments.cend(),
            [](const Segment &s) { return s.type == ScanType::NoMotion; });
    return truth;
}

// Feeds a stored output in reads of 64 KiB, the last one cut to what remains: 150000 bytes go in
// as 65536, 65536 and 18928. sliced() requires a range inside the data, which the qMin ensures.
PullupCapture captured(const QByteArray &output)
{
    PullupCapture capture;
    for (qsizetype at = 0; at < output.size(); at += 65536)
        capture.feed(QByteArrayView(output).sliced(at, qMin<qsizetype>(65536, output.size() - at)));
    // Ends the input before anyone reads lines() or stats() from the capture, as at the end of a
    // real pass.
    capture.finish();
    return capture;
}

// The collector step: the retained lines go in one by one in their order. main and twoHourCost
// call it inside their timed stretch, so its cost is part of the figures they print.
PassFrames framesOf(const PullupLines &lines)
{
    PassFrames frames;
    for (qsizetype i = 0; i < lines.size(); ++i)
        frames.add(lines.at(i));
    return frames;
}

// Processor time of the whole process, not wall time, so waiting for the disk or for other
// programs does not count. Only the difference of two calls has a meaning here.
double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The first segment that holds the frame wins. A frame outside all segments, in a gap or past the
// last end, is Undetermined, and scoreOf then treats that as the truth for it.
ScanType truthAt(const Truth &truth, int frame)
{
    for (const Segment &s : truth.segments) {
        if (frame >= s.firstFrame && frame < s.endFrame)
            return s.type;
    }
    return ScanType::Undetermined;
}

// The counts of one clip, or of many once add() has summed them. Most pairs are a part and its
// whole, such as matching of windows, and are divided only when printed, so that clips weigh by
// their number of windows and not equally.
struct Score
{
    int windows = 0;
    int matching = 0;
    int wrong = 0;
    int undetermined = 0; // undetermined, or no motion found where there is motion
    // In seconds, one for each scored boundary. The single values are kept rather than a sum
    // because the table shows the largest and the mean, and main counts those within 0.2 s.
    QList<double> boundaryErrors;
    int breaksTrue = 0;
    int breaksFound = 0;
    int breaksFalse = 0;
    int orderClips = 0;
    int orderRight = 0;
    int stills = 0;
    // Stills for which the insight named some family of motion, so a lower number is better here,
    // unlike in the order column beside it.
    int stillsWithFamily = 0;
    int insideWindows = 0; // windows inside one section
    int insideRight = 0;
    int insideWrong = 0;
    int insideUndetermined = 0;
    int acrossWindows = 0; // windows across a boundary
    int acrossRight = 0;
    int clips = 0;
    int summaryRight = 0;
    int answerRight = 0;
    int patterns = 0; // pulldowns made
    int patternsRight = 0;
    // The summary the insight gave one clip. add() leaves it alone, since a total has no single
    // summary.
    QString summary;

    // Sums every count and joins the error lists. A counter added to the struct must be added here
    // too, or it stays 0 in the totals and in the rows per kind.
    void add(const Score &o)
    {
        insideWindows += o.insideWindows;
        insideRight += o.insideRight;
        insideWrong += o.insideWrong;
        insideUndetermined += o.insideUndetermined;
        acrossWindows += o.acrossWindows;
        acrossRight += o.acrossRight;
        clips += o.clips;
        summaryRight += o.summaryRight;
        answerRight += o.answerRight;
        patterns += o.patterns;
        patternsRight += o.patternsRight;
        windows += o.windows;
        matching += o.matching;
        wrong += o.wrong;
        undetermined += o.undetermined;
        boundaryErrors += o.boundaryErrors;
        breaksTrue += o.breaksTrue;
        breaksFound += o.breaksFound;
        breaksFalse += o.breaksFalse;
        orderClips += o.orderClips;
        orderRight += o.orderRight;
        stills += o.stills;
        stillsWithFamily += o.stillsWithFamily;
    }
};

// Which label of a window is scored: both witnesses', or idet's alone by the plain rule
enum class Witness
{
    Both,
    Idet,
};

ScanType labelBy(const WindowFigures &w, Witness witness)
{
    return witness == Witness::Both ? w.label : w.idetLabel;
}

// The whole file's type, as a summary names it
QString truthSummaryOf(const Truth &truth)
{
    // Too short takes both limits: the clip must be under minimumSeconds and also under
    // minimumFrames. The end of the last segment stands for the clip's length, so the truth must
    // list its segments in order. An fps of 0 skips the test and avoids the division.
    if (!truth.segments.isEmpty() && truth.fps > 0.0
        && truth.segments.last().endFrame / truth.fps < minimumSeconds
        && truth.segments.last().endFrame < minimumFrames)
        return u"too-short"_s;
    // Only the set of types matters, not their lengths. Sections without motion are left out, so
    // telecine followed by a still part is telecine, while telecine followed by progressive is
    // mixed, however short either one is.
    std::map<ScanType, int> frames;
    for (const Segment &s : truth.segments) {
        if (s.type != ScanType::NoMotion)
            frames[s.type] += s.frames();
    }
    if (frames.empty())
        return u"no-motion"_s;
    return frames.size() == 1 ? scanTypeName(frames.begin()->first) : u"mixed"_s;
}

// Compares one insight with the truth of its clip: window labels, pulldowns, whole-file names,
// boundaries, cadence breaks, field order and stills. The witness changes only which window label
// is read; everything after the window loop comes from the insight itself, which is why main
// replaces summaryRight for the idet row.
Score scoreOf(const Insight &insight, const Truth &truth, Witness witness = Witness::Both)
{
    Score score;
    const Timeline &t = insight.timeline;
    for (const WindowFigures &w : t.windows) {
        const ScanType label = labelBy(w, witness);
        // Counts the window's frames by their true type. One entry means that the window lies
        // inside one kind of material, more than one that it crosses a boundary.
        std::map<ScanType, int> covered;
        for (int frame = w.firstFrame; frame < w.endFrame; ++frame)
            ++covered[truthAt(truth, frame)];
        const auto majority = std::max_element(covered.begin(), covered.end(),
            [](const auto &a, const auto &b) { return a.second < b.second; });
        const int frames = w.endFrame - w.firstFrame;
        // A window across a boundary matches either side that holds a quarter of it
        bool matches = label == majority->first;
        // In a window of 100 frames with 70 telecine and 30 progressive, both labels match, as 30
        // * 4 = 120 reaches 100. With 80 and 20 only telecine does, as 20 * 4 = 80 falls short.
        // The product avoids rounding in a division.
        for (const auto &[type, count] : covered)
            matches = matches || (type == label && count * 4 >= frames);
        // A cautious label that misses is kept apart from a wrong one. Tested after matches,
        // because Undetermined or NoMotion is right where the truth says the same.
        const bool undetermined
            = !matches && (label == ScanType::Undetermined || label == ScanType::NoMotion);
        ++score.windows;
        if (matches)
            ++score.matching;
        else if (undetermined)
            ++score.undetermined;
        else
            ++score.wrong;
        // The same outcome is counted again by where the window lies. The bool values add 0 or 1,
        // and inside a section exactly one of the three counts grows.
        if (covered.size() == 1) {
            ++score.insideWindows;
            score.insideRight += matches;
            score.insideWrong += !matches && !undetermined;
            score.insideUndetermined += undetermined;
        } else {
            ++score.acrossWindows;
            score.acrossRight += matches;
        }
    }
    // Each pulldown made against the pattern of the segment found in the middle of it
    for (qsizetype i = 0; i < truth.segments.size(); ++i) {
        // 24in50 waits for the loop below, which compares the enum value where this one compares
        // names. Each segment with a pattern is therefore counted once over the two loops.
        if (truth.patterns[i].isEmpty() || truth.patterns[i] == u"24in50")
            continue;
        ++score.patterns;
        // The middle lies far from both ends, so a boundary found a few frames off still leads to
        // the right segment. For a segment from 300 to 600 it is frame 450. If no found segment
        // holds it, the pulldown counts as made but not as right.
        const int middle = (truth.segments[i].firstFrame + truth.segments[i].endFrame) / 2;
        for (const Segment &s : t.segments) {
            if (middle >= s.firstFrame && middle < s.endFrame)
                score.patternsRight += pulldownName(s.pulldown) == truth.patterns[i];
        }
    }
    for (qsizetype i = 0; i < truth.segments.size(); ++i) {
        if (truth.patterns[i] != u"24in50")
            continue;
        ++score.patterns;
        const int middle = (truth.segments[i].firstFrame + truth.segments[i].endFrame) / 2;
        for (const Segment &s : t.segments) {
            if (middle >= s.firstFrame && middle < s.endFrame)
                score.patternsRight += s.pulldown == Pulldown::TwentyFourInFifty;
        }
    }
    score.clips = 1;
    // Both whole-file names are held against the same expected one: the summary here, and below it
    // the family of the answer the user reads.
    score.summaryRight = summaryName(insight.summary) == truthSummaryOf(truth);
    score.answerRight = summaryName(insight.answer.family) == truthSummaryOf(truth);
    // Each true boundary against the nearest boundary the timeline found
    QList<int> found;
    // Starts at 1 because the first segment opens the timeline and is no boundary.
    for (qsizetype i = 1; i < t.segments.size(); ++i)
        found.append(t.segments[i].firstFrame);
    for (qsizetype i = 1; i < truth.segments.size(); ++i) {
        // Two neighbouring sections of one type, for instance with different pulldowns, make no
        // boundary of type, so nothing is expected here.
        if (truth.segments[i].type == truth.segments[i - 1].type)
            continue;
        const int boundary = truth.segments[i].firstFrame;
        // A boundary past the analysed frames could not have been found and is not held against
        // the insight.
        if (boundary >= t.analysedFrames)
            continue;
        int nearest = found.isEmpty() ? 0 : found.first();
        for (const int f : found) {
            if (std::abs(f - boundary) < std::abs(nearest - boundary))
                nearest = f;
        }
        // Five frames off at 25 fps is 0.2 s. With no boundary found at all the error is the whole
        // analysed length, so a missed change shows as a large maximum instead of vanishing from
        // the list.
        score.boundaryErrors.append(found.isEmpty() ? t.seconds(t.analysedFrames)
                                                    : std::abs(nearest - boundary) / truth.fps);
    }
    score.breaksTrue = int(truth.breaks.size());
    // A true break is found if a break of the timeline lies within 2 frames: for one at 100,
    // frames 98 to 102 count. The loop below asks the reverse with the same tolerance, so a found
    // break is either near a true one or false.
    for (const int b : truth.breaks) {
        score.breaksFound += std::any_of(t.cadenceBreaks.cbegin(), t.cadenceBreaks.cend(),
            [b](int f) { return std::abs(f - b) <= 2; });
    }
    for (const int f : t.cadenceBreaks) {
        score.breaksFalse += std::none_of(truth.breaks.cbegin(), truth.breaks.cend(),
            [f](int b) { return std::abs(f - b) <= 2; });
    }
    if (truth.order == FieldOrder::TopFirst || truth.order == FieldOrder::BottomFirst) {
        score.orderClips = 1;
        score.orderRight = insight.fieldOrder.content == truth.order;
    }
    if (truth.still) {
        score.stills = 1;
        // TooShort and Undetermined name no family either, so they are no mistake on a still.
        score.stillsWithFamily = insight.summary != Summary::NoMotion
            && insight.summary != Summary::TooShort && insight.summary != Summary::Undetermined;
    }
    score.summary = summaryName(insight.summary);
    return score;
}

// The content's field order segment by segment: a combed section is right where nine tenths of
// its frames lie in segments of its order; each true change against the nearest change found
struct OrderScore
{
    // Clips whose truth gives sections of field order; the others add nothing to any field here.
    int clips = 0;
    int clipsRight = 0; // every section right, and no change found that is not there
    int ranges = 0;
    int rangesRight = 0;
    int changes = 0;
    int changesFound = 0; // within a second
    int changesFalse = 0;
    // Only the errors of changes that were found, so none exceeds one second. A missed change
    // shows in changesFound instead.
    QList<double> changeErrors;

    void add(const OrderScore &o)
    {
        clips += o.clips;
        clipsRight += o.clipsRight;
        ranges += o.ranges;
        rangesRight += o.rangesRight;
        changes += o.changes;
        changesFound += o.changesFound;
        changesFalse += o.changesFalse;
        changeErrors += o.changeErrors;
    }
};

// Scores the order in two ways: how much of each true section has the right order, and how near
// the found changes lie to the true ones. A clip is right only if both hold throughout.
OrderScore orderScoreOf(const Insight &insight, const Truth &truth)
{
    OrderScore score;
    const Timeline &t = insight.timeline;
    if (truth.orders.isEmpty())
        return score;
    score.clips = 1;
    for (const Truth::OrderRange &range : truth.orders) {
        // The section is cut to what was analysed, and skipped if nothing of it remains.
        const int end = qMin(range.endFrame, t.analysedFrames);
        if (end <= range.firstFrame)
            continue;
        int right = 0;
        for (const Segment &s : t.segments) {
            // Adds the frames that the segment shares with the section; qMax turns the negative
            // result of two ranges that do not meet into 0.
            if (s.fieldOrder == range.order)
                right += qMax(0, qMin(end, s.endFrame) - qMax(range.firstFrame, s.firstFrame));
        }
        ++score.ranges;
        // A section of 180 frames needs 162 in segments of its order, as 162 * 10 equals 180 * 9.
        // The tenth left over allows for a change found somewhat early or late.
        score.rangesRight += right * 10 >= (end - range.firstFrame) * 9;
    }
    QList<int> trueChanges;
    for (qsizetype i = 1; i < truth.orders.size(); ++i) {
        // Sections that follow each other with the same order make no change, so only a real
        // switch is expected, at the first frame of the new section.
        if (truth.orders[i].order != truth.orders[i - 1].order)
            trueChanges.append(truth.orders[i].firstFrame);
    }
    // Without a rate in the truth, 25 keeps the division by it defined.
    const double rate = truth.fps > 0.0 ? truth.fps : 25.0;
    for (const int change : trueChanges) {
        ++score.changes;
        // Negative means that no change has been seen yet, which keeps an insight without changes
        // from passing as an error of 0.
        double nearest = -1.0;
        for (const FieldOrderChange &found : insight.fieldOrder.changes) {
            const double error = std::abs(found.frame - change) / rate;
            if (nearest < 0.0 || error < nearest)
                nearest = error;
        }
        if (nearest >= 0.0 && nearest <= 1.0) {
            ++score.changesFound;
            score.changeErrors.append(nearest);
        }
    }
    for (const FieldOrderChange &found : insight.fieldOrder.changes) {
        // One second is the limit here as well, so a found change that is too far to count for any
        // true one is counted as false.
        score.changesFalse += std::none_of(trueChanges.cbegin(), trueChanges.cend(),
            [&](int change) { return std::abs(found.frame - change) / rate <= 1.0; });
    }
    // A false change fails the clip even when every section passes the nine tenths.
    score.clipsRight = score.rangesRight == score.ranges && score.changesFound == score.changes
        && score.changesFalse == 0;
    return score;
}

// Three cells of a table row, without the outer bars: sections, changes and the largest error. The
// table per clip and the table per kind both use it, so their headings must keep these three
// columns in this order.
QString orderCells(const OrderScore &s)
{
    double maxError = 0.0;
    for (const double e : s.changeErrors)
        maxError = qMax(maxError, e);
    return u"%1/%2 | %3/%4 (+%5) | %6"_s.arg(s.rangesRight)
        .arg(s.ranges)
        .arg(s.changesFound)
        .arg(s.changes)
        .arg(s.changesFalse)
        .arg(s.changeErrors.isEmpty() ? u"-"_s : QString::number(maxError, 'f', 2));
}

// A dash for an empty whole tells "nothing to measure" from a true 0.0 and avoids the division by
// 0.
QString percent(int part, int whole)
{
    return whole > 0 ? QString::number(100.0 * part / whole, 'f', 1) : u"-"_s;
}

void printRow(QTextStream &out, const QString &name, const Score &s)
{
    double maxError = 0.0, sum = 0.0;
    for (const double e : s.boundaryErrors) {
        maxError = qMax(maxError, e);
        sum += e;
    }
    // Largest error first, then the mean, both in seconds.
    const QString boundary = s.boundaryErrors.isEmpty() ? u"-"_s
                                                        : QString::number(maxError, 'f', 2)
            + u" / "_s + QString::number(sum / s.boundaryErrors.size(), 'f', 2);
    // The widths match the heading that main prints; a negative width aligns to the left. Breaks
    // read found/true (+false), and a dash stands where the clip gives nothing to score.
    out << u"| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 |"_s.arg(name, -26)
               .arg(percent(s.matching, s.windows), 5)
               .arg(percent(s.wrong, s.windows), 5)
               .arg(percent(s.undetermined, s.windows), 5)
               .arg(boundary, 11)
               .arg(s.breaksTrue || s.breaksFalse
                       ? u"%1/%2 (+%3)"_s.arg(s.breaksFound).arg(s.breaksTrue).arg(s.breaksFalse)
                       : u"-"_s,
                   9)
               .arg(s.orderClips ? u"%1/%2"_s.arg(s.orderRight).arg(s.orderClips) : u"-"_s, 5)
               .arg(s.stills ? u"%1/%2"_s.arg(s.stillsWithFamily).arg(s.stills) : u"-"_s, 5)
               .arg(s.summary, -12)
        << '\n';
}

// The collector's and the timeline's cpu time on the two-hour pass logs the other benchmarks use
void twoHourCost(QTextStream &out, const QString &folder)
{
    QByteArray logs[2] = {
        contentsOf(folder + u"/twohour-pass1.log"_s), contentsOf(folder + u"/twohour-pass2.log"_s)};
    // The two logs are optional: without them the section is left out silently and the accuracy
    // run still succeeds.
    if (logs[0].isEmpty() || logs[1].isEmpty())
        return;
    const PullupCapture first = captured(logs[0]);
    const PullupCapture second = captured(logs[1]);
    // The capture above is not timed. The clock runs first over framesOf for both passes, then
    // over insightOf, which gives the two figures printed.
    const double start = cpuSeconds();
    const PassFrames a = framesOf(first.lines());
    const PassFrames b = framesOf(second.lines());
    const double collected = cpuSeconds();
    InsightInputs inputs;
    // The NTSC rate, about 29.97 frames per second. It is set by hand because these logs come
    // without a truth file.
    inputs.fps = 30000.0 / 1001.0;
    const Insight insight = insightOf(a, b, inputs);
    const double done = cpuSeconds();
    out << u"\nTwo-hour pass logs (%1 + %2 retained lines, %3 + %4 entries): collector %5 ms, "
           "timeline and the rest %6 ms; %7 segments; per-frame records %8 bytes each\n"_s
               .arg(first.lines().size())
               .arg(second.lines().size())
               .arg(a.entries().size())
               .arg(b.entries().size())
               .arg((collected - start) * 1000.0, 0, 'f', 0)
               .arg((done - collected) * 1000.0, 0, 'f', 0)
               .arg(insight.timeline.segments.size())
               .arg(sizeof(PullupEntry));
}

// The kind of material a clip is of, from its name: the table's rows per kind
QString kindOf(QString name)
{
    // Each prefix is taken off at most once and in this order, so that variants of a clip land in
    // the same row as the clip itself. The tests after it run from the special to the general, and
    // the first that fits decides.
    for (const QString &prefix : {u"h-"_s, u"s-"_s, u"k-"_s, u"a-"_s}) {
        if (name.startsWith(prefix))
            name.remove(0, prefix.size());
    }
    // The second part of the name becomes part of the kind, so each source of capture has its own
    // row: analog-abc-1 gives "analog capture, abc".
    if (name.startsWith(u"analog-"_s))
        return u"analog capture, "_s + name.section(u'-', 1, 1);
    if (name.startsWith(u"anime"_s))
        return u"animation, held drawings, cuts"_s;
    if (name.startsWith(u"hybrid"_s))
        return u"hybrids, titles made at the field rate"_s;
    if (name.startsWith(u"d1-"_s))
        return u"NTSC D1 (720x486)"_s;
    if (name.startsWith(u"order-changes"_s))
        return u"field order changes"_s;
    if (name.startsWith(u"intra"_s))
        return u"intra-only codecs"_s;
    if (name.startsWith(u"stopmotion"_s))
        return u"stop-motion, held frames"_s;
    if (name.startsWith(u"highspeed"_s))
        return u"high-speed cameras"_s;
    if (name.startsWith(u"scaled"_s))
        return u"interlace scaled after weaving"_s;
    // Tested anywhere in the name and before the telecine test, so telecine-2332 counts as another
    // pulldown and not as plain 3:2.
    if (name.contains(u"2332"_s) || name.contains(u"50i"_s))
        return u"other pulldowns (2:3:3:2, 24p in 50i)"_s;
    if (name.contains(u"2224"_s) || name.startsWith(u"repeated"_s))
        return u"repeated frames (2:2:2:4, duplication)"_s;
    if (name.startsWith(u"lie"_s) || name.contains(u"flagged"_s) || name.startsWith(u"flags"_s))
        return u"headers that lie"_s;
    // Also ahead of the tests for single kinds below: telecine-then-progressive belongs to the
    // sections, though it starts with telecine.
    if (name.startsWith(u"mixed"_s) || name.startsWith(u"short"_s) || name.contains(u"-then-"_s)
        || name.contains(u"-tail"_s))
        return u"sections, short sections"_s;
    if (name.startsWith(u"still"_s))
        return u"still"_s;
    if (name.startsWith(u"telecine"_s))
        return u"telecine 3:2, edits"_s;
    if (name.startsWith(u"interlaced"_s) || name.startsWith(u"blended"_s))
        return u"interlaced, blended"_s;
    if (name.startsWith(u"fine"_s))
        return u"fine detail"_s;
    // Whatever no test above knows lands here, so a new kind of clip needs its own test or it
    // changes the progressive row.
    return u"progressive"_s;
}

} // namespace

// Runs each clip through capture, evidence, verdict and insight, prints its row, and then prints
// the totals by witness, kind, field order and cost. Clips are handled one at a time, and only the
// scores outlive each turn of the loop.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    // removeAll takes the switch out wherever it stands, so that only --set pairs and the folder
    // remain for the code below.
    const bool dump = arguments.removeAll(u"--windows"_s) > 0;
    const bool verbose = arguments.removeAll(u"--verbose"_s) > 0;
    // --set NAME=VALUE changes one label threshold, to see how much the table depends on it
    TimelineSettings settings;
    // Pairs are taken from the front only, so each --set must come before the folder. The size
    // test makes sure that a value follows it.
    while (arguments.size() > 1 && arguments.first() == u"--set"_s) {
        const QStringList setting = arguments.value(1).split(u'=');
        arguments.remove(0, 2);
        const double value = setting.value(1).toDouble();
        LabelThresholds &t = settings.thresholds;
        // Points into settings, so the write below changes the thresholds that every clip is then
        // analysed with. A name that is not listed ends the program with status 2 before any clip
        // is read.
        double *target = setting.first() == u"minMotion" ? &t.minMotion
            : setting.first() == u"telecineShare"        ? &t.telecineShare
            : setting.first() == u"irregularShare"       ? &t.irregularShare
            : setting.first() == u"irregularBreaks"      ? &t.irregularBreaks
            : setting.first() == u"progressiveWithin"    ? &t.progressiveWithin
            : setting.first() == u"acrossRatio"          ? &t.acrossRatio
            : setting.first() == u"interlacedSilence"    ? &t.interlacedSilence
                                                         : nullptr;
        if (!target) {
            std::fprintf(stderr, "no threshold %s\n", qPrintable(setting.first()));
            return 2;
        }
        *target = value;
    }
    if (arguments.size() != 1) {
        std::fprintf(stderr,
            "usage: vantrel-insight-bench [--windows] [--verbose] [--set NAME=VALUE]... FOLDER\n");
        return 2;
    }
    const QString folder = arguments.first();
    const QDir dir(folder);
    QTextStream out(stdout);

    out << "| clip                       | match | wrong | undet | boundary s  | breaks    | order "
           "| still | summary      |\n"
           "|----------------------------|-------|-------|-------|-------------|-----------|-------"
           "|-------|--------------|\n";
    // The same clips under three witnesses: the full insight, the insight without idet's call on
    // each frame, and idet's own label.
    Score total, passTotal, idetTotal;
    std::map<QString, std::pair<Score, Score>> byKind; // the insight's and idet's, per kind
    int headerRight = 0;
    // The scaled-interlace warning: clips that should have it and have it, clips that should not
    // and have it
    int scaledFound = 0, scaledDue = 0, scaledFalse = 0;
    int verdictRight = 0;
    double passCpu = 0.0, insightCpu = 0.0, idetCpu = 0.0;
    // The field order segment by segment, each clip's row and the totals per kind
    QStringList orderRows;
    std::map<QString, OrderScore> ordersByKind;
    OrderScore orderTotal;
    qint64 frames = 0;
    for (const QString &truthFile : dir.entryList({u"*.truth"_s}, QDir::Files, QDir::Name)) {
        // Six characters are the length of ".truth"; what remains is the stem that all files of
        // the clip share.
        const QString base = folder + u'/' + truthFile.chopped(6);
        const Truth truth = truthOf(base + u".truth"_s);
        const PullupCapture first = captured(contentsOf(base + u".pass1"_s));
        const PullupCapture second = captured(contentsOf(base + u".pass2"_s));

        // What a run would have gathered, from the files it left
        FieldOrderEvidence evidence;
        evidence.declared = declaredFieldOrderOf(contentsOf(base + u".fieldorder"_s));
        // Set only if idet was run. Without this test a missing file would be parsed as an empty
        // output.
        if (QFile::exists(base + u".idet"_s))
            evidence.idet = idetSummaryOf(contentsOf(base + u".idet"_s));
        evidence.idetFrames = idetFramesOf(contentsOf(base + u".idetframes"_s));
        evidence.keyFrameFlags = keyFrameFlagsOf(contentsOf(base + u".keyframes"_s));
        evidence.stream.codec = QString::fromLatin1(contentsOf(base + u".codec"_s).trimmed());
        evidence.stream.size = QSize(0, contentsOf(base + u".height"_s).trimmed().toInt());
        evidence.scaledIdet = scaledIdetOf(contentsOf(base + u".scaled"_s));
        GatheredRun run;
        // The truth's rate is only the fallback: the first line of pass 1 that parses as a video
        // header replaces it, since a run has no truth to read.
        run.fps = truth.fps;
        const QByteArray passOutput = contentsOf(base + u".pass1"_s);
        for (const QByteArray &line : passOutput.split('\n')) {
            if (const std::optional<double> fps = fpsOfVideoHeader(line)) {
                run.fps = *fps;
                break;
            }
        }
        // The run keeps a pointer, so evidence must stay alive and complete until insightInputsOf
        // has read it.
        run.evidence = &evidence;
        // The script cropped a height that the filter refuses, as the run does
        if (QFile::exists(base + u".cropped"_s))
            run.notes.append({u"cropped"_s, u"cropped at the bottom"_s});
        // The script told the players the stream's order, as the run does
        run.playersPaired = dominanceOf(contentsOf(base + u".dominance"_s).trimmed());
        // Every field of the run, the verdict included, has to be filled before insightInputsOf
        // turns it into inputs; only the settings from the command line are added afterwards.
        run.verdict = classify(first.stats(), second.stats()).decision;
        InsightInputs inputs = insightInputsOf(run);
        inputs.settings = settings;

        // Times the collector and the insight only. Reading the files, the capture and the scoring
        // lie outside, as does the second insightOf below for the passes alone.
        const double start = cpuSeconds();
        const PassFrames a = framesOf(first.lines());
        const PassFrames b = framesOf(second.lines());
        const Insight insight = insightOf(a, b, inputs);
        insightCpu += cpuSeconds() - start;
        frames += insight.timeline.analysedFrames;
        const QStringList cpu
            = QString::fromLatin1(contentsOf(base + u".cpu"_s)).split(u' ', Qt::SkipEmptyParts);
        // The file holds separate numbers, such as user and system seconds of each pass, and their
        // sum is the clip's cost.
        for (const QString &value : cpu)
            passCpu += value.toDouble();
        const QStringList probeCpu = QString::fromLatin1(contentsOf(base + u".probecpu"_s))
                                         .split(u' ', Qt::SkipEmptyParts);
        for (const QString &value : probeCpu)
            idetCpu += value.toDouble();

        const Score score = scoreOf(insight, truth);
        total.add(score);
        // The passes alone: the insight as it is made without FFmpeg's call on each frame
        InsightInputs passesOnly = inputs;
        // Works on a copy and clears only the calls per frame; the other inputs stay as they were,
        // so the difference between the two rows shows what those calls add.
        passesOnly.idetFrames = IdetFrames();
        passTotal.add(scoreOf(insightOf(a, b, passesOnly), truth));
        Score idetScore = scoreOf(insight, truth, Witness::Idet);
        byKind[kindOf(truthFile.chopped(6))].first.add(score);
        // Taken before summaryRight is replaced below. That does no harm to the table per kind,
        // which prints only the figures of windows inside a section.
        byKind[kindOf(truthFile.chopped(6))].second.add(idetScore);
        // The plain idet rule over the whole file names its summary
        const WindowFigures whole = windowFigures(
            a, b, 0, insight.timeline.analysedFrames, settings.thresholds, inputs.idetFrames);
        const QString idetWhole = scanTypeName(idetLabelOf(whole).value_or(ScanType::Undetermined));
        idetScore.summaryRight = idetWhole == truthSummaryOf(truth);
        idetTotal.add(idetScore);
        // The header's word: interlaced or progressive, never telecine
        const FieldOrder declared = declaredFieldOrderOf(contentsOf(base + u".fieldorder"_s))
                                        .value_or(FieldOrder::Unknown);
        verdictRight += familyName(inputs.verdict->family) == truthSummaryOf(truth);
        // Either field order counts as interlaced. A telecined or mixed clip can therefore never
        // be right in this row.
        headerRight += (declared == FieldOrder::Progressive      ? u"progressive"_s
                               : declared == FieldOrder::Unknown ? u"unknown"_s
                                                                 : u"interlaced"_s)
            == truthSummaryOf(truth);
        // The two count frames independently, so a difference of up to 2 is accepted. Beyond that
        // a note goes above the clip's row, since calls per frame that are out of step would be
        // matched with the wrong frames.
        if (!inputs.idetFrames.isEmpty()
            && std::abs(inputs.idetFrames.count() - insight.timeline.analysedFrames) > 2) {
            out << u"  (idet called %1 frames, the passes %2)\n"_s.arg(inputs.idetFrames.count())
                       .arg(insight.timeline.analysedFrames);
        }
        const bool scaledWarned = std::any_of(insight.warnings.cbegin(), insight.warnings.cend(),
            [](const InsightWarning &w) { return w.code == u"scaled-interlace"; });
        const bool scaledTrue = truth.warnings.contains(u"scaled-interlace"_s);
        scaledDue += scaledTrue;
        // Of the four possible outcomes two are counted, due and found or not due but given; the
        // closing line sets them against the clips that are and the clips that are not.
        scaledFound += scaledTrue && scaledWarned;
        scaledFalse += !scaledTrue && scaledWarned;
        if (scaledTrue != scaledWarned)
            out << u"  (scaled-interlace warning %1)\n"_s.arg(
                scaledWarned ? u"given"_s : u"missed"_s);
        printRow(out, truthFile.chopped(6), score);
        const OrderScore orderScore = orderScoreOf(insight, truth);
        if (orderScore.clips > 0) {
            orderRows.append(u"| %1 | %2 | %3 |"_s.arg(
                truthFile.chopped(6), orderCells(orderScore), answerText(insight.answer)));
            ordersByKind[kindOf(truthFile.chopped(6))].add(orderScore);
            orderTotal.add(orderScore);
        }
        if (verbose) {
            out.flush();
            out << explainText(base, inputs.verdict->verdict, insight);
            // One line per window with the truth at its middle frame, the figures behind the
            // label, and the separate labels of the passes and of idet, to show which witness led
            // a label astray.
            for (const WindowFigures &w : insight.timeline.windows) {
                out << u"      %1-%2 %3 truth %4 m%5 t%6 w%7 a%8 b%9"_s.arg(w.firstFrame)
                           .arg(w.endFrame)
                           .arg(scanTypeName(w.label), -12)
                           .arg(scanTypeName(truthAt(truth, (w.firstFrame + w.endFrame) / 2)), -12)
                           .arg(w.motion, 0, 'f', 2)
                           .arg(w.telecineShare, 0, 'f', 2)
                           .arg(w.within, 0, 'f', 2)
                           .arg(w.across, 0, 'f', 2)
                           .arg(w.breakShare, 0, 'f', 2)
                    << u" | pass %1 idet %2 i%3 p%4 r%5\n"_s.arg(scanTypeName(w.passLabel), -12)
                           .arg(scanTypeName(w.idetLabel), -12)
                           .arg(w.idetInterlaced, 0, 'f', 2)
                           .arg(w.idetProgressive, 0, 'f', 2)
                           .arg(w.idetRepeated, 0, 'f', 2);
            }
        }
        if (dump) {
            // Written beside the clip's other files, replacing one from an earlier run. If it
            // cannot be opened, the clip is still scored.
            QFile json(base + u".insight.json"_s);
            if (json.open(QIODevice::WriteOnly))
                json.write(QJsonDocument(insightJson(insight, true)).toJson());
        }
    }
    total.summary = QString();
    printRow(out, u"**all clips**"_s, total);
    // Counts single boundaries over all clips, so a clip with many sections weighs more.
    const auto withinGoal = std::count_if(total.boundaryErrors.cbegin(),
        total.boundaryErrors.cend(), [](double e) { return e <= 0.2; });
    out << u"\nBoundaries within 0.2 s: %1 of %2\n"_s.arg(withinGoal)
               .arg(total.boundaryErrors.size());
    out << u"\n| witness | inside: right | wrong | undet | across: right | whole file right |\n"
           "|---|---|---|---|---|---|\n"_s;
    const auto witnessRow = [&out](const QString &name, const Score &s) {
        out << u"| %1 | %2 | %3 | %4 | %5 | %6 of %7 |\n"_s.arg(name)
                   .arg(percent(s.insideRight, s.insideWindows))
                   .arg(percent(s.insideWrong, s.insideWindows))
                   .arg(percent(s.insideUndetermined, s.insideWindows))
                   .arg(percent(s.acrossRight, s.acrossWindows))
                   .arg(s.summaryRight)
                   .arg(s.clips);
    };
    witnessRow(u"both (the insight)"_s, total);
    witnessRow(u"the passes alone"_s, passTotal);
    witnessRow(u"the plain idet rule"_s, idetTotal);
    // The header, the verdict and the answer speak for the file as a whole, so their cells for
    // windows stay empty.
    out << u"| ffprobe's header | | | | | %1 of %2 |\n"_s.arg(headerRight).arg(total.clips);
    out << u"| the 20-rule verdict | | | | | %1 of %2 |\n"_s.arg(verdictRight).arg(total.clips);
    out << u"| the answer | | | | | %1 of %2 |\n"_s.arg(total.answerRight).arg(total.clips);
    out << u"\nscaled-interlace warned: %1 of the %2 clips that are, %3 of the %4 that are not\n"_s
               .arg(scaledFound)
               .arg(scaledDue)
               .arg(scaledFalse)
               .arg(total.clips - scaledDue);
    out << u"\nPulldown patterns named right: %1 of %2\n"_s.arg(total.patternsRight)
               .arg(total.patterns);
    out << u"\n| kind | clips | windows inside a section: the insight right / wrong | the plain "
           "idet rule right / wrong |\n|---|---|---|---|\n"_s;
    // The map is sorted by the name of the kind, which sets the order of the rows. The first score
    // of each pair is the insight's, the second idet's.
    for (const auto &[kind, scores] : byKind) {
        out << u"| %1 | %2 | %3 / %4 | %5 / %6 |\n"_s.arg(kind)
                   .arg(scores.first.clips)
                   .arg(percent(scores.first.insideRight, scores.first.insideWindows))
                   .arg(percent(scores.first.insideWrong, scores.first.insideWindows))
                   .arg(percent(scores.second.insideRight, scores.second.insideWindows))
                   .arg(percent(scores.second.insideWrong, scores.second.insideWindows));
    }
    out << u"\n| clip | field order: sections right | changes found (+false) | max error s "
           "| answer |\n|---|---|---|---|---|\n"_s;
    // These rows were collected during the loop, because the first table was still being printed
    // then.
    for (const QString &row : std::as_const(orderRows))
        out << row << '\n';
    out << u"\n| kind | clips all right | sections right | changes found (+false) | max error s "
           "|\n|---|---|---|---|---|\n"_s;
    for (const auto &[kind, s] : ordersByKind)
        out << u"| %1 | %2/%3 | %4 |\n"_s.arg(kind)
                   .arg(s.clipsRight)
                   .arg(s.clips)
                   .arg(orderCells(s));
    out << u"| **all** | %1/%2 | %3 |\n"_s.arg(orderTotal.clipsRight)
               .arg(orderTotal.clips)
               .arg(orderCells(orderTotal));
    // All seconds are summed over the clips before dividing. With 40 s for the passes and 20 ms
    // for the insight the share is 0.050 %. A total of 0 seconds or frames prints 0 instead of
    // dividing by it.
    out << u"\nCPU: passes %1 s (user + system), collector + insight %2 ms = %3 % of the passes\n"_s
               .arg(passCpu, 0, 'f', 1)
               .arg(insightCpu * 1000.0, 0, 'f', 1)
               .arg(passCpu > 0.0 ? 100.0 * insightCpu / passCpu : 0.0, 0, 'f', 3)
        << u"     idet %1 s = %2 % of the passes\n"_s.arg(idetCpu, 0, 'f', 1)
               .arg(passCpu > 0.0 ? 100.0 * idetCpu / passCpu : 0.0, 0, 'f', 1)
        << u"     per frame of %1: passes %2 us, collector + insight %3 us\n"_s.arg(frames)
               .arg(frames > 0 ? passCpu * 1e6 / frames : 0.0, 0, 'f', 0)
               .arg(frames > 0 ? insightCpu * 1e6 / frames : 0.0, 0, 'f', 2);
    twoHourCost(out, folder);
    // The status says only that the tables were printed; poor scores do not change it.
    return 0;
}

// The insight end to end: vantrel-cli with the real MPlayer and FFmpeg on generated clips whose
// sections are known to the frame, and every next step it can suggest run through FFmpeg, with
// what comes out analysed once more.

#include "clitools.h"
#include "insight/insight.h"
#include "insight/segmentorder.h"
#include "standin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// What one ffmpeg process left behind. The defaults describe a run that did not end well, so a
// caller that requires exitCode 0 also fails on a run that gave up early.
struct FfmpegRun
{
    // Stays -1 unless the process ended by itself; a timeout and a crash both leave it so.
    int exitCode = -1;
    QString errors;
    // Counted from the checksum listing on standard output, so it stays 0 when the result goes to
    // a file.
    int frames = 0; // frames written
};

// Runs ffmpeg over input with the filter chain, to the output file or, without one, to frame
// checksums that are only counted
FfmpegRun runFfmpeg(const QString &input, const QString &filter, const QString &output = {},
    const QStringList &encoding = {})
{
    // With -v error, standard error holds nothing but errors, which lets a caller treat any text
    // there as a failure. -nostdin keeps ffmpeg from waiting for keys, and -y lets it replace a
    // file without asking.
    QStringList arguments {u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s, u"-i"_s, input};
    if (!filter.isEmpty())
        arguments << u"-vf"_s << filter;
    // ffmpeg applies options to the next output named, so the encoding options have to come before
    // the output. framecrc to "-" writes one text line for each packet and leaves no file behind.
    // A quantiser of 2 is near the best end of the MPEG-2 scale, so that compression disturbs
    // little of what is analysed afterwards.
    if (output.isEmpty())
        arguments << u"-f"_s << u"framecrc"_s << u"-"_s;
    else
        arguments << u"-c:v"_s << u"mpeg2video"_s << u"-q:v"_s << u"2"_s << encoding << output;
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, arguments);
    FfmpegRun run;
    // kill() only sends the signal. The second wait lets the process end before the QProcess goes
    // out of scope, and the early return leaves exitCode at -1 and frames at 0.
    if (!ffmpeg.waitForFinished(120000)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
        run.errors = u"timed out"_s;
        return run;
    }
    // Qt gives no meaningful exit code for a process that crashed, so a crash is turned into -1
    // and cannot pass for success.
    run.exitCode = ffmpeg.exitStatus() == QProcess::NormalExit ? ffmpeg.exitCode() : -1;
    run.errors += QString::fromUtf8(ffmpeg.readAllStandardError());
    // framecrc begins with header lines marked '#', and the split leaves an empty piece after the
    // last newline. With both skipped, "#tb 0: 1001/30000", two packet lines and a final newline
    // count as 2.
    for (const QByteArray &line : ffmpeg.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            ++run.frames;
    }
    return run;
}

// The sources of vantrel-cli --jsonl by file name
QHash<QString, QJsonObject> analyse(const QStringList &sources, QString *failure)
{
    // All the sources go through one process, four jobs at a time, under a single limit of 240
    // seconds. failure is written only when the exit code is not 0, so the caller has to pass in
    // an empty string to be able to test it afterwards.
    const CliRun run = runCli(
        QStringList {u"--jsonl"_s, u"--percent"_s, u"100"_s, u"--jobs"_s, u"4"_s} + sources,
        240000);
    QHash<QString, QJsonObject> results;
    if (run.exitCode != 0) {
        *failure = u"vantrel-cli ended with %1: %2"_s.arg(run.exitCode).arg(run.err);
        // Empty at this point: a failed run gives no partial results.
        return results;
    }
    for (const QString &line : run.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject source = QJsonDocument::fromJson(line.toUtf8()).object();
        // Keyed by the bare file name, without the folder. Two sources with the same name in
        // different folders would leave only the later one, which the callers' size or name checks
        // rely on not happening.
        results.insert(QFileInfo(source.value(u"path").toString()).fileName(), source);
    }
    return results;
}

// Segments as text for failure messages, such as "progressive 0-90, interlaced 90-180". The second
// number is one past the segment's last frame, so neighbours share it.
QString segmentsText(const QJsonArray &segments)
{
    QStringList texts;
    for (const QJsonValue &value : segments) {
        const QJsonObject s = value.toObject();
        texts.append(u"%1 %2-%3"_s.arg(s.value(u"type").toString())
                         .arg(s.value(u"firstFrame").toInt())
                         .arg(s.value(u"endFrame").toInt()));
    }
    return texts.join(u", "_s);
}

} // namespace

// The clips are made and analysed once, in initTestCase(), and the tests then read the stored
// results. Qt Test runs that slot first and runs no test if it fails, so even the functions that
// build rows can count on m_results being filled. pastedCommandRuns() is the exception that starts
// the command line tool itself, as it needs a file name of its own.
class NextStepTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void summaries_data();
    void summaries();
    void everySuggestionRunsInFfmpeg_data();
    void everySuggestionRunsInFfmpeg();
    void followingTheSuggestion_data();
    void followingTheSuggestion();
    void pastedCommandRuns();

private:
    QString clip(const QString &name) const { return m_clips.filePath(name); }

    // Holds the generated clips and also the re-encoded files of followingTheSuggestion(). The
    // folder is removed with the test object.
    QTemporaryDir m_clips;
    // The whole JSON object of each source. Looking up a name that was not analysed gives an empty
    // object, which the tests catch with their checks for an empty insight or filter.
    QHash<QString, QJsonObject> m_results; // by file name
};

// Names without extension: ".mpg" is added for the clip, and summaries() looks for ".truth" beside
// it. A data row can only use a clip from this list or one of the three sample clips added in
// initTestCase(), since nothing else has a result.
static const QStringList labelledClips {u"short-mixed"_s, u"mixed-progressive-interlaced"_s,
    u"telecine-edits"_s, u"still-bars"_s, u"lie-bff-flagged-tff"_s,
    u"lie-interlaced-flagged-progressive"_s, u"lie-progressive-flagged-interlaced"_s,
    u"telecine-2332-pan"_s, u"telecine-50i-pal-pan"_s, u"telecine-2224-life"_s,
    u"d1-interlaced-bff-testsrc2"_s, u"d1-interlaced-tff-mandelbrot"_s};

void NextStepTest::initTestCase()
{
    // Missing tools fail the whole test instead of skipping it, so a machine without them cannot
    // report a pass.
    const QString missing = missingMediaTools();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(m_clips.isValid());
    QString failure = makeSampleClips(m_clips.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = makeLabelledClips(m_clips.path(), labelledClips);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QStringList sources;
    for (const QString &name : labelledClips)
        sources.append(clip(name + u".mpg"_s));
    for (const char *name : {"progressive.mpg", "interlaced.mpg", "telecined.mpg"})
        sources.append(clip(QLatin1String(name)));
    m_results = analyse(sources, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Catches a source that got no line in the output, and two sources that fell on the same key,
    // before a test trips over the gap.
    QCOMPARE(m_results.size(), sources.size());
}

// An empty column does not mean the same everywhere. An empty contentOrder is not compared, an
// empty warning demands that there are no warnings, and an empty filter demands that no chain is
// suggested. The chains of the mixed rows hold no decimate, which would drop frames from the parts
// without repeats too.
void NextStepTest::summaries_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("contentOrder");
    QTest::addColumn<QString>("warning"); // a warning's code that must be there, or none
    QTest::addColumn<QString>("filter"); // the chain for the whole file
    QTest::addColumn<QString>("answer"); // the answer's text

    QTest::newRow("progressive") << "progressive.mpg"
                                 << "progressive"
                                 << ""
                                 << ""
                                 << ""
                                 << "progressive";
    // send_frame gives one frame for each frame read, so the rate stays. deint=all works on every
    // frame whatever its flags say, and setfield=prog marks the result as progressive.
    QTest::newRow("interlaced") << "interlaced.mpg"
                                << "interlaced"
                                << "top-first"
                                << ""
                                << "bwdif=mode=send_frame:parity=tff:deint=all,setfield=prog"
                                << "interlaced, top-first";
    // fieldmatch puts the film frames together again, bwdif with deint=interlaced touches only the
    // frames still marked as combed, and decimate drops one frame in five: 30000/1001 times 4/5 is
    // 24000/1001. The order matters, as decimate can only find the repeats once the fields are
    // matched.
    const char *inverseTelecine = "fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:"
                                  "parity=tff:deint=interlaced,decimate,setfield=prog";
    QTest::newRow("telecined") << "telecined.mpg"
                               << "telecine"
                               << "top-first"
                               << "" << inverseTelecine << "telecine, 3:2, top-first";
    QTest::newRow("telecine with edits") << "telecine-edits.mpg"
                                         << "telecine"
                                         << "top-first"
                                         << "" << inverseTelecine << "telecine, 3:2, top-first";
    // The 20 rules know no other pulldown than 3:2; idet sees no combing in this pan, so the
    // order is the header's word only
    QTest::newRow("2:3:3:2 pulldown")
        << "telecine-2332-pan.mpg"
        << "telecine"
        << ""
        << "verdict" << inverseTelecine << "telecine, 2:3:3:2, top-first (doubtful)";
    // Eleven film frames of two fields and one of three make 25 fields for 12 frames, so 50 fields
    // a second carry 24 frames. After matching, one frame in 25 is a repeat, hence cycle=25 in
    // place of decimate's default of 5.
    QTest::newRow("24p in 50i") << "telecine-50i-pal-pan.mpg"
                                << "telecine"
                                << "top-first"
                                << "verdict"
                                << "fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:"
                                   "parity=tff:deint=interlaced,decimate=cycle=25,setfield=prog"
                                << "telecine, 2:2:2:2:2:2:2:2:2:2:2:3, top-first";
    // A whole frame repeated in five: progressive frames, the repeats dropped
    QTest::newRow("2:2:2:4 pulldown") << "telecine-2224-life.mpg"
                                      << "progressive"
                                      << ""
                                      << "header-interlaced"
                                      << "decimate,setfield=prog"
                                      << "progressive, 2:2:2:4";
    // The 20-rule verdict calls both of these telecine
    QTest::newRow("progressive, interlaced, telecine")
        << "short-mixed.mpg"
        << "mixed"
        << "top-first"
        << "verdict"
        << "fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:parity=tff:deint=interlaced:"
           "enable='not(between(n,90,179))',bwdif=mode=send_frame:parity=tff:deint=all:"
           "enable='between(n,90,179)',setfield=prog"
        << "mixed, top-first";
    // between() includes both its ends, so 150 to 297 is a segment that ends at frame 298. The
    // frames outside it pass through bwdif unchanged, and as nothing is dropped, n is still the
    // source's frame number.
    QTest::newRow("progressive, interlaced")
        << "mixed-progressive-interlaced.mpg"
        << "mixed"
        << "top-first"
        << "verdict"
        << "bwdif=mode=send_frame:parity=tff:deint=all:enable='between(n,150,297)',setfield=prog"
        << "mixed, top-first";
    // The verdict names a family where the timeline sees too little motion to tell
    QTest::newRow("still") << "still-bars.mpg"
                           << "no-motion"
                           << ""
                           << "verdict"
                           << ""
                           << "no-motion";
    // Only the marking is wrong here, so the chain is setfield alone, which changes the flags of
    // the frames and none of their pixels.
    QTest::newRow("progressive flagged interlaced") << "lie-progressive-flagged-interlaced.mpg"
                                                    << "progressive"
                                                    << ""
                                                    << "header-interlaced"
                                                    << "setfield=prog"
                                                    << "progressive";
    // The passes took the fields in the header's wrong order; idet's call on each frame tells
    // the scan, and the header is put right before the deinterlacer reads it
    QTest::newRow("bottom first flagged top first")
        << "lie-bff-flagged-tff.mpg"
        << "interlaced"
        << "bottom-first"
        << "field-order"
        << "setfield=bff,bwdif=mode=send_frame:parity=bff:deint=all,setfield=prog"
        << "interlaced, bottom-first";
    // NTSC D1: the player crops 486 lines to 484 for the filter, which then takes the fields
    // top-first whatever the frames are flagged
    QTest::newRow("NTSC D1 bottom first")
        << "d1-interlaced-bff-testsrc2.mpg"
        << "interlaced"
        << "bottom-first"
        << "cropped"
        << "bwdif=mode=send_frame:parity=bff:deint=all,setfield=prog"
        << "interlaced, bottom-first";
    QTest::newRow("NTSC D1 top first") << "d1-interlaced-tff-mandelbrot.mpg"
                                       << "interlaced"
                                       << "top-first"
                                       << "cropped"
                                       << "bwdif=mode=send_frame:parity=tff:deint=all,setfield=prog"
                                       << "interlaced, top-first";
    QTest::newRow("interlaced flagged progressive")
        << "lie-interlaced-flagged-progressive.mpg"
        << "interlaced"
        << "top-first"
        << "header-progressive"
        << "setfield=tff,bwdif=mode=send_frame:parity=tff:deint=all,setfield=prog"
        << "interlaced, top-first";
}

// Summary, field order, warning and command as the clip was made; the segments and the cadence
// breaks where the clip's sections and edits are, to a fifth of a second and to two frames
void NextStepTest::summaries()
{
    QFETCH(QString, clip);
    QFETCH(QString, summary);
    QFETCH(QString, contentOrder);
    QFETCH(QString, warning);
    QFETCH(QString, filter);

    const QJsonObject source = m_results.value(clip);
    const QJsonObject insight = source.value(u"insight").toObject();
    // Printing the whole source object shows whatever was reported in place of an insight, or an
    // empty object when the clip was not analysed at all.
    QVERIFY2(!insight.isEmpty(), qPrintable(QJsonDocument(source).toJson()));
    const QJsonObject timeline = insight.value(u"timeline").toObject();
    const QJsonArray segments = timeline.value(u"segments").toArray();
    // QVERIFY2 in place of QCOMPARE, so that a wrong summary is reported with the segments found.
    QVERIFY2(insight.value(u"summary").toString() == summary, qPrintable(segmentsText(segments)));
    if (!contentOrder.isEmpty())
        QCOMPARE(
            insight.value(u"fieldOrder").toObject().value(u"content").toString(), contentOrder);
    QCOMPARE(insight.value(u"fieldOrder").toObject().value(u"method").toString(), u"idet"_s);
    // Collected as a set because only presence counts. A row that names a warning accepts others
    // beside it; a row that names none accepts none.
    QSet<QString> codes;
    for (const QJsonValue &w : insight.value(u"warnings").toArray())
        codes.insert(w.toObject().value(u"code").toString());
    if (warning.isEmpty())
        QVERIFY2(codes.isEmpty(), qPrintable(QStringList(codes.values()).join(u' ')));
    else
        QVERIFY2(codes.contains(warning), qPrintable(QStringList(codes.values()).join(u' ')));
    QCOMPARE(insight.value(u"suggestion").toObject().value(u"filter").toString(), filter);
    QFETCH(QString, answer);
    QCOMPARE(insight.value(u"answer").toObject().value(u"text").toString(), answer);

    // For "short-mixed.mpg" this reads "short-mixed.truth" in the clips' folder. Where no sections
    // come back there is nothing to hold the timeline against, and the row passes on the checks
    // above.
    const ClipTruth truth
        = clipTruthOf(m_clips.filePath(QFileInfo(clip).completeBaseName() + u".truth"));
    if (truth.sections.isEmpty() || summary == u"undetermined")
        return;
    // In frames: 0.2 of 29.97 is 5.99, rounded to 6; at 25 frames a second it is 5.
    const int slack = qRound(0.2 * timeline.value(u"fps").toDouble());
    // Sections of one type are one in the truth; the timeline splits them where the field
    // order changes
    QJsonArray byType;
    // Only the first segment of a run of one type is kept, so interlaced 0-50 followed by
    // interlaced 50-100 becomes one entry that starts at 0 but still ends at 50. Its end is
    // therefore not the run's end, and only types and starts are compared below.
    for (const QJsonValue &segment : segments) {
        const QString type = segment.toObject().value(u"type").toString();
        if (byType.isEmpty() || byType.last().toObject().value(u"type").toString() != type)
            byType.append(segment);
    }
    // Has to come before the loop: a mismatch returns here, which keeps the index below within
    // truth.sections.
    QCOMPARE(byType.size(), truth.sections.size());
    for (qsizetype i = 0; i < byType.size(); ++i) {
        const QJsonObject found = byType.at(i).toObject();
        const Segment &made = truth.sections.at(i);
        QCOMPARE(found.value(u"type").toString(), scanTypeName(made.type));
        QVERIFY2(qAbs(found.value(u"firstFrame").toInt() - made.firstFrame) <= slack,
            qPrintable(segmentsText(segments)));
    }
    const QJsonArray breaks = timeline.value(u"cadenceBreaks").toArray();
    // Checked one way only: each break that was made must have been found, while further breaks in
    // the timeline do not fail the test. A break made at frame 100 is matched by one from 98 to
    // 102.
    for (const int made : truth.breaks) {
        const bool found = std::any_of(breaks.begin(), breaks.end(), [made](const QJsonValue &b) {
            return qAbs(b.toObject().value(u"frame").toInt() - made) <= 2;
        });
        QVERIFY2(found, qPrintable(u"no cadence break near frame %1"_s.arg(made)));
    }
}

// Every chain the next step can name, for every kind of summary and field order, is one that
// the installed FFmpeg runs: the chains the clips got (a segment's over its own frames), and
// those of made-up timelines for the kinds and headers the clips do not cover
void NextStepTest::everySuggestionRunsInFfmpeg_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("filter");

    // Chains already given a row, compared by their text alone. A chain shared by several clips is
    // run once, on the clip that brought it first.
    QSet<QString> seen;
    auto addRow = [&seen](const QString &name, const QString &clip, const QString &filter) {
        // An empty chain means that nothing is suggested, so there is nothing to run.
        if (filter.isEmpty() || seen.contains(filter))
            return;
        seen.insert(filter);
        QTest::newRow(qPrintable(name)) << clip << filter;
    };

    // The order of a QHash can differ from run to run. Sorting keeps the rows, and which clip a
    // shared chain is tried on, the same each time.
    QStringList names = m_results.keys();
    names.sort();
    for (const QString &name : names) {
        const QJsonObject suggestion
            = m_results.value(name).value(u"insight").toObject().value(u"suggestion").toObject();
        addRow(name, name, suggestion.value(u"filter").toString());
        for (const QJsonValue &value : suggestion.value(u"segments").toArray()) {
            const QJsonObject segment = value.toObject();
            const QString filter = segment.value(u"filter").toString();
            // This cannot be left to addRow(): with the prefix put in front, the chain would no
            // longer be empty and would end in a comma.
            if (filter.isEmpty())
                continue;
            // trim's end_frame is the first frame left out, just as endFrame is, so 90 and 180
            // pass the 90 frames from 90 to 179. trim keeps the original times, so setpts starts
            // them at zero again before the segment's own chain.
            addRow(u"%1 frames %2-%3"_s.arg(name)
                       .arg(segment.value(u"firstFrame").toInt())
                       .arg(segment.value(u"endFrame").toInt()),
                name,
                u"trim=start_frame=%1:end_frame=%2,setpts=PTS-STARTPTS,"_s
                        .arg(segment.value(u"firstFrame").toInt())
                        .arg(segment.value(u"endFrame").toInt())
                    + filter);
        }
    }

    const int frames = 150;
    // Builds the least that is needed for a suggestion: a frame rate, the segments and their total
    // length, taken from the end of the last one. The list must not be empty, and its segments
    // must be in order.
    auto timelineOfSegments = [](const QList<Segment> &segments) {
        Timeline timeline;
        timeline.clock.fps = 30000.0 / 1001.0;
        timeline.analysedFrames = segments.last().endFrame;
        timeline.segments = segments;
        return timeline;
    };
    // Each summary is given along with its segments, not worked out from them, so the two have to
    // be kept consistent by hand. The second Mixed list leaves frames 100 to 119 in no segment,
    // which keeps its two interlaced segments from being neighbours.
    const QList<std::pair<Summary, QList<Segment>>> timelines {
        {Summary::Progressive, {{ScanType::Progressive, 0, frames}}},
        {Summary::Interlaced, {{ScanType::Interlaced, 0, frames}}},
        {Summary::Telecine, {{ScanType::Telecine, 0, frames}}},
        {Summary::Telecine, {{ScanType::Telecine, 0, frames, Pulldown::TwoThreeThreeTwo}}},
        {Summary::Telecine, {{ScanType::Telecine, 0, frames, Pulldown::TwentyFourInFifty}}},
        {Summary::Progressive, {{ScanType::Progressive, 0, frames, Pulldown::TwoTwoTwoFour}}},
        {Summary::Mixed,
            {{ScanType::Progressive, 0, 50, Pulldown::TwoTwoTwoFour}, {ScanType::Telecine, 50, 100},
                {ScanType::Interlaced, 100, frames}}},
        {Summary::Irregular, {{ScanType::Irregular, 0, frames}}},
        {Summary::Mixed,
            {{ScanType::Progressive, 0, 50}, {ScanType::Interlaced, 50, 100},
                {ScanType::Interlaced, 120, frames}}},
        {Summary::Mixed,
            {{ScanType::Telecine, 0, 50}, {ScanType::Irregular, 50, 100},
                {ScanType::Interlaced, 100, frames}}},
        // Mixed with nothing to deinterlace: progressive where the timeline can tell
        {Summary::Mixed, {{ScanType::Progressive, 0, 100}, {ScanType::Undetermined, 100, frames}}},
        {Summary::Mixed,
            {{ScanType::Progressive, 0, 60}, {ScanType::NoMotion, 60, 100},
                {ScanType::Undetermined, 100, frames}}},
        {Summary::Undetermined, {{ScanType::Undetermined, 0, frames}}},
    };
    // Pairs of the order the header declares and the order found in the content. They agree,
    // contradict each other, or one or both say nothing usable.
    const QList<std::pair<FieldOrder, FieldOrder>> orders {
        {FieldOrder::TopFirst, FieldOrder::TopFirst},
        {FieldOrder::TopFirst, FieldOrder::BottomFirst},
        {FieldOrder::BottomFirst, FieldOrder::TopFirst},
        {FieldOrder::Progressive, FieldOrder::BottomFirst},
        {FieldOrder::Unknown, FieldOrder::Unknown},
        {FieldOrder::TopFirst, FieldOrder::Progressive},
    };
    // Every timeline is combined with every pair of orders, 13 times 6, which makes 78
    // suggestions. Many of them name the same chain, and addRow() keeps one of each.
    for (const auto &[summary, segments] : timelines) {
        for (const auto &[declared, content] : orders) {
            const FieldOrderFinding finding {declared, content, u"idet"_s, {}};
            const Suggestion suggestion
                = suggestionOf(summary, timelineOfSegments(segments), finding);
            const QString name = u"made-up %1, declared %2, content %3"_s.arg(
                summaryName(summary), fieldOrderName(declared), fieldOrderName(content));
            // The made-up chains all run on one real clip, whose content need not suit them. The
            // question is only whether ffmpeg accepts the chain and gives frames, not whether the
            // picture comes out right.
            addRow(name, u"interlaced.mpg"_s, suggestion.filter);
            // Unlike the clips' own segments above, these chains get no trim and run over the
            // whole clip.
            for (const SegmentFilter &s : suggestion.segments)
                addRow(name + u" segment "_s + scanTypeName(s.segment.type), u"interlaced.mpg"_s,
                    s.filter);
        }
    }

    // Field orders that change from segment to segment: each segment's chain in its own
    const auto ordered = [](Segment segment, FieldOrder order) {
        // The segment is taken by value, so this changes and returns a copy.
        segment.fieldOrder = order;
        return segment;
    };
    const FieldOrder top = FieldOrder::TopFirst;
    const FieldOrder bottom = FieldOrder::BottomFirst;
    const QList<std::pair<Summary, QList<Segment>>> changing {
        {Summary::Interlaced,
            {ordered({ScanType::Interlaced, 0, 50}, top),
                ordered({ScanType::Interlaced, 50, 100}, bottom),
                ordered({ScanType::Interlaced, 100, frames}, top)}},
        {Summary::Telecine,
            {ordered({ScanType::Telecine, 0, 100}, top),
                ordered({ScanType::Telecine, 100, frames}, bottom)}},
        {Summary::Mixed,
            {ordered({ScanType::Telecine, 0, 50}, top),
                ordered({ScanType::Interlaced, 50, 100}, bottom),
                ordered({ScanType::Progressive, 100, 120}, FieldOrder::Progressive),
                ordered({ScanType::Interlaced, 120, frames}, top)}},
    };
    for (const auto &[summary, segments] : changing) {
        const Timeline timeline = timelineOfSegments(segments);
        // No single content order holds for the whole file, so it is given as unknown and the
        // orders come from the segments.
        FieldOrderFinding finding {top, FieldOrder::Unknown, u"idet"_s, {}};
        // Worked out from the same timeline that suggestionOf() gets, and set before that call, so
        // that the finding and the segments agree on where the order changes.
        finding.changes = fieldOrderChangesOf(timeline);
        const Suggestion suggestion = suggestionOf(summary, timeline, finding);
        const QString name = u"made-up %1, the order changing"_s.arg(summaryName(summary));
        addRow(name, u"interlaced.mpg"_s, suggestion.filter);
        // Named by first frame and not by type as above, because these lists repeat a type.
        for (const SegmentFilter &s : suggestion.segments)
            addRow(
                name + u" segment %1"_s.arg(s.segment.firstFrame), u"interlaced.mpg"_s, s.filter);
    }
}

void NextStepTest::everySuggestionRunsInFfmpeg()
{
    QFETCH(QString, clip);
    QFETCH(QString, filter);
    const FfmpegRun run = runFfmpeg(m_clips.filePath(clip), filter);
    // An exit code of 0 is not enough: ffmpeg can report an error and still carry on to the end,
    // so standard error has to be empty too.
    QVERIFY2(run.exitCode == 0 && run.errors.isEmpty(), qPrintable(filter + u": "_s + run.errors));
    // A chain can be valid and still let nothing through, such as a trim that starts after the
    // clip's last frame.
    QVERIFY2(run.frames > 0, qPrintable(filter));
}

// summary, declared and verdict describe the re-encoded file, not the clip. An empty verdict is
// not compared. A clip can only be listed if it got a chain for the whole file, so
// progressive.mpg, whose filter is empty, cannot be.
void NextStepTest::followingTheSuggestion_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("verdict"); // the 20-rule verdict, where it must agree

    // Matched and decimated, or deinterlaced, and written progressive. The 20 rules call
    // deinterlaced video "telecine (1)", as they call a still picture.
    QTest::newRow("telecined") << "telecined.mpg"
                               << "progressive"
                               << "progressive"
                               << "progressive";
    QTest::newRow("telecine with edits") << "telecine-edits.mpg"
                                         << "progressive"
                                         << "progressive"
                                         << "progressive";
    QTest::newRow("interlaced") << "interlaced.mpg"
                                << "progressive"
                                << "progressive"
                                << "";
    // The verdict's rule that one entry in hundreds fires calls the result "telecine (1)"
    QTest::newRow("progressive, interlaced, telecine") << "short-mixed.mpg"
                                                       << "progressive"
                                                       << "progressive"
                                                       << "";
    QTest::newRow("progressive, interlaced") << "mixed-progressive-interlaced.mpg"
                                             << "progressive"
                                             << "progressive"
                                             << "";
    // The header put right, then deinterlaced
    QTest::newRow("bottom first flagged top first") << "lie-bff-flagged-tff.mpg"
                                                    << "progressive"
                                                    << "progressive"
                                                    << "";
    QTest::newRow("interlaced flagged progressive") << "lie-interlaced-flagged-progressive.mpg"
                                                    << "progressive"
                                                    << "progressive"
                                                    << "";
    QTest::newRow("2:3:3:2 pulldown") << "telecine-2332-pan.mpg"
                                      << "progressive"
                                      << "progressive"
                                      << "";
    QTest::newRow("24p in 50i") << "telecine-50i-pal-pan.mpg"
                                << "progressive"
                                << "progressive"
                                << "";
    QTest::newRow("2:2:2:4 pulldown") << "telecine-2224-life.mpg"
                                      << "progressive"
                                      << "progressive"
                                      << "";
}

// What the suggested chain makes of a clip, analysed again, is what the chain promised
void NextStepTest::followingTheSuggestion()
{
    QFETCH(QString, clip);
    QFETCH(QString, summary);
    QFETCH(QString, declared);
    QFETCH(QString, verdict);

    const QString filter = m_results.value(clip)
                               .value(u"insight")
                               .toObject()
                               .value(u"suggestion")
                               .toObject()
                               .value(u"filter")
                               .toString();
    // With an empty chain runFfmpeg() would leave out -vf and encode the clip unchanged, and the
    // test would then judge the source.
    QVERIFY(!filter.isEmpty());
    // The prefix keeps the result from overwriting the clip, which other rows and tests still
    // read.
    const QString output = m_clips.filePath(u"followed-"_s + clip);
    // An interlaced result keeps the field order the chain set in its header
    const QStringList encoding
        = declared == u"progressive" ? QStringList {} : QStringList {u"-flags"_s, u"+ildct+ilme"_s};
    const FfmpegRun encoded = runFfmpeg(m_clips.filePath(clip), filter, output, encoding);
    QVERIFY2(encoded.exitCode == 0, qPrintable(encoded.errors));

    QString failure;
    // If the analysis fails, the lookup gives an empty object; the check of failure comes first,
    // so the message names the real cause.
    const QJsonObject result = analyse({output}, &failure).value(QFileInfo(output).fileName());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QJsonObject insight = result.value(u"insight").toObject();
    QVERIFY2(insight.value(u"summary").toString() == summary,
        qPrintable(filter + u" gave "_s
            + segmentsText(insight.value(u"timeline").toObject().value(u"segments").toArray())));
    // Shows that the marking set by the chain's last filter went through the encoder into the new
    // file's header.
    QCOMPARE(insight.value(u"fieldOrder").toObject().value(u"declared").toString(), declared);
    // Nothing combed is left where the chain promised progressive frames
    if (summary == u"progressive") {
        // The summary speaks for the whole file, so each segment is looked at too: a short combed
        // stretch fails here even under a progressive summary. no-motion is let through because a
        // still picture gives the analysis nothing to judge.
        for (const QJsonValue &segment :
            insight.value(u"timeline").toObject().value(u"segments").toArray()) {
            const QString type = segment.toObject().value(u"type").toString();
            QVERIFY2(type == u"progressive" || type == u"no-motion",
                qPrintable(filter + u" left "_s + type));
        }
    }
    // Outside the insight: the verdict is a field of the source object itself.
    if (!verdict.isEmpty())
        QCOMPARE(result.value(u"verdict").toString(), verdict);
    if (summary == u"interlaced") {
        QCOMPARE(insight.value(u"suggestion").toObject().value(u"filter").toString().left(6),
            u"bwdif="_s);
    }
}

// The command as --json and --explain give it, pasted into sh as it is, for a source whose name
// a shell would otherwise take apart (and FFmpeg for an option), writes the result beside it
void NextStepTest::pastedCommandRuns()
{
    QTemporaryDir folder;
    // Each part is a trap of its own: the leading dash looks like an option, the apostrophe ends a
    // single-quoted string, $HOME and the backticks would be expanded, and the spaces and double
    // quotes would split or change the name.
    const QString name = u"-it's $HOME `id` \"x\".mpg"_s;
    QVERIFY(QFile::copy(clip(u"interlaced.mpg"_s), folder.filePath(name)));
    CliRun json;
    CliRun explained;
    {
        // The name is given relative to this folder, since a full path would begin with a slash
        // and hide the leading dash. "--" ends the options, so the tool takes the name as a file.
        // The block ends the object's life before the shell starts, which is given its folder
        // separately.
        const CurrentFolder current(folder.path());
        json = runCli({u"--json"_s, u"--percent"_s, u"100"_s, u"--"_s, name}, 120000);
        explained = runCli({u"--explain"_s, u"--percent"_s, u"100"_s, u"--"_s, name}, 120000);
    }
    QVERIFY2(json.exitCode == 0, qPrintable(json.err));
    const QString command = QJsonDocument::fromJson(json.out.toUtf8())
                                .array()
                                .at(0)[u"insight"][u"suggestion"][u"command"]
                                .toString();
    // Also stops an empty command here, before the shell is given nothing but the options appended
    // below.
    QVERIFY2(command.startsWith(u"ffmpeg -i "_s), qPrintable(json.out));
    // Both outputs have to carry the same command, and --explain has to put it on a line of its
    // own, indented by four spaces, so that the whole line can be copied.
    QVERIFY2(explained.out.contains(u"\n    "_s + command + u'\n'), qPrintable(explained.out));

    QProcess shell;
    shell.setWorkingDirectory(folder.path());
    // The command goes to sh as one string, so the shell does all the splitting and unquoting, as
    // it would for a pasted line. The two options are only appended, which leaves the command
    // itself untouched.
    shell.start(u"sh"_s, {u"-c"_s, command + u" -v error -nostdin"_s});
    // Gives the shell and ffmpeg an end of input at once, so neither can sit waiting for an answer
    // until the time runs out.
    shell.closeWriteChannel();
    QVERIFY2(shell.waitForFinished(120000), "ffmpeg did not finish");
    QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
    // The source's name with ".mpg" replaced by ".progressive.mkv". Any slip in the quoting would
    // put the result under another name.
    const QFileInfo output(folder.filePath(u"-it's $HOME `id` \"x\".progressive.mkv"_s));
    // QFileInfo gives 0 for the size of a file that does not exist, so this one check covers both
    // a missing and an empty result; the folder's listing shows what was written instead.
    QVERIFY2(output.size() > 0, qPrintable(QDir(folder.path()).entryList().join(u", "_s)));
}

// Sets up a QCoreApplication, so the test needs no display. The moc output is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(NextStepTest)
#include "tst_nextstep.moc"

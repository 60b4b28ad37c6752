// The insight as the front ends write it: the source's JSON and the text of --explain.

#include "insightfixture.h"
#include "report/explaintext.h"
#include "report/insightjson.h"
#include "report/sourcejson.h"
#include "run/sourceanalysis.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <climits>
#include <cmath>

// Checks the JSON and the text made from an insight over synthetic passes, then how a source's
// JSON tells of playing in pieces. The insight tests build frames for both passes, run them
// through insightOf() and compare the result with exact keys, values and phrases. The pieces test
// does no analysis: it fills a SourceResult from its data rows and reads back sourceJson(). The
// metatype declared here lets lists of RunNote travel through those rows.
Q_DECLARE_METATYPE(RunNote)

class TestInsightJson : public QObject
{
    Q_OBJECT

private slots:
    void json();
    void explain();
    void pieces_data();
    void pieces();
};

void TestInsightJson::json()
{
    SyntheticSource source;
    // The two telecine stretches differ only in their last argument, 0 and 2. They must come out
    // as one telecine segment with one cadence break, so with the interlaced stretch there are two
    // segments over 450 frames, not three.
    source.add(ScanType::Telecine, 150, 0)
        .add(ScanType::Telecine, 150, 2)
        .add(ScanType::Interlaced, 150);
    InsightInputs inputs;
    inputs.fps = ntsc;
    const Insight insight
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);

    const QJsonObject json = insightJson(insight, false);
    // QJsonObject::keys() returns the keys sorted, so the expected lists are alphabetical.
    // Comparing the whole list fails on an added key as well as on a missing one.
    QCOMPARE(json.keys(),
        (QStringList {u"answer"_s, u"fieldOrder"_s, u"motion"_s, u"suggestion"_s, u"summary"_s,
            u"timeline"_s, u"warnings"_s}));
    QCOMPARE(json[u"summary"_s].toString(), u"mixed"_s);
    const QJsonObject fieldOrder = json[u"fieldOrder"_s].toObject();
    QCOMPARE(fieldOrder.keys(),
        (QStringList {
            u"changes"_s, u"content"_s, u"declared"_s, u"doubtful"_s, u"evidence"_s, u"method"_s}));
    QCOMPARE(fieldOrder[u"content"_s].toString(), u"unknown"_s);
    QCOMPARE(fieldOrder[u"method"_s].toString(), u"none"_s);

    const QJsonObject timeline = json[u"timeline"_s].toObject();
    QCOMPARE(timeline.keys(),
        (QStringList {u"analysedFrames"_s, u"cadenceBreaks"_s, u"fps"_s, u"hop"_s, u"segments"_s,
            u"timestampJumps"_s, u"variableFrameRate"_s, u"window"_s}));
    // A missing key would also read as false here, and as an empty array on the next line; the
    // comparison of the keys above is what proves that both are present.
    QCOMPARE(timeline[u"variableFrameRate"_s].toBool(), false);
    QCOMPARE(timeline[u"timestampJumps"_s].toArray().size(), 0);
    QCOMPARE(timeline[u"window"_s].toObject()[u"frames"_s].toInt(), 60);
    QCOMPARE(timeline[u"hop"_s].toObject()[u"seconds"_s].toDouble(), 15 / ntsc);
    const QJsonArray segments = timeline[u"segments"_s].toArray();
    QCOMPARE(segments.size(), 2);
    const QJsonObject second = segments[1].toObject();
    // An interlaced segment has no pattern key; the telecine segment before it has one, as is
    // checked further down.
    QCOMPARE(second.keys(),
        (QStringList {
            u"end"_s, u"endFrame"_s, u"fieldOrder"_s, u"firstFrame"_s, u"start"_s, u"type"_s}));
    QCOMPARE(second[u"type"_s].toString(), u"interlaced"_s);
    QCOMPARE(second[u"endFrame"_s].toInt(), 450);
    // The end is exclusive: the last frame of the segment is 449, and its end is the start of
    // frame 450, at 450 / ntsc = 15.015 seconds.
    QCOMPARE(second[u"end"_s].toObject()[u"timecode"_s].toString(), u"00:00:15.015"_s);
    QCOMPARE(second[u"end"_s].toObject()[u"seconds"_s].toDouble(), 450 / ntsc);
    const QJsonArray breaks = timeline[u"cadenceBreaks"_s].toArray();
    QCOMPARE(breaks.size(), 1);
    QCOMPARE(breaks[0].toObject().keys(), (QStringList {u"frame"_s, u"time"_s}));

    const QJsonObject suggestion = json[u"suggestion"_s].toObject();
    QCOMPARE(
        suggestion.keys(), (QStringList {u"filter"_s, u"note"_s, u"restsOnPart"_s, u"segments"_s}));
    QCOMPARE(suggestion[u"restsOnPart"_s].toBool(), false);
    // The filter of a single segment carries no enable range. The one command for a whole source,
    // in explain(), needs such a range to keep the deinterlacer to its frames.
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

void TestInsightJson::explain()
{
    SyntheticSource source;
    // 300 frames at ntsc last 10.010 seconds and 450 last 15.015, which gives the times expected
    // in the table.
    source.add(ScanType::Progressive, 300).add(ScanType::Interlaced, 150);
    InsightInputs inputs;
    inputs.fps = ntsc;
    inputs.declared = FieldOrder::Progressive;
    inputs.verdict = verdictOf(Family::Progressive, u"progressive"_s);
    const Insight insight
        = insightOf(framesOf(source.firstPass), framesOf(source.secondPass), inputs);
    const QString text = explainText(u"clip.mpg"_s, inputs.verdict->verdict, insight);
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
    // The end in the table is exclusive but FFmpeg's between() includes both bounds, so frames 300
    // to 450 become between(n,300,449). The single quotes keep the commas inside between() from
    // separating filters. setfield=prog has no enable, so it marks the untouched frames
    // progressive too.
    QVERIFY2(text.contains(u"ffmpeg -i SOURCE -vf \"bwdif=mode=send_frame:parity=auto:deint=all:"
                           "enable='between(n,300,449)',setfield=prog\" OUTPUT"_s),
        qPrintable(text));
}

void TestInsightJson::pieces_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<RunNote>>("fallbacks");
    QTest::addColumn<QList<RunNote>>("repairs");
    QTest::addColumn<QStringList>("fallbackTexts");
    QTest::addColumn<QStringList>("repairTexts");
    // Whether the JSON has a pieces object at all. The rows expect one for a count above 1 or when
    // there are reasons for playing whole, and none for a source played whole as asked.
    QTest::addColumn<bool>("object");

    using K = RunNote::Kind;
    // The type is spelled out because a value streamed into a row must have exactly the type of
    // its column.
    const QList<RunNote> none;
    QTest::newRow("played whole as asked")
        << 1 << none << none << QStringList {} << QStringList {} << false;
    QTest::newRow("in pieces, a seam repaired")
        << 3 << none << QList<RunNote> {RunNote::ofSeam(K::SeamRepaired, 1, 110)} << QStringList {}
        << QStringList {u"pass 1: the seam at frame 110"_s} << true;
    // The count is 1 as in the first row, but here the reasons bring the object in. The arguments
    // 1, 2, 2 read as pass 1, piece 2 of 2, while the idet text comes out unchanged.
    QTest::newRow("meant to be in pieces, played whole")
        << 1
        << QList<RunNote> {RunNote::ofIdet(K::IdetNotJoined,
                               u"idet: the frames of piece 1 of 2 do not follow each other"_s),
               RunNote::ofPiece(K::PieceMissedKeyframe, 1, 2, 2)}
        << none
        << QStringList {u"idet: the frames of piece 1 of 2 do not follow each other"_s,
               u"pass 1: piece 2 of 2 did not start on its keyframe"_s}
        << QStringList {} << true;
}

// Why the passes were played whole is a list of reasons, under its own name and under the old
// one that scripts read
void TestInsightJson::pieces()
{
    QFETCH(int, count);
    QFETCH(QList<RunNote>, fallbacks);
    QFETCH(QList<RunNote>, repairs);
    QFETCH(QStringList, fallbackTexts);
    QFETCH(QStringList, repairTexts);
    SourceResult result;
    result.source = u"clip.mpg"_s;
    result.pieces = count;
    result.pieceFallbacks = fallbacks;
    result.pieceRepairs = repairs;
    const QJsonObject json = sourceJson(result, false);
    QTEST(json.contains(u"pieces"_s), "object");
    // QTEST has already left the function if the presence differs from the row, so this return
    // serves the rows that expect no object.
    if (!json.contains(u"pieces"_s))
        return;
    const QJsonObject pieces = json[u"pieces"_s].toObject();
    QCOMPARE(pieces.keys(),
        (QStringList {u"count"_s, u"playedWhole"_s, u"playedWholeBecause"_s, u"repaired"_s}));
    QCOMPARE(pieces[u"count"_s].toInt(), count);
    QCOMPARE(pieces[u"playedWholeBecause"_s].toArray(), QJsonArray::fromStringList(fallbackTexts));
    QCOMPARE(pieces[u"playedWhole"_s].toArray(), QJsonArray::fromStringList(fallbackTexts));
    QCOMPARE(pieces[u"repaired"_s].toArray(), QJsonArray::fromStringList(repairTexts));
}

QTEST_GUILESS_MAIN(TestInsightJson)
#include "tst_insightjson.moc"

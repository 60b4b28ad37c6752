// End to end with the real MPlayer and FFmpeg on labelled clips made at test time (sections of
// known type and length, edits inside telecine, a still, a header that lies about the field
// order): vantrel-cli --plot draws a picture of each, and the window's details show the clips'
// sections, field order and warnings.

#include "app/sourcedetails.h"
#include "clitools.h"
#include "windowdriver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

// The order matters: the tool and its JSON are matched to this list by index. Each name is also
// the base of a clip's .mpg and .truth files, and the tests look clips up by the same literals, so
// a renamed clip has to change in both places.
const QStringList clipNames {
    u"mixed-four-sections"_s, u"telecine-edits"_s, u"still-bars"_s, u"lie-bff-flagged-tff"_s};
// Frames a second of the clips, about 29.97, for going between frame numbers and seconds.
constexpr double ntsc = 30000.0 / 1001.0;
// The goal for a boundary: 0.2 s
constexpr double boundarySeconds = 0.2;

// Turns hours:minutes:seconds into seconds, so "00:01:03.5" gives 60 + 3.5 = 63.5. A missing or
// unreadable part counts as 0 instead of failing here.
double secondsOf(const QString &timecode)
{
    const QStringList parts = timecode.split(u':');
    return parts.value(0).toDouble() * 3600 + parts.value(1).toDouble() * 60
        + parts.value(2).toDouble();
}

} // namespace

// Qt Test runs initTestCase once before the other slots, and both tests then read the clips it
// left in m_clips. One goes through the command line's JSON and pictures, the other through the
// window's widgets, and each compares what it finds with the truth files, so neither depends on
// the other having run.
class RealTimelineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void picturesAndInsightOfTheTool();
    void detailsInTheWindow();

private:
    // The tests compare this path as text with the tool's messages and the window's source label,
    // so it has to stay exactly the string that was handed to them.
    QString clip(const QString &name) const { return m_clips.filePath(name + u".mpg"_s); }
    ClipTruth truth(const QString &name) const
    {
        return clipTruthOf(m_clips.filePath(name + u".truth"_s));
    }

    // Lives as long as the test object, so the clips outlast each slot, and the folder is removed
    // with it.
    QTemporaryDir m_clips;
};

void RealTimelineTest::initTestCase()
{
    // A failed check in initTestCase keeps Qt Test from running the other slots, so a missing tool
    // is reported once, here.
    QVERIFY2(!QStandardPaths::findExecutable(u"mplayer"_s).isEmpty(),
        "MPlayer is needed (Debian's package mplayer; ./test installs it)");
    QVERIFY2(!QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty(),
        "FFmpeg is needed for the clips and the field order (./test installs it)");
    QProcess script;
    // Puts errors and normal output in one stream, so that the readAll below can show both when
    // the script fails.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(LABELLED_CLIPS_SCRIPT), QStringList {m_clips.path()} + clipNames);
    // The wait is four minutes at most and is false on a timeout or a failed start, in which case
    // the exit code is not looked at.
    QVERIFY2(script.waitForFinished(240000) && script.exitCode() == 0,
        qPrintable(QString::fromLocal8Bit(script.readAll())));
}

// Each clip's picture, valid SVG under a name of its own, and the insight that it draws: the
// sections where they are, the breaks at the edits, the still, the header that lies
void RealTimelineTest::picturesAndInsightOfTheTool()
{
    QTemporaryDir pictures;
    // The loop below pairs source i with clipNames[i], so the JSON has to keep the order of the
    // clips given here, also with two jobs.
    QStringList arguments {
        u"--percent"_s, u"100"_s, u"--jobs"_s, u"2"_s, u"--json"_s, u"--plot"_s, pictures.path()};
    for (const QString &name : clipNames)
        arguments.append(clip(name));
    const CliRun run = runCli(arguments, 240000);
    QCOMPARE(run.exitCode, 0);

    // Output that is not JSON gives an empty array, which the size check then reports.
    const QJsonArray sources = QJsonDocument::fromJson(run.out.toUtf8()).array();
    QCOMPARE(sources.size(), clipNames.size());
    QHash<QString, QJsonObject> insights;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QJsonObject source = sources.at(i).toObject();
        const QString picture = source.value(u"picture").toString();
        QVERIFY2(
            QFileInfo(picture).fileName().startsWith(clipNames[i] + u".mpg-"), qPrintable(picture));
        QVERIFY2(run.err.contains(clip(clipNames[i]) + u": picture written to " + picture),
            qPrintable(run.err));
        QVERIFY2(QSvgRenderer(picture).isValid(), qPrintable(picture));
        insights.insert(clipNames[i], source.value(u"insight").toObject());
    }

    // Mixed sections, each boundary within the goal
    const QJsonObject mixed = insights.value(u"mixed-four-sections"_s);
    QCOMPARE(mixed.value(u"summary").toString(), u"mixed"_s);
    const QJsonArray segments = mixed.value(u"timeline").toObject().value(u"segments").toArray();
    const QList<Segment> sections = truth(u"mixed-four-sections"_s).sections;
    // Returns from the test when the counts differ, so sections[i] below stays in range.
    QCOMPARE(segments.size(), sections.size());
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QJsonObject segment = segments.at(i).toObject();
        QCOMPARE(segment.value(u"type").toString(), scanTypeName(sections[i].type));
        // 0.2 s is about 5.99 frames, so a boundary 5 frames off passes and one 6 off fails.
        QVERIFY2(std::abs(segment.value(u"firstFrame").toInt() - sections[i].firstFrame)
                <= boundarySeconds * ntsc,
            qPrintable(QString::number(segment.value(u"firstFrame").toInt())));
    }

    // Telecine with edits: one section, a break within two frames of each edit
    const QJsonObject telecine = insights.value(u"telecine-edits"_s);
    QCOMPARE(telecine.value(u"summary").toString(), u"telecine"_s);
    const QJsonArray breaks
        = telecine.value(u"timeline").toObject().value(u"cadenceBreaks").toArray();
    // Goes from edits to breaks: an edit at frame 100 needs a break from 98 to 102, while a break
    // that matches no edit does not fail the test.
    for (const int edit : truth(u"telecine-edits"_s).breaks) {
        bool found = false;
        for (const QJsonValue &b : breaks)
            found = found || std::abs(b.toObject().value(u"frame").toInt() - edit) <= 2;
        QVERIFY2(found, qPrintable(u"no break at the edit at frame %1"_s.arg(edit)));
    }

    // A still is given no family, whatever the verdict says
    const QJsonObject still = insights.value(u"still-bars"_s);
    QCOMPARE(still.value(u"summary").toString(), u"no-motion"_s);

    // A header that says top field first over bottom-first fields: said, and put right first
    const QJsonObject lie = insights.value(u"lie-bff-flagged-tff"_s);
    const QJsonObject order = lie.value(u"fieldOrder").toObject();
    QCOMPARE(order.value(u"declared").toString(), u"top-first"_s);
    QCOMPARE(order.value(u"content").toString(), u"bottom-first"_s);
    QStringList codes;
    for (const QJsonValue &w : lie.value(u"warnings").toArray())
        codes.append(w.toObject().value(u"code").toString());
    QVERIFY2(codes.contains(u"field-order"_s), qPrintable(codes.join(u", ")));
    // FFmpeg applies a chain from left to right, so setfield has to lead for the filters after it
    // to see the corrected order.
    QVERIFY(lie.value(u"suggestion")
                .toObject()
                .value(u"filter")
                .toString()
                .startsWith(u"setfield=bff"));
}

// The window's details of the mixed clip and of the lying header
void RealTimelineTest::detailsInTheWindow()
{
    Vantrel window;
    const WindowDriver driver(window);
    MessageBoxCloser boxes;
    window.show();
    const QString mixed = clip(u"mixed-four-sections"_s);
    const QString lie = clip(u"lie-bff-flagged-tff"_s);
    // Sets the rows: the mixed clip is item 0 and the lying one item 1 below.
    driver.add({mixed, lie});
    driver.analyse(100.0);
    QVERIFY2(driver.waitForEnd(240000), qPrintable(driver.status()));
    QCOMPARE(boxes.boxes().size(), 0);

    auto *list = driver.widget<QListWidget>("listWidget");
    QVERIFY2(list->item(0)->toolTip().contains(
                 u"timeline: mixed\nfield order: declared top-first, content top-first"),
        qPrintable(list->item(0)->toolTip()));
    // Emitting the signal opens the details without a real double click, so neither focus nor
    // mouse position matters.
    emit list->itemActivated(list->item(0));
    emit list->itemActivated(list->item(1));
    const QList<SourceDetails *> details = window.findChildren<SourceDetails *>();
    QCOMPARE(details.size(), 2);
    // Finds a window by its source label, because the order of findChildren is not tied to the
    // rows here.
    const auto detailsOf = [&](const QString &source) {
        for (SourceDetails *d : details) {
            if (d->findChild<QLabel *>(u"source"_s)->text() == source)
                return d;
        }
        // The cast gives both returns the same type, which the lambda's deduced return type needs.
        return static_cast<SourceDetails *>(nullptr);
    };

    SourceDetails *mixedDetails = detailsOf(mixed);
    QVERIFY(mixedDetails);
    auto *table = mixedDetails->findChild<QTableWidget *>(u"segments"_s);
    const QList<Segment> sections = truth(u"mixed-four-sections"_s).sections;
    QCOMPARE(table->rowCount(), sections.size());
    for (int row = 0; row < table->rowCount(); ++row) {
        QCOMPARE(table->item(row, 0)->text(), scanTypeName(sections[row].type));
        const double start = secondsOf(table->item(row, 1)->text());
        // Compared in seconds here: a section that starts at frame 90 is expected at 90 / 29.97 =
        // 3.003 s, give or take 0.2 s.
        QVERIFY2(std::abs(start - sections[row].firstFrame / ntsc) <= boundarySeconds,
            qPrintable(table->item(row, 1)->text()));
    }
    // Compared only as far as the method's name, which leaves the rest of the label open.
    QVERIFY(mixedDetails->findChild<QLabel *>(u"fieldOrder"_s)
                ->text()
                .startsWith(u"field order: declared top-first, content top-first (multi frame"));

    SourceDetails *lieDetails = detailsOf(lie);
    QVERIFY(lieDetails);
    QVERIFY2(
        lieDetails->findChild<QLabel *>(u"warnings"_s)
            ->text()
            .contains(u"The header declares top-first fields, but the content is bottom-first."),
        qPrintable(lieDetails->findChild<QLabel *>(u"warnings"_s)->text()));
    QVERIFY2(
        lieDetails->findChild<QLineEdit *>(u"command"_s)->text().contains(u"-vf \"setfield=bff"),
        qPrintable(lieDetails->findChild<QLineEdit *>(u"command"_s)->text()));
}

// The class is declared in this .cpp, so its moc output has to be included below for Q_OBJECT to
// link.
QTEST_MAIN(RealTimelineTest)
#include "tst_realtimeline.moc"

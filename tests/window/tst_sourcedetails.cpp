// The window's insight of each source, offscreen, against the stand-in player and stand-in
// FFmpeg tools: the mark and the tooltip of a row after its second pass, the details window
// (timeline, segments, field order, warnings, the suggested command and its Copy button), the
// field-order check between one source's passes and the next source's, and what stops it.

#include "app/paintercanvas.h"
#include "app/rowanswer.h"
#include "app/sourcedetails.h"
#include "app/timelineview.h"
#include "picture/timelinepicture.h"
#include "report/insightjson.h"
#include "run/playerwatchdog.h"
#include "windowdriver.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

constexpr int runTimeout = 20000;
const QString finished = u"Analyse is finished!"_s;

// One second of a telecined clip: too short for a timeline
void scriptShortTelecine(const QString &source)
{
    StandinPlayer::writeScript(
        source, u"pass1"_s, u"file " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"_s);
    StandinPlayer::writeScript(
        source, u"pass2"_s, u"file " TEST_DATA_DIR "/mplayer-telecined-pass2.txt\n"_s);
}

const QString mixedVerdict = u"telecine (2)"_s;
const QString fieldOrderKnown = u"field order: declared top-first, content top-first"_s;
const QString fieldOrderMissing = u"field order unknown (FFmpeg not found)"_s;

struct Rig
{
    explicit Rig(StandinPlayer::Ffmpeg ffmpeg = StandinPlayer::Ffmpeg::Standin)
        : player(StandinPlayer::Lookup::OnPath, ffmpeg)
        , window(std::make_unique<Vantrel>())
        , driver(*window)
    {
        mixed = writeFile(folder.filePath(u"clips/mixed.mpg"_s));
        scriptShortMixed(mixed);
        window->show();
    }

    QListWidget *list() const { return driver.widget<QListWidget>("listWidget"); }

    // Opens the row's details as the user does, with a double click
    SourceDetails *openDetails(int row) const
    {
        QListWidget *rows = list();
        const QRect rect = rows->visualItemRect(rows->item(row));
        // A click, then the second press of the double click
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, rect.center());
        return openDetailsWindow();
    }

    SourceDetails *openDetailsWindow() const
    {
        const QList<SourceDetails *> open = window->findChildren<SourceDetails *>();
        return open.size() == 1 && open.first()->isVisible() ? open.first() : nullptr;
    }

    bool waitForTool(int count) const
    {
        return runUntil([&] { return player.toolInvocations().size() == count; }, runTimeout);
    }

    QTemporaryDir folder;
    QString mixed;
    StandinPlayer player;
    MessageBoxCloser boxes;
    std::unique_ptr<Vantrel> window;
    WindowDriver driver;
};

template<typename T> T *part(QWidget *details, const char *name)
{
    T *child = details->findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("the details have no %s", name);
    return child;
}

QStringList tableRows(QTableWidget *table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells.append(table->item(row, column)->text());
        rows.append(cells.join(u' '));
    }
    return rows;
}

QColor markColourAt(const QListWidgetItem *item, int x)
{
    return item->icon().pixmap(16, 16).toImage().pixelColor(x, 8);
}

} // namespace

Q_DECLARE_METATYPE(FrameClock)

class SourceDetailsTest : public QObject
{
    Q_OBJECT

private slots:
    void rowAfterTheSecondPass_data();
    void rowAfterTheSecondPass();
    void checkAddsNothingToTheLog();
    void checkRunsBesideThePasses();
    void checkThatIsStopped_data();
    void checkThatIsStopped();

    void detailsOfAnAnalysedSource();
    void detailsSayWhatTheAnswerRestsOn_data();
    void detailsSayWhatTheAnswerRestsOn();
    void detailsBeforeTheAnalysisAndOnce();
    void detailsByKeyboard();
    void detailsFollowARerun_data();
    void detailsFollowARerun();
    void detailsMapFramesThroughTheClock_data();
    void detailsMapFramesThroughTheClock();
    void detailsGiveEachSegmentsFieldOrder();
};

void SourceDetailsTest::rowAfterTheSecondPass_data()
{
    QTest::addColumn<StandinPlayer::Ffmpeg>("ffmpeg");
    QTest::addColumn<QString>("fieldOrder");
    QTest::addColumn<QString>("answer");

    QTest::newRow("FFmpeg on PATH")
        << StandinPlayer::Ffmpeg::Standin << fieldOrderKnown << u"mixed, top-first"_s;
    QTest::newRow("no FFmpeg") << StandinPlayer::Ffmpeg::Missing << fieldOrderMissing << u"mixed"_s;
}

// The row keeps its path; its mark shows the sections' colours from left to right, its tooltip
// the answer, the verdict, the summary and the field order
void SourceDetailsTest::rowAfterTheSecondPass()
{
    QFETCH(StandinPlayer::Ffmpeg, ffmpeg);
    QFETCH(QString, fieldOrder);
    QFETCH(QString, answer);

    Rig rig(ffmpeg);
    rig.driver.add({rig.mixed});
    QListWidgetItem *row = rig.list()->item(0);
    QVERIFY(row->icon().isNull());
    QVERIFY(row->toolTip().isEmpty());
    rig.driver.analyse(100.0);
    QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));

    QCOMPARE(row->text(), rig.mixed);
    QCOMPARE(row->toolTip(),
        u"answer: "_s + answer + u"\nverdict: "_s + mixedVerdict + u"\ntimeline: mixed\n"_s
            + fieldOrder);
    // 90, 90 and 208 of 388 frames across the mark's 14 pixels
    QCOMPARE(markColourAt(row, 2), qColorOf(scanTypeColour(ScanType::Progressive)));
    QCOMPARE(markColourAt(row, 5), qColorOf(scanTypeColour(ScanType::Interlaced)));
    QCOMPARE(markColourAt(row, 12), qColorOf(scanTypeColour(ScanType::Telecine)));
    QCOMPARE(rig.player.toolInvocations().size(), ffmpeg == StandinPlayer::Ffmpeg::Standin ? 3 : 0);
    QCOMPARE(rig.boxes.boxes().size(), 0);

    // The details say the same, and the picture's title too
    SourceDetails *details = rig.openDetails(0);
    QVERIFY(details);
    QVERIFY2(part<QLabel>(details, "fieldOrder")->text().startsWith(fieldOrder),
        qPrintable(part<QLabel>(details, "fieldOrder")->text()));
    QCOMPARE(fieldOrderLine(part<TimelineView>(details, "timeline")->subject().insight.fieldOrder),
        fieldOrder);
}

// The same run with and without FFmpeg writes the same log: the check is never in it
void SourceDetailsTest::checkAddsNothingToTheLog()
{
    QStringList logs;
    for (const StandinPlayer::Ffmpeg ffmpeg :
        {StandinPlayer::Ffmpeg::Missing, StandinPlayer::Ffmpeg::Standin}) {
        Rig rig(ffmpeg);
        const QString other = writeFile(rig.folder.filePath(u"clips/other.mpg"_s));
        scriptShortTelecine(other);
        rig.driver.add({rig.mixed, other});
        rig.driver.analyse(100.0);
        QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
        QString log = rig.driver.maskedLog().join(u'\n');
        logs.append(log.replace(commandPath(rig.folder.path()), u"{folder}"_s)
                        .replace(rig.folder.path(), u"{folder}"_s));
    }
    QCOMPARE(logs.at(1), logs.at(0));
    QVERIFY(!logs.at(1).contains(u"ffprobe"_s));
    QVERIFY(!logs.at(1).contains(u"idet"_s));
}

// FFmpeg (no player) runs beside a source's passes, still one player at a time: its tools are
// done while pass 1 is held. Where it takes longer than the passes, the next source's pass 1
// waits for it, and Analyse waits for it as for a pass.
void SourceDetailsTest::checkRunsBesideThePasses()
{
    Rig rig;
    const QString other = writeFile(rig.folder.filePath(u"clips/other.mpg"_s));
    scriptShortTelecine(other);
    StandinPlayer::writeScript(rig.mixed, u"pass1"_s,
        u"wait go\nfile " TEST_DATA_DIR "/mplayer-short-mixed-pass1.txt\n"_s);
    rig.driver.add({rig.mixed, other});
    rig.driver.analyse(100.0);

    QVERIFY(rig.waitForTool(3));
    // The key frames' flags run beside the header's probe, and idet starts as soon as the probe
    // ends, as pass 1 does: the player may come just after the third tool
    QVERIFY(runUntil([&] { return rig.player.invocations().size() == 1; }, runTimeout));
    QVERIFY(!rig.driver.log().contains(u" => "_s));

    // The second run holds idet instead: the passes end first, and the next source waits
    writeFile(rig.folder.filePath(u"clips/go"_s));
    QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
    QVERIFY(QFile::remove(rig.folder.filePath(u"clips/go"_s)));
    StandinPlayer::writeScript(
        rig.mixed, u"pass1"_s, u"file " TEST_DATA_DIR "/mplayer-short-mixed-pass1.txt\n"_s);
    StandinPlayer::writeScript(rig.mixed, u"idet"_s,
        u"wait release\nfile " TEST_DATA_DIR "/ffmpeg-idet-short-mixed.txt\n"_s);
    const qsizetype playersBefore = rig.player.invocations().size();
    const qsizetype toolsBefore = rig.player.toolInvocations().size();
    rig.driver.analyse(100.0);
    QVERIFY(runUntil(
        [&] {
            return rig.driver.log().contains(u" => telecine (2)"_s)
                && rig.player.toolInvocations().size() == toolsBefore + 3;
        },
        runTimeout));
    QCOMPARE(rig.player.invocations().size(), playersBefore + 2);
    QCOMPARE(rig.driver.runningPlayers(), 1);
    // The row and its details show that the check runs
    QListWidgetItem *row = rig.list()->item(0);
    QVERIFY(!row->icon().isNull());
    QCOMPARE(row->toolTip(), u"verdict: telecine (2)\nfield order: FFmpeg is checking it\u2026"_s);
    QCOMPARE(row->data(answerRole).toString(), u"telecine (2); checking the field order\u2026"_s);
    const QString progress = rig.driver.widget<QLabel>("progress")->text();
    QVERIFY2(progress.endsWith(
                 u": source 1 of 2, the passes are done; FFmpeg is checking the field order"_s),
        qPrintable(progress));
    SourceDetails *details = rig.openDetails(0);
    QVERIFY(details);
    QCOMPARE(part<QLabel>(details, "state")->text(),
        u"The passes are done (verdict: telecine (2)); FFmpeg is checking the field order\u2026"_s);
    const QString logSoFar = rig.driver.log();
    QVERIFY(!logSoFar.contains(u"for "_s + other));
    rig.driver.pressAnalyse();
    QCOMPARE(rig.driver.log(), logSoFar);

    writeFile(rig.folder.filePath(u"clips/release"_s));
    QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
    QCOMPARE(rig.player.invocations().size(), playersBefore + 4);
    QCOMPARE(rig.player.toolInvocations().size(), toolsBefore + 6);
    QVERIFY(rig.list()->item(0)->toolTip().endsWith(fieldOrderKnown));
    QVERIFY(!part<QLabel>(details, "state")->isVisible());
}

void SourceDetailsTest::checkThatIsStopped_data()
{
    QTest::addColumn<bool>("closeTheWindow");

    QTest::newRow("the window is closed") << true;
    QTest::newRow("FFmpeg takes longer than the passes and the stall timeout") << false;
}

// A tool that never ends is killed, whether the window goes or the check is given up on
void SourceDetailsTest::checkThatIsStopped()
{
    QFETCH(bool, closeTheWindow);

    const std::chrono::milliseconds oldTimeout = PlayerWatchdog::stallTimeout();
    PlayerWatchdog::setStallTimeout(std::chrono::milliseconds(closeTheWindow ? 60000 : 1000));
    Rig rig;
    const QString pidFile = rig.folder.filePath(u"idet.pid"_s);
    StandinPlayer::writeScript(rig.mixed, u"idet"_s, u"pidfile "_s + pidFile + u"\nhang\n"_s);
    rig.driver.add({rig.mixed});
    rig.driver.analyse(100.0);
    QVERIFY(
        runUntil([&] { return QFile::exists(pidFile) && QFile(pidFile).size() > 0; }, runTimeout));
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const qint64 idet = pid.readAll().trimmed().toLongLong();
    QVERIFY(processExists(idet));

    if (closeTheWindow) {
        rig.window.reset();
    } else {
        QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
        QCOMPARE(rig.list()->item(0)->toolTip(),
            u"answer: mixed\nverdict: "_s + mixedVerdict
                + u"\ntimeline: mixed\nfield order unknown: FFmpeg had not finished 1 s after "
                  "the passes, so the content's field order is unknown"_s);
    }
    PlayerWatchdog::setStallTimeout(oldTimeout);
    QVERIFY(runUntil([&] { return !processExists(idet); }, 5000));
}

void SourceDetailsTest::detailsOfAnAnalysedSource()
{
    Rig rig;
    rig.driver.add({rig.mixed});
    rig.driver.analyse(100.0);
    QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
    SourceDetails *details = rig.openDetails(0);
    QVERIFY(details);
    QCOMPARE(details->windowTitle(), u"mixed.mpg \u2013 Vantrel"_s);
    QVERIFY(!part<QLabel>(details, "state")->isVisible());

    // The answer leads, the verdict beside it
    QCOMPARE(part<QLabel>(details, "answer")->text().section(u" ("_s, 0, 0),
        u"answer: mixed, top-first"_s);
    QVERIFY(part<QLabel>(details, "answer")->text().endsWith(u"; verdict: "_s + mixedVerdict));
    // The clip's sections, at 30000/1001 frames a second, with their frames, patterns and chains;
    // the filter holds its last two frames
    const QString telecineChain = u"fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:"
                                  "parity=tff:deint=interlaced,decimate,setfield=prog"_s;
    QCOMPARE(tableRows(part<QTableWidget>(details, "segments")),
        (QStringList {u"progressive 00:00:00.000 00:00:03.003 0 90 2:2  "_s,
            u"interlaced 00:00:03.003 00:00:06.006 90 180  top-first "
            "bwdif=mode=send_frame:parity=tff:deint=all,setfield=prog"_s,
            u"telecine 00:00:06.006 00:00:12.946 180 388 3:2 top-first "_s + telecineChain}));
    // No chain is cut short, in a window narrower than the table: it scrolls sideways
    auto *segments = part<QTableWidget>(details, "segments");
    details->resize(500, details->height());
    QCoreApplication::processEvents();
    const int chainWidth = static_cast<QAbstractItemView *>(segments)->sizeHintForColumn(7);
    QVERIFY2(segments->columnWidth(7) >= chainWidth,
        qPrintable(u"%1 < %2"_s.arg(segments->columnWidth(7)).arg(chainWidth)));
    QCOMPARE(
        part<QLabel>(details, "breaks")->text(), u"cadence breaks: frame 300 (00:00:10.010)"_s);
    QCOMPARE(part<QLabel>(details, "fieldOrder")->text(),
        fieldOrderKnown
            + u" (multi frame detection: TFF 345, BFF 33, progressive 12, undetermined 0)"_s);
    QCOMPARE(part<QLabel>(details, "warnings")->text(),
        u"warning: The verdict says telecine (2) for the whole file, but the timeline finds it "
        "mixed."_s);
    const QString command = u"ffmpeg -i '"_s + rig.mixed
        + u"' -vf \"fieldmatch=order=tff:combmatch=full,bwdif=mode=send_frame:parity=tff:"
          "deint=interlaced:enable='not(between(n,90,179))',bwdif=mode=send_frame:parity=tff:"
          "deint=all:enable='between(n,90,179)',setfield=prog\" '"_s
        + QFileInfo(rig.mixed).absolutePath() + u"/mixed.progressive.mkv'"_s;
    auto *commandLine = part<QLineEdit>(details, "command");
    QCOMPARE(commandLine->text(), command);
    QGuiApplication::clipboard()->clear();
    auto *copy = part<QPushButton>(details, "copy");
    QCOMPARE(copy->text(), u"Copy"_s);
    copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), command);
    QCOMPARE(copy->text(), u"Copied"_s);
    // The command is the user's to change before copying it
    QVERIFY(!commandLine->isReadOnly());
    commandLine->setText(command + u" -c:v libx264"_s);
    QCOMPARE(copy->text(), u"Copy"_s);
    copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), command + u" -c:v libx264"_s);

    // The picture is the one --plot draws: the strip holds the three sections' colours
    auto *timeline = part<TimelineView>(details, "timeline");
    QCOMPARE(timeline->subject().verdict, mixedVerdict);
    QCOMPARE(timeline->subject().insight.timeline.cadenceBreaks, QList<int> {300});
    const QImage picture = timeline->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y));
    }
    for (const ScanType type : {ScanType::Progressive, ScanType::Interlaced, ScanType::Telecine})
        QVERIFY2(
            colours.contains(qColorOf(scanTypeColour(type)).rgb()), qPrintable(scanTypeName(type)));
}

// What of the source the answer rests on, and what the source is, beside the answer
void SourceDetailsTest::detailsSayWhatTheAnswerRestsOn_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("share");
    QTest::addColumn<bool>("restsOnPart");

    // The player's rate, ffprobe's field order; the whole source's frames at that rate
    QTest::newRow("the first tenth of 20 minutes")
        << 10.0
        << u"analysed: the first 2:00 of 20:00 (10 %); the rest is unseen. Source: 720x480, 29.970 "
           u"fps, "
           "declared top-first, about 35964 frames (estimated from the duration)"_s
        << true;
    // Played whole, without a probe: the frames the passes counted give its duration
    QTest::newRow("all of it")
        << 100.0
        << u"analysed: the whole 0:13. Source: 720x480, 29.970 fps, declared top-first, 388 frames"_s
        << false;
}

void SourceDetailsTest::detailsSayWhatTheAnswerRestsOn()
{
    QFETCH(double, percent);
    Rig rig;
    StandinPlayer::writeScript(
        rig.mixed, u"probe"_s, outCommand("ID_VIDEO_FPS=29.970\nID_LENGTH=1200.00\n"));
    rig.driver.add({rig.mixed});
    rig.driver.analyse(percent);
    QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
    SourceDetails *details = rig.openDetails(0);
    QVERIFY(details);
    auto *share = part<QLabel>(details, "share");
    QVERIFY(share->isVisible());
    QTEST(share->text(), "share");
    QFETCH(bool, restsOnPart);
    QCOMPARE(part<QLabel>(details, "note")->text().contains(u"rests on the first 2:00 of 20:00"_s),
        restsOnPart);
}

// Before its analysis the details say so; a second opening, with Enter, shows the same window
void SourceDetailsTest::detailsBeforeTheAnalysisAndOnce()
{
    Rig rig;
    rig.driver.add({rig.mixed});
    SourceDetails *details = rig.openDetails(0);
    QVERIFY(details);
    QCOMPARE(part<QLabel>(details, "state")->text(),
        u"This source has not been analysed yet: press Analyse."_s);
    QVERIFY(!part<QTableWidget>(details, "segments")->isVisible());

    QListWidget *rows = rig.list();
    rows->setCurrentRow(0);
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Return);
    QCOMPARE(rig.openDetailsWindow(), details);
    QCOMPARE(rig.window->findChildren<SourceDetails *>().size(), 1);

    // Closed, it goes; the next opening makes a new one
    details->close();
    QTRY_COMPARE(rig.window->findChildren<SourceDetails *>().size(), 0);
    QVERIFY(rig.openDetails(0));
}

// The keyboard reaches every part and closes the window: Tab leaves the table, Escape and
// Ctrl+W close it; it never opens larger than the screen
void SourceDetailsTest::detailsByKeyboard()
{
    Rig rig;
    rig.driver.add({rig.mixed});
    rig.driver.analyse(100.0);
    QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
    SourceDetails *details = rig.openDetails(0);
    QVERIFY(details);
    QVERIFY(QTest::qWaitForWindowActive(details));
    const QSize screen = details->screen()->availableGeometry().size();
    QVERIFY(details->width() <= screen.width() && details->height() <= screen.height());

    // Made as small as a 640x480 screen at a scale factor of 2 leaves it, the window scrolls
    // and its command stays in sight, Copy within reach
    details->resize(300, 220);
    QTRY_COMPARE(details->size(), QSize(300, 220));
    auto *scroll = part<QScrollArea>(details, "scroll");
    QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
    for (QWidget *reachable : {static_cast<QWidget *>(part<QLineEdit>(details, "command")),
             static_cast<QWidget *>(part<QPushButton>(details, "copy"))}) {
        const QRect where(reachable->mapTo(details, QPoint(0, 0)), reachable->size());
        QVERIFY2(reachable->isVisible() && details->rect().contains(where),
            qPrintable(reachable->objectName()));
    }

    auto *table = part<QTableWidget>(details, "segments");
    QVERIFY(!table->tabKeyNavigation());
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Tab);
    QTRY_VERIFY(!table->hasFocus());

    for (const QKeyCombination keys :
        {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        SourceDetails *opened = rig.openDetails(0);
        QVERIFY(opened);
        QVERIFY(QTest::qWaitForWindowActive(opened));
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == opened ? focus : opened, keys.key(),
            keys.keyboardModifiers());
        QTRY_VERIFY2(rig.window->findChildren<SourceDetails *>().isEmpty(),
            qPrintable(QKeySequence(keys).toString()));
    }
}

void SourceDetailsTest::detailsFollowARerun_data()
{
    QTest::addColumn<QString>("pass2Script"); // empty: the short telecined clip
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("segments");

    QTest::newRow("a timeline too short for segments") << QString() << QString() << 0;
    QTest::newRow("no frames")
        << u"exit 0\n"_s
        << u"This source has no timeline: No video frames were analysed in {source}; the player "
           "could not read it."_s
        << -1;
}

// An open details window shows the new run of its source: being analysed, then what it found
void SourceDetailsTest::detailsFollowARerun()
{
    QFETCH(QString, pass2Script);
    QFETCH(QString, state);
    QFETCH(int, segments);

    Rig rig;
    rig.driver.add({rig.mixed});
    rig.driver.analyse(100.0);
    QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
    SourceDetails *details = rig.openDetails(0);
    QVERIFY(details);
    QCOMPARE(part<QTableWidget>(details, "segments")->rowCount(), 3);

    scriptShortTelecine(rig.mixed);
    StandinPlayer::writeScript(rig.mixed, u"pass1"_s,
        u"wait release\nfile " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"_s);
    if (!pass2Script.isEmpty())
        StandinPlayer::writeScript(rig.mixed, u"pass2"_s, pass2Script);
    rig.driver.analyse(100.0);
    QVERIFY(runUntil([&] { return rig.player.invocations().size() == 3; }, runTimeout));
    QCOMPARE(part<QLabel>(details, "state")->text(), u"This source is being analysed\u2026"_s);
    QVERIFY(rig.list()->item(0)->icon().isNull());

    // The status reads as the last run left it until the passes write a position
    writeFile(rig.folder.filePath(u"clips/release"_s));
    QVERIFY(runUntil(
        [&] {
            const QString now = part<QLabel>(details, "state")->text();
            return now != u"This source is being analysed\u2026"_s
                && !now.startsWith(u"The passes are done"_s);
        },
        runTimeout));
    QCOMPARE(
        part<QLabel>(details, "state")->text(), QString(state).replace(u"{source}"_s, rig.mixed));
    if (segments < 0) {
        QVERIFY(!part<QTableWidget>(details, "segments")->isVisible());
        QVERIFY(rig.list()->item(0)->icon().isNull());
        return;
    }
    QCOMPARE(part<QTableWidget>(details, "segments")->rowCount(), segments);
    QCOMPARE(part<TimelineView>(details, "timeline")->subject().insight.summary, Summary::TooShort);
    QCOMPARE(markColourAt(rig.list()->item(0), 8), qColorOf(scanTypeColour(ScanType::NoMotion)));
}

void SourceDetailsTest::detailsMapFramesThroughTheClock_data()
{
    QTest::addColumn<FrameClock>("clock");

    FrameClock ranges;
    ranges.fps = 25.0;
    ranges.ranges = {{0, 0, 50}, {50, 500, 50}};
    QTest::newRow("ranges spread across the source") << ranges;
    FrameClock variable;
    variable.fps = 25.0;
    variable.knots = {{0, 0.0}, {50, 1.0}, {100, 6.0}};
    QTest::newRow("a variable rate") << variable;
}

// The table shows the segments and the breaks where the source's JSON puts them: in the source's
// frames and at the clock's times
void SourceDetailsTest::detailsMapFramesThroughTheClock()
{
    QFETCH(FrameClock, clock);

    SourceOutcome outcome;
    outcome.state = SourceOutcome::State::Analysed;
    outcome.verdict = u"mixed progressive / interlaced (1)"_s;
    Timeline &t = outcome.insight.timeline;
    t.clock = clock;
    t.windowFrames = 25;
    t.hopFrames = 5;
    t.analysedFrames = 100;
    t.segments = {{ScanType::Progressive, 0, 50, Pulldown::None},
        {ScanType::Telecine, 50, 100, Pulldown::ThreeTwo}};
    t.cadenceBreaks = {75};
    outcome.insight.summary = Summary::Mixed;
    outcome.insight.suggestion.segments
        = {{t.segments[0], QString()}, {t.segments[1], u"decimate"_s}};
    SourceDetails details(u"clip.mpg"_s);
    details.setOutcome(outcome);

    const QJsonObject json = insightJson(outcome.insight, false)[u"timeline"_s].toObject();
    QStringList expected;
    for (const QJsonValue &v : json[u"segments"_s].toArray()) {
        const QJsonObject s = v.toObject();
        expected.append(
            QStringList {s[u"type"_s].toString(), s[u"start"_s][u"timecode"_s].toString(),
                s[u"end"_s][u"timecode"_s].toString(), QString::number(s[u"firstFrame"_s].toInt()),
                QString::number(s[u"endFrame"_s].toInt()), s[u"pattern"_s].toString(),
                // Fields, but no order known for them or the file
                s[u"type"_s].toString() == u"telecine" ? u"unknown"_s : QString(),
                s[u"type"_s].toString() == u"telecine" ? u"decimate"_s : QString()}
                .join(u' '));
    }
    QCOMPARE(tableRows(part<QTableWidget>(&details, "segments")), expected);
    const QJsonObject cadenceBreak = json[u"cadenceBreaks"_s][0].toObject();
    QCOMPARE(part<QLabel>(&details, "breaks")->text(),
        u"cadence breaks: frame %1 (%2)"_s.arg(cadenceBreak[u"frame"_s].toInt())
            .arg(cadenceBreak[u"time"_s][u"timecode"_s].toString()));
}

// A programme whose order changes shows it row by row; a segment idet could not tell takes the
// file's order, as its chain does, and a progressive one shows none
void SourceDetailsTest::detailsGiveEachSegmentsFieldOrder()
{
    SourceOutcome outcome;
    outcome.state = SourceOutcome::State::Analysed;
    outcome.verdict = u"interlaced (2)"_s;
    outcome.insight.summary = Summary::Interlaced;
    outcome.insight.answer.fieldOrder = FieldOrder::TopFirst;
    Timeline &t = outcome.insight.timeline;
    t.clock.fps = 25.0;
    t.windowFrames = 50;
    t.hopFrames = 12;
    t.analysedFrames = 400;
    t.segments = {{ScanType::Interlaced, 0, 100, Pulldown::None, FieldOrder::TopFirst},
        {ScanType::Interlaced, 100, 200, Pulldown::None, FieldOrder::BottomFirst},
        {ScanType::Interlaced, 200, 300, Pulldown::None, FieldOrder::Unknown},
        {ScanType::Progressive, 300, 400, Pulldown::None, FieldOrder::Progressive}};
    SourceDetails details(u"clip.mpg"_s);
    details.setOutcome(outcome);

    auto *table = part<QTableWidget>(&details, "segments");
    QCOMPARE(table->horizontalHeaderItem(6)->text(), u"Field order"_s);
    QStringList orders;
    for (int row = 0; row < table->rowCount(); ++row)
        orders.append(table->item(row, 6)->text());
    QCOMPARE(orders, (QStringList {u"top-first"_s, u"bottom-first"_s, u"top-first"_s, QString()}));
}

QTEST_MAIN(SourceDetailsTest)
#include "tst_sourcedetails.moc"

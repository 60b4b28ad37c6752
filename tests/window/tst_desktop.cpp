// What the window has beside its form, offscreen, against the stand-in player: the answer in
// each row, the actions that follow the run, Stop, the question before Quit during a run,
// the progress beside the status label, the export as vantrel-cli writes it, and the share and
// size kept from one start to the next.

#include "app/rowanswer.h"
#include "clitools.h"
#include "windowdriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {

constexpr int runTimeout = 20000;

void scriptTelecined(const QString &source)
{
    StandinPlayer::writeScript(
        source, u"pass1"_s, u"file " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"_s);
    StandinPlayer::writeScript(
        source, u"pass2"_s, u"file " TEST_DATA_DIR "/mplayer-telecined-pass2.txt\n"_s);
}

struct Rig
{
    Rig()
        : window(std::make_unique<Vantrel>())
        , driver(*window)
    {
        good = writeFile(folder.filePath(u"good.mpg"_s));
        scriptTelecined(good);
        // A player that writes no filter line: the source gets no verdict
        bad = writeFile(folder.filePath(u"bad.mpg"_s));
        StandinPlayer::writeScript(bad, u"any"_s, outCommand("nothing here\n"));
        window->show();
        // Shortcuts of the rows need the window active
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    QListWidget *list() const { return driver.widget<QListWidget>("listWidget"); }
    QAction *action(const char *name) const { return driver.widget<QAction>(name); }
    QString progress() const { return driver.widget<QLabel>("progress")->text(); }
    QString answer(int row) const { return list()->item(row)->data(answerRole).toString(); }
    // The actions that follow the run, enabled or not: Analyse, Stop, Remove, Clear
    QList<bool> enabled() const
    {
        return {action("analyseAction")->isEnabled(), action("stopAction")->isEnabled(),
            action("removeAction")->isEnabled(), action("clearAction")->isEnabled()};
    }
    // The first source's pass 1 waits for the file "release" in the folder
    void holdGood() const
    {
        StandinPlayer::writeScript(good, u"pass1"_s,
            u"wait release\nfile " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"_s);
    }
    void release() const { writeFile(folder.filePath(u"release"_s)); }

    QTemporaryDir folder;
    QString good;
    QString bad;
    StandinPlayer player;
    std::unique_ptr<Vantrel> window;
    WindowDriver driver;
};

// Answers the question box that opens with the button given, and remembers its text
class QuestionAnswerer : public QObject
{
public:
    explicit QuestionAnswerer(QMessageBox::StandardButton answer)
        : m_answer(answer)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->isVisible() && box->button(m_answer)) {
                    m_asked.append(box->text());
                    box->button(m_answer)->click();
                }
            }
        });
        m_timer.start();
    }
    QStringList asked() const { return m_asked; }

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
    QStringList m_asked;
};

QString settingsFile()
{
    return QSettings().fileName();
}

} // namespace

class DesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void rowsShowTheirAnswer();
    void actionsFollowTheRun();
    void runEndsWithTheListEmptiedDuringTheProbes();
    void removeAndClearTakeSelectedRows();
    void stopEndsThePlayersAndKeepsWhatIsDone();
    void quitAsks_data();
    void quitAsks();
    void progressBesideTheStatus();
    void exportAsTheCommandLineWrites_data();
    void exportAsTheCommandLineWrites();
    void shareAndSizeKept();
};

void DesktopTest::initTestCase()
{
    // The settings go to a folder of the tests' own, never the user's
    QStandardPaths::setTestModeEnabled(true);
}

// The path stays the row's text; the answer, or why there is none, stands beside it
void DesktopTest::rowsShowTheirAnswer()
{
    Rig rig;
    rig.driver.add({rig.good, rig.bad});
    rig.driver.analyse(100.0);
    QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));

    QCOMPARE(rig.list()->item(0)->text(), rig.good);
    QVERIFY2(!rig.answer(0).isEmpty() && !rig.answer(0).contains(u"failed"_s),
        qPrintable(rig.answer(0)));
    QCOMPARE(rig.list()->item(1)->text(), rig.bad);
    QVERIFY2(rig.answer(1).startsWith(u"\u2717 failed: "_s), qPrintable(rig.answer(1)));
    // The delegate makes room for the answer beside the path
    QVERIFY(rig.list()->visualItemRect(rig.list()->item(1)).width() > 0);
    QVERIFY(rig.list()
                ->itemDelegate()
                ->sizeHint(QStyleOptionViewItem(), rig.list()->model()->index(1, 0))
                .width()
        > rig.list()->fontMetrics().horizontalAdvance(rig.bad));
}

// Analyse, Remove and Clear wait for the run's end; Stop is there only during it. The form's
// buttons stay as they are.
void DesktopTest::actionsFollowTheRun()
{
    Rig rig;
    rig.holdGood();
    rig.driver.add({rig.good});
    QCOMPARE(rig.enabled(), (QList<bool> {true, false, true, true}));
    rig.driver.setShare(100.0);
    rig.action("analyseAction")->trigger();
    QVERIFY(runUntil([&] { return rig.player.invocations().size() == 1; }, runTimeout));
    QCOMPARE(rig.enabled(), (QList<bool> {false, true, false, false}));
    QVERIFY(rig.driver.widget<QAbstractButton>("analysePushButton")->isEnabled());
    QVERIFY(rig.driver.widget<QAbstractButton>("removePushButton")->isEnabled());

    // Delete on the rows is the Remove action: during a run it takes nothing out
    rig.list()->setFocus();
    rig.list()->item(0)->setSelected(true);
    QTest::keyClick(rig.list(), Qt::Key_Delete);
    QCOMPARE(rig.list()->count(), 1);

    rig.release();
    QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
    QCOMPARE(rig.enabled(), (QList<bool> {true, false, true, true}));
    QCOMPARE(rig.progress(), u"Done"_s);
}

// Analyse with the list emptied during the probes ends the run, though the probe goes on
void DesktopTest::runEndsWithTheListEmptiedDuringTheProbes()
{
    Rig rig;
    StandinPlayer::writeScript(rig.good, u"probe"_s, u"wait release\n"_s);
    rig.driver.add({rig.good});
    rig.driver.analyse(10.0);
    QVERIFY(runUntil([&] { return rig.player.invocations().size() == 1; }, runTimeout));
    QVERIFY2(
        rig.progress().startsWith(u"good.mpg: probing its length"_s), qPrintable(rig.progress()));
    QCOMPARE(rig.enabled(), (QList<bool> {false, true, false, false}));

    rig.list()->item(0)->setSelected(true);
    rig.driver.pressRemove();
    rig.driver.pressAnalyse();
    QCOMPARE(rig.enabled(), (QList<bool> {true, false, true, true}));
    rig.release();
    QVERIFY(runUntil([&] { return rig.driver.runningPlayers() == 0; }, runTimeout));
}

void DesktopTest::removeAndClearTakeSelectedRows()
{
    Rig rig;
    const QString third = writeFile(rig.folder.filePath(u"third.mpg"_s));
    rig.driver.add({rig.good, rig.bad, third});
    QCOMPARE(rig.list()->selectionMode(), QAbstractItemView::ExtendedSelection);
    rig.list()->setFocus();
    rig.list()->item(0)->setSelected(true);
    rig.list()->item(2)->setSelected(true);
    QTest::keyClick(rig.list(), Qt::Key_Delete);
    QCOMPARE(rig.list()->count(), 1);
    QCOMPARE(rig.list()->item(0)->text(), rig.bad);

    rig.action("clearAction")->trigger();
    QCOMPARE(rig.list()->count(), 0);
    // Gone from the guard against duplicates too
    rig.driver.add({rig.good});
    QCOMPARE(rig.list()->count(), 1);
}

// Stop kills the player as the window's end does: the log keeps the sources done, nothing more
// is started, and the next Analyse runs again
void DesktopTest::stopEndsThePlayersAndKeepsWhatIsDone()
{
    Rig rig;
    rig.holdGood();
    rig.driver.add({rig.bad, rig.good});
    rig.driver.analyse(100.0);
    QVERIFY(runUntil([&] { return rig.player.invocations().size() == 2; }, runTimeout));
    QVERIFY(runUntil([&] { return rig.driver.runningPlayers() >= 1; }, runTimeout));
    const QString logBefore = rig.driver.log();

    rig.action("stopAction")->trigger();
    QCOMPARE(rig.driver.runningPlayers(), 0);
    QCOMPARE(rig.progress(), u"Stopped"_s);
    QVERIFY2(rig.answer(0).startsWith(u"\u2717 failed: "_s), qPrintable(rig.answer(0)));
    QCOMPARE(rig.answer(1), u"stopped"_s);
    QCOMPARE(rig.enabled(), (QList<bool> {true, false, true, true}));

    rig.release();
    QTest::qWait(200);
    QCOMPARE(rig.player.invocations().size(), 2);
    QCOMPARE(rig.driver.log(), logBefore);

    rig.driver.analyse(100.0);
    QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
    QVERIFY(!rig.answer(1).isEmpty() && rig.answer(1) != u"stopped"_s);
}

void DesktopTest::quitAsks_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("the run goes on") << false;
    QTest::newRow("stopped and closed") << true;
}

// Quit during a run asks first; with no run it closes at once
void DesktopTest::quitAsks()
{
    QFETCH(bool, stop);

    Rig rig;
    rig.holdGood();
    rig.driver.add({rig.good});
    rig.driver.analyse(100.0);
    QVERIFY(runUntil([&] { return rig.driver.runningPlayers() >= 1; }, runTimeout));

    QuestionAnswerer answerer(stop ? QMessageBox::Yes : QMessageBox::No);
    QTest::keyClick(rig.window.get(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(answerer.asked(), QStringList {u"A run is going on. Stop it and quit?"_s});
    QCOMPARE(rig.window->isVisible(), !stop);
    // FFmpeg's field-order check runs beside the pass
    QCOMPARE(rig.driver.runningPlayers() > 0, !stop);
    if (!stop) {
        rig.release();
        QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
        rig.action("quitAction")->trigger();
        QVERIFY(!rig.window->isVisible());
        QCOMPARE(answerer.asked().size(), 1);
    }
}

// Beside the status label, which shows the player's position as ever: the file, the pass, the
// share done; with the length probed, the time left. A share too short to cut plays it all.
void DesktopTest::progressBesideTheStatus()
{
    Rig rig;
    StandinPlayer::writeScript(rig.good, u"probe"_s, outCommand("ID_LENGTH=40.00\n"));
    StandinPlayer::writeScript(rig.good, u"pass1"_s,
        outCommand("V:   2.0  48/ 48 ??% ??% ??,?% 0 0 100.00x \n")
            + u"wait release\nfile " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"_s);
    rig.driver.add({rig.good});
    rig.driver.analyse(10.0);
    QVERIFY(runUntil([&] { return rig.driver.status() == u"2.0"_s; }, runTimeout));
    const QString progress = rig.progress();
    QVERIFY2(
        progress.startsWith(u"good.mpg: source 1 of 1, pass 1 of 2, 5% of the share, about "_s),
        qPrintable(progress));
    QVERIFY2(progress.endsWith(u" left"_s), qPrintable(progress));
    rig.release();
    QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
    QCOMPARE(rig.progress(), u"Done"_s);

    // A length probed in an earlier run serves again; without one, at 100 %: the position and
    // the time played
    const QString whole = writeFile(rig.folder.filePath(u"whole.mpg"_s));
    StandinPlayer::writeScript(whole, u"pass1"_s,
        outCommand("V:   3.0  72/ 72 ??% ??% ??,?% 0 0 100.00x \n")
            + u"wait release2\nfile " TEST_DATA_DIR "/mplayer-telecined-pass1.txt\n"_s);
    StandinPlayer::writeScript(
        whole, u"pass2"_s, u"file " TEST_DATA_DIR "/mplayer-telecined-pass2.txt\n"_s);
    rig.action("clearAction")->trigger();
    rig.driver.add({whole});
    rig.driver.analyse(100.0);
    QVERIFY(runUntil([&] { return rig.driver.status() == u"3.0"_s; }, runTimeout));
    QVERIFY2(rig.progress().startsWith(u"whole.mpg: source 1 of 1, pass 1 of 2, at 3.0 s, "_s),
        qPrintable(rig.progress()));
    QVERIFY2(rig.progress().endsWith(u" played"_s), qPrintable(rig.progress()));
    writeFile(rig.folder.filePath(u"release2"_s));
    QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
}

void DesktopTest::exportAsTheCommandLineWrites_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("JSON") << u"json"_s;
    QTest::newRow("CSV") << u"csv"_s;
}

// The window writes what vantrel-cli writes for the same sources, in the list's order
void DesktopTest::exportAsTheCommandLineWrites()
{
    QFETCH(QString, format);

    Rig rig;
    rig.driver.add({rig.good, rig.bad});
    rig.driver.analyse(100.0);
    QVERIFY2(rig.driver.waitForEnd(runTimeout), qPrintable(rig.driver.status()));
    const QString path = rig.folder.filePath(u"results."_s + format);
    QVERIFY(rig.window->writeResults(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(file.readAll());

    const CliRun run = runCli(
        {u"--"_s + format, u"--percent"_s, u"100"_s, u"--pieces"_s, u"1"_s, rig.good, rig.bad});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(exported, run.out);
    if (format == u"csv"_s)
        QVERIFY2(
            exported.startsWith(u"path,answer,family,verdict,step,fieldOrder,summary,error\r\n"_s),
            qPrintable(exported));
}

// Kept by a program that names itself, in the tests' own settings folder
void DesktopTest::shareAndSizeKept()
{
    QCoreApplication::setOrganizationName(u"VantrelTests"_s);
    QCoreApplication::setApplicationName(u"desktop"_s);
    QFile::remove(settingsFile());
    {
        Vantrel window;
        QCOMPARE(
            WindowDriver(window).widget<QDoubleSpinBox>("toAnalyseDoubleSpinBox")->value(), 10.0);
        WindowDriver(window).setShare(33.33);
        window.resize(700, 500);
    }
    {
        Vantrel window;
        QCOMPARE(
            WindowDriver(window).widget<QDoubleSpinBox>("toAnalyseDoubleSpinBox")->value(), 33.33);
        QCOMPARE(window.size(), QSize(700, 500));
    }
    QFile::remove(settingsFile());
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString());
}

QTEST_MAIN(DesktopTest)
#include "tst_desktop.moc"

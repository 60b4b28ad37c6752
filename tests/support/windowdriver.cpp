/*
 * Lets a test act on the real main window through its widgets and Qt's event loop. WindowDriver
 * finds the widgets by object name, feeds sources in as synthetic drag and drop events, and reads
 * results back from the label and the log view. Waiting is done by polling: runUntil spins a local
 * event loop around a condition, while driveMainWindow ticks inside the program's own loop.
 * MessageBoxCloser polls as well, so a modal box does not hold up a test while one is alive.
 */
#include "windowdriver.h"

#include "app/startup.h"
#include "app/vantrel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTextBrowser>

namespace TestSupport {

MessageBoxCloser::MessageBoxCloser()
{
    m_timer.setInterval(10);
    // A modal box runs its own event loop, in which this timer still fires, so the box can be
    // closed from here while the code that opened it waits.
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { closeOpenBoxes(); });
    m_timer.start();
}

void MessageBoxCloser::closeOpenBoxes()
{
    const QList<QWidget *> widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        // A box that has been closed may still exist, hidden; skipping it keeps it from being
        // remembered again at the next tick.
        if (!box || !box->isVisible())
            continue;
        m_boxes.append(
            Box {box->windowTitle(), box->text(), int(box->icon()), box->informativeText()});
        // A box without an OK button gives null here and is dismissed as if cancelled.
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }
}

void drop(QWidget *target, QMimeData *data)
{
    const QPoint at(5, 5);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // Qt hands a drop only to the widget that accepted the drag's enter event, as in a real drag
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent event(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void dropUrls(QWidget *target, const QList<QUrl> &urls)
{
    // May live on the stack: sendEvent delivers synchronously, so the drop has been handled when
    // drop() returns.
    QMimeData data;
    data.setUrls(urls);
    drop(target, &data);
}

void WindowDriver::add(const QStringList &sources) const
{
    QList<QUrl> urls;
    for (const QString &source : sources)
        urls.append(QUrl::fromLocalFile(source));
    // Drags from the desktop enter the list through its viewport
    dropUrls(widget<QListWidget>("listWidget")->viewport(), urls);
}

void WindowDriver::setShare(double percent) const
{
    widget<QDoubleSpinBox>("toAnalyseDoubleSpinBox")->setValue(percent);
}

void WindowDriver::pressAnalyse() const
{
    widget<QPushButton>("analysePushButton")->click();
}

void WindowDriver::pressRemove() const
{
    widget<QPushButton>("removePushButton")->click();
}

void WindowDriver::analyse(double percent) const
{
    setShare(percent);
    pressAnalyse();
}

QString WindowDriver::status() const
{
    return widget<QLabel>("label")->text();
}

QString WindowDriver::log() const
{
    return widget<QTextBrowser>("textBrowser")->toPlainText();
}

QStringList WindowDriver::maskedLog() const
{
    return maskElapsedTimes(log()).split(u'\n');
}

int WindowDriver::runningPlayers() const
{
    int running = 0;
    // Searches nested children too, and counts a process that is still starting.
    for (QProcess *process : m_window.findChildren<QProcess *>())
        running += process->state() != QProcess::NotRunning;
    return running;
}

// A box remembered before the call also ends the wait at once, as boxes keeps those of its whole
// life.
bool WindowDriver::waitForEnd(int timeoutMs, const MessageBoxCloser *boxes) const
{
    const QString finished = QStringLiteral("Analyse is finished!");
    runUntil(
        [&] { return status() == finished || (boxes && !boxes->boxes().isEmpty()); }, timeoutMs);
    return status() == finished;
}

// The condition is called repeatedly, and once more after the loop, so it must bear repeating; one
// met right at the deadline still counts.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    // Checked before the loop starts, so a condition that already holds returns without handling
    // events.
    if (!done())
        loop.exec();
    return done();
}

// Needs an existing QApplication.
int driveMainWindow(const std::function<bool(Vantrel &)> &step, int timeoutMs)
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    QElapsedTimer elapsed;
    elapsed.start();
    bool stepsDone = false;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Tested ahead of stepsDone, so the limit also covers a loop that keeps running after the
        // last step.
        if (elapsed.elapsed() > timeoutMs) {
            qWarning("driveMainWindow: %s",
                stepsDone ? "the event loop did not end" : "the steps did not finish");
            ticker.stop();
            QCoreApplication::exit(driveTimedOut);
            return;
        }
        if (stepsDone)
            return;
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *widget : windows) {
            if (auto *window = qobject_cast<Vantrel *>(widget)) {
                stepsDone = step(*window);
                return;
            }
        }
    });
    ticker.start();
    return runMainWindow(*application);
}

} // namespace TestSupport

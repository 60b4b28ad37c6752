/*
 * Supports tests that run the real main window against a scripted player. StandinPlayer redirects
 * PATH and its variables to a temporary folder for its lifetime and reads back what was invoked
 * there. driveMainWindow() runs the application's loop while a timer calls the test's step. Inside
 * that loop MessageBoxCloser dismisses dialogs that would otherwise block, and drops are sent as
 * synthetic events. Log text is masked for elapsed times before it is compared.
 */
#include "testsupport.h"

#include "startup.h"
#include "vantrel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextBrowser>

#include <cerrno>
#include <csignal>

namespace TestSupport {

// The old values are captured by the initialisers, before the body overwrites them. The
// environment is shared by the whole process, so instances must not overlap except strictly
// nested.
StandinPlayer::StandinPlayer(Lookup lookup)
    : m_oldPath(qgetenv("PATH"))
    , m_oldLog(qgetenv("VANTREL_STANDIN_LOG"))
    , m_oldScript(qgetenv("VANTREL_STANDIN_SCRIPT"))
{
    if (lookup == Lookup::OnPath) {
        QFile::link(QStringLiteral(STANDIN_PLAYER), m_folder.filePath(QStringLiteral("mplayer2")));
        // The folder comes first, so its mplayer2 wins over an installed one while other programs
        // are still found.
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_oldPath);
    } else {
        // The folder holds no player here, and leaving out the old PATH keeps an installed one
        // from being found.
        qputenv("PATH", QFile::encodeName(m_folder.path()));
    }
    qputenv("VANTREL_STANDIN_LOG", QFile::encodeName(m_folder.filePath(QStringLiteral("log"))));
    // Without this, a script set outside the test would apply to sources that have none of their
    // own.
    qunsetenv("VANTREL_STANDIN_SCRIPT");
}

StandinPlayer::~StandinPlayer()
{
    qputenv("PATH", m_oldPath);
    qputenv("VANTREL_STANDIN_LOG", m_oldLog);
    qputenv("VANTREL_STANDIN_SCRIPT", m_oldScript);
}

void StandinPlayer::setDefaultScript(const QString &script)
{
    const QString path = m_folder.filePath(QStringLiteral("default.script"));
    writeFile(path, script.toUtf8());
    // The variable is read from the environment a process starts with, so players already running
    // keep the script they had.
    qputenv("VANTREL_STANDIN_SCRIPT", QFile::encodeName(path));
}

// Parses the log anew at each call. A "begin PID" line opens an invocation, the lines up to "end"
// are its arguments, and anything outside is ignored. While a player is still writing, its
// invocation may show only part of its arguments. No log file means no invocations.
QList<StandinPlayer::Invocation> StandinPlayer::invocations() const
{
    QFile log(m_folder.filePath(QStringLiteral("log")));
    QList<Invocation> invocations;
    if (!log.open(QIODevice::ReadOnly))
        return invocations;
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
    Invocation *current = nullptr;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("begin "))) {
            invocations.append(Invocation {line.mid(6).toLongLong(), {}});
            // A later append may move the elements, which is why the pointer is renewed here and
            // not kept from an earlier block.
            current = &invocations.last();
        } else if (line == QLatin1String("end")) {
            current = nullptr;
        } else if (current) {
            current->arguments.append(line);
        }
    }
    return invocations;
}

void StandinPlayer::writeScript(const QString &source, const QString &mode, const QString &script)
{
    // For the source "/a/film.avi" and the mode "probe" the script is "/a/film.avi.probe".
    writeFile(source + u'.' + mode, script.toUtf8());
}

MessageBoxCloser::MessageBoxCloser()
{
    // Polling works even while QMessageBox::exec() blocks its caller, because the box's nested
    // event loop still fires this timer. It needs a running event loop: without one no box is
    // closed.
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { closeOpenBoxes(); });
    m_timer.start();
}

void MessageBoxCloser::closeOpenBoxes()
{
    const QList<QWidget *> widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        // A box that was dismissed but not yet destroyed is still in the list of widgets; skipping
        // hidden ones keeps it from being recorded twice.
        if (!box || !box->isVisible())
            continue;
        m_boxes.append(Box {box->windowTitle(), box->text(), int(box->icon())});
        // A box without an OK button is rejected, so its caller sees the choice as cancelled.
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }
}

void drop(QWidget *target, QMimeData *data)
{
    // The point is in the target's own coordinates, near its top left corner.
    const QPoint at(5, 5);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // Qt hands a drop only to the widget that accepted the drag's enter event, as in a real drag
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent event(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() returns only after the handlers have run, so data need only live until the end
    // of this call.
    QApplication::sendEvent(target, &event);
}

void dropUrls(QWidget *target, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    drop(target, &data);
}

QString logText(Vantrel &window)
{
    return window.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->toPlainText();
}

QString maskElapsedTimes(QString log)
{
    static const QRegularExpression elapsed(
        QStringLiteral(
            "^(mplayer finished \\(\\d+\\) after )\\d\\d+:\\d\\d:\\d\\d\\.\\d{1,3}(hrs)$"),
        QRegularExpression::MultilineOption);
    // Only the time between the two captured groups is replaced; the exit code in the first one
    // still takes part in comparisons.
    return log.replace(elapsed, QStringLiteral("\\1{time}\\2"));
}

QStringList maskedLogLines(Vantrel &window)
{
    // Masking replaces text within a line and never a line break, so the indexes match those of
    // the unmasked log.
    return maskElapsedTimes(logText(window)).split(u'\n');
}

QString writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
    return path;
}

bool processExists(qint64 pid)
{
    // Signal 0 only tests for the process. EPERM also means that it exists, so only ESRCH counts
    // as gone; an ended child not yet waited for is still there.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

QString outCommand(QByteArrayView bytes)
{
    QString command = QStringLiteral("out ");
    for (const char c : bytes) {
        switch (c) {
        case '\n':
            command += QLatin1String("\\n");
            break;
        case '\r':
            command += QLatin1String("\\r");
            break;
        case '\t':
            command += QLatin1String("\\t");
            break;
        case '\0':
            command += QLatin1String("\\0");
            break;
        case '\\':
            command += QLatin1String("\\\\");
            break;
        default:
            // The casts keep bytes from 0x80 up from being negative where char is signed. Control
            // bytes, 0x7f and everything above become two hex digits, so 0x1b is written as \x1b
            // and the command stays plain ASCII.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
                command += QStringLiteral("\\x%1").arg(
                    int(static_cast<unsigned char>(c)), 2, 16, QLatin1Char('0'));
            else
                command += QLatin1Char(c);
        }
    }
    return command + QLatin1Char('\n');
}

// Needs an existing QApplication. The ticker is started before runMainWindow() blocks, and its
// ticks come once the event loop runs. A step that gives true does not end the loop: it must have
// set off the window's closing or another exit itself, or the call lasts until the timeout.
int driveMainWindow(const std::function<bool(Vantrel &)> &step, int timeoutMs)
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    QElapsedTimer elapsed;
    elapsed.start();
    bool stepsDone = false;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Tested before stepsDone, so that the limit also covers a loop that goes on after the
        // last step. With 10000 the steps and the shutdown share the same ten seconds.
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
                // At most one window is stepped per tick. A false result means that step is called
                // again from its start, so it must keep track of its own progress.
                stepsDone = step(*window);
                return;
            }
        }
    });
    ticker.start();
    return runMainWindow(*application);
}

} // namespace TestSupport

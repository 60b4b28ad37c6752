#pragma once

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>

class QWidget;
class Vantrel;

namespace TestSupport {

// The stand-in player, put first on PATH under the name mplayer2 for as long as it lives. Each
// invocation is recorded; scripts beside a source choose what it writes and how it ends (see
// tests/standin/standinplayer.cpp).
class StandinPlayer
{
public:
    struct Invocation
    {
        qint64 pid = 0;
        QStringList arguments;
    };

    enum class Lookup
    {
        OnPath, // the stand-in is found as mplayer2
        Nowhere, // PATH holds no player at all
    };

    explicit StandinPlayer(Lookup lookup = Lookup::OnPath);
    ~StandinPlayer();
    StandinPlayer(const StandinPlayer &) = delete;
    StandinPlayer &operator=(const StandinPlayer &) = delete;

    QString folder() const { return m_folder.path(); }
    // A script for every source that has none of its own
    void setDefaultScript(const QString &script);
    QList<Invocation> invocations() const;

    // Writes the script of one invocation ("probe", "pass1", "pass2" or "any") of a source
    static void writeScript(const QString &source, const QString &mode, const QString &script);

private:
    QTemporaryDir m_folder;
    QByteArray m_oldPath;
    QByteArray m_oldLog;
    QByteArray m_oldScript;
};

// Closes every message box that opens while it lives, with its OK button, and remembers it.
class MessageBoxCloser : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
        int icon = 0;
    };

    MessageBoxCloser();
    QList<Box> boxes() const { return m_boxes; }

private:
    void closeOpenBoxes();

    QTimer m_timer;
    QList<Box> m_boxes;
};

// Delivers a drop of the given data onto a widget, as the desktop's file manager would: the
// drag enters and moves over it first. For a list or another scroll area, target its viewport.
void drop(QWidget *target, QMimeData *data);
void dropUrls(QWidget *target, const QList<QUrl> &urls);

// The log view's text, one paragraph a line
QString logText(Vantrel &window);

// A log with every pass's elapsed time ("mplayer finished (1) after 00:00:01.25hrs") replaced by
// {time}, so that two runs compare equal
QString maskElapsedTimes(QString log);
// The window's log a line per paragraph, elapsed times masked
QStringList maskedLogLines(Vantrel &window);

// Writes a file, creating its folder; gives its path
QString writeFile(const QString &path, const QByteArray &contents = QByteArray("x"));

bool processExists(qint64 pid);

// A stand-in script command that writes bytes exactly as given ("out" with escapes)
QString outCommand(QByteArrayView bytes);

// Runs the main window as the program does (runMainWindow) and calls step with it from the event
// loop every 10 ms until step gives true. Gives the loop's exit code, or driveTimedOut when the
// window never came up, step never gave true or the loop did not end within timeoutMs.
constexpr int driveTimedOut = -1000;
int driveMainWindow(const std::function<bool(Vantrel &)> &step, int timeoutMs = 10000);

} // namespace TestSupport

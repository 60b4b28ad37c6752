#pragma once

#include "app/vantrel.h"
#include "standin.h"

#include <QList>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

class QWidget;

namespace TestSupport {

// Closes every message box that opens while it lives, with its OK button, and remembers it.
class MessageBoxCloser : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
        int icon = 0;
        QString informativeText; // below the text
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

// Drives the main window as its user does: drops files on the source list, sets the share to
// analyse, presses the buttons, and waits for what the run shows.
class WindowDriver
{
public:
    explicit WindowDriver(Vantrel &window)
        : m_window(window)
    { }

    // The window's widget of that object name; ends the test program when there is none
    template<typename T> T *widget(const char *name) const
    {
        T *child = m_window.findChild<T *>(QLatin1String(name));
        if (!child)
            qFatal("the window has no %s", name);
        return child;
    }

    // Drops the files or folders on the source list, as one drop from the file manager
    void add(const QStringList &sources) const;
    void setShare(double percent) const;
    void pressAnalyse() const;
    void pressRemove() const;
    // Sets the share and presses Analyse
    void analyse(double percent) const;

    QString status() const;
    // The log view's text, one paragraph a line
    QString log() const;
    // The log a line per paragraph, each pass's elapsed time replaced by {time}
    QStringList maskedLog() const;
    // Players of the window that still run
    int runningPlayers() const;

    // Handles events until the status label reads "Analyse is finished!", or a message box
    // opened while boxes watches; gives whether the run finished
    bool waitForEnd(int timeoutMs, const MessageBoxCloser *boxes = nullptr) const;

private:
    Vantrel &m_window;
};

// Handles events until done() gives true or the timeout has passed; gives done(). Unlike
// QTRY_COMPARE, which sleeps 10 ms whenever no event is pending, it waits for events, so a queue
// of quick players is not held up between one player's end and the next one's output.
bool runUntil(const std::function<bool()> &done, int timeoutMs);

// Runs the main window as the program does (runMainWindow) and calls step with it from the event
// loop every 10 ms until step gives true. Gives the loop's exit code, or driveTimedOut when the
// window never came up, step never gave true or the loop did not end within timeoutMs.
constexpr int driveTimedOut = -1000;
int driveMainWindow(const std::function<bool(Vantrel &)> &step, int timeoutMs = 10000);

} // namespace TestSupport

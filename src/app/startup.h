#pragma once

#include <QStringList>

class QApplication;

// Shows the main window, with sources (files or folders, as a file manager gives them to
// "vantrel %F") in its list as drops would add them, and runs the event loop until the window
// is closed, or the program is asked to end by a signal (128 and the signal's number is then the
// exit code); gives the loop's exit code.
int runMainWindow(QApplication &application, const QStringList &sources = {});

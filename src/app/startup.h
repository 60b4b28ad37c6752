#pragma once

class QApplication;

// Shows the main window and runs the event loop until the window is closed, or the program is
// asked to end by a signal (128 and the signal's number is then the exit code); gives the loop's
// exit code.
int runMainWindow(QApplication &application);

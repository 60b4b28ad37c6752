#pragma once

class QApplication;

// Shows the main window and runs the event loop until the window is closed; gives the loop's
// exit code.
int runMainWindow(QApplication &application);

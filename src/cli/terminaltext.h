#pragma once

#include <QString>

// Text for a terminal: a file name may hold line ends, control characters and the escape
// sequences that drive a terminal. Those are written escaped as the shell's tools do (ls
// --quoting-style=escape): \n, \r, \t and the like, other control characters as a backslash
// and three octal digits (ESC as \033), so that every name stays one piece of one line and
// never drives the terminal. Everything else, a backslash too, stays as it is.
QString escapedForTerminal(const QString &text);

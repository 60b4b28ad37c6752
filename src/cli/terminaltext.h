#pragma once

#include <QString>

// Text for a terminal: a file name may hold line ends, control characters and the escape
// sequences that drive a terminal. Those are written escaped as the shell's tools do (ls
// --quoting-style=escape): \n, \r, \t and the like, other control characters as a backslash
// and three octal digits (ESC as \033), so that every name stays one piece of one line and
// never drives the terminal. Everything else, a backslash too, stays as it is.
QString escapedForTerminal(const QString &text);

// A line of a terminal that is rewritten in place: "STATUS: NAME" in fewer than columns
// characters, so that it never wraps (a wrapped line is left behind at every update). The name
// loses its beginning first, shown as "…", as its end tells the file; columns 0 or less: as
// it is.
QString fittedLine(const QString &status, const QString &name, int columns);

// The columns of the terminal on standard error; 0 where it is none or does not tell
int terminalColumns();

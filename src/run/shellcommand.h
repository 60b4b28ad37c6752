#pragma once

#include "insight/insight.h"

#include <QByteArrayView>
#include <QString>

// A path as one word of the shell a user pastes into: cmd.exe on Windows, else any POSIX shell.
// POSIX: single quotes; where the path holds bytes that are no UTF-8 or control characters, it
// is written by printf's octal escapes instead, so that the command shows them without driving
// the terminal and the shell still gives the path's own bytes.
QString shellWord(QByteArrayView path);

// The bytes of the path of the file a source names, as shellWord reads them (UTF-8 on Windows): a
// source given through a link (carriedPath) names the link's target, the path the user gave
QByteArray sourceBytes(const QString &source);

// The FFmpeg command line of a suggestion for a source, ready to paste into a shell; empty when
// there is nothing to do. It writes beside the source, as NAME.progressive.mkv (Matroska takes
// every codec FFmpeg may choose), never over it. The window's Copy and the command-line tool
// both give it.
QString suggestedCommand(const QString &source, const Suggestion &suggestion);

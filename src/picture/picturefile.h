#pragma once

#include <QString>

struct TimelineSubject;

#include <QByteArray>

// The file name of a source's picture: its file name in safe characters (letters, digits, ".",
// "-", "_"), then a short hash of its absolute path's bytes, so that sources of the same name in
// two folders never share a picture: "clip.mpg-3f09a1c2.svg". The bytes are those of the name
// on disk (rawPath, where it is no UTF-8), so that two names that read alike once escaped do not
// share one either.
QString pictureFileName(const QString &source, const QByteArray &rawPath = QByteArray());

// Writes the picture as SVG, in a fixed width; gives an empty text, or why it failed
QString writeTimelinePicture(const QString &file, const TimelineSubject &subject);

// Writes the bytes to the file whole or not at all: into a new file beside it, which then takes
// the file's name. A link under that name is replaced, never followed; a FIFO, a device or a
// folder there is left alone, and said; where the write fails (a full disk), nothing new is left
// and an old file stays as it was. Gives an empty text, or why it failed.
QString writeFileWhole(const QString &file, const QByteArray &bytes);

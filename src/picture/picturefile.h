#pragma once

#include <QString>

struct TimelineSubject;

// The file name of a source's picture: its file name in safe characters (letters, digits, ".",
// "-", "_"), then a short hash of its absolute path, so that sources of the same name in two
// folders never share a picture: "clip.mpg-3f09a1c2.svg".
QString pictureFileName(const QString &source);

// Writes the picture as SVG, in a fixed width; gives an empty text, or why it failed
QString writeTimelinePicture(const QString &file, const TimelineSubject &subject);

#pragma once

#include "insight/fieldorder.h"

#include <QList>
#include <QString>

#include <optional>

// Interlaced video scaled up after its fields were woven, without deinterlacing (576i made
// 1080p for an upload): its combs are smeared over two or three lines, and neither the passes
// nor idet at the coded size see them. Scaled back to the height it was interlaced at, the
// fields are lines again, and idet sees them.

// idet's counts over the picture scaled back to a height of so many lines
struct ScaledIdet
{
    int lines = 0;
    IdetCounts counts; // its multi-frame counts
    friend bool operator==(const ScaledIdet &a, const ScaledIdet &b)
    {
        return a.lines == b.lines && a.counts == b.counts;
    }
};

// The heights of the interlaced standards (480, 576 and 1080 lines) that a picture of this many
// lines may have been scaled up from: well below it. None for a picture of 640 lines or fewer.
QList<int> interlacedHeightsBelow(int lines);

// FFmpeg's look at the first seconds of the video scaled back to each of the heights, one idet
// for each, named idet@linesN; its counts come on standard error (scaledIdetOf)
ToolCommand scaledIdetCommand(
    const QString &ffmpeg, const QString &source, const QList<int> &heights, int seconds);
// The last multi-frame counts of each idet@linesN in FFmpeg's standard error, by height
QList<ScaledIdet> scaledIdetOf(QByteArrayView ffmpegErrorOutput);

// The text of the scaled-interlace warning for progressive video of codedLines lines, empty where
// idet does not find the picture interlaced once it is scaled back to one of the heights, or
// finds it interlaced at its coded size already
QString scaledInterlaceText(
    int codedLines, const std::optional<IdetSummary> &idet, const QList<ScaledIdet> &scaled);

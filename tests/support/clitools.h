#pragma once

#include "insight/timeline.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace TestSupport {

struct CliRun
{
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// Runs vantrel-cli to its end (or kills it after the timeout)
CliRun runCli(const QStringList &arguments, int timeoutMs = 60000,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// What an end-to-end suite needs on PATH (mplayer, ffmpeg, ffprobe): the first one missing, said
// as a test failure, or an empty text when all are there
QString missingMediaTools();

// Makes the three sample clips (progressive.mpg, interlaced.mpg, telecined.mpg) in folder with
// ffmpeg; gives an error message, or an empty text when they are there.
QString makeSampleClips(const QString &folder);

// Makes the labelled clips of the insight's accuracy bench that are named (NAME.mpg, with
// NAME.truth beside it) in folder; gives an error message, or an empty text.
QString makeLabelledClips(const QString &folder, const QStringList &names);

// Makes the clips of the container matrix (scripts/make-container-clips.sh) in folder, those that
// are not there yet; gives an error message, or an empty text.
QString makeContainerClips(const QString &folder);

// What a labelled clip's CLIP.truth says of it: its sections (segments of one type in a row
// joined, as the timeline shows them; the 3:2 phase changes kept apart as breaks)
struct ClipTruth
{
    QList<Segment> sections;
    QList<int> breaks;
};
ClipTruth clipTruthOf(const QString &path);

} // namespace TestSupport

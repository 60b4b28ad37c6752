#pragma once

#include "insight/fieldorder.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

// One stream of a file as ffprobe shows it, for the fix and its checks
struct MediaStream
{
    QString type; // "video", "audio", "subtitle", "attachment", "data"
    QString codec;
    double duration = 0.0; // seconds; 0 when the container gives none
    qint64 packets = 0; // as ffprobe counted them reading the whole file; 0 when not counted
    double rate = 0.0; // a video stream's base frame rate (else its average); 0 when none is given
    QString pixelFormat;
    QString sampleAspect; // "10:11"; empty when not given
    QString colourRange;
    QString colourSpace;
    QString colourPrimaries;
    QString colourTransfer;
    int rotation = 0; // the display matrix's, in degrees counterclockwise, as ffprobe gives it
};

// What ffprobe shows of a file: its streams in order and the container's duration
struct MediaFacts
{
    QList<MediaStream> streams;
    double duration = 0.0;

    // The first video stream; none in a file without video
    const MediaStream *video() const;
    QList<MediaStream> streamsOf(const QString &type) const;
    // The video's length: its stream's own, else the container's
    double videoDuration() const;
};

// ffprobe over the whole file, its packets counted (the container is read, nothing decoded), as
// JSON (mediaFactsOf)
ToolCommand mediaProbeCommand(const QString &ffprobe, const QString &path);
MediaFacts mediaFactsOf(QByteArrayView ffprobeJson);

// A path as FFmpeg's tools take it for a file: with the file protocol named, so that a name with
// a colon is no other protocol and a name that starts with a dash no option
QString ffmpegFileArgument(const QString &path);

#pragma once

#include "insight/fieldorder.h"
#include "insight/sourcefacts.h"

#include <QByteArray>
#include <QList>
#include <QSize>

#include <optional>

// What a run asked for percent of each source plays of one of length seconds (0: unknown): the
// ranges given where its share was spread across it, else its first part where the passes are
// cut short (endPosition), else all of it, a source of 100 s or less among them
AnalysedShare analysedShareOf(double percent, double length, const QList<TimeSpan> &spread = {});

// What the run has read of a source, without a process of its own: its length from the
// duration probe, else ffprobe's; its codec from ffprobe, else from the keyframe index; its size
// from ffprobe, else the picture the player decoded; the rate the player read, else ffprobe's;
// the field order ffprobe declares. Its frames are counted by the insight.
struct SourceReadings
{
    double length = 0.0; // the duration probe's
    StreamFacts stream; // ffprobe's
    QByteArray indexCodec; // the keyframe index's
    QSize picture; // the player's decoder's
    double playerRate = 0.0; // the player's header's
    std::optional<FieldOrder> declared; // ffprobe's
};
SourceFacts sourceFactsOf(const SourceReadings &readings);

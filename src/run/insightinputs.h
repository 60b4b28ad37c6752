#pragma once

#include "insight/insight.h"
#include "run/fieldordercheck.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// What the run of one source gathered for its insight besides the passes' frames, whoever ran
// its processes (the window or SourceAnalysis)
struct GatheredRun
{
    double fps = 0.0; // the rate the player read (0: none)
    QSize picture; // the picture the player's decoder made
    const FieldOrderEvidence *evidence = nullptr; // none when FFmpeg was not there or gave up
    std::optional<Decision> verdict; // the 20-rule verdict
    QList<InsightWarning> notes; // what was done to get the source played
    double percent = 100.0; // the share the run asked for
    double length = 0.0; // the source's length in seconds (0: unknown)
    QList<TimeSpan> spread; // the ranges played where the share was spread across the source
    QByteArray indexCodec; // the keyframe index's codec, where it was read
    FieldOrder playersPaired = FieldOrder::Unknown; // the players' -field-dominance, if given
};
InsightInputs insightInputsOf(const GatheredRun &run);

// What the insight says of FFmpeg's evidence where it is missing or cut short: missing when it
// never came (why), else the tool that was stopped; empty where nothing is to be said
QString fieldOrderEvidenceNote(const FieldOrderEvidence *evidence, const QString &missing);

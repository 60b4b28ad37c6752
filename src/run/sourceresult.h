#pragma once

#include "cadence/cadencestats.h"
#include "classification/classification.h"
#include "insight/insight.h"
#include "run/runnote.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the analysis of one source found: its log entries as the window writes them, the
// statistics of its passes and its classification, or why it has none.
struct SourceResult
{
    QString source;
    QStringList probeLog; // the duration probe's entries
    QStringList passLog; // the passes' entries, the report last
    std::optional<CadenceStats> firstPass;
    std::optional<CadenceStats> secondPass;
    std::optional<Classification> classification;
    std::optional<Insight> insight; // with the classification: the timeline, field order, next step
    QString error;
    QString picture; // where vantrel-cli --plot drew its timeline, if it did
    // Where the passes were played in pieces (setPieces): how many, and why a pass was played
    // whole after all (a piece that failed, a seam whose overlap did not line up)
    int pieces = 1;
    QList<RunNote> pieceFallbacks;
    // The seams that lined up once the piece before them was played further
    QList<RunNote> pieceRepairs;
    // Where the share was asked to be spread across the source (setSpread): the ranges it was
    // taken as (0: from the start after all), and why not, or which ranges were left out
    int spreadRanges = 0;
    QList<RunNote> spreadNotes;

    bool hasVerdict() const { return classification.has_value(); }
    // The verdict names a family other than the answer's; never where the answer names none
    // (too little video or motion to tell, the signals undetermined)
    bool verdictDiffers() const;
};

#pragma once

#include "fix/fixplan.h"
#include "fix/mediafacts.h"
#include "insight/insight.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The bounds a progressive copy is held to
struct FixBounds
{
    // idet's share of the copy's frames that it calls interlaced (multi-frame, TFF and BFF)
    double idetInterlaced = 0.01;
    // The frame rate, as a share of the expected one
    double rateShare = 0.01;
    // Frames the count may be off by beyond one for each cadence break
    int frames = 1;
};

// What a copy should be, from the source's result and the chain it was made with
struct FixExpectation
{
    double rate = 0.0; // frames a second (on average, of a variable rate); 0 when not known
    bool variableRate = false; // pieces of the copy run at rates of their own
    qint64 frames = 0; // 0 when the source's count is not known
    int frameTolerance = 1; // one frame, and one more for each cadence break that drops frames
    double duration = 0.0; // the source's video; 0 when not known
    double durationSpread = 0.0; // how far its frames at its rate make it longer or shorter
    QList<double> audioDurations; // of the source's audio streams, in order
};
FixExpectation fixExpectationOf(const Insight &source, const MediaFacts &sourceFacts,
    const FixChain &chain, const FixBounds &bounds = {});

// One condition on the copy: its name ("answer", "combed", "idet", "rate", "frames",
// "duration", "audio"), whether it holds, the figures it compared and a line for people
struct FixCheck
{
    QString name;
    bool passed = false;
    QString text;
    QJsonObject figures;
};

// The checks of a copy analysed again whole (output) and probed (outputFacts)
QList<FixCheck> fixChecksOf(const FixExpectation &expected, const Insight &output,
    const MediaFacts &outputFacts, const FixBounds &bounds = {});

// idet's share of the frames it called interlaced; none without its counts
std::optional<double> idetInterlacedShare(const Insight &insight);
